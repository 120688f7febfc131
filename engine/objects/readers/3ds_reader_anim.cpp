// The object layer's hierarchical 3DS reader: each container parsed up to its own end, one mesh
// per object painted with the material its face list names last, the keyframer's nodes read and
// its dummy nodes made into empty meshes. A load that fails frees everything it made.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/readers/surface_append.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/objects/readers/3ds_reader_support.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

// Reads a 3DS file into a "ROOT" mesh with one child mesh per triangle mesh, plus a list of
// keyframer nodes. T3DS2 hands the bytes to an Anim3DSLoad, whose nested walks go through the
// chunks in file order and share one read position. Materials go into a table by name, and face
// lists look them up there, so a material must come before the objects that use it. Transforms and
// normals are only queued during the walk, and Finish runs them before the load is marked as kept.
// Until then, destroying the load frees the root and the textures.
std::shared_ptr<TAnimKey> TAnimKey::Create(const std::vector<float>& pos, const std::vector<float>& rot,
                                           const std::vector<float>& size) {
  auto k = std::make_shared<TAnimKey>();
  k->pos = pos;
  k->rot = rot;
  k->size = size;
  return k;
}

std::shared_ptr<TAnimKey> TAnimKey::Interpolate(const TAnimKey&, float) const { return std::make_shared<TAnimKey>(); }

// A key fresh from make_shared has empty arrays, so this gives it neutral values where a full key
// is needed. It returns the key itself, which lets calls be chained.
TAnimKey& TAnimKey::Empty() {
  pos = {0, 0, 0};
  rot = {1, 0, 0, 0};
  size = {1, 1, 1};
  return *this;
}

namespace {

using m3ds::ByteReader;
using m3ds::Chunk;
using m3ds::FormatError;
using m3ds::Log;

// The parent may be null, since Run passes on its own parent unchecked for the root. The mesh is
// attached to its parent before it joins the global entity list.
std::shared_ptr<TMesh> new_child_mesh(const std::shared_ptr<TEntity>& parent, const std::string& name) {
  std::shared_ptr<TMesh> m = TMesh::NewMesh();
  m->SetString(m->name(), name);
  m->SetString(m->class_name(), "Mesh");
  m->AddParent(parent);
  m->EntityListAdd(HandleRegistry::entity_list, nullptr);
  return m;
}

// What a material block leaves behind for the face lists that name it later. The defaults stand
// for whatever the block omits: white, shine 1 and layer 0. A null texture means that the colour
// is used instead.
struct Material {
  std::shared_ptr<TTexture> texture;
  std::uint8_t colour[3] = {255, 255, 255};
  float shine = 1.0f;
  int layer = 0;
};

// State of a single load. It reads from the caller's bytes without owning them, so they must
// outlive it, and its destructor undoes the load unless Finish has completed.
class Anim3DSLoad {
 public:
  Anim3DSLoad(const platform::RawBytes& bytes, int flags, std::string filename)
      : in_(bytes.data(), bytes.size()), flags_(flags), filename_(std::move(filename)),
        filepath_(platform::ExtractDir(filename_)), finish_(bytes.size()) {}
  ~Anim3DSLoad();

  std::shared_ptr<TMesh> Run(const std::shared_ptr<TEntity>& parent);
  // Where the read stands (where it stopped, after a failure).
  std::size_t Pos() const { return in_.Pos(); }
  // Moves and lights the object meshes; the load is kept from here on.
  void Finish();
  std::vector<std::shared_ptr<TMesh>> objects;
  std::vector<T3DS2::Node> nodes;

 private:
  // The sub-chunks of a container up to end: each met by visit, which reads what it acts on, the
  // walk then going on at the chunk's end. A chunk of identifier 0 ends the walk.
  template <typename Visit>
  void walk(std::size_t end, Visit visit) {
    // During a visit the limit is the chunk's own end, so a read cannot stray into the next chunk.
    // Afterwards the limit is lifted and the position set to c.end, whatever the visitor read or
    // left, so an unknown chunk is skipped simply by doing nothing.
    while (in_.Pos() < end) {
      const Chunk c = m3ds::ReadChunk(in_, end);
      if (c.id == 0) return;
      in_.SetLimit(c.end);
      visit(c);
      in_.SetLimit(in_.Size());
      in_.Seek(c.end);
    }
  }

  void parse_scene(std::size_t end);
  void parse_object(std::size_t end);
  void parse_trimesh(const std::shared_ptr<TMesh>& mesh, std::size_t end);
  void parse_face_mat_list(Surface* s, const std::shared_ptr<TSurface>& h);
  void parse_material(std::size_t end);
  void parse_colour(std::size_t end, std::uint8_t rgb[3]);
  float parse_percent(std::size_t end);
  std::string parse_map(std::size_t end);
  void parse_keyframes(std::size_t end);
  void parse_mesh_info(std::size_t end);
  void parse_anim_keys(std::vector<std::shared_ptr<TAnimKey>>& keys, std::uint16_t track);

  ByteReader in_;
  int flags_;
  // filepath_ is initialised from filename_, because the constructor's argument has been moved
  // from by then. The two must stay declared in this order.
  std::string filename_, filepath_;
  std::shared_ptr<TMesh> root_;
  std::map<std::string, Material> materials_;
  std::unordered_map<const TMesh*, std::array<float, 12>> matrices_;
  // One entry for each load that gave a texture, kept apart from materials_ because a second
  // material of the same name replaces the first there, while its texture must still be freed on
  // failure.
  std::vector<std::shared_ptr<TTexture>> loaded_;
  bool succeeded_ = false;
  // The object meshes' surface work, done once the walk ends.
  // The smoothing groups of the surfaces made, for the work that gives them their normals.
  m3ds::Smoothing smoothing_;
  // The queued jobs hold a reference to smoothing_. As that member is declared first, it is
  // destroyed after this one and outlives the jobs.
  m3ds::SurfaceWork finish_;
};

// Only root_ is freed by name, as the meshes made by the load all hang below it. The textures
// follow the meshes, last loaded first, each freed once per load.
Anim3DSLoad::~Anim3DSLoad() {
  if (succeeded_) return;
  if (root_ && root_->exists) root_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

std::shared_ptr<TMesh> Anim3DSLoad::Run(const std::shared_ptr<TEntity>& parent) {
  root_ = new_child_mesh(parent, "ROOT");
  root_->UpdateMat(parent ? 0 : 1);
  // The main chunk's header is stepped over, since MainChunkValid checked it before the load
  // began. The walk below runs to the end of the data.
  in_.Seek(m3ds::kHeaderSize);
  walk(in_.Size(), [&](const Chunk& c) {
    switch (c.id) {
      case m3ds::kEditor:
        Log(" CHUNK_3DEDITOR");
        parse_scene(c.end);
        break;
      case m3ds::kKeyframer:
        Log(" CHUNK_KEYFRAMER");
        parse_keyframes(c.end);
        break;
      case m3ds::kVersion:
        Log(" CHUNK_M3DVERSION: " + std::to_string(in_.U32()));
        break;
      default:
        break;
    }
  });
  return root_;
}

// Each object mesh's surfaces were given their work as its triangle mesh ended.
void Anim3DSLoad::Finish() {
  // The work runs before succeeded_ is set, so an exception thrown by a job still makes the
  // destructor free everything.
  finish_.Run();
  Log("");
  succeeded_ = true;
}

void Anim3DSLoad::parse_scene(std::size_t end) {
  walk(end, [&](const Chunk& c) {
    if (c.id == m3ds::kObjectBlock) {
      Log("  CHUNK_OBJECTBLOCK");
      parse_object(c.end);
    } else if (c.id == m3ds::kMatBlock) {
      Log("  CHUNK_MATBLOCK");
      parse_material(c.end);
    } else if (c.id == m3ds::kMasterScale) {
      Log("  CHUNK_MASTERSCALE: " + m3ds::LogFloat(in_.Float()));
    }
  });
}

// An object block starts with its name, which has to be read before the sub-chunks can be walked.
// A block without a triangle mesh makes nothing, and one with several gives several meshes of the
// same name.
void Anim3DSLoad::parse_object(std::size_t end) {
  const std::string name = in_.CString();
  in_.SetLimit(in_.Size());
  walk(end, [&](const Chunk& c) {
    if (c.id != m3ds::kTriMesh) return;
    Log("   CHUNK_TRIMESH: " + name);
    // The mesh joins objects before it is parsed, so GetObject's numbering follows the file order
    // of the triangle meshes.
    std::shared_ptr<TMesh> mesh = new_child_mesh(root_, name);
    objects.push_back(mesh);
    parse_trimesh(mesh, c.end);
  });
}

// Gathers all lists of one triangle mesh into a single surface. The matrix and the smoothing
// groups are held back until the walk ends, so their place among the other chunks does not matter.
void Anim3DSLoad::parse_trimesh(const std::shared_ptr<TMesh>& mesh, std::size_t end) {
  std::shared_ptr<TSurface> h;
  Surface* s = nullptr;
  // Makes the surface on first use and returns the same one afterwards. A triangle mesh without
  // vertex, face or map list therefore gets no surface, and s stays null.
  const auto surface = [&] {
    if (!s) {
      h = mesh->CreateSurface();
      s = h->instance;
    }
    return s;
  };
  // Empty when the file gives no matrix, and the last one wins if there are several. FinishMesh
  // gets a pointer to this local, which works because its jobs copy the inverse instead of keeping
  // the pointer.
  std::optional<std::array<float, 12>> matrix;
  // The surface's smoothing groups, a word a triangle, when the file has a list.
  std::vector<std::uint32_t> groups;
  bool smoothed = false;
  walk(end, [&](const Chunk& c) {
    switch (c.id) {
      case m3ds::kVertexList: {
        const m3ds::ListBytes xyz = m3ds::ReadVertexList(in_);
        Surface* t = surface();
        if (!readers::AppendPositions(*t, xyz.bytes, xyz.count, true, 0.0f))
          throw FormatError("too many vertices in one mesh");
        Log("    CHUNK_VERTEXLIST: " + std::to_string(xyz.count));
        break;
      }
      case m3ds::kFaceList: {
        const m3ds::ListBytes faces = m3ds::ReadFaceList(in_);
        Surface* t = surface();
        // The triangle count before this list, so that its smoothing words land on its own
        // triangles. If a first list gave 12 triangles and this one adds 4, base is 12 and groups
        // grows to 16 words.
        const std::size_t base = std::size_t(std::max(t->no_tris, 0));
        m3ds::AppendFaces(*t, faces, true);
        // New triangles start with every group bit set, which is what they keep if no smoothing
        // word arrives for them.
        groups.resize(std::size_t(t->no_tris), ~std::uint32_t(0));
        Log("    CHUNK_FACELIST: " + std::to_string(faces.count));
        in_.SetLimit(in_.Size());
        walk(c.end, [&](const Chunk& sub) {
          if (sub.id == m3ds::kSmoothList) {
            const m3ds::ListBytes words = m3ds::ReadSmoothList(in_);
            // The smaller count guards both sides. With base 12 and 16 groups, a list of 6 words
            // fills only entries 12 to 15, while a list of 2 words leaves 14 and 15 at their
            // default.
            for (std::size_t i = 0; i < std::min(words.count, groups.size() - base); ++i)
              groups[base + i] = readers::LittleU32(words.bytes + 4 * i);
            smoothed = true;
          }
          if (sub.id != m3ds::kFaceMatList) return;
          Log("     CHUNK_FACEMATLIST");
          parse_face_mat_list(t, h);
        });
        break;
      }
      case m3ds::kMapList: {
        const m3ds::ListBytes uv = m3ds::ReadMapList(in_);
        m3ds::SetMapCoords(*surface(), uv);
        Log("    CHUNK_MAPLIST");
        break;
      }
      case m3ds::kTransMatrix:
        matrix = m3ds::ReadMatrix(in_);
        Log("    CHUNK_TRANSMATRIX");
        break;
      default:
        break;
    }
  });
  if (matrix) matrices_[mesh.get()] = *matrix;
  // Groups are registered only if a smoothing list was met. This must happen before Finish runs
  // the jobs, as they consult smoothing_ for the normals.
  if (smoothed && s) smoothing_.Add(s, groups);
  // The mesh is done: it is finished once the walk ends.
  m3ds::FinishMesh(mesh, matrix ? &*matrix : nullptr, finish_, smoothing_);
}

// The whole surface takes the material; the face numbers are stepped over.
void Anim3DSLoad::parse_face_mat_list(Surface* s, const std::shared_ptr<TSurface>& h) {
  const m3ds::FaceGroup group = m3ds::ReadFaceMatList(in_);
  const auto it = materials_.find(group.material);
  if (it == materials_.end()) return;
  const Material& m = it->second;
  Brush* b = s->brush;
  if (m.texture) {
    b->BrushTexture(TTexture::GetInstance(m.texture), 0, m.layer);
    // A textured surface is painted white, so the material's diffuse colour is used only where no
    // texture loaded.
    b->BrushColor(255, 255, 255);
  } else {
    b->BrushColor(m.colour[0], m.colour[1], m.colour[2]);
  }
  b->shine = m.shine * 0.003921569f;
  if (h && h->brush) {
    // The handle's brush keeps its own texture slots, so the texture is entered there as well.
    // InitFields comes last, after the core brush has its final values.
    if (m.texture) h->brush->tex[std::size_t(m.layer)] = m.texture;
    h->brush->InitFields();
  }
}

// Sub-chunks may come in any order, so the texture is loaded and the material stored only after
// the walk. A later material of the same name replaces the earlier one for the face lists that
// follow.
void Anim3DSLoad::parse_material(std::size_t end) {
  std::string name, file;
  Material m;
  walk(end, [&](const Chunk& c) {
    switch (c.id) {
      case m3ds::kMatName:
        name = in_.CString();
        Log("   CHUNK_MATNAME: " + name);
        break;
      case m3ds::kDiffuse:
        in_.SetLimit(in_.Size());
        parse_colour(c.end, m.colour);
        Log("   CHUNK_DIFFUSE: " + std::to_string(m.colour[0]) + " " + std::to_string(m.colour[1]) + " " +
            std::to_string(m.colour[2]));
        break;
      case m3ds::kShininess:
        in_.SetLimit(in_.Size());
        m.shine = parse_percent(c.end);
        Log("   CHUNK_SHININESS: " + m3ds::LogFloat(m.shine));
        break;
      case m3ds::kTextureMap1:
      case m3ds::kTextureMap2:
        Log(c.id == m3ds::kTextureMap1 ? "   CHUNK_TEXTUREMAP1" : "   CHUNK_TEXTUREMAP2");
        // Both map chunks write the same file and layer, so a material carries one texture. If
        // both are present, the later one in the file sets the name and the slot, 0 or 1.
        m.layer = c.id == m3ds::kTextureMap1 ? 0 : 1;
        in_.SetLimit(in_.Size());
        file = parse_map(c.end);
        break;
      default:
        break;
    }
  });
  const std::string path = m3ds::MapPath(file, filename_, filepath_);
  m.texture = m3ds::LoadMapTexture(path, flags_);
  // Recorded at once, so that a failure further on in the file still frees this texture.
  if (m.texture) loaded_.push_back(m.texture);
  Log(" MAT TEX name=" + path + " matname=" + name + " texname=" + file);
  materials_[name] = m;
}

void Anim3DSLoad::parse_colour(std::size_t end, std::uint8_t rgb[3]) {
  walk(end, [&](const Chunk& c) {
    // Read into a temporary, so that a sub-chunk that is no colour leaves rgb at its earlier
    // value. With several colours the last one stays.
    std::uint8_t read[3];
    if (m3ds::ReadColour(in_, c.id, read)) {
      std::copy(read, read + 3, rgb);
      Log(std::string(" CHUNK_") + m3ds::ColourKind(c.id) + ": " + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]));
    }
  });
}

// Turns either form of percentage into a fraction: an integer 50 and a float 50.0 both give 0.5.
// Without a percentage sub-chunk the result is 0, unlike a material with no shininess chunk at
// all, which keeps 1.
float Anim3DSLoad::parse_percent(std::size_t end) {
  float result = 0;
  walk(end, [&](const Chunk& c) {
    if (c.id == m3ds::kPercentI) {
      result = float(in_.U16()) * 0.01f;
      Log(" CHUNK_PERCENTI: " + m3ds::LogFloat(result));
    } else if (c.id == m3ds::kPercentF) {
      result = in_.Float() * 0.01f;
      Log(" CHUNK_PERCENTF: " + m3ds::LogFloat(result));
    }
  });
  return result;
}

// The map's parameters are read before its texture loads, at the material's end: they reach a
// texture only when a material named like the map's file already holds one.
std::string Anim3DSLoad::parse_map(std::size_t end) {
  std::string file;
  walk(end, [&](const Chunk& c) {
    if (c.id == m3ds::kMapFileName) {
      file = in_.CString();
      Log("    CHUNK_MAPFILENAME: " + file);
      return;
    }
    // Only even identifiers from kMapVScale to kMapRotation are parameters holding one float.
    // Others are left unread for the walk to skip.
    if (c.id < m3ds::kMapVScale || c.id > m3ds::kMapRotation || (c.id & 1)) return;
    const float value = in_.Float();
    Log(std::string("    CHUNK_") + m3ds::MapParamKind(c.id) + ": " + m3ds::LogFloat(value));
    // The lookup uses the file name met so far, so parameters that come before the name chunk
    // search with an empty string.
    const auto it = materials_.find(file);
    if (it == materials_.end() || !it->second.texture) return;
    Texture* t = TTexture::GetInstance(it->second.texture);
    switch (c.id) {
      case m3ds::kMapVScale: t->v_scale = value; break;
      case m3ds::kMapUScale: t->u_scale = value; break;
      case m3ds::kMapUOffset: t->u_pos = value; break;
      case m3ds::kMapVOffset: t->v_pos = value; break;
      default: t->angle = value; break;
    }
  });
  return file;
}

void Anim3DSLoad::parse_keyframes(std::size_t end) {
  walk(end, [&](const Chunk& c) {
    if (c.id != m3ds::kMeshInfo) return;
    Log("  CHUNK_MESHINFO");
    parse_mesh_info(c.end);
  });
}

void Anim3DSLoad::parse_mesh_info(std::size_t end) {
  T3DS2::Node node;
  walk(end, [&](const Chunk& c) {
    switch (c.id) {
      case m3ds::kHierInfo:
        node.name = in_.CString();
        // Two 16-bit fields are read and dropped to reach the parent number. That number is
        // unsigned: a stored 0xFFFF becomes 65535 and not -1.
        in_.U16();
        in_.U16();
        node.parent = in_.U16();
        Log("   CHUNK_HIERINFO: " + node.name + ", parent=" + std::to_string(node.parent));
        break;
      case m3ds::kInstName:
        node.instance = in_.CString();
        Log("   CHUNK_INSTNAME: " + node.instance);
        break;
      case m3ds::kPivot:
        for (float& p : node.pivot) p = in_.Float();
        Log("   CHUNK_PIVOT: " + m3ds::LogFloat(node.pivot[0]) + "," + m3ds::LogFloat(node.pivot[1]) + "," +
            m3ds::LogFloat(node.pivot[2]));
        break;
      case m3ds::kPosTrack:
      case m3ds::kRotTrack:
      case m3ds::kScaleTrack:
        parse_anim_keys(node.keys, c.id);
        break;
      case m3ds::kHierPos:
        Log("   CHUNK_HIERPOS: " + std::to_string(in_.U16()));
        break;
      default:
        break;
    }
  });
  // Checked after the walk, because the name and the instance name come from different chunks. The
  // empty mesh hangs directly below the root and is not added to objects, so GetObject does not
  // count it.
  if (node.name == "$$$DUMMY") new_child_mesh(root_, node.instance);
  nodes.push_back(std::move(node));
}

// Frame numbers are unsigned: one not below the key count goes to the last slot.
void Anim3DSLoad::parse_anim_keys(std::vector<std::shared_ptr<TAnimKey>>& keys, std::uint16_t track) {
  const int values = track == m3ds::kRotTrack ? 4 : 3;
  const std::vector<m3ds::TrackKey> read = m3ds::ReadKeyTrack(in_, values);
  const std::size_t n = read.size();
  if (keys.size() < n) keys.resize(n);
  for (const m3ds::TrackKey& k : read) {
    // With three keys at frames 0, 10 and 20, n is 3: frame 0 takes slot 0, and the other two both
    // go to slot 2, where the later one overwrites the earlier. Slot 1 gets nothing. An empty
    // track never enters the loop, so n - 1 cannot wrap.
    const std::size_t slot = k.frame < n ? std::size_t(k.frame) : n - 1;
    if (!keys[slot]) keys[slot] = std::make_shared<TAnimKey>();
    const std::vector<float> v(k.value, k.value + 3);
    if (track == m3ds::kPosTrack) keys[slot]->pos = v;
    if (track == m3ds::kScaleTrack) keys[slot]->size = v;
  }
}

}  // namespace

std::shared_ptr<TMesh> T3DS2::LoadAnim3DSFromStream(platform::Stream& stream, const std::string& url,
                                                    const std::shared_ptr<TEntity>& parent, int flags) {
  // The lists are emptied first, so a load that fails leaves no results of an earlier one behind.
  objlist_.clear();
  nodes.clear();
  // Declared before the load, so the model's folder is still current while a failed load cleans
  // up, and the old one returns on every exit.
  m3ds::CurrentDirScope in_model_folder(platform::ExtractDir(url));
  const std::int64_t size = stream.Size();
  const platform::RawBytes bytes = platform::ReadAllRawBytes(stream);
  if (!m3ds::MainChunkValid(bytes.data(), bytes.size(), size)) {
    platform::DebugLog(" Invalid 3DS file: " + url);
    return nullptr;
  }
  Log(" Filename: " + url);
  Anim3DSLoad load(bytes, m3ds::TextureFlags(flags), url);
  try {
    std::shared_ptr<TMesh> root = load.Run(parent);
    load.Finish();
    // The results are copied only after Finish, so callers never see meshes of a load that was
    // undone.
    objlist_ = load.objects;
    nodes = load.nodes;
    return root;
  } catch (const FormatError& e) {
    // The load lives outside the try block, so its position can still be reported here. It is
    // destroyed, and its objects freed, as the new exception leaves the function.
    m3ds::LogFailure(e.what(), load.Pos());
    throw platform::StreamReadException();
  }
}

std::shared_ptr<TMesh> T3DS2::LoadAnim3DS(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags) {
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid 3DS stream: " + url);
    return nullptr;
  }
  // The reader is a temporary, so its object list and nodes are gone on return. A caller who needs
  // them must use LoadAnim3DSFromStream on an instance of its own.
  std::shared_ptr<TMesh> mesh = T3DS2().LoadAnim3DSFromStream(*stream, url, parent, flags);
  stream->Close();
  return mesh;
}

// Also null before the first load and after a failed one, when the list is empty. Dummy meshes are
// not in the list.
std::shared_ptr<TEntity> T3DS2::GetObject(int index) const {
  if (index < 0 || index >= int(objlist_.size())) return nullptr;
  return objlist_[std::size_t(index)];
}

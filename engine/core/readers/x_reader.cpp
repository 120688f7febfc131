// The core DirectX text reader: the file's templates read into a tree, then every mesh of every
// frame built into surfaces of one result mesh, split by material. Input it cannot take frees all
// the load made.
#include "engine/core/readers/x_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/files/file.h"
#include "engine/core/readers/x_format.h"

namespace {

using xfile::XNode;

// A count or index that the data does not hold.
class BadData : public std::runtime_error {
 public:
  BadData() : std::runtime_error("malformed DirectX data") {}
};

std::string without(std::string text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (ch != c) out.push_back(ch);
  return out;
}

std::vector<std::string> split(const std::string& s, char ch) {
  std::vector<std::string> out;
  std::size_t from = 0, at;
  while ((at = s.find(ch, from)) != std::string::npos) {
    out.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(s.substr(from));
  return out;
}

// Decimal text up to the first character that is not part of the number; nothing read gives 0.
long read_int(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v < 1000000000L) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

float read_float(const std::string& s) {
  const char* start = s.c_str();
  if (*start == ' ') ++start;
  return std::strtof(start, nullptr);
}

// A number by stream extraction: a token that is no number gives 0.
float extract_float(const std::string& s) {
  std::istringstream in(s);
  float v = 0;
  if (!(in >> v)) v = 0;
  return v;
}

// Row-vector transform: the 16 numbers in file order, row 3 the translation.
struct Transform {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  Transform Then(const Transform& outer) const {
    Transform r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * outer.m[k * 4 + col];
        r.m[row * 4 + col] = sum;
      }
    return r;
  }
  void Point(float& x, float& y, float& z) const {
    const double px = x, py = y, pz = z;
    x = float(m[0] * px + m[4] * py + m[8] * pz + m[12]);
    y = float(m[1] * px + m[5] * py + m[9] * pz + m[13]);
    z = float(m[2] * px + m[6] * py + m[10] * pz + m[14]);
  }
  // Directions go through the inverse transpose of the 3 x 3 part, so that a scaled or sheared
  // frame keeps its normals at right angles to its faces; the result is of unit length.
  void Normal(float& x, float& y, float& z) const {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // Cofactors: the rows of the inverse transpose times the determinant.
    const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const double c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const double c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const double det = a * c00 + b * c01 + c * c02;
    const double px = x, py = y, pz = z;
    double nx = c00 * px + c10 * py + c20 * pz;
    double ny = c01 * px + c11 * py + c21 * pz;
    double nz = c02 * px + c12 * py + c22 * pz;
    if (det < 0) {
      nx = -nx;
      ny = -ny;
      nz = -nz;
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || !std::isfinite(len)) return;
    x = float(nx / len);
    y = float(ny / len);
    z = float(nz / len);
  }
};

// The text after the count before the first ";", up to the next ";;" (or the end): the list.
struct CountedList {
  long count = 0;
  std::string list;
  std::size_t end = std::string::npos;  // where the closing ";;" starts
};

CountedList counted_list(const std::string& data, std::size_t from = 0) {
  CountedList out;
  const std::size_t semi = data.find(';', from);
  // Without a ";" the text is the count and there are no entries.
  out.count = read_int(data.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
  if (out.count < 0) throw BadData();
  if (semi == std::string::npos) return out;
  out.end = data.find(";;", semi + 1);
  out.list = data.substr(semi + 1, out.end == std::string::npos ? std::string::npos : out.end - semi - 1);
  return out;
}

// count entries of per tokens each, from a list of ";"-separated numbers with "," removed.
std::vector<std::string> entries(const CountedList& l, int per) {
  std::vector<std::string> tokens = split(without(l.list, ','), ';');
  if (std::size_t(l.count) * std::size_t(per) > tokens.size()) throw BadData();
  return tokens;
}

class XLoad {
 public:
  XLoad(Entity* parent) : result_(Mesh::CreateMesh(parent)) {}
  ~XLoad();
  Mesh* Run(XNode* root);

 private:
  void read_materials(const std::vector<XNode*>& nodes, std::vector<Brush*>& brushes, std::vector<std::string>& names);
  void walk_frame(XNode* frame, const Transform& outer);
  void build_mesh(XNode* mesh, const Transform& t);
  void split_by_material(XNode* mesh, XNode* list, Surface* s, const std::vector<std::vector<int>>& face_tris);
  static Transform read_transform(const XNode* node);

  Mesh* result_;
  std::vector<Brush*> global_brushes_;
  std::vector<std::string> global_names_;
  std::vector<Brush*> made_brushes_;
  std::vector<Texture*> loaded_;
  bool succeeded_ = false;
};

// The file's brushes go on every way out, as the B3D reader's do: the surfaces hold copies of them.
XLoad::~XLoad() {
  for (auto it = made_brushes_.rbegin(); it != made_brushes_.rend(); ++it) (*it)->FreeBrush();
  if (succeeded_) return;
  result_->FreeEntity();
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) (*it)->FreeTexture();
}

Mesh* XLoad::Run(XNode* root) {
  read_materials(xfile::FindXNodes(root, "material"), global_brushes_, global_names_);
  const std::vector<XNode*> frames = xfile::FindXNodes(root, "frame");
  if (frames.empty()) {
    // Without frames every mesh of the file is built, each with the next transform of the file.
    const std::vector<XNode*> transforms = xfile::FindXNodes(root, "frametransformmatrix");
    const std::vector<XNode*> meshes = xfile::FindXNodes(root, "mesh");
    Transform t;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (i < transforms.size()) t = read_transform(transforms[i]);
      build_mesh(meshes[i], t);
    }
  } else {
    for (const auto& child : root->children)
      if (child->type == "frame") walk_frame(child.get(), Transform());
  }
  succeeded_ = true;
  return result_;
}

// A frame builds the meshes directly in it, the i-th with its i-th transform (the last one for
// meshes beyond), each after the transforms of the frames it lies in; its own frames follow with
// its first transform added. A frame named world builds none of its own meshes and adds nothing.
void XLoad::walk_frame(XNode* frame, const Transform& outer) {
  std::vector<XNode*> transforms, meshes, frames;
  for (const auto& child : frame->children) {
    if (child->type == "frametransformmatrix") transforms.push_back(child.get());
    if (child->type == "mesh") meshes.push_back(child.get());
    if (child->type == "frame") frames.push_back(child.get());
  }
  std::string name = frame->name;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  Transform own = outer;
  if (name != "world") {
    if (!transforms.empty()) own = read_transform(transforms[0]).Then(outer);
    Transform t = outer;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      if (i < transforms.size()) t = read_transform(transforms[i]).Then(outer);
      build_mesh(meshes[i], t);
    }
  }
  for (XNode* f : frames) walk_frame(f, own);
}

Transform XLoad::read_transform(const XNode* node) {
  const std::vector<std::string> tokens = split(without(node->data, ' '), ',');
  if (tokens.size() < 16) throw BadData();
  Transform t;
  for (int i = 0; i < 16; ++i) t.m[i] = read_float(tokens[std::size_t(i)]);
  return t;
}

void XLoad::read_materials(const std::vector<XNode*>& nodes, std::vector<Brush*>& brushes,
                           std::vector<std::string>& names) {
  for (XNode* node : nodes) {
    names.push_back(node->name);
    const std::size_t end = node->data.find(";;");
    const std::vector<std::string> rgba = split(node->data.substr(0, end), ';');
    if (rgba.size() < 4) throw BadData();
    Brush* brush = Brush::CreateBrush(extract_float(rgba[0]) * 255, extract_float(rgba[1]) * 255,
                                      extract_float(rgba[2]) * 255);
    made_brushes_.push_back(brush);
    brush->BrushAlpha(extract_float(rgba[3]));
    const std::size_t quote = node->data.find('"');
    if (quote != std::string::npos) {
      const std::size_t close = node->data.find('"', quote + 1);
      const std::string file =
          node->data.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1);
      if (Texture* tex = Texture::LoadTexture(file, 0)) {
        loaded_.push_back(tex);
        brush->BrushTexture(tex, 0, 0);
      }
    }
    brushes.push_back(brush);
  }
}

void XLoad::build_mesh(XNode* mesh, const Transform& t) {
  Surface* s = result_->CreateSurface(nullptr);
  const std::string data = without(xfile::ReplaceAll(mesh->data, "\t", ""), ' ');

  const CountedList verts = counted_list(data);
  if (verts.count > Surface::kMaxVertices) throw BadData();
  const std::vector<std::string> xyz = entries(verts, 3);
  for (long i = 0; i < verts.count; ++i) {
    float x = read_float(xyz[std::size_t(i) * 3]), y = read_float(xyz[std::size_t(i) * 3 + 1]),
          z = read_float(xyz[std::size_t(i) * 3 + 2]);
    t.Point(x, y, z);
    s->AddVertex(x, y, z, 0, 0, 0);
  }

  // Faces: "n;i0,i1,...;" entries; three indices give a triangle, four give two, others none.
  std::vector<std::vector<int>> face_tris;
  if (verts.end != std::string::npos) {
    CountedList faces = counted_list(data, verts.end + 2);
    faces.list = xfile::ReplaceAll(faces.list, ";,", ";");
    const std::vector<std::string> tokens = split(faces.list, ';');
    if (std::size_t(faces.count) * 2 > tokens.size()) throw BadData();
    face_tris.resize(std::size_t(faces.count));
    for (long k = 0; k < faces.count; ++k) {
      std::vector<long> idx;
      for (const std::string& v : split(tokens[std::size_t(k) * 2 + 1], ',')) idx.push_back(read_int(v));
      for (long v : idx)
        if (v < 0 || v >= verts.count) throw BadData();
      auto add = [&](long a, long b, long c) {
        face_tris[std::size_t(k)].push_back(s->no_tris);
        s->AddTriangle(int(a), int(b), int(c));
      };
      if (idx.size() == 3) add(idx[0], idx[1], idx[2]);
      if (idx.size() == 4) {
        add(idx[0], idx[1], idx[2]);
        add(idx[2], idx[3], idx[0]);
      }
    }
  }

  const std::vector<XNode*> normals = xfile::FindXNodes(mesh, "meshnormals");
  if (normals.empty()) {
    s->UpdateNormals();
  } else {
    const CountedList l = counted_list(without(normals[0]->data, ' '));
    const std::vector<std::string> n = entries(l, 3);
    for (long i = 0; i < l.count && i < verts.count; ++i) {
      float x = read_float(n[std::size_t(i) * 3]), y = read_float(n[std::size_t(i) * 3 + 1]),
            z = read_float(n[std::size_t(i) * 3 + 2]);
      t.Normal(x, y, z);
      s->VertexNormal(int(i), x, y, z);
    }
  }

  const std::vector<XNode*> coords = xfile::FindXNodes(mesh, "meshtexturecoords");
  if (!coords.empty()) {
    const CountedList l = counted_list(without(coords[0]->data, ' '));
    const std::vector<std::string> uv = entries(l, 2);
    for (long i = 0; i < l.count && i < verts.count; ++i)
      s->VertexTexCoords(int(i), read_float(uv[std::size_t(i) * 2]), read_float(uv[std::size_t(i) * 2 + 1]), 0, 0);
  }

  const std::vector<XNode*> lists = xfile::FindXNodes(mesh, "meshmateriallist");
  if (!lists.empty()) split_by_material(mesh, lists[0], s, face_tris);
}

void XLoad::split_by_material(XNode* mesh, XNode* list, Surface* s, const std::vector<std::vector<int>>& face_tris) {
  const std::string& data = list->data;
  const std::size_t first = data.find(';');
  if (first == std::string::npos) throw BadData();
  const long materials = read_int(without(data.substr(0, first), ' '));
  const std::size_t second = data.find(';', first + 1);
  if (second == std::string::npos) throw BadData();
  const long face_count = read_int(without(data.substr(first + 1, second - first - 1), ' '));
  // Each material takes some text of the list, so a count beyond it is no count of this file.
  if (materials < 0 || face_count < 0 || std::size_t(materials) > data.size()) throw BadData();
  const std::vector<std::string> indices = split(data.substr(second + 1), ',');
  if (std::size_t(face_count) > indices.size()) throw BadData();
  const std::size_t refs_at = data.find(";;");
  std::vector<std::string> refs;
  if (refs_at != std::string::npos && refs_at + 3 <= data.size())
    refs = split(without(data.substr(refs_at + 3), '{'), '}');

  std::vector<Brush*> inline_brushes;
  std::vector<std::string> inline_names;
  read_materials(xfile::FindXNodes(mesh, "material"), inline_brushes, inline_names);

  std::vector<char> moved(std::size_t(s->no_tris), 0);
  bool any_moved = false;
  for (long i = 0; i < materials; ++i) {
    const Brush* paint = nullptr;
    if (!inline_brushes.empty()) {
      if (std::size_t(i) < inline_brushes.size()) paint = inline_brushes[std::size_t(i)];
    } else if (std::size_t(i) < refs.size()) {
      for (std::size_t b = 0; b < global_brushes_.size(); ++b)
        if (global_names_[b] == refs[std::size_t(i)]) paint = global_brushes_[b];
    }
    Surface* p = result_->CreateSurface(paint);
    for (long j = 0; j < face_count && std::size_t(j) < face_tris.size(); ++j) {
      if (read_int(without(indices[std::size_t(j)], ' ')) != i) continue;
      for (int tri : face_tris[std::size_t(j)]) {
        // A full surface is followed by another of the same brush.
        if (p->no_verts + 3 > Surface::kMaxVertices) p = result_->CreateSurface(paint);
        int v[3];
        for (int c = 0; c < 3; ++c) {
          const int src = s->TriangleVertex(tri, c);
          v[c] = p->AddVertex(s->VertexX(src), s->VertexY(src), s->VertexZ(src), s->VertexU(src, 0),
                              s->VertexV(src, 0), s->VertexW(src, 0));
          p->VertexNormal(v[c], s->VertexNX(src), s->VertexNY(src), s->VertexNZ(src));
        }
        p->AddTriangle(v[0], v[1], v[2]);
        moved[std::size_t(tri)] = 1;
        any_moved = true;
      }
    }
  }
  if (!any_moved) return;

  // The moved triangles leave s in one rebuild; s goes when none is left.
  std::vector<int> kept;
  for (int tri = 0; tri < s->no_tris; ++tri)
    if (!moved[std::size_t(tri)])
      for (int c = 0; c < 3; ++c) kept.push_back(s->TriangleVertex(tri, c));
  s->ClearSurface(0, 1);
  for (std::size_t k = 0; k + 2 < kept.size(); k += 3) s->AddTriangle(kept[k], kept[k + 1], kept[k + 2]);
  if (s->no_tris == 0) {
    auto& surfs = result_->surf_list;
    for (std::size_t k = 0; k < surfs.size();) {
      if (surfs[k] == s) {
        surfs.erase(surfs.begin() + long(k));
        --result_->no_surfs;
      } else {
        ++k;
      }
    }
    delete s;
  }
}

}  // namespace

Mesh* LoadXMesh(const std::string& file, Entity* parent_ent) {
  File* f = File::ReadResourceFile(file);
  if (!f) return nullptr;
  const std::string magic = xfile::ReadFourChars(f), version = xfile::ReadFourChars(f),
                    format = xfile::ReadFourChars(f);
  xfile::ReadFourChars(f);  // float size
  if (magic != "xof " || version != "0302" || format != "txt ") {
    File::CloseFile(f);
    return Mesh::CreateCube(nullptr);
  }

  std::string text;
  while (!File::Eof(f)) {
    const int pos = File::FilePos(f);
    const auto byte = static_cast<signed char>(File::ReadByte(f));
    File::SeekFile(f, pos);
    if (byte <= 32) {
      File::SeekFile(f, pos + 1);
    } else if (byte == '/' || byte == '#') {
      File::ReadLine(f);
    } else {
      text = xfile::ReadRest(f);
      break;
    }
  }
  File::CloseFile(f);

  XLoad load(parent_ent);
  const std::unique_ptr<XNode> root = xfile::ParseXNodes(xfile::Normalise(text));
  try {
    return load.Run(root.get());
  } catch (const BadData&) {
    return nullptr;
  }
}

// The mesh-loader chain: one stream on the model, offered to each loader from the same position
// until one gives a mesh; a read past the end is that loader's failure.
#include "engine/objects/readers/mesh_loader.h"

#include <cstdint>
#include <new>

#include "engine/core/files/file.h"
#include "engine/core/flat/flat.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/readers/3ds_reader.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/objects/readers/md2_reader.h"
#include "engine/objects/readers/obj_reader.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"
#include "platform/strings.h"

namespace {

TMeshLoader* chain_head = nullptr;

constexpr std::int32_t kMD2Magic = 0x32504449;  // "IDP2"

bool objects_may_act() { return TGlobal3D::Mesh_Loader == 0 || (TGlobal3D::Mesh_Loader & 1); }
// Whether any reader's log switch is on (MeshDebugLog sets them all).
bool any_reader_log() {
  return TGlobal3D::Log_3DS || TGlobal3D::Log_B3D || TGlobal3D::Log_MD2 || TGlobal3D::Log_OBJ;
}
bool core_may_act() { return TGlobal3D::Mesh_Loader == 0 || (TGlobal3D::Mesh_Loader & 2); }

std::shared_ptr<TMesh> read_md2(platform::Stream& stream, const std::shared_ptr<TEntity>& parent) {
  return ReadMD2Stream(stream, parent);
}
std::shared_ptr<TMesh> read_3ds(platform::Stream& stream, const std::string& url, const std::shared_ptr<TEntity>& parent,
                                int flags) {
  if (TGlobal3D::Loader_3DS2) return T3DS2().LoadAnim3DSFromStream(stream, url, parent, flags);
  return T3DS().Load3DSFromStream(stream, url, parent, flags);
}
std::shared_ptr<TMesh> read_obj(platform::Stream& stream, const std::string& url,
                                const std::shared_ptr<TEntity>& parent, int flags) {
  return TOBJ::LoadOBJFromStream(stream, url, parent, flags);
}

// The object layer's reader for the url's extension, in any case; Null with the failed line
// logged when there is none or it gives nothing.
std::shared_ptr<TMesh> read_with_objects(platform::Stream& stream, const std::string& url,
                                         const std::shared_ptr<TEntity>& parent, int flags,
                                         const std::string& failed) {
  const std::string ext = platform::Lower(platform::ExtractExt(url));
  std::shared_ptr<TMesh> result;
  if (ext == "b3d") {
    result = TB3D::LoadAnimB3DFromStream(stream, url, parent);
  } else if (ext == "md2") {
    if (stream.ReadInt() != kMD2Magic) {
      platform::DebugLog(" Invalid MD2 file: " + url);
    } else {
      result = read_md2(stream, parent);
    }
  } else if (ext == "3ds") {
    result = read_3ds(stream, url, parent, flags);
  } else if (ext == "obj") {
    result = read_obj(stream, url, parent, flags);
  } else if (any_reader_log()) {
    platform::DebugLog(" No reader for the extension \"" + ext + "\": " + url);
  }
  if (!result) platform::DebugLog(failed + url);
  return result;
}

}  // namespace

std::shared_ptr<TMesh> TMeshLoader::ReadChain(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags,
                                              Call call) {
  const File::LoadScope scope;
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid " + platform::ExtractExt(url) + " stream: " + url);
    return nullptr;
  }
  const std::int64_t start = stream->Pos();
  if (start < 0) return nullptr;
  std::shared_ptr<TMesh> result;
  for (TMeshLoader* loader = chain_head; loader && !result; loader = loader->_succ) {
    stream->Seek(start);
    try {
      result = (loader->*call)(*stream, url, parent, flags);
    } catch (const platform::StreamException&) {
      result = nullptr;
    } catch (const std::bad_alloc&) {
      // Memory that runs out is this reader's failure, as a cut file is.
      result = nullptr;
    }
  }
  stream->Close();
  return result;
}

// A stream exception is the reader's failure here too: a cut file gives Null, as through the chain.
std::shared_ptr<TMesh> ReadMD2File(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  const File::LoadScope scope;
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(url);
  if (!stream) {
    platform::DebugLog(" Invalid MD2 stream: " + url);
    return nullptr;
  }
  std::shared_ptr<TMesh> result;
  try {
    if (stream->ReadInt() == kMD2Magic)
      result = read_md2(*stream, parent);
    else
      platform::DebugLog(" Invalid MD2 file: " + url);
  } catch (const platform::StreamException&) {
    result = nullptr;
  }
  stream->Close();
  return result;
}

TMeshLoader::TMeshLoader() : _succ(chain_head) { chain_head = this; }

TMeshLoader::~TMeshLoader() {
  for (TMeshLoader** link = &chain_head; *link; link = &(*link)->_succ) {
    if (*link == this) {
      *link = _succ;
      break;
    }
  }
}

TMeshLoader* TMeshLoader::Head() { return chain_head; }

int TMeshLoaderObjects::CanLoadMesh(const std::string& extension) {
  const std::string ext = platform::Lower(extension);
  return ext == "b3d" || ext == "md2" || ext == "3ds" || ext == "obj";
}

std::shared_ptr<TMesh> TMeshLoaderObjects::LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                                        const std::shared_ptr<TEntity>& parent, int flags) {
  if (!objects_may_act()) return nullptr;
  return read_with_objects(stream, url, parent, flags, " LoadAnimMesh failed: ");
}

// The hierarchy is read at top level and collapsed there, then the one mesh goes under parent:
// read under parent, its vertices would carry the parent's transform once in the collapse and
// again through the parent.
std::shared_ptr<TMesh> TMeshLoaderObjects::LoadMesh(platform::Stream& stream, const std::string& url,
                                                    const std::shared_ptr<TEntity>& parent, int flags) {
  if (!objects_may_act()) return nullptr;
  std::shared_ptr<TMesh> q = read_with_objects(stream, url, nullptr, flags, " LoadMesh failed: ");
  if (!q) return nullptr;
  // An MD2 model comes as its first frame.
  KeepFirstFrame(q->mesh());
  q->HideEntity();
  std::shared_ptr<TMesh> m = q->CollapseAnimMesh();
  if (!m) {
    q->FreeEntity();
    return nullptr;
  }
  m->SetString(m->name(), q->GetString(q->name()));
  m->SetString(m->class_name(), "Mesh");
  m->AddParent(parent);
  m->EntityListAdd(HandleRegistry::entity_list, nullptr);
  q->FreeEntity();
  m->UpdateMat(1);
  return m;
}

int TMeshLoaderTarnel::CanLoadMesh(const std::string& extension) {
  const std::string ext = platform::Lower(extension);
  return ext == "b3d" || ext == "md2" || ext == "3ds";
}

std::shared_ptr<TMesh> TMeshLoaderTarnel::LoadAnimMesh(platform::Stream&, const std::string& url,
                                                       const std::shared_ptr<TEntity>& parent, int) {
  if (!core_may_act()) return nullptr;
  std::shared_ptr<TMesh> mesh = TMesh::CreateObject(LoadAnimMesh_(url.c_str(), TEntity::GetInstance(parent)));
  if (mesh) mesh->CreateAllChildren();
  return mesh;
}

std::shared_ptr<TMesh> TMeshLoaderTarnel::LoadMesh(platform::Stream&, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent, int) {
  if (!core_may_act()) return nullptr;
  return TMesh::CreateObject(LoadMesh_(url.c_str(), TEntity::GetInstance(parent)));
}

void RegisterMeshLoaders() {
  // Constructed in this order, the object layer's loader heads the chain.
  static TMeshLoaderTarnel tarnel;
  static TMeshLoaderObjects objects;
}

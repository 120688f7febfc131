// Model loading through the core readers: the reader chosen by the name's ending, and the static
// load that merges a loaded hierarchy into one mesh and frees the hierarchy.
#include "engine/core/mesh/mesh.h"
#include "engine/core/files/file.h"
#include "engine/core/scene/string_functions.h"
#include "engine/core/readers/3ds_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "engine/core/readers/md2_reader.h"
#include "engine/core/readers/x_reader.h"

namespace {

// The last count characters of the name, with A to Z lowered: exporters write endings in either case.
std::string ending_of(const std::string& file, int count) {
  std::string ending = Right(file, count);
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ending;
}

}  // namespace

Mesh::ModelReader Mesh::AnimReaderFor(const std::string& file) {
  const std::string ending = ending_of(file, 4);
  if (ending == ".3ds") return ModelReader::k3DS;
  if (ending == ".md2") return ModelReader::kMD2;
  return ModelReader::kB3D;
}

Mesh::ModelReader Mesh::StaticReaderFor(const std::string& file) {
  if (ending_of(file, 4) == ".3ds") return ModelReader::k3DS;
  if (ending_of(file, 2) == ".x") return ModelReader::kX;
  return AnimReaderFor(file);
}

Mesh* Mesh::LoadAnimMesh(const std::string& file, Entity* parent_ent) {
  const File::LoadScope scope;
  switch (AnimReaderFor(file)) {
    case ModelReader::k3DS:
      return Load3DSMesh(file, parent_ent);
    case ModelReader::kMD2:
      return LoadMD2Mesh(file, parent_ent);
    default:
      return LoadB3DMesh(file, parent_ent);
  }
}

Mesh* Mesh::LoadMesh(const std::string& file, Entity* parent_ent) {
  const File::LoadScope scope;
  switch (StaticReaderFor(file)) {
    case ModelReader::k3DS:  // these readers already give one mesh
      return Load3DSMesh(file, parent_ent);
    case ModelReader::kX:
      return LoadXMesh(file, parent_ent);
    default: {
      // An MD2 model comes as its first frame.
      Mesh* loaded = LoadAnimMesh(file, nullptr);
      KeepFirstFrame(loaded);
      return CollapseLoadedHierarchy(loaded, parent_ent);
    }
  }
}

Mesh* Mesh::CollapseLoadedHierarchy(Mesh* root, Entity* parent_ent) {
  if (!root) return nullptr;
  root->HideEntity();
  Mesh* mesh = NewMesh();
  append_geometry(*root, *mesh, &root->mat);
  CollapseChildren(root, root, mesh);
  root->FreeEntity();

  Register(mesh, parent_ent, "Mesh");
  return mesh;
}

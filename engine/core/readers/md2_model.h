// The building of an MD2 model, shared by both MD2 readers: one mesh holding every frame one after
// the other in one surface, with its animation surface. What is made, and how it joins its layer's
// lists, is up to a builder that each layer implements.
#pragma once

#include <cstddef>

#include "engine/core/mesh/vertex_array.h"
#include "engine/core/readers/md2_format.h"

class Mesh;
class Surface;

namespace md2 {

// What a layer makes for a model.
class Builder {
 public:
  virtual ~Builder() = default;

  // The model's mesh, under its parent and in the entity list.
  virtual Mesh* MakeMesh() = 0;
  // The mesh's surface, without a brush.
  virtual Surface* MakeSurface(Mesh& mesh) = 0;
  // A new surface at the end of the mesh's animated surfaces.
  virtual Surface* MakeAnimSurface(Mesh& mesh) = 0;
  // Frame number k has been stored, for a layer that names the mesh after it or reports it.
  virtual void FrameRead(Mesh&, std::size_t, const Frame&) {}
};

// The arrays of the surface's vertices for every frame, frame after frame, as WriteFrameStores and
// the layer's reader made them; the build takes them over.
struct Stores {
  VertexArray pos, nrm, col, tex1;
};

// Builds the model's mesh from its stores: the triangles as AddTriangle(c[0], c[1], c[2]) for each
// triangle's corners c (the stores are mirrored, so the file's order faces out), the first texture coordinates, a weight a frame on the animation surface
// and one animation sequence over the frames; the mesh's surface count is -1, as an MD2 model's
// is. Its bounds are left for the layer to reset.
Mesh* BuildMesh(const Model& model, Stores& stores, Builder& builder);

}  // namespace md2

// Triangle sets and collision trees: placeholder building and queries.
#include "engine/core/collision/coltree.h"

MeshInfo* NewMeshInfo() { return new MeshInfo; }

void FreeMeshInfo(MeshInfo* info) { delete info; }

void MeshInfo::AddSurface(int, int, const std::uint16_t*, const float*, int) {}
void MeshInfo::AddTriangle(int, std::uint32_t, std::uint32_t, std::uint32_t, int) {}
void MeshInfo::AddVertex(float, float, float) {}

ColTree::ColTree(const std::vector<float>& v, const std::vector<TreeTriangle>& t) : vertices(v), triangles(t) {}
int ColTree::Collide(const Line&, float, const Transform&, Collision*) const { return 0; }
int ColTree::Intersects(const ColTree*, const Transform&) const { return 0; }
ColTreeNode* ColTree::MakeLeaf(const std::vector<int>&) { return nullptr; }
ColTreeNode* ColTree::CreateNode(const std::vector<int>&) { return nullptr; }
ColTreeNode* ColTree::CreateNodeOrLeaf(const std::vector<int>&) { return nullptr; }
void ColTree::TrianglesBox(const std::vector<int>&, float box[6]) const {
  for (int a = 0; a < 6; ++a) box[a] = 0;
}
int TriangleEdgesCross(const float*, const float*) { return 0; }

ColTree* CreateColTree(MeshInfo*) { return nullptr; }

void FreeColTree(ColTree* tree) { delete tree; }

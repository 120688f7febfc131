// Collision trees: MeshInfo, the triangle set a tree is built from, and ColTree, the box tree over
// it that collisions and picking query. Building and querying come with the collision code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One triangle of a set: the surface it came from, its three vertex numbers and its number there.
struct TreeTriangle {
  int surface = 0;
  int va = 0, vb = 0, vc = 0;
  int index = 0;
};

class MeshInfo {
 public:
  std::vector<TreeTriangle> triangles;
  std::vector<float> vertices;  // x, y, z per vertex

  // Appends no_tris triangles (three indices each, already offset to this set's vertex numbering)
  // tagged with surface, then no_verts vertices (three floats each).
  void AddSurface(int no_tris, int no_verts, const std::uint16_t* tris, const float* verts, int surface);
};

// An axis-aligned box with either two children or a leaf's triangle numbers.
struct ColTreeNode {
  float box[6] = {};  // min x, y, z, then max x, y, z
  std::vector<int> triangles;
  std::unique_ptr<ColTreeNode> first, second;
};

class ColTree {
 public:
  std::vector<float> vertices;
  std::vector<TreeTriangle> triangles;
  std::unique_ptr<ColTreeNode> root;
  std::vector<ColTreeNode*> leaves;  // not owned: the nodes belong to root
};

// A new, empty triangle set; the caller owns it.
MeshInfo* NewMeshInfo();
// Frees the set; null is ignored.
void FreeMeshInfo(MeshInfo* info);
// A new tree over the set's triangles; the set may be freed afterwards.
ColTree* CreateColTree(MeshInfo* info);
// Destroys and frees the tree with all its nodes; null is ignored.
void FreeColTree(ColTree* tree);

// Collision trees: MeshInfo, the triangle set a tree is built from, and ColTree, the box tree over
// it that collisions and picking query with a swept sphere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Collision;
class Line;
class Transform;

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
  // Appends one triangle. Vertex numbers are taken as 32 bits, so a set past 65536 vertices does not
  // wrap onto its first vertices.
  void AddTriangle(int index, std::uint32_t va, std::uint32_t vb, std::uint32_t vc, int surface);
  void AddVertex(float x, float y, float z);
};

// An axis-aligned box with either two children or a leaf's triangle numbers.
struct ColTreeNode {
  float box[6] = {};  // min x, y, z, then max x, y, z
  std::vector<int> triangles;
  std::unique_ptr<ColTreeNode> first, second;
};

class ColTree {
 public:
  static constexpr int kLeafTriangles = 16;

  std::vector<float> vertices;
  std::vector<TreeTriangle> triangles;
  std::unique_ptr<ColTreeNode> root;
  std::vector<ColTreeNode*> leaves;  // not owned: the nodes belong to root; depth first

  ColTree() = default;
  // Builds the tree over copies of the vertices and triangles. Triangles whose vertex numbers lie
  // outside the vertex list, or whose corners are not finite, are kept in the list but in no leaf.
  ColTree(const std::vector<float>& vertices, const std::vector<TreeTriangle>& triangles);

  // Sweeps the line (radius, tree space mapped to collision space by tform) through the triangles;
  // 1 when one gave a nearer hit, which then carries its surface and index (as triangle).
  int Collide(const Line& line, float radius, const Transform& tform, Collision* hit) const;
  // 1 when a triangle of this tree, mapped by tform into the space of other, crosses one of other's.
  int Intersects(const ColTree* other, const Transform& tform) const;

  ColTreeNode* MakeLeaf(const std::vector<int>& list);
  ColTreeNode* CreateNode(const std::vector<int>& list);  // at least 17 numbers
  ColTreeNode* CreateNodeOrLeaf(const std::vector<int>& list);
  // The box of the listed triangles' vertices: (+inf, -inf) on every axis for an empty list.
  void TrianglesBox(const std::vector<int>& list, float box[6]) const;
};

// 1 when an edge of q crosses the inside of triangle p.
int TriangleEdgesCross(const float p[9], const float q[9]);

// A new, empty triangle set; the caller owns it.
MeshInfo* NewMeshInfo();
// Frees the set; null is ignored.
void FreeMeshInfo(MeshInfo* info);
// A new tree over the set's triangles; the set may be freed afterwards. Null gives null.
ColTree* CreateColTree(MeshInfo* info);
// Destroys and frees the tree with all its nodes; null is ignored.
void FreeColTree(ColTree* tree);

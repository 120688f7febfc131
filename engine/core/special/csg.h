// Constructive solid geometry's working records: pieces of the triangles of two meshes in world
// space, the passes that cut them along each other's planes, classify and assemble them.
#pragma once

#include <cmath>
#include <vector>

class Mesh;
class Surface;

namespace csg {

// Double precision throughout: a cut point is computed once from one side, and the other side's
// pieces must meet it closely enough for the assembly to join them.
struct Vec {
  double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec a) { return std::sqrt(dot(a, a)); }

struct Corner {
  Vec p;        // world position, interface coordinates
  double u = 0, v = 0;  // texture coordinates of set 0
};

// One triangle or piece of a triangle.
struct CSGTriangle {
  const Mesh* mesh = nullptr;  // the world copy it was read from
  Surface* surface = nullptr;  // its surface there, which the kept pieces rebuild
  Corner corner[3];
  Vec n;          // unit normal (p1 - p0) x (p2 - p1)
  double d = 0;   // plane offset -(n . p0)
  int pass_mark = 0;  // the cutter that made it in the current pass; 0 when not cut in it
};

// Records in one contiguous array.
using TriangleList = std::vector<CSGTriangle>;

// An axis-aligned box.
struct Box {
  Vec lo, hi;
  bool Overlaps(const Box& o) const;  // touching counts
};
// The triangle's box grown by pad on every side.
Box BoxOf(const CSGTriangle& t, double pad);

// A bounding-volume tree over the boxes of a mesh's records, built once an operation.
class TriangleTree {
 public:
  TriangleTree(const TriangleList& tris, double pad);
  // The records whose boxes touch box, in record order.
  void Overlapping(const Box& box, std::vector<int>& out) const;
  // Visits the records under every node whose box enter accepts; leaf gets a record's number.
  template <typename Enter, typename Leaf>
  void Walk(Enter&& enter, Leaf&& leaf) const {
    WalkPlaces(enter, [&](int place) { leaf(order_[std::size_t(place)]); });
  }

 private:
  // Walk's traversal: place gets a record's place in leaf order (order_, leaf_boxes_).
  template <typename Enter, typename Place>
  void WalkPlaces(Enter&& enter, Place&& place) const {
    if (nodes_.empty()) return;
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = nodes_[std::size_t(stack[--top])];
      if (!enter(node.box)) continue;
      if (node.count > 0) {
        for (int i = node.first; i < node.first + node.count; ++i) place(i);
      } else {
        stack[top++] = node.first;
        stack[top++] = node.first + 1;
      }
    }
  }

  struct Node {
    Box box;
    int first = 0;  // a leaf's first place in order_, or an inner node's first child
    int count = 0;  // a leaf's number of records; 0 for an inner node
  };
  std::vector<Node> nodes_;
  std::vector<int> order_;      // record numbers in leaf order
  std::vector<Box> leaf_boxes_;  // their boxes, in the same order
};

// The fixed parameters of one operation, in proportion to the size of the two inputs, so that a
// model in small or in large units is cut and classified alike.
struct Tolerances {
  double min_height;   // a piece flatter than this over its first side is dropped
  double min_side_sq;  // as is one with a squared side shorter than this
  double crossing;     // |n . edge| below this: the edge runs along the plane, no cut
  double box_pad;      // boxes grow by this on every side before the overlap test
  double coplanar;     // a first hit nearer than this lies in the piece's own plane
  double weld;         // result corners nearer than this are one point
  double snap;         // a power of two: input positions are rounded to multiples of it
  static Tolerances ForSize(double size);
};

// Union-find over pieces: regions joined across the edges they share.
class Regions {
 public:
  explicit Regions(std::size_t n) : parent_(n) {
    for (std::size_t i = 0; i < n; ++i) parent_[i] = int(i);
  }
  int Find(int i) {
    while (parent_[std::size_t(i)] != i) {
      parent_[std::size_t(i)] = parent_[std::size_t(parent_[std::size_t(i)])];
      i = parent_[std::size_t(i)];
    }
    return i;
  }
  void Join(int a, int b) { parent_[std::size_t(Find(a))] = Find(b); }

 private:
  std::vector<int> parent_;
};

// Reading and cutting (csg_split.cpp).
double TriangleHeight(Vec p0, Vec p1, Vec p2);
// Appends a record for the three corners unless they are degenerate; true when it did.
bool NewCSGPiece(TriangleList& list, const Tolerances& tol, const Mesh* mesh, Surface* surface, const Corner& c0,
                 const Corner& c1, const Corner& c2, int mark);
// Appends a record for every usable triangle of the mesh.
void AddCSGTriangles(TriangleList& list, const Tolerances& tol, const Mesh& mesh);
bool BoxesOverlap(const CSGTriangle& a, const CSGTriangle& b, double pad);
// Whether the two triangles touch or cross: a cut of one by the other's plane is needed only then.
bool TrianglesMeet(const CSGTriangle& p, const CSGTriangle& r, const Tolerances& tol);
// Whether r's plane crosses an edge of p; with create, p's pieces are appended with the mark.
bool Split(const CSGTriangle& p, const CSGTriangle& r, bool create, int mark, TriangleList& list, const Tolerances& tol);
// Cuts one triangle by its cutters (records of the other mesh whose boxes touch its box, in record
// order): passes in which every cutter cuts every piece it meets that an earlier cutter of the
// pass made, in pairs until a pair leaves the number of pieces as it found it. The pieces are
// appended to out.
void SplitByCutters(const CSGTriangle& t, const TriangleList& others, const std::vector<int>& cutters,
                    const Tolerances& tol, TriangleList& out);

// Classification (csg_classify.cpp): where a piece lies against a closed mesh.
enum class Side { kOutside, kInside, kCoplanarSame, kCoplanarOpposite };
class RaySolid {
 public:
  // The records of a mesh and the tree over them.
  RaySolid(const TriangleList& list, const TriangleTree& tree);
  // Nearest distances from origin along dir to a face seen from its front and from its back
  // (kNoHit when there is none), over all faces and over the faces parallel to dir's plane.
  struct Hits {
    double front = kNoHit, back = kNoHit;
    double parallel_front = kNoHit, parallel_back = kNoHit;
  };
  Hits NearestHits(Vec origin, Vec dir, const Tolerances& tol) const;
  Side Classify(const CSGTriangle& piece, const Tolerances& tol) const;
  static constexpr double kNoHit = 65536;

 private:
  struct Tri {
    Vec q0, e1, e2;
    double area2;  // twice the area
  };
  std::vector<Tri> tris_;
  const TriangleTree& tree_;
};

// Assembly (csg_assemble.cpp).
struct KeptPiece {
  Mesh* mesh;  // the result mesh it is written into
  Surface* surface;
  Corner corner[3];
  Vec n;
};
// Joins the corners of the kept pieces of both meshes: corners within the weld distance become one
// point, and a piece whose edge passes through another piece's corner is cut there, so that every
// edge of the result is shared by two triangles.
void CloseSeams(std::vector<KeptPiece>& pieces, const Tolerances& tol);
// How many operations so far were left to the plane-cutting passes by CutAlongCurve, for tests.
unsigned PlaneCutFallbacks();
// The pieces of both meshes cut along the curve where their surfaces cross, a's kept inside b or
// outside it, b's likewise against a, appended to kept. Where the two touch rather than cross (a
// corner on the other's surface, an edge through an edge, faces in one plane) they are cut as if
// b were grown (grow_b) or shrunk by a vanishing amount. false, with kept left as it was, when
// either mesh is not closed or a contact stays undecided: the plane-cutting passes take those.
bool CutAlongCurve(Mesh* a, Mesh* b, bool keep_a_inside, bool keep_b_inside, bool grow_b, const Tolerances& tol,
                   std::vector<KeptPiece>& kept);
// Rebuilds the surfaces of mesh from its pieces: three vertices and one triangle each, a surface
// that is full continuing in a new one with the same brush.
void WritePieces(Mesh& mesh, const std::vector<KeptPiece>& pieces);

}  // namespace csg

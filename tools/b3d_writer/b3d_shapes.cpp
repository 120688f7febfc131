// The writer's built-in models.
#include "tools/b3d_writer/b3d_shapes.h"

#include <cmath>

namespace b3dw {

namespace {

// Fills in small models by hand, leaning on the description types' defaults for whatever is not
// set, and returns them by value. Nodes, meshes and surfaces are copied into their parents, so
// each must be complete before it is attached. Shape maps a name to its builder and leaves out
// untouched when the name is unknown. A new shape needs an entry both there and in ShapeNames.
Vertex vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Vertex out;
  out.pos[0] = x;
  out.pos[1] = y;
  out.pos[2] = z;
  out.normal[0] = nx;
  out.normal[1] = ny;
  out.normal[2] = nz;
  out.uvw[0][0] = u;
  out.uvw[0][1] = v;
  return out;
}

void set3(float (&to)[3], float a, float b, float c) {
  to[0] = a;
  to[1] = b;
  to[2] = c;
}

// A turn of degrees about one axis (0 x, 1 y, 2 z) as w, x, y, z.
void turn(float (&q)[4], int axis, float degrees) {
  // A quaternion holds half the turn, hence 360 rather than 180: 90 degrees gives pi/4, so w and
  // the axis part are both about 0.7071.
  const float half = degrees * 3.14159265f / 360.0f;
  q[0] = std::cos(half);
  q[1] = q[2] = q[3] = 0;
  q[1 + axis] = std::sin(half);
}

}  // namespace

Model Cube(const std::string& texture_file) {
  Model m;
  Brush b;
  b.name = "cube";
  if (!texture_file.empty()) {
    Texture t;
    t.file = texture_file;
    t.flags = 9;
    m.textures.push_back(t);
    // Slot 0 refers to texture index 0, the one just added; without a file the brush has no slots
    // at all.
    b.textures.push_back(0);
  }
  m.brushes.push_back(b);
  m.root.name = "cube";
  Mesh mesh;
  mesh.brush = 0;
  Triangles faces;
  // Each face: its outward normal and the axes across (u) and up (v) it.
  const float axes[6][3][3] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  // Starts at the top left and goes round by the top right. On the first face {-1, 1} gives
  // position (-1, 1, -1) and texture coordinates (0, 0), while {1, -1} gives (1, -1, -1) and (1,
  // 1), so the texture's v grows downward.
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (const auto& face : axes) {
    const float* n = face[0];
    const float* u = face[1];
    const float* v = face[2];
    // Faces share no vertices, because a cube corner needs a different normal on each of its three
    // faces.
    const int first = int(mesh.vertices.size());
    for (const auto& c : corners)
      mesh.vertices.push_back(vertex(n[0] + c[0] * u[0] + c[1] * v[0], n[1] + c[0] * u[1] + c[1] * v[1],
                                     n[2] + c[0] * u[2] + c[1] * v[2], n[0], n[1], n[2], (c[0] + 1) / 2,
                                     (1 - c[1]) / 2));
    // Two triangles share the diagonal from first to first + 2; the second face, with first = 4,
    // gets {4, 5, 6} and {4, 6, 7}.
    faces.tris.push_back({first, first + 1, first + 2});
    faces.tris.push_back({first, first + 2, first + 3});
  }
  faces.brush = 0;
  mesh.surfaces.push_back(faces);
  m.root.mesh = mesh;
  return m;
}

Model Hierarchy() {
  Model m;
  m.root.name = "root";
  set3(m.root.position, 1, 2, 3);
  Node a;
  a.name = "a";
  set3(a.position, 0, 5, 0);
  turn(a.rotation, 1, 90);
  Node b;
  b.name = "b";
  set3(b.position, 2, 0, -4);
  set3(b.scale, 2, 2, 2);
  turn(b.rotation, 0, 30);
  Node c;
  c.name = "c";
  set3(c.position, 1, 0, 0);
  // A turn about no single axis.
  c.rotation[0] = 0.8f;
  // With w = 0.8 the squares add up to 0.64 + 0.04 + 0.16 + 0.16 = 1, so the quaternion is already
  // of unit length.
  c.rotation[1] = 0.2f;
  c.rotation[2] = 0.4f;
  c.rotation[3] = 0.4f;
  Mesh tri;
  tri.vertices = {vertex(0, 0, 0, 0, 0, -1, 0, 0), vertex(1, 0, 0, 0, 0, -1, 1, 0), vertex(0, 1, 0, 0, 0, -1, 0, 1)};
  tri.surfaces.push_back(Triangles{-1, {{0, 1, 2}}});
  c.mesh = tri;
  b.children.push_back(c);
  m.root.children = {a, b};
  return m;
}

Model Skinned() {
  Model m;
  Brush red, blue;
  red.name = "red";
  // Colours start as opaque white, so clearing two channels leaves the third at full strength.
  red.rgba[1] = red.rgba[2] = 0;
  blue.name = "blue";
  blue.rgba[0] = blue.rgba[1] = 0;
  m.brushes = {red, blue};
  m.root.name = "strip";
  Mesh mesh;
  // Asks for normals and colours; without the 2 the colours set in the loop would not be written.
  mesh.flags = 3;
  for (int i = 0; i < 6; ++i) {
    // Integer division gives the column and the remainder the row: vertex 5 lies at (2, 1) with
    // texture coordinates (1, 1).
    Vertex v = vertex(float(i / 2), float(i % 2), 0, 0, 0, -1, float(i / 2) / 2, float(i % 2));
    v.colour[0] = float(i) / 5;
    mesh.vertices.push_back(v);
  }
  mesh.surfaces.push_back(Triangles{0, {{0, 2, 1}, {1, 2, 3}}});
  // Reuses vertices 2 and 3, so the two surfaces join along the middle column.
  mesh.surfaces.push_back(Triangles{1, {{2, 4, 3}, {3, 4, 5}}});
  m.root.mesh = mesh;
  m.root.anim = Anim{0, 10, 30};

  Node upper;
  upper.name = "upper";
  upper.bone = true;
  // Pairs of vertex and weight. The middle vertices 2 and 3 get 0.75 here and 0.25 from the lower
  // bone, adding up to 1.
  upper.weights = {{0, 1}, {1, 1}, {2, 0.75f}, {3, 0.75f}};
  // Each kind of key goes in its own set, whose flag selects the one field written; k0 keeps its
  // defaults, frame 0 at the origin.
  Keys pos{1, {}};
  Key k0, k9;
  k9.frame = 9;
  set3(k9.pos, 0, 1, 2);
  pos.keys = {k0, k9};
  upper.keys.push_back(pos);
  Keys rot{4, {}};
  Key r5;
  r5.frame = 5;
  turn(r5.rot, 2, 90);
  rot.keys = {r5};
  upper.keys.push_back(rot);

  Node lower;
  lower.name = "lower";
  lower.bone = true;
  set3(lower.position, 1, 0, 0);
  lower.weights = {{2, 0.25f}, {3, 0.25f}, {4, 1}, {5, 1}};
  Keys scale{2, {}};
  Key s3;
  s3.frame = 3;
  set3(s3.scale, 2, 3, 4);
  scale.keys = {s3};
  lower.keys.push_back(scale);
  upper.children.push_back(lower);
  m.root.children.push_back(upper);
  return m;
}

std::vector<std::string> ShapeNames() { return {"cube", "hierarchy", "skinned", "mat", "rounded"}; }

// Only the cube uses texture_file; the other shapes ignore it.
bool Shape(const std::string& name, const std::string& texture_file, Model& out) {
  if (name == "cube") {
    out = Cube(texture_file);
  } else if (name == "hierarchy") {
    out = Hierarchy();
  } else if (name == "skinned") {
    out = Skinned();
  } else if (name == "mat") {
    out = MaterialPreview();
  } else if (name == "rounded") {
    out = RoundedCube();
  } else {
    return false;
  }
  return true;
}

}  // namespace b3dw

// The two B3D readers side by side: for each file our writer makes, the object layer's reader and
// the core's build the same model; and what the writer put in comes back out of the object reader.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/bone.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/b3d_reader.h"
#include "engine/core/readers/b3d_reader.h"
#include "platform/stream.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using b3dtest::TempDir;

// Everything a reader builds, written out as text in one fixed order, so that two models compare
// as two strings and a difference shows where it lies.
class ModelText {
 public:
  // The whole tree is written out here, so the text is a snapshot and the model may be freed
  // before the texts are compared.
  explicit ModelText(Entity* root) { entity(root, 0); }
  std::string str() const { return out_.str(); }

 private:
  // The stream prints floats with its default of six significant digits, so smaller differences do
  // not show: 1 and 1.0000001 give the same text.
  void floats(const char* what, const float* v, std::size_t n) {
    out_ << " " << what << "=";
    for (std::size_t i = 0; i < n; ++i) out_ << (i ? "," : "") << v[i];
  }
  // The length goes in front of the values, so arrays of different size differ at once in the
  // text.
  template <typename V>
  void array(const char* what, const V& v) {
    out_ << " " << what << "[" << v.size() << "]=";
    for (std::size_t i = 0; i < v.size(); ++i) out_ << (i ? "," : "") << v[i];
  }
  void brush(const Brush* p) {
    if (!p) {
      out_ << " no brush";
      return;
    }
    const Brush& b = *p;
    out_ << " brush " << b.name << " texs=" << b.no_texs << " blend=" << b.blend << " fx=" << b.fx;
    const float rgba[] = {b.red, b.green, b.blue, b.alpha, b.shine};
    floats("colour", rgba, 5);
    // Textures are written by file name, because pointers and GL names differ from one load to the
    // next even when the models are the same.
    for (int i = 0; i < Brush::kSlots; ++i) out_ << " tex" << i << "=" << (b.tex[i] ? b.tex[i]->file : "-");
  }
  void surface(const Surface& s, const char* what) {
    out_ << "\n  " << what << " verts=" << s.no_verts << " tris=" << s.no_tris;
    array("xyz", s.vert_coords);
    array("normal", s.vert_norm);
    array("colour", s.vert_col);
    array("uv0", s.vert_tex_coords0);
    array("uv1", s.vert_tex_coords1);
    array("tris", s.tris);
    array("bones1", s.vert_bone1_no);
    array("bones2", s.vert_bone2_no);
    array("bones3", s.vert_bone3_no);
    array("bones4", s.vert_bone4_no);
    array("weights1", s.vert_weight1);
    array("weights2", s.vert_weight2);
    array("weights3", s.vert_weight3);
    array("weights4", s.vert_weight4);
    brush(s.brush);
  }
  // Writes an entity, then its children in order, each level indented by two more spaces. A moved
  // or missing child therefore changes the text even if its own values are right.
  void entity(Entity* e, int depth) {
    out_ << "\n" << std::string(std::size_t(depth) * 2, ' ') << e->class_name << " " << e->name;
    const float fields[] = {e->px, e->py, e->pz, e->sx, e->sy, e->sz, e->rx, e->ry, e->rz, e->qw, e->qx, e->qy, e->qz};
    floats("fields", fields, 13);
    // Reads the 4 x 4 grid as sixteen floats in a row, starting from its first element.
    floats("mat", &e->mat.grid[0][0], 16);
    floats("rotmat", &e->rotmat.grid[0][0], 16);
    out_ << " anim=" << e->anim << " first=" << e->anim_seqs_first[0] << " last=" << e->anim_seqs_last[0];
    out_ << " listed=" << Entity::entity_list.holds(e);
    // The casts pick out what a mesh or a bone has beyond a plain entity; any other entity ends
    // with its common fields.
    if (auto* m = dynamic_cast<Mesh*>(e)) {
      brush(&m->brush);
      for (Surface* s : m->surf_list) surface(*s, "surface");
      for (Surface* s : m->anim_surf_list) surface(*s, "anim surface");
      out_ << "\n  bones";
      // Bones go in by name and in list order. The order matters, since surfaces refer to bones by
      // number.
      for (Bone* b : m->bones) out_ << " " << b->name;
    }
    if (auto* b = dynamic_cast<Bone*>(e)) {
      const float rest[] = {b->n_px, b->n_py, b->n_pz, b->n_sx, b->n_sy, b->n_sz,
                            b->n_rx, b->n_ry, b->n_rz, b->n_qw, b->n_qx, b->n_qy, b->n_qz};
      floats("rest", rest, 13);
      floats("inv", &b->inv_mat.grid[0][0], 16);
      // A bone without keys adds no text, so keys present in one model and absent in the other
      // show as a difference.
      if (b->keys) {
        const AnimationKeys& k = *b->keys;
        out_ << "\n  keys frames=" << k.frames;
        array("flags", k.flags);
        // All ten tracks carry the same label, so they are told apart by their fixed order:
        // position, scale, then rotation.
        for (const auto* v : {&k.px, &k.py, &k.pz, &k.sx, &k.sy, &k.sz, &k.qw, &k.qx, &k.qy, &k.qz}) array("k", *v);
      }
    }
    for (int i = 1; i <= e->CountChildren(); ++i) entity(e->GetChild(i), depth + 1);
  }
  std::ostringstream out_;
};

b3dw::Model big_mesh() {
  b3dw::Model model;
  b3dw::Brush green;
  // Red and blue are cleared and green keeps its default, so a surface that lost this brush's
  // colour can be recognised.
  green.rgba[0] = green.rgba[2] = 0;
  model.brushes.push_back(green);
  model.root.name = "big";
  b3dw::Mesh mesh;
  b3dw::Triangles tris;
  tris.brush = 0;
  const int triangles = 23334;  // 70002 vertices, three of its own for each triangle
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      b3dw::Vertex v;
      // x holds the number of the triangle, so after loading any vertex tells which triangle of
      // the file it came from. The test on the split mesh depends on this.
      v.pos[0] = float(t);
      v.pos[1] = float(k);
      mesh.vertices.push_back(v);
    }
    // No vertex is shared: triangle t uses 3t, 3t + 1 and 3t + 2. The vertex count thus grows by
    // three with each triangle, which makes the place of the split easy to work out.
    tris.tris.push_back({3 * t, 3 * t + 1, 3 * t + 2});
  }
  mesh.surfaces.push_back(tris);
  model.root.mesh = mesh;
  return model;
}

// Vertex colours, two texture-coordinate sets of three components, no normals (computed), a
// mesh brush, and a second top-level node.
b3dw::Model coloured() {
  b3dw::Model model = b3dw::Hierarchy();
  b3dw::Brush b;
  b.name = "tinted";
  b.rgba[1] = 0.5f;
  b.fx = 16;
  b.blend = 3;
  model.brushes.push_back(b);
  b3dw::Mesh mesh;
  mesh.brush = 0;
  // Vertex flag 2 says that colours are stored; flag 1, for normals, is left out, so the readers
  // have to compute them.
  mesh.flags = 2;
  mesh.tex_coord_sets = 2;
  mesh.tex_coord_set_size = 3;
  for (int i = 0; i < 5; ++i) {
    b3dw::Vertex v;
    v.pos[0] = float(i);
    // The square bends the row of points. With x and z alone they would lie on one line, and the
    // triangles would have no area to compute a normal from.
    v.pos[1] = float(i * i);
    v.pos[2] = float(-i);
    v.colour[0] = 0.2f * float(i);
    v.colour[3] = 0.5f;
    v.uvw[0][0] = float(i) / 4;
    // This fills the third component of the second set. A reader that took a wrong step between
    // sets or components would pick up other values.
    v.uvw[1][2] = float(i) / 8;
    mesh.vertices.push_back(v);
  }
  // The first triangles name no brush of their own (-1) in a mesh that has brush 0, the second
  // name brush 0 themselves. Both use vertices 1, 3 and 4 of the shared list.
  mesh.surfaces.push_back({-1, {{0, 1, 2}, {2, 3, 4}}});
  mesh.surfaces.push_back({0, {{1, 3, 4}}});
  // Needs Hierarchy to give the root at least one child.
  model.root.children[0].mesh = mesh;
  return model;
}

class B3DReadersAgree : public objtest::ObjectsTest {};

struct FileCase {
  std::string what;
  b3dw::Model model;
};

std::vector<FileCase> files() {
  return {{"cube", b3dw::Cube("")},      {"hierarchy", b3dw::Hierarchy()}, {"skinned", b3dw::Skinned()},
          {"coloured", coloured()},      {"big mesh", big_mesh()}};
}

TEST_F(B3DReadersAgree, BothB3DReadersBuildTheSameModel) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  for (const FileCase& c : files()) {
    const std::string path = dir.Put(c.what + ".b3d", b3dw::Write(c.model));
    Mesh* core = LoadB3DMesh(path, nullptr);
    ASSERT_NE(core, nullptr) << c.what;
    // The core's model is turned into text and freed before the object reader starts, so the two
    // never exist together.
    const std::string from_core = ModelText(core).str();
    core->FreeEntity();
    std::shared_ptr<TMesh> objects = TB3D::LoadAnimB3D(path, nullptr);
    ASSERT_NE(objects, nullptr) << c.what;
    EXPECT_EQ(ModelText(objects->instance).str(), from_core) << c.what;
    // Each entity and surface the object reader made has its handle.
    EXPECT_EQ(objects->CountSurfaces(), int(objects->surf_list.size())) << c.what;
    objects->FreeEntity();
  }
}

// The writer's model through the object reader: what was written is what is read.
TEST_F(B3DReadersAgree, WhatTheWriterWroteTheObjectReaderReads) {
  TempDir dir;
  const b3dw::Model model = b3dw::Skinned();
  std::shared_ptr<TMesh> m = TB3D::LoadAnimB3D(dir.Put("skinned.b3d", b3dw::Write(model)), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->EntityName(), model.root.name);
  EXPECT_EQ(m->EntityClass(), "Mesh");
  ASSERT_EQ(m->CountSurfaces(), int(model.root.mesh->surfaces.size()));
  const std::vector<b3dw::Vertex>& verts = model.root.mesh->vertices;
  for (int si = 1; si <= m->CountSurfaces(); ++si) {
    std::shared_ptr<TSurface> s = m->GetSurface(si);
    // GetSurface counts from 1, the writer's list from 0.
    const b3dw::Triangles& written = model.root.mesh->surfaces[std::size_t(si - 1)];
    ASSERT_EQ(s->CountTriangles(), int(written.tris.size()));
    for (int t = 0; t < s->CountTriangles(); ++t) {
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        // A surface may number its vertices differently from the file, so they are compared corner
        // by corner through the triangles and not index by index.
        const b3dw::Vertex& w = verts[std::size_t(written.tris[std::size_t(t)][std::size_t(c)])];
        EXPECT_FLOAT_EQ(s->VertexX(v), w.pos[0]);
        EXPECT_FLOAT_EQ(s->VertexY(v), w.pos[1]);
        EXPECT_FLOAT_EQ(s->VertexZ(v), w.pos[2]);
        EXPECT_FLOAT_EQ(s->VertexNZ(v), w.normal[2]);
        // The file stores colours from 0 to 1, the surface gives them from 0 to 255, hence the
        // factor and the small tolerance.
        EXPECT_NEAR(s->VertexRed(v), w.colour[0] * 255, 1e-3);
        EXPECT_FLOAT_EQ(s->VertexU(v, 0), w.uvw[0][0]);
        EXPECT_FLOAT_EQ(s->VertexV(v, 0), w.uvw[0][1]);
      }
    }
    // Every surface of this model must name a brush: -1 would turn into a huge index here.
    const b3dw::Brush& b = model.brushes[std::size_t(written.brush)];
    EXPECT_EQ(std::string(s->GetSurfaceBrush()->name()), b.name);
  }
  ASSERT_EQ(m->bones.size(), 2u);
  EXPECT_EQ(m->bones[0]->EntityName(), "upper");
  EXPECT_EQ(m->bones[1]->EntityName(), "lower");
  // The list has the parent before its child, and the handles are linked to each other just as the
  // core's bones are.
  EXPECT_EQ(m->bones[1]->GetParent(), m->bones[0]);
  EXPECT_FLOAT_EQ(*m->bones[1]->n_px, 1);
  ASSERT_NE(m->bones[0]->keys, nullptr);
  EXPECT_EQ(*m->bones[0]->keys->frames, model.root.anim->frames);
  EXPECT_FLOAT_EQ(m->bones[0]->keys->py()[9], 1);
  m->FreeEntity();
}

// 70002 vertices in one TRIS chunk: two surfaces of the one brush, in both readers.
TEST_F(B3DReadersAgree, AMeshOfMoreVerticesThanASurfaceHoldsLoadsAsSurfacesOfOneBrush) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const std::string path = dir.Put("big.b3d", b3dw::Write(big_mesh()));
  Mesh* core = LoadB3DMesh(path, nullptr);
  std::shared_ptr<TMesh> objects = TB3D::LoadAnimB3D(path, nullptr);
  ASSERT_NE(core, nullptr);
  ASSERT_NE(objects, nullptr);
  // Both results are checked as core meshes, the object reader's through the record behind its
  // handle.
  for (Mesh* m : {core, static_cast<Mesh*>(objects->instance)}) {
    ASSERT_EQ(m->CountSurfaces(), 2);
    Surface* first = m->GetSurface(1);
    Surface* second = m->GetSurface(2);
    EXPECT_EQ(first->CountVertices(), 65535);  // 21845 triangles; a further one would not fit
    // The other 4467 vertices belong to 1489 triangles, and 21845 + 1489 = 23334, so no triangle
    // is lost or doubled at the split.
    EXPECT_EQ(second->CountVertices(), 70002 - 65535);
    EXPECT_EQ(first->CountTriangles() + second->CountTriangles(), 23334);
    // 1 means that the brushes are equal: the second surface has the same brush values as the
    // first.
    EXPECT_EQ(Brush::CompareBrushes(first->brush, second->brush), 1);
    EXPECT_FLOAT_EQ(second->brush->green, 1);
    // x is the triangle's number in the file. The first surface took 0 to 21844, so the second has
    // to begin with 21845.
    EXPECT_FLOAT_EQ(second->VertexX(second->TriangleVertex(0, 0)), 21845);
  }
  core->FreeEntity();
  objects->FreeEntity();
}

// A grid of 300 x 300 cells (90601 vertices, 180000 triangles): its triangles in three TRIS chunks
// of brush 0 around one of brush 1, or brush 0's in one chunk.
b3dw::Model grid_in_chunks(bool one_chunk) {
  b3dw::Model model;
  model.brushes.resize(2);
  model.brushes[1].rgba[0] = 0.5f;
  model.root.name = "grid";
  b3dw::Mesh mesh;
  // A row has one vertex more than it has cells, so vertex (i, j) has the index j * 301 + i.
  const int cells = 300, row = cells + 1;
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      b3dw::Vertex v;
      v.pos[0] = float(i);
      v.pos[2] = float(j);
      v.normal[1] = 1;
      v.uvw[0][0] = float(i) / cells;
      v.uvw[0][1] = float(j) / cells;
      mesh.vertices.push_back(v);
    }
  std::vector<std::array<int, 3>> all;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      // a is the cell's first corner, and a + row lies one row further on. Cell (0, 0) gives the
      // triangles 0, 301, 1 and 1, 301, 302, which share the edge from 1 to 301.
      const int a = j * row + i;
      all.push_back({a, a + row, a + 1});
      all.push_back({a + 1, a + row, a + row + 1});
    }
  // Brush 0 gets triangles 0 to 149999 in pieces of 50000, 40000 and 60000; the last 30000 go to
  // brush 1.
  const std::size_t cuts[] = {0, 50000, 90000, 150000, all.size()};
  b3dw::Triangles other{1, {all.begin() + long(cuts[3]), all.end()}};
  // Both forms hold the same triangles in the same order and end with brush 1's chunk. They differ
  // solely in how brush 0's triangles are divided, which must not show in the model.
  if (one_chunk) {
    mesh.surfaces.push_back({0, {all.begin(), all.begin() + long(cuts[3])}});
  } else {
    for (int c = 0; c < 3; ++c)
      mesh.surfaces.push_back({0, {all.begin() + long(cuts[c]), all.begin() + long(cuts[c + 1])}});
  }
  mesh.surfaces.push_back(other);
  model.root.mesh = mesh;
  return model;
}

// A file of several megabytes whose triangles span surfaces: both readers from its path, the
// object reader from a stream of the same bytes, and the same triangles in one chunk build the
// same model; and the surfaces hold the file's triangles in order on the file's vertices.
TEST_F(B3DReadersAgree, ALargeFileBuildsOneModelFromItsPathFromAStreamAndFromOneChunk) {
  TempDir dir;
  b3dtest::KeepResourceDir keep;
  const b3dw::Model model = grid_in_chunks(false);
  const std::vector<std::uint8_t> bytes = b3dw::Write(model);
  // Makes sure that the file really is above 4 MiB (4194304 bytes); a smaller grid would quietly
  // take the point out of this test.
  ASSERT_GT(bytes.size(), std::size_t(4) << 20);
  const std::string chunks = dir.Put("chunks.b3d", bytes);
  const std::string one = dir.Put("one.b3d", b3dw::Write(grid_in_chunks(true)));

  std::shared_ptr<TMesh> from_path = TB3D::LoadAnimB3D(chunks, nullptr);
  platform::MemoryStream stream(bytes);
  // The path passed along with the stream tells the reader the model's folder; the bytes come from
  // the stream.
  std::shared_ptr<TMesh> streamed = TB3D::LoadAnimB3DFromStream(stream, chunks, nullptr);
  std::shared_ptr<TMesh> single = TB3D::LoadAnimB3D(one, nullptr);
  Mesh* core = LoadB3DMesh(chunks, nullptr);
  ASSERT_NE(from_path, nullptr);
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(single, nullptr);
  ASSERT_NE(core, nullptr);
  const std::string text = ModelText(from_path->instance).str();
  // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of this size.
  EXPECT_TRUE(text == ModelText(streamed->instance).str());
  EXPECT_TRUE(text == ModelText(single->instance).str());
  EXPECT_TRUE(text == ModelText(core).str());

  // Brush 0's 150000 triangles on 75000-odd vertices take two surfaces, brush 1's the third.
  auto* m = static_cast<Mesh*>(from_path->instance);
  ASSERT_EQ(m->CountSurfaces(), 3);
  // The file's triangles in chunk order, against which the surfaces are read one after the other.
  std::vector<std::array<int, 3>> want;
  for (const b3dw::Triangles& t : model.root.mesh->surfaces) want.insert(want.end(), t.tris.begin(), t.tris.end());
  std::size_t seen = 0;
  for (int si = 1; si <= 3; ++si) {
    Surface* s = m->GetSurface(si);
    EXPECT_FLOAT_EQ(s->brush->red, si == 3 ? 0.5f : 1.0f) << si;
    // t starts again with each surface while seen runs on, so the surfaces must continue the
    // file's order exactly where the one before stopped.
    for (int t = 0; t < s->CountTriangles(); ++t, ++seen) {
      ASSERT_LT(seen, want.size());
      for (int k = 0; k < 3; ++k) {
        const b3dw::Vertex& v = model.root.mesh->vertices[std::size_t(want[seen][std::size_t(k)])];
        const int sv = s->TriangleVertex(t, k);
        // Exact equality is meant: these values are passed on and not computed. The ASSERT form
        // ends the test at the first wrong corner instead of reporting up to 540000 of them.
        ASSERT_EQ(s->VertexX(sv), v.pos[0]) << seen;
        ASSERT_EQ(s->VertexZ(sv), v.pos[2]) << seen;
        ASSERT_EQ(s->VertexU(sv, 0), v.uvw[0][0]) << seen;
        ASSERT_EQ(s->VertexNY(sv), 1.0f) << seen;
      }
    }
  }
  // The loop proves that no surface holds too much; this proves that nothing is missing at the
  // end.
  EXPECT_EQ(seen, want.size());
  for (const auto& h : {from_path, streamed, single}) h->FreeEntity();
  core->FreeEntity();
}

}  // namespace

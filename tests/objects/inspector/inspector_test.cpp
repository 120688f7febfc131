// The scene inspector: keypad stepping through a hierarchy, the selection's sphere and surface overlay,
// the pages' lines where they are drawn, the world counts, the markers on screen, and GL text that
// leaves GL as it found it.
#include "engine/objects/inspector/inspector.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/draw2d.h"
#include "tests/objects/render/render_handles_fixture.h"

namespace {

// Drives TDebug::DebugEntity frame by frame with made-up key presses and checks the returned
// entity, the inspector's statics, the marker meshes and the text it draws. The fixture replaces
// key_hit with a count of pending presses and listens on text_seen, which fills seen_ in drawing
// order. Selection, surface, page and marker switch are statics that last from call to call, so
// steps within a test build on each other and take() is needed to drop old lines. The drawing
// tests at the end read pixels and GL state instead.
struct Text {
  int x, y;
  std::string text;
  bool operator==(const Text&) const = default;
};
// Lets a failed comparison print the position and the text, and serves the checks that stream a
// Text as their message.
std::ostream& operator<<(std::ostream& out, const Text& t) { return out << "(" << t.x << ", " << t.y << ") " << t.text; }

// The inspector's statics and seams put back, its own meshes freed, and the keypad fed by the test.
class InspectorTest : public objtest::RenderHandlesTest {
 protected:
  // The base fixture comes first because the module needs its started objects. The statics are
  // saved before they are overwritten, then set to a known start: the root selected, no surface,
  // page 1, markers shown.
  void SetUp() override {
    RenderHandlesTest::SetUp();
    InitDebugModule();
    // The order must match the std::tie in TearDown. All four are ints, so a swap would compile
    // and restore the wrong values.
    saved_ = {TDebug::cno, TDebug::surf_no, TDebug::info, TDebug::show_ents};
    saved_keys_ = TDebug::key_hit;
    // Reading a key uses up its presses, so asking twice in one frame gives the count and then 0.
    // A key never pressed is created in the map with 0.
    TDebug::key_hit = [this](int key) {
      const int n = keys_[key];
      keys_[key] = 0;
      return n;
    };
    // Both hooks capture this fixture, so they must not stay in the statics after it is gone;
    // TearDown takes them out.
    TDebug::text_seen = [this](int x, int y, const std::string& text) { seen_.push_back({x, y, text}); };
    TDebug::cno = TDebug::surf_no = 0;
    TDebug::info = TDebug::show_ents = 1;
  }
  // Undoes SetUp in reverse, with the base last, since the markers are freed while the object
  // layer is still up.
  void TearDown() override {
    // The markers may never have been made, or a test may have freed them already, so both the
    // pointer and exists are checked before freeing.
    for (auto* m : {&TDebug::bounding_sphere, &TDebug::debug_mesh})
      if (*m && (*m)->exists) FreeEntity(*m);
    TDebug::bounding_sphere = TDebug::debug_mesh = nullptr;
    TDebug::debug_surf = nullptr;
    std::tie(TDebug::cno, TDebug::surf_no, TDebug::info, TDebug::show_ents) = saved_;
    TDebug::key_hit = saved_keys_;
    TDebug::text_seen = nullptr;
    RenderHandlesTest::TearDown();
  }
  // Presses add up until the inspector asks for the key, and 0 times is allowed, which lets the
  // step tables list unused keys.
  void press(int key, int times = 1) { keys_[key] += times; }
  // Hands over the lines so far and leaves the list empty. Calling it for the second effect alone
  // is how a test forgets the previous frame.
  std::vector<Text> take() { return std::exchange(seen_, {}); }
  // Position and text must both match exactly. Unlike comparing the whole list, it says nothing
  // about other lines or their order.
  bool saw(const Text& t) const { return std::find(seen_.begin(), seen_.end(), t) != seen_.end(); }

  // Pending presses by key code.
  std::map<int, int> keys_;
  std::vector<Text> seen_;

 private:
  // Holds cno, surf_no, info and show_ents, in that order.
  std::tuple<int, int, int, int> saved_;
  std::function<int(int)> saved_keys_;
};

// Key codes of the numeric keypad. The digits follow one another, so kPad0 + 2 is keypad 2 and
// picks page 2, while kPad0 itself works the marker switch.
constexpr int kPlus = 107, kMinus = 109, kTimes = 106, kSlash = 111, kPad0 = 96;

// The null case must return before the markers are made, so the statics for both stay null even
// though a camera is given.
TEST_F(InspectorTest, NullIsReturnedAndNothingIsDrawn) {
  EXPECT_EQ(TDebug::DebugEntity(nullptr, cam), nullptr);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(TDebug::bounding_sphere, nullptr);
  EXPECT_EQ(TDebug::debug_mesh, nullptr);
}

// In pre-order the tree reads root 0, a 1, b 2, c 3: b comes before c because a's children are
// visited before a's sibling.
TEST_F(InspectorTest, TheKeypadStepsThroughTheDescendantsInPreOrderAndStopsAtTheEnds) {
  auto root = CreatePivot();
  auto a = CreatePivot(root);
  auto b = CreatePivot(a);
  auto c = CreatePivot(root);
  NameEntity(root, "root");
  NameEntity(a, "a");
  NameEntity(b, "b");
  NameEntity(c, "c");
  struct Step {
    int plus, minus;
    int cno;
    std::shared_ptr<TPivot> selected;
  };
  // The index carries over from row to row. Four presses from 2 stop at 3, the last descendant,
  // and nine back from 2 stop at 0, the root.
  const Step steps[] = {{0, 0, 0, root}, {1, 0, 1, a}, {1, 0, 2, b}, {4, 0, 3, c},
                        {0, 1, 2, b},    {0, 9, 0, root}};
  for (const auto& s : steps) {
    press(kPlus, s.plus);
    press(kMinus, s.minus);
    take();
    // The root is passed each time; the entity returned is the selected one, found from the index.
    EXPECT_EQ(TDebug::DebugEntity(root, nullptr), s.selected) << s.cno;
    EXPECT_EQ(TDebug::cno, s.cno);
    ASSERT_FALSE(seen_.empty());
    // The title is the first line drawn. Its second number counts the descendants without the
    // root, so it is also the highest index.
    EXPECT_EQ(seen_[0], (Text{0, 0, "Entity: " + std::to_string(s.cno) + "/3. Name: " + s.selected->EntityName() +
                                          ". Class: Pivot"}));
  }
  FreeEntity(root);
}

// A surface number of 2 is left over on purpose and the next-surface key is pressed as well. With
// no surfaces to choose from, the result still has to be 0.
TEST_F(InspectorTest, APivotHasNoSurfaceAndPageTwoSaysItIsNoMesh) {
  auto p = CreatePivot();
  TDebug::surf_no = 2;
  press(kPad0 + 2);
  press(kTimes);
  TDebug::DebugEntity(p, nullptr);
  EXPECT_EQ(TDebug::surf_no, 0);
  EXPECT_EQ(TDebug::info, 2);
  // The markers are made even for a pivot but kept hidden, as it has no surface to copy.
  EXPECT_EQ(TDebug::debug_mesh->Hidden(), 1);
  EXPECT_EQ(TDebug::bounding_sphere->Hidden(), 1);
  // Compares the whole list: besides the title only the message may appear, with no page heading.
  const std::vector<Text> expected = {{0, 0, "Entity: 0/0. Name: . Class: Pivot"}, {0, 80, "Entity is not a mesh!"}};
  EXPECT_EQ(seen_, expected);
  FreeEntity(p);
}

// The scale is uneven and mirrored in y, so an overlay in local space or a sphere that ignored the
// sign would miss the expected numbers.
TEST_F(InspectorTest, ASelectedMeshIsMarkedBySphereAndWorldSpaceOverlay) {
  auto m = TMesh::CreateCube();
  m->PositionEntity(5, 0, 10);
  m->ScaleEntity(2, -3, 1);
  // Surfaces are numbered from 1. The inspector starts at 0 here and moves up to the first one by
  // itself.
  auto surf = m->GetSurface(1);
  TDebug::DebugEntity(m, nullptr);
  EXPECT_EQ(TDebug::surf_no, 1);
  // The bounds are -1 to 1, a cull radius of sqrt 3; the mirrored y is the largest scale.
  auto sphere = TDebug::bounding_sphere;
  ASSERT_TRUE(sphere && sphere->exists);
  EXPECT_EQ(sphere->Hidden(), 0);
  EXPECT_NEAR(sphere->EntityX(1), 5, 1e-4);
  EXPECT_NEAR(sphere->EntityY(1), 0, 1e-4);
  EXPECT_NEAR(sphere->EntityZ(1), 10, 1e-4);
  // The sphere's scale is the cull radius times the largest absolute scale: 3 times 1.732, about
  // 5.196.
  EXPECT_NEAR(sphere->EntityScaleX(1), 3 * std::sqrt(3.0f), 1e-3);
  EXPECT_EQ(TDebug::debug_mesh->Hidden(), 0);
  const int tris = surf->CountTriangles();
  ASSERT_EQ(TDebug::debug_surf->CountTriangles(), tris);
  // The copy shares no vertices between triangles; each corner gets its own, so 12 triangles make
  // 36 vertices.
  ASSERT_EQ(TDebug::debug_surf->CountVertices(), 3 * tris);
  for (int t = 0; t < tris; ++t)
    for (int k = 0; k < 3; ++k) {
      // v is the corner's vertex in the source and w its place in the copy, so corner 1 of
      // triangle 2 is vertex 7. This relies on the triangles being copied in order.
      const int v = surf->TriangleVertex(t, k), w = 3 * t + k;
      // World position is the entity's position plus scale times local. A corner at local (1, 1,
      // 1) must land at (7, -3, 11).
      EXPECT_NEAR(TDebug::debug_surf->VertexX(w), 5 + 2 * surf->VertexX(v), 1e-4) << t;
      EXPECT_NEAR(TDebug::debug_surf->VertexY(w), -3 * surf->VertexY(v), 1e-4) << t;
      EXPECT_NEAR(TDebug::debug_surf->VertexZ(w), 10 + surf->VertexZ(v), 1e-4) << t;
    }
  // A second frame copies the surface again instead of adding to the old copy.
  TDebug::DebugEntity(m, nullptr);
  EXPECT_EQ(TDebug::debug_surf->CountVertices(), 3 * tris);
  // The inspector leaves the colours of what it inspects alone.
  m->EntityColor(0, 255, 0);
  TDebug::DebugEntity(m, nullptr);
  // Colours are given as 0 to 255 and kept as 0 to 1, so a green of 255 reads 1.
  EXPECT_EQ(*m->brush->red, 0);
  EXPECT_EQ(*m->brush->green, 1);
  // Keypad 0 hides both markers; the pages still print.
  press(kPad0);
  // Drops the lines of the earlier calls; without it the check below could find the page title
  // from a frame drawn before the key was pressed.
  take();
  TDebug::DebugEntity(m, nullptr);
  EXPECT_EQ(TDebug::show_ents, 0);
  EXPECT_EQ(sphere->Hidden(), 1);
  EXPECT_EQ(TDebug::debug_mesh->Hidden(), 1);
  EXPECT_TRUE(saw({0, 40, "1. Entity Position Info"}));
  FreeEntity(m);
}

// After a world is cleared the statics still point at handles whose entities are gone, so the
// inspector has to look at exists and not just at null.
TEST_F(InspectorTest, MarkersFreedWithTheWorldAreMadeAgain) {
  auto m = TMesh::CreateCube();
  TDebug::DebugEntity(m, nullptr);
  // Holding the old handle keeps it readable after the free and keeps its address from being used
  // again, so the comparison with the new sphere means something.
  auto old_sphere = TDebug::bounding_sphere;
  FreeEntity(TDebug::bounding_sphere);
  FreeEntity(TDebug::debug_mesh);
  ASSERT_EQ(old_sphere->exists, 0);
  TDebug::DebugEntity(m, nullptr);
  EXPECT_NE(TDebug::bounding_sphere, old_sphere);
  EXPECT_EQ(TDebug::bounding_sphere->exists, 1);
  EXPECT_EQ(TDebug::debug_mesh->exists, 1);
  // The overlay surface belongs to the marker mesh and went with it, so it must have been made and
  // filled again too.
  EXPECT_EQ(TDebug::debug_surf->CountTriangles(), m->GetSurface(1)->CountTriangles());
  FreeEntity(m);
}

TEST_F(InspectorTest, TheSurfaceKeysStayWithinTheMeshsSurfaces) {
  auto m = TMesh::CreateMesh();
  auto s1 = m->CreateSurface();
  auto s2 = m->CreateSurface();
  // Only the second surface gets geometry, which makes its page differ from that of the empty
  // first one.
  s2->AddVertex(0, 0, 0);
  s2->AddVertex(1, 0, 0);
  s2->AddVertex(0, 1, 0);
  s2->AddTriangle(0, 1, 2);
  // One press is enough for the whole test, as the page is a static and stays at 2.
  press(kPad0 + 2);
  const struct {
    int times, slash, surf_no;
  } steps[] = {{0, 0, 1}, {3, 0, 2}, {0, 1, 1}, {0, 5, 1}};
  // The rows go from 0 to surface 1 without a key, three forward stopping at 2, one back to 1, and
  // five back stopping at 1. While the mesh has surfaces the number does not return to 0.
  for (const auto& s : steps) {
    press(kTimes, s.times);
    press(kSlash, s.slash);
    take();
    TDebug::DebugEntity(m, nullptr);
    EXPECT_EQ(TDebug::surf_no, s.surf_no);
    EXPECT_TRUE(saw({0, 80, "Surface " + std::to_string(s.surf_no) + "/2"}));
  }
  press(kTimes);
  take();
  TDebug::DebugEntity(m, nullptr);
  // The whole page in drawing order. The values of the last three lines are read from the
  // surface's handle, so no defaults are pinned.
  const std::vector<Text> page2 = {{0, 0, "Entity: 0/0. Name: . Class: Mesh"},
                                   {0, 40, "2. Surface Info"},
                                   {0, 80, "Surface 2/2"},
                                   {0, 100, "Vertices: 3/3"},
                                   {0, 120, "Triangles: 1/1"},
                                   {0, 160, "Alpha Enabled: " + std::to_string(*s2->alpha_enable)},
                                   {0, 200, "Surf Vmin: " + std::to_string(*s2->vmin)},
                                   {0, 220, "Surf Vmax: " + std::to_string(*s2->vmax)}};
  EXPECT_EQ(seen_, page2);
  // A mesh without surfaces ends at 0.
  auto empty = TMesh::CreateMesh();
  // Comes in with surface 2 still selected from the mesh before, so the number has to drop by
  // itself and without a key.
  TDebug::DebugEntity(empty, nullptr);
  EXPECT_EQ(TDebug::surf_no, 0);
  FreeEntity(m);
  FreeEntity(empty);
}

// The parent is moved 10 up and the child 2, so the global block shows 12 and the local one 2. A
// mix-up of the two could not pass.
TEST_F(InspectorTest, PageOneShowsPositionsAndTheMatrixColumns) {
  auto parent = CreatePivot();
  parent->PositionEntity(0, 10, 0);
  auto p = CreatePivot(parent);
  p->PositionEntity(0.00005f, 2, 0);
  // The parent is what gets inspected; this press moves the selection on to its child p.
  press(kPlus);
  take();
  TDebug::DebugEntity(parent, nullptr);
  // In the matrix block a column is 100 apart and a row 20, starting at (0, 400). Column 3, row 1
  // is therefore at (300, 420) and holds the y translation, 12. Lines not listed here are not
  // checked.
  for (const Text& t : std::vector<Text>{{0, 40, "1. Entity Position Info"},
                                         {0, 80, "Global:"},
                                         {0, 100, "X: 0"},  // 0.00005 shows as 0
                                         {0, 120, "Y: 12"},
                                         {0, 140, "Z: 0"},
                                         {0, 160, "Pitch: 0"},
                                         {0, 240, "Local:"},
                                         {0, 260, "X: 0"},
                                         {0, 280, "Y: 2"},
                                         {0, 360, "Roll: 0"},
                                         {0, 400, "1"},
                                         {100, 420, "1"},
                                         {300, 400, "0"},
                                         {300, 420, "12"},
                                         {300, 460, "1"}})
    EXPECT_TRUE(saw(t)) << t;
  FreeEntity(parent);
}

// The surface's brush is printed at x 0 and the entity's at x 200. The surface brush has green 0,
// so its lines can be told from a white one.
TEST_F(InspectorTest, PageThreeShowsTheSurfaceAndEntityBrushes) {
  auto m = TMesh::CreateMesh();
  auto tex = TTexture::CreateTexture(4, 4, 9);
  auto b = CreateBrush(255, 0, 255);
  // The texture goes into slot 1 and slot 0 is left empty, so the page has to look at each slot
  // rather than stop at the first empty one.
  b->BrushTexture(tex, 0, 1);
  auto s = m->CreateSurface(b);
  press(kPad0 + 3);
  TDebug::DebugEntity(m, nullptr);
  for (const Text& t : std::vector<Text>{{0, 40, "3. Brush Info"},
                                         {0, 80, "Surface 1/1 Brush:"},
                                         {0, 120, "Red: 1"},
                                         {0, 140, "Green: 0"},
                                         {0, 180, "Alpha: 1"},
                                         {0, 300, "Tex1 Name: " + std::string(tex->file())},
                                         {0, 320, "Tex1 Flags: 9"},
                                         {200, 80, "Entity Brush:"},
                                         {200, 120, "Red: 1"}})
    EXPECT_TRUE(saw(t)) << t;
  // rfind with position 0 matches only at the start of the line, so a texture name that contained
  // Tex0 would not count.
  for (const Text& t : seen_) EXPECT_EQ(t.text.rfind("Tex0", 0), std::string::npos) << "slot 0 is empty";
  FreeEntity(m);
  b->FreeBrush();
  tex->FreeTexture();
}

// Page 4 is drawn without a camera and must say so instead of reading one; page 5 is drawn with
// the fixture's camera.
TEST_F(InspectorTest, TheCameraPagesNameTheCameraOrItsAbsence) {
  auto m = TMesh::CreateCube();
  m->PositionEntity(0, 0, 5);
  press(kPad0 + 4);
  TDebug::DebugEntity(m, nullptr);
  EXPECT_TRUE(saw({0, 40, "3. Camera Info"}));
  EXPECT_TRUE(saw({0, 80, "Camera entity not specified!"}));
  press(kPad0 + 5);
  take();
  // The world is rendered with the cube in front of the camera before the page asks whether it is
  // in view.
  TGlobal3D::RenderWorld();
  TDebug::DebugEntity(m, cam);
  EXPECT_EQ(TDebug::info, 5);
  // Rules out a result of 0, so the expected line shows a real hit and not an empty answer.
  ASSERT_NE(cam->EntityInView(m), 0);
  EXPECT_TRUE(saw({0, 80, "EntityInView: " + std::to_string(cam->EntityInView(m))}));
  FreeEntity(m);
}

TEST_F(InspectorTest, TheWorldCountsEachKind) {
  // Taken before anything is made, so the expected total is this number plus the four entities
  // created below.
  const int entities = static_cast<int>(HandleRegistry::entity_list.size());  // the camera
  auto p = CreatePivot();
  auto m = TMesh::CreateCube(p);
  auto sprite = TSprite::CreateSprite();
  auto light = CreateLight();
  TDebug::DebugWorld();
  // The sprite is counted as a mesh as well as a sprite, which makes 2 meshes with the cube. The
  // lines by kind therefore add up to more than the total.
  const std::vector<Text> expected = {{0, 120, "Entities: " + std::to_string(entities + 4)},
                                      {0, 140, "Cameras: 1"},
                                      {0, 160, "Lights: 1"},
                                      {0, 180, "Pivots: 1"},
                                      {0, 200, "Meshes: 2"},
                                      {0, 220, "Sprites: 1"},
                                      {0, 240, "Bones: 0"}};
  EXPECT_EQ(seen_, expected);
  FreeEntity(p);
  FreeEntity(sprite);
  FreeEntity(light);
}

// Whether the 8 x 16 cell with its top-left corner at (x, y) from the top holds a pixel of the colour.
bool cell_has(int x, int y, int r, int g, int b) {
  // Text positions count from the top and ReadPixel from the bottom, hence the flip: row 0 of the
  // text is row kHeight - 1. One matching pixel of the 128 is enough, so the shape of the letter
  // is not checked.
  for (int dy = 0; dy < 16; ++dy)
    for (int dx = 0; dx < 8; ++dx)
      if (gltest::ColorNear(gltest::ReadPixel(x + dx, gltest::kHeight - 1 - (y + dy)), r, g, b, 8)) return true;
  return false;
}

TEST_F(InspectorTest, MarkersLandWhereTheCameraProjectsTheCentreAndThePosition) {
  // A child of a moved parent, whose vertices sit one unit to the right of its origin.
  auto parent = CreatePivot();
  // World x of the mesh's origin is -1. Its vertices are moved by 2 after scaling, so the centre
  // of the bounds is at -1 + 2 = 1, and the two markers fall on different points.
  parent->PositionEntity(-1, 0, 0);
  auto m = TMesh::CreateCube(parent);
  m->PositionEntity(0, 0, 8);
  m->ScaleMesh(0.25f, 0.25f, 0.25f);
  m->PositionMesh(2, 0, 0);
  // Blue lacks the red of the magenta text, so a pixel of the cube cannot pass for one of a
  // letter.
  m->EntityColor(0, 0, 255);
  SetTextColor3D(255, 0, 255);
  TGlobal3D::RenderWorld();
  cam->CameraProject(1, 0, 8);  // the centre of the bounds in the world
  // The projected point is kept in statics that the next CameraProject overwrites, so it is read
  // out before the second call. The cast drops the fraction to give whole pixels.
  const int xx = static_cast<int>(TCamera::ProjectedX()), xy = static_cast<int>(TCamera::ProjectedY());
  cam->CameraProject(-1, 0, 8);  // the mesh's own world position
  const int ox = static_cast<int>(TCamera::ProjectedX()), oy = static_cast<int>(TCamera::ProjectedY());
  ASSERT_GT(xx - ox, 16) << "the two markers must not share a cell";
  DrawEntityMarkers(m, cam);
  const std::vector<Text> expected = {{xx, xy, "X"}, {ox, oy, "O"}};
  EXPECT_EQ(seen_, expected);
  EXPECT_TRUE(cell_has(xx, xy, 255, 0, 255));
  EXPECT_TRUE(cell_has(ox, oy, 255, 0, 255));
  // A cell 40 pixels below the O has to stay free of the text colour, or the two checks above
  // could pass on a screen filled with it.
  EXPECT_FALSE(cell_has(ox, oy + 40, 255, 0, 255)) << "text only in the markers' cells";
  SetTextColor3D(255, 255, 255);
  FreeEntity(parent);
}

// The GL state that drawing text is likely to touch. The colour is compared exactly, which works
// because a state put back properly returns the same floats.
struct GLSnapshot {
  GLboolean lighting, blend, texture_2d, depth_test;
  GLint src, dst, active_unit, client_unit, matrix_mode;
  GLfloat colour[4];
  bool operator==(const GLSnapshot& o) const {
    return lighting == o.lighting && blend == o.blend && texture_2d == o.texture_2d && depth_test == o.depth_test &&
           src == o.src && dst == o.dst && active_unit == o.active_unit && client_unit == o.client_unit &&
           matrix_mode == o.matrix_mode && std::equal(colour, colour + 4, o.colour);
  }
};
GLSnapshot snapshot() {
  GLSnapshot s{};
  s.lighting = glIsEnabled(GL_LIGHTING);
  s.blend = glIsEnabled(GL_BLEND);
  s.depth_test = glIsEnabled(GL_DEPTH_TEST);
  // Both units are read before the switch below, or the snapshot would record unit 0 whatever was
  // active.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_unit);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &s.client_unit);
  // GL_TEXTURE_2D is kept per texture unit. It is read on unit 0, and then the former unit is made
  // active again, so taking a snapshot changes nothing.
  glActiveTexture(GL_TEXTURE0);
  s.texture_2d = glIsEnabled(GL_TEXTURE_2D);
  glActiveTexture(static_cast<GLenum>(s.active_unit));
  glGetIntegerv(GL_BLEND_SRC, &s.src);
  glGetIntegerv(GL_BLEND_DST, &s.dst);
  glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  return s;
}

TEST_F(InspectorTest, GLTextDrawsInTheTextColourAndLeavesGLAsItFoundIt) {
  // The cells are read in the test window's pixels: an earlier test may have left another viewport.
  glViewport(0, 0, gltest::kWidth, gltest::kHeight);
  // On a black ground a green pixel can come only from the text.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SetTextColor3D(0, 255, 0);
  // Two starting states: the 3D phase's (lighting and blending on, unit 1) and a bare one.
  for (int round = 0; round < 2; ++round) {
    // The blend function, the active unit and the colour are set to values the text itself has no
    // use for, so a state that is not put back shows as a difference.
    if (round == 0) {
      glEnable(GL_LIGHTING);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glActiveTexture(GL_TEXTURE1);
      glClientActiveTexture(GL_TEXTURE1);
      glColor4f(0.25f, 0.5f, 0.75f, 1);
    } else {
      glDisable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glActiveTexture(GL_TEXTURE0);
      glClientActiveTexture(GL_TEXTURE0);
      glActiveTexture(GL_TEXTURE0);
      glEnable(GL_TEXTURE_2D);
    }
    // Taken after the round's setup, so each round is compared with its own start. What the second
    // round does not set, such as the blend function, simply carries over.
    const GLSnapshot before = snapshot();
    DebugTextLine(32, "M");
    DebugTextAt(64, 96, "M");
    const GLSnapshot after = snapshot();
    EXPECT_TRUE(after == before) << "round " << round << ": lighting " << int(after.lighting) << " blend "
                                 << int(after.blend) << " tex " << int(after.texture_2d) << " src " << after.src
                                 << " unit " << after.active_unit << "/" << before.active_unit << " client "
                                 << after.client_unit << " colour " << after.colour[0] << "/" << before.colour[0];
  }
  // The switches are turned off after the last snapshot, so the second round's texturing does not
  // reach later tests.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  // DebugTextLine takes only a height and starts at the left edge, so its letter is expected in
  // the cell at x 0. Both rounds draw on the same spots.
  EXPECT_TRUE(cell_has(0, 32, 0, 255, 0));
  EXPECT_TRUE(cell_has(64, 96, 0, 255, 0));
  // Empty unless the line's 32 was also taken for its x.
  EXPECT_FALSE(cell_has(32, 32, 0, 255, 0));
  SetTextColor3D(255, 255, 255);
  EXPECT_EQ(TGlobal3D::txt_red, 255);
}

TEST_F(InspectorTest, ShadowTextLeavesTheTwoDimensionalColourAsItWas) {
  // Three different values that are neither black nor white, so a colour left behind by the shadow
  // or the text, or two swapped channels, would be seen.
  platform::SetColor(12, 34, 56);
  DrawShadowText("shadow", 10, 10);
  int r = 0, g = 0, b = 0;
  platform::GetColor(r, g, b);
  EXPECT_EQ(std::tie(r, g, b), std::make_tuple(12, 34, 56));
  // The 2D colour is shared, so it goes to white for whatever is drawn next.
  platform::SetColor(255, 255, 255);
}

}  // namespace

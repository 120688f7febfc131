// The commands with a step of their own: the display size through the settings' pointers, string
// fields by pointer, the negated pitch, unsigned text, zeroed maths handles, the list helpers and
// the bounding-box tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/material/texture.h"
#include "engine/core/scene/global.h"
#include "tests/objects/objects_fixture.h"

namespace {

using CommandLogic = objtest::ObjectsTest;

// The display size lives in the core's statics, which outlast a test, so both sides are saved
// first. 640 and 360 differ, so a swapped width and height would fail the checks.
TEST_F(CommandLogic, DisplaySizeGoesThroughTheCoresStatics) {
  const int width = Global::width, height = Global::height;
  EXPECT_EQ(SetDisplaySize(640, 360), 0);
  EXPECT_EQ(Global::width, 640);
  EXPECT_EQ(Global::height, 360);
  EXPECT_EQ(DisplayWidth(), 640);
  EXPECT_EQ(DisplayHeight(), 360);
  // Puts the saved size back while the pointers are still bound. Once they are null, the command
  // has nothing to write through.
  SetDisplaySize(width, height);

  // Before display opening the pointers are not bound yet.
  int* const bound_width = TGlobal3D::width;
  int* const bound_height = TGlobal3D::height;
  // Both pointers are statics, so they must be bound again below, or later tests would read a size
  // of 0.
  TGlobal3D::width = TGlobal3D::height = nullptr;
  EXPECT_EQ(DisplayWidth(), 0);
  EXPECT_EQ(DisplayHeight(), 0);
  EXPECT_EQ(SetDisplaySize(1, 2), 0);
  TGlobal3D::width = bound_width;
  TGlobal3D::height = bound_height;
  // The call with null pointers gave 0 and dropped its 1 and 2: the core still has the width
  // restored above.
  EXPECT_EQ(Global::width, width);
}

TEST_F(CommandLogic, GlobalAnIsotropicWritesTheTexturesStatic) {
  const float level = Texture::global_aniso;
  EXPECT_EQ(GlobalAnIsotropic(4), 0);
  EXPECT_FLOAT_EQ(Texture::global_aniso, 4);
  GlobalAnIsotropic(level);
  float* const bound = TTexture::global_aniso;
  // With no pointer bound the command still gives 0, and the 8 goes nowhere. The last check reads
  // the saved level, not 8.
  TTexture::global_aniso = nullptr;
  EXPECT_EQ(GlobalAnIsotropic(8), 0);
  TTexture::global_aniso = bound;
  EXPECT_FLOAT_EQ(Texture::global_aniso, level);
}

TEST_F(CommandLogic, StringFieldsAreFoundByTheirPointer) {
  auto brush = CreateBrush();
  auto pivot = CreatePivot();
  auto tex = CreateTexture(4, 4, 1);
  NameEntity(pivot, "piv");
  SetString(brush, brush->name(), "shiny");
  EXPECT_EQ(GetString(brush, brush->name()), "shiny");
  // A field is found by comparing addresses. The texture's file pointer is none of the brush's
  // fields, so the answer is empty rather than the text it points to.
  EXPECT_EQ(GetString(brush, tex->file()), "") << "another object's field";
  EXPECT_EQ(GetString(pivot, pivot->name()), "piv");
  EXPECT_EQ(GetString(pivot, brush->name()), "");

  // The result is empty even though the write succeeds. The next line shows the new class name in
  // place.
  EXPECT_EQ(SetString(pivot, pivot->class_name(), "Marker"), "");
  EXPECT_EQ(EntityClass(pivot), "Marker");
  auto cam = CreateCamera();
  // These are copies of the text, so they would still hold the old values if the call below
  // changed the camera.
  const std::string cam_name = EntityName(cam), cam_class = EntityClass(cam);
  // The brush's pointer is not a field of the camera: neither the camera's texts nor the brush's
  // name may change.
  SetString(cam, brush->name(), "changed");
  EXPECT_EQ(EntityName(cam), cam_name);
  EXPECT_EQ(EntityClass(cam), cam_class);
  EXPECT_EQ(GetString(brush, brush->name()), "shiny");

  SetString(tex, tex->file(), "stone.png");
  EXPECT_EQ(GetString(tex, tex->file()), "stone.png");
  EXPECT_EQ(TextureName(tex), "stone.png");
  EXPECT_EQ(GetString(tex, pivot->name()), "");
  FreeTexture(tex);
  FreeEntity(cam);
  FreeEntity(pivot);
  FreeBrush(brush);
}

TEST(CommandMaths, VectorPitchIsNegativeUpwards) {
  struct Case {
    float x, y, z, pitch;
  };
  // In the last case the vector rises as much as it goes forward, 45 degrees, and the sign is
  // negative because it points up.
  const Case cases[] = {{0, 1, 0, -90}, {0, -1, 0, 90}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 1, -45}};
  for (const auto& c : cases) EXPECT_NEAR(VectorPitch(c.x, c.y, c.z), c.pitch, 1e-3) << c.x << c.y << c.z;
  EXPECT_NEAR(VectorYaw(-1, 0, 0), 90, 1e-3) << "left is a positive yaw";
}

TEST(CommandMaths, UnsignedStringIsTheDecimalText) {
  EXPECT_EQ(UnsignedString(0), "0");
  EXPECT_EQ(UnsignedString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // 2 to the power 63 is the first value that a signed 64-bit conversion would print as negative.
  EXPECT_EQ(UnsignedString(std::uint64_t{1} << 63), "9223372036854775808");
}

TEST_F(CommandLogic, NewMathsHandlesAreZeroAndInTheirMaps) {
  auto v = NewVecPtr();
  ASSERT_TRUE(v);
  EXPECT_EQ(TVecPtr::GetObject(v->instance), v);
  EXPECT_EQ(*v->x + *v->y + *v->z, 0);
  auto q = NewQuatPtr();
  ASSERT_TRUE(q);
  EXPECT_EQ(TQuatPtr::GetObject(q->instance), q);
  EXPECT_EQ(*q->w, 0) << "not the identity: all four are 0";
  EXPECT_EQ(*q->x + *q->y + *q->z, 0);
  auto other = NewVecPtr();
  EXPECT_NE(other->instance, v->instance);
}

TEST_F(CommandLogic, ListHelpersChangeTheMirrorAndTheCore) {
  auto mesh = CreateMesh();
  auto surf = NewSurface();
  // The last argument picks the list: with 0 the surface goes to surf_list and anim_surf_list
  // stays empty.
  EXPECT_EQ(MeshSurfaceListAdd(mesh, surf, 0), 0);
  ASSERT_EQ(mesh->surf_list.size(), 1u);
  EXPECT_EQ(mesh->surf_list[0], surf);
  EXPECT_TRUE(mesh->anim_surf_list.empty());

  auto parent = CreatePivot();
  auto child = CreatePivot(parent);
  // This takes the child off the parent's list without freeing it, so the child is freed by a call
  // of its own below.
  EXPECT_EQ(EntityListRemove(parent, parent->child_list, child), 0);
  EXPECT_EQ(CountChildren(parent), 0);
  EXPECT_TRUE(parent->child_list.empty());
  FreeEntity(child);
  FreeEntity(parent);
  FreeEntity(mesh);
  EXPECT_EQ(surf->exists, 0) << "the mesh took its surface with it";
  EXPECT_TRUE(objtest::MirrorsMatch());
}

struct Box {
  float min[3], max[3];
};

TEST(CommandBounds, PointsAndTrianglesGiveTheirBox) {
  Box b{};
  // Two points go in, then the box comes out through six references. Both y values are -1, so the
  // box is flat on that axis.
  PointsBounds(3, -1, 2, 1, -1, 5, b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]);
  const Box points{{1, -1, 2}, {3, -1, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.min[i], points.min[i]) << i;
    EXPECT_EQ(b.max[i], points.max[i]) << i;
  }
  struct Tri {
    float v[9];
    Box box;
  };
  const Tri tris[] = {
      {{0, 0, 0, 1, 2, 3, -1, 5, -2}, {{-1, 0, -2}, {1, 5, 3}}},
      // Far out, beyond any fixed starting value.
      {{2e6f, 3e6f, -2e6f, 2.5e6f, 3e6f, -3e6f, 4e6f, 3.5e6f, -2.5e6f}, {{2e6f, 3e6f, -3e6f}, {4e6f, 3.5e6f, -2e6f}}},
  };
  for (const auto& t : tris) {
    const float* v = t.v;
    // The box b still holds the previous result, so TriangleBounds has to set its six outputs from
    // the corners alone and not widen what is there.
    TriangleBounds(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], b.min[0], b.min[1], b.min[2], b.max[0],
                   b.max[1], b.max[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.min[i], t.box.min[i]) << v[0] << " axis " << i;
      EXPECT_EQ(b.max[i], t.box.max[i]) << v[0] << " axis " << i;
    }
  }
}

TEST(CommandBounds, BoxesOverlapWhenTheyMeetOnEveryAxis) {
  struct Case {
    Box other;
    int overlap;
  };
  // Against the box (0, 0, 0)-(1, 1, 1).
  const Case cases[] = {
      {{{0.5f, 0.5f, 0.5f}, {2, 2, 2}}, 1},
      {{{1, 0, 0}, {2, 1, 1}}, 1},  // touching at x = 1
      {{{1.01f, 0, 0}, {2, 1, 1}}, 0},
      {{{0, 0, -2}, {1, 1, -0.01f}}, 0},  // apart on z alone
      {{{-5, -5, -5}, {5, 5, 5}}, 1},     // around it
  };
  for (const auto& c : cases) {
    const Box& o = c.other;
    EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, o.min[0], o.min[1], o.min[2], o.max[0], o.max[1], o.max[2]), c.overlap)
        << o.min[0] << " " << o.min[2];
    // The same pair with the boxes swapped: the answer must not depend on which comes first.
    EXPECT_EQ(BoxesOverlap(o.min[0], o.min[1], o.min[2], o.max[0], o.max[1], o.max[2], 0, 0, 0, 1, 1, 1), c.overlap);
  }
}

TEST(CommandBounds, SphereBoxOverlapMeasuresFromTheNearestPoint) {
  struct Case {
    float x, y, z, radius;
    int overlap;
  };
  // Against the box (0, 0, 0)-(1, 1, 1).
  const Case cases[] = {
      {0.5f, 0.5f, 3, 2, 1},    // 2 above the top face: touching
      {0.5f, 0.5f, 3, 1.9f, 0},
      {0.5f, 0.5f, 0.5f, 0.01f, 1},  // inside
      {2, 2, 0.5f, 1.5f, 1},         // near the edge: sqrt(2) away
      {2, 2, 0.5f, 1.4f, 0},
      {-1, -1, -1, 1.8f, 1},         // near the corner: sqrt(3) away
      {-1, -1, -1, 1.7f, 0},
  };
  // The distance runs to the box point nearest the centre. For (2, 2, 0.5) that is (1, 1, 0.5),
  // about 1.414 away, so a radius of 1.5 reaches it and 1.4 does not.
  for (const auto& c : cases)
    EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, c.x, c.y, c.z, c.radius), c.overlap) << c.x << " " << c.radius;
}

}  // namespace

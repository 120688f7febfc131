// Camera and light handles: the camera in use, the camera and light mirrors through creation and
// frees, the light limit, fog set from the camera, and the light tables against what GL holds.
#include "engine/core/render/camera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/flat/flat.h"
#include "engine/core/render/light.h"
#include "engine/core/render/sprite.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace {

using objtest::MirrorsMatch;
using R = HandleRegistry;

class CameraLight : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    // ASSERT_NE returns from SetUp on failure, so the base set-up is not reached, and gtest does
    // not run the body of a test whose SetUp failed fatally.
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
  }
};

TEST_F(CameraLight, CreatingCamerasSetsTheCameraInUseAndTheMirror) {
  auto first = CreateCamera();
  EXPECT_EQ(TGlobal3D::camera_in_use, first);
  auto second = CreateCamera();
  EXPECT_EQ(TGlobal3D::camera_in_use, second);
  ASSERT_EQ(R::cam_list.size(), 2u);
  EXPECT_EQ(R::cam_list[0], first);
  EXPECT_EQ(R::cam_list[1], second);
  EXPECT_EQ(R::cam_list_id, 2);
  // Showing a camera puts it in use again, although the one created later is still registered.
  ShowEntity(first);
  EXPECT_EQ(TGlobal3D::camera_in_use, first);

  FreeEntity(first);
  // The other camera is still alive but does not take over: camera_in_use stays null until
  // something sets it.
  EXPECT_EQ(TGlobal3D::camera_in_use, nullptr) << "a freed camera is not the one in use";
  EXPECT_EQ(StaticListSize(kClassCamera, 1), 1);
  ASSERT_EQ(R::cam_list.size(), 1u);
  EXPECT_EQ(R::cam_list_id, 1);
  // A second free through the same handle must not count twice: the cursor stays at 1 for the
  // camera that is left.
  FreeEntity(first);
  EXPECT_EQ(R::cam_list_id, 1);
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(second);
}

TEST_F(CameraLight, CameraListAddAndRemoveKeepTheMirrorOnTheRegistry) {
  auto cam = CreateCamera();
  HandleList<TCamera> other;
  // The call acts only when it is given the registry's own mirror. With any other list both that
  // list and the core's registry stay as they were.
  cam->CameraListAdd(other);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(StaticListSize(kClassCamera, 1), 1);
  // Creation entered the camera once and this call enters it again, so the registry and its mirror
  // hold two entries for one camera.
  cam->CameraListAdd(R::cam_list);  // now twice in the core's registry
  EXPECT_EQ(R::cam_list.size(), 2u);
  cam->CameraListRemove(R::cam_list);  // every entry goes
  EXPECT_TRUE(R::cam_list.empty());
  EXPECT_EQ(R::cam_list_id, 0);
  // The camera is no longer registered when it is freed, and the mirror's cursor must still agree
  // with the core's count.
  FreeEntity(cam);
  EXPECT_EQ(R::cam_list_id, StaticListSize(kClassCamera, 1));
  EXPECT_TRUE(MirrorsMatch());
}

// The handle's fields are pointers to the core camera's members: a core setter shows through them,
// and a write through zoom is read back from the core object.
TEST_F(CameraLight, CameraFieldsAreTheCoreMembers) {
  auto cam = CreateCamera();
  CameraRange(cam, 1, 500);
  EXPECT_FLOAT_EQ(*cam->range_far, 500);
  *cam->zoom = 2;
  EXPECT_FLOAT_EQ(static_cast<Camera*>(cam->instance)->zoom, 2);
  CameraViewport(cam, 0, 0, 128, 64);
  EXPECT_EQ(*cam->vwidth, 128);
  EXPECT_EQ(*cam->vheight, 64);
  FreeEntity(cam);
}

TEST_F(CameraLight, UpdateFogHandsGLTheCamerasFog) {
  auto cam = CreateCamera();
  ASSERT_TRUE(TGlobal3D::fog_enabled);
  // The flag is global to the engine, not the camera's, so its value is kept here and put back
  // before the test ends.
  const int saved = *TGlobal3D::fog_enabled;
  *TGlobal3D::fog_enabled = 1;
  CameraFogRange(cam, 2, 50);
  CameraFogColor(cam, 255, 0, 51);
  cam->UpdateFog();
  const gltest::FogState fog = gltest::CurrentFog();
  EXPECT_TRUE(fog.enabled);
  EXPECT_FLOAT_EQ(fog.start, 2);
  EXPECT_FLOAT_EQ(fog.end, 50);
  EXPECT_EQ(fog.mode, GL_LINEAR);
  EXPECT_NEAR(fog.colour[0], 1, 1e-6);
  EXPECT_NEAR(fog.colour[1], 0, 1e-6);
  // Colours are given in the range 0 to 255 and reach GL divided by 255: 51 / 255 = 0.2.
  EXPECT_NEAR(fog.colour[2], 0.2, 1e-6);
  EXPECT_NEAR(fog.colour[3], 1, 1e-6);
  *TGlobal3D::fog_enabled = 0;
  // The changed flag is handed to GL by this call, so it has to follow the write.
  cam->UpdateFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  *TGlobal3D::fog_enabled = saved;
  FreeEntity(cam);
}

TEST_F(CameraLight, TheNinthLightIsNullAndChangesNoList) {
  std::vector<std::shared_ptr<TLight>> lights;
  for (int i = 0; i < 8; ++i) {
    lights.push_back(CreateLight());
    // A null handle here would make the later list checks meaningless, so the test stops at the
    // first one.
    ASSERT_TRUE(lights.back()) << i;
  }
  ASSERT_EQ(R::light_list.size(), 8u);
  // With eight lights alive the next creation returns null, and neither the mirror nor its cursor
  // moves. Callers have to check the result.
  EXPECT_EQ(CreateLight(), nullptr);
  EXPECT_EQ(R::light_list.size(), 8u);
  EXPECT_EQ(R::light_list_id, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(R::light_list[i], lights[i]);
  EXPECT_TRUE(MirrorsMatch());
  for (auto& l : lights) FreeEntity(l);
  EXPECT_TRUE(R::light_list.empty());
}

TEST_F(CameraLight, TheTablesReadBackWhatGLHoldsAndWriteItBack) {
  auto a = CreateLight();
  auto b = CreateLight(2);
  const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1};
  const float directional[4] = {0, 1, 0, 0};
  // GL_LIGHT1 is the second light, which the tables hold in row 1. The values go straight to GL,
  // so the tables can only have them after GetLightValues.
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, directional);  // eye space: the identity modelview keeps it
  glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 12);
  TLight::GetLightValues();
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(TLight::diffuse[1][k], diffuse[k]) << k;
  EXPECT_FLOAT_EQ(TLight::position[1][3], 0) << "a directional light's w";
  EXPECT_FLOAT_EQ(TLight::spotExponent[1][0], 12);

  TLight::diffuse[0][1] = 0.125f;
  TLight::position[0][0] = 3;
  // A w of 1 makes light 0 positional, while light 1 keeps its w of 0. The two kinds then go
  // through the same write.
  TLight::position[0][3] = 1;
  TLight::SetLightValues();
  float read[4] = {};
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, read);
  EXPECT_FLOAT_EQ(read[1], 0.125f);
  // GL multiplies a light's position by the current modelview when it is set and returns eye
  // coordinates when asked. A position that was read and written back is therefore unchanged only
  // if that matrix has no effect.
  glGetLightfv(GL_LIGHT1, GL_POSITION, read);
  EXPECT_FLOAT_EQ(read[3], 0) << "the round trip keeps the other light directional";
  EXPECT_FLOAT_EQ(read[1], 1);
  glGetLightfv(GL_LIGHT0, GL_POSITION, read);
  EXPECT_FLOAT_EQ(read[0], 3);
  TLight::ClearTables();
  FreeEntity(a);
  FreeEntity(b);
}

TEST_F(CameraLight, FreeingAParentTakesItsCameraAndLightOutOfTheirMirrors) {
  auto p = CreatePivot();
  auto cam = CreateCamera(p);
  auto light = CreateLight(1, p);
  ASSERT_TRUE(cam && light);
  EXPECT_EQ(cam->parent, p);
  FreeEntity(p);
  // The handles outlive the core objects freed with the parent, so exists can still be read and
  // tells that the entity is gone.
  EXPECT_EQ(cam->exists, 0);
  EXPECT_EQ(light->exists, 0);
  EXPECT_TRUE(R::cam_list.empty());
  EXPECT_TRUE(R::light_list.empty());
  EXPECT_EQ(R::cam_list_id, 0);
  EXPECT_EQ(R::light_list_id, 0);
  EXPECT_EQ(TGlobal3D::camera_in_use, nullptr);
  EXPECT_TRUE(MirrorsMatch());
}

TEST_F(CameraLight, ACopiedCameraIsACameraHandle) {
  auto cam = CreateCamera();
  auto copy = CopyEntity(cam);
  // CopyEntity gives back a general entity handle. The cast succeeds only if the copy was wrapped
  // as a camera, which the camera mirror needs for its entries.
  auto as_camera = std::dynamic_pointer_cast<TCamera>(copy);
  ASSERT_TRUE(as_camera);
  EXPECT_TRUE(list_contains(R::cam_list, as_camera.get()));
  EXPECT_TRUE(MirrorsMatch());
  FreeEntity(copy);
  FreeEntity(cam);
}

// A frame sorts the camera registry by descending order, ties kept in place; a bare core camera
// among them leaves the mirror's order the registry's.
TEST_F(CameraLight, TheCameraMirrorTakesTheFramesOrderOfTheRegistry) {
  auto a = CreateCamera();
  auto b = CreateCamera();
  // This camera is made by the core function and has no handle, so the registry has four entries
  // and the mirror can name three of them.
  Camera* bare = CreateCamera_(nullptr);
  auto c = CreateCamera();
  for (const auto& cam : {a, b, c}) CameraViewport(cam, 0, 0, 8, 8);
  CameraViewport_(bare, 0, 0, 8, 8);
  EntityOrder(b, 2);
  EntityOrder(c, 2);
  EntityOrder_(bare, 3);
  RenderWorld();
  // The registry starts as a, b, bare, c with orders 0, 2, 3, 2. Descending order puts bare first
  // and a last, and the tie between b and c keeps the order of creation.
  EXPECT_EQ(Camera::cam_list, (std::vector<Camera*>{bare, static_cast<Camera*>(b->instance),
                                                    static_cast<Camera*>(c->instance), static_cast<Camera*>(a->instance)}));
  EXPECT_TRUE(MirrorsMatch());
  // With no handle to go through, the bare camera is freed by the core function.
  FreeEntity_(bare);
  for (const auto& cam : {a, b, c}) FreeEntity(cam);
  EXPECT_TRUE(MirrorsMatch());
}

// CopyMesh copies a mesh's camera and light children without handles; their registries grew, and
// the mirrors' cursors pass over the copies.
TEST_F(CameraLight, ACopiedMeshsCameraAndLightCopiesMoveTheirMirrorsCursors) {
  auto mesh = CreateCube();
  auto cam = CreateCamera(mesh);
  auto light = CreateLight(1, mesh);
  auto copy = CopyMesh(mesh);
  // The core counts the original and the copy, while the mirror still holds the one handle. The
  // cursor has to follow the core's count, not the mirror's size.
  EXPECT_EQ(StaticListSize(kClassCamera, 1), 2);
  EXPECT_EQ(R::cam_list.size(), 1u);
  EXPECT_TRUE(MirrorsMatch());
  // The copy goes first, so the camera and light without handles leave the registries while the
  // originals with handles are still in them.
  FreeEntity(copy);
  FreeEntity(mesh);
  EXPECT_TRUE(MirrorsMatch());
}

// The sprite and render-list operations of a camera handle reach the core; Null and freed handles
// change nothing.
TEST_F(CameraLight, SpritesAreTurnedAndPlacedByTheCamera) {
  auto cam = CreateCamera();
  RotateEntity(cam, 0, 90, 0);
  auto sprite = CreateSprite();
  PositionEntity(sprite, 1, 2, 5);
  auto* s = static_cast<Sprite*>(sprite->instance);
  auto* c = static_cast<Camera*>(cam->instance);
  cam->UpdateSprite(sprite);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s->mat_sp.grid[r][k], c->mat.grid[r][k], 1e-6) << r << k;
  // Row 3 of the matrix holds the position. The camera gives the sprite its turn, in the upper
  // three rows, and leaves its place alone.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s->mat_sp.grid[3][k], s->mat.grid[3][k]) << "placed where it is";

  // Facing an unturned camera, the quad lies at the sprite's place, one unit each way.
  auto straight = CreateCamera();
  auto mesh = CreateMesh();
  auto surf = CreateSurface(mesh);
  straight->UpdateSprite(sprite);
  straight->AddTransformedSpriteToSurface(sprite, surf);
  ASSERT_EQ(CountVertices(surf), 4);
  EXPECT_EQ(CountTriangles(surf), 2);
  // The sprite stands at x 1, y 2, and one unit each way gives x from 0 to 2 and y from 1 to 3.
  // The corners run from bottom left up, across and down again.
  const float corners[4][2] = {{0, 1}, {0, 3}, {2, 3}, {2, 1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(VertexX(surf, v), corners[v][0], 1e-5) << v;
    EXPECT_NEAR(VertexY(surf, v), corners[v][1], 1e-5) << v;
    EXPECT_NEAR(VertexZ(surf, v), 5, 1e-5) << v;
  }

  // This is a copy by value, taken after the unturned camera's update. The freed camera was turned
  // by 90 degrees, so an update from it would show as a difference.
  const Matrix turned = s->mat_sp;
  cam->UpdateSprite(nullptr);
  straight->AddTransformedSpriteToSurface(nullptr, surf);
  straight->AddTransformedSpriteToSurface(sprite, nullptr);
  FreeEntity(cam);
  cam->UpdateSprite(sprite);  // a freed camera
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s->mat_sp.grid[r][k], turned.grid[r][k]);
  // Still the four vertices of the one quad: neither call with a null argument added any.
  EXPECT_EQ(CountVertices(surf), 4);
  FreeEntity(mesh);
  FreeEntity(sprite);
  FreeEntity(straight);
}

TEST_F(CameraLight, RenderListAddPutsMeshesInDrawOrder) {
  // The render list is static and shared by all cameras, so the test works on an emptied list and
  // puts the old one back.
  const std::vector<Mesh*> saved = Camera::render_list;
  Camera::render_list.clear();
  auto cam = CreateCamera();
  auto later = CreateCube(), first = CreateCube();
  EntityOrder(first, 3);
  // The unordered cube goes in first, so that merely appending would give the wrong order.
  cam->RenderListAdd(later);
  cam->RenderListAdd(first);  // a positive order draws before the unordered
  cam->RenderListAdd(nullptr);
  auto gone = CreateCube();
  FreeEntity(gone);
  // The handle is not null but its entity is gone, which is a different case from the null above.
  // Neither adds an entry.
  cam->RenderListAdd(gone);
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{first->mesh(), later->mesh()}));
  // The list holds raw mesh pointers, so it is put back before the cubes are freed and never names
  // a freed mesh.
  Camera::render_list = saved;
  FreeEntity(first);
  FreeEntity(later);
  FreeEntity(cam);
}

TEST_F(CameraLight, AccumulationProjectionsAreLoadedIntoGL) {
  auto cam = CreateCamera();
  auto gl_matrix = [](GLenum which) {
    // GL returns the sixteen values column by column, so index 8 is the x row of the third column
    // and 12 to 14 are the translation.
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
  };
  // A quarter turn of view, square, shifted half a unit by the eye at focus 1.
  CameraProjMode(cam, 1);
  cam->accPerspective(1.5707964f, 1, 1, 100, 0, 0, 0.5f, 0, 1);
  auto p = gl_matrix(GL_PROJECTION_MATRIX);
  // The half height at near distance 1 is tan(45 degrees) = 1. The eye's 0.5 shifts left and right
  // from -1 and 1 to -1.5 and 0.5, so p[8] = (0.5 - 1.5) / 2 = -0.5, while the width of 2 keeps
  // p[0] at 1.
  EXPECT_NEAR(p[0], 1, 1e-5);
  EXPECT_NEAR(p[5], 1, 1e-5);
  EXPECT_NEAR(p[8], -0.5f, 1e-5) << "the frustum moved with the eye";
  EXPECT_NEAR(p[10], -101.0f / 99.0f, 1e-5);
  EXPECT_NEAR(p[11], -1, 1e-6);
  // With near 1 and far 100 this is -2 * 100 * 1 / (100 - 1).
  EXPECT_NEAR(p[14], -200.0f / 99.0f, 1e-4);
  EXPECT_NEAR(gl_matrix(GL_MODELVIEW_MATRIX)[12], -0.5f, 1e-6) << "and the view against it";

  CameraProjMode(cam, 2);
  cam->accFrustum(-2, 2, -1, 1, 1, 11, 0, 0, 0, 0, 1);
  p = gl_matrix(GL_PROJECTION_MATRIX);
  // The box is 4 wide, 2 high and 10 deep, which gives 2 / 4 = 0.5, 2 / 2 = 1 and -2 / 10 = -0.2.
  // The last entry is 1 because an orthographic projection does not divide by depth.
  EXPECT_NEAR(p[0], 0.5f, 1e-6) << "a box in orthographic mode";
  EXPECT_NEAR(p[5], 1, 1e-6);
  EXPECT_NEAR(p[10], -0.2f, 1e-6);
  EXPECT_NEAR(p[15], 1, 1e-6);

  FreeEntity(cam);
  glMatrixMode(GL_PROJECTION);
  // GL's matrices outlive the camera and still hold the orthographic projection, so the identity
  // gives the calls below a known start.
  glLoadIdentity();
  cam->accPerspective(1, 1, 1, 10, 0, 0, 0, 0, 1);
  cam->accFrustum(-1, 1, -1, 1, 1, 10, 0, 0, 0, 0, 1);
  EXPECT_EQ(gl_matrix(GL_PROJECTION_MATRIX)[11], 0) << "a freed camera loads nothing";
}

}  // namespace

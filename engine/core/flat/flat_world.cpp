// Flat functions of the world: display set-up, the frame, ambient light, collision rules, GL
// switches, the cube-map tables, projection results and the direction angles.
#include <GL/glew.h>

#include <cmath>

#include "engine/core/render/camera.h"
#include "engine/core/collision/collision.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/maths.h"
#include "engine/core/mesh/mesh.h"

extern "C" {

// C-linkage entry points over the engine: most forward straight to Global or Camera, and two set
// GL state directly. They keep no state of their own; sizes, cube tables and projection results
// live in the statics of those classes. The two calls that free things pass through
// draw_hold::after_draw instead of running their work directly. GraphicsInit_ ignores its last
// three arguments and stores the size only once Global::GraphicsInit has returned.
void GraphicsInit_(int width, int height, int, int, int) {
  Global::GraphicsInit();
  Global::width = width;
  Global::height = height;
}
void RenderWorld_(void) { Global::RenderWorld(); }
void UpdateWorld_(float anim_speed) { Global::UpdateWorld(anim_speed); }
void UpdateEntityAnim_(Mesh* mesh) {
  if (mesh) Global::UpdateEntityAnim(mesh);
}
void AmbientLight_(float red, float green, float blue) { Global::AmbientLight(red, green, blue); }
void AntiAlias_(int samples) { Global::AntiAlias(samples); }
void MSAntiAlias_(int on) {
  if (on != 0)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}
// Sets front faces only; back faces keep their polygon mode.
void Wireframe_(int on) { glPolygonMode(GL_FRONT, on != 0 ? GL_LINE : GL_FILL); }
void Collisions_(int src_type, int dest_type, int method, int response) {
  Global::Collisions(src_type, dest_type, method, response);
}
void ClearCollisions_(void) { Global::ClearCollisions(); }
void FreeCollisionPivots_(void) { draw_hold::after_draw(&FreeCollisionPivots); }
void ClearWorld_(unsigned char entities, unsigned char brushes, unsigned char textures) {
  // The flags are captured by value, since these parameters end with the call and the callable may
  // outlive it.
  draw_hold::after_draw([=] { Global::ClearWorld(entities, brushes, textures); });
}
void TextureFrames_(int a, int b, int c, int d, int e, int f) { Global::TextureFrames(a, b, c, d, e, f); }
int* TextureFaces_(int a, int b, int c, int d, int e, int f) {
  Global::TextureFaces(a, b, c, d, e, f);
  // Points into the shared static table of six ints, so the caller must not free it.
  return Global::cube_faces;
}
void CubemapFlip_(int flip) { Global::CubemapFlip(flip); }

int CountRenderedTriangles_(void) { return Camera::CountRenderedTriangles(); }
int CountRenderedVertices_(void) { return Camera::CountRenderedVertices(); }
int CountRenderedSurfaces_(void) { return Camera::CountRenderedSurfaces(); }

float ProjectedX_(void) { return Camera::projected_x; }
float ProjectedY_(void) { return Camera::projected_y; }
float ProjectedZ_(void) { return Camera::projected_z; }

float VectorPitch_(float x, float y, float z) {
  // Squaring in double keeps large float components from overflowing. For (0, 1, 1) the angle is
  // 45, giving a pitch of 90 - 45 = 45.
  double pitch = 90 - ATan2Deg(std::sqrt(double(x) * x + double(z) * z), y);
  // Rounding residue around level becomes exactly 0.
  if (std::fabs(pitch) <= 0.0001) return 0;
  return static_cast<float>(pitch);
}
// The y component plays no part, and x is negated, so (-1, 0, 1) gives 45.
float VectorYaw_(float x, float, float z) { return static_cast<float>(ATan2Deg(-x, z)); }

}  // extern "C"

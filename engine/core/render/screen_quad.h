// The viewport quad that the shadow, stencil and post-effect passes draw over the whole viewport,
// and the guard that keeps a bound GL program away from such fixed-function drawing.
#pragma once

// The GL program the ambient shader keeps bound would otherwise draw the volumes and quads: for
// its lifetime no program is bound, and the one in use comes back after.
class FixedFunction {
 public:
  FixedFunction();
  ~FixedFunction();
  FixedFunction(const FixedFunction&) = delete;
  FixedFunction& operator=(const FixedFunction&) = delete;
};

// The viewport quad of the shadow, stencil and post-effect passes: (0, 0) to (1, 1) covers the
// viewport, (0, 0) being its top left.
namespace screen_quad {

// Saves the projection and modelview and sets them so that the quad covers the viewport; leaves
// the modelview selected.
void begin();
// Restores both matrices; leaves the modelview selected.
void end();
// The fan (0, 0), (0, 1), (1, 1), (1, 0) from client arrays, with texture coordinates (0, 1),
// (0, 0), (1, 0), (1, 1) on unit 0 when asked; the normal and colour arrays are off while it draws.
void draw(bool tex_coords);
// The quad in exactly (red, green, blue) and alpha 0-1 through the front material, no light
// reaching it: ambient the colour, diffuse (0, 0, 0, alpha), lighting on, full-bright, no vertex
// colours, the light model's ambient 1 while it draws. Blending is the caller's.
void draw_material(float red, float green, float blue, float alpha);

}  // namespace screen_quad

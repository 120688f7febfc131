// Stencils: meshes drawn into the stencil buffer only, adding or subtracting, then a colour quad
// over the stencilled region and a stencil test left on that masks what is drawn afterwards.
#pragma once

#include <vector>

class Entity;
class Mesh;

class Stencil {
 public:
  std::vector<Mesh*> meshes;  // not owned; out of the scene tree
  std::vector<int> modes;     // 1 add, -1 subtract, 2 and -2 front faces against back faces
  float cls_r = 0, cls_g = 0, cls_b = 0;
  char cls_color = 1;    // the quad writes colour
  char cls_zbuffer = 1;  // the quad writes the far depth
  float alpha = 1;
  int stencil_value = 1;  // added to stencil_base for the comparison
  int stencil_mode = 1;   // 0 not equal, 1 equal, 2 less or equal, 3 greater or equal

  // (stencil bits - 1) XOR 2, from the framebuffer current at the last CreateStencil.
  static int stencil_base;

  // Needs a GL context: the stencil bits are read.
  static Stencil* CreateStencil();
  // Releases the stencil (null is ignored); its meshes stay out of the scene tree.
  static void FreeStencil(Stencil* stencil);
  // UseStencil on the stencil; with null the stencil test is turned off.
  static void UseStencil(Stencil* stencil);

  // Takes the mesh out of its parent's child list (the root's when it has none) and appends it.
  void StencilMesh(Mesh* mesh, int mode);
  void StencilClsColor(float red, float green, float blue);  // 0-255
  void StencilClsMode(int colour, int depth);
  void StencilAlpha(float a) { alpha = a; }
  // The reference offset first, then the comparison.
  void StencilMode(int value, int mode);
  // Draws the meshes into the stencil buffer with the GL state of the moment, covers the stencilled
  // region with the quad and leaves the stencil test on with the stencil's comparison.
  void UseStencil();

  // Freeing an entity takes it out of every stencil, and a stencilled mesh whose parent it was
  // keeps no pointer to it (it is in no child list, so its parent's freeing does not reach it).
  static void EntityFreed(Entity* ent);

  Stencil(const Stencil&) = delete;
  Stencil& operator=(const Stencil&) = delete;

 private:
  Stencil() = default;
  ~Stencil() = default;
  // Every stencil not yet freed.
  static std::vector<Stencil*> live;
};

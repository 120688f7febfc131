// Animation: posing meshes from their bones' keys, from stored vertex frames or from baked
// surfaces, and skinning. Posing comes with the animation code; until then nothing is posed.
#pragma once

class Mesh;

class Animation {
 public:
  // Poses the mesh at frame within first to last.
  static void AnimateMesh(Mesh* mesh, float frame, int first, int last);
  // One transition step towards the first frame of a sequence.
  static void AnimateMesh2(Mesh* mesh, float tween, int first, int last);
  // Poses the mesh from its bones' own current transforms.
  static void AnimateMesh3(Mesh* mesh);
  // Skins the mesh's animated surfaces from its bones.
  static void VertexDeform(Mesh* mesh);
};

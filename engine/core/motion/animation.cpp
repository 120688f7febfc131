// Mesh posing and skinning; nothing is posed until the animation code is built.
#include "engine/core/motion/animation.h"

void Animation::AnimateMesh(Mesh*, float, int, int) {}

void Animation::AnimateMesh2(Mesh*, float, int, int) {}

void Animation::AnimateMesh3(Mesh*) {}

void Animation::VertexDeform(Mesh*) {}

// The 2D effect sprite's vertex stage: the sprite quad where the engine puts it; the fragment
// stage works from window coordinates.
#version 120

void main() {
  gl_Position = ftransform();
}

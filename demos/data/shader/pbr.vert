// The demos' physically based material, vertex stage: eye-space position and normal and the
// tiled texture coordinates for the fragment stage, which does all the lighting.
#version 120

uniform vec2 texscale = vec2(1.0, 1.0);
uniform vec2 texoffset;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 surfaceUV;

void main() {
  eyePosition = (gl_ModelViewMatrix * gl_Vertex).xyz;
  eyeNormal = gl_NormalMatrix * gl_Normal;
  surfaceUV = gl_MultiTexCoord0.xy * texscale + texoffset;
  gl_Position = ftransform();
}

// The 2D effect: flames and embers rising from the bottom of the view, drawn additively over the
// scene and faded in with the scene.
#version 120

uniform float iTime;
uniform float iFade;
uniform int iFrameRate = 60;
uniform vec3 iResolution = vec3(1920.0, 1080.0, 1920.0);
uniform vec3 iMouse;

float hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x),
             u.y);
}

float fbm(vec2 p) {
  float sum = 0.0;
  float weight = 0.5;
  for (int i = 0; i < 5; ++i) {
    sum += weight * noise(p);
    p *= 2.0;
    weight *= 0.5;
  }
  return sum;
}

void main() {
  vec2 uv = gl_FragCoord.xy / max(iResolution.xy, vec2(1.0));
  float aspect = iResolution.x / max(iResolution.y, 1.0);
  // Time runs in seconds of the logic clock whatever the frame rate asked for.
  float t = iTime * float(iFrameRate) * 0.0333;
  vec2 p = vec2((uv.x - 0.5) * aspect, uv.y);
  // The pointer bends the flames a little towards it.
  float lean = iMouse.z > 0.0 ? (iMouse.x / max(iResolution.x, 1.0) - 0.5) * 0.2 : 0.0;

  vec2 q = vec2(p.x * 3.0 - lean * p.y * 6.0, p.y * 2.0 - t * 1.5);
  float turbulence = fbm(q + vec2(0.0, fbm(q * 1.7 + t * 0.3)));
  float body = 1.0 - smoothstep(0.0, 0.45, p.y + (turbulence - 0.5) * 0.35);
  float flame = clamp(body * (0.6 + 0.8 * turbulence) - 0.25, 0.0, 1.0);

  vec2 e = vec2(p.x * 40.0, p.y * 25.0 - t * 6.0);
  float ember = step(0.985, hash(floor(e))) * (1.0 - smoothstep(0.1, 0.7, p.y));

  vec3 colour = vec3(1.0, 0.45, 0.08) * flame + vec3(1.0, 0.85, 0.4) * flame * flame + vec3(1.0, 0.6, 0.2) * ember;
  float glow = clamp(flame + ember, 0.0, 1.0) * clamp(iFade, 0.0, 1.0);
  gl_FragColor = vec4(colour, glow);
}

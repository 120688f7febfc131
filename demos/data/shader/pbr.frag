// The demos' physically based material, fragment stage: colour, normal (height in alpha),
// property (red roughness, green occlusion, blue metalness) and emission maps, eight point lights,
// parallax occlusion mapping, cube-map reflection and a choice of tone-map curves.
#version 120

uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform sampler2D propMap;
uniform sampler2D emissionMap;
uniform samplerCube envMap;

// 1 when the map's file exists; left at 0 otherwise, and the map is not read.
uniform int texAL;
uniform int texNM;
uniform int texPR;
uniform int texEM;

uniform float levelscale = 128.0;
uniform float gamma = 1.0;
uniform int isMetal;
uniform int setENV;
uniform float POmulti = 1.0;

// The engine's lights are fixed-function; their reach comes from here, one radius a light.
struct LightRadius {
  float Float;
};
uniform LightRadius lightradius[8];

uniform float A = 1.0;   // exposure before the tone curve
uniform float B = 10.0;  // a light reaches B times its radius before it falls to half

uniform int flagPB;
uniform int flagPM;
uniform int flagEN;
uniform int flagEM;
uniform int flagTM;
uniform int timer;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec2 surfaceUV;

const float PI = 3.14159265;
const int kParallaxSteps = 24;
const float kParallaxDepth = 0.04;

// The tangent frame from the screen-space change of position and texture coordinates, so that
// no tangent array is needed; its handedness follows the coordinates, mirrored or not.
mat3 tangentFrame(vec3 n, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p);
  vec3 dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv);
  vec2 duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, n);
  vec3 dp1perp = cross(n, dp1);
  vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
  float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
  return mat3(t * scale, b * scale, n);
}

// Steps along the view ray through the height field until it passes below the surface. A fixed
// number of steps, so a negative or zero strength (inverted or flat relief) ends the same way.
vec2 parallaxUV(vec2 uv, vec3 viewTangent, float strength) {
  float layer = 1.0 / float(kParallaxSteps);
  vec2 shift = viewTangent.xy / max(viewTangent.z, 0.2) * kParallaxDepth * strength * layer;
  float depth = 0.0;
  float surfaceDepth = 1.0 - texture2D(normalMap, uv).a;
  vec2 previous = uv;
  float previousGap = surfaceDepth;
  for (int i = 0; i < kParallaxSteps; ++i) {
    if (depth >= surfaceDepth) break;
    previous = uv;
    previousGap = surfaceDepth - depth;
    uv -= shift;
    depth += layer;
    surfaceDepth = 1.0 - texture2D(normalMap, uv).a;
  }
  // Between the last step above the surface and the first below it.
  float after = depth - surfaceDepth;
  float w = previousGap / max(previousGap + after, 1e-5);
  return mix(previous, uv, clamp(w, 0.0, 1.0));
}

vec3 fresnel(float cosTheta, vec3 f0) {
  return f0 + (1.0 - f0) * pow(1.0 - cosTheta, 5.0);
}

vec3 fresnelRough(float cosTheta, vec3 f0, float roughness) {
  return f0 + (max(vec3(1.0 - roughness), f0) - f0) * pow(1.0 - cosTheta, 5.0);
}

float ggx(float nh, float roughness) {
  float a = roughness * roughness;
  float a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  return a2 / max(PI * d * d, 1e-6);
}

float smithVisibility(float nv, float nl, float roughness) {
  float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
  return 1.0 / max((nv * (1.0 - k) + k) * (nl * (1.0 - k) + k) * 4.0, 1e-4);
}

vec3 toneMap(vec3 x) {
  if (flagTM == 1) return x / (1.0 + x);
  if (flagTM == 2) return 1.0 - exp(-x);
  if (flagTM == 3) {
    vec3 c = x / (1.0 + x);
    return c * c * (3.0 - 2.0 * c);
  }
  if (flagTM == 4) {
    const float a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30, white = 11.2;
    vec3 y = 2.0 * x;
    vec3 curve = ((y * (a * y + c * b) + d * e) / (y * (a * y + b) + d * f)) - e / f;
    float top = ((white * (a * white + c * b) + d * e) / (white * (a * white + b) + d * f)) - e / f;
    return curve / top;
  }
  if (flagTM == 5) {
    vec3 y = max(vec3(0.0), x - 0.004);
    return (y * (6.2 * y + 0.5)) / (y * (6.2 * y + 1.7) + 0.06);
  }
  return x;
}

void main() {
  vec3 n = normalize(eyeNormal);
  vec3 v = normalize(-eyePosition);
  mat3 frame = tangentFrame(n, eyePosition, surfaceUV);
  vec2 uv = surfaceUV;

  // Relief fades out far from the eye, where it would only shimmer.
  float distanceInLevels = length(eyePosition) / max(levelscale, 1e-6);
  if (flagPM == 1 && texNM == 1) {
    vec3 viewTangent = normalize(vec3(dot(v, frame[0]), dot(v, frame[1]), dot(v, frame[2])));
    float strength = POmulti * (1.0 - smoothstep(6.0, 12.0, distanceInLevels));
    uv = parallaxUV(uv, viewTangent, strength);
  }

  vec4 base = texAL == 1 ? texture2D(colorMap, uv) : vec4(0.5, 0.5, 0.5, 1.0);
  vec3 albedo = base.rgb * gl_FrontMaterial.diffuse.rgb;
  if (texNM == 1) {
    vec3 tn = texture2D(normalMap, uv).xyz * 2.0 - 1.0;
    n = normalize(frame * tn);
  }
  // Without a property map a material judged metallic is all metal, any other not at all.
  vec3 props = texPR == 1 ? texture2D(propMap, uv).rgb : vec3(0.5, 1.0, float(isMetal));
  float roughness = clamp(props.r, 0.04, 1.0);
  float occlusion = props.g;
  float metal = isMetal == 1 ? props.b : 0.0;
  vec3 f0 = mix(vec3(0.04), albedo, metal);
  float nv = max(dot(n, v), 1e-4);

  vec3 colour = gl_LightModel.ambient.rgb * albedo * occlusion;
  for (int i = 0; i < 8; ++i) {
    vec4 lp = gl_LightSource[i].position;
    vec3 toLight = lp.xyz - eyePosition * lp.w;
    float dist = length(toLight);
    vec3 l = toLight / max(dist, 1e-6);
    float reach = max(lightradius[i].Float * B, 1e-4);
    float fall = lp.w == 0.0 ? 1.0 : 1.0 / (1.0 + (dist / reach) * (dist / reach));
    vec3 radiance = gl_LightSource[i].diffuse.rgb * fall;
    float nl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float nh = max(dot(n, h), 0.0);
    if (flagPB == 1) {
      vec3 f = fresnel(max(dot(h, v), 0.0), f0);
      vec3 specular = f * ggx(nh, roughness) * smithVisibility(nv, nl, roughness);
      vec3 diffuse = (1.0 - f) * (1.0 - metal) * albedo;
      colour += (diffuse + specular * PI) * radiance * nl;
    } else {
      colour += (albedo * nl + vec3(0.5) * pow(nh, 32.0) * step(0.0, nl)) * radiance;
    }
  }

  if (flagEN == 1 && setENV == 1) {
    vec3 r = reflect(-v, n);
    vec3 seen = textureCube(envMap, (gl_TextureMatrix[4] * vec4(r, 0.0)).xyz).rgb;
    vec3 weight = flagPB == 1 ? fresnelRough(nv, f0, roughness) * (1.0 - 0.7 * roughness) : mix(vec3(0.15), albedo, metal);
    colour += seen * weight * occlusion;
  }

  if (flagEM == 1 && texEM == 1) {
    float pulse = 0.9 + 0.1 * sin(float(timer) * 0.05);
    colour += texture2D(emissionMap, uv).rgb * pulse;
  }

  vec3 mapped = clamp(toneMap(colour * A), 0.0, 1.0);
  gl_FragColor = vec4(pow(mapped, vec3(1.0 / max(gamma, 1e-3))), base.a * gl_FrontMaterial.diffuse.a);
}

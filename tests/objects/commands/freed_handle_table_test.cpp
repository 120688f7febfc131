// Every command of the program interface that takes a handle, given for each handle parameter a
// handle freed by each road (its own free, its parent's free, ClearWorld) after the allocator
// handed its address to a new object of the same kind: the command gives what it gives for Null
// there (or the empty result), and the new object is not changed. Under the sanitizers, a read
// of freed memory fails the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/particles.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/postfx.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/sprite.h"
#include "engine/core/render/stencil.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/geosphere.h"
#include "engine/core/special/octree.h"
#include "engine/core/special/terrain.h"
#include "engine/core/special/voxel_sprite.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace {

enum Road { kOwnFree, kParentFree, kClearWorld };

// Frees of what a case made that ClearWorld leaves (textures made blank, materials, stencils).
std::vector<std::function<void()>> cleanups;
template <typename H, typename F>
H kept_for_cleanup(H h, F free) {
  cleanups.push_back([h, free] { free(h); });
  return h;
}
const char* road_name(Road r) { return r == kOwnFree ? "own free" : r == kParentFree ? "parent's free" : "ClearWorld"; }

// How to make a handle of a kind (under a parent when the kind has one) and free it by a road; the
// core type whose bytes the test watches. A road a kind has not is skipped.
template <typename T>
struct Kind;

template <typename T, typename C>
struct EntityKind {
  using Core = C;
  static bool has(Road) { return true; }
  static void free_own(const std::shared_ptr<T>& h) { FreeEntity(h); }
  static int clear_flags() { return 1; }
};

template <>
struct Kind<TEntity> : EntityKind<TEntity, Pivot> {
  static std::shared_ptr<TEntity> make(const Ent& parent) { return CreatePivot(parent); }
};
template <>
struct Kind<TMesh> : EntityKind<TMesh, Mesh> {
  static MeshH make(const Ent& parent) { return CreateCube(parent); }
};
template <>
struct Kind<TSprite> : EntityKind<TSprite, Sprite> {
  static SpriteH make(const Ent& parent) { return CreateSprite(parent); }
};
template <>
struct Kind<TCamera> : EntityKind<TCamera, Camera> {
  static std::shared_ptr<TCamera> make(const Ent& parent) { return CreateCamera(parent); }
};
template <>
struct Kind<TLight> : EntityKind<TLight, Light> {
  static std::shared_ptr<TLight> make(const Ent& parent) { return CreateLight(1, parent); }
};
template <>
struct Kind<TTerrain> : EntityKind<TTerrain, Terrain> {
  static TerrainH make(const Ent& parent) { return CreateTerrain(4, parent); }
};
template <>
struct Kind<TParticleEmitter> : EntityKind<TParticleEmitter, ParticleEmitter> {
  static EmitterH make(const Ent& parent) { return CreateParticleEmitter(CreatePivot(parent), parent); }
};

template <>
struct Kind<TFluid> : EntityKind<TFluid, Fluid> {
  // A fluid is made at the root; the parent road puts it under the parent first.
  static FluidH make(const Ent& parent) {
    FluidH fluid = CreateFluid();
    if (parent) EntityParent(fluid, parent);
    return fluid;
  }
};
template <>
struct Kind<TGeosphere> : EntityKind<TGeosphere, Geosphere> {
  static GeosphereH make(const Ent& parent) { return CreateGeosphere(5, parent); }
};
template <>
struct Kind<TOcTree> : EntityKind<TOcTree, OcTree> {
  static OcTreeH make(const Ent& parent) { return CreateOcTree(8, 8, 8, parent); }
};
template <>
struct Kind<TVoxelSprite> : EntityKind<TVoxelSprite, VoxelSprite> {
  static VoxelH make(const Ent& parent) { return CreateVoxelSprite(2, parent); }
};

template <>
struct Kind<TSurface> {
  using Core = Surface;
  static bool has(Road) { return true; }
  // The own road frees a surface of no mesh; the others free the mesh that holds it.
  static SurfH make_own() { return NewSurface(); }
  static SurfH make(const Ent& parent) { return CreateSurface(CreateMesh(parent)); }
  static void free_own(const SurfH& h) { FreeSurface(h); }
  static int clear_flags() { return 1; }
};
template <>
struct Kind<TBrush> {
  using Core = Brush;
  static bool has(Road r) { return r != kParentFree; }
  static std::shared_ptr<TBrush> make(const Ent&) { return CreateBrush(); }
  static void free_own(const std::shared_ptr<TBrush>& h) { FreeBrush(h); }
  static int clear_flags() { return 2; }
};
template <>
struct Kind<TTexture> {
  using Core = Texture;
  static bool has(Road r) { return r != kParentFree; }
  static Tex make(const Ent&) { return kept_for_cleanup(CreateTexture(4, 4), &FreeTexture); }
  static void free_own(const Tex& h) { FreeTexture(h); }
  static int clear_flags() { return 4; }
};
template <>
struct Kind<TShader> {
  using Core = Shader;
  static bool has(Road r) { return r == kOwnFree; }
  static ShaderH make(const Ent&) { return kept_for_cleanup(CreateShaderMaterial("table"), &FreeShader); }
  static void free_own(const ShaderH& h) { FreeShader(h); }
  static int clear_flags() { return 0; }
};
template <>
struct Kind<TStencil> {
  using Core = Stencil;
  static bool has(Road r) { return r == kOwnFree; }
  static StencilH make(const Ent&) { return kept_for_cleanup(CreateStencil(), &FreeStencil); }
  static void free_own(const StencilH& h) { FreeStencil(h); }
  static int clear_flags() { return 0; }
};
template <>
struct Kind<TShadowObject> {
  using Core = ShadowObject;
  static bool has(Road) { return true; }
  // Its parent is its caster, freed with the caster's parent.
  static ShadowH make(const Ent& parent) { return CreateShadow(CreateCube(parent)); }
  static std::function<ShadowH()> reuser_maker() {
    auto casters = std::make_shared<std::vector<MeshH>>();
    for (int i = 0; i < 8; ++i) casters->push_back(CreateCube());
    return [casters] {
      MeshH caster = casters->back();
      casters->pop_back();
      return CreateShadow(caster);
    };
  }
  static void free_own(const ShadowH& h) { FreeShadow(h); }
  static int clear_flags() { return 1; }
};
template <>
struct Kind<TPostFX> {
  using Core = PostFX;
  // An effect has no free of its own: it goes with its camera, or by ClearWorld.
  static bool has(Road r) { return r != kOwnFree; }
  static PostFXH make(const Ent& parent) { return CreatePostFX(CreateCamera(parent)); }
  static void free_own(const PostFXH&) {}
  static int clear_flags() { return 1; }
};
template <>
struct Kind<TShaderObject> {
  using Core = ShaderObject;
  // A stage goes by its own delete, or with the material it is attached to; ClearWorld leaves
  // materials.
  static bool has(Road r) { return r != kClearWorld; }
  static constexpr const char* kSource = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
  static ShaderObjectH make(const Ent&) {
    ShaderH material = kept_for_cleanup(CreateShaderMaterial("stage"), &FreeShader);
    return CreateVertShaderString(material, kSource);
  }
  // The parent road: a stage attached to a material, and the material's free.
  static std::pair<ShaderObjectH, std::function<void()>> make_under_parent() {
    ShaderH material = CreateShaderMaterial("stage owner");
    ShaderObjectH stage = CreateVertShaderString(material, kSource);
    AttachVertShader(material, stage);
    return {stage, [material] { FreeShader(material); }};
  }
  static std::function<ShaderObjectH()> reuser_maker() {
    ShaderH material = kept_for_cleanup(CreateShaderMaterial("stage"), &FreeShader);
    return [material] { return CreateVertShaderString(material, kSource); };
  }
  static void free_own(const ShaderObjectH& h) { DeleteVertShader(h); }
  static int clear_flags() { return 0; }
};

template <>
struct Kind<TAction> {
  using Core = Action;
  // An action goes with its entity, by the entity's own free or ClearWorld.
  static bool has(Road r) { return r != kOwnFree; }
  static ActionH make(const Ent& parent) { return ActionMoveBy(CreatePivot(parent), 1, 0, 0, 1); }
  static void free_own(const ActionH& h) { FreeAction(h); }
  static int clear_flags() { return 1; }
};

template <typename T, typename = void>
struct has_kind : std::false_type {};
template <typename T>
struct has_kind<T, std::void_t<typename Kind<T>::Core>> : std::true_type {};

template <typename T>
struct handle_of : std::false_type {};
template <typename T>
struct handle_of<std::shared_ptr<T>> : std::true_type {
  using type = T;
};

// The value of a parameter that is not under test: a live object for a handle, 0 or a buffer else.
unsigned char byte_buffer[4096];
float float_buffer[64];
char field_text[] = "field";

template <typename A>
A default_arg() {
  if constexpr (handle_of<A>::value) {
    using T = typename handle_of<A>::type;
    if constexpr (has_kind<T>::value)
      return Kind<T>::make(nullptr);
    else
      return nullptr;
  } else if constexpr (std::is_same_v<A, std::string>) {
    return std::string();
  } else if constexpr (std::is_same_v<A, unsigned char*>) {
    return byte_buffer;
  } else if constexpr (std::is_same_v<A, float*>) {
    return float_buffer;
  } else if constexpr (std::is_same_v<A, const char*>) {
    return field_text;
  } else {
    return A{};
  }
}

template <typename R>
bool same_result(const R& a, const R& b) {
  if constexpr (handle_of<R>::value || std::is_pointer_v<R>)
    return (a == nullptr) == (b == nullptr);
  else if constexpr (std::is_floating_point_v<R>)
    return a == b || (std::isnan(a) && std::isnan(b));
  else
    return a == b;
}

struct Case {
  std::string name;
  std::function<::testing::AssertionResult(Road)> run;
  std::function<bool(Road)> has;
};

// A handle of kind T freed by the road, and the object made after it at the same address if the
// allocator gave one.
template <typename T>
struct Freed {
  std::shared_ptr<T> dead;
  std::shared_ptr<T> reuser;
  std::vector<unsigned char> bytes;  // the reuser's core object before the command
  const void* core = nullptr;

  explicit Freed(Road road) {
    using K = Kind<T>;
    std::function<void()> free_parent;
    if constexpr (requires { K::make_under_parent(); }) {
      if (road == kParentFree)
        std::tie(dead, free_parent) = K::make_under_parent();
      else
        dead = K::make(nullptr);
    } else {
      Ent parent = road == kParentFree ? Ent(CreatePivot()) : nullptr;
      free_parent = [parent] { FreeEntity(parent); };
      make_plain(road, parent);
    }
    // A kind made with an owner (a shadow's caster, a stage's material) makes the owners of the
    // new objects before the free, so that their allocations do not take the freed address.
    std::function<std::shared_ptr<T>()> make_next = [] { return K::make(nullptr); };
    if constexpr (requires { K::reuser_maker(); }) make_next = K::reuser_maker();
    const void* address = core_of(dead);
    if (road == kOwnFree) K::free_own(dead);
    if (road == kParentFree) free_parent();
    if (road == kClearWorld) {
      const int f = K::clear_flags();
      ClearWorld(f & 1, (f >> 1) & 1, (f >> 2) & 1);
    }
    for (int tries = 0; tries < 8 && !reuser; ++tries) {
      auto b = make_next();
      if (b && static_cast<const void*>(core_of(b)) == address) reuser = b;
    }
    if (reuser) core = address;
  }
  void make_plain(Road road, const Ent& parent) {
    using K = Kind<T>;
    if constexpr (requires { K::make_own(); }) {
      dead = road == kOwnFree ? K::make_own() : K::make(parent);
    } else {
      dead = K::make(parent);
    }
  }
  // An entity's bytes change with the bookkeeping of entities made after it, so an entity is
  // watched through what the program sees of it; any other object byte by byte.
  std::vector<unsigned char> state() const {
    if constexpr (std::is_base_of_v<TEntity, T>) {
      const std::string seen = std::to_string(EntityX(reuser, 1)) + " " + std::to_string(EntityY(reuser, 1)) + " " +
                               std::to_string(EntityZ(reuser, 1)) + " " + std::to_string(EntityPitch(reuser, 1)) +
                               " " + std::to_string(EntityYaw(reuser, 1)) + " " + std::to_string(EntityRoll(reuser, 1)) +
                               " " + std::to_string(EntityScaleX(reuser, 1)) + " " + EntityName(reuser) + " " +
                               std::to_string(CountChildren(reuser)) + " " + std::to_string(reuser->Hidden()) + " " +
                               std::to_string(GetEntityType(reuser)) + " " + (GetParent(reuser) ? "parent" : "top");
      return {seen.begin(), seen.end()};
    } else {
      const auto* p = static_cast<const unsigned char*>(core);
      return {p, p + sizeof(typename Kind<T>::Core)};
    }
  }
  void snapshot() {
    if (reuser) bytes = state();
  }
  bool unchanged() const { return !reuser || state() == bytes; }
};

template <typename R, typename... P, std::size_t... I>
void add_cases(std::vector<Case>& cases, const char* name, R (*f)(P...), std::index_sequence<I...>) {
  auto one = [&](auto index) {
    constexpr std::size_t k = decltype(index)::value;
    using A = std::decay_t<std::tuple_element_t<k, std::tuple<P...>>>;
    if constexpr (handle_of<A>::value) {
      using T = typename handle_of<A>::type;
      if constexpr (has_kind<T>::value) {
        Case c;
        c.name = std::string(name) + " argument " + std::to_string(k + 1);
        c.has = [](Road r) { return Kind<T>::has(r); };
        c.run = [f](Road road) -> ::testing::AssertionResult {
          // The other arguments are made before the watched bytes are read: making objects
          // changes the bookkeeping of those made before them.
          auto with = [&](const A& value, auto&& before_call) {
            auto pick = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
              using PJ = std::decay_t<std::tuple_element_t<J, std::tuple<P...>>>;
              if constexpr (J == k)
                return PJ(value);
              else
                return default_arg<PJ>();
            };
            std::tuple<std::decay_t<P>...> args{pick(std::integral_constant<std::size_t, I>{})...};
            before_call();
            if constexpr (std::is_void_v<R>) {
              std::apply(f, args);
              return 0;
            } else {
              return std::apply(f, args);
            }
          };
          const auto null_result = with(nullptr, [] {});
          Freed<T> freed(road);
          if (alive(freed.dead)) return ::testing::AssertionSuccess() << "not freed by this road";
          const auto dead_result = with(freed.dead, [&] { freed.snapshot(); });
          using Res = std::decay_t<decltype(dead_result)>;
          if (!same_result<Res>(dead_result, null_result) && !same_result<Res>(dead_result, Res{}))
            return ::testing::AssertionFailure() << "not the Null result";
          if (!freed.unchanged()) return ::testing::AssertionFailure() << "changed the object at the freed address";
          return ::testing::AssertionSuccess() << (freed.reuser ? "reused" : "not reused");
        };
        cases.push_back(std::move(c));
      }
    }
  };
  (one(std::integral_constant<std::size_t, I>{}), ...);
}

template <typename R, typename... P>
void add(std::vector<Case>& cases, const char* name, R (*f)(P...)) {
  add_cases(cases, name, f, std::index_sequence_for<P...>{});
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  add(cases, "CreatePivot", &CreatePivot);
  add(cases, "CreateBone", &CreateBone);
  add(cases, "NewBoneKeys", &NewBoneKeys);
  add(cases, "CopyEntity", &CopyEntity);
  add(cases, "FreeEntity", &FreeEntity);
  add(cases, "PositionEntity", &PositionEntity);
  add(cases, "MoveEntity", &MoveEntity);
  add(cases, "TranslateEntity", &TranslateEntity);
  add(cases, "RotateEntity", &RotateEntity);
  add(cases, "TurnEntity", &TurnEntity);
  add(cases, "ScaleEntity", &ScaleEntity);
  add(cases, "PointEntity", &PointEntity);
  add(cases, "AlignToVector", &AlignToVector);
  add(cases, "EntityParent", &EntityParent);
  add(cases, "GetParent", &GetParent);
  add(cases, "CountChildren", &CountChildren);
  add(cases, "GetChild", &GetChild);
  add(cases, "FindChild", &FindChild);
  add(cases, "EntityX", &EntityX);
  add(cases, "EntityY", &EntityY);
  add(cases, "EntityZ", &EntityZ);
  add(cases, "EntityPitch", &EntityPitch);
  add(cases, "EntityYaw", &EntityYaw);
  add(cases, "EntityRoll", &EntityRoll);
  add(cases, "EntityScaleX", &EntityScaleX);
  add(cases, "EntityScaleY", &EntityScaleY);
  add(cases, "EntityScaleZ", &EntityScaleZ);
  add(cases, "EntityDistance", &EntityDistance);
  add(cases, "DeltaPitch", &DeltaPitch);
  add(cases, "DeltaYaw", &DeltaYaw);
  add(cases, "GetMatElement", &GetMatElement);
  add(cases, "EntityMatrix", &EntityMatrix);
  add(cases, "TFormPoint", &TFormPoint);
  add(cases, "TFormVector", &TFormVector);
  add(cases, "TFormNormal", &TFormNormal);
  add(cases, "EntityName", &EntityName);
  add(cases, "EntityClass", &EntityClass);
  add(cases, "NameEntity", &NameEntity);
  add(cases, "ShowEntity", &ShowEntity);
  add(cases, "HideEntity", &HideEntity);
  add(cases, "EntityColor", &EntityColor);
  add(cases, "EntityAlpha", &EntityAlpha);
  add(cases, "EntityShininess", &EntityShininess);
  add(cases, "EntityBlend", &EntityBlend);
  add(cases, "EntityFX", &EntityFX);
  add(cases, "EntityOrder", &EntityOrder);
  add(cases, "EntityTexture", &EntityTexture);
  add(cases, "PaintEntity", &PaintEntity);
  add(cases, "GetEntityBrush", &GetEntityBrush);
  add(cases, "MeshCullRadius", &MeshCullRadius);
  add(cases, "Animate", &Animate);
  add(cases, "SetAnimTime", &SetAnimTime);
  add(cases, "SetAnimKey", &SetAnimKey);
  add(cases, "AddAnimSeq", &AddAnimSeq);
  add(cases, "ExtractAnimSeq", &ExtractAnimSeq);
  add(cases, "LoadAnimSeq", &LoadAnimSeq);
  add(cases, "Animating", &Animating);
  add(cases, "AnimSeq", &AnimSeq);
  add(cases, "AnimLength", &AnimLength);
  add(cases, "AnimTime", &AnimTime);
  add(cases, "EntityType", &EntityType);
  add(cases, "GetEntityType", &GetEntityType);
  add(cases, "EntityRadius", &EntityRadius);
  add(cases, "EntityBox", &EntityBox);
  add(cases, "ResetEntity", &ResetEntity);
  add(cases, "EntityCollided", &EntityCollided);
  add(cases, "CountCollisions", &CountCollisions);
  add(cases, "CollisionX", &CollisionX);
  add(cases, "CollisionY", &CollisionY);
  add(cases, "CollisionZ", &CollisionZ);
  add(cases, "CollisionNX", &CollisionNX);
  add(cases, "CollisionNY", &CollisionNY);
  add(cases, "CollisionNZ", &CollisionNZ);
  add(cases, "CollisionTime", &CollisionTime);
  add(cases, "CollisionEntity", &CollisionEntity);
  add(cases, "CollisionSurface", &CollisionSurface);
  add(cases, "CollisionTriangle", &CollisionTriangle);
  add(cases, "CollideWith", &CollideWith);
  add(cases, "EntityPickMode", &EntityPickMode);
  add(cases, "EntityPick", &EntityPick);
  add(cases, "CameraPick", &CameraPick);
  add(cases, "EntityVisible", &EntityVisible);
  add(cases, "CreateMesh", &CreateMesh);
  add(cases, "CreateCube", &CreateCube);
  add(cases, "CreateQuad", &CreateQuad);
  add(cases, "CreateSphere", &CreateSphere);
  add(cases, "CreateCylinder", &CreateCylinder);
  add(cases, "CreateCone", &CreateCone);
  add(cases, "CreatePlane", &CreatePlane);
  add(cases, "MeshCSG", &MeshCSG);
  add(cases, "CopyMesh", &CopyMesh);
  add(cases, "RepeatMesh", &RepeatMesh);
  add(cases, "AddMesh", &AddMesh);
  add(cases, "FlipMesh", &FlipMesh);
  add(cases, "PaintMesh", &PaintMesh);
  add(cases, "FitMesh", &FitMesh);
  add(cases, "ScaleMesh", &ScaleMesh);
  add(cases, "RotateMesh", &RotateMesh);
  add(cases, "PositionMesh", &PositionMesh);
  add(cases, "UpdateNormals", &UpdateNormals);
  add(cases, "LightMesh", &LightMesh);
  add(cases, "SkinMesh", &SkinMesh);
  add(cases, "PositionAnimMesh", &PositionAnimMesh);
  add(cases, "RotateAnimMesh", &RotateAnimMesh);
  add(cases, "ScaleAnimMesh", &ScaleAnimMesh);
  add(cases, "CountSurfaces", &CountSurfaces);
  add(cases, "GetSurface", &GetSurface);
  add(cases, "FindSurface", &FindSurface);
  add(cases, "MeshWidth", &MeshWidth);
  add(cases, "MeshHeight", &MeshHeight);
  add(cases, "MeshDepth", &MeshDepth);
  add(cases, "MeshesIntersect", &MeshesIntersect);
  add(cases, "CreateSurface", &CreateSurface);
  add(cases, "CopySurface", &CopySurface);
  add(cases, "FreeSurface", &FreeSurface);
  add(cases, "ClearSurface", &ClearSurface);
  add(cases, "PaintSurface", &PaintSurface);
  add(cases, "GetSurfaceBrush", &GetSurfaceBrush);
  add(cases, "AddVertex", &AddVertex);
  add(cases, "AddTriangle", &AddTriangle);
  add(cases, "CountVertices", &CountVertices);
  add(cases, "CountTriangles", &CountTriangles);
  add(cases, "TriangleVertex", &TriangleVertex);
  add(cases, "VertexCoords", &VertexCoords);
  add(cases, "VertexNormal", &VertexNormal);
  add(cases, "VertexColor", &VertexColor);
  add(cases, "VertexTexCoords", &VertexTexCoords);
  add(cases, "UpdateTexCoords", &UpdateTexCoords);
  add(cases, "VertexX", &VertexX);
  add(cases, "VertexY", &VertexY);
  add(cases, "VertexZ", &VertexZ);
  add(cases, "VertexNX", &VertexNX);
  add(cases, "VertexNY", &VertexNY);
  add(cases, "VertexNZ", &VertexNZ);
  add(cases, "VertexRed", &VertexRed);
  add(cases, "VertexGreen", &VertexGreen);
  add(cases, "VertexBlue", &VertexBlue);
  add(cases, "VertexAlpha", &VertexAlpha);
  add(cases, "VertexU", &VertexU);
  add(cases, "VertexV", &VertexV);
  add(cases, "VertexW", &VertexW);
  add(cases, "CopyBrush", &CopyBrush);
  add(cases, "FreeBrush", &FreeBrush);
  add(cases, "BrushColor", &BrushColor);
  add(cases, "BrushAlpha", &BrushAlpha);
  add(cases, "BrushShininess", &BrushShininess);
  add(cases, "BrushBlend", &BrushBlend);
  add(cases, "BrushFX", &BrushFX);
  add(cases, "BrushTexture", &BrushTexture);
  add(cases, "GetBrushTexture", &GetBrushTexture);
  add(cases, "BrushGLColor", &BrushGLColor);
  add(cases, "BrushGLBlendFunc", &BrushGLBlendFunc);
  add(cases, "LoadTexture", &LoadTexture);
  add(cases, "LoadAnimTexture", &LoadAnimTexture);
  add(cases, "CopyTexture", &CopyTexture);
  add(cases, "FreeTexture", &FreeTexture);
  add(cases, "TextureName", &TextureName);
  add(cases, "TextureWidth", &TextureWidth);
  add(cases, "TextureHeight", &TextureHeight);
  add(cases, "TextureFlags", &TextureFlags);
  add(cases, "TextureBlend", &TextureBlend);
  add(cases, "TextureCoords", &TextureCoords);
  add(cases, "ScaleTexture", &ScaleTexture);
  add(cases, "PositionTexture", &PositionTexture);
  add(cases, "RotateTexture", &RotateTexture);
  add(cases, "TextureAnIsotropic", &TextureAnIsotropic);
  add(cases, "TextureMultitex", &TextureMultitex);
  add(cases, "TextureGLTexEnvi", &TextureGLTexEnvi);
  add(cases, "TextureGLTexEnvf", &TextureGLTexEnvf);
  add(cases, "SetCubeFace", &SetCubeFace);
  add(cases, "SetCubeMode", &SetCubeMode);
  add(cases, "BufferToTex", &BufferToTex);
  add(cases, "TexToBuffer", &TexToBuffer);
  add(cases, "BackBufferToTex", &BackBufferToTex);
  add(cases, "CameraToTex", &CameraToTex);
  add(cases, "DepthBufferToTex", &DepthBufferToTex);
  add(cases, "CreateCamera", &CreateCamera);
  add(cases, "CameraViewport", &CameraViewport);
  add(cases, "CameraClsColor", &CameraClsColor);
  add(cases, "CameraClsMode", &CameraClsMode);
  add(cases, "CameraRange", &CameraRange);
  add(cases, "CameraZoom", &CameraZoom);
  add(cases, "CameraProjMode", &CameraProjMode);
  add(cases, "CameraFogMode", &CameraFogMode);
  add(cases, "CameraFogColor", &CameraFogColor);
  add(cases, "CameraFogRange", &CameraFogRange);
  add(cases, "CameraProject", &CameraProject);
  add(cases, "EntityInView", &EntityInView);
  add(cases, "CameraProjMatrix", &CameraProjMatrix);
  add(cases, "CreateLight", &CreateLight);
  add(cases, "LightColor", &LightColor);
  add(cases, "LightRange", &LightRange);
  add(cases, "LightConeAngles", &LightConeAngles);
  add(cases, "CreateSprite", &CreateSprite);
  add(cases, "LoadSprite", &LoadSprite);
  add(cases, "RotateSprite", &RotateSprite);
  add(cases, "ScaleSprite", &ScaleSprite);
  add(cases, "HandleSprite", &HandleSprite);
  add(cases, "SpriteViewMode", &SpriteViewMode);
  add(cases, "SpriteRenderMode", &SpriteRenderMode);
  add(cases, "CreateVoxelSprite", &CreateVoxelSprite);
  add(cases, "VoxelSpriteMaterial", &VoxelSpriteMaterial);
  add(cases, "CreateTerrain", &CreateTerrain);
  add(cases, "LoadTerrain", &LoadTerrain);
  add(cases, "ModifyTerrain", &ModifyTerrain);
  add(cases, "TerrainHeight", &TerrainHeight);
  add(cases, "TerrainX", &TerrainX);
  add(cases, "TerrainY", &TerrainY);
  add(cases, "TerrainZ", &TerrainZ);
  add(cases, "TerrainDetail", &TerrainDetail);
  add(cases, "TerrainScaleTexCoords", &TerrainScaleTexCoords);
  add(cases, "TerrainCountTriangles", &TerrainCountTriangles);
  add(cases, "TerrainCountVertices", &TerrainCountVertices);
  add(cases, "TerrainUpdateNormals", &TerrainUpdateNormals);
  add(cases, "UpdateTerrain", &UpdateTerrain);
  add(cases, "CreateGeosphere", &CreateGeosphere);
  add(cases, "LoadGeosphere", &LoadGeosphere);
  add(cases, "ModifyGeosphere", &ModifyGeosphere);
  add(cases, "GeosphereHeight", &GeosphereHeight);
  add(cases, "CreateOcTree", &CreateOcTree);
  add(cases, "OctreeBlock", &OctreeBlock);
  add(cases, "OctreeMesh", &OctreeMesh);
  add(cases, "CreateShadow", &CreateShadow);
  add(cases, "FreeShadow", &FreeShadow);
  add(cases, "ResetShadow", &ResetShadow);
  add(cases, "UseStencil", &UseStencil);
  add(cases, "StencilAlpha", &StencilAlpha);
  add(cases, "StencilClsColor", &StencilClsColor);
  add(cases, "StencilClsMode", &StencilClsMode);
  add(cases, "StencilMesh", &StencilMesh);
  add(cases, "StencilMode", &StencilMode);
  add(cases, "FreeStencil", &FreeStencil);
  add(cases, "CreatePostFX", &CreatePostFX);
  add(cases, "AddRenderTarget", &AddRenderTarget);
  add(cases, "PostFXShader", &PostFXShader);
  add(cases, "PostFXShaderPass", &PostFXShaderPass);
  add(cases, "PostFXBuffer", &PostFXBuffer);
  add(cases, "PostFXTexture", &PostFXTexture);
  add(cases, "PostFXFunction", &PostFXFunction);
  add(cases, "ActionMoveBy", &ActionMoveBy);
  add(cases, "ActionTurnBy", &ActionTurnBy);
  add(cases, "ActionVelocity", &ActionVelocity);
  add(cases, "ActionMoveTo", &ActionMoveTo);
  add(cases, "ActionTurnTo", &ActionTurnTo);
  add(cases, "ActionScaleTo", &ActionScaleTo);
  add(cases, "ActionFadeTo", &ActionFadeTo);
  add(cases, "ActionTintTo", &ActionTintTo);
  add(cases, "ActionTrackPoint", &ActionTrackPoint);
  add(cases, "ActionTrackDistance", &ActionTrackDistance);
  add(cases, "ActionInertia", &ActionInertia);
  add(cases, "AppendAction", &AppendAction);
  add(cases, "FreeAction", &FreeAction);
  add(cases, "EndAction", &EndAction);
  add(cases, "CreateConstraint", &CreateConstraint);
  add(cases, "CreateRigidBody", &CreateRigidBody);
  add(cases, "FreeShader", &FreeShader);
  add(cases, "LinkShader", &LinkShader);
  add(cases, "GetShaderProgram", &GetShaderProgram);
  add(cases, "CreateVertShader", &CreateVertShader);
  add(cases, "CreateFragShader", &CreateFragShader);
  add(cases, "CreateVertShaderString", &CreateVertShaderString);
  add(cases, "CreateFragShaderString", &CreateFragShaderString);
  add(cases, "AttachVertShader", &AttachVertShader);
  add(cases, "AttachFragShader", &AttachFragShader);
  add(cases, "DeleteVertShader", &DeleteVertShader);
  add(cases, "DeleteFragShader", &DeleteFragShader);
  add(cases, "ShadeSurface", &ShadeSurface);
  add(cases, "ShadeMesh", &ShadeMesh);
  add(cases, "ShadeEntity", &ShadeEntity);
  add(cases, "AmbientShader", &AmbientShader);
  add(cases, "ShaderTexture", &ShaderTexture);
  add(cases, "ShaderMaterial", &ShaderMaterial);
  add(cases, "SetFloat", &SetFloat);
  add(cases, "SetFloat2", &SetFloat2);
  add(cases, "SetFloat3", &SetFloat3);
  add(cases, "SetFloat4", &SetFloat4);
  add(cases, "SetInteger", &SetInteger);
  add(cases, "SetInteger2", &SetInteger2);
  add(cases, "SetInteger3", &SetInteger3);
  add(cases, "SetInteger4", &SetInteger4);
  add(cases, "UseFloat", &UseFloat);
  add(cases, "UseFloat2", &UseFloat2);
  add(cases, "UseFloat3", &UseFloat3);
  add(cases, "UseFloat4", &UseFloat4);
  add(cases, "UseInteger", &UseInteger);
  add(cases, "UseInteger2", &UseInteger2);
  add(cases, "UseInteger3", &UseInteger3);
  add(cases, "UseInteger4", &UseInteger4);
  add(cases, "UseSurface", &UseSurface);
  add(cases, "UseMatrix", &UseMatrix);
  add(cases, "UseEntity", &UseEntity);
  add(cases, "ShaderFunction", &ShaderFunction);
  add(cases, "GetString", static_cast<std::string(*)(const std::shared_ptr<TBrush>&, const char*)>(&GetString));
  add(cases, "GetString", static_cast<std::string(*)(const Ent&, const char*)>(&GetString));
  add(cases, "GetString", static_cast<std::string(*)(const Tex&, const char*)>(&GetString));
  add(cases, "SetString", static_cast<std::string(*)(const std::shared_ptr<TBrush>&, const char*, const std::string&)>(&SetString));
  add(cases, "SetString", static_cast<std::string(*)(const Ent&, const char*, const std::string&)>(&SetString));
  add(cases, "SetString", static_cast<std::string(*)(const Tex&, const char*, const std::string&)>(&SetString));
  add(cases, "CreateParticleEmitter", &CreateParticleEmitter);
  add(cases, "EmitterVector", &EmitterVector);
  add(cases, "EmitterRate", &EmitterRate);
  add(cases, "EmitterParticleLife", &EmitterParticleLife);
  add(cases, "EmitterParticleFunction", &EmitterParticleFunction);
  add(cases, "EmitterParticleSpeed", &EmitterParticleSpeed);
  add(cases, "EmitterVariance", &EmitterVariance);
  add(cases, "EmitterParticleAlpha", &EmitterParticleAlpha);
  add(cases, "EmitterParticleScale", &EmitterParticleScale);
  add(cases, "EmitterParticleColor", &EmitterParticleColor);
  add(cases, "EmitterParticleRotate", &EmitterParticleRotate);
  add(cases, "ParticleColor", &ParticleColor);
  add(cases, "ParticleVector", &ParticleVector);
  add(cases, "ParticleTrail", &ParticleTrail);
  add(cases, "CreateBlob", &CreateBlob);
  add(cases, "FluidArray", &FluidArray);
  add(cases, "FluidFunction", &FluidFunction);
  add(cases, "FluidThreshold", &FluidThreshold);
  add(cases, "EntityListRemove", &EntityListRemove);
  add(cases, "MeshSurfaceListAdd", &MeshSurfaceListAdd);
  add(cases, "LoadAnimMesh", &LoadAnimMesh);
  add(cases, "LoadMesh", &LoadMesh);
  add(cases, "LoadMD2", &LoadMD2);
  return cases;
}

// Materials, stencils and textures need a GL context.
class FreedHandleTable : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
  }
};

TEST_F(FreedHandleTable, EveryCommandTakesAFreedHandleAsNull) {
  const std::vector<Case> cases = all_cases();
  ASSERT_GT(cases.size(), 300u);
  int reused = 0, runs = 0, not_freed = 0;
  for (const Case& c : cases)
    for (Road road : {kOwnFree, kParentFree, kClearWorld}) {
      if (!c.has(road)) continue;
      const ::testing::AssertionResult result = c.run(road);
      EXPECT_TRUE(result) << c.name << ", freed by its " << road_name(road);
      ++runs;
      if (std::string(result.message()) == "reused") ++reused;
      if (std::string(result.message()) == "not freed by this road") ++not_freed;
      for (const auto& free : cleanups) free();
      cleanups.clear();
      ClearWorld(1, 1, 1);
    }
  // The plain build's allocator hands the freed address on at once; the sanitizers' never does,
  // and there a read of the freed object is the failure.
  RecordProperty("runs", runs);
  RecordProperty("reused", reused);
  RecordProperty("not_freed", not_freed);
}

}  // namespace

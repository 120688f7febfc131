// Handles freed by each road (their own free, their owner's free, ClearWorld) for every handle kind,
// with the object made after the free at the same address when the allocator gives one, and the
// values a sweep passes for the parameters not under test.
#pragma once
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

#include <gtest/gtest.h>

#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/shader_object.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/motion/action.h"
#include "engine/core/motion/bone.h"
#include "engine/core/motion/particles.h"
#include "engine/core/motion/physics.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/light.h"
#include "engine/core/render/postfx.h"
#include "engine/core/render/shadow.h"
#include "engine/core/render/sprite.h"
#include "engine/core/render/stencil.h"
#include "engine/core/scene/maths.h"
#include "engine/core/scene/pivot.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/geosphere.h"
#include "engine/core/special/octree.h"
#include "engine/core/special/terrain.h"
#include "engine/core/special/voxel_sprite.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"

namespace freedtest {

enum Road { kOwnFree, kParentFree, kClearWorld };

// Frees of what a case made that ClearWorld leaves (textures made blank, materials, stencils).
inline std::vector<std::function<void()>> cleanups;
template <typename H, typename F>
H kept_for_cleanup(H h, F free) {
  cleanups.push_back([h, free] { free(h); });
  return h;
}
inline const char* road_name(Road r) { return r == kOwnFree ? "own free" : r == kParentFree ? "parent's free" : "ClearWorld"; }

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

template <>
struct Kind<TPivot> : EntityKind<TPivot, Pivot> {
  static std::shared_ptr<TPivot> make(const Ent& parent) { return TPivot::CreatePivot(parent); }
};
template <>
struct Kind<TBone> : EntityKind<TBone, Bone> {
  static std::shared_ptr<TBone> make(const Ent& parent) { return CreateBone(CreateMesh(parent)); }
};
template <>
struct Kind<TBlob> : EntityKind<TBlob, Blob> {
  static std::shared_ptr<TBlob> make(const Ent& parent) { return CreateBlob(CreateFluid(), 1, parent); }
};
// A bone's key record goes with the bone.
template <>
struct Kind<TAnimationKeys> {
  using Core = AnimationKeys;
  static bool has(Road r) { return r != kOwnFree; }
  static std::shared_ptr<TAnimationKeys> make(const Ent& parent) { return NewBoneKeys(Kind<TBone>::make(parent)); }
  static void free_own(const std::shared_ptr<TAnimationKeys>&) {}
  static int clear_flags() { return 1; }
};
// A member matrix goes with its entity.
template <>
struct Kind<TMatPtr> {
  using Core = Matrix;
  static bool has(Road r) { return r != kOwnFree; }
  static std::shared_ptr<TMatPtr> make(const Ent& parent) { return CreatePivot(parent)->mat; }
  static void free_own(const std::shared_ptr<TMatPtr>&) {}
  static int clear_flags() { return 1; }
};
// A constraint and a rigid body go with their entities.
template <>
struct Kind<TConstraint> {
  using Core = Constraint;
  static bool has(Road r) { return r != kOwnFree; }
  static std::shared_ptr<TConstraint> make(const Ent& parent) {
    return CreateConstraint(CreatePivot(parent), CreatePivot(parent), 1);
  }
  static void free_own(const std::shared_ptr<TConstraint>&) {}
  static int clear_flags() { return 1; }
};
template <>
struct Kind<TRigidBody> {
  using Core = RigidBody;
  static bool has(Road r) { return r != kOwnFree; }
  static std::shared_ptr<TRigidBody> make(const Ent& parent) {
    return CreateRigidBody(CreatePivot(parent), CreatePivot(parent), CreatePivot(parent), CreatePivot(parent),
                           CreatePivot(parent));
  }
  static void free_own(const std::shared_ptr<TRigidBody>&) {}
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
inline unsigned char byte_buffer[4096];
inline float float_buffer[64];
inline char field_text[] = "field";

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

template <typename R, typename... P>
struct Signature {};

// One case for each handle parameter of f (called with the values P), of the kinds the sweep can
// free; a member's receiver is its first parameter.
template <typename R, typename... P, typename F, std::size_t... I>
void add_cases(std::vector<Case>& cases, const std::string& name, F f, Signature<R, P...>, std::index_sequence<I...>,
               bool member) {
  [[maybe_unused]] auto one = [&](auto index) {
    constexpr std::size_t k = decltype(index)::value;
    using A = std::decay_t<std::tuple_element_t<k, std::tuple<P...>>>;
    if constexpr (handle_of<A>::value) {
      using T = typename handle_of<A>::type;
      if constexpr (has_kind<T>::value) {
        Case c;
        c.name = member && k == 0 ? name + " receiver" : name + " argument " + std::to_string(member ? k : k + 1);
        c.has = [](Road r) { return Kind<T>::has(r); };
        c.run = [f, member](Road road) -> ::testing::AssertionResult {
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
          // A member that does not read its receiver gives what it gives for a live one.
          const auto live_result =
              member && k == 0 && !std::is_void_v<R> ? with(Kind<T>::make(nullptr), [] {}) : null_result;
          Freed<T> freed(road);
          if (alive(freed.dead)) return ::testing::AssertionSuccess() << "not freed by this road";
          const auto dead_result = with(freed.dead, [&] { freed.snapshot(); });
          using Res = std::decay_t<decltype(dead_result)>;
          if (!same_result<Res>(dead_result, null_result) && !same_result<Res>(dead_result, Res{}) &&
              !same_result<Res>(dead_result, live_result))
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

// The sweeps' fixture: materials, stencils and textures need a GL context.
class Sweep : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
  }

  // Runs every case by each road it has, the world cleared after each; the counts go into the
  // test's record.
  void RunEveryRoad(const std::vector<Case>& cases) {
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
    RecordProperty("cases", static_cast<int>(cases.size()));
    RecordProperty("runs", runs);
    RecordProperty("reused", reused);
    RecordProperty("not_freed", not_freed);
  }
};

}  // namespace freedtest

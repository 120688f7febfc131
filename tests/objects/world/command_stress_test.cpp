// Random command sequences over fixed seeds, as a program makes them through tarnel.h: objects made,
// changed, listed and freed (by the commands and by the flat interface), from the program and from
// the callbacks inside UpdateWorld and RenderWorld (a material's, a post effect's, a particle's, a
// fluid's density), which also call the world commands. After each seed the world is cleared and
// checked empty, and the resident memory must not grow from seed to seed. Under the sanitizers a
// read of freed memory, a double free or a leak fails the run.
// TARNEL_STRESS_SEEDS (a count from TARNEL_STRESS_FIRST_SEED), TARNEL_STRESS_STEPS and
// TARNEL_STRESS_CHECK_EVERY (commands between mirror checks, made with TARNEL_STRESS_MIRRORS set)
// widen or narrow a run by hand; TARNEL_STRESS_ECHO prints each command as it runs, and
// TARNEL_STRESS_MEMORY the resident memory and the heap in use after each seed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/flat/accessors.h"
#include "engine/core/material/brush.h"
#include "engine/core/material/shader.h"
#include "engine/core/material/texture.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/render/camera.h"
#include "engine/core/render/sprite.h"
#include "engine/core/scene/entity.h"
#include "engine/core/scene/kept_blocks.h"
#include "engine/objects/registry/core_object.h"
#include "tests/objects/render/render_handles_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARNEL_STRESS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNEL_STRESS_UNDER_ASAN 1
#endif
#endif

namespace {

// Command kinds that reached faults once. The last reaches a fault not mended yet (a surface made on
// a sprite lives in the quad every sprite shares, which no free deletes) and runs only when named
// in TARNEL_STRESS_REACH (each name followed by a comma).
struct Reach {
  bool cameras_made_in_draw = true;       // a draw's callback making cameras or lights
  bool surfaces_changed_in_draw = true;   // a draw's callback changing the surface being drawn
  bool actions = true;                    // actions, ended and freed with their entities
  bool frees_in_camera_to_tex = true;     // a callback inside CameraToTex freeing what it draws
  bool surfaces_made_on_sprites = false;  // CreateSurface and mesh commands on a sprite: its free keeps them
};

Reach reach_from_env() {
  const char* text = std::getenv("TARNEL_STRESS_REACH");
  Reach r;
  r.surfaces_made_on_sprites = text && std::string(text).find("surfaces_made_on_sprites,") != std::string::npos;
  return r;
}

int env_count(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// TARNEL_STRESS_SKIP: command kinds left out of a run by hand, each name followed by a comma.
bool skipped(const std::string& name) {
  static const std::string list = std::getenv("TARNEL_STRESS_SKIP") ? std::getenv("TARNEL_STRESS_SKIP") : "";
  return !list.empty() && list.find(name + ",") != std::string::npos;
}

class Stress;
Stress* running = nullptr;  // the run the callbacks act on
int callback_depth = 0;

class Stress {
 public:
  Stress(unsigned seed, Reach reach, std::string image) : rng_(seed), reach_(reach), image_(std::move(image)) {}

  std::mt19937 rng_;
  Reach reach_;
  std::string image_;  // a strip of two 4 x 4 frames, for the texture loads
  std::vector<Ent> ents;
  std::vector<SurfH> surfs;
  std::vector<std::shared_ptr<TBrush>> brushes;
  std::vector<Tex> texes;
  std::vector<ShaderH> shaders;
  std::vector<PostFXH> effects;
  std::vector<std::shared_ptr<TCamera>> cams;
  std::vector<ActionH> actions;
  bool in_draw = false;
  bool in_camera_to_tex = false;
  long commands = 0;

  int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float num(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

  // A handle from a pool, sometimes one freed since, sometimes Null.
  template <class H>
  H pick(const std::vector<H>& pool) {
    if (pool.empty() || chance(5)) return nullptr;
    return pool[static_cast<std::size_t>(below(static_cast<int>(pool.size())))];
  }
  Ent ent() { return pick(ents); }
  template <class T>
  std::shared_ptr<T> ent_as() {
    for (int tries = 0; tries < 6; ++tries)
      if (auto h = std::dynamic_pointer_cast<T>(ent())) return h;
    return nullptr;
  }
  // A sprite's geometry is the quad every sprite shares, which mesh commands change for all of
  // them and no free puts back: the stress leaves it alone with the rest of that fault
  // (Reach::surfaces_made_on_sprites).
  MeshH mesh() {
    MeshH m = ent_as<TMesh>();
    return std::dynamic_pointer_cast<TSprite>(m) && !reach_.surfaces_made_on_sprites ? nullptr : m;
  }
  SurfH surf() {
    if (chance(40))
      if (MeshH m = mesh(); alive(m) && CountSurfaces(m) > 0) return GetSurface(m, 1 + below(CountSurfaces(m)));
    return pick(surfs);
  }
  Ent parent() { return chance(40) ? nullptr : ent(); }
  void keep(const Ent& e) {
    if (e) ents.push_back(e);
  }
  // The sprites' quad (a picked sprite's surface) is left alone with the rest of that fault.
  void keep_surf(const SurfH& s) {
    if (s && (reach_.surfaces_made_on_sprites || core_of(s.get()) != Sprite::quad_surface)) surfs.push_back(s);
  }

  // Drops dead handles now and then, so that the pools stay small.
  void prune() {
    std::erase_if(ents, [](const Ent& e) { return !alive(e); });
    std::erase_if(surfs, [](const SurfH& s) { return !alive(s); });
    std::erase_if(brushes, [](const auto& b) { return !alive(b); });
    std::erase_if(texes, [](const Tex& t) { return !alive(t); });
    std::erase_if(shaders, [](const ShaderH& s) { return !alive(s); });
    std::erase_if(effects, [](const PostFXH& f) { return !alive(f); });
    std::erase_if(cams, [](const auto& c) { return !alive(c); });
    std::erase_if(actions, [](const ActionH& a) { return !alive(a); });
  }
  int live_cameras() {
    int n = 0;
    for (const auto& c : cams) n += alive(c) ? 1 : 0;
    return n;
  }

  struct Kind {
    const char* name;
    std::function<void(Stress&)> run;
    bool in_callbacks;  // also run from inside UpdateWorld and RenderWorld
  };
  static const std::vector<Kind>& kinds();

  void step(bool from_callback) {
    const auto& all = kinds();
    for (int tries = 0; tries < 20; ++tries) {
      const Kind& k = all[static_cast<std::size_t>(below(static_cast<int>(all.size())))];
      if (from_callback && !k.in_callbacks) continue;
      if (skipped(k.name)) continue;
      trace.push_back(k.name);
      if (trace.size() > 24) trace.erase(trace.begin());
      ++commands;
      if (echo) std::fprintf(stderr, "%s%s\n", from_callback ? "  in callback: " : "", k.name);
      k.run(*this);
      return;
    }
  }
  std::vector<std::string> trace;  // the last commands, printed when a check fails
  const bool echo = std::getenv("TARNEL_STRESS_ECHO") != nullptr;  // every command on stderr
};

void draw_callback() {
  if (!running || callback_depth > 0) return;
  ++callback_depth;
  running->in_draw = true;
  for (int i = 0, n = 1 + running->below(3); i < n; ++i) running->step(true);
  running->in_draw = false;
  --callback_depth;
}

// A fluid's density is asked for at every lattice point of its draw: now and then it acts.
float density_callback(float x, float y, float z) {
  if (running && callback_depth == 0 && running->below(3000) == 0) draw_callback();
  return 1.0f / (x * x + y * y + (z - 5) * (z - 5) + 1.0f);
}

int particle_callback(Entity*, int) {
  if (running && callback_depth == 0 && running->chance(10)) {
    ++callback_depth;
    running->step(true);
    --callback_depth;
  }
  return 0;
}

// The flat frees take the core object of a live handle (a dead one's is gone).
template <class H>
auto* live_core(const H& h) {
  return alive(h) ? core_of(h.get()) : nullptr;
}

// Making objects from inside a draw: cameras and lights only where their area allows it.
bool may_make_view(Stress& s) {
  if (s.live_cameras() >= 3) return false;
  return !s.in_draw || s.reach_.cameras_made_in_draw;
}
bool may_change_drawn_surface(Stress& s) { return !s.in_draw || s.reach_.surfaces_changed_in_draw; }
bool may_free(Stress& s) { return !s.in_camera_to_tex || s.reach_.frees_in_camera_to_tex; }

const std::vector<Stress::Kind>& Stress::kinds() {
  using S = Stress;
  static const std::vector<Kind> table = {
      // Making entities.
      {"CreatePivot", [](S& s) { s.keep(CreatePivot(s.parent())); }, true},
      {"CreateCube", [](S& s) { s.keep(CreateCube(s.parent())); }, true},
      {"CreateSphere", [](S& s) { s.keep(CreateSphere(3 + s.below(8), s.parent())); }, true},
      {"CreateCylinder", [](S& s) { s.keep(CreateCylinder(3 + s.below(6), s.below(2), s.parent())); }, true},
      {"CreateCone", [](S& s) { s.keep(CreateCone(3 + s.below(6), s.below(2), s.parent())); }, true},
      {"CreateQuad", [](S& s) { s.keep(CreateQuad(s.parent())); }, true},
      {"CreateMesh", [](S& s) { s.keep(CreateMesh(s.parent())); }, true},
      {"NewMesh", [](S& s) { s.keep(NewMesh()); }, true},
      {"NewBone", [](S& s) { s.keep(NewBone()); }, true},
      {"NewSprite", [](S& s) { s.keep(NewSprite()); }, true},
      {"CreateSprite", [](S& s) { s.keep(CreateSprite(s.parent())); }, true},
      {"CreateBone", [](S& s) { s.keep(CreateBone(s.mesh(), s.parent())); }, true},
      {"CreateCamera",
       [](S& s) {
         if (!may_make_view(s)) return;
         auto cam = CreateCamera(s.parent());
         CameraViewport(cam, 0, 0, 64, 64);
         s.cams.push_back(cam);
         s.keep(cam);
       },
       true},
      {"CreateLight",
       [](S& s) {
         if (may_make_view(s)) s.keep(CreateLight(1 + s.below(3), s.parent()));
       },
       true},
      {"CreateTerrain", [](S& s) { s.keep(CreateTerrain(8 << s.below(2), s.parent())); }, false},
      {"CreateOcTree", [](S& s) { s.keep(CreateOcTree(10, 10, 10, s.parent())); }, true},
      {"CreateParticleEmitter",
       [](S& s) {
         auto particle = CreateSprite();
         HideEntity(particle);
         s.keep(particle);
         auto emitter = CreateParticleEmitter(particle, s.parent());
         EmitterRate(emitter, 1);
         EmitterParticleLife(emitter, 0, 3, 2);
         if (s.chance(50)) EmitterParticleFunction(emitter, &particle_callback);
         s.keep(emitter);
       },
       false},
      {"CreateFluid", [](S& s) { s.keep(CreateFluid()); }, true},
      {"FluidFunction", [](S& s) { FluidFunction(s.ent_as<TFluid>(), &density_callback); }, true},
      {"CreateBlob", [](S& s) { s.keep(CreateBlob(s.ent_as<TFluid>(), s.num(0.5f, 2), s.parent())); }, true},
      {"CreateVoxelSprite", [](S& s) { s.keep(CreateVoxelSprite(1 + s.below(4), s.parent())); }, true},
      {"CopyEntity", [](S& s) { s.keep(CopyEntity(s.ent(), s.parent())); }, true},
      {"CopyMesh", [](S& s) { s.keep(CopyMesh(s.mesh(), s.parent())); }, true},
      {"RepeatMesh", [](S& s) { s.keep(RepeatMesh(s.mesh(), s.parent())); }, true},
      {"AddMesh",
       [](S& s) {
         // Onto a sprite too, which takes nothing.
         MeshH a = s.mesh(), b = s.ent_as<TMesh>();
         if (a != b) AddMesh(a, b);
       },
       true},
      // Freeing.
      {"FreeEntity",
       [](S& s) {
         if (!may_free(s)) return;
         Ent e = s.ent();
         s.trace.back() += "(" + EntityClass(e) + (alive(e) && GetParent(e) ? " with parent)" : ")");
         FreeEntity(e);
       },
       true},
      {"FreeSurface", [](S& s) { FreeSurface(s.pick(s.surfs)); }, true},
      {"FreeBrush", [](S& s) { FreeBrush(s.pick(s.brushes)); }, true},
      {"FreeTexture",
       [](S& s) {
         if (may_free(s)) FreeTexture(s.pick(s.texes));
       },
       true},
      {"FreeShader",
       [](S& s) {
         if (may_free(s)) FreeShader(s.pick(s.shaders));
       },
       true},
      {"ClearWorld",
       [](S& s) {
         // From a callback the clear waits for the draw's or the update's end and is always asked
         // for, so that held clears meet what the callbacks made, copied and freed meanwhile.
         if ((callback_depth > 0 || s.chance(30)) && may_free(s)) ClearWorld(1, s.below(2), s.below(2));
       },
       true},
      // Freeing by the flat interface.
      {"FreeEntity_",
       [](S& s) {
         if (Entity* e = live_core(s.ent()); e && may_free(s)) FreeEntity_(e);
       },
       true},
      {"FreeSurface_", [](S& s) { FreeSurface_(live_core(s.pick(s.surfs))); }, true},
      {"FreeBrush_", [](S& s) { FreeBrush_(live_core(s.pick(s.brushes))); }, true},
      {"FreeTexture_",
       [](S& s) {
         if (may_free(s)) FreeTexture_(live_core(s.pick(s.texes)));
       },
       true},
      {"FreeShader_",
       [](S& s) {
         if (may_free(s)) FreeShader_(live_core(s.pick(s.shaders)));
       },
       true},
      {"FreeAction_", [](S& s) { FreeAction_(live_core(s.pick(s.actions))); }, true},
      // The tree and the list commands.
      {"EntityParent", [](S& s) { EntityParent(s.ent(), s.parent(), s.below(2)); }, true},
      {"EntityListRemove child",
       [](S& s) {
         if (Ent p = s.ent()) EntityListRemove(p, p->child_list, GetChild(p, 1 + s.below(2)));
       },
       true},
      {"EntityListRemove root",
       [](S& s) {
         if (Ent e = s.ent(); TGlobal3D::root_ent) EntityListRemove(e, TGlobal3D::root_ent->child_list, e);
       },
       true},
      {"EntityListAdd child",
       [](S& s) {
         if (Ent p = s.ent(); alive(p)) p->EntityListAdd(p->child_list, s.ent());
       },
       true},
      {"EntityListAdd root",
       [](S& s) {
         if (auto root = TGlobal3D::root_ent) root->EntityListAdd(root->child_list, s.ent());
       },
       true},
      {"MeshSurfaceListAdd", [](S& s) { MeshSurfaceListAdd(s.mesh(), s.surf(), s.below(2)); }, true},
      {"MeshListRemove",
       [](S& s) {
         MeshH m = s.mesh();
         if (!alive(m) || !may_change_drawn_surface(s)) return;
         SurfH surf = s.surf();
         m->MeshListRemove(s.chance(50) ? m->surf_list : m->anim_surf_list, surf);
         s.keep_surf(surf);  // a surface of no mesh now: the program's to free
       },
       true},
      {"CountChildren", [](S& s) { CountChildren(s.ent()); }, true},
      {"GetChild", [](S& s) { s.keep(GetChild(s.ent(), s.below(4))); }, true},
      {"FindChild", [](S& s) { FindChild(s.ent(), "named"); }, true},
      {"GetParent", [](S& s) { GetParent(s.ent()); }, true},
      // Placing.
      {"PositionEntity", [](S& s) { PositionEntity(s.ent(), s.num(-5, 5), s.num(-5, 5), s.num(0, 10), s.below(2)); },
       true},
      {"MoveEntity", [](S& s) { MoveEntity(s.ent(), s.num(-1, 1), s.num(-1, 1), s.num(-1, 1)); }, true},
      {"TranslateEntity", [](S& s) { TranslateEntity(s.ent(), s.num(-1, 1), 0, s.num(-1, 1), s.below(2)); }, true},
      {"RotateEntity", [](S& s) { RotateEntity(s.ent(), s.num(-90, 90), s.num(-180, 180), 0, s.below(2)); }, true},
      {"TurnEntity", [](S& s) { TurnEntity(s.ent(), s.num(-30, 30), s.num(-30, 30), s.num(-30, 30)); }, true},
      {"ScaleEntity", [](S& s) { ScaleEntity(s.ent(), s.num(0.1f, 2), s.num(0.1f, 2), s.num(0.1f, 2)); }, true},
      {"PointEntity", [](S& s) { PointEntity(s.ent(), s.ent()); }, true},
      {"AlignToVector", [](S& s) { AlignToVector(s.ent(), s.num(-1, 1), 1, 0, 1 + s.below(3)); }, true},
      {"EntityX", [](S& s) { EntityX(s.ent(), s.below(2)); }, true},
      {"EntityDistance", [](S& s) { EntityDistance(s.ent(), s.ent()); }, true},
      {"TFormPoint", [](S& s) { TFormPoint(1, 2, 3, s.ent(), s.ent()); }, true},
      // Appearance.
      {"ShowEntity", [](S& s) { ShowEntity(s.ent()); }, true},
      {"HideEntity", [](S& s) { HideEntity(s.ent()); }, true},
      {"NameEntity", [](S& s) { NameEntity(s.ent(), "named"); }, true},
      {"EntityColor", [](S& s) { EntityColor(s.ent(), s.num(0, 255), s.num(0, 255), s.num(0, 255), s.below(2)); },
       true},
      {"EntityAlpha", [](S& s) { EntityAlpha(s.ent(), s.num(0, 1)); }, true},
      {"EntityShininess", [](S& s) { EntityShininess(s.ent(), s.num(0, 1)); }, true},
      {"EntityBlend", [](S& s) { EntityBlend(s.ent(), s.below(4)); }, true},
      {"EntityFX", [](S& s) { EntityFX(s.ent(), s.below(64)); }, true},
      {"EntityOrder", [](S& s) { EntityOrder(s.ent(), s.below(3) - 1); }, true},
      {"EntityTexture", [](S& s) { EntityTexture(s.ent(), s.pick(s.texes), 0, s.below(2)); }, true},
      {"PaintEntity", [](S& s) { PaintEntity(s.ent(), s.pick(s.brushes)); }, true},
      {"GetEntityBrush", [](S& s) { s.brushes.push_back(GetEntityBrush(s.ent())); }, true},
      // Animation and bones.
      {"AddAnimSeq", [](S& s) { AddAnimSeq(s.ent(), 1 + s.below(8)); }, true},
      {"ExtractAnimSeq", [](S& s) { ExtractAnimSeq(s.ent(), 0, s.below(5)); }, true},
      {"SetAnimKey", [](S& s) { SetAnimKey(s.ent(), static_cast<float>(s.below(8))); }, true},
      {"Animate", [](S& s) { Animate(s.ent(), s.below(4), s.num(-1, 1), s.below(2), s.below(3)); }, true},
      {"SetAnimTime", [](S& s) { SetAnimTime(s.ent(), s.num(0, 8)); }, true},
      {"AnimTime", [](S& s) { AnimTime(s.ent()); }, true},
      {"SkinMesh", [](S& s) { SkinMesh(s.mesh(), 1, s.below(8), 1 + s.below(3), 0.5f, 1 + s.below(3), 0.5f); }, true},
      {"PositionAnimMesh", [](S& s) { PositionAnimMesh(s.mesh(), s.num(-1, 1), 0, 0); }, true},
      // Collisions and picks.
      {"EntityType", [](S& s) { EntityType(s.ent(), s.below(4), s.below(2)); }, true},
      {"EntityRadius", [](S& s) { EntityRadius(s.ent(), s.num(0.1f, 2)); }, true},
      {"EntityBox", [](S& s) { EntityBox(s.ent(), -1, -1, -1, 2, 2, 2); }, true},
      {"Collisions", [](S& s) { Collisions(1 + s.below(3), 1 + s.below(3), 1 + s.below(3), 1 + s.below(3)); }, false},
      {"ResetEntity", [](S& s) { ResetEntity(s.ent()); }, true},
      {"CountCollisions",
       [](S& s) {
         Ent e = s.ent();
         for (int i = 1; i <= CountCollisions(e); ++i) {
           CollisionEntity(e, i);
           CollisionSurface(e, i);
         }
       },
       true},
      {"EntityPickMode", [](S& s) { EntityPickMode(s.ent(), s.below(4), s.below(2)); }, true},
      {"EntityPick", [](S& s) { EntityPick(s.ent(), 20); }, true},
      {"LinePick", [](S& s) { LinePick(0, 0, -5, s.num(-1, 1), s.num(-1, 1), 20, s.num(0, 0.5f)); }, true},
      {"CameraPick", [](S& s) { CameraPick(s.pick(s.cams), 32, 32); }, true},
      {"EntityVisible", [](S& s) { EntityVisible(s.ent(), s.ent()); }, true},
      {"PickedSurface", [](S& s) { s.keep_surf(PickedSurface()); }, true},
      // Meshes.
      {"FlipMesh", [](S& s) { FlipMesh(s.mesh()); }, true},
      {"PaintMesh", [](S& s) { PaintMesh(s.mesh(), s.pick(s.brushes)); }, true},
      {"FitMesh", [](S& s) { FitMesh(s.mesh(), -1, -1, -1, 2, 2, 2, s.below(2)); }, true},
      {"ScaleMesh", [](S& s) { ScaleMesh(s.mesh(), s.num(0.5f, 2), 1, 1); }, true},
      {"RotateMesh", [](S& s) { RotateMesh(s.mesh(), 0, s.num(0, 90), 0); }, true},
      {"PositionMesh", [](S& s) { PositionMesh(s.mesh(), 0, s.num(-1, 1), 0); }, true},
      {"UpdateNormals", [](S& s) { UpdateNormals(s.mesh()); }, true},
      {"LightMesh", [](S& s) { LightMesh(s.mesh(), 255, 0, 0, 5); }, true},
      {"MeshWidth", [](S& s) { MeshWidth(s.mesh()); }, true},
      {"MeshesIntersect", [](S& s) { MeshesIntersect(s.mesh(), s.mesh()); }, true},
      {"MeshCullRadius", [](S& s) { MeshCullRadius(s.ent(), s.num(-2, 2)); }, true},
      // Surfaces.
      {"CreateSurface",
       [](S& s) {
         MeshH m = s.mesh();
         if (std::dynamic_pointer_cast<TSprite>(m) && !s.reach_.surfaces_made_on_sprites) return;
         if (may_change_drawn_surface(s)) s.keep_surf(CreateSurface(m, s.pick(s.brushes)));
       },
       true},
      {"NewSurface", [](S& s) { s.keep_surf(NewSurface()); }, true},
      {"CopySurface", [](S& s) { s.keep_surf(CopySurface(s.surf())); }, true},
      {"GetSurface", [](S& s) { s.keep_surf(GetSurface(s.mesh(), 1 + s.below(3))); }, true},
      {"AddVertex",
       [](S& s) {
         if (!may_change_drawn_surface(s)) return;
         SurfH surf = s.surf();
         const int v = AddVertex(surf, s.num(-1, 1), s.num(-1, 1), s.num(-1, 1), s.num(0, 1), s.num(0, 1));
         if (v >= 2) AddTriangle(surf, v, v - 1, v - 2);
       },
       true},
      // Triangles naming a vertex the surface lacks: AddTriangle refuses them, and one written
      // into tris by hand stays for every reader to pass over.
      {"AddTriangle past the vertices",
       [](S& s) {
         if (!may_change_drawn_surface(s)) return;
         SurfH surf = s.surf();
         const int n = CountVertices(surf);
         AddTriangle(surf, s.below(n + 1), n + s.below(70000), s.below(n + 1));
         if (!alive(surf) || CountTriangles(surf) == 0) return;
         if (unsigned short* tris = surf->tris()) tris[s.below(3 * CountTriangles(surf))] = std::uint16_t(n + s.below(4));
       },
       true},
      {"VertexCoords", [](S& s) { VertexCoords(s.surf(), s.below(6), s.num(-1, 1), 0, 0); }, true},
      {"VertexColor", [](S& s) { VertexColor(s.surf(), s.below(6), 255, 0, 0, s.num(0, 1)); }, true},
      {"VertexTexCoords", [](S& s) { VertexTexCoords(s.surf(), s.below(6), 0.5f, 0.5f, 0, s.below(2)); }, true},
      {"ClearSurface",
       [](S& s) {
         if (may_change_drawn_surface(s)) ClearSurface(s.surf(), s.below(2), s.below(2));
       },
       true},
      {"PaintSurface", [](S& s) { PaintSurface(s.surf(), s.pick(s.brushes)); }, true},
      {"CountTriangles",
       [](S& s) {
         SurfH surf = s.surf();
         for (int t = 0; t < CountTriangles(surf) && t < 4; ++t) TriangleVertex(surf, t, 2);
       },
       true},
      {"GetSurfaceBrush", [](S& s) { s.brushes.push_back(GetSurfaceBrush(s.surf())); }, true},
      // Brushes and textures.
      {"CreateBrush", [](S& s) { s.brushes.push_back(CreateBrush(s.num(0, 255), 255, 255)); }, true},
      {"CopyBrush", [](S& s) { s.brushes.push_back(CopyBrush(s.pick(s.brushes))); }, true},
      {"BrushColor", [](S& s) { BrushColor(s.pick(s.brushes), 0, s.num(0, 255), 0); }, true},
      {"BrushTexture", [](S& s) { BrushTexture(s.pick(s.brushes), s.pick(s.texes), 0, s.below(2)); }, true},
      {"CreateTexture", [](S& s) { s.texes.push_back(CreateTexture(16, 16, 1 + 8 * s.below(2))); }, true},
      {"NewTexture", [](S& s) { s.texes.push_back(NewTexture()); }, true},
      {"LoadTexture", [](S& s) { s.texes.push_back(LoadTexture(s.image_, 1 + 8 * s.below(2))); }, false},
      {"LoadAnimTexture", [](S& s) { s.texes.push_back(LoadAnimTexture(s.image_, 1, 4, 4, 0, 2)); }, false},
      {"LoadMaterial", [](S& s) { s.texes.push_back(LoadMaterial(s.image_, 1, 4, 4, 0, 2)); }, false},
      {"CopyTexture", [](S& s) { s.texes.push_back(CopyTexture(s.pick(s.texes), s.below(2))); }, false},
      {"GetBrushTexture", [](S& s) { s.texes.push_back(GetBrushTexture(s.pick(s.brushes), s.below(2))); }, true},
      {"TextureBlend", [](S& s) { TextureBlend(s.pick(s.texes), s.below(4)); }, true},
      {"ScaleTexture", [](S& s) { ScaleTexture(s.pick(s.texes), s.num(0.5f, 2), 1); }, true},
      // Cameras and lights.
      {"CameraViewport", [](S& s) { CameraViewport(s.pick(s.cams), 0, 0, 32 + s.below(64), 32 + s.below(64)); }, true},
      {"CameraRange", [](S& s) { CameraRange(s.pick(s.cams), s.num(0.1f, 1), s.num(10, 100)); }, true},
      {"CameraZoom", [](S& s) { CameraZoom(s.pick(s.cams), s.num(0.5f, 2)); }, true},
      {"CameraClsColor", [](S& s) { CameraClsColor(s.pick(s.cams), s.num(0, 255), 0, 0); }, true},
      {"CameraProject", [](S& s) { CameraProject(s.pick(s.cams), 0, 0, 5); }, true},
      {"EntityInView", [](S& s) { EntityInView(s.ent(), s.pick(s.cams)); }, true},
      {"LightColor", [](S& s) { LightColor(s.ent_as<TLight>(), 255, s.num(0, 255), 0); }, true},
      // Materials and effects, whose callbacks run commands inside the draw.
      {"CreateShaderMaterial",
       [](S& s) {
         ShaderH shader = CreateShaderMaterial("stress");
         ShaderFunction(shader, s.chance(50) ? &draw_callback : nullptr, s.chance(50) ? &draw_callback : nullptr);
         s.shaders.push_back(shader);
       },
       true},
      {"ShadeEntity", [](S& s) { ShadeEntity(s.ent(), s.pick(s.shaders)); }, true},
      {"ShadeSurface", [](S& s) { ShadeSurface(s.surf(), s.pick(s.shaders)); }, true},
      {"CreatePostFX",
       [](S& s) {
         if (s.in_draw) return;
         PostFXH fx = CreatePostFX(s.pick(s.cams), 1);
         AddRenderTarget(fx, 0, 1, 0, 8, 1);
         PostFXShader(fx, 0, s.pick(s.shaders));
         PostFXFunction(fx, 0, &draw_callback);
         s.effects.push_back(fx);
       },
       false},
      {"CreateShadow", [](S& s) { CreateShadow(s.mesh(), s.below(2)); }, false},
      {"OctreeMesh",
       [](S& s) { OctreeMesh(s.ent_as<TOcTree>(), s.mesh(), s.below(3), s.num(-5, 5), 0, s.num(-5, 5), 0, 1000); },
       false},
      // Actions.
      {"ActionMoveBy",
       [](S& s) {
         if (s.reach_.actions) s.actions.push_back(ActionMoveBy(s.ent(), 1, 0, 0, 0.1f));
       },
       true},
      {"ActionTurnTo",
       [](S& s) {
         if (s.reach_.actions) s.actions.push_back(ActionTurnTo(s.ent(), 0, 90, 0, 0.1f));
       },
       true},
      {"ActionTrackDistance",
       [](S& s) {
         if (s.reach_.actions) s.actions.push_back(ActionTrackDistance(s.ent(), s.ent(), 2, 0.1f));
       },
       true},
      {"EndAction", [](S& s) { EndAction(s.pick(s.actions)); }, true},
      {"CreateConstraint",
       [](S& s) {
         Ent a = s.ent(), b = s.ent();
         if (a != b) CreateConstraint(a, b, 2);
       },
       true},
      // The world.
      // From a callback these are refused (ClearWorld waits for the draw's end).
      {"UpdateWorld", [](S& s) { UpdateWorld(s.num(0.5f, 2)); }, true},
      {"RenderWorld", [](S&) { RenderWorld(); }, true},
      {"CameraToTex",
       [](S& s) {
         const bool outer = !s.in_camera_to_tex;
         s.in_camera_to_tex = true;
         CameraToTex(s.pick(s.texes), s.pick(s.cams));
         if (outer) s.in_camera_to_tex = false;
       },
       true},
      {"CountRenderedTriangles", [](S&) { CountRenderedTriangles(); }, true},
  };
  return table;
}

class CommandStress : public objtest::RenderHandlesTest {
 protected:
  void TearDown() override {
    running = nullptr;
    ClearWorld(1, 1, 1);
    std::filesystem::remove(image_);
    RenderHandlesTest::TearDown();
  }

  // One seed's run: steps random commands, checking the mirrors now and then; the world is cleared
  // at the end, so that every seed starts from the same empty scene.
  void run(unsigned seed, int steps, Reach reach, long& commands) {
    Stress s(seed, reach, image_);
    running = &s;
    s.cams.push_back(cam);
    s.keep(cam);
    const int every = env_count("TARNEL_STRESS_CHECK_EVERY", 25);
    const bool check_mirrors = std::getenv("TARNEL_STRESS_MIRRORS") != nullptr;
    for (int i = 0; i < steps; ++i) {
      s.step(false);
      if (i % every == every - 1) {
        s.prune();
        // The mirrors' own faults (left to their owners) are looked for only on request.
        if (check_mirrors) {
          ASSERT_TRUE(objtest::MirrorsMatch()) << "seed " << seed << " step " << i << " after " << last(s);
        }
      }
    }
    running = nullptr;
    commands += s.commands;
    ClearWorld(1, 1, 1);
    // Every registry is empty; the sprites' quad is as it was made.
    EXPECT_TRUE(Entity::entity_list.empty()) << "seed " << seed;
    EXPECT_TRUE(Camera::cam_list.empty()) << "seed " << seed;
    EXPECT_TRUE(Brush::brush_list.empty()) << "seed " << seed;
    EXPECT_TRUE(Shader::shader_list.empty()) << "seed " << seed;
    EXPECT_TRUE(Texture::tex_list.empty()) << "seed " << seed;
    if (Sprite::quad_surface) {
      EXPECT_EQ(Sprite::quad_surface->CountVertices(), 4) << "seed " << seed;
      EXPECT_EQ(Sprite::quad_surface->CountTriangles(), 2) << "seed " << seed;
    }
    // What ClearWorld leaves to the program, as tarnel.h says: bare entities (then put in the tree
    // or not), surfaces of no mesh, textures made bare, actions.
    for (const auto& e : s.ents) FreeEntity(e);
    for (const auto& surf : s.surfs) FreeSurface(surf);
    for (const auto& tex : s.texes) FreeTexture(tex);
    for (const auto& action : s.actions) FreeAction(action);
    EXPECT_TRUE(objtest::MirrorsMatch()) << "seed " << seed;
    EXPECT_TRUE(TGlobal3D::root_ent->child_list.empty()) << "seed " << seed << ": the scene is empty again";
    EXPECT_EQ(EntityFieldListSize(TGlobal3D::root_ent->instance, kEntity_child_list), 0) << "seed " << seed;
    cam = CreateCamera();
  }
  // Pages resident, in kilobytes.
  static long resident_kb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
  }
  void SetUp() override {
    RenderHandlesTest::SetUp();
    // An uncompressed 8 x 4 true-colour TGA, two frames side by side; the name is the process's own.
    image_ = (std::filesystem::temp_directory_path() / ("tarnel_stress_" + std::to_string(getpid()) + ".tga")).string();
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 32, 8};
    for (int i = 0; i < 32; ++i) bytes.insert(bytes.end(), {std::uint8_t(i * 8), 128, 40, 255});
    std::ofstream(image_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string image_;
  static std::string last(const Stress& s) {
    std::string text;
    for (const auto& name : s.trace) text += name + " ";
    return text;
  }
};

TEST_F(CommandStress, RandomCommandsOverFixedSeeds) {
  const int seeds = env_count("TARNEL_STRESS_SEEDS", 12);
  const int steps = env_count("TARNEL_STRESS_STEPS", 300);
  const int first = env_count("TARNEL_STRESS_FIRST_SEED", 1);
  long commands = 0;
  // The resident memory once the first seeds have warmed the caches and pools up, and its most
  // from then on. (Over many seeds the heap in use grows slowly inside the GL driver, which keeps
  // what it makes for each new combination of lights drawn; without lights and shadows it stays
  // flat, and the GL objects the engine holds stay as many from seed to seed.)
  const int settle = first + std::max(2, seeds / 4);
  long settled_kb = 0, most_kb = 0;
  for (int seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    run(static_cast<unsigned>(seed), steps, reach_from_env(), commands);
    if (HasFatalFailure()) return;
    const long kb = resident_kb();
    if (std::getenv("TARNEL_STRESS_MEMORY")) {
      std::printf("seed %d: resident %ld kB, heap in use %zu kB, %zu kB of it kept blocks\n", seed, kb,
                  mallinfo2().uordblks / 1024, kept_blocks::IdleBytes() / 1024);
    }
    if (seed == settle) settled_kb = kb;
    if (seed >= settle) most_kb = std::max(most_kb, kb);
  }
  RecordProperty("commands", static_cast<int>(commands));
  std::printf("%d seeds, %ld commands, %zu kinds; resident %ld kB after seed %d, %ld kB at most after\n", seeds,
              commands, Stress::kinds().size(), settled_kb, settle, most_kb);
#ifndef TARNEL_STRESS_UNDER_ASAN
  // (The sanitizer's allocator keeps freed blocks back in quarantine: its resident memory grows.)
  if (settled_kb > 0) {
    EXPECT_LT(most_kb - settled_kb, 32 * 1024) << "the resident memory grows from seed to seed";
  }
#endif
}

}  // namespace

// The scene inspector's steps and pages, the GL text around the platform's text routine, the
// shadowed 2D text and the debug module's start-up.
#include "engine/objects/inspector/inspector.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/objects/material/brush.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/material/image_loader.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/sprite.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/material/texture.h"
#include "platform/draw2d.h"
#include "platform/gl_text.h"
#include "platform/input.h"
#include "platform/pixmap_loaders.h"

// Which node of the inspected tree is selected: 0 is the entity passed to DebugEntity, 1 and up
// are its descendants.
int TDebug::cno = 0;
// Counted from 1; 0 means that the selection has no surface or is not a mesh.
int TDebug::surf_no = 0;
// The page to draw, 1 to 5; 4 and 5 show the same one.
int TDebug::info = 1;
// 1 or 0: whether the sphere and the surface overlay are shown. The text markers do not depend on
// it.
int TDebug::show_ents = 1;
std::shared_ptr<TMesh> TDebug::bounding_sphere;
std::shared_ptr<TMesh> TDebug::debug_mesh;
std::shared_ptr<TSurface> TDebug::debug_surf;
std::shared_ptr<TMesh> TDebug::marker;
// All keys of the inspector are read through this function, so replacing it drives the inspector
// without a keyboard.
std::function<int(int key)> TDebug::key_hit = platform::KeyHit;
// When set, receives each text with its position before any GL call is made for it.
std::function<void(int x, int y, const std::string& text)> TDebug::text_seen;

namespace {

// The page keys are counted up from kKeyPad0: pages 1 to 5 are codes 97 to 101.
constexpr int kKeyPad0 = 96, kKeyPadTimes = 106, kKeyPadPlus = 107, kKeyPadMinus = 109, kKeyPadSlash = 111;

// Calling an empty std::function throws, so an unset key_hit counts as no key pressed.
int hits(int key) { return TDebug::key_hit ? TDebug::key_hit(key) : 0; }

std::string number(int v) { return std::to_string(v); }

// Page 1 shows values that are zero but for rounding as 0.
std::string page_float(float v) { return float_text(v > -0.0001f && v < 0.0001f ? 0.0f : v); }

// A handle can be set while its core entity is already freed, so both tests are needed before it
// is used again.
bool live(const std::shared_ptr<TEntity>& h) { return h && h->exists; }

// The centre of the mesh bounds in world space, left in TFormedX/Y/Z.
void world_bounds_centre(const std::shared_ptr<TMesh>& mesh) {
  // GetBounds comes before the limits are read. The centre is half the extent added to the
  // minimum: from -1 to 3 it is 4 * 0.5 - 1 = 1. The result sits in shared statics, so callers
  // must use or copy it before the next TFormPoint.
  mesh->GetBounds();
  const float cx = (*mesh->max_x - *mesh->min_x) * 0.5f + *mesh->min_x;
  const float cy = (*mesh->max_y - *mesh->min_y) * 0.5f + *mesh->min_y;
  const float cz = (*mesh->max_z - *mesh->min_z) * 0.5f + *mesh->min_z;
  TEntity::TFormPoint(cx, cy, cz, mesh, nullptr);
}

// The page lines of one brush: the left column at x 0 (the surface's), the right at x 200.
void brush_lines(int x, const std::shared_ptr<TBrush>& b) {
  DebugTextAt(x, 100, "Name: " + std::string(b->exists ? b->name() : ""));
  const std::pair<int, std::pair<const char*, const float*>> floats[] = {
      {120, {"Red: ", b->red}}, {140, {"Green: ", b->green}}, {160, {"Blue: ", b->blue}}, {180, {"Alpha: ", b->alpha}}};
  for (const auto& [y, line] : floats)
    DebugTextAt(x, y, line.first + (line.second ? float_text(*line.second) : std::string("Null")));
  DebugTextAt(x, 200, "Blend: " + (b->blend ? number(*b->blend) : std::string("Null")));
  DebugTextAt(x, 220, "FX: " + (b->fx ? number(*b->fx) : std::string("Null")));
  // Each slot owns 60 units of height whether it is filled or not, so slot 2 is at y 360, 380 and
  // 400 even when slot 1 is empty.
  for (int k = 0; k < 4; ++k) {
    const auto& tex = b->tex[k];
    if (!tex) continue;
    const std::string slot = "Tex" + number(k);
    DebugTextAt(x, 240 + 60 * k, slot + " Name: " + tex->file());
    DebugTextAt(x, 260 + 60 * k, slot + " Flags: " + (tex->flags ? number(*tex->flags) : std::string("Null")));
    DebugTextAt(x, 280 + 60 * k, slot + " Blend: " + (tex->blend ? number(*tex->blend) : std::string("Null")));
  }
}

}  // namespace

// One step of the inspector: keys change the selection, the overlays are rebuilt for it, then the
// status line and the current page are drawn. The selected entity is returned, which is ent itself
// when no descendant is chosen. The selection lives in statics and carries over to the next call.
std::shared_ptr<TEntity> TDebug::DebugEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
  // A handle whose entity was freed has nothing left to inspect.
  if (!ent || !ent->exists) return ent;
  // A freed camera is treated like none at all: no markers are drawn, and page 4 says that the
  // camera is not specified.
  const auto camera = cam && cam->exists ? cam : nullptr;
  // The node that was selected keeps its colours: the inspector does not change the scene it shows.
  cno += hits(kKeyPadPlus) - hits(kKeyPadMinus);
  const int n = TEntity::CountAllChildren(ent, 0);
  // Clamped on every call, not only after a key, because the tree may have shrunk or another
  // entity may have been passed: 12 with 5 descendants left becomes 5.
  cno = std::clamp(cno, 0, n);

  int counter = 0;
  std::shared_ptr<TEntity> selected = cno > 0 ? ent->GetChildFromAll(cno, counter) : nullptr;
  // Covers both number 0 and a search that found nothing, so selected is never null below.
  if (!selected) selected = ent;

  std::shared_ptr<TSurface> surf;
  if (auto mesh = std::dynamic_pointer_cast<TMesh>(selected)) {
    surf_no += hits(kKeyPadTimes) - hits(kKeyPadSlash);
    // The lower limit is 1, or 0 for a mesh without surfaces. A fixed 1 would put it above the
    // upper limit there, which std::clamp does not allow.
    surf_no = std::clamp(surf_no, std::min(1, mesh->CountSurfaces()), mesh->CountSurfaces());
    surf = mesh->GetSurface(surf_no);
  } else {
    // Back to 0, so that the next mesh selected starts at its first surface, through the clamp
    // above.
    surf_no = 0;
  }

  // Only an odd number of hits flips the switch; two presses since the last call cancel out.
  if (hits(kKeyPad0) % 2) show_ents = 1 - show_ents;

  UpdateBoundingSphere(selected);
  UpdateSurface(selected, surf);
  if (camera) DrawEntityMarkers(selected, camera);

  // When several page keys were hit, the highest wins, as later turns of the loop overwrite info.
  for (int page = 1; page <= 5; ++page)
    if (hits(kKeyPad0 + page)) info = page;

  DebugTextLine(0, "Entity: " + number(cno) + "/" + number(n) + ". Name: " + selected->EntityName() +
                       ". Class: " + selected->EntityClass());
  switch (info) {
    case 1:
      EntityInfo1(selected);
      break;
    case 2:
      EntityInfo2(selected, surf);
      break;
    case 3:
      EntityInfo3(selected, surf);
      break;
    case 4:
    case 5:
      EntityInfo4(selected, camera);
      break;
    default:
      break;
  }
  return selected;
}

// Fits the sphere around the selected mesh. The sphere is hidden, not freed, when it is not
// wanted, so the same handle serves the next call.
int TDebug::UpdateBoundingSphere(const std::shared_ptr<TEntity>& ent) {
  // ClearWorld frees the sphere's core mesh while this handle stays: a dead one is made again.
  if (!live(bounding_sphere)) {
    bounding_sphere = TMesh::CreateSphere(16);
    bounding_sphere->EntityAlpha(0.25f);
    bounding_sphere->EntityColor(255, 0, 0, 1);
  }
  auto mesh = std::dynamic_pointer_cast<TMesh>(ent);
  if (!show_ents || !mesh) {
    bounding_sphere->HideEntity();
    return 0;
  }
  bounding_sphere->ShowEntity();

  world_bounds_centre(mesh);
  // Copied at once, because these statics are overwritten by the next transform.
  const float x = TEntity::TFormedX(), y = TEntity::TFormedY(), z = TEntity::TFormedZ();
  // The radius is taken by size, as its sign does not matter here. With radius 2 and global scales
  // 1, -3 and 0.5 the products are 2, 6 and 1, so s is 6: the longest axis decides, and the sphere
  // stays round.
  const float r = std::fabs(*mesh->cull_radius);
  // Compared by size, so that a mirrored axis (a negative scale) still counts by its length.
  const float s = std::max({std::fabs(mesh->EntityScaleX(1) * r), std::fabs(mesh->EntityScaleY(1) * r),
                            std::fabs(mesh->EntityScaleZ(1) * r)});
  bounding_sphere->PositionEntity(x, y, z, 1);
  bounding_sphere->ScaleEntity(s, s, s);
  return 0;
}

// Rebuilds the overlay from the selected surface on each call. There are three starting states:
// the mesh is gone and both are made again; only the surface is gone and a new one joins the old
// mesh; or both live and the surface is emptied, without which the triangles of earlier calls
// would pile up.
int TDebug::UpdateSurface(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf) {
  if (!live(debug_mesh)) {
    debug_mesh = TMesh::CreateMesh();
    debug_surf = debug_mesh->CreateSurface();
    debug_mesh->EntityColor(255, 0, 0, 1);
    debug_mesh->EntityAlpha(0.5f);
    debug_mesh->EntityOrder(-99);
  } else if (!debug_surf || !debug_surf->exists) {
    debug_surf = debug_mesh->CreateSurface();
  } else {
    debug_surf->ClearSurface();
  }
  if (!show_ents || !surf || !ent) {
    debug_mesh->HideEntity();
    return 0;
  }
  debug_mesh->ShowEntity();

  // The cap bounds the work per call; a larger surface is covered only by its first
  // kOverlayTriangles triangles.
  const int triangles = std::min(surf->CountTriangles(), kOverlayTriangles);
  for (int t = 0; t < triangles; ++t) {
    int corners[3];
    for (int c = 0; c < 3; ++c) {
      const int v = surf->TriangleVertex(t, c);
      // Corners are turned into world space here, so the overlay needs no transform of its own and
      // follows the entity by being rebuilt. Corners are not shared: 10 triangles give 30
      // vertices.
      TEntity::TFormPoint(surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v), ent, nullptr);
      corners[c] = debug_surf->AddVertex(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), 0, 0, 0);
    }
    debug_surf->AddTriangle(corners[0], corners[1], corners[2]);
  }
  debug_mesh->PositionMesh(0, 0, 0);
  return 0;
}

// Draws the markers alone, for callers that do not run the whole inspector step.
int TDebug::UpdateMarker(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
  if (cam) DrawEntityMarkers(ent, cam);
  return 0;
}

// The same six values twice, global and then local, followed by the matrix. Global lines run from
// y 100 to 200, local ones from 260 to 360, and the matrix from 400 to 460, so a further line in a
// block would need the later positions moved.
int TDebug::EntityInfo1(const std::shared_ptr<TEntity>& ent) {
  DebugTextLine(40, "1. Entity Position Info");
  const char* labels[] = {"X: ", "Y: ", "Z: ", "Pitch: ", "Yaw: ", "Roll: "};
  const struct {
    int y;
    const char* heading;
    int global;
  } blocks[] = {{80, "Global:", 1}, {240, "Local:", 0}};
  for (const auto& b : blocks) {
    DebugTextLine(b.y, b.heading);
    // Same order as labels, which are matched by index.
    const float values[] = {ent->EntityX(b.global),     ent->EntityY(b.global),   ent->EntityZ(b.global),
                            ent->EntityPitch(b.global), ent->EntityYaw(b.global), ent->EntityRoll(b.global)};
    for (int i = 0; i < 6; ++i) DebugTextLine(b.y + 20 + 20 * i, labels[i] + page_float(values[i]));
  }
  // Each run of four floats goes down a column: grid[13] is k 3, i 1, at x 300 and y 420. The
  // matrix's field dump prints the same runs across, so the two views are transposed.
  if (ent->mat && ent->mat->grid)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) DebugTextAt(100 * k, 400 + 20 * i, page_float(ent->mat->grid[k * 4 + i]));
  return 0;
}

int TDebug::EntityInfo2(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf) {
  auto mesh = std::dynamic_pointer_cast<TMesh>(ent);
  if (!mesh) {
    DebugTextLine(80, "Entity is not a mesh!");
    return 0;
  }
  DebugTextLine(40, "2. Surface Info");
  // A mesh without surfaces arrives here with no surface.
  if (!surf) {
    DebugTextLine(80, "No surface");
    return 0;
  }
  DebugTextLine(80, "Surface " + number(surf_no) + "/" + number(mesh->CountSurfaces()));
  DebugTextLine(100, "Vertices: " + number(surf->CountVertices()) + "/" + number(mesh->CountVertices()));
  DebugTextLine(120, "Triangles: " + number(surf->CountTriangles()) + "/" + number(mesh->CountTriangles()));
  // The surface's members are pointers that may be null, so they are tested before reading, with
  // the same "Null" wording as the field dumps.
  auto field = [](const int* v) { return v ? number(*v) : std::string("Null"); };
  DebugTextLine(160, "Alpha Enabled: " + field(surf->alpha_enable));
  DebugTextLine(200, "Surf Vmin: " + field(surf->vmin));
  DebugTextLine(220, "Surf Vmax: " + field(surf->vmax));
  return 0;
}

int TDebug::EntityInfo3(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf) {
  DebugTextLine(40, "3. Brush Info");
  if (!surf) {
    DebugTextLine(100, "No surface");
  } else {
    auto mesh = std::dynamic_pointer_cast<TMesh>(ent);
    DebugTextLine(80, "Surface " + number(surf_no) + "/" + number(mesh ? mesh->CountSurfaces() : 0) + " Brush:");
    if (surf->brush)
      brush_lines(0, surf->brush);
    else
      DebugTextLine(100, "No brush");
  }
  // Outside the surface test, so an entity that is not a mesh still shows its own brush.
  DebugTextAt(200, 80, "Entity Brush:");
  if (ent->brush)
    brush_lines(200, ent->brush);
  else
    DebugTextAt(200, 100, "No brush");
  return 0;
}

// cam is null when the caller gave none or when DebugEntity dropped a freed one.
int TDebug::EntityInfo4(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
  DebugTextLine(40, "3. Camera Info");
  if (!cam) {
    DebugTextLine(80, "Camera entity not specified!");
    return 0;
  }
  DebugTextLine(80, "EntityInView: " + number(cam->EntityInView(ent)));
  return 0;
}

// Counts by dynamic_cast, so an entity is counted under each class it derives from: a sprite adds
// to both Meshes and Sprites. The lines therefore need not add up to Entities.
int TDebug::DebugWorld() {
  int entities = 0, cameras = 0, lights = 0, pivots = 0, meshes = 0, sprites = 0, bones = 0;
  for (const auto& e : HandleRegistry::entity_list) {
    if (!e) continue;
    ++entities;
    cameras += dynamic_cast<TCamera*>(e.get()) != nullptr;
    lights += dynamic_cast<TLight*>(e.get()) != nullptr;
    pivots += dynamic_cast<TPivot*>(e.get()) != nullptr;
    meshes += dynamic_cast<TMesh*>(e.get()) != nullptr;
    sprites += dynamic_cast<TSprite*>(e.get()) != nullptr;
    bones += dynamic_cast<TBone*>(e.get()) != nullptr;
  }
  const std::pair<const char*, int> lines[] = {{"Entities: ", entities}, {"Cameras: ", cameras},
                                               {"Lights: ", lights},     {"Pivots: ", pivots},
                                               {"Meshes: ", meshes},     {"Sprites: ", sprites},
                                               {"Bones: ", bones}};
  int y = 120;
  for (const auto& [label, count] : lines) {
    DebugTextLine(y, label + number(count));
    y += 20;
  }
  return 0;
}

// "X" marks the centre of a mesh's bounds and "O" the entity's own position. They part when the
// geometry is not centred on the origin of the entity; other entities get only the "O".
int DrawEntityMarkers(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
  if (!ent || !cam) return 0;
  if (auto mesh = std::dynamic_pointer_cast<TMesh>(ent)) {
    world_bounds_centre(mesh);
    cam->CameraProject(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ());
    // The casts drop the fraction, as the text is placed on whole coordinates.
    DebugTextAt(static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY()), "X");
  }
  // The global position is already in world space: projected as it is.
  cam->CameraProject(ent->EntityX(1), ent->EntityY(1), ent->EntityZ(1));
  DebugTextAt(static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY()), "O");
  return 0;
}

int DebugTextLine(int y, const std::string& text) { return DebugTextAt(0, y, text); }

// Draws one text in the colour of SetTextColor3D and puts the GL state back, so it can be called
// between other drawing steps.
int DebugTextAt(int x, int y, const std::string& text) {
  if (TDebug::text_seen) TDebug::text_seen(x, y, text);
  // Everything changed here goes back afterwards, the switches that the core caches included.
  GLint active_unit = GL_TEXTURE0, client_unit = GL_TEXTURE0;
  // GLEW leaves these pointers null where the driver lacks the functions; calling them then would
  // crash, so the unit switches are left alone.
  const bool units = glActiveTexture && glClientActiveTexture;
  if (units) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_unit);
  }
  // The current colour is put back by hand: popping it is not reliable on every driver.
  GLfloat colour[4] = {1, 1, 1, 1};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The enable group covers lighting and blending, the colour buffer group the blend function. The
  // selected texture units are in none of the three groups, hence their separate saving above.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  if (units) {
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }
  glDisable(GL_LIGHTING);
  glColor3ub(TGlobal3D::txt_red, TGlobal3D::txt_green, TGlobal3D::txt_blue);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  platform::GLDrawText(text, x, y);
  glPopAttrib();
  // Must come after glPopAttrib, which itself sets the current colour and would overwrite it.
  glColor4fv(colour);
  if (units) {
    glActiveTexture(static_cast<GLenum>(active_unit));
    glClientActiveTexture(static_cast<GLenum>(client_unit));
  }
  return 0;
}

// Black text one unit right and down, then white over it; in the other order the shadow would
// cover the text. The text is always white, and the caller's drawing colour is read first and set
// again at the end.
int DrawShadowText(const std::string& text, float x, float y) {
  int red = 0, green = 0, blue = 0;
  platform::GetColor(red, green, blue);
  platform::SetColor(0, 0, 0);
  platform::DrawText(text, x + 1, y + 1);
  platform::SetColor(255, 255, 255);
  platform::DrawText(text, x, y);
  platform::SetColor(red, green, blue);
  return 0;
}

int SetTextColor3D(int red, int green, int blue) {
  // The cast keeps the low eight bits and does not clamp: 300 becomes 44 and -1 becomes 255.
  TGlobal3D::txt_red = static_cast<unsigned char>(red);
  TGlobal3D::txt_green = static_cast<unsigned char>(green);
  TGlobal3D::txt_blue = static_cast<unsigned char>(blue);
  return 0;
}

// Does its work once. The flag is set before the other modules start, so a repeated or nested call
// returns at once and leaves a running inspector's selection and overlays as they are.
int InitDebugModule() {
  static bool started = false;
  if (started) return 0;
  started = true;
  InitEngineModule();
  // Each loader joins the front of the chain, so images are tried with PNG, JPEG, then the rest.
  InitImageLoaderModule();
  platform::InitJpegLoaderModule();
  platform::InitPngLoaderModule();
  TDebug::cno = 0;
  TDebug::surf_no = 0;
  TDebug::info = 1;
  TDebug::show_ents = 1;
  TDebug::bounding_sphere = nullptr;
  TDebug::debug_mesh = nullptr;
  TDebug::debug_surf = nullptr;
  TDebug::marker = nullptr;
  return 0;
}

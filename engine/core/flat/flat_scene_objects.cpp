// Flat functions of the special objects: terrains, geospheres, octrees, fluids and blobs, particle
// emitters and batches, voxel sprites, constraints and rigid bodies, actions, and animation.
#include <string>

#include "engine/core/motion/action.h"
#include "engine/core/motion/animation.h"
#include "engine/core/scene/entity.h"
#include "engine/core/flat/flat.h"
#include "engine/core/scene/draw_hold.h"
#include "engine/core/special/fluid.h"
#include "engine/core/special/geosphere.h"
#include "engine/core/special/octree.h"
#include "engine/core/motion/particles.h"
#include "engine/core/motion/physics.h"
#include "engine/core/special/terrain.h"
#include "engine/core/special/voxel_sprite.h"

namespace {

// The batch that draws the particle entity's points: keyed by its first texture, blend and order.
ParticleBatch* batch_of(Entity* particle) {
  // Null is answered with null before the brush is read, and the callers test the result instead
  // of the entity. The key comes from the entity's current values, so once its first texture,
  // blend or order changes, the same entity leads to another key, and settings made earlier stay
  // with the batch of the old one.
  if (!particle) return nullptr;
  return ParticleBatch::GetParticleBatch(particle->brush.tex[0], particle->brush.blend, particle->order);
}

// Common path of the action functions below. kind selects the action, and a, b and c are slots
// whose meaning depends on it, so a wrapper with fewer values fills the rest with 0. Only ent
// decides between null and a call to CreateAction; target is handed on as given, nullptr for the
// kinds that take none.
Action* action(Entity* ent, int kind, Entity* target, float a, float b, float c, float rate) {
  return ent ? Action::CreateAction(ent, kind, target, a, b, c, rate) : nullptr;
}

}  // namespace

extern "C" {

// A null parent is handed on as it is, here and in the other creation functions that take one.
Terrain* CreateTerrain_(int grid_size, Entity* parent) { return Terrain::CreateTerrain(grid_size, parent); }
Terrain* LoadTerrain_(const char* file, Entity* parent) { return file ? Terrain::LoadTerrain(file, parent) : nullptr; }
void ModifyTerrain_(Terrain* terr, int x, int z, float height) {
  if (terr) terr->ModifyTerrain(x, z, height);
}
// A null terrain gives 0, the same as a height of 0, so the result alone does not tell the two
// apart. x and z are integers here, while TerrainX_, TerrainY_ and TerrainZ_ take three floats.
float TerrainHeight_(Terrain* terr, int x, int z) { return terr ? terr->TerrainHeight(x, z) : 0; }
float TerrainX_(Terrain* terr, float x, float y, float z) { return terr ? terr->TerrainX(x, y, z) : 0; }
float TerrainY_(Terrain* terr, float x, float y, float z) { return terr ? terr->TerrainY(x, y, z) : 0; }
float TerrainZ_(Terrain* terr, float x, float y, float z) { return terr ? terr->TerrainZ(x, y, z) : 0; }
int TerrainDetail_(Terrain* terr, float detail) { return terr ? terr->TerrainDetail(detail) : 0; }
void TerrainScaleTexCoords_(Terrain* terr, float u_scale, float v_scale, int layer) {
  if (terr) terr->TerrainScaleTexCoords(u_scale, v_scale, layer);
}
// Read straight from the field with no recount or update, so the number is whatever the terrain
// last left in triangleindex.
int TerrainCountTriangles_(Terrain* terr) { return terr ? terr->triangleindex : 0; }
int TerrainCountVertices_(Terrain* terr) { return terr ? terr->vertexindex : 0; }
void TerrainUpdateNormals_(Terrain* terr) {
  if (terr) terr->UpdateNormals();
}
void UpdateTerrain_(Terrain* terr) {
  if (terr) terr->UpdateTerrain();
}

Geosphere* CreateGeosphere_(int grid_size, Entity* parent) { return Geosphere::CreateGeosphere(grid_size, parent); }
Geosphere* LoadGeosphere_(const char* file, Entity* parent) {
  return file ? Geosphere::LoadGeosphere(file, parent) : nullptr;
}
void ModifyGeosphere_(Geosphere* geo, int x, int z, float height) {
  if (geo) geo->ModifyGeosphere(x, z, height);
}
void GeosphereHeight_(Geosphere* geo, float height) {
  // Only the field is set. No method of the geosphere runs here, so nothing computed earlier from
  // vsize is worked out again by this call.
  if (geo) geo->vsize = height;
}

OcTree* CreateOcTree_(float width, float height, float depth, Entity* parent) {
  return OcTree::CreateOcTree(width, height, depth, parent);
}
void OctreeBlock_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist) {
  // Both pointers are needed; if either is null the octree stays as it was. OctreeMesh_ takes the
  // same arguments under the same rule and differs only in the method it calls.
  if (octree && mesh) octree->OctreeBlock(mesh, level, x, y, z, near_dist, far_dist);
}
void OctreeMesh_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near_dist, float far_dist) {
  if (octree && mesh) octree->OctreeMesh(mesh, level, x, y, z, near_dist, far_dist);
}

Fluid* CreateFluid_(void) { return Fluid::CreateFluid(); }
void FluidArray_(Fluid* fluid, float* grid, int width, int height, int depth) {
  if (fluid) fluid->FluidArray(grid, width, height, depth);
}
void FluidFunction_(Fluid* fluid, DensityCallback density) {
  if (fluid) fluid->FluidFunction(density);
}
void FluidThreshold_(Fluid* fluid, float threshold) {
  if (fluid) fluid->threshold = threshold;
}
Blob* CreateBlob_(Fluid* fluid, float radius, Entity* parent) {
  // The fluid is required and its absence gives null, while a missing parent is not refused.
  return fluid ? Blob::CreateBlob(fluid, radius, parent) : nullptr;
}

ParticleEmitter* CreateParticleEmitter_(Entity* particle, Entity* parent) {
  // The particle entity is required; the parent is not.
  return particle ? ParticleEmitter::CreateParticleEmitter(particle, parent) : nullptr;
}
void EmitterVector_(ParticleEmitter* emitter, float ax, float ay, float az, float bx, float by, float bz) {
  if (emitter) emitter->EmitterVector(ax, ay, az, bx, by, bz);
}
void EmitterRate_(ParticleEmitter* emitter, float rate) {
  if (emitter) emitter->EmitterRate(rate);
}
void EmitterVariance_(ParticleEmitter* emitter, float variance) {
  if (emitter) emitter->EmitterVariance(variance);
}
void EmitterParticleLife_(ParticleEmitter* emitter, int delay, int min, int range) {
  if (emitter) emitter->EmitterParticleLife(delay, min, range);
}
void EmitterParticleSpeed_(ParticleEmitter* emitter, float speed, float variance) {
  if (emitter) emitter->EmitterParticleSpeed(speed, variance);
}
void EmitterParticleFunction_(ParticleEmitter* emitter, ParticleCallback function) {
  if (emitter) emitter->EmitterParticleFunction(function);
}
void EmitterParticleAlpha_(ParticleEmitter* emitter, float start, float end, float variance, int curve) {
  if (emitter) emitter->EmitterParticleAlpha(start, end, variance, curve);
}
void EmitterParticleRotate_(ParticleEmitter* emitter, float start, float end, float variance, int curve) {
  if (emitter) emitter->EmitterParticleRotate(start, end, variance, curve);
}
void EmitterParticleScale_(ParticleEmitter* emitter, float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                           int curve) {
  if (emitter) emitter->EmitterParticleScale(sx1, sy1, sx2, sy2, sx3, sy3, curve);
}
void EmitterParticleColor_(ParticleEmitter* emitter, float r1, float g1, float b1, float r2, float g2, float b2,
                           float r3, float g3, float b3, int curve) {
  // The nine colour values go through as given. Unlike ParticleColor_, nothing here divides by 255
  // or adds an offset.
  if (emitter) emitter->EmitterParticleColor(r1, g1, b1, r2, g2, b2, r3, g3, b3, curve);
}

// The batch keeps each colour change plus 2 and takes the 2 off when it uses it.
void ParticleColor_(Entity* particle, float red, float green, float blue, float alpha) {
  // The colour is stored in the batch and not in the entity, so it applies to all particles whose
  // texture, blend and order give the same key.
  ParticleBatch* batch = batch_of(particle);
  if (!batch) return;
  // Colours arrive on a scale of 0 to 255: red 255 is stored as 1 + 2 = 3, red 51 as 0.2 + 2 = 2.2
  // and red 0 as 2.
  batch->brush.red = static_cast<float>(red / 255.0 + 2.0);
  batch->brush.green = static_cast<float>(green / 255.0 + 2.0);
  batch->brush.blue = static_cast<float>(blue / 255.0 + 2.0);
  // Alpha is not divided by 255, so its scale differs from that of the colours: 0.5 is stored as
  // 2.5.
  batch->brush.alpha = alpha + 2;
}
void ParticleVector_(Entity* particle, float x, float y, float z) {
  ParticleBatch* batch = batch_of(particle);
  if (!batch) return;
  // The three fields are written directly, so the flag below has to be cleared with them;
  // otherwise the matrix built from the old values would still count as valid.
  batch->px = x;
  batch->py = y;
  batch->pz = z;
  batch->local_valid = false;  // the next refresh builds its matrix from the fields
}
void ParticleTrail_(Entity* particle, int frames) {
  if (ParticleBatch* batch = batch_of(particle)) batch->trail = frames;
}

VoxelSprite* CreateVoxelSprite_(int slices, Entity* parent) { return VoxelSprite::CreateVoxelSprite(slices, parent); }
void VoxelSpriteMaterial_(VoxelSprite* voxel, Texture* tex) {
  if (voxel) voxel->VoxelSpriteMaterial(tex);
}

Constraint* CreateConstraint_(Entity* ent, Entity* other, float length) {
  return ent && other ? Constraint::CreateConstraint(ent, other, length) : nullptr;
}
void FreeConstraint_(Constraint* con) {
  // The closure holds its own copy of the pointer, so it stays usable after this function has
  // returned. The caller should treat the constraint as gone from this call on, whenever the
  // closure runs.
  if (con) draw_hold::free_later(con, [con] { Constraint::FreeConstraint(con); });
}
RigidBody* CreateRigidBody_(Entity* body, Entity* origin, Entity* point_x, Entity* point_y, Entity* point_z) {
  // All five entities are required; one null among them gives null and no body is created.
  if (!body || !origin || !point_x || !point_y || !point_z) return nullptr;
  return RigidBody::CreateRigidBody(body, origin, point_x, point_y, point_z);
}
void FreeRigidBody_(RigidBody* body) {
  if (body) draw_hold::free_later(body, [body] { RigidBody::FreeRigidBody(body); });
}

Action* ActionMoveBy_(Entity* ent, float x, float y, float z, float rate) {
  return action(ent, 1, nullptr, x, y, z, rate);
}
Action* ActionTurnBy_(Entity* ent, float pitch, float yaw, float roll, float rate) {
  return action(ent, 2, nullptr, pitch, yaw, roll, rate);
}
// This kind has no rate parameter, so the slot is filled with 0.
Action* ActionVelocity_(Entity* ent, float x, float y, float z) { return action(ent, 3, nullptr, x, y, z, 0); }
Action* ActionMoveTo_(Entity* ent, float x, float y, float z, float rate) {
  return action(ent, 4, nullptr, x, y, z, rate);
}
Action* ActionTurnTo_(Entity* ent, float pitch, float yaw, float roll, float rate) {
  return action(ent, 5, nullptr, pitch, yaw, roll, rate);
}
Action* ActionScaleTo_(Entity* ent, float x, float y, float z, float rate) {
  return action(ent, 6, nullptr, x, y, z, rate);
}
// Alpha travels in slot a, and b and c are padding.
Action* ActionFadeTo_(Entity* ent, float alpha, float rate) { return action(ent, 7, nullptr, alpha, 0, 0, rate); }
Action* ActionTintTo_(Entity* ent, float red, float green, float blue, float rate) {
  return action(ent, 8, nullptr, red, green, blue, rate);
}
Action* ActionTrackPoint_(Entity* ent, Entity* target, float x, float y, float z, float rate) {
  return action(ent, 9, target, x, y, z, rate);
}
Action* ActionTrackDistance_(Entity* ent, Entity* target, float distance, float rate) {
  // The distance takes slot a, where ActionTrackPoint_ puts x.
  return action(ent, 10, target, distance, 0, 0, rate);
}
Action* ActionInertia_(Entity* ent, float rate) {
  // This test cannot be left to action(): the arguments below read from ent before action() is
  // entered.
  if (!ent) return nullptr;
  // The three values are read once, at the time of this call, and passed on as plain numbers;
  // later movement of the entity does not change them.
  return action(ent, 11, nullptr, ent->EntityX(1), ent->EntityY(1), ent->EntityZ(1), rate);
}
void AppendAction_(Action* act, Action* next) {
  if (act && next) Action::AppendAction(act, next);
}
void FreeAction_(Action* act) {
  // Freeing goes through draw_hold, whereas EndAction_ calls its method at once.
  if (act) draw_hold::free_later(act, [act] { Action::FreeAction(act); });
}
void EndAction_(Action* act) {
  if (act) Action::EndAction(act);
}

void AnimateMesh_(Mesh* mesh, float frame, int first, int last) {
  if (mesh) Animation::AnimateMesh(mesh, frame, first, last);
}
void AnimateMesh2_(Mesh* mesh, float frame, int first, int last) {
  if (mesh) Animation::AnimateMesh2(mesh, frame, first, last);
}
void AnimateMesh3_(Mesh* mesh) {
  if (mesh) Animation::AnimateMesh3(mesh);
}
void VertexDeform_(Mesh* mesh) {
  if (mesh) Animation::VertexDeform(mesh);
}
// The copy is made with new and handed out as a raw pointer, so the caller owns it, apart from the
// keys it came from.
AnimationKeys* CopyAnimationKeys_(AnimationKeys* keys) {
  // Frame count, flags and the ten key arrays, element by element.
  return keys ? new AnimationKeys(*keys) : nullptr;
}

}  // extern "C"

// Tarnel's program interface: the handle types and the commands, grouped by what they work on,
// one line each. Handles are shared pointers; nullptr is the Null handle. A command given a Null
// receiver does nothing and returns 0 or Null.
#pragma once

#include <memory>
#include <string>

#include "engine/objects/brush.h"
#include "engine/objects/camera.h"
#include "engine/objects/entity.h"
#include "engine/objects/display.h"
#include "engine/objects/draw2d_bracket.h"
#include "engine/objects/global3d.h"
#include "engine/objects/hardware_info.h"
#include "engine/objects/handle_registry.h"
#include "engine/objects/maths.h"
#include "engine/objects/maths_handles.h"
#include "engine/objects/mesh.h"
#include "engine/objects/module.h"
#include "engine/objects/pick.h"
#include "engine/objects/pivot.h"
#include "engine/objects/postfx.h"
#include "engine/objects/shader.h"
#include "engine/objects/shadow.h"
#include "engine/objects/sprite.h"
#include "engine/objects/stencil.h"
#include "engine/objects/surface.h"
#include "engine/objects/texture.h"

using Ent = std::shared_ptr<TEntity>;

// Handle mirrors.
int CopyList(HandleList<TEntity>& list);  // rebuild a registry mirror (entities, animated, pickable)
int CopyList(HandleList<TCamera>& list);  // rebuild the camera mirror
int CopyList(HandleList<TLight>& list);   // rebuild the light mirror

// Entities: creation, copies and freeing.
std::shared_ptr<TPivot> CreatePivot(const Ent& parent = nullptr);                 // new pivot; Null: the root
std::shared_ptr<TBone> CreateBone(const Ent& mesh, const Ent& parent = nullptr);  // new bone of a mesh
std::shared_ptr<TBone> NewBone();                                                 // bare bone
std::shared_ptr<TAnimationKeys> NewBoneKeys(const Ent& bone = nullptr);           // key record, the bone's
Ent CopyEntity(const Ent& ent, const Ent& parent = nullptr);                      // copy with the subtree
int FreeEntity(const Ent& ent);                                                   // free with the subtree

// Entities: placing and turning (pitch as the program sees it).
int PositionEntity(const Ent& ent, float x, float y, float z, int global = 0);           // place
int MoveEntity(const Ent& ent, float x, float y, float z);                               // move along its axes
int TranslateEntity(const Ent& ent, float x, float y, float z, int global = 0);          // move, rotation ignored
int RotateEntity(const Ent& ent, float pitch, float yaw, float roll, int global = 0);    // set the rotation
int TurnEntity(const Ent& ent, float pitch, float yaw, float roll, int global = 0);      // turn by
int ScaleEntity(const Ent& ent, float x, float y, float z, int global = 0);              // set the scale
int PointEntity(const Ent& ent, const Ent& target, float roll = 0);                      // face another entity
int AlignToVector(const Ent& ent, float x, float y, float z, int axis, float rate = 1);  // turn an axis onto
int EntityParent(const Ent& ent, const Ent& parent, int global = 1);                     // re-parent; Null: the root

// Entities: the tree and queries.
Ent GetParent(const Ent& ent);                                                // the parent's handle
int CountChildren(const Ent& ent);                                            // direct children
Ent GetChild(const Ent& ent, int index);                                      // direct child, from 1
Ent FindChild(const Ent& ent, const std::string& name);                       // descendant of that name
float EntityX(const Ent& ent, int global = 0);                                // position x
float EntityY(const Ent& ent, int global = 0);                                // position y
float EntityZ(const Ent& ent, int global = 0);                                // position z
float EntityPitch(const Ent& ent, int global = 0);                            // pitch
float EntityYaw(const Ent& ent, int global = 0);                              // yaw
float EntityRoll(const Ent& ent, int global = 0);                             // roll
float EntityScaleX(const Ent& ent, int global = 0);                           // scale x
float EntityScaleY(const Ent& ent, int global = 0);                           // scale y
float EntityScaleZ(const Ent& ent, int global = 0);                           // scale z
float EntityDistance(const Ent& ent, const Ent& other);                       // distance between origins
float DeltaPitch(const Ent& ent, const Ent& other);                           // pitch that would face other
float DeltaYaw(const Ent& ent, const Ent& other);                             // yaw that would face other
float GetMatElement(const Ent& ent, int row, int column);                     // world matrix cell; 0 outside 0..3
float* EntityMatrix(const Ent& ent);                                          // the world matrix's 16 floats
int TFormPoint(float x, float y, float z, const Ent& src, const Ent& dest);   // point between spaces
int TFormVector(float x, float y, float z, const Ent& src, const Ent& dest);  // vector between spaces
int TFormNormal(float x, float y, float z, const Ent& src, const Ent& dest);  // normal between spaces
float TFormedX();                                                             // last TForm result x
float TFormedY();                                                             // last TForm result y
float TFormedZ();                                                             // last TForm result z

// Entities: names, visibility and appearance.
std::string EntityName(const Ent& ent);                                                  // the name
std::string EntityClass(const Ent& ent);                                                 // the class name
int NameEntity(const Ent& ent, const std::string& name);                                 // set the name
int ShowEntity(const Ent& ent);                                                          // unhide
int HideEntity(const Ent& ent);                                                          // hide with the subtree
int EntityColor(const Ent& ent, float red, float green, float blue, int recursive = 0);  // colour, 0-255
int EntityAlpha(const Ent& ent, float alpha);                                            // alpha
int EntityShininess(const Ent& ent, float shine);                                        // shininess
int EntityBlend(const Ent& ent, int blend);                                              // blend mode
int EntityFX(const Ent& ent, int fx);                                                    // effect flags
int EntityOrder(const Ent& ent, int order);                                              // draw order
int EntityTexture(const Ent& ent, const std::shared_ptr<TTexture>& tex, int frame = 0, int index = 0);  // slot
int PaintEntity(const Ent& ent, const std::shared_ptr<TBrush>& brush);  // copy a brush in
std::shared_ptr<TBrush> GetEntityBrush(const Ent& ent);                 // new brush like the entity's
int MeshCullRadius(const Ent& ent, float radius);                       // fixed cull radius

// Entities: animation.
int Animate(const Ent& ent, int mode = 1, float speed = 1, int seq = 0, int trans = 0);            // start or stop
int SetAnimTime(const Ent& ent, float time, int seq = 0);                                          // jump to a frame
int SetAnimKey(const Ent& ent, float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);  // key the pose
int AddAnimSeq(const Ent& ent, int frames);                                                        // new sequence
int ExtractAnimSeq(const Ent& ent, int first, int last, int seq = 0);  // sequence from a range
int LoadAnimSeq(const Ent& ent, const std::string& file);              // sequence from a file
int Animating(const Ent& ent);                                         // 1 while animating
int AnimSeq(const Ent& ent);                                           // current sequence
int AnimLength(const Ent& ent);                                        // frames of the sequence
float AnimTime(const Ent& ent);                                        // current frame

// Entities: collisions.
int EntityType(const Ent& ent, int type, int recursive = 0);                          // collision type
int GetEntityType(const Ent& ent);                                                    // collision type
int EntityRadius(const Ent& ent, float radius_x, float radius_y = 0);                 // collision ellipsoid
int EntityBox(const Ent& ent, float x, float y, float z, float w, float h, float d);  // collision box
int ResetEntity(const Ent& ent);                                                      // forget collisions
Ent EntityCollided(const Ent& ent, int type);                                         // an entity of that type hit
int CountCollisions(const Ent& ent);                                                  // impacts of the last update
float CollisionX(const Ent& ent, int index);                                          // impact point x, from 1
float CollisionY(const Ent& ent, int index);                                          // impact point y
float CollisionZ(const Ent& ent, int index);                                          // impact point z
float CollisionNX(const Ent& ent, int index);                                         // impact normal x
float CollisionNY(const Ent& ent, int index);                                         // impact normal y
float CollisionNZ(const Ent& ent, int index);                                         // impact normal z
float CollisionTime(const Ent& ent, int index);                                       // impact time
Ent CollisionEntity(const Ent& ent, int index);                                       // entity hit
std::shared_ptr<TSurface> CollisionSurface(const Ent& ent, int index);                // surface hit
int CollisionTriangle(const Ent& ent, int index);                                     // triangle hit

// Picking.
int EntityPickMode(const Ent& ent, int mode, int obscurer = 1);                           // pick geometry
Ent EntityPick(const Ent& ent, float range);                                              // pick along its z axis
Ent LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);  // pick along a ray
Ent CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y);                    // pick at a viewport point
int EntityVisible(const Ent& src, const Ent& dest);                                       // 1 when nothing is between
float PickedX();                                                                          // last pick point x
float PickedY();                                                                          // last pick point y
float PickedZ();                                                                          // last pick point z
float PickedNX();                                                                         // last pick normal x
float PickedNY();                                                                         // last pick normal y
float PickedNZ();                                                                         // last pick normal z
float PickedTime();                                                                       // last pick time
Ent PickedEntity();                                                                       // last picked entity
std::shared_ptr<TSurface> PickedSurface();                                                // last picked surface
int PickedTriangle();                                                                     // last picked triangle

// Brushes.
std::shared_ptr<TBrush> CreateBrush(float red = 255, float green = 255, float blue = 255);  // new brush, 0-255
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 1, float u_scale = 1, float v_scale = 1);
std::shared_ptr<TBrush> CopyBrush(const std::shared_ptr<TBrush>& brush);  // copy
int FreeBrush(const std::shared_ptr<TBrush>& brush);                      // free a brush made by a command
int BrushColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue);  // colour, 0-255
int BrushAlpha(const std::shared_ptr<TBrush>& brush, float alpha);                         // alpha
int BrushShininess(const std::shared_ptr<TBrush>& brush, float shine);                     // shininess
int BrushBlend(const std::shared_ptr<TBrush>& brush, int blend);                           // blend mode
int BrushFX(const std::shared_ptr<TBrush>& brush, int fx);                                 // effect flags
int BrushTexture(const std::shared_ptr<TBrush>& brush, const std::shared_ptr<TTexture>& tex, int frame = 0,
                 int index = 0);                                                                 // texture slot 0-7
std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index = 0);  // slot's texture
int BrushGLColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue, float alpha);  // 0-1
int BrushGLBlendFunc(const std::shared_ptr<TBrush>& brush, int src, int dest);  // own GL blend factors

// Textures.
using Tex = std::shared_ptr<TTexture>;
Tex LoadTexture(const std::string& file, int flags = 1, const Tex& tex = nullptr);  // load, through the cache
Tex LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame,
                    int frame_count, const Tex& tex = nullptr);  // load a frame strip, or a cube map with flag 128
int FreeTexture(const Tex& tex);                                 // free it with its GL names

// Cameras.
std::shared_ptr<TCamera> CreateCamera(const Ent& parent = nullptr);  // new camera, the one in use
int CameraViewport(const std::shared_ptr<TCamera>& cam, int x, int y, int width, int height);  // y from the top
int CameraClsColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue);   // clear colour
int CameraClsMode(const std::shared_ptr<TCamera>& cam, int cls_color, int cls_zbuffer);        // what is cleared
int CameraRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range);       // clip range
int CameraZoom(const std::shared_ptr<TCamera>& cam, float zoom);                               // zoom
int CameraProjMode(const std::shared_ptr<TCamera>& cam, int mode = 1);                         // projection
int CameraFogMode(const std::shared_ptr<TCamera>& cam, int mode);                              // fog mode
int CameraFogColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue);   // fog colour
int CameraFogRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range);    // fog range
int CameraProject(const std::shared_ptr<TCamera>& cam, float x, float y, float z);             // project a point
float ProjectedX();                                                                            // last projection x
float ProjectedY();                                                                            // last projection y
float ProjectedZ();                                                                            // last projection z
int EntityInView(const Ent& ent, const std::shared_ptr<TCamera>& cam);  // non-zero when in the view
float* CameraProjMatrix(const std::shared_ptr<TCamera>& cam);           // projection, 16 floats

// Lights.
std::shared_ptr<TLight> CreateLight(int type = 1, const Ent& parent = nullptr);            // new light; Null beyond 8
int LightColor(const std::shared_ptr<TLight>& light, float red, float green, float blue);  // colour, 0-255
int LightRange(const std::shared_ptr<TLight>& light, float range);                         // range
int LightConeAngles(const std::shared_ptr<TLight>& light, float inner, float outer);       // spot cone

// Maths.
std::shared_ptr<TMatPtr> NewMatPtr();          // new identity core matrix
float VectorYaw(float x, float y, float z);    // yaw of a direction
float VectorPitch(float x, float y, float z);  // pitch of a direction

// Display, world and settings.
int BeginDraw2D(int mode = 1);                                          // 2D phase: 1 with a pixel view
int EndDraw2D(int mode = 1);                                            // back to the 3D phase
int RenderWorld();                                                      // draw every camera's view
int UpdateWorld(float anim_speed = 1);                                  // animate, act, collide
int ClearWorld(int entities = 1, int brushes = 1, int textures = 1);    // free what the flags name
int AmbientLight(float red, float green, float blue);                   // ambient colour, 0-255
int AntiAlias(int samples);                                             // accumulation passes
int MSAntiAlias(int enable);                                            // GL multisampling
int Wireframe(int enable);                                              // polygons as lines
int Collisions(int src_type, int dest_type, int method, int response);  // a collision rule
int ClearCollisions();                                                  // drop every rule
int CheckFramebufferStatus(int target);                                 // status line to the debug log
int LibraryMeshes(int code);                                            // 0 our readers, 1 the core's
int AssimpStreamMeshes(int code, int flags);                            // switches every reader off
int MeshDebugLog(int code);                                             // the readers' log lines
int MeshTransform(int code);                                            // the 3DS readers' transform
int Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i);  // 3DS axes
int MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i);  // MD2 axes
int LibraryTextures(int code);                                          // 0 our loading, 1 the core's
int TextureFrames(int a, int b, int c, int d, int e, int f);            // cube-map frame order
int TextureFaces(int a, int b, int c, int d, int e, int f);             // cube-map face slots, 0-5
int CubemapFlip(int code);                                              // flip cube-map faces
int MeshTextureFlags(int flags);                                        // flags of the readers' textures

// Loading models.
class TMeshLoader;
TMeshLoader* FindMeshLoader(const std::string& extension);  // first loader of the extension, or Null
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& url, const Ent& parent = nullptr, int flags = -1);  // with its hierarchy
std::shared_ptr<TMesh> LoadMesh(const std::string& url, const Ent& parent = nullptr, int flags = -1);  // as one mesh
std::shared_ptr<TMesh> LoadMD2(const std::string& url, const Ent& parent = nullptr);  // an MD2 model, no chain

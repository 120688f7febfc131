// Tarnel's program interface: the handle types and the commands, grouped by what they work on,
// one line each. Handles are shared pointers; nullptr is the Null handle. A command given a Null
// receiver does nothing and returns 0 or Null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/objects/motion/action.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/render/camera.h"
#include "engine/objects/motion/constraint.h"
#include "engine/objects/inspector/inspector.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/world/display.h"
#include "engine/objects/world/draw2d_bracket.h"
#include "engine/objects/special/geosphere.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/world/hardware_info.h"
#include "engine/objects/registry/handle_registry.h"
#include "engine/objects/material/material.h"
#include "engine/objects/scene/maths.h"
#include "engine/objects/scene/maths_handles.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/registry/module.h"
#include "engine/objects/special/octree.h"
#include "engine/objects/motion/particles.h"
#include "engine/objects/collision/pick.h"
#include "engine/objects/scene/pivot.h"
#include "engine/objects/render/postfx.h"
#include "engine/objects/material/shader.h"
#include "engine/objects/render/shadow.h"
#include "engine/objects/render/sprite.h"
#include "engine/objects/render/stencil.h"
#include "engine/objects/mesh/surface.h"
#include "engine/objects/special/terrain.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/special/voxel_sprite.h"
// What a program uses of the platform, in its namespace platform: the page flip (Flip), polled input
// (KeyHit, KeyDown, MouseX, MouseHit, ...; key codes in input.h), 2D drawing and text between
// BeginDraw2D and EndDraw2D (SetColor, DrawRect, DrawText, images, LoadImageFont), grabbing the back
// buffer (GrabPixmap) and saving a pixmap as PNG (SavePixmapPNG), windows and canvases of the
// program's own (CreateWindow, CreateCanvas), the desktop's size (DesktopWidth, ...), the clock and
// timers (MilliSecs, CreateTimer), random numbers (Rand, Rnd, SeedRnd), upper and lower case (Upper,
// Lower), paths and files (StripDir, ExtractExt, CurrentDir, FileType, ...) and ending the process (End).
// MoveMouse fails until the window has the input focus: platform::CurrentGraphics()->window()->Focus()
// asks for it for OpenDisplay3D's window (ActivateGadget for a window of the program's own).
#include "platform/clock.h"
#include "platform/draw2d.h"
#include "platform/filesystem.h"
#include "platform/gadgets.h"
#include "platform/gl_window.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/pixmap_loaders.h"
#include "platform/random.h"
#include "platform/strings.h"
#include "platform/system.h"
// The engine's debug log: its diagnostic lines, dropped unless the program installs a hook
// (platform::SetDebugLogHook(hook), which returns the hook it replaces; an empty hook drops them
// again). The hook is a platform::DebugLogHook, std::function<void(std::string_view)>, declared in
// platform/debug_log.h: a lambda taking the line as std::string_view (one taking a const
// std::string& does not compile). Every failed load (LoadMesh, LoadAnimMesh, LoadMD2, LoadTexture, LoadAnimTexture,
// LoadMaterial, LoadBrush, LoadSprite, LoadTerrain, LoadGeosphere) puts one line on it naming the
// file and why: "LoadMesh: cannot load ship.b3d: no such file" (LoadTexture's and LoadAnimTexture's
// own, below). What the engine prints to standard output stays there.
#include "platform/debug_log.h"

using Ent = std::shared_ptr<TEntity>;
using Tex = std::shared_ptr<TTexture>;

// Handle mirrors.
int CopyList(HandleList<TEntity>& list);        // rebuild a registry mirror (entities, animated, pickable)
int CopyList(HandleList<TCamera>& list);        // rebuild the camera mirror
int CopyList(HandleList<TLight>& list);         // rebuild the light mirror
int CopyList(HandleList<TShadowObject>& list);  // rebuild the shadow mirror
int CopyList(HandleList<TTexture>& list);       // rebuild a texture mirror (loaded, all)

// Entities: creation, copies and freeing.
std::shared_ptr<TPivot> CreatePivot(const Ent& parent = nullptr);                 // new pivot; Null: the root
// CreateBone puts the bone under parent (Null: the root, not the mesh): a bone meant to move with its
// mesh takes the mesh or one of its bones. Its keys cover the frames the mesh's animation has so far.
// Frames AddAnimSeq gave stay the bones' frames; frames of vertex shapes (MD2, keys) stay vertex frames.
std::shared_ptr<TBone> CreateBone(const Ent& mesh, const Ent& parent = nullptr);  // new bone of a mesh
// NewBone: a bone of no mesh and in no registry: ClearWorld leaves it, FreeEntity frees it whole.
std::shared_ptr<TBone> NewBone();                                                 // bare bone
std::shared_ptr<TAnimationKeys> NewBoneKeys(const Ent& bone = nullptr);           // key record, the bone's
// A copy of an animated mesh shares its source's bone keys and vertex weights until a program changes
// them on either (SetAnimKey, AddAnimSeq, or taking a key array of TAnimationKeys: the pointer is
// writable, and one taken before the copy writes into both); its posed vertices are its own, and every
// entity of the copied subtree, each bone included, gets a handle of its own and its places in the
// handle mirrors (about 1.2 KB a bone beside the bone itself); an entity handle's matrix and brush
// handles (mat, rotmat, brush; a bone's mat2, inv_mat, tform_mat) are made when first read.
Ent CopyEntity(const Ent& ent, const Ent& parent = nullptr);                      // copy with the subtree
// Every Free command asked for from a callback during a draw waits until the draw ends: until then the
// handle reads live (exists 1, its place), and the subtree freed is the one the entity has by then.
int FreeEntity(const Ent& ent);                                                   // free with the subtree

// Entities: placing and turning (pitch as the program sees it).
// UpdateWorld sweeps a collider from where the last render (or EntityType, ResetEntity) found it: one
// placed since is swept to its place and stops on what lies between, unless ResetEntity comes first.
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
// GetParent: Null for every top-level entity, a pivot made without a parent included.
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
// DeltaPitch, DeltaYaw: the turn still needed from the present heading, not a heading, and not wrapped
// (at yaw 45, a target lying at yaw 90: 45; at yaw 170, one at yaw -170: -340).
float DeltaPitch(const Ent& ent, const Ent& other);                           // pitch that would face other
float DeltaYaw(const Ent& ent, const Ent& other);                             // yaw that would face other
// GetMatElement and EntityMatrix: the world matrix as stored, z negated in rows and columns (an entity
// at (1, 2, 3) reads row 3 as 1, 2, -3); TFormPoint and TFormVector give the program's coordinates.
float GetMatElement(const Ent& ent, int row, int column);                     // world matrix cell; 0 outside 0..3
float* EntityMatrix(const Ent& ent);                                          // the world matrix's 16 floats
int TFormPoint(float x, float y, float z, const Ent& src, const Ent& dest);   // point between spaces
int TFormVector(float x, float y, float z, const Ent& src, const Ent& dest);  // vector between spaces
// A normal is carried by the inverse transpose, so it stays at right angles to its surface under an
// uneven scale (under an even one it is the vector made unit length).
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
int EntityAlpha(const Ent& ent, float alpha);                                            // alpha 0-1; below 1 blends
int EntityShininess(const Ent& ent, float shine);                                        // shininess
// Blend modes: 0 the surface's own (alpha when it has none), 1 alpha, 2 multiply, 3 add.
// Blend mode 6: the surface brush's own GL factors (BrushGLBlendFunc); other modes keep the last ones.
// Drawn blended only with an alpha below 1, blend 2 or 3, or fx 32, and texture slot 0 empty or of a
// texture blend other than 0: alpha 1 and blend 1 alone draw opaque.
int EntityBlend(const Ent& ent, int blend);                                              // blend mode
// Effect bits, added up: 1 full-bright (lights ignored), 2 vertex colours, 4 flat shading, 8 no fog.
// Effect bits: 16 both sides drawn (no back-face culling), 32 alpha blending even when opaque.
int EntityFX(const Ent& ent, int fx);                                                    // effect flags
int EntityOrder(const Ent& ent, int order);                                              // draw order
int EntityTexture(const Ent& ent, const std::shared_ptr<TTexture>& tex, int frame = 0, int index = 0);  // slot
int PaintEntity(const Ent& ent, const std::shared_ptr<TBrush>& brush);  // copy a brush in
std::shared_ptr<TBrush> GetEntityBrush(const Ent& ent);                 // new brush like the entity's
int MeshCullRadius(const Ent& ent, float radius);                       // fixed cull radius

// Entities: animation.
// Animate modes: 0 stop, 1 loop, 2 ping-pong (forwards, then back), 3 once (stops at the last frame).
// A negative speed plays from the last frame backwards: ping-pong turns at both ends, once stops at the first.
// Animate mode 4: the bones posed from their own current transforms, as the program turns them.
// Animate's speed: frames a world update; seq: the sequence (0 the whole animation, AddAnimSeq and
// ExtractAnimSeq number the rest); trans: world updates of blending from the current pose, 0 none.
int Animate(const Ent& ent, int mode = 1, float speed = 1, int seq = 0, int trans = 0);            // start or stop
int SetAnimTime(const Ent& ent, float time, int seq = 0);                                          // jump to a frame
// SetAnimKey on a mesh keys each of its bones' pose at a frame its animation holds (AddAnimSeq adds
// frames); on a bone itself it records nothing.
// SetAnimKey's frame counts in the whole animation: AddAnimSeq's frames follow those there are (after
// 30 frames, AddAnimSeq(mesh, 10) makes frames 30 to 40, and SetAnimTime(mesh, 5, seq) shows frame 35).
int SetAnimKey(const Ent& ent, float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);  // key the pose
int AddAnimSeq(const Ent& ent, int frames);                                                        // new sequence
// ExtractAnimSeq: frames first to last, both played, counted from seq's first frame (seq 0: the file's
// frames); its AnimLength is last - first (0 to 39 gives 39), AnimTime runs from 0 to that.
int ExtractAnimSeq(const Ent& ent, int first, int last, int seq = 0);  // sequence from a range
// LoadAnimSeq reads a B3D file through the core's reader (as LoadMesh does after LibraryMeshes(1)),
// which prints "Error: Can't Load File 'name'" to standard output for a damaged file.
int LoadAnimSeq(const Ent& ent, const std::string& file);              // sequence from a file
int Animating(const Ent& ent);                                         // 1 while animating
int AnimSeq(const Ent& ent);                                           // current sequence
int AnimLength(const Ent& ent);                                        // frames of the sequence
// AnimTime reads the frame the next UpdateWorld poses: an update poses before it advances, so the
// pose drawn is one step behind AnimTime; a sequence played once reads the frame it stopped on.
float AnimTime(const Ent& ent);                                        // current frame

// Entities: collisions.
// EntityType takes the current place as the start of the first sweep: an entity placed after it needs
// ResetEntity (or a render) before its first UpdateWorld, or it is swept there from that place.
int EntityType(const Ent& ent, int type, int recursive = 0);                          // collision type
int GetEntityType(const Ent& ent);                                                    // collision type
// EntityRadius: radius_x across x and z, radius_y the ellipsoid's half-height (0: radius_x, a sphere).
int EntityRadius(const Ent& ent, float radius_x, float radius_y = 0);                 // collision ellipsoid
int EntityBox(const Ent& ent, float x, float y, float z, float w, float h, float d);  // collision box
// ResetEntity makes the current place the start of the next sweep (as a render does) and drops the impacts.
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
// Collision methods and responses: see Collisions.
int CollideWith(const Ent& ent, const Ent& target, int method, int response);         // collide with one entity now

// Picking.
// Pick modes: 0 not pickable, 1 a sphere of the entity's radius (EntityRadius), 2 its triangles.
// Pick mode 3: the entity's box (EntityBox). The obscurer flag is kept; picking does not read it.
// Picks see entities as commands last placed and set them (a radius, box, pick mode or matrix
// written by hand counts from the next such command), and skip hits over a line behind its start.
int EntityPickMode(const Ent& ent, int mode, int obscurer = 1);                           // pick geometry
Ent EntityPick(const Ent& ent, float range);                                              // pick along its z axis
Ent LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);  // pick along a ray
Ent CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y);                    // pick at a viewport point
int EntityVisible(const Ent& src, const Ent& dest);                                       // 1 when nothing is between
// A pick that hits nothing gives Null, PickedEntity Null and PickedTime 1; the other readings
// keep the last hit's values, so a miss is told by PickedEntity (or the pick's own result).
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

// Meshes: creation.
using MeshH = std::shared_ptr<TMesh>;
using SurfH = std::shared_ptr<TSurface>;
MeshH CreateMesh(const Ent& parent = nullptr);                                   // empty mesh
MeshH CreateCube(const Ent& parent = nullptr);                                   // cube from -1 to 1
MeshH CreateQuad(const Ent& parent = nullptr);                                   // square facing -z
MeshH CreateSphere(int segments = 8, const Ent& parent = nullptr);               // sphere of radius 1
MeshH CreateCylinder(int segments = 8, int solid = 1, const Ent& parent = nullptr);  // cylinder, solid: capped
MeshH CreateCone(int segments = 8, int solid = 1, const Ent& parent = nullptr);  // cone, solid: with a base
MeshH CreatePlane(int divisions = 1, const Ent& parent = nullptr);               // ground plane following the camera
// MeshCSG: the result's vertices are the inputs' world positions and it stands at the origin,
// unturned and unscaled, so it shows where the inputs were; placing it moves it from there.
MeshH MeshCSG(const MeshH& a, const MeshH& b, int method = 1);                   // new mesh: 0 minus, 1 or, 2 and
MeshH NewMesh();                                                                 // bare mesh
MeshH CopyMesh(const MeshH& mesh, const Ent& parent = nullptr);                  // copy with surfaces of its own
// RepeatMesh: a copy that borrows the surfaces and draws them; CountSurfaces and GetSurface give
// them (the source's at the copy, not one it gains later). AddMesh into a repeat adds nothing.
// A repeat's bounds (culling, EntityInView) are its source's surfaces', measured when first needed.
MeshH RepeatMesh(const MeshH& mesh, const Ent& parent = nullptr);                // copy borrowing the surfaces

// Meshes: geometry (on a RepeatMesh copy, or an MD2 model from LoadAnimMesh or LoadMD2, only
// UpdateNormals and LightMesh of range 0 act: they reach every listed surface, a lender's too).
// AddMesh onto a sprite does nothing: a sprite's geometry is the quad every sprite shares.
int AddMesh(const MeshH& source, const MeshH& dest);                              // source's surfaces onto dest
int FlipMesh(const MeshH& mesh);                                                  // turn every triangle round
int PaintMesh(const MeshH& mesh, const std::shared_ptr<TBrush>& brush);           // brush onto every surface
int FitMesh(const MeshH& mesh, float x, float y, float z, float width, float height, float depth,
            int uniform = 0);                                                     // into a box, uniform: kept shape
int ScaleMesh(const MeshH& mesh, float x, float y, float z);                      // scale the vertices
int RotateMesh(const MeshH& mesh, float pitch, float yaw, float roll);            // turn the vertices
int PositionMesh(const MeshH& mesh, float x, float y, float z);                   // move the vertices
int UpdateNormals(const MeshH& mesh);                                             // smooth normals again
int LightMesh(const MeshH& mesh, float red, float green, float blue, float range = 0, float x = 0, float y = 0,
              float z = 0);                                                       // add light to vertex colours
// SkinMesh returns 0 whether or not it changed anything: a mesh without animated surfaces (no bones)
// or a vertex its bone arrays do not hold is left as it was.
int SkinMesh(const MeshH& mesh, int surf_no, int vid, int bone1, float weight1 = 1, int bone2 = 0, float weight2 = 0,
             int bone3 = 0, float weight3 = 0, int bone4 = 0, float weight4 = 0);  // vertex bones, from 1
int PositionAnimMesh(const MeshH& mesh, float x, float y, float z);               // move the animated vertices
int RotateAnimMesh(const MeshH& mesh, float pitch, float yaw, float roll);        // turn the animated vertices
int ScaleAnimMesh(const MeshH& mesh, float x, float y, float z);                  // scale the animated vertices

// Meshes: queries.
int CountSurfaces(const MeshH& mesh);                                     // surfaces
SurfH GetSurface(const MeshH& mesh, int index);                           // surface, from 1
SurfH FindSurface(const MeshH& mesh, const std::shared_ptr<TBrush>& brush);  // surface painted like the brush
float MeshWidth(const MeshH& mesh);                                       // extent along x
float MeshHeight(const MeshH& mesh);                                      // extent along y
float MeshDepth(const MeshH& mesh);                                       // extent along z
int MeshesIntersect(const MeshH& mesh, const MeshH& other);               // 1 when triangles cross

// Surfaces. An edit of the vertices or triangles marks the bounds of each mesh listing the surface
// (its reset_bounds field) to be measured again. The meshes other than the one that listed it first
// are marked by the first edit after any mesh measured its bounds or a camera pass ran; later edits
// find them marked and leave them, so a 0 written into such a mesh's reset_bounds by hand stays
// until then.
SurfH CreateSurface(const MeshH& mesh, const std::shared_ptr<TBrush>& brush = nullptr);  // new surface of the mesh
SurfH NewSurface();                                                                      // surface of no mesh
SurfH CopySurface(const SurfH& surf);                                                    // copy of no mesh
int FreeSurface(const SurfH& surf);                                     // free a surface of no mesh
int ClearSurface(const SurfH& surf, int clear_verts = 1, int clear_tris = 1);  // drop vertices, triangles
int PaintSurface(const SurfH& surf, const std::shared_ptr<TBrush>& brush);  // copy a brush in
std::shared_ptr<TBrush> GetSurfaceBrush(const SurfH& surf);                 // new brush like the surface's
int AddVertex(const SurfH& surf, float x, float y, float z, float u = 0, float v = 0, float w = 0);  // its index
// AddTriangle adds nothing and gives 0, with a line on the debug log, when a corner is not one of the
// surface's vertices; a triangle that names one anyway (written into tris by hand) is passed over.
int AddTriangle(const SurfH& surf, int v0, int v1, int v2);  // the new triangle count
int CountVertices(const SurfH& surf);                        // vertices
int CountTriangles(const SurfH& surf);                       // triangles
int TriangleVertex(const SurfH& surf, int tri, int corner);  // vertex of a corner 0-2
int VertexCoords(const SurfH& surf, int vid, float x, float y, float z);                   // move a vertex
int VertexNormal(const SurfH& surf, int vid, float nx, float ny, float nz);                // its normal
int VertexColor(const SurfH& surf, int vid, float red, float green, float blue, float alpha = 1);  // 0-255, 0-1
int VertexTexCoords(const SurfH& surf, int vid, float u, float v, float w = 0, int coord_set = 0);  // set 0 or 1
int UpdateTexCoords(const SurfH& surf);                       // upload the texture coordinates again
float VertexX(const SurfH& surf, int vid);                    // position x
float VertexY(const SurfH& surf, int vid);                    // position y
float VertexZ(const SurfH& surf, int vid);                    // position z
float VertexNX(const SurfH& surf, int vid);                   // normal x
float VertexNY(const SurfH& surf, int vid);                   // normal y
float VertexNZ(const SurfH& surf, int vid);                   // normal z
float VertexRed(const SurfH& surf, int vid);                  // colour red, 0-255
float VertexGreen(const SurfH& surf, int vid);                // colour green
float VertexBlue(const SurfH& surf, int vid);                 // colour blue
float VertexAlpha(const SurfH& surf, int vid);                // alpha, 0-1
float VertexU(const SurfH& surf, int vid, int coord_set = 0);  // texture u
float VertexV(const SurfH& surf, int vid, int coord_set = 0);  // texture v
float VertexW(const SurfH& surf, int vid, int coord_set = 0);  // texture w

// Brushes.
std::shared_ptr<TBrush> CreateBrush(float red = 255, float green = 255, float blue = 255);  // new brush, 0-255
// LoadBrush's flags: the texture flags (see CreateTexture); a file that does not load leaves slot 0 empty.
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 1, float u_scale = 1, float v_scale = 1);
std::shared_ptr<TBrush> CopyBrush(const std::shared_ptr<TBrush>& brush);  // copy
int FreeBrush(const std::shared_ptr<TBrush>& brush);                      // free a brush made by a command
int BrushColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue);  // colour, 0-255
int BrushAlpha(const std::shared_ptr<TBrush>& brush, float alpha);                         // alpha
int BrushShininess(const std::shared_ptr<TBrush>& brush, float shine);                     // shininess
int BrushBlend(const std::shared_ptr<TBrush>& brush, int blend);                           // as EntityBlend
int BrushFX(const std::shared_ptr<TBrush>& brush, int fx);                                 // as EntityFX
int BrushTexture(const std::shared_ptr<TBrush>& brush, const std::shared_ptr<TTexture>& tex, int frame = 0,
                 int index = 0);                                                                 // texture slot 0-7
std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index = 0);  // slot's texture
int BrushGLColor(const std::shared_ptr<TBrush>& brush, float red, float green, float blue, float alpha);  // 0-1
int BrushGLBlendFunc(const std::shared_ptr<TBrush>& brush, int src, int dest);  // own GL blend factors

// Textures.
// CreateTexture: a side longer than 16384 (the texture size limit) gives Null.
Tex CreateTexture(int width, int height, int flags = 9, int frames = 1);          // blank texture
// Texture flags, added up: 1 colour, 2 alpha: the file's alpha replaced by the mean of red, green, blue.
// Texture flag 4: masked (black pixels transparent, drawn with the alpha test).
// Texture flag 8: mipmapped, filtered linearly (without it: nearest pixel).
// Texture flags 16 and 32: u and v clamped to the edge instead of repeating.
// Texture flag 64: sphere map (texture coordinates from the view, for reflections).
// Texture flag 128: cube map (LoadAnimTexture's six frames, SetCubeMode).
// Texture flag 1024: anisotropic filtering (GlobalAnIsotropic, TextureAnIsotropic).
// The filter that OpenDisplay3D sets up adds 1 and 8 to every texture loaded (TextureFilter).
// A failed LoadTexture or LoadAnimTexture puts one line, its loading's own: " Invalid texture stream: ",
// " No pixmap texture loaded: " or " No GL context, texture not loaded: " + file (LibraryTextures(1): "cannot load").
// LoadTexture's and LoadAnimTexture's flags: the texture flags above; with 128 a cube map.
// LoadAnimTexture's cube map: a strip of six frames holding, left to right, the faces seen left, forward,
// right, back, down, up (GL's -x, +z, +x, -z, +y, -y; TextureFrames and TextureFaces change the order).
// A DDS file's DXT image of a width not a multiple of 4 keeps its last block column; flipped (CubemapFlip),
// a level of one block row and the middle row of an odd count are turned within their blocks too.
// LoadAnimTexture: a strip that would make more than 65536 frames (each a GL texture) gives Null.
// Image files: PNG, JPEG (not CMYK), BMP, TGA, GIF, PSD, HDR, PIC, binary PNM (16-bit samples cut to their
// high byte), DDS; one decoder a format for both loadings (LibraryTextures), so both give the same pixels.
// A file shorter than the least its header's image can be coded in gives Null before any pixel is made
// (so does a GIF canvas of over 1048576 pixels larger than its frames' areas together, each frame counted
// up to 10922 pixels a byte of its data).
Tex LoadTexture(const std::string& file, int flags = 1, const Tex& tex = nullptr);  // load, through the cache
Tex LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height, int first_frame,
                    int frame_count, const Tex& tex = nullptr);  // load a frame strip, or a cube map with flag 128
Tex NewTexture();                                                // bare texture record
// LoadMaterial: a frame side or a depth past GL_MAX_3D_TEXTURE_SIZE gives Null.
std::shared_ptr<TMaterial> LoadMaterial(const std::string& file, int flags, int frame_width, int frame_height,
                                        int first_frame, int frame_count);  // 3D texture, one slice a frame
// CopyTexture of a 3D material (LoadMaterial, or a brush slot holding one) or of a texture of no file
// (CreateTexture, NewTexture) gives Null, with a line on the debug log.
Tex CopyTexture(const Tex& tex, int flags = 0);                  // copy loaded again
// Visits only the brush slots that hold the texture, but searches the lists of loaded textures,
// so a free costs more the more textures are loaded (not the more brushes or made textures).
int FreeTexture(const Tex& tex);                                 // free it with its GL names
int TextureFilter(const std::string& match_text, int flags);     // flags for files whose name holds the text
int ClearTextureFilters();                                       // drop every filter
std::string TextureName(const Tex& tex);                         // the file name
int TextureWidth(const Tex& tex);                                // width in pixels
int TextureHeight(const Tex& tex);                               // height in pixels
int TextureFlags(const Tex& tex, int flags);                     // new flags
// TextureBlend modes: 0 replace, 1 decal, 2 modulate (the default), 3 add, 4 dot-3 bump, 5 modulate 2x.
// TextureBlend mode 6: the GL blend environment; 7: subtract from the unit below (no shader material).
// TextureBlend mode 8: between it and the unit below by TextureMultitex's factor (no shader material).
// TextureBlend mode 9: the texture's TextureGLTexEnvi/f entries (no shader material); others modulate.
// A texture re-blended after loading no longer matches its file in the cache: a new load makes another.
int TextureBlend(const Tex& tex, int mode);                      // blend with what is below it
int TextureCoords(const Tex& tex, int set);                      // texture coordinate set 0 or 1
int ScaleTexture(const Tex& tex, float u, float v);              // repeat scale
int PositionTexture(const Tex& tex, float u, float v);           // offset
int RotateTexture(const Tex& tex, float angle);                  // rotation in degrees
int TextureAnIsotropic(const Tex& tex, float level);             // anisotropic filtering
int TextureMultitex(const Tex& tex, float factor);               // interpolation factor of blend 8
int TextureGLTexEnvi(const Tex& tex, int target, int parameter, int value);    // own GL environment entry
int TextureGLTexEnvf(const Tex& tex, int target, int parameter, float value);  // own GL environment entry
// SetCubeFace 0-5, the face of BufferToTex, TexToBuffer, BackBufferToTex and CameraToTex, is seen left (-x),
// forward (+z), right (+x), back (-z), up (+y), down (-y) (GL's faces -x, +z, +x, -z, -y, +y); a camera at the
// centre, zoom 1, renders face 0 to 5 turned by RotateEntity(pitch, yaw, 0) of (0, 90), (0, 0), (0, -90), (0, 180),
// (-90, 0), (90, 0).
int SetCubeFace(const Tex& tex, int face);                       // cube face of the transfers, 0-5
int SetCubeMode(const Tex& tex, int mode);                       // cube-map coordinates: 1 reflection, 2 normal
// A cube face's rows go bottom row first as its camera (SetCubeFace) sees it, in BufferToTex and TexToBuffer alike.
int BufferToTex(const Tex& tex, unsigned char* buffer, int frame = 0);  // RGBA bytes into the frame
int TexToBuffer(const Tex& tex, unsigned char* buffer, int frame = 0);  // the frame into RGBA bytes
int BackBufferToTex(const Tex& tex, int frame = 0, int unused = 0, int copy_mode = 0);  // back buffer into it
// CameraToTex draws into a texture of any flags, such as CreateTexture(w, h) (its mipmaps follow each
// render); a cube map is CreateTexture(w, h, 128), drawn a face at a time (SetCubeFace).
// CameraToTex: the viewport counts in the texture's pixels, y from its top, so (0, 0, width, height) fills it and
// the window's shows its top-left part; a plain texture comes out upright (row 0 the top). Returns 0, drawn or not.
int CameraToTex(const Tex& tex, const std::shared_ptr<TCamera>& cam, int frame = 0);    // a camera's view into it
// DepthBufferToTex with a camera: the viewport as CameraToTex's; the depth keeps GL's rows, bottom row first.
int DepthBufferToTex(const Tex& tex, const std::shared_ptr<TCamera>& cam = nullptr);    // depth into it
int GlobalAnIsotropic(float level);                              // anisotropy of every texture

// Cameras.
std::shared_ptr<TCamera> CreateCamera(const Ent& parent = nullptr);  // new camera, the one in use
int CameraViewport(const std::shared_ptr<TCamera>& cam, int x, int y, int width, int height);  // y from the top
int CameraClsColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue);   // clear colour
int CameraClsMode(const std::shared_ptr<TCamera>& cam, int cls_color, int cls_zbuffer);        // clear: 0 no, else yes
// CameraRange: near 1 and far 1000 until it is called.
int CameraRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range);       // clip range
int CameraZoom(const std::shared_ptr<TCamera>& cam, float zoom);                               // zoom
// CameraProjMode modes: 1 perspective (the default), 2 orthographic, any other no projection (identity).
// The projection follows at once: CameraProjMatrix, CameraProject and CameraPick see it before a draw.
int CameraProjMode(const std::shared_ptr<TCamera>& cam, int mode = 1);                         // projection
// CameraFogMode modes: 0 (below 1) no fog, the default; 1 (or more) linear fog over CameraFogRange.
int CameraFogMode(const std::shared_ptr<TCamera>& cam, int mode);                              // fog mode
int CameraFogColor(const std::shared_ptr<TCamera>& cam, float red, float green, float blue);   // fog colour
int CameraFogRange(const std::shared_ptr<TCamera>& cam, float near_range, float far_range);    // fog range
// CameraProject: from the camera's current place, viewport, range, zoom and mode, before any render too.
int CameraProject(const std::shared_ptr<TCamera>& cam, float x, float y, float z);             // project a point
float ProjectedX();                                                                            // last projection x
float ProjectedY();                                                                            // last projection y
float ProjectedZ();                                                                            // last projection z
int EntityInView(const Ent& ent, const std::shared_ptr<TCamera>& cam);  // non-zero when in the view
float* CameraProjMatrix(const std::shared_ptr<TCamera>& cam);           // projection, 16 floats

// Lights.
// Light kinds: 1 directional (along its own +z; only its turn counts), 2 point, 3 spot (LightConeAngles).
// Light kinds -1, -2 and -3: the same, casting no stencil shadows.
std::shared_ptr<TLight> CreateLight(int type = 1, const Ent& parent = nullptr);            // new light; Null beyond 8
int LightColor(const std::shared_ptr<TLight>& light, float red, float green, float blue);  // colour, 0-255
// LightRange (1000 at first): point and spot lights fade as range / distance (full at the range, more
// nearer); a directional light does not fade, and shadows only the casters nearer its position than that.
int LightRange(const std::shared_ptr<TLight>& light, float range);                         // range
// LightConeAngles: full cone angles in degrees, kept halved; only the outer one lights (60: 30 either
// side of the light's +z; at most 180 wide).
int LightConeAngles(const std::shared_ptr<TLight>& light, float inner, float outer);       // spot cone

// Sprites.
using SpriteH = std::shared_ptr<TSprite>;
SpriteH CreateSprite(const Ent& parent = nullptr);                                 // quad facing the camera
// LoadSprite's flags: the texture flags; without 2 or 4 the sprite is drawn added (EntityBlend 3).
SpriteH LoadSprite(const std::string& file, int flags = 1, const Ent& parent = nullptr);  // sprite with a texture
SpriteH NewSprite();                                                               // bare sprite
int RotateSprite(const SpriteH& sprite, float angle);                              // turn in the view plane
int ScaleSprite(const SpriteH& sprite, float x, float y);                          // size
int HandleSprite(const SpriteH& sprite, float x, float y);                         // centre, -1 to 1
// SpriteViewMode modes: 1 faces the camera fully (the default), 2 keeps its own orientation.
// SpriteViewMode modes 3: turned by the camera's yaw and pitch; 4 by its yaw only (stays upright).
int SpriteViewMode(const SpriteH& sprite, int mode);                               // how it faces the camera
// SpriteRenderMode modes: 1 drawn on its own (the default), 2 drawn on its own and batched as well.
// SpriteRenderMode mode 3: a point of a particle batch (drawn with the batch, not on its own).
// A mode 3 point is sized by its texture alone, about as many units across as the texture is texels
// wide (at zoom 1), whatever ScaleSprite says; without a texture it is one pixel.
int SpriteRenderMode(const SpriteH& sprite, int mode);                             // drawn alone or batched

// Voxel sprites: a 3D texture shown as slices through the cube from -1 to 1.
using VoxelH = std::shared_ptr<TVoxelSprite>;
VoxelH CreateVoxelSprite(int slices, const Ent& parent = nullptr);  // slices each side of the centre, 1 to 8191
// VoxelSpriteMaterial returns 0 whether or not it took the texture (a 3D one, while it holds fewer than 8).
int VoxelSpriteMaterial(const VoxelH& voxel, const Tex& material);  // next volume; only a 3D texture is taken

// Terrains.
using TerrainH = std::shared_ptr<TTerrain>;
int CopyList(HandleList<TTerrain>& list);                                   // rebuild the terrain mirror
// A terrain's grid point (x, z), each 0 to the grid size, lies at its local (x, height times 30, -z): the
// height scale is 30 and heights run 0-1, so the grid reaches from the origin along +x and -z.
// Terrain normals: 0 when made, unchanged by ModifyTerrain; a terrain is lit only once
// TerrainUpdateNormals has run after its heights were made or changed (LoadTerrain runs it once).
TerrainH CreateTerrain(int grid_size, const Ent& parent = nullptr);         // flat heightfield of that grid size
// LoadTerrain: a file that does not load gives a flat terrain of grid size 128.
TerrainH LoadTerrain(const std::string& file, const Ent& parent = nullptr);  // heights from a grey image
int ModifyTerrain(const TerrainH& terrain, int x, int z, float height);    // height of a grid point, 0-1
float TerrainHeight(const TerrainH& terrain, int x, int z);                 // height of a grid point
float TerrainX(const TerrainH& terrain, float x, float y, float z);         // terrain-local x of a world point
// TerrainY: in the terrain's own units (heights times its height scale; its position and scale not
// applied), 0 off the grid, which runs from x 0 to the grid size and from z 0 to minus the grid size.
float TerrainY(const TerrainH& terrain, float x, float y, float z);         // surface height under a world point
float TerrainZ(const TerrainH& terrain, float x, float y, float z);         // terrain-local z of a world point
int TerrainDetail(const TerrainH& terrain, float detail);                   // shared detail, 4-2000
int TerrainScaleTexCoords(const TerrainH& terrain, float u_scale, float v_scale, int layer = 0);  // layer divisors
int TerrainCountTriangles(const TerrainH& terrain);                         // triangles of the last pass
int TerrainCountVertices(const TerrainH& terrain);                          // vertices of the last pass
int TerrainUpdateNormals(const TerrainH& terrain);                          // normals from the heights
int UpdateTerrain(const TerrainH& terrain);                                 // refine and draw for its eye camera

// Geospheres and octrees, terrains to the terrain commands. On a geosphere ModifyTerrain and TerrainHeight take map
// positions as ModifyGeosphere does; TerrainY gives the distance from its centre to the surface under the point, in
// its own units; TerrainX, TerrainZ, the counts and UpdateTerrain work as on a terrain; TerrainDetail,
// TerrainUpdateNormals and TerrainScaleTexCoords do nothing to it.
using GeosphereH = std::shared_ptr<TGeosphere>;
using OcTreeH = std::shared_ptr<TOcTree>;
// CreateGeosphere: the grid is rounded down to a power of two, 8 to 4096 (a larger one is clamped, not refused; 0 or
// less gives a planet without one); the radius is half the grid, and a height of 1 lifts the surface 0.05 radii.
GeosphereH CreateGeosphere(int grid_size, const Ent& parent = nullptr);         // planet of heights 0 on that grid
// LoadGeosphere: the map's width is the grid (a 256 x 128 map: radius 128, white lifting it 6.4); column 0 lies at +x,
// a quarter across at -z, half at -x, three quarters at +z; row 0 is the north pole (+y), the last row the south
// pole. A file that does not load gives the plain sphere of grid size 256.
GeosphereH LoadGeosphere(const std::string& file, const Ent& parent = nullptr);  // heights from a grey world map
// ModifyGeosphere: x the map's column (0 to grid - 1), z its row (0 to grid / 2); near the poles neighbouring
// columns share one point of the planet, so a later write there replaces an earlier one; a position also
// sets the grid points near its own that no position folds onto, so that a whole map written sets every point.
int ModifyGeosphere(const GeosphereH& geo, int x, int z, float height);        // height at a map position, 0-1
// GeosphereHeight sets the height scale (radii a unit of height, 0.05 at first) and returns 0.
int GeosphereHeight(const GeosphereH& geo, float scale);                        // height scale, radii per unit
// CreateOcTree: a cell of level n is 2 * width / 2^n across x (height on y, depth on z); meshes d apart along an axis
// go at the first level whose cells are no wider than d on it (width 2000, 20 apart: level 8, 15.6), or may share one.
OcTreeH CreateOcTree(float width, float height, float depth,
                     const Ent& parent = nullptr);  // root cell from -width to width, and so on
// OctreeBlock: the point picks the cell of that level (0 the root, each level halving) holding it; the
// mesh leaves the tree and its -1..1 cube fills that cell, drawn at once when opaque (not counted by CountRendered*).
int OctreeBlock(const OcTreeH& octree, const MeshH& mesh, int level, float x, float y, float z, float near_dist,
                float far_dist);  // the mesh as a block filling the cell at that point
// OctreeMesh: a hidden child drawn where it stands, from that cell. Both return 0; a cell holds one mesh (a later one
// replaces it there), drawn with the camera beyond near, its finer cells within far (an unfiled cell limits nothing);
// a point outside files nothing. Cells cull by the mesh as filed: refile a moved one (every cell holding it draws it).
int OctreeMesh(const OcTreeH& octree, const MeshH& mesh, int level, float x, float y, float z, float near_dist,
               float far_dist);  // the mesh drawn from the cell at that point

// Shadows and stencils.
using ShadowH = std::shared_ptr<TShadowObject>;
using StencilH = std::shared_ptr<TStencil>;
// Shadows are extruded from the light's position for every kind of light:
// a directional light must be placed back along its direction, within its range of the casters.
ShadowH CreateShadow(const MeshH& mesh, int is_static = 0);               // stencil shadow cast by the mesh
int FreeShadow(const ShadowH& shadow);                                    // stop casting
int ResetShadow(const ShadowH& shadow);                                   // build the volume again
// ShadowColor's alpha is 0-255 too (0 no shadow, 255 opaque); the shadow is black at 127.5 at first.
int ShadowColor(float red, float green, float blue, float alpha);         // shadow colour, 0-255
StencilH CreateStencil();                                                 // new stencil
int UseStencil(const StencilH& stencil);                                  // the stencil of drawing; Null: none
int StencilAlpha(const StencilH& stencil, float alpha);                   // alpha of its clear
int StencilClsColor(const StencilH& stencil, float red, float green, float blue);  // its clear colour
int StencilClsMode(const StencilH& stencil, int cls_color, int cls_zbuffer);       // what it clears
// StencilMesh modes: 1 adds 1 where drawn, -1 takes 1 away; 2 adds its front faces and takes its back.
// StencilMesh modes -2: takes its front faces and adds its back; other modes as the mesh before.
int StencilMesh(const StencilH& stencil, const MeshH& mesh, int mode = 1);         // mesh drawn into it
// StencilMode modes, value against the count the stencil's meshes left: 0 not equal, 1 equal (default).
// StencilMode modes 2: value less than or equal to the count, 3 greater or equal; other modes always.
int StencilMode(const StencilH& stencil, int value, int mode = 1);                 // how it is tested
int FreeStencil(const StencilH& stencil);                                          // free it

// Post-processing effects.
using PostFXH = std::shared_ptr<TPostFX>;
using ShaderH = std::shared_ptr<TShader>;
// The camera is drawn into pass 0's targets; pass i draws a quad into pass i + 1's, the last into the
// window over the camera's viewport. Hide the camera, or RenderWorld draws it into the window too.
// No command frees an effect: freeing its camera, or a pass's material (FreeShader), or ClearWorld does.
// CreatePostFX: more than 256 passes (each a full-view draw a frame) gives Null.
PostFXH CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes = 1);  // effect over a camera's view
// AddRenderTarget: count colour targets (bits 16 or 32: float ones, else 8 bits), a depth target when
// depth is not 0, all of the camera's viewport size times scale, as it is at the call; a scale that
// makes a side longer than GL_MAX_TEXTURE_SIZE does nothing.
int AddRenderTarget(const PostFXH& fx, int pass, int count = 1, int depth = 0, int bits = 8,
                    float scale = 1);                                        // render targets of a pass
// A pass's material reads the quad's texture coordinates on unit 0 (gl_MultiTexCoord0, (0, 0) at the
// bottom left) and each input on its unit, which its sampler names (SetInteger(shader, "name", unit)).
int PostFXShader(const PostFXH& fx, int pass, const ShaderH& shader);        // material of a pass
int PostFXShaderPass(const PostFXH& fx, int pass, const std::string& name, int value);  // pass number uniform
// PostFXBuffer's buffer: n from 1, source_pass's colour target n - 1; 0, its depth target (its first
// colour target without one). A pass with no input (PostFXBuffer, PostFXTexture) draws nothing.
int PostFXBuffer(const PostFXH& fx, int pass, int source_pass, int buffer, int unit);  // earlier pass as input
int PostFXTexture(const PostFXH& fx, int pass, const Tex& tex, int unit, int frame = 0);  // texture as input
int PostFXFunction(const PostFXH& fx, int pass, void (*callback)());                      // called after the pass draws

// Actions: scripted changes of an entity, stepped by each world update; each command makes a new one.
using ActionH = std::shared_ptr<TAction>;
// ActionMoveBy's rate: units an update along what is left of the offset. Every stepping action ends on
// its goal: a rate past what is left takes the last step onto it (even a rate past the whole change).
ActionH ActionMoveBy(const Ent& ent, float x, float y, float z, float rate);                  // move by, own axes
// ActionTurnBy and ActionTurnTo: pitch as RotateEntity takes it; the action's field a holds it negated.
// ActionTurnBy's rate: degrees an update, shared by the three angles in proportion (their sum moves by it).
ActionH ActionTurnBy(const Ent& ent, float pitch, float yaw, float roll, float rate);         // turn by
ActionH ActionVelocity(const Ent& ent, float x, float y, float z);                           // drift, never ends
// ActionMoveTo's rate: units an update along the line to the point.
ActionH ActionMoveTo(const Ent& ent, float x, float y, float z, float rate);                  // move to a world point
// ActionTurnTo's rate: as ActionTurnBy's, towards the world angles (the differences are not wrapped).
ActionH ActionTurnTo(const Ent& ent, float pitch, float yaw, float roll, float rate);         // turn to world angles
// ActionScaleTo's rate: the three axes' scale changes summed, an update (a third each when all change alike).
ActionH ActionScaleTo(const Ent& ent, float x, float y, float z, float rate);                 // scale to
// ActionFadeTo's rate: alpha an update.
ActionH ActionFadeTo(const Ent& ent, float alpha, float rate);                                // fade to an alpha
// ActionTintTo's rate: the three channels' changes summed, an update, on the 0-255 scale.
ActionH ActionTintTo(const Ent& ent, float red, float green, float blue, float rate);         // tint to, 0-255
// ActionTrackPoint's rate: units an update towards the point, and degrees (summed) towards the target's angles.
ActionH ActionTrackPoint(const Ent& ent, const Ent& target, float x, float y, float z,
                         float rate);                                                        // follow the target's point
// ActionTrackDistance's rate: units an update along the entity's own z, towards or away from the target.
ActionH ActionTrackDistance(const Ent& ent, const Ent& target, float distance, float rate);  // keep a distance
ActionH ActionInertia(const Ent& ent, float rate);                  // keep moving; rate below 1 slows it
int AppendAction(const ActionH& action, const ActionH& next);       // run next once action has finished
int FreeAction(const ActionH& action);                              // free a finished action
int EndAction(const ActionH& action);                               // end after one more step

// Constraints and rigid bodies. No command frees one: freeing an entity frees every one that holds it, and
// ClearWorld frees them all.
// CreateConstraint: each UpdateWorld moves both ends by (d^2 - length^2) / d^2 / 4 of their separation d (3 apart
// with length 2: 2.17 after one update); a chain pulled every update hangs longer than its links (12 of 0.5, each
// point pulled 0.005 an update: at rest the top one 26% long). No end is fixed: re-place a pinned end after each
// UpdateWorld.
std::shared_ptr<TConstraint> CreateConstraint(const Ent& ent1, const Ent& ent2, float length);  // hold at a distance
// CreateRigidBody: each UpdateWorld gives the body the frame's axes, each its point minus the origin, not normalised:
// their lengths scale the body. Its position, turn (x kept, y squared to it) and scale follow, children with it.
std::shared_ptr<TRigidBody> CreateRigidBody(const Ent& body, const Ent& origin, const Ent& point_x,
                                            const Ent& point_y, const Ent& point_z);  // place body from four points

// Shaders.
using ShaderObjectH = std::shared_ptr<TShaderObject>;
// Until its program has linked, a material draws without one (as if unshaded) and takes no values.
// A stage that does not compile and a link that fails put GL's log on the debug log, naming the
// material and the stage (" Shader glass, fragment stage: does not compile: 0:1(20): error: ...");
// the four builders return a material whose stage failed unlinked: GetShaderProgram and LinkShader 0.
ShaderH CreateShaderMaterial(const std::string& name);   // material without a program yet
ShaderH CreateShader(const std::string& name, const std::string& vert_source,
                     const std::string& frag_source);    // material from sources
ShaderH CreateShaderVGF(const std::string& name, const std::string& vert_source, const std::string& geom_source,
                        const std::string& frag_source);  // with a geometry stage
ShaderH LoadShader(const std::string& name, const std::string& vert_file,
                   const std::string& frag_file);         // material from files
ShaderH LoadShaderVGF(const std::string& name, const std::string& vert_file, const std::string& geom_file,
                      const std::string& frag_file);      // with a geometry stage
int FreeShader(const ShaderH& shader);                    // free the material and its program
// A failed link, a re-link too, deletes the program and forgets its variables: the material then binds
// no program and sets no variable, and later links give 0; make a new material.
int LinkShader(const ShaderH& shader);                    // link; 1 on success
int GetShaderProgram(const ShaderH& shader);              // the GL program name
ShaderObjectH CreateVertShader(const ShaderH& shader, const std::string& file);        // vertex stage from a file
ShaderObjectH CreateFragShader(const ShaderH& shader, const std::string& file);        // fragment stage from a file
ShaderObjectH CreateVertShaderString(const ShaderH& shader, const std::string& source);  // vertex stage
ShaderObjectH CreateFragShaderString(const ShaderH& shader, const std::string& source);  // fragment stage
int AttachVertShader(const ShaderH& shader, const ShaderObjectH& object);  // attach a vertex stage
int AttachFragShader(const ShaderH& shader, const ShaderObjectH& object);  // attach a fragment stage
int DeleteVertShader(const ShaderObjectH& object);                          // detach and delete
int DeleteFragShader(const ShaderObjectH& object);                          // detach and delete
int ShadeSurface(const SurfH& surf, const ShaderH& shader);                 // the surface's material
int ShadeMesh(const MeshH& mesh, const ShaderH& shader);                    // every surface's material
int ShadeEntity(const Ent& ent, const ShaderH& shader);                     // a mesh's or terrain's material
int AmbientShader(const ShaderH& shader);                                   // the world's material; Null: none
Tex ShaderTexture(const ShaderH& shader, const Tex& tex, const std::string& name, int unit);  // sampler's texture
int ShaderMaterial(const ShaderH& shader, const Tex& tex, const std::string& name, int unit);  // 3D sampler
int SetFloat(const ShaderH& shader, const std::string& name, float v1);     // fixed uniform
int SetFloat2(const ShaderH& shader, const std::string& name, float v1, float v2);
int SetFloat3(const ShaderH& shader, const std::string& name, float v1, float v2, float v3);
int SetFloat4(const ShaderH& shader, const std::string& name, float v1, float v2, float v3, float v4);
int SetInteger(const ShaderH& shader, const std::string& name, int v1);
int SetInteger2(const ShaderH& shader, const std::string& name, int v1, int v2);
int SetInteger3(const ShaderH& shader, const std::string& name, int v1, int v2, int v3);
int SetInteger4(const ShaderH& shader, const std::string& name, int v1, int v2, int v3, int v4);
int UseFloat(const ShaderH& shader, const std::string& name, float& v1);  // uniform read from the variable each draw
int UseFloat2(const ShaderH& shader, const std::string& name, float& v1, float& v2);
int UseFloat3(const ShaderH& shader, const std::string& name, float& v1, float& v2, float& v3);
int UseFloat4(const ShaderH& shader, const std::string& name, float& v1, float& v2, float& v3, float& v4);
int UseInteger(const ShaderH& shader, const std::string& name, int& v1);
int UseInteger2(const ShaderH& shader, const std::string& name, int& v1, int& v2);
int UseInteger3(const ShaderH& shader, const std::string& name, int& v1, int& v2, int& v3);
int UseInteger4(const ShaderH& shader, const std::string& name, int& v1, int& v2, int& v3, int& v4);
int UseSurface(const ShaderH& shader, const std::string& name, const SurfH& surf, int array_kind);  // vertex array
int UseMatrix(const ShaderH& shader, const std::string& name, int mode);                           // a GL matrix
int UseEntity(const ShaderH& shader, const std::string& name, const Ent& ent, int mode);           // its matrix
// A callback may change the surface being drawn, which is drawn as the callbacks leave it (the
// colours of its brush from its next draw), and may add bindings to the material, which count at once.
int ShaderFunction(const ShaderH& shader, void (*on_activate)(), void (*on_deactivate)());  // called around draws

// Maths.
std::shared_ptr<TMatPtr> NewMatPtr();          // new identity core matrix
float VectorYaw(float x, float y, float z);    // yaw of a direction
float VectorPitch(float x, float y, float z);  // pitch of a direction: up is -90
std::shared_ptr<TVecPtr> NewVecPtr();          // new core vector (0, 0, 0)
std::shared_ptr<TQuatPtr> NewQuatPtr();        // new core quaternion, all four 0
std::string UnsignedString(std::uint64_t value);  // decimal text
void PointsBounds(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y,
                  float& min_z, float& max_x, float& max_y, float& max_z);  // box of two points
void TriangleBounds(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                    float& min_x, float& min_y, float& min_z, float& max_x, float& max_y,
                    float& max_z);  // box of three points
int BoxesOverlap(float min_x1, float min_y1, float min_z1, float max_x1, float max_y1, float max_z1, float min_x2,
                 float min_y2, float min_z2, float max_x2, float max_y2, float max_z2);  // 1 when they meet
int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float x, float y,
                     float z, float radius);  // 1 when the sphere meets the box

// Display, world and settings.
// OpenDisplay3D(width, height, depth, mode, rate, flags, usecanvas) opens the display (world/display.h).
// Its mode: 0 or 1 full screen at depth bits (the desktop's for depth 0), 2 and above a window.
// Its flags, added up: 2 back buffer, 4 alpha, 8 depth, 16 stencil, 32 accumulation buffer.
// Its flags -1: all of them (62); -2: all but the accumulation buffer (30).
// Its usecanvas: 0 opens a borderless window of its own; not 0 takes the GL context current now.
// When it cannot open the display (no window, no GL context current) it says why on the debug log
// and stderr, and platform::CurrentGraphics() (platform/graphics.h) is null after it; with usecanvas
// 0 that is the test of success. Without a context RenderWorld draws nothing, texture loads give Null.
int SetDisplaySize(int width, int height);                              // the core's display size
int DisplayWidth();                                                     // 0 before the display is open
int DisplayHeight();                                                    // 0 before the display is open
// CountRendered*: the meshes' and sprites' surfaces only; terrains, geospheres and octree blocks count 0.
int CountRenderedTriangles();                                           // triangles of the last frame
int CountRenderedVertices();                                            // vertices of the last frame
int CountRenderedSurfaces();                                            // surfaces of the last frame
// Copies a rectangle of pixels between the program's buffers; their sizes are the caller's to keep.
int CopyPixels(int x, int y, int src_width, int src_height, int width, int height, unsigned char* src,
               unsigned char* dest, int bytes_per_pixel, int flip);
int BeginDraw2D(int mode = 1);                                          // 2D phase: 1 with a pixel view
int EndDraw2D(int mode = 1);                                            // back to the 3D phase
// A camera made while it runs (by a callback) is drawn from the next frame on.
// From a callback inside a draw (or a particle's, inside UpdateWorld) RenderWorld, UpdateWorld, CameraToTex and
// DepthBufferToTex with a camera do nothing but put a line on the debug log; ClearWorld waits for the draw's end.
// ClearWorld leaves what no registry holds: bare entities (NewMesh, NewBone, NewSprite), surfaces of no mesh,
// textures made by CreateTexture or NewTexture; actions it ends, for FreeAction to free.
// RenderWorld keeps each entity's place as where its next collisions start from; a hidden entity or one that
// draws nothing (a pivot) takes it when a command moved it, not when only its matrix field was written.
int RenderWorld();                                                      // draw every camera's view
int UpdateWorld(float anim_speed = 1);                                  // animate, act, collide
int ClearWorld(int entities = 1, int brushes = 1, int textures = 1);    // free what the flags name
int AmbientLight(float red, float green, float blue);                   // ambient colour, 0-255
int AntiAlias(int samples);                                             // accumulation passes
int MSAntiAlias(int enable);                                            // GL multisampling
int Wireframe(int enable);                                              // polygons as lines
// Collision methods: 1 the mover's ellipsoid against the other's sphere (EntityRadius), 2 its triangles.
// Collision method 3: against the other's box (EntityBox).
// Collision responses: 1 stop at the contact, 2 slide along the surface met.
// Collision response 3: slide, no further sideways than the move went (no sliding down slopes).
// Against spheres and boxes, a hit lying more than one move plus the radii behind a move's start
// (met only by a move grazing a surface) is not looked for.
int Collisions(int src_type, int dest_type, int method, int response);  // a collision rule
int ClearCollisions();                                                  // drop every rule
int CheckFramebufferStatus(int target);                                 // status line to the debug log
int LibraryMeshes(int code);                                            // 0 our readers, 1 the core's (X files)
int AssimpStreamMeshes(int code, int flags);                            // switches every reader off
int MeshDebugLog(int code);                                             // the readers' log lines
int MeshTransform(int code);                                            // 1: 3DS vertices by their object's inverse matrix
int Matrix3DS(float a, float b, float c, float d, float e, float f, float g, float h, float i);  // stored; no reader reads it
// MatrixMD2 acts once a display is open; models loaded before it turn by its start (z up as y).
// MatrixMD2 turns a model once it is mirrored into our axes; the identity leaves the file's z up as our z.
int MatrixMD2(float a, float b, float c, float d, float e, float f, float g, float h, float i);  // MD2 axes
int LibraryTextures(int code);                                          // 0 our loading, 1 the core's
int TextureFrames(int a, int b, int c, int d, int e, int f);            // cube-map frame order
int TextureFaces(int a, int b, int c, int d, int e, int f);             // cube-map face slots, 0-5
int CubemapFlip(int code);                                              // flip cube-map faces
int MeshTextureFlags(int flags);                                        // texture flags of loader flags -1, 9 at first

// String fields by their pointer (a brush's name, an entity's name or class, a texture's file names).
std::string GetString(const std::shared_ptr<TBrush>& brush, const char* field);  // "" for another field
std::string GetString(const Ent& ent, const char* field);
std::string GetString(const Tex& tex, const char* field);
std::string SetString(const std::shared_ptr<TBrush>& brush, const char* field, const std::string& value);  // ""
std::string SetString(const Ent& ent, const char* field, const std::string& value);
std::string SetString(const Tex& tex, const char* field, const std::string& value);

// Particle emitters (curves: 0 linear, above 0 bent towards the middle value; colours 0-255).
using EmitterH = std::shared_ptr<TParticleEmitter>;
// Each particle is a copy of the template sprite; the template itself is drawn where it stands like any
// sprite unless hidden (HideEntity), which its copies do not follow.
EmitterH CreateParticleEmitter(const Ent& particle, const Ent& parent = nullptr);    // emits copies of particle
// EmitterVector: (ax, ay, az) added to a particle's velocity each update at the start of its life,
// (bx, by, bz) at its end, blended over the life; stored times the EmitterParticleSpeed values then set.
int EmitterVector(const EmitterH& emitter, float ax, float ay, float az, float bx, float by, float bz);  // accelerations
// EmitterRate: at most one particle an update, each once more than int(1 / rate) updates have passed
// since the last: rate 1 every second update, 0.25 every fifth, above 1 every update, 0 or below none.
int EmitterRate(const EmitterH& emitter, float rate);                                // particles per update
// EmitterParticleLife, in updates: a life of min plus 0 to range - 1 (drawn at random); the particle is
// shown delay updates after its emission.
int EmitterParticleLife(const EmitterH& emitter, int delay, int min, int range);     // shown after delay; life
int EmitterParticleFunction(const EmitterH& emitter, TParticleEmitter::ParticleFunction function);  // per particle
// EmitterParticleSpeed: speed, the start speed in units an update along the emitter's +z (0.005 at first);
// speed2, the factor of EmitterVector's end vector (0 at first).
int EmitterParticleSpeed(const EmitterH& emitter, float speed, float speed2);       // start speed; end factor
// EmitterVariance, in units an update: a start velocity given -variance / 2 to variance / 2 along the
// emitter's x and y each, and a speed as much either side of EmitterParticleSpeed's (0: all alike).
int EmitterVariance(const EmitterH& emitter, float variance);                        // spread of direction, speed
// The curve of EmitterParticleAlpha, Scale, Color, Rotate: 0 (or below) straight from start to end; above 0
// start e^2 + 2 mid e (1 - e) + end (1 - e)^2, e the life left from 1 to 0. Alpha 0 or below: unchanged.
int EmitterParticleAlpha(const EmitterH& emitter, float start, float end, float mid, int curve);  // alpha over life
// EmitterParticleScale: each particle's ScaleSprite every update (only when both values are above 0,
// the template's own scale otherwise); a batched particle (SpriteRenderMode 3) keeps its texture's size.
int EmitterParticleScale(const EmitterH& emitter, float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                         int curve);                                                 // sprite scale over life
// Each update colours every particle by EmitterParticleColor (white until set): the template's colour
// is not kept; its alpha is while EmitterParticleAlpha is 0 or below.
int EmitterParticleColor(const EmitterH& emitter, float r1, float g1, float b1, float r2, float g2, float b2,
                         float r3, float g3, float b3, int curve);                   // colour over life
int EmitterParticleRotate(const EmitterH& emitter, float start, float end, float mid, int curve);  // turn per update

// Particles of a batch.
int ParticleColor(const Ent& ent, float red, float green, float blue, float alpha);  // colour change, 0-255
int ParticleVector(const Ent& ent, float x, float y, float z);                       // drift per update
int ParticleTrail(const Ent& ent, int frames);                                       // point lifetime

// Fluids and blobs: an isosurface mesh where a density reaches the threshold (default 0.5),
// rebuilt around the camera each time it is drawn. Its cubes are finer nearer the camera, down to
// what floats can tell apart at the camera's coordinates: far from the origin the surface is coarser.
#include "engine/objects/special/fluid.h"
using FluidH = std::shared_ptr<TFluid>;
FluidH CreateFluid();                                                               // density of blobs
std::shared_ptr<TBlob> CreateBlob(const FluidH& fluid, float radius, const Ent& parent = nullptr);  // adds radius / d^2
int FluidArray(const FluidH& fluid, float* grid, int width, int height, int depth);  // grid kept by address
int FluidFunction(const FluidH& fluid, TFluid::DensityFunction density);            // density(x, y, z)
int FluidThreshold(const FluidH& fluid, float threshold);                           // the surface's level

// Handle lists.
// EntityListRemove on a child list sends the child to the root (top-level); taken out of the root's
// list, an entity of no parent is in no list: not drawn, freed by FreeEntity and ClearWorld.
int EntityListRemove(const Ent& ent, HandleList<TEntity>& list, const Ent& object);  // out of the mirror and core
// MeshSurfaceListAdd takes only a surface of no mesh (NewSurface, CopySurface); one that a mesh
// holds, this mesh included, stays where it is, so that no two lists free it.
int MeshSurfaceListAdd(const MeshH& mesh, const SurfH& surf, int animated);          // onto a surface mirror

// Loading models.
// A model file's axes as every road takes them into ours (left-handed, y up):
//   B3D, X (left-handed, y up): as they are.
//   OBJ (right-handed, y up): z negated, in positions and normals.
//   3DS (right-handed, z up): z negated, so a model standing in the file lies along our -z, its file
//     y our y; RotateEntity(m, 90, 0, 0) stands it up (its file y then our z).
//   MD2 (right-handed, z up): y negated, then turned by MatrixMD2 (at first: z up as y, y as z).
// 3DS keyframer tracks neither place nor animate objects: AnimLength is 0, and objects stand where
// their vertices put them, not at their frame-0 keys.
// 3DS transparency (chunk 0xA050) is not read. A textured 3DS material's brush is white: the file's
// diffuse colour is kept only without a texture.
// 3DS smoothing groups smooth faces within one surface, splitting a vertex along hard edges while the surface has
// room (65536 vertices); where faces of over 64 distinct group words meet, a face sharing k groups counts k times.
class TMeshLoader;
TMeshLoader* FindMeshLoader(const std::string& extension);  // first loader of the extension, or Null
// LoadAnimMesh's flags: texture flags for the model's textures, read by the 3DS and OBJ readers only;
// -1 takes MeshTextureFlags' value (9 at first).
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& url, const Ent& parent = nullptr, int flags = -1);  // with its hierarchy
// Our readers (the default) read B3D, 3DS, MD2 and OBJ files; X files are read by the core's readers.
// An X file (text, version 0302 or 0303): LibraryMeshes(1), then LoadMesh; without it LoadMesh gives Null.
// Its frames' matrices place all below them, a frame named World's too (World's own meshes are not built).
// A MeshNormals block's own faces give each corner its normal; a vertex of several is split.
// An X file of another version, in binary or compressed gives a cube at top level; the debug log says so and why.
// An OBJ file in UTF-16 gives an empty mesh (through LoadAnimMesh too); the debug log says so.
// LoadMesh's flags: as LoadAnimMesh's (3DS and OBJ textures only; -1 takes MeshTextureFlags' value).
// An OBJ model's material libraries and textures are opened from its url's folder; a url without a
// folder opens them by their bare names, from the current folder.
// An OBJ file without "vn" lines gets normals by its "s" smoothing groups: a face under "s off" or
// "s 0", or before any "s" line, is flat; faces of one group share normals where they meet.
// OBJ "g" groups are ignored: LoadAnimMesh gives an unnamed child mesh per run of vertex lines.
// An OBJ material's faces all go to one surface, in the child that used it first, later children's too.
// The OBJ reader writes "--mtlmatch name" to the debug log each time a usemtl line picks a material again.
std::shared_ptr<TMesh> LoadMesh(const std::string& url, const Ent& parent = nullptr, int flags = -1);  // as one mesh
// MD2 models (LoadMD2, LoadAnimMesh, LoadMesh) come mirrored into our axes (the file's y negated), then
// turned by MatrixMD2: the file's x stays +x, its z (up) becomes +y and its y +z, so a model facing the
// file's +x faces +x, unmirrored, in the file's units, unscaled; normals turn with them.
// After LibraryMeshes(1) MD2 models turn by MatrixMD2's start whatever it holds. Skins are not loaded.
// An MD2 file whose frames times its vertices (texture seams split) pass two for each byte of the file gives Null.
std::shared_ptr<TMesh> LoadMD2(const std::string& url, const Ent& parent = nullptr);  // an MD2 model, no chain

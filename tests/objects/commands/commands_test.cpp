// The command set as a program sees it: every command with its argument order (each line takes the
// command's address at the signature it must have, so a wrong order does not compile), and the
// conventions of its results: setters 0, getters unchanged, core results as the maps' handles,
// Null receivers answered with 0 or Null.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/objects/render/render_handles_fixture.h"

namespace {

using Fn = void (*)();
// One row of the command table. The commands have many different signatures, so their addresses
// are stored under a single function pointer type, which lets them share an array and be compared
// with one another.
struct Command {
  // Used just to label a failure. It is not a key: overloaded commands appear under the same name
  // several times, CopyList in five rows and GetString and SetString in three each.
  const char* name;
  // Kept for comparison and not for calling. The cast to Fn drops the real signature, and a call
  // through a pointer of the wrong function type is undefined behaviour, so cast back to the exact
  // type before calling one.
  Fn address;
};

// In each row the inner static_cast does the checking: it compiles only if the command has an
// overload with exactly these parameters and this result, and it selects that overload where there
// are several. The outer cast then erases the type. Default arguments are not part of a function's
// type, so optional parameters are written out too, such as the last int of PositionEntity, which
// the tests below leave out. A new command needs a row here, and a new overload a row of its own.
const Command kCommands[] = {
    // Handle mirrors
    {"CopyList", reinterpret_cast<Fn>(static_cast<int (*)(HandleList<TEntity>&)>(&CopyList))},
    {"CopyList", reinterpret_cast<Fn>(static_cast<int (*)(HandleList<TCamera>&)>(&CopyList))},
    {"CopyList", reinterpret_cast<Fn>(static_cast<int (*)(HandleList<TLight>&)>(&CopyList))},
    {"CopyList", reinterpret_cast<Fn>(static_cast<int (*)(HandleList<TShadowObject>&)>(&CopyList))},
    {"CopyList", reinterpret_cast<Fn>(static_cast<int (*)(HandleList<TTexture>&)>(&CopyList))},
    // Entities: creation, copies and freeing
    {"CreatePivot", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TPivot> (*)(const Ent&)>(&CreatePivot))},
    {"CreateBone", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBone> (*)(const Ent&, const Ent&)>(&CreateBone))},
    {"NewBone", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBone> (*)()>(&NewBone))},
    {"NewBoneKeys", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TAnimationKeys> (*)(const Ent&)>(&NewBoneKeys))},
    {"CopyEntity", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, const Ent&)>(&CopyEntity))},
    {"FreeEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&FreeEntity))},
    // Entities: placing and turning (pitch as the program sees it)
    {"PositionEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&PositionEntity))},
    {"MoveEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float)>(&MoveEntity))},
    {"TranslateEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&TranslateEntity))},
    {"RotateEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&RotateEntity))},
    {"TurnEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&TurnEntity))},
    {"ScaleEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&ScaleEntity))},
    {"PointEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const Ent&, float)>(&PointEntity))},
    {"AlignToVector", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int, float)>(&AlignToVector))},
    {"EntityParent", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const Ent&, int)>(&EntityParent))},
    // Entities: the tree and queries
    {"GetParent", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&)>(&GetParent))},
    {"CountChildren", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&CountChildren))},
    {"GetChild", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, int)>(&GetChild))},
    {"FindChild", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, const std::string&)>(&FindChild))},
    {"EntityX", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityX))},
    {"EntityY", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityY))},
    {"EntityZ", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityZ))},
    {"EntityPitch", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityPitch))},
    {"EntityYaw", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityYaw))},
    {"EntityRoll", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityRoll))},
    {"EntityScaleX", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityScaleX))},
    {"EntityScaleY", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityScaleY))},
    {"EntityScaleZ", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&EntityScaleZ))},
    {"EntityDistance", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, const Ent&)>(&EntityDistance))},
    {"DeltaPitch", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, const Ent&)>(&DeltaPitch))},
    {"DeltaYaw", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, const Ent&)>(&DeltaYaw))},
    {"GetMatElement", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int, int)>(&GetMatElement))},
    {"EntityMatrix", reinterpret_cast<Fn>(static_cast<float* (*)(const Ent&)>(&EntityMatrix))},
    {"TFormPoint", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, const Ent&, const Ent&)>(&TFormPoint))},
    {"TFormVector", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, const Ent&, const Ent&)>(&TFormVector))},
    {"TFormNormal", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, const Ent&, const Ent&)>(&TFormNormal))},
    {"TFormedX", reinterpret_cast<Fn>(static_cast<float (*)()>(&TFormedX))},
    {"TFormedY", reinterpret_cast<Fn>(static_cast<float (*)()>(&TFormedY))},
    {"TFormedZ", reinterpret_cast<Fn>(static_cast<float (*)()>(&TFormedZ))},
    // Entities: names, visibility and appearance
    {"EntityName", reinterpret_cast<Fn>(static_cast<std::string (*)(const Ent&)>(&EntityName))},
    {"EntityClass", reinterpret_cast<Fn>(static_cast<std::string (*)(const Ent&)>(&EntityClass))},
    {"NameEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const std::string&)>(&NameEntity))},
    {"ShowEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&ShowEntity))},
    {"HideEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&HideEntity))},
    {"EntityColor", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, int)>(&EntityColor))},
    {"EntityAlpha", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float)>(&EntityAlpha))},
    {"EntityShininess", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float)>(&EntityShininess))},
    {"EntityBlend", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&EntityBlend))},
    {"EntityFX", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&EntityFX))},
    {"EntityOrder", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&EntityOrder))},
    {"EntityTexture", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const std::shared_ptr<TTexture>&, int, int)>(&EntityTexture))},
    {"PaintEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const std::shared_ptr<TBrush>&)>(&PaintEntity))},
    {"GetEntityBrush", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBrush> (*)(const Ent&)>(&GetEntityBrush))},
    {"MeshCullRadius", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float)>(&MeshCullRadius))},
    // Entities: animation
    {"Animate", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int, float, int, int)>(&Animate))},
    {"SetAnimTime", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, int)>(&SetAnimTime))},
    {"SetAnimKey", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, int, int, int)>(&SetAnimKey))},
    {"AddAnimSeq", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&AddAnimSeq))},
    {"ExtractAnimSeq", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int, int, int)>(&ExtractAnimSeq))},
    {"LoadAnimSeq", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const std::string&)>(&LoadAnimSeq))},
    {"Animating", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&Animating))},
    {"AnimSeq", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&AnimSeq))},
    {"AnimLength", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&AnimLength))},
    {"AnimTime", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&)>(&AnimTime))},
    // Entities: collisions
    {"EntityType", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int, int)>(&EntityType))},
    {"GetEntityType", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&GetEntityType))},
    {"EntityRadius", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float)>(&EntityRadius))},
    {"EntityBox", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, float, float, float)>(&EntityBox))},
    {"ResetEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&ResetEntity))},
    {"EntityCollided", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, int)>(&EntityCollided))},
    {"CountCollisions", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&)>(&CountCollisions))},
    {"CollisionX", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionX))},
    {"CollisionY", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionY))},
    {"CollisionZ", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionZ))},
    {"CollisionNX", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionNX))},
    {"CollisionNY", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionNY))},
    {"CollisionNZ", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionNZ))},
    {"CollisionTime", reinterpret_cast<Fn>(static_cast<float (*)(const Ent&, int)>(&CollisionTime))},
    {"CollisionEntity", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, int)>(&CollisionEntity))},
    {"CollisionSurface", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TSurface> (*)(const Ent&, int)>(&CollisionSurface))},
    {"CollisionTriangle", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&CollisionTriangle))},
    // Picking
    {"EntityPickMode", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int, int)>(&EntityPickMode))},
    {"EntityPick", reinterpret_cast<Fn>(static_cast<Ent (*)(const Ent&, float)>(&EntityPick))},
    {"LinePick", reinterpret_cast<Fn>(static_cast<Ent (*)(float, float, float, float, float, float, float)>(&LinePick))},
    {"CameraPick", reinterpret_cast<Fn>(static_cast<Ent (*)(const std::shared_ptr<TCamera>&, float, float)>(&CameraPick))},
    {"EntityVisible", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const Ent&)>(&EntityVisible))},
    {"PickedX", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedX))},
    {"PickedY", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedY))},
    {"PickedZ", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedZ))},
    {"PickedNX", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedNX))},
    {"PickedNY", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedNY))},
    {"PickedNZ", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedNZ))},
    {"PickedTime", reinterpret_cast<Fn>(static_cast<float (*)()>(&PickedTime))},
    {"PickedEntity", reinterpret_cast<Fn>(static_cast<Ent (*)()>(&PickedEntity))},
    {"PickedSurface", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TSurface> (*)()>(&PickedSurface))},
    {"PickedTriangle", reinterpret_cast<Fn>(static_cast<int (*)()>(&PickedTriangle))},
    // Meshes: creation
    {"CreateMesh", reinterpret_cast<Fn>(static_cast<MeshH (*)(const Ent&)>(&CreateMesh))},
    {"CreateCube", reinterpret_cast<Fn>(static_cast<MeshH (*)(const Ent&)>(&CreateCube))},
    {"CreateQuad", reinterpret_cast<Fn>(static_cast<MeshH (*)(const Ent&)>(&CreateQuad))},
    {"CreateSphere", reinterpret_cast<Fn>(static_cast<MeshH (*)(int, const Ent&)>(&CreateSphere))},
    {"CreateCylinder", reinterpret_cast<Fn>(static_cast<MeshH (*)(int, int, const Ent&)>(&CreateCylinder))},
    {"CreateCone", reinterpret_cast<Fn>(static_cast<MeshH (*)(int, int, const Ent&)>(&CreateCone))},
    {"CreatePlane", reinterpret_cast<Fn>(static_cast<MeshH (*)(int, const Ent&)>(&CreatePlane))},
    {"MeshCSG", reinterpret_cast<Fn>(static_cast<MeshH (*)(const MeshH&, const MeshH&, int)>(&MeshCSG))},
    {"NewMesh", reinterpret_cast<Fn>(static_cast<MeshH (*)()>(&NewMesh))},
    {"CopyMesh", reinterpret_cast<Fn>(static_cast<MeshH (*)(const MeshH&, const Ent&)>(&CopyMesh))},
    {"RepeatMesh", reinterpret_cast<Fn>(static_cast<MeshH (*)(const MeshH&, const Ent&)>(&RepeatMesh))},
    // Meshes: geometry
    {"AddMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, const MeshH&)>(&AddMesh))},
    {"FlipMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&)>(&FlipMesh))},
    {"PaintMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, const std::shared_ptr<TBrush>&)>(&PaintMesh))},
    {"FitMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float, float, float, float, int)>(&FitMesh))},
    {"ScaleMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&ScaleMesh))},
    {"RotateMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&RotateMesh))},
    {"PositionMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&PositionMesh))},
    {"UpdateNormals", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&)>(&UpdateNormals))},
    {"LightMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float, float, float, float, float)>(&LightMesh))},
    {"SkinMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, int, int, int, float, int, float, int, float, int, float)>(&SkinMesh))},
    {"PositionAnimMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&PositionAnimMesh))},
    {"RotateAnimMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&RotateAnimMesh))},
    {"ScaleAnimMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, float, float, float)>(&ScaleAnimMesh))},
    // Meshes: queries
    {"CountSurfaces", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&)>(&CountSurfaces))},
    {"GetSurface", reinterpret_cast<Fn>(static_cast<SurfH (*)(const MeshH&, int)>(&GetSurface))},
    {"FindSurface", reinterpret_cast<Fn>(static_cast<SurfH (*)(const MeshH&, const std::shared_ptr<TBrush>&)>(&FindSurface))},
    {"MeshWidth", reinterpret_cast<Fn>(static_cast<float (*)(const MeshH&)>(&MeshWidth))},
    {"MeshHeight", reinterpret_cast<Fn>(static_cast<float (*)(const MeshH&)>(&MeshHeight))},
    {"MeshDepth", reinterpret_cast<Fn>(static_cast<float (*)(const MeshH&)>(&MeshDepth))},
    {"MeshesIntersect", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, const MeshH&)>(&MeshesIntersect))},
    // Surfaces
    {"CreateSurface", reinterpret_cast<Fn>(static_cast<SurfH (*)(const MeshH&, const std::shared_ptr<TBrush>&)>(&CreateSurface))},
    {"NewSurface", reinterpret_cast<Fn>(static_cast<SurfH (*)()>(&NewSurface))},
    {"CopySurface", reinterpret_cast<Fn>(static_cast<SurfH (*)(const SurfH&)>(&CopySurface))},
    {"FreeSurface", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&)>(&FreeSurface))},
    {"ClearSurface", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, int)>(&ClearSurface))},
    {"PaintSurface", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, const std::shared_ptr<TBrush>&)>(&PaintSurface))},
    {"GetSurfaceBrush", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBrush> (*)(const SurfH&)>(&GetSurfaceBrush))},
    {"AddVertex", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, float, float, float, float, float, float)>(&AddVertex))},
    {"AddTriangle", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, int, int)>(&AddTriangle))},
    {"CountVertices", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&)>(&CountVertices))},
    {"CountTriangles", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&)>(&CountTriangles))},
    {"TriangleVertex", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, int)>(&TriangleVertex))},
    {"VertexCoords", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, float, float, float)>(&VertexCoords))},
    {"VertexNormal", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, float, float, float)>(&VertexNormal))},
    {"VertexColor", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, float, float, float, float)>(&VertexColor))},
    {"VertexTexCoords", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, int, float, float, float, int)>(&VertexTexCoords))},
    {"UpdateTexCoords", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&)>(&UpdateTexCoords))},
    {"VertexX", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexX))},
    {"VertexY", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexY))},
    {"VertexZ", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexZ))},
    {"VertexNX", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexNX))},
    {"VertexNY", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexNY))},
    {"VertexNZ", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexNZ))},
    {"VertexRed", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexRed))},
    {"VertexGreen", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexGreen))},
    {"VertexBlue", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexBlue))},
    {"VertexAlpha", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int)>(&VertexAlpha))},
    {"VertexU", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int, int)>(&VertexU))},
    {"VertexV", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int, int)>(&VertexV))},
    {"VertexW", reinterpret_cast<Fn>(static_cast<float (*)(const SurfH&, int, int)>(&VertexW))},
    // Brushes
    {"CreateBrush", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBrush> (*)(float, float, float)>(&CreateBrush))},
    {"LoadBrush", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBrush> (*)(const std::string&, int, float, float)>(&LoadBrush))},
    {"CopyBrush", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TBrush> (*)(const std::shared_ptr<TBrush>&)>(&CopyBrush))},
    {"FreeBrush", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&)>(&FreeBrush))},
    {"BrushColor", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, float, float, float)>(&BrushColor))},
    {"BrushAlpha", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, float)>(&BrushAlpha))},
    {"BrushShininess", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, float)>(&BrushShininess))},
    {"BrushBlend", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, int)>(&BrushBlend))},
    {"BrushFX", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, int)>(&BrushFX))},
    {"BrushTexture", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, const std::shared_ptr<TTexture>&, int, int)>(&BrushTexture))},
    {"GetBrushTexture", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TTexture> (*)(const std::shared_ptr<TBrush>&, int)>(&GetBrushTexture))},
    {"BrushGLColor", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, float, float, float, float)>(&BrushGLColor))},
    {"BrushGLBlendFunc", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TBrush>&, int, int)>(&BrushGLBlendFunc))},
    // Textures
    {"CreateTexture", reinterpret_cast<Fn>(static_cast<Tex (*)(int, int, int, int)>(&CreateTexture))},
    {"LoadTexture", reinterpret_cast<Fn>(static_cast<Tex (*)(const std::string&, int, const Tex&)>(&LoadTexture))},
    {"LoadAnimTexture", reinterpret_cast<Fn>(static_cast<Tex (*)(const std::string&, int, int, int, int, int, const Tex&)>(&LoadAnimTexture))},
    {"NewTexture", reinterpret_cast<Fn>(static_cast<Tex (*)()>(&NewTexture))},
    {"CopyTexture", reinterpret_cast<Fn>(static_cast<Tex (*)(const Tex&, int)>(&CopyTexture))},
    {"FreeTexture", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&)>(&FreeTexture))},
    {"TextureFilter", reinterpret_cast<Fn>(static_cast<int (*)(const std::string&, int)>(&TextureFilter))},
    {"ClearTextureFilters", reinterpret_cast<Fn>(static_cast<int (*)()>(&ClearTextureFilters))},
    {"TextureName", reinterpret_cast<Fn>(static_cast<std::string (*)(const Tex&)>(&TextureName))},
    {"TextureWidth", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&)>(&TextureWidth))},
    {"TextureHeight", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&)>(&TextureHeight))},
    {"TextureFlags", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int)>(&TextureFlags))},
    {"TextureBlend", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int)>(&TextureBlend))},
    {"TextureCoords", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int)>(&TextureCoords))},
    {"ScaleTexture", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, float, float)>(&ScaleTexture))},
    {"PositionTexture", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, float, float)>(&PositionTexture))},
    {"RotateTexture", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, float)>(&RotateTexture))},
    {"TextureAnIsotropic", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, float)>(&TextureAnIsotropic))},
    {"TextureMultitex", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, float)>(&TextureMultitex))},
    {"TextureGLTexEnvi", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int, int, int)>(&TextureGLTexEnvi))},
    {"TextureGLTexEnvf", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int, int, float)>(&TextureGLTexEnvf))},
    {"SetCubeFace", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int)>(&SetCubeFace))},
    {"SetCubeMode", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int)>(&SetCubeMode))},
    {"BufferToTex", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, unsigned char*, int)>(&BufferToTex))},
    {"TexToBuffer", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, unsigned char*, int)>(&TexToBuffer))},
    {"BackBufferToTex", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, int, int, int)>(&BackBufferToTex))},
    {"CameraToTex", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, const std::shared_ptr<TCamera>&, int)>(&CameraToTex))},
    {"DepthBufferToTex", reinterpret_cast<Fn>(static_cast<int (*)(const Tex&, const std::shared_ptr<TCamera>&)>(&DepthBufferToTex))},
    {"GlobalAnIsotropic", reinterpret_cast<Fn>(static_cast<int (*)(float)>(&GlobalAnIsotropic))},
    // Cameras
    {"CreateCamera", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TCamera> (*)(const Ent&)>(&CreateCamera))},
    {"CameraViewport", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, int, int, int, int)>(&CameraViewport))},
    {"CameraClsColor", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float, float, float)>(&CameraClsColor))},
    {"CameraClsMode", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, int, int)>(&CameraClsMode))},
    {"CameraRange", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float, float)>(&CameraRange))},
    {"CameraZoom", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float)>(&CameraZoom))},
    {"CameraProjMode", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, int)>(&CameraProjMode))},
    {"CameraFogMode", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, int)>(&CameraFogMode))},
    {"CameraFogColor", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float, float, float)>(&CameraFogColor))},
    {"CameraFogRange", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float, float)>(&CameraFogRange))},
    {"CameraProject", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TCamera>&, float, float, float)>(&CameraProject))},
    {"ProjectedX", reinterpret_cast<Fn>(static_cast<float (*)()>(&ProjectedX))},
    {"ProjectedY", reinterpret_cast<Fn>(static_cast<float (*)()>(&ProjectedY))},
    {"ProjectedZ", reinterpret_cast<Fn>(static_cast<float (*)()>(&ProjectedZ))},
    {"EntityInView", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const std::shared_ptr<TCamera>&)>(&EntityInView))},
    {"CameraProjMatrix", reinterpret_cast<Fn>(static_cast<float* (*)(const std::shared_ptr<TCamera>&)>(&CameraProjMatrix))},
    // Lights
    {"CreateLight", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TLight> (*)(int, const Ent&)>(&CreateLight))},
    {"LightColor", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TLight>&, float, float, float)>(&LightColor))},
    {"LightRange", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TLight>&, float)>(&LightRange))},
    {"LightConeAngles", reinterpret_cast<Fn>(static_cast<int (*)(const std::shared_ptr<TLight>&, float, float)>(&LightConeAngles))},
    // Sprites
    {"CreateSprite", reinterpret_cast<Fn>(static_cast<SpriteH (*)(const Ent&)>(&CreateSprite))},
    {"LoadSprite", reinterpret_cast<Fn>(static_cast<SpriteH (*)(const std::string&, int, const Ent&)>(&LoadSprite))},
    {"NewSprite", reinterpret_cast<Fn>(static_cast<SpriteH (*)()>(&NewSprite))},
    {"RotateSprite", reinterpret_cast<Fn>(static_cast<int (*)(const SpriteH&, float)>(&RotateSprite))},
    {"ScaleSprite", reinterpret_cast<Fn>(static_cast<int (*)(const SpriteH&, float, float)>(&ScaleSprite))},
    {"HandleSprite", reinterpret_cast<Fn>(static_cast<int (*)(const SpriteH&, float, float)>(&HandleSprite))},
    {"SpriteViewMode", reinterpret_cast<Fn>(static_cast<int (*)(const SpriteH&, int)>(&SpriteViewMode))},
    {"SpriteRenderMode", reinterpret_cast<Fn>(static_cast<int (*)(const SpriteH&, int)>(&SpriteRenderMode))},
    // Shadows and stencils
    {"CreateShadow", reinterpret_cast<Fn>(static_cast<ShadowH (*)(const MeshH&, int)>(&CreateShadow))},
    {"FreeShadow", reinterpret_cast<Fn>(static_cast<int (*)(const ShadowH&)>(&FreeShadow))},
    {"ResetShadow", reinterpret_cast<Fn>(static_cast<int (*)(const ShadowH&)>(&ResetShadow))},
    {"ShadowColor", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, float)>(&ShadowColor))},
    {"CreateStencil", reinterpret_cast<Fn>(static_cast<StencilH (*)()>(&CreateStencil))},
    {"UseStencil", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&)>(&UseStencil))},
    {"StencilAlpha", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&, float)>(&StencilAlpha))},
    {"StencilClsColor", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&, float, float, float)>(&StencilClsColor))},
    {"StencilClsMode", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&, int, int)>(&StencilClsMode))},
    {"StencilMesh", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&, const MeshH&, int)>(&StencilMesh))},
    {"StencilMode", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&, int, int)>(&StencilMode))},
    {"FreeStencil", reinterpret_cast<Fn>(static_cast<int (*)(const StencilH&)>(&FreeStencil))},
    // Post-processing effects
    {"CreatePostFX", reinterpret_cast<Fn>(static_cast<PostFXH (*)(const std::shared_ptr<TCamera>&, int)>(&CreatePostFX))},
    {"AddRenderTarget", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, int, int, int, float)>(&AddRenderTarget))},
    {"PostFXShader", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, const ShaderH&)>(&PostFXShader))},
    {"PostFXShaderPass", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, const std::string&, int)>(&PostFXShaderPass))},
    {"PostFXBuffer", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, int, int, int)>(&PostFXBuffer))},
    {"PostFXTexture", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, const Tex&, int, int)>(&PostFXTexture))},
    {"PostFXFunction", reinterpret_cast<Fn>(static_cast<int (*)(const PostFXH&, int, void (*)())>(&PostFXFunction))},
    // Shaders
    {"CreateShaderMaterial", reinterpret_cast<Fn>(static_cast<ShaderH (*)(const std::string&)>(&CreateShaderMaterial))},
    {"CreateShader", reinterpret_cast<Fn>(static_cast<ShaderH (*)(const std::string&, const std::string&, const std::string&)>(&CreateShader))},
    {"CreateShaderVGF", reinterpret_cast<Fn>(static_cast<ShaderH (*)(const std::string&, const std::string&, const std::string&, const std::string&)>(&CreateShaderVGF))},
    {"LoadShader", reinterpret_cast<Fn>(static_cast<ShaderH (*)(const std::string&, const std::string&, const std::string&)>(&LoadShader))},
    {"LoadShaderVGF", reinterpret_cast<Fn>(static_cast<ShaderH (*)(const std::string&, const std::string&, const std::string&, const std::string&)>(&LoadShaderVGF))},
    {"FreeShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&)>(&FreeShader))},
    {"LinkShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&)>(&LinkShader))},
    {"GetShaderProgram", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&)>(&GetShaderProgram))},
    {"CreateVertShader", reinterpret_cast<Fn>(static_cast<ShaderObjectH (*)(const ShaderH&, const std::string&)>(&CreateVertShader))},
    {"CreateFragShader", reinterpret_cast<Fn>(static_cast<ShaderObjectH (*)(const ShaderH&, const std::string&)>(&CreateFragShader))},
    {"CreateVertShaderString", reinterpret_cast<Fn>(static_cast<ShaderObjectH (*)(const ShaderH&, const std::string&)>(&CreateVertShaderString))},
    {"CreateFragShaderString", reinterpret_cast<Fn>(static_cast<ShaderObjectH (*)(const ShaderH&, const std::string&)>(&CreateFragShaderString))},
    {"AttachVertShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const ShaderObjectH&)>(&AttachVertShader))},
    {"AttachFragShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const ShaderObjectH&)>(&AttachFragShader))},
    {"DeleteVertShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderObjectH&)>(&DeleteVertShader))},
    {"DeleteFragShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderObjectH&)>(&DeleteFragShader))},
    {"ShadeSurface", reinterpret_cast<Fn>(static_cast<int (*)(const SurfH&, const ShaderH&)>(&ShadeSurface))},
    {"ShadeMesh", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, const ShaderH&)>(&ShadeMesh))},
    {"ShadeEntity", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, const ShaderH&)>(&ShadeEntity))},
    {"AmbientShader", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&)>(&AmbientShader))},
    {"ShaderTexture", reinterpret_cast<Fn>(static_cast<Tex (*)(const ShaderH&, const Tex&, const std::string&, int)>(&ShaderTexture))},
    {"ShaderMaterial", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const Tex&, const std::string&, int)>(&ShaderMaterial))},
    {"SetFloat", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float)>(&SetFloat))},
    {"SetFloat2", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float, float)>(&SetFloat2))},
    {"SetFloat3", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float, float, float)>(&SetFloat3))},
    {"SetFloat4", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float, float, float, float)>(&SetFloat4))},
    {"SetInteger", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int)>(&SetInteger))},
    {"SetInteger2", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int, int)>(&SetInteger2))},
    {"SetInteger3", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int, int, int)>(&SetInteger3))},
    {"SetInteger4", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int, int, int, int)>(&SetInteger4))},
    {"UseFloat", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float&)>(&UseFloat))},
    {"UseFloat2", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float&, float&)>(&UseFloat2))},
    {"UseFloat3", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float&, float&, float&)>(&UseFloat3))},
    {"UseFloat4", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, float&, float&, float&, float&)>(&UseFloat4))},
    {"UseInteger", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int&)>(&UseInteger))},
    {"UseInteger2", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int&, int&)>(&UseInteger2))},
    {"UseInteger3", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int&, int&, int&)>(&UseInteger3))},
    {"UseInteger4", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int&, int&, int&, int&)>(&UseInteger4))},
    {"UseSurface", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, const SurfH&, int)>(&UseSurface))},
    {"UseMatrix", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, int)>(&UseMatrix))},
    {"UseEntity", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, const std::string&, const Ent&, int)>(&UseEntity))},
    {"ShaderFunction", reinterpret_cast<Fn>(static_cast<int (*)(const ShaderH&, void (*)(), void (*)())>(&ShaderFunction))},
    // Maths
    {"NewMatPtr", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TMatPtr> (*)()>(&NewMatPtr))},
    {"VectorYaw", reinterpret_cast<Fn>(static_cast<float (*)(float, float, float)>(&VectorYaw))},
    {"VectorPitch", reinterpret_cast<Fn>(static_cast<float (*)(float, float, float)>(&VectorPitch))},
    {"NewVecPtr", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TVecPtr> (*)()>(&NewVecPtr))},
    {"NewQuatPtr", reinterpret_cast<Fn>(static_cast<std::shared_ptr<TQuatPtr> (*)()>(&NewQuatPtr))},
    {"UnsignedString", reinterpret_cast<Fn>(static_cast<std::string (*)(std::uint64_t)>(&UnsignedString))},
    {"PointsBounds", reinterpret_cast<Fn>(static_cast<void (*)(float, float, float, float, float, float, float&, float&, float&, float&, float&, float&)>(&PointsBounds))},
    {"TriangleBounds", reinterpret_cast<Fn>(static_cast<void (*)(float, float, float, float, float, float, float, float, float, float&, float&, float&, float&, float&, float&)>(&TriangleBounds))},
    {"BoxesOverlap", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, float, float, float, float, float, float, float, float, float)>(&BoxesOverlap))},
    {"SphereBoxOverlap", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, float, float, float, float, float, float, float)>(&SphereBoxOverlap))},
    // Display, world and settings
    {"SetDisplaySize", reinterpret_cast<Fn>(static_cast<int (*)(int, int)>(&SetDisplaySize))},
    {"DisplayWidth", reinterpret_cast<Fn>(static_cast<int (*)()>(&DisplayWidth))},
    {"DisplayHeight", reinterpret_cast<Fn>(static_cast<int (*)()>(&DisplayHeight))},
    {"CountRenderedTriangles", reinterpret_cast<Fn>(static_cast<int (*)()>(&CountRenderedTriangles))},
    {"CountRenderedVertices", reinterpret_cast<Fn>(static_cast<int (*)()>(&CountRenderedVertices))},
    {"CountRenderedSurfaces", reinterpret_cast<Fn>(static_cast<int (*)()>(&CountRenderedSurfaces))},
    // Copies a rectangle of pixels between the program's buffers; their sizes are the caller's to keep
    {"CopyPixels", reinterpret_cast<Fn>(static_cast<int (*)(int, int, int, int, int, int, unsigned char*, unsigned char*, int, int)>(&CopyPixels))},
    {"BeginDraw2D", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&BeginDraw2D))},
    {"EndDraw2D", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&EndDraw2D))},
    {"RenderWorld", reinterpret_cast<Fn>(static_cast<int (*)()>(&RenderWorld))},
    {"UpdateWorld", reinterpret_cast<Fn>(static_cast<int (*)(float)>(&UpdateWorld))},
    {"ClearWorld", reinterpret_cast<Fn>(static_cast<int (*)(int, int, int)>(&ClearWorld))},
    {"AmbientLight", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float)>(&AmbientLight))},
    {"AntiAlias", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&AntiAlias))},
    {"MSAntiAlias", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&MSAntiAlias))},
    {"Wireframe", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&Wireframe))},
    {"Collisions", reinterpret_cast<Fn>(static_cast<int (*)(int, int, int, int)>(&Collisions))},
    {"ClearCollisions", reinterpret_cast<Fn>(static_cast<int (*)()>(&ClearCollisions))},
    {"CheckFramebufferStatus", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&CheckFramebufferStatus))},
    {"LibraryMeshes", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&LibraryMeshes))},
    {"AssimpStreamMeshes", reinterpret_cast<Fn>(static_cast<int (*)(int, int)>(&AssimpStreamMeshes))},
    {"MeshDebugLog", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&MeshDebugLog))},
    {"MeshTransform", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&MeshTransform))},
    {"Matrix3DS", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, float, float, float, float, float, float)>(&Matrix3DS))},
    {"MatrixMD2", reinterpret_cast<Fn>(static_cast<int (*)(float, float, float, float, float, float, float, float, float)>(&MatrixMD2))},
    {"LibraryTextures", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&LibraryTextures))},
    {"TextureFrames", reinterpret_cast<Fn>(static_cast<int (*)(int, int, int, int, int, int)>(&TextureFrames))},
    {"TextureFaces", reinterpret_cast<Fn>(static_cast<int (*)(int, int, int, int, int, int)>(&TextureFaces))},
    {"CubemapFlip", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&CubemapFlip))},
    {"MeshTextureFlags", reinterpret_cast<Fn>(static_cast<int (*)(int)>(&MeshTextureFlags))},
    // String fields by their pointer (a brush's name, an entity's name or class, a texture's file names)
    {"GetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const std::shared_ptr<TBrush>&, const char*)>(&GetString))},
    {"GetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const Ent&, const char*)>(&GetString))},
    {"GetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const Tex&, const char*)>(&GetString))},
    {"SetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const std::shared_ptr<TBrush>&, const char*, const std::string&)>(&SetString))},
    {"SetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const Ent&, const char*, const std::string&)>(&SetString))},
    {"SetString", reinterpret_cast<Fn>(static_cast<std::string (*)(const Tex&, const char*, const std::string&)>(&SetString))},
    // Particles of a batch
    {"ParticleColor", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float, float)>(&ParticleColor))},
    {"ParticleVector", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, float, float, float)>(&ParticleVector))},
    {"ParticleTrail", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, int)>(&ParticleTrail))},
    // Handle lists
    {"EntityListRemove", reinterpret_cast<Fn>(static_cast<int (*)(const Ent&, HandleList<TEntity>&, const Ent&)>(&EntityListRemove))},
    {"MeshSurfaceListAdd", reinterpret_cast<Fn>(static_cast<int (*)(const MeshH&, const SurfH&, int)>(&MeshSurfaceListAdd))},
};

// Checks the table at run time, after the compiler has checked its signatures. Two rows with the
// same address mean that a row was copied and its function not changed, or that two names lead to
// one function. A linker set to fold identical functions could also give two commands one address
// and so fail this test.
TEST(CommandSet, EveryCommandHasOneImplementationOfItsOwn) {
  std::set<Fn> addresses;
  // The checks in the loop are EXPECT, not ASSERT, so a bad row does not stop the run and the
  // remaining rows are still compared.
  for (const auto& c : kCommands) {
    EXPECT_NE(c.address, nullptr) << c.name;
    // The second part of insert's result is false when the address is already in the set. The
    // message names the later of the two rows; the earlier one has to be looked up in the table by
    // its function.
    EXPECT_TRUE(addresses.insert(c.address).second) << c.name << " shares its code with another command";
  }
}

using CommandsTest = objtest::ObjectsTest;

// A cube's surface has 24 vertices and 12 triangles (four corners and two triangles a face).
TEST_F(CommandsTest, GettersPassTheMethodsValueAndSettersGiveZero) {
  // The parent is left out, so the cube stands at the root and is freed by itself at the end. The
  // test works on this one cube throughout, and the steps build on each other: the vertex and
  // triangle added below change the counts that later lines expect.
  auto cube = CreateCube();
  // The command counts surfaces from 1, so 1 is the first surface. The handle's own surf_list
  // counts from 0, which matters when code mixes the two.
  auto surf = GetSurface(cube, 1);
  // An ASSERT, because the lines that follow have nothing to work on without a surface: commands
  // on a null one would answer 0 and fill the log with misleading failures.
  ASSERT_TRUE(surf);
  EXPECT_EQ(CountSurfaces(cube), 1);
  EXPECT_EQ(CountVertices(surf), 24);
  EXPECT_EQ(CountTriangles(surf), 12);
  // The width before scaling, taken as the base for the ScaleMesh check further down.
  EXPECT_FLOAT_EQ(MeshWidth(cube), 2);
  // The arguments are the position and then the texture coordinates u and v; the sixth float is
  // left to its default. Vertices count from 0, so with 24 present, numbered 0 to 23, the new one
  // gets 24. The index is kept in v, since the colour, the reads and the triangle below refer to
  // it.
  const int v = AddVertex(surf, 1, 2, 3, 0.25f, 0.5f);
  EXPECT_EQ(v, 24) << "the new vertex's index";
  // Three different colour values are passed, so that reading green back as 20 proves the order of
  // the channels. The value returns in the units it was given in, not as a fraction of 255.
  EXPECT_EQ(VertexColor(surf, v, 10, 20, 30, 0.5f), 0);
  // The coordinate reads back as 3, with the sign it was given. Whatever the core does with z
  // inside, a program sees its own value again.
  EXPECT_FLOAT_EQ(VertexZ(surf, v), 3);
  EXPECT_FLOAT_EQ(VertexGreen(surf, v), 20);
  // 0.25 went in as u and 0.5 as v, so a mix-up of the two would show here. The command's last
  // parameter is left to its default.
  EXPECT_FLOAT_EQ(VertexV(surf, v), 0.5f);
  // Unlike AddVertex, which gives an index, this gives the count after adding: 12 + 1 = 13. The
  // index of the new triangle is therefore the result less one.
  EXPECT_EQ(AddTriangle(surf, 0, 1, v), 13) << "the new triangle count";
  // Triangles and corners both count from 0: 12 is the thirteenth triangle and 2 its third corner.
  // The vertex v was passed as the third corner above, so the corners come back in the order in
  // which they were given.
  EXPECT_EQ(TriangleVertex(surf, 12, 2), v);
  // Doubles the mesh on x alone. The width must go from 2 to 4, which also shows that the vertex
  // added at x = 1 had not widened the mesh. The setter's own result is 0 and says nothing about
  // the new size.
  EXPECT_EQ(ScaleMesh(cube, 2, 1, 1), 0);
  EXPECT_FLOAT_EQ(MeshWidth(cube), 4);
  // The two int parameters are left to their defaults, and with these the call empties both
  // vertices and triangles, as the two counts below show. The surface itself remains and can still
  // be asked for its counts. The indices handed out before, such as v, no longer refer to
  // anything.
  EXPECT_EQ(ClearSurface(surf), 0);
  EXPECT_EQ(CountVertices(surf), 0);
  EXPECT_EQ(CountTriangles(surf), 0);

  // The command's z is the program's: the matrix holds it negated.
  EXPECT_EQ(PositionEntity(cube, 1, 2, 3), 0);
  // The first index picks the group of four that holds the position, number 3, and the second the
  // axis: 0 for x, 1 for y and 2 for z. The three coordinates differ, so a swapped pair of indices
  // would be noticed.
  EXPECT_FLOAT_EQ(GetMatElement(cube, 3, 0), 1);
  EXPECT_FLOAT_EQ(GetMatElement(cube, 3, 1), 2);
  EXPECT_FLOAT_EQ(GetMatElement(cube, 3, 2), -3);
  // The same element through the raw pointer. The sixteen floats lie in groups of four, so element
  // (3, 2) is at 3 * 4 + 2 = 14. Code that reads the matrix this way has to deal with the negated
  // z itself.
  EXPECT_FLOAT_EQ(EntityMatrix(cube)[14], -3);
  FreeEntity(cube);
}

// Comparing shared pointers compares the objects they point to, so these checks pass only when a
// command returns the very handle made earlier. A second handle wrapped around the same core
// object would fail them, even if its fields read the same.
TEST_F(CommandsTest, CoreResultsComeBackAsTheHandlesTheyAlreadyHave) {
  auto parent = CreatePivot();
  // Made under the parent, so the cube belongs to the parent's tree: the two queries below find it
  // there, and freeing the parent at the end takes the cube with it.
  auto cube = CreateCube(parent);
  EXPECT_EQ(GetParent(cube), parent);
  // Children count from 1 in the command, as surfaces do, so 1 is the first and here the sole
  // child.
  EXPECT_EQ(GetChild(parent, 1), cube);
  auto surf = GetSurface(cube, 1);
  EXPECT_EQ(GetSurface(cube, 1), surf) << "one handle per surface";
  // Position 0 of the handle's list is what the command calls surface 1. The command and the
  // mirrored list must hold the same handle, or a change of one would not be seen through the
  // other.
  EXPECT_EQ(surf, cube->surf_list.at(0));
  auto brush = CreateBrush(0, 255, 0);
  // The surface has to be painted before the search, because FindSurface looks for a surface by
  // its brush. The match leads back to the existing surface handle and not to a new one.
  PaintSurface(surf, brush);
  EXPECT_EQ(FindSurface(cube, brush), surf);
  // The second argument, the parent, is left out. That decides where the copy ends up, which the
  // child count below checks.
  auto copy = CopyMesh(cube);
  // The next lines read copy->instance and the copy's surfaces, so the test stops here if no copy
  // was made.
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, cube);
  // The map leads from the core object's address to its handle. Finding the copy there shows that
  // the object made inside the core was registered under the same handle that the command
  // returned.
  EXPECT_EQ(TEntity::GetObject(copy->instance), copy);
  EXPECT_NE(GetSurface(copy, 1), surf) << "a copy has surfaces of its own";
  // The parent still has the cube alone. A copy that inherited its source's parent would have made
  // this 2, so code that wants the copy in the same place must pass the parent itself.
  EXPECT_EQ(CountChildren(parent), 1) << "the copy goes to the root, not beside the cube";
  FreeBrush(brush);
  // The copy is at the root, so freeing the parent would not reach it. It needs this call of its
  // own.
  FreeEntity(copy);
  FreeEntity(parent);
  // The cube was not freed by name: it went with its parent. The shared pointer keeps the handle
  // alive, so its exists field may still be read, and 0 tells that the core object is gone.
  // Holding a handle does not keep the entity itself alive.
  EXPECT_EQ(cube->exists, 0);
}

// The receiver comes second in these: the command works with the arguments in this order.
TEST_F(CommandsTest, NullReceiversGiveZeroOrNull) {
  // Default-constructed handles are null. Having one of each type lets the calls below read as a
  // program would write them, with a variable that was not filled yet.
  const Ent none;
  const MeshH no_mesh;
  const SurfH no_surf;
  const Tex no_tex;
  // A setter gives 0 here and also when it works, so its result does not tell a caller whether
  // there was an entity. Code that needs to know must test the handle.
  EXPECT_EQ(PositionEntity(none, 1, 2, 3), 0);
  // 0 is also an ordinary coordinate, so this answer cannot be told from that of an entity
  // standing at x = 0.
  EXPECT_EQ(EntityX(none), 0);
  // Names come back as std::string by value, so a missing entity is told by empty text and the
  // result can be used without a null check.
  EXPECT_EQ(EntityName(none), "");
  EXPECT_EQ(GetParent(none), nullptr);
  EXPECT_EQ(CountSurfaces(no_mesh), 0);
  // Commands that return a handle give a null one, so calls can be chained: the null surface may
  // go straight into VertexX or ClearSurface, which answer null as well.
  EXPECT_EQ(GetSurface(no_mesh, 1), nullptr);
  EXPECT_EQ(CopyMesh(no_mesh), nullptr);
  // On a real surface 0 is the index of the first vertex, so a result of 0 is not a sign of
  // failure by itself.
  EXPECT_EQ(AddVertex(no_surf, 1, 2, 3), 0);
  EXPECT_EQ(VertexX(no_surf, 0), 0);
  EXPECT_EQ(ClearSurface(no_surf), 0);
  EXPECT_EQ(TextureWidth(no_tex), 0);
  EXPECT_EQ(TextureName(no_tex), "");
  EXPECT_EQ(SetCubeFace(no_tex, 2), 0);
  // Both the entity and the camera are null here. The answer, 0, is the same as for an entity out
  // of view.
  EXPECT_EQ(EntityInView(none, nullptr), 0);
  // The shader is the receiver and the shader object its argument; with both missing the call
  // still returns 0. The shader calls here need no GL program, since there is no shader to work
  // on.
  EXPECT_EQ(AttachFragShader(nullptr, nullptr), 0);
  // Freeing null is allowed and does nothing, as with delete, so cleanup code need not test its
  // handles first.
  EXPECT_EQ(FreeShader(nullptr), 0);
  EXPECT_EQ(LinkShader(nullptr), 0);
  EXPECT_EQ(StencilMode(nullptr, 1, 2), 0);
  EXPECT_EQ(FreeShadow(nullptr), 0);
  EXPECT_EQ(ResetShadow(nullptr), 0);
  // The other arguments are ordinary values, so it is the null receiver alone that makes the call
  // return 0. The same goes for the sprite and particle calls below.
  EXPECT_EQ(PostFXShaderPass(nullptr, 0, "pass", 1), 0);
  EXPECT_EQ(RotateSprite(nullptr, 10), 0);
  EXPECT_EQ(ShadeMesh(no_mesh, nullptr), 0);
  EXPECT_EQ(ParticleTrail(none, 3), 0);
  // Two handles are missing, the mesh and the surface, and the last argument picks the other list
  // than the 0 used for surf_list elsewhere. The result is 0, the same as for a successful add.
  EXPECT_EQ(MeshSurfaceListAdd(no_mesh, no_surf, 1), 0);
}

// A freed handle's address may already be another object's: the commands that hand it to the
// core pass null instead.
TEST_F(CommandsTest, FreedHandlesPassNullToTheCore) {
  // The sides differ, 16 by 8, so the two size checks below would catch width and height being
  // swapped.
  auto tex = CreateTexture(16, 8, 1);
  ASSERT_TRUE(tex);
  EXPECT_EQ(TextureWidth(tex), 16);
  EXPECT_EQ(TextureHeight(tex), 8);
  EXPECT_EQ(SetCubeFace(tex, 2), 0);
  // The handle's cube_face is a pointer to the value, so the change made by the command can be
  // read through it at once. It is followed here while the texture lives, and not again after the
  // free.
  EXPECT_EQ(*tex->cube_face, 2);
  FreeTexture(tex);
  // Made after the free, so that it has the chance to land at the address the first texture left.
  // Its size and its cube face are what a command would read or change by mistake if it followed
  // the old handle.
  auto other = CreateTexture(32, 32, 1);
  // The answer must be 0: 16 would mean that the freed texture was read, and 32 that the call had
  // reached the new one.
  EXPECT_EQ(TextureWidth(tex), 0);
  // The face given here, 4, differs from the 2 set before and from the 0 a new texture starts
  // with, so if it reached another object the next line would show it.
  EXPECT_EQ(SetCubeFace(tex, 4), 0);
  EXPECT_EQ(*other->cube_face, 0);
  FreeTexture(other);

  // The same rule for entities, with a command that returns a pointer and one that also takes a
  // shader.
  auto cube = CreateCube();
  FreeEntity(cube);
  // The result is a null pointer and not a matrix of zeros, so a caller has to test it before
  // indexing, as in the read of element 14 in the test of getters above.
  EXPECT_EQ(EntityMatrix(cube), nullptr);
  // The freed cube and the missing shader together: the call returns 0, as it does for a null
  // entity.
  EXPECT_EQ(ShadeEntity(cube, nullptr), 0);
}

// A freed entity's handle keeps its old address, where the allocator may already have put a new
// entity: commands given it as receiver do nothing and give the empty result.
TEST_F(CommandsTest, AFreedEntityAsReceiverReachesNothing) {
  auto freed = CreateCube();
  // Gives the cube a position other than the default, so that reading old memory through the freed
  // handle would give 1 for x and not the expected 0.
  PositionEntity(freed, 1, 2, 3);
  FreeEntity(freed);
  // Made after the free and then left alone: it has to keep its default position of 0 and scale of
  // 1, which the checks further down compare against. Creating it before the free would take away
  // its chance of reusing the address.
  auto fresh = CreateCube();
  // The setters return 0 whether or not they act, so these two results prove little by themselves.
  // What counts is that the 7 and the 4 do not turn up in the fresh cube below.
  EXPECT_EQ(PositionEntity(freed, 7, 8, 9), 0);
  EXPECT_EQ(ScaleEntity(freed, 4, 4, 4), 0);
  EXPECT_EQ(EntityX(freed), 0.0f);
  EXPECT_EQ(EntityName(freed), "");
  // A null result, where following the old address could have produced a copy of the fresh cube.
  EXPECT_EQ(CopyEntity(freed), nullptr);
  EXPECT_EQ(CountChildren(freed), 0);
  // If PositionEntity had gone through to the reused address, this would read 7.
  EXPECT_EQ(EntityX(fresh), 0.0f) << "a command on the freed handle moved another entity";
  // The matching check for ScaleEntity: a call that got through would leave 4 here in place of the
  // default 1.
  EXPECT_EQ(EntityScaleX(fresh), 1.0f);
  // The second free must not go by the address, or it would destroy the fresh cube and leave the
  // next line to free an entity that is already gone. The handle remains usable as an argument
  // after this, with the same empty answers.
  EXPECT_EQ(FreeEntity(freed), 0) << "freeing twice does nothing";
  FreeEntity(fresh);
}

// A fixture for the commands that need rendering. It adds nothing of its own: the camera, cam, is
// inherited from RenderHandlesTest and is not created or freed in the test below.
class CommandsRenderTest : public objtest::RenderHandlesTest {};

// Two cubes on opposite sides of the camera must get different answers, so a command that ignored
// its entity or gave a fixed result would fail one of the two checks.
TEST_F(CommandsRenderTest, EntityInViewTakesTheEntityThenTheCamera) {
  auto ahead = CreateCube();
  // With the fixture's camera, positive z in the program's coordinates lies ahead. The cubes
  // differ in the sign of z alone, 10 and -10, so distance and size cannot explain a difference in
  // the answers.
  PositionEntity(ahead, 0, 0, 10);
  auto behind = CreateCube();
  PositionEntity(behind, 0, 0, -10);
  // Drawn after both cubes are placed and before the questions are asked, so the view is tested
  // against a scene in which the cubes are already where they should be.
  RenderWorld();
  // Compared with 0 and not with 1: in view means a result other than 0, and callers should not
  // rely on a particular number.
  EXPECT_NE(EntityInView(ahead, cam), 0);
  EXPECT_EQ(EntityInView(behind, cam), 0);
  // The two calls belong together: begin is followed by its end before the cubes are freed, with
  // nothing drawn between them. Both leave their int parameter to its default, and as setters they
  // return 0.
  EXPECT_EQ(BeginDraw2D(), 0);
  EXPECT_EQ(EndDraw2D(), 0);
  FreeEntity(ahead);
  FreeEntity(behind);
}

}  // namespace

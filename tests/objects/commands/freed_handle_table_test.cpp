// Every command of the program interface that takes a handle, given for each handle parameter a
// handle freed by each road (its own free, its parent's free, ClearWorld) after the allocator
// handed its address to a new object of the same kind: the command gives what it gives for Null
// there (or the empty result), and the new object is not changed. Under the sanitizers, a read
// of freed memory fails the run.
#include "tests/objects/commands/freed_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gl_context.h"

namespace {

using namespace freedtest;

// Takes the return and parameter types from the function pointer, so a row needs only a name and
// an address. For a function of type std::string(const Ent&, const char*), R is std::string, P is
// the two parameter types and the index sequence is 0, 1. Default arguments are not part of a
// function's type, so a parent that callers may leave out, as in CreatePivot(), still counts as a
// parameter here.
template <typename R, typename... P>
void add(std::vector<Case>& cases, const char* name, R (*f)(P...)) {
  add_cases(cases, name, f, Signature<R, P...>{}, std::index_sequence_for<P...>{}, false);
}

// Builds the table anew on each call. A command is covered only if it has a line here, as nothing
// finds commands by itself. One with a single signature needs just its address; an overloaded one
// needs a cast to pick the signature, as GetString shows below.
std::vector<Case> all_cases() {
  std::vector<Case> cases;
  add(cases, "CreatePivot", &CreatePivot);
  // Takes two handles, the mesh and the parent. They are separate parameters and may follow
  // separate rules, so a pass for one says nothing about the other.
  add(cases, "CreateBone", &CreateBone);
  add(cases, "NewBoneKeys", &NewBoneKeys);
  add(cases, "CopyEntity", &CopyEntity);
  // A freed handle given to the free command is a second free of the same object. With the address
  // in use again, a free that went by the bare address would destroy the new object, which is what
  // this row would show.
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
  // A live entity at the root also gives Null here. A Null result alone therefore does not tell a
  // handle taken as freed from one that reached a new object standing at the root.
  add(cases, "GetParent", &GetParent);
  add(cases, "CountChildren", &CountChildren);
  add(cases, "GetChild", &GetChild);
  add(cases, "FindChild", &FindChild);
  // A getter leaves the new object as it was, so comparing that object cannot show a wrong read.
  // What can show it is the value returned, or the sanitizer's report when the memory has not been
  // handed out again.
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
  // For the commands that also stand in creator_parents_test.cpp, that test checks where the new
  // object lands in the tree. Here the question is whether a freed parent is treated as Null and
  // the object at its old address is left alone.
  add(cases, "CreateMesh", &CreateMesh);
  add(cases, "CreateCube", &CreateCube);
  add(cases, "CreateQuad", &CreateQuad);
  add(cases, "CreateSphere", &CreateSphere);
  add(cases, "CreateCylinder", &CreateCylinder);
  add(cases, "CreateCone", &CreateCone);
  add(cases, "CreatePlane", &CreatePlane);
  add(cases, "MeshCSG", &MeshCSG);
  // The mesh to copy and the parent are both handles, but with different meaning: without a source
  // there is nothing to copy, while without a parent the copy goes to the root.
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
  // Surfaces, brushes and textures have free commands of their own, and each gets the same second
  // free as FreeEntity.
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
  // Can be called with a file name and numbers alone, so a handle it takes sits in a parameter
  // with a default. The function pointer still shows that parameter.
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
  // The handle need not come first: the light's type is parameter 0 and the parent is parameter 1.
  // In LoadSprite below, the parent comes third, at index 2.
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
  // For a Null parent this makes an object at the root, but for a freed parent it gives Null. The
  // two results differ by rule, so a freed handle must be allowed to give the empty result as well
  // as the Null one. CreateTerrain, LoadTerrain, CreateGeosphere, LoadGeosphere, CreateOcTree,
  // CreateParticleEmitter and CreateBlob follow the same rule for their parent.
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
  // The handle is the mesh that casts the shadow, not a parent in the tree. Null and freed casters
  // both give no shadow, so here the two results agree.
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
  // The handle is a PostFX and not an entity, so the object that takes over the address has to be
  // another PostFX. The same holds for each kind below: a stale address is only misleading when an
  // object of the same kind lives there.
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
  // The numbered forms are functions of their own, so a pass for one proves nothing for its
  // neighbours and each needs its line.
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
  // GetString is overloaded for brushes, entities and textures, so its bare address does not tell
  // the compiler which one is meant and R and P cannot be deduced. The cast names one signature.
  // All three lines pass the same name, as the handle's type is what sets them apart.
  add(cases, "GetString", static_cast<std::string(*)(const std::shared_ptr<TBrush>&, const char*)>(&GetString));
  add(cases, "GetString", static_cast<std::string(*)(const Ent&, const char*)>(&GetString));
  add(cases, "GetString", static_cast<std::string(*)(const Tex&, const char*)>(&GetString));
  // The same casts as for GetString, with the text to store as a third parameter. An overload for
  // a further handle type would need its own line, since the casts pick exactly the signatures
  // written here.
  add(cases, "SetString", static_cast<std::string(*)(const std::shared_ptr<TBrush>&, const char*, const std::string&)>(&SetString));
  add(cases, "SetString", static_cast<std::string(*)(const Ent&, const char*, const std::string&)>(&SetString));
  add(cases, "SetString", static_cast<std::string(*)(const Tex&, const char*, const std::string&)>(&SetString));
  // Both parameters are entity handles: first the entity to emit, then the parent. Only the parent
  // has the rule that a freed handle gives Null where a Null one gives the root.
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
  // Mixes two kinds of handle in one call, the fluid at index 0 and the parent at index 2, with a
  // plain number between them.
  add(cases, "CreateBlob", &CreateBlob);
  add(cases, "FluidArray", &FluidArray);
  add(cases, "FluidFunction", &FluidFunction);
  add(cases, "FluidThreshold", &FluidThreshold);
  add(cases, "EntityListRemove", &EntityListRemove);
  add(cases, "MeshSurfaceListAdd", &MeshSurfaceListAdd);
  // In these loaders the file name comes first and the parent after it. A freed parent leaves the
  // loaded object at the root, as Null does.
  add(cases, "LoadAnimMesh", &LoadAnimMesh);
  add(cases, "LoadMesh", &LoadMesh);
  add(cases, "LoadMD2", &LoadMD2);
  return cases;
}

// Materials, stencils and textures need a GL context.
class FreedHandleTable : public objtest::ObjectsTest {
 protected:
  // The window is checked before the base class sets up, so nothing in that setup runs without a
  // context. A fatal failure in SetUp makes googletest skip the test body, so the table is not run
  // either.
  void SetUp() override {
    ASSERT_NE(gltest::Window(), nullptr) << "no GL context";
    ObjectsTest::SetUp();
  }
};

TEST_F(FreedHandleTable, EveryCommandTakesAFreedHandleAsNull) {
  const std::vector<Case> cases = all_cases();
  // The loop below would pass on an empty list, so a fault that drops cases would go unseen. There
  // are 321 add lines above; more than 300 cases must come out of them.
  ASSERT_GT(cases.size(), 300u);
  // Counted for the report only. A road that a case does not have is in none of the three numbers.
  int reused = 0, runs = 0, not_freed = 0;
  for (const Case& c : cases)
    for (Road road : {kOwnFree, kParentFree, kClearWorld}) {
      // Not every case can be freed by every road, so such a pair is skipped before anything is
      // made.
      if (!c.has(road)) continue;
      // The result carries a message as well as pass or fail, and the counts below read that
      // message. EXPECT rather than ASSERT lets the other commands and roads run after a failure.
      const ::testing::AssertionResult result = c.run(road);
      EXPECT_TRUE(result) << c.name << ", freed by its " << road_name(road);
      ++runs;
      // The whole message must match, so these two texts have to stay the same as the ones run
      // gives. If one is reworded there, the test still passes but its count drops to 0.
      if (std::string(result.message()) == "reused") ++reused;
      if (std::string(result.message()) == "not freed by this road") ++not_freed;
      // What a run left to be freed goes before ClearWorld empties the world. The list is then
      // cleared, or the next run would call the same functions a second time on objects already
      // gone.
      for (const auto& free : cleanups) free();
      cleanups.clear();
      ClearWorld(1, 1, 1);
    }
  // The plain build's allocator hands the freed address on at once; the sanitizers' never does,
  // and there a read of the freed object is the failure.
  RecordProperty("runs", runs);
  // Recorded and not asserted, since the number depends on the allocator. A run with 0 reused
  // addresses still passes, but it has not shown that a new object at the old address stays
  // unchanged.
  RecordProperty("reused", reused);
  // Counts the runs in which the road did not free the handle. Those runs say nothing about freed
  // handles, so a rise in this number means less is covered even though the test passes.
  RecordProperty("not_freed", not_freed);
}

}  // namespace

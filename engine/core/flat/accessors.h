/* Field and static accessors: the addresses of the core's world statics and object members, the
   core's registries and member lists walked with a caller's cursor, array resizing, and the small
   maths objects. The object layer binds its handles through these. C linkage, plain values.
   Numbers: per class, statics, registries and members share one sequence from 1 (the var, list or
   field id); any code or id not answered gives null (0 for a size) and changes nothing. The
   members' field ids are named in accessors_fields.h, the class codes and the statics' and
   registries' ids in accessors_statics.h. */
#pragma once

#include "engine/core/flat/accessors_fields.h"
#include "engine/core/flat/accessors_statics.h"

#ifdef __cplusplus
class Action;
class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class Pivot;
class Quaternion;
class Shader;
class ShadowObject;
class Sprite;
class Surface;
class Terrain;
class Texture;
class Vector;
extern "C" {
#else
typedef struct Action Action;
typedef struct AnimationKeys AnimationKeys;
typedef struct Bone Bone;
typedef struct Brush Brush;
typedef struct Camera Camera;
typedef struct Entity Entity;
typedef struct Light Light;
typedef struct Matrix Matrix;
typedef struct Mesh Mesh;
typedef struct Pivot Pivot;
typedef struct Quaternion Quaternion;
typedef struct Shader Shader;
typedef struct ShadowObject ShadowObject;
typedef struct Sprite Sprite;
typedef struct Surface Surface;
typedef struct Terrain Terrain;
typedef struct Texture Texture;
typedef struct Vector Vector;
#endif

/* Statics by (class code, var id): addresses of values, or the object a static holds. */
int* StaticIntPtr(int code, int var);         /* an int static */
float* StaticFloatPtr(int code, int var);     /* a float static */
char* StaticCharPtr(int code, int var);       /* a char static */
Pivot* StaticPivotPtr(int code, int var);     /* collision pivots, the root */
Entity* StaticEntityPtr(int code, int var);   /* the picked entity */
Surface* StaticSurfacePtr(int code, int var); /* the picked surface */
Shader* StaticShaderPtr(int code, int var);   /* the ambient material */
Camera* StaticCameraPtr(int code, int var);   /* the camera in use */

/* Registries by (class code, list id); next-accessors read at the cursor, then advance it. */
int StaticListSize(int code, int list);                                    /* elements of a registry */
Action* StaticListNextAction(int code, int list, int* cursor);             /* running actions */
Brush* StaticListNextBrush(int code, int list, int* cursor);               /* brushes */
Camera* StaticListNextCamera(int code, int list, int* cursor);             /* cameras */
Entity* StaticListNextEntity(int code, int list, int* cursor);             /* entities, animated, pickable */
Light* StaticListNextLight(int code, int list, int* cursor);               /* lights */
ShadowObject* StaticListNextShadowObject(int code, int list, int* cursor); /* shadow objects */
Terrain* StaticListNextTerrain(int code, int list, int* cursor);           /* terrains */
Texture* StaticListNextTexture(int code, int list, int* cursor);           /* textures, all loads */
void StaticListAddCamera(int list, Camera* cam);                           /* append to the camera registry */
void StaticListAddEntity(int list, Entity* ent);                           /* append to registry 1 or 26 */
void StaticListAddTexture(int list, Texture* tex);                         /* append to registry 2 or 20 */
void StaticListRemoveCamera(int list, Camera* cam);                        /* remove every occurrence */
void StaticListRemoveEntity(int list, Entity* ent);                        /* remove every occurrence */
void StaticListRemoveTexture(int list, Texture* tex);                      /* remove every occurrence */
void* StaticTextureListPtr(int ignored, int list);                         /* texture registry 2 or 20 itself */

/* Entity members. */
int* EntityFieldIntPtr(Entity* ent, int id);
float* EntityFieldFloatPtr(Entity* ent, int id);
Matrix* EntityFieldMatrixPtr(Entity* ent, int id);     /* mat, rotmat, old_mat */
Brush* EntityFieldBrushPtr(Entity* ent, int id);       /* the embedded brush */
Entity* EntityFieldEntityPtr(Entity* ent, int id);     /* the parent */
const char* EntityFieldStringPtr(Entity* ent, int id); /* name, class name */
void EntityFieldStringSet(Entity* ent, int id, const char* text);
int EntityFieldListSize(Entity* ent, int id); /* children */
Entity* EntityFieldListNext(Entity* ent, int id, int* cursor);
void EntityFieldListAdd(Entity* ent, int id, Entity* child);    /* the child comes under ent; listed once */
void EntityFieldListRemove(Entity* ent, int id, Entity* child); /* ent's child goes to the root */

/* Camera and light members. */
int* CameraFieldIntPtr(Camera* cam, int id);
float* CameraFieldFloatPtr(Camera* cam, int id);
char* CameraFieldCharPtr(Camera* cam, int id);
char* LightFieldCharPtr(Light* light, int id);
float* LightFieldFloatPtr(Light* light, int id);

/* Mesh members and lists (kMesh_surf_list, kMesh_anim_surf_list, kMesh_bones). */
int* MeshFieldIntPtr(Mesh* mesh, int id);
float* MeshFieldFloatPtr(Mesh* mesh, int id);
Matrix* MeshFieldMatrixPtr(Mesh* mesh, int id);
int MeshFieldListSize(Mesh* mesh, int id);
Surface* MeshFieldListNextSurface(Mesh* mesh, int id, int* cursor);
Bone* MeshFieldListNextBone(Mesh* mesh, int id, int* cursor);
void MeshFieldListAddSurface(Mesh* mesh, int id, Surface* surf); /* a surface of no mesh only */
void MeshFieldListRemoveSurface(Mesh* mesh, int id, Surface* surf); /* every occurrence */
void MeshFieldListAddBone(Mesh* mesh, int id, Bone* bone);
void MeshFieldListRemoveBone(Mesh* mesh, int id, Bone* bone);          /* its entry; later ones move up */
void* MeshFieldBoneVectorPtr(Mesh* mesh, int id);                      /* the bone vector itself */
void* MeshFieldBoneArrayResize(Mesh* mesh, int id, int n);             /* exactly n entries, new ones null */
void MeshFieldBoneArraySet(Mesh* mesh, int id, int index, Bone* bone); /* an existing entry */

/* Surface members. */
int* SurfaceFieldIntPtr(Surface* surf, int id);
float* SurfaceFieldFloatPtr(Surface* surf, int id);
unsigned short* SurfaceFieldUShortPtr(Surface* surf, int id); /* the triangle indices */
Brush* SurfaceFieldBrushPtr(Surface* surf, int id);
Shader* SurfaceFieldShaderPtr(Surface* surf, int id);
unsigned int* SurfaceFieldUIntPtr(Surface* surf, int id); /* the buffer names */

/* Texture members. */
unsigned int* TextureFieldUIntPtr(Texture* tex, int id); /* GL name, frame and framebuffer names */
const char* TextureFieldStringPtr(Texture* tex, int id); /* file, absolute file */
void TextureFieldStringSet(Texture* tex, int id, const char* text);
int* TextureFieldIntPtr(Texture* tex, int id);
float* TextureFieldFloatPtr(Texture* tex, int id);
unsigned int* TextureFieldUIntArrayAlloc(Texture* tex, int id, int n); /* new name array of n, zeroed */

/* Brush members. */
int* BrushFieldIntPtr(Brush* brush, int id);
float* BrushFieldFloatPtr(Brush* brush, int id);
const char* BrushFieldStringPtr(Brush* brush, int id);
void BrushFieldStringSet(Brush* brush, int id, const char* text);
unsigned int* BrushFieldUIntPtr(Brush* brush, int id);         /* the cached frames */
Texture* BrushFieldTexturePtr(Brush* brush, int id, int slot); /* texture of slot 0-7 */

/* Bone and animation-key members. */
float* BoneFieldFloatPtr(Bone* bone, int id);
AnimationKeys* BoneFieldAnimationKeysPtr(Bone* bone, int id);
Matrix* BoneFieldMatrixPtr(Bone* bone, int id);
int* AnimationKeysFieldIntPtr(AnimationKeys* keys, int id);     /* frame count, flags */
float* AnimationKeysFieldFloatPtr(AnimationKeys* keys, int id); /* the ten key arrays */

/* Sprite members. */
float* SpriteFieldFloatPtr(Sprite* sprite, int id);
int* SpriteFieldIntPtr(Sprite* sprite, int id);

/* Shadow object members. */
Mesh* ShadowObjectFieldMeshPtr(ShadowObject* shadow, int id); /* the caster, the volume mesh */
int* ShadowObjectFieldIntPtr(ShadowObject* shadow, int id);
Surface* ShadowObjectFieldSurfacePtr(ShadowObject* shadow, int id); /* the volume surface */
char* ShadowObjectFieldCharPtr(ShadowObject* shadow, int id);

/* Terrain and action members. */
int* TerrainFieldIntPtr(Terrain* terr, int id);
float* TerrainFieldFloatPtr(Terrain* terr, int id);
Camera* TerrainFieldCameraPtr(Terrain* terr, int id);
Shader* TerrainFieldShaderPtr(Terrain* terr, int id);
int* ActionFieldIntPtr(Action* act, int id);
Entity* ActionFieldEntityPtr(Action* act, int id);
float* ActionFieldFloatPtr(Action* act, int id);

/* Maths object members. */
float* MatrixFieldFloatPtr(Matrix* mat, int id); /* the 16 cells, row after row */
float* VectorFieldFloatPtr(Vector* vec, int id);
float* QuaternionFieldFloatPtr(Quaternion* quat, int id);

/* Arrays: each resize gives exactly n elements (new ones 0) and returns the first one's address. */
float* SurfaceFieldFloatArrayResize(Surface* surf, int id, int n);
int* SurfaceFieldIntArrayResize(Surface* surf, int id, int n);
void SurfaceFieldFloatArrayAdd(Surface* surf, int id, float value);       /* append one float */
float* SurfaceFieldFloatArrayCopy(Surface* surf, int id, Surface* other); /* append other's array */
float* AnimationKeysFieldFloatArrayResize(AnimationKeys* keys, int id, int n);
int* AnimationKeysFieldIntArrayResize(AnimationKeys* keys, int id, int n);

/* Small maths objects; each result is new and the caller's. */
Matrix* NewMatrix(void);                       /* identity */
Quaternion* NewQuaternion(void);               /* all four 0 */
Vector* NewVector(void);                       /* (0, 0, 0) */
AnimationKeys* NewAnimationKeys(Bone* bone);   /* empty; becomes the bone's keys */
Vector* VectorCopy(Vector* a);                 /* new copy */
Vector* VectorNegate(Vector* a);               /* new, every sign flipped */
Vector* VectorAdd(Vector* a, Vector* b);       /* new a + b */
Vector* VectorSubtract(Vector* a, Vector* b);  /* new a - b */
Vector* VectorMultiply(Vector* a, float s);    /* new a s */
Vector* VectorMultiply2(Vector* a, Vector* b); /* new, component products */
Vector* VectorDivide(Vector* a, float s);      /* new a (1 / s) */
Vector* VectorDivide2(Vector* a, Vector* b);   /* new, component quotients */
float VectorDot(Vector* a, Vector* b);         /* a . b */
Vector* VectorCross(Vector* a, Vector* b);     /* new a x b */
float VectorLength(Vector* a);                 /* |a| */
float VectorDistance(Vector* a, Vector* b);    /* |a - b| */
Vector* VectorNormalized(Vector* a);           /* new unit vector; no direction gives zero */
void VectorNormalize(Vector* a);               /* a to unit length; no direction gives zero */
void VectorClear(Vector* a);                   /* a := (0, 0, 0) */

#ifdef __cplusplus
}
#endif

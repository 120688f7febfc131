/* The core's flat command interface: one function per operation, plain values only (object
   addresses, integers, floats, one-byte flags, NUL-terminated strings), C linkage so that any
   foreign-function interface can call them. Grouped by module, one line each. A null object where
   a live one is needed, or a null text, does nothing and gives the null value. A free or a
   ClearWorld_ called from a callback during a draw (or the update) waits until it has ended, and
   does nothing if the object has gone meanwhile; RenderWorld_, UpdateWorld_, CameraRender_ and
   CameraToTex_ called then do nothing. */
#pragma once

#ifdef __cplusplus
class Action;
class AnimationKeys;
class Blob;
class Bone;
class Brush;
class Camera;
class Constraint;
class Entity;
class Fluid;
class Geosphere;
class Light;
class Matrix;
class Mesh;
class OcTree;
class ParticleEmitter;
class PostFX;
class Pivot;
class RigidBody;
class Sprite;
class Stencil;
class Shader;
class ShaderObject;
class ShadowObject;
class Surface;
class Terrain;
class Texture;
class VoxelSprite;
extern "C" {
#else
typedef struct Action Action;
typedef struct AnimationKeys AnimationKeys;
typedef struct Blob Blob;
typedef struct Bone Bone;
typedef struct Brush Brush;
typedef struct Camera Camera;
typedef struct Constraint Constraint;
typedef struct Entity Entity;
typedef struct Fluid Fluid;
typedef struct Geosphere Geosphere;
typedef struct Light Light;
typedef struct Matrix Matrix;
typedef struct Mesh Mesh;
typedef struct OcTree OcTree;
typedef struct ParticleEmitter ParticleEmitter;
typedef struct PostFX PostFX;
typedef struct Pivot Pivot;
typedef struct RigidBody RigidBody;
typedef struct Sprite Sprite;
typedef struct Stencil Stencil;
typedef struct Shader Shader;
typedef struct ShaderObject ShaderObject;
typedef struct ShadowObject ShadowObject;
typedef struct Surface Surface;
typedef struct Terrain Terrain;
typedef struct Texture Texture;
typedef struct VoxelSprite VoxelSprite;
#endif

/* Callbacks the core stores and calls later. */
typedef void (*ShaderCallback)(void);                        /* before or after a material's draw, after a post pass */
typedef int (*ParticleCallback)(Entity* particle, int life); /* every live particle, every update */
typedef float (*DensityCallback)(float x, float y, float z); /* a fluid's density at a point */

/* Entities: tree, transforms and queries. Angles in degrees; flags are one byte. */
void PositionEntity_(Entity* ent, float x, float y, float z, unsigned char global);        /* place */
void RotateEntity_(Entity* ent, float pitch, float yaw, float roll, unsigned char global); /* set the rotation */
void ScaleEntity_(Entity* ent, float x, float y, float z, unsigned char global);           /* set the scale */
void TurnEntity_(Entity* ent, float pitch, float yaw, float roll, unsigned char global);   /* turn by */
void TranslateEntity_(Entity* ent, float x, float y, float z, unsigned char global);       /* move, rotation ignored */
void MoveEntity_(Entity* ent, float x, float y, float z);                                  /* move along its own axes */
void PointEntity_(Entity* ent, Entity* target, float roll);                                /* face the target */
void AlignToVector_(Entity* ent, float x, float y, float z, int axis, float rate); /* turn an axis onto a vector */
float EntityX_(Entity* ent, unsigned char global);                                 /* position x */
float EntityY_(Entity* ent, unsigned char global);                                 /* position y */
float EntityZ_(Entity* ent, unsigned char global);                                 /* position z */
float EntityPitch_(Entity* ent, unsigned char global);                             /* pitch */
float EntityYaw_(Entity* ent, unsigned char global);                               /* yaw */
float EntityRoll_(Entity* ent, unsigned char global);                              /* roll */
float EntityScaleX_(Entity* ent, unsigned char global);                            /* scale x */
float EntityScaleY_(Entity* ent, unsigned char global);                            /* scale y */
float EntityScaleZ_(Entity* ent, unsigned char global);                            /* scale z */
float EntityDistance_(Entity* ent, Entity* other);                                 /* distance between origins */
float EntityDistanceSquared_(Entity* ent, Entity* other);                          /* its square */
float DeltaPitch_(Entity* ent, Entity* other);                                     /* pitch that would face other */
float DeltaYaw_(Entity* ent, Entity* other);                                       /* yaw that would face other */
void EntityParent_(Entity* ent, Entity* parent, unsigned char keep_global);        /* re-parent; null: the root */
Entity* GetParent_(Entity* ent);                                                   /* the parent or null */
int CountChildren_(Entity* ent);                                                   /* direct children */
Entity* GetChild_(Entity* ent, int index);                                         /* direct child, from 1 */
int CountAllChildren_(Entity* ent, int start);                                     /* descendants plus start */
Entity* GetChildFromAll_(Entity* ent, int index, int* counter, Entity* start);     /* descendant, depth first */
Entity* FindChild_(Entity* ent, const char* name);                                 /* descendant of that name */
void AddParent_(Entity* ent, Entity* parent);                                      /* link under parent */
void UpdateChildren_(Entity* ent);                                                 /* refresh the children's matrices */
void UpdateMat_(Entity* ent, unsigned char load_identity);                         /* refresh the world matrix */
void ResetEntity_(Entity* ent);                                                    /* forget collisions */
void ShowEntity_(Entity* ent);                                                     /* unhide */
void HideEntity_(Entity* ent);                                                     /* hide with the subtree */
int Hidden_(Entity* ent);                        /* 1 when it or an ancestor is hidden */
void NameEntity_(Entity* ent, const char* name); /* set the name */
const char* EntityName_(Entity* ent);            /* the name */
const char* EntityClass_(Entity* ent);           /* the class name */
void EntityColor_(Entity* ent, float red, float green, float blue, int recursive);  /* brush colour, 0-255 */
void EntityAlpha_(Entity* ent, float alpha);                                        /* brush alpha, this entity only */
void EntityShininess_(Entity* ent, float shine);                                    /* brush shine, this entity only */
void EntityBlend_(Entity* ent, int blend);                                          /* blend mode, this entity only */
void EntityFX_(Entity* ent, int fx);                                                /* effect flags, this entity only */
void EntityOrder_(Entity* ent, int order);                                          /* draw order, this entity only */
void EntityTexture_(Entity* ent, Texture* tex, int frame, int index);               /* texture slot, this entity only */
void PaintEntity_(Entity* ent, Brush* brush);                                       /* copy a brush in */
Brush* GetEntityBrush_(Entity* ent);                                                /* a new brush like the entity's */
void MeshCullRadius_(Entity* ent, float radius);                                    /* fixed cull radius */
void Animate_(Entity* ent, int mode, float speed, int seq, int trans);              /* start or stop animating */
int Animating_(Entity* ent);                                                        /* 1 while animating or blending */
int AnimSeq_(Entity* ent);                                                          /* current sequence */
int AnimLength_(Entity* ent);                                                       /* frames of the sequence */
float AnimTime_(Entity* ent);                                                       /* current frame */
void SetAnimTime_(Entity* ent, float time, int seq);                                /* jump to a frame */
int AddAnimSeq_(Entity* ent, int length);                                           /* new sequence of frames */
int ExtractAnimSeq_(Entity* ent, int first, int last, int seq);                     /* new sequence from a range */
int LoadAnimSeq_(Entity* ent, const char* file);                                    /* sequence from a model file */
void SetAnimKey_(Entity* ent, float frame, int pos, int rot, int scale);            /* key the current pose */
float* EntityMatrix_(Entity* ent);                                                  /* the world matrix's 16 floats */
void TFormPoint_(float x, float y, float z, Entity* src, Entity* dest);             /* point between spaces */
void TFormVector_(float x, float y, float z, Entity* src, Entity* dest);            /* vector between spaces */
void TFormNormal_(float x, float y, float z, Entity* src, Entity* dest);            /* unit normal between spaces */
float TFormedX_(void);                                                              /* last TForm result x */
float TFormedY_(void);                                                              /* last TForm result y */
float TFormedZ_(void);                                                              /* last TForm result z */
void EntityType_(Entity* ent, int type, unsigned char recursive);                   /* collision type */
int GetEntityType_(Entity* ent);                                                    /* collision type */
void EntityRadius_(Entity* ent, float radius_x, float radius_y);                    /* collision ellipsoid */
void EntityBox_(Entity* ent, float x, float y, float z, float w, float h, float d); /* collision box */
void EntityPickMode_(Entity* ent, int mode, unsigned char obscurer);                /* pick geometry */
int CountCollisions_(Entity* ent);                                                  /* impacts of the last update */
float CollisionX_(Entity* ent, int index);                                          /* impact point x, from 1 */
float CollisionY_(Entity* ent, int index);                                          /* impact point y */
float CollisionZ_(Entity* ent, int index);                                          /* impact point z */
float CollisionNX_(Entity* ent, int index);                                         /* impact normal x */
float CollisionNY_(Entity* ent, int index);                                         /* impact normal y */
float CollisionNZ_(Entity* ent, int index);                                         /* impact normal z */
float CollisionTime_(Entity* ent, int index);                                       /* impact time */
Entity* CollisionEntity_(Entity* ent, int index);                                   /* entity hit */
Surface* CollisionSurface_(Entity* ent, int index);                                 /* surface hit */
int CollisionTriangle_(Entity* ent, int index);                                     /* triangle hit */
Entity* EntityCollided_(Entity* ent, int type);                                     /* an entity of that type hit */
int CollideWith_(Entity* ent, Entity* other, int method, int response);             /* collide with one entity now */
Entity* EntityPick_(Entity* ent, float range);                                      /* pick along its z axis */
Entity* LinePick_(float x, float y, float z, float dx, float dy, float dz, float radius); /* pick along a ray */
Entity* Pick_(float x1, float y1, float z1, float x2, float y2, float z2, float radius);  /* pick a segment */
int EntityVisible_(Entity* src, Entity* dest);                                     /* 1 when nothing is between */
float PickedX_(void);                                                              /* last pick point x */
float PickedY_(void);                                                              /* last pick point y */
float PickedZ_(void);                                                              /* last pick point z */
float PickedNX_(void);                                                             /* last pick normal x */
float PickedNY_(void);                                                             /* last pick normal y */
float PickedNZ_(void);                                                             /* last pick normal z */
float PickedTime_(void);                                                           /* last pick time */
Entity* PickedEntity_(void);                                                       /* last picked entity */
Surface* PickedSurface_(void);                                                     /* last picked surface */
int PickedTriangle_(void);                                                         /* last picked triangle */
int EntityInView_(Entity* ent, Camera* cam);                                       /* non-zero when in the view */
Entity* CopyEntity_(Entity* ent, Entity* parent);                                  /* copy with the subtree */
void FreeEntity_(Entity* ent);                                                     /* free with the subtree */
void MQ_GetMatrix_(Entity* ent, float* out);                                       /* world matrix into 16 floats */
void MQ_GetInvMatrix_(Entity* ent, float* out);                                    /* inverse world matrix */
void MQ_GetScaleXYZ_(Entity* ent, float* x, float* y, float* z);                   /* world scale */
void MQ_Turn_(Entity* ent, float angle, float ax, float ay, float az, int global); /* turn about an axis */
void MQ_Update_(Entity* ent);                                                      /* rebuild the world matrix */
void MQ_SetMatrix_(Entity* ent, float* matrix);                                    /* set from 16 floats */
Pivot* CreatePivot_(Entity* parent);                                               /* new pivot; null: the root */
Bone* NewBone_(void);                                                              /* new bare bone */

/* World: display, ambient light, collisions, cube-map tables and the frame. */
void GraphicsInit_(int width, int height, int depth, int mode, int rate); /* GL defaults, display size */
void RenderWorld_(void);                                                  /* draw every camera */
void UpdateWorld_(float anim_speed);                                      /* animate, act, collide */
void UpdateEntityAnim_(Mesh* mesh);                                       /* advance one mesh's animation */
void AmbientLight_(float red, float green, float blue);                   /* ambient colour, 0-255 */
void AntiAlias_(int samples);                                             /* accumulation passes */
void MSAntiAlias_(int on);                                                /* GL multisampling */
void Wireframe_(int on);                                                  /* front faces as lines */
void Collisions_(int src_type, int dest_type, int method, int response);  /* a collision rule */
void ClearCollisions_(void);                                              /* drop every rule */
void FreeCollisionPivots_(void);                                          /* free the helper pivots */
void ClearWorld_(unsigned char entities, unsigned char brushes, unsigned char textures); /* free the world */
void TextureFrames_(int a, int b, int c, int d, int e, int f);                           /* cube-map frame order */
int* TextureFaces_(int a, int b, int c, int d, int e, int f); /* cube-map face order; the table */
void CubemapFlip_(int flip);                                  /* flip cube-map faces */
int CountRenderedTriangles_(void);                            /* triangles of the last render list */
int CountRenderedVertices_(void);                             /* vertices of the last render list */
int CountRenderedSurfaces_(void);                             /* surfaces of the last render list */
float ProjectedX_(void);                                      /* last projection x */
float ProjectedY_(void);                                      /* last projection y */
float ProjectedZ_(void);                                      /* last projection z */
float VectorPitch_(float x, float y, float z);                /* pitch of a direction */
float VectorYaw_(float x, float y, float z);                  /* yaw of a direction */

/* Meshes. */
Mesh* CreateMesh_(Entity* parent);                                        /* empty mesh */
Mesh* CreateCube_(Entity* parent);                                        /* cube, -1 to 1 */
Mesh* CreateQuad_(Entity* parent);                                        /* quad, -1 to 1 */
Mesh* CreateSphere_(int segments, Entity* parent);                        /* sphere */
Mesh* CreateCylinder_(int segments, unsigned char solid, Entity* parent); /* cylinder, capped when solid */
Mesh* CreateCone_(int segments, unsigned char solid, Entity* parent);     /* cone, based when solid */
Mesh* CreatePlane_(int divisions, Entity* parent);                        /* ground plane */
Mesh* NewMesh_(void);                                                     /* bare mesh */
Mesh* LoadMesh_(const char* file, Entity* parent);                        /* static model, merged */
Mesh* LoadAnimMesh_(const char* file, Entity* parent);                    /* model with its hierarchy */
Mesh* CopyMesh_(Mesh* mesh, Entity* parent);                              /* copy with own surfaces */
Mesh* RepeatMesh_(Mesh* mesh, Entity* parent);                            /* copy sharing the surfaces */
void AddMesh_(Mesh* src, Mesh* dest);                                     /* append src's surfaces to dest */
void FlipMesh_(Mesh* mesh);                                               /* reverse every triangle */
void UpdateNormals_(Mesh* mesh);                                          /* smooth normals */
void GetBounds_(Mesh* mesh);                                              /* refresh the bounds */
void TreeCheck_(Mesh* mesh);                                              /* build the collision tree */
void UpdateShadow_(Mesh* mesh);                /* draw bare geometry for shadows and stencils */
void PaintMesh_(Mesh* mesh, Brush* brush);     /* brush onto every surface */
void ShadeMesh_(Mesh* mesh, Shader* material); /* material onto every surface */
void FitMesh_(Mesh* mesh, float x, float y, float z, float w, float h, float d, unsigned char uniform); /* into a box */
void ScaleMesh_(Mesh* mesh, float x, float y, float z);           /* scale the vertices */
void RotateMesh_(Mesh* mesh, float pitch, float yaw, float roll); /* turn the vertices */
void PositionMesh_(Mesh* mesh, float x, float y, float z);        /* move the vertices */
float MeshWidth_(Mesh* mesh);                                     /* extent in x */
float MeshHeight_(Mesh* mesh);                                    /* extent in y */
float MeshDepth_(Mesh* mesh);                                     /* extent in z */
int Alpha_(Mesh* mesh);                                           /* 1 when it draws blended; marks the surfaces */
int CountSurfaces_(Mesh* mesh);                                   /* surfaces */
Surface* GetSurface_(Mesh* mesh, int index);                      /* surface, from 1 */
Surface* CreateSurface_(Mesh* mesh, Brush* brush);                /* new surface; brush may be null */
int MeshesIntersect_(Mesh* mesh, Mesh* other);                    /* 1 when triangles meet */
void LightMesh_(Mesh* mesh, float red, float green, float blue, float range, float x, float y,
                float z);                                                     /* bake a light */
void MeshColor_(Mesh* mesh, float red, float green, float blue, float alpha); /* every vertex colour */
void MeshRed_(Mesh* mesh, float red);                                         /* every vertex red */
void MeshGreen_(Mesh* mesh, float green);                                     /* every vertex green */
void MeshBlue_(Mesh* mesh, float blue);                                       /* every vertex blue */
void MeshAlpha_(Mesh* mesh, float alpha);                                     /* every vertex alpha */
void SkinMesh_(Mesh* mesh, int surf_no, int vid, int b1, float w1, int b2, float w2, int b3, float w3, int b4,
               float w4);                                         /* bone weights of a vertex */
Bone* CreateBone_(Mesh* mesh, Entity* parent);                    /* new bone of the mesh */
void CopyBonesList_(Entity* ent, void* bones);                    /* append the bones below ent */
Mesh* CollapseChildren_(Entity* ent, Entity* root, Mesh* target); /* merge a subtree into target */
Mesh* CollapseToNewMesh_(Mesh* mesh, Mesh* target);               /* merge mesh and subtree */
void TransformMesh_(Mesh* mesh, float* matrix);                   /* vertices times 16 floats */
Mesh* MeshCSG_(Mesh* mesh, Mesh* other, int method);              /* solid geometry of two meshes */
void MeshRender_(Mesh* mesh);                                     /* draw now */

/* Surfaces. Vertex and triangle indices from 0. */
Surface* NewSurface_(void);                                                             /* surface of no mesh */
int AddVertex_(Surface* surf, float x, float y, float z, float u, float v, float w);    /* new vertex; its index */
int AddTriangle_(Surface* surf, int v0, int v1, int v2);  /* new triangle; the count, 0 for a vertex it lacks */
void ClearSurface_(Surface* surf, unsigned char clear_verts, unsigned char clear_tris); /* empty it */
int CountVertices_(Surface* surf);                                                      /* vertices */
int CountTriangles_(Surface* surf);                                                     /* triangles */
void VertexCoords_(Surface* surf, int vid, float x, float y, float z);                  /* vertex position */
void VertexNormal_(Surface* surf, int vid, float nx, float ny, float nz);               /* vertex normal */
void VertexColor_(Surface* surf, int vid, float red, float green, float blue, float alpha); /* colour, 0-255 */
void VertexTexCoords_(Surface* surf, int vid, float u, float v, float w, int coord_set);    /* texture coordinates */
float VertexX_(Surface* surf, int vid);                                                     /* position x */
float VertexY_(Surface* surf, int vid);                                                     /* position y */
float VertexZ_(Surface* surf, int vid);                                                     /* position z */
float VertexNX_(Surface* surf, int vid);                                                    /* normal x */
float VertexNY_(Surface* surf, int vid);                                                    /* normal y */
float VertexNZ_(Surface* surf, int vid);                                                    /* normal z */
float VertexRed_(Surface* surf, int vid);                                                   /* red, 0-255 */
float VertexGreen_(Surface* surf, int vid);                                                 /* green, 0-255 */
float VertexBlue_(Surface* surf, int vid);                                                  /* blue, 0-255 */
float VertexAlpha_(Surface* surf, int vid);                                                 /* alpha, 0-1 */
float VertexU_(Surface* surf, int vid, int coord_set);                                      /* texture u */
float VertexV_(Surface* surf, int vid, int coord_set);                                      /* texture v */
float VertexW_(Surface* surf, int vid, int coord_set);                                      /* texture w */
int TriangleVertex_(Surface* surf, int tri, int corner);                            /* corner 0-2 of a triangle */
float TriangleNX_(Surface* surf, int tri);                                          /* face normal x */
float TriangleNY_(Surface* surf, int tri);                                          /* face normal y */
float TriangleNZ_(Surface* surf, int tri);                                          /* face normal z */
void PaintSurface_(Surface* surf, Brush* brush);                                    /* copy a brush in */
Brush* GetSurfaceBrush_(Surface* surf);                                             /* a new brush like the surface's */
void SurfaceColor_(Surface* surf, float red, float green, float blue, float alpha); /* every vertex colour */
void SurfaceRed_(Surface* surf, float red);                                         /* every vertex red */
void SurfaceGreen_(Surface* surf, float green);                                     /* every vertex green */
void SurfaceBlue_(Surface* surf, float blue);                                       /* every vertex blue */
void SurfaceAlpha_(Surface* surf, float alpha);                                     /* every vertex alpha */
void SurfaceUpdateNormals_(Surface* surf);                                          /* smooth normals */
void UpdateTexCoords_(Surface* surf);                                               /* generated coordinates */
void UpdateVBO_(Surface* surf);                                                     /* upload the buffers */
void FreeVBO_(Surface* surf);                                                       /* delete the buffers */
void RemoveTri_(Surface* surf, int tri);                                            /* drop one triangle */
Surface* CopySurface_(Surface* surf);                                               /* copy of no mesh */
void FreeSurface_(Surface* surf);                                                   /* free a surface of no mesh */
void ShadeSurface_(Surface* surf, Shader* material);                                /* the surface's material */
void TrimVerts_(Surface* surf);                                                     /* cut to the used vertices */

/* Brushes. */
Brush* CreateBrush_(float red, float green, float blue);                           /* new brush, 0-255 */
Brush* LoadBrush_(const char* file, int flags, float u_scale, float v_scale);      /* new brush with a texture */
Brush* CopyBrush_(Brush* brush);                                                   /* copy */
void FreeBrush_(Brush* brush);                                                     /* free a listed brush */
void BrushColor_(Brush* brush, float red, float green, float blue);                /* colour, 0-255 */
void BrushAlpha_(Brush* brush, float alpha);                                       /* alpha */
void BrushShininess_(Brush* brush, float shine);                                   /* shine */
void BrushBlend_(Brush* brush, int blend);                                         /* blend mode */
void BrushFX_(Brush* brush, int fx);                                               /* effect flags */
void BrushTexture_(Brush* brush, Texture* tex, int frame, int index);              /* texture slot */
Texture* GetBrushTexture_(Brush* brush, int index);                                /* texture of a slot */
int CompareBrushes_(Brush* brush, Brush* other);                                   /* 1 when they draw alike */
void BrushGLColor_(Brush* brush, float red, float green, float blue, float alpha); /* colour, 0-1 */
void BrushGLBlendFunc_(Brush* brush, int src, int dest);                           /* own GL blend factors */

/* Textures. */
Texture* NewTexture_(void);                                       /* empty record */
Texture* CreateTexture_(int width, int height, int flags);        /* GL texture without image */
/* JPEG files decode through the platform's decoder, which the object layer's InitEngineModule sets. */
Texture* LoadTexture_(const char* file, int flags, Texture* tex); /* load; tex null: a new one */
Texture* LoadAnimTexture_(const char* file, int flags, int frame_width, int frame_height, int first, int count,
                          Texture* tex);                                             /* load a frame strip */
Texture* LoadMaterial_(const char* file, int flags, int frame_width, int frame_height, int first,
                       int count); /* 3D texture of a frame strip */
Texture* CopyTexture_(Texture* tex, int flags);                                      /* reloaded copy */
void FreeTexture_(Texture* tex);                                                     /* free a loaded texture */
void TextureBlend_(Texture* tex, int blend);                                         /* texture blend mode */
void TextureCoords_(Texture* tex, int coords);                                       /* coordinate set */
void ScaleTexture_(Texture* tex, float u, float v);                                  /* coordinate scale */
void PositionTexture_(Texture* tex, float u, float v);                               /* coordinate offset */
void RotateTexture_(Texture* tex, float angle);                                      /* coordinate rotation */
void TextureMultitex_(Texture* tex, float factor);                                   /* interpolation factor */
void TextureAnIsotropic_(Texture* tex, float level);                                 /* anisotropy of all textures */
void TextureFlags_(Texture* tex, int flags);                                         /* store flags, no upload */
void SetCubeFace_(Texture* tex, int face);                                           /* cube face of transfers */
void SetCubeMode_(Texture* tex, int mode);                                           /* cube-map mode */
int TextureWidth_(Texture* tex);                                                     /* width */
int TextureHeight_(Texture* tex);                                                    /* height */
const char* TextureName_(Texture* tex);                                              /* file name */
int CountMipmaps_(Texture* tex);                                                     /* mip levels of its size */
void TextureGLTexEnvi_(Texture* tex, int target, int pname, int value);              /* texture-environment entry */
void TextureGLTexEnvf_(Texture* tex, int target, int pname, float value);            /* texture-environment entry */
void TextureFilter_(const char* match_text, int flags);                              /* flags for matching names */
void ClearTextureFilters_(void);                                                     /* drop every filter */
void FilterFlags_(Texture* tex);                                                     /* apply the filters */
Texture* TexInList_(Texture* tex);                                                   /* a cached equal texture */
void BufferToTex_(Texture* tex, unsigned char* buffer, int frame);                   /* upload RGBA pixels */
void TexToBuffer_(Texture* tex, unsigned char* buffer, int frame);                   /* read RGBA pixels back */
void BackBufferToTex_(Texture* tex, int frame, int unused, unsigned char copy_mode); /* from the window */
void CameraToTex_(Texture* tex, Camera* cam, int frame);                             /* render a camera into it */
void DepthBufferToTex_(Texture* tex, Camera* cam); /* a camera's depth, or the depth buffer */
void CopyPixels_(unsigned char* src, int src_width, int src_height, int x, int y, unsigned char* dest, int width,
                 int height, int bytes_per_pixel, int flip); /* copy a pixel rectangle */

/* Cameras, lights and sprites. */
Camera* CreateCamera_(Entity* parent);                                  /* new camera */
void CameraViewport_(Camera* cam, int x, int y, int width, int height); /* viewport, y from the top */
void CameraClsColor_(Camera* cam, float red, float green, float blue);  /* clear colour, 0-255 */
void CameraFogColor_(Camera* cam, float red, float green, float blue);  /* fog colour, 0-255 */
void CameraClsMode_(Camera* cam, int cls_color, int cls_zbuffer);       /* what is cleared */
void CameraRange_(Camera* cam, float near_range, float far_range);      /* clip range */
void CameraFogRange_(Camera* cam, float near_range, float far_range);   /* fog range */
void CameraZoom_(Camera* cam, float zoom);                              /* zoom */
void CameraProjMode_(Camera* cam, int mode);                            /* projection mode */
void CameraFogMode_(Camera* cam, int mode);                             /* fog mode */
void CameraProject_(Camera* cam, float x, float y, float z);            /* project a point */
Entity* CameraPick_(Camera* cam, float x, float y);                     /* pick at a viewport point */
float* CameraProjMatrix_(Camera* cam);                                  /* projection, 16 floats */
void CameraUpdate_(Camera* cam);                                        /* set up GL for the camera */
void CameraRender_(Camera* cam);                                        /* one camera pass */
void ExtractFrustum_(Camera* cam);                                      /* frustum from the matrices */
float EntityInFrustum_(Camera* cam, Entity* ent);                       /* 0 outside, else a depth */
void UpdateProjMatrix_(Camera* cam);                                    /* load the projection */
void accPerspective_(Camera* cam, float fovy, float aspect, float near_dist, float far_dist, float pixdx, float pixdy,
                     float eyedx, float eyedy, float focus); /* jittered perspective */
void accFrustum_(Camera* cam, float left, float right, float bottom, float top, float near_dist, float far_dist,
                 float pixdx, float pixdy, float eyedx, float eyedy, float focus); /* jittered frustum */
void UpdateEntityRender_(Entity* ent, Camera* cam);                 /* cull and list one entity for the pass */
void RenderListAdd_(Mesh* mesh);                                    /* insert into the render list by order */
void UpdateSprite_(Camera* cam, Sprite* sprite);                    /* turn a sprite to the camera */
void AddTransformedSpriteToSurface_(Sprite* sprite, Surface* surf); /* append its placed quad */
Light* CreateLight_(int type, Entity* parent);                      /* new light; null beyond 8 */
void LightRange_(Light* light, float range);                        /* range */
void LightColor_(Light* light, float red, float green, float blue); /* colour, 0-255 */
void LightConeAngles_(Light* light, float inner, float outer);      /* spot cone */
void LightUpdate_(Light* light);                                    /* load into its GL light */
Sprite* NewSprite_(void);                                           /* bare sprite */
Sprite* CreateSprite_(Entity* parent);                              /* full-bright sprite */
Sprite* LoadSprite_(const char* file, int flags, Entity* parent);   /* sprite with a texture */
void RotateSprite_(Sprite* sprite, float angle);                    /* angle about the view axis */
void ScaleSprite_(Sprite* sprite, float x, float y);                /* size */
void HandleSprite_(Sprite* sprite, float x, float y);               /* handle point */
void SpriteViewMode_(Sprite* sprite, int mode);                     /* how it faces the camera */
void SpriteRenderMode_(Sprite* sprite, int mode);                   /* alone, batched or as a point */
void SpriteTexCoords_(Sprite* sprite, int x, int y, int width, int height, int tex_width, int tex_height,
                      int coord_set);                                                    /* a texture rectangle */
void SpriteVertexColor_(Sprite* sprite, int vertex, float red, float green, float blue); /* corner colour, 0-255 */

/* Shader materials and shader objects. */
Shader* CreateShaderMaterial_(const char* name);                                     /* new material */
ShaderObject* CreateVertShader_(Shader* material, const char* file);                 /* vertex shader from a file */
ShaderObject* CreateFragShader_(Shader* material, const char* file);                 /* fragment shader from a file */
ShaderObject* CreateVertShaderString_(Shader* material, const char* source);         /* vertex shader from text */
ShaderObject* CreateFragShaderString_(Shader* material, const char* source);         /* fragment shader from text */
void AttachVertShader_(Shader* material, ShaderObject* obj);                         /* attach a vertex shader */
void AttachFragShader_(Shader* material, ShaderObject* obj);                         /* attach a fragment shader */
void DeleteVertShader_(ShaderObject* obj);                                           /* detach and delete */
void DeleteFragShader_(ShaderObject* obj);                                           /* detach and delete */
int LinkShader_(Shader* material);                                                   /* 1 linked, 0 failed */
Shader* LoadShader_(const char* name, const char* vert_file, const char* frag_file); /* material from files */
Shader* CreateShader_(const char* name, const char* vert_source, const char* frag_source); /* from texts */
Shader* LoadShaderVGF_(const char* name, const char* vert_file, const char* geom_file,
                       const char* frag_file); /* three stages from files */
Shader* CreateShaderVGF_(const char* name, const char* vert_source, const char* geom_source,
                         const char* frag_source);                                   /* three stages from texts */
void FreeShader_(Shader* material);                                                  /* free with its program */
void ShadeEntity_(Entity* ent, Shader* material);                                    /* material of a mesh or terrain */
Texture* ShaderTexture_(Shader* material, Texture* tex, const char* name, int unit); /* 2D sampler slot */
void ShaderMaterial_(Shader* material, Texture* tex, const char* name, int unit);    /* 3D sampler slot */
void SetFloat_(Shader* material, const char* name, float v1);                        /* upload once */
void SetFloat2_(Shader* material, const char* name, float v1, float v2);             /* upload once */
void SetFloat3_(Shader* material, const char* name, float v1, float v2, float v3);   /* upload once */
void SetFloat4_(Shader* material, const char* name, float v1, float v2, float v3, float v4); /* upload once */
void SetInteger_(Shader* material, const char* name, int v1);                                /* upload once */
void SetInteger2_(Shader* material, const char* name, int v1, int v2);                       /* upload once */
void SetInteger3_(Shader* material, const char* name, int v1, int v2, int v3);               /* upload once */
void SetInteger4_(Shader* material, const char* name, int v1, int v2, int v3, int v4);       /* upload once */
void UseFloat_(Shader* material, const char* name, float* v1);                               /* read at every draw */
void UseFloat2_(Shader* material, const char* name, float* v1, float* v2);                   /* read at every draw */
void UseFloat3_(Shader* material, const char* name, float* v1, float* v2, float* v3);        /* read at every draw */
void UseFloat4_(Shader* material, const char* name, float* v1, float* v2, float* v3,
                float* v4);                                                                /* read at every draw */
void UseInteger_(Shader* material, const char* name, int* v1);                             /* read at every draw */
void UseInteger2_(Shader* material, const char* name, int* v1, int* v2);                   /* read at every draw */
void UseInteger3_(Shader* material, const char* name, int* v1, int* v2, int* v3);          /* read at every draw */
void UseInteger4_(Shader* material, const char* name, int* v1, int* v2, int* v3, int* v4); /* read at every draw */
void UseSurface_(Shader* material, const char* name, Surface* surf, int array_kind);       /* a vertex array */
void UseMatrix_(Shader* material, const char* name, int kind);                             /* a GL matrix */
void UseEntity_(Shader* material, const char* name, Entity* ent, int kind);                /* an entity's matrix */
void ShaderFunction_(Shader* material, ShaderCallback on_activate, ShaderCallback on_deactivate); /* callbacks */
void AmbientShader_(Shader* material);   /* the world's material; null: none */
int GetShaderProgram_(Shader* material); /* GL program name */

/* Stencils, shadows and post-processing effects. */
Stencil* CreateStencil_(void);                                               /* new stencil */
void FreeStencil_(Stencil* stencil);                                         /* free; null ignored */
void StencilMesh_(Stencil* stencil, Mesh* mesh, int mode);                   /* add a mesh that writes the stencil */
void StencilMode_(Stencil* stencil, int value, int mode);                    /* reference offset, then the comparison */
void StencilClsMode_(Stencil* stencil, int cls_color, int cls_zbuffer);      /* what its quad writes */
void StencilClsColor_(Stencil* stencil, float red, float green, float blue); /* quad colour, 0-255 */
void StencilAlpha_(Stencil* stencil, float alpha);                           /* quad alpha */
void UseStencil_(Stencil* stencil);                                 /* draw it and mask; null: stencil test off */
ShadowObject* CreateShadow_(Mesh* mesh, unsigned char is_static);   /* a mesh casts shadows */
void FreeShadow_(ShadowObject* shadow);                             /* free it */
void ResetShadow_(ShadowObject* shadow);                            /* build the volume again */
void ShadowColor_(float red, float green, float blue, float alpha); /* shadow colour, 0-255 */
void ShadowInit_(void);                                             /* shadow GL set-up */
void RenderVolume_(void);                                           /* draw the volumes */
void ShadowRenderWorldZFail_(void);                                 /* the z-fail stencil pass */
void ShadowObjectUpdate_(Camera* cam);                              /* a camera's shadow pass */
void RemoveShadowfromMesh_(Mesh* mesh);                             /* unlist a caster's shadow */
void UpdateAnim_(ShadowObject* shadow);                             /* corners from the animated caster */
void ShadowObjectInit_(ShadowObject* shadow);                       /* set up from the caster */
void InitShadow_(ShadowObject* shadow);                             /* link the triangles */
void UpdateCaster_(ShadowObject* shadow);                           /* rebuild the volume for the light */
PostFX* CreatePostFX_(Camera* cam, int passes);                     /* effect over a camera */
void AddRenderTarget_(PostFX* fx, int pass, int count, unsigned char depth, int bits, float scale); /* targets */
void PostFXShader_(PostFX* fx, int pass, Shader* material);                   /* a pass's material */
void PostFXShaderPass_(PostFX* fx, int pass, const char* name, int value);    /* a pass's int uniform */
void PostFXTexture_(PostFX* fx, int pass, Texture* tex, int unit, int frame); /* a texture input */
void PostFXFunction_(PostFX* fx, int pass, ShaderCallback callback);          /* called after the pass */

/* Terrains, geospheres, octrees, fluids, particles, voxel sprites, physics, actions, animation. */
Terrain* CreateTerrain_(int grid_size, Entity* parent);                              /* flat terrain */
Terrain* LoadTerrain_(const char* file, Entity* parent);                             /* terrain from a height image */
void ModifyTerrain_(Terrain* terr, int x, int z, float height);                      /* height of a grid point */
float TerrainHeight_(Terrain* terr, int x, int z);                                   /* height of a grid point */
float TerrainX_(Terrain* terr, float x, float y, float z);                           /* world x of a point */
float TerrainY_(Terrain* terr, float x, float y, float z);                           /* height under a point */
float TerrainZ_(Terrain* terr, float x, float y, float z);                           /* world z of a point */
int TerrainDetail_(Terrain* terr, float detail);                                     /* shared detail level */
void TerrainScaleTexCoords_(Terrain* terr, float u_scale, float v_scale, int layer); /* layer scale */
int TerrainCountTriangles_(Terrain* terr);                                           /* triangles last drawn */
int TerrainCountVertices_(Terrain* terr);                                            /* vertices last drawn */
void TerrainUpdateNormals_(Terrain* terr);                                           /* recompute normals */
void UpdateTerrain_(Terrain* terr);                                                  /* level of detail and draw */
Geosphere* CreateGeosphere_(int grid_size, Entity* parent);                          /* flat geosphere */
Geosphere* LoadGeosphere_(const char* file, Entity* parent);                         /* geosphere from a height image */
void ModifyGeosphere_(Geosphere* geo, int x, int z, float height);                   /* height of a grid point */
void GeosphereHeight_(Geosphere* geo, float height);                                 /* height scale */
OcTree* CreateOcTree_(float width, float height, float depth, Entity* parent);       /* new octree */
void OctreeBlock_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near_dist,
                  float far_dist); /* file a mesh as a block */
void OctreeMesh_(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near_dist,
                 float far_dist);                                              /* file a member mesh */
Fluid* CreateFluid_(void);                                                     /* empty fluid */
void FluidArray_(Fluid* fluid, float* grid, int width, int height, int depth); /* density from a grid */
void FluidFunction_(Fluid* fluid, DensityCallback density);                    /* density from a callback */
void FluidThreshold_(Fluid* fluid, float threshold);                           /* iso level */
Blob* CreateBlob_(Fluid* fluid, float radius, Entity* parent);                 /* metaball of the fluid */
ParticleEmitter* CreateParticleEmitter_(Entity* particle, Entity* parent);     /* emitter of copies */
void EmitterVector_(ParticleEmitter* emitter, float ax, float ay, float az, float bx, float by,
                    float bz);                                                      /* direction range */
void EmitterRate_(ParticleEmitter* emitter, float rate);                            /* particles per update */
void EmitterVariance_(ParticleEmitter* emitter, float variance);                    /* rate variance */
void EmitterParticleLife_(ParticleEmitter* emitter, int delay, int min, int range); /* delay and life range */
void EmitterParticleSpeed_(ParticleEmitter* emitter, float speed, float variance);  /* speed and its variance */
void EmitterParticleFunction_(ParticleEmitter* emitter, ParticleCallback function); /* per-particle callback */
void EmitterParticleAlpha_(ParticleEmitter* emitter, float start, float end, float variance,
                           int curve); /* alpha over the life */
void EmitterParticleRotate_(ParticleEmitter* emitter, float start, float end, float variance,
                            int curve); /* rotation over the life */
void EmitterParticleScale_(ParticleEmitter* emitter, float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                           int curve); /* scale over the life */
void EmitterParticleColor_(ParticleEmitter* emitter, float r1, float g1, float b1, float r2, float g2, float b2,
                           float r3, float g3, float b3, int curve);                    /* colour over the life */
void ParticleColor_(Entity* particle, float red, float green, float blue, float alpha); /* batch colour change */
void ParticleVector_(Entity* particle, float x, float y, float z);                      /* batch drift per update */
void ParticleTrail_(Entity* particle, int frames);                                      /* batch point lifetime */
VoxelSprite* CreateVoxelSprite_(int slices, Entity* parent);                            /* new voxel sprite */
void VoxelSpriteMaterial_(VoxelSprite* voxel, Texture* tex);                            /* its 3D texture */
Constraint* CreateConstraint_(Entity* ent, Entity* other, float length);                /* distance constraint */
void FreeConstraint_(Constraint* con);                                                  /* free it */
RigidBody* CreateRigidBody_(Entity* body, Entity* origin, Entity* point_x, Entity* point_y,
                            Entity* point_z);                                                  /* rigid body */
void FreeRigidBody_(RigidBody* body);                                                          /* free it */
Action* ActionMoveBy_(Entity* ent, float x, float y, float z, float rate);                     /* move by a vector */
Action* ActionTurnBy_(Entity* ent, float pitch, float yaw, float roll, float rate);            /* turn by angles */
Action* ActionVelocity_(Entity* ent, float x, float y, float z);                               /* keep moving */
Action* ActionMoveTo_(Entity* ent, float x, float y, float z, float rate);                     /* move to a point */
Action* ActionTurnTo_(Entity* ent, float pitch, float yaw, float roll, float rate);            /* turn to angles */
Action* ActionScaleTo_(Entity* ent, float x, float y, float z, float rate);                    /* scale to */
Action* ActionFadeTo_(Entity* ent, float alpha, float rate);                                   /* fade to an alpha */
Action* ActionTintTo_(Entity* ent, float red, float green, float blue, float rate);            /* tint to a colour */
Action* ActionTrackPoint_(Entity* ent, Entity* target, float x, float y, float z, float rate); /* face a point */
Action* ActionTrackDistance_(Entity* ent, Entity* target, float distance, float rate); /* follow at a distance */
Action* ActionInertia_(Entity* ent, float rate);                                       /* keep the current motion */
void AppendAction_(Action* action, Action* next);                                      /* run next after action */
void FreeAction_(Action* action);                                                      /* finish and free */
void EndAction_(Action* action);                                                       /* ask it to end */
void AnimateMesh_(Mesh* mesh, float frame, int first, int last);                       /* pose at a frame */
void AnimateMesh2_(Mesh* mesh, float frame, int first, int last);                      /* transition step */
void AnimateMesh3_(Mesh* mesh);                                                        /* pose from the bones */
void VertexDeform_(Mesh* mesh);                                                        /* skin from the bones */
AnimationKeys* CopyAnimationKeys_(AnimationKeys* keys);                                /* new copy of the keys */

/* In-place matrix maths (rows 0-2 the axes, row 3 the translation; points are row vectors). */
void MatrixLoadIdentity_(Matrix* mat);                                       /* the identity */
Matrix* MatrixCopy_(Matrix* mat);                                            /* a new copy; the caller owns it */
void MatrixOverwrite_(Matrix* dest, Matrix* src);                            /* dest := src */
void MatrixTranspose_(Matrix* mat);                                          /* transpose all 16 cells */
void MatrixSetTranslate_(Matrix* mat, float x, float y, float z);            /* set the translation row */
void MatrixTranslate_(Matrix* mat, float x, float y, float z);               /* move along the matrix's own axes */
void MatrixScale_(Matrix* mat, float x, float y, float z);                   /* scale rows 0, 1, 2 */
void MatrixRotatePitch_(Matrix* mat, float angle);                           /* turn about x */
void MatrixRotateYaw_(Matrix* mat, float angle);                             /* turn about y */
void MatrixRotateRoll_(Matrix* mat, float angle);                            /* turn about z */
void MatrixRotate_(Matrix* mat, float pitch, float yaw, float roll);         /* yaw, then pitch, then roll */
void MatrixMultiply_(Matrix* mat, Matrix* other);                            /* mat := other x mat */
void MatrixMultiply2_(Matrix* mat, Matrix* other);                           /* mat := mat x other */
void MatrixGetInverse_(Matrix* mat, Matrix* out);                            /* rigid inverse */
void MatrixGetInverse2_(Matrix* mat, Matrix* out);                           /* inverse of the 3x3 block */
void MatrixFromQuaternion_(Matrix* mat, float x, float y, float z, float w); /* rotation of a quaternion */
void MatrixToQuat_(Matrix* mat, float* x, float* y, float* z, float* w);     /* quaternion of the 3x3 block */
void MatrixFromToRotation_(Matrix* mat, float fx, float fy, float fz, float tx, float ty, float tz); /* turn f onto t */
void MatrixTransformVec_(Matrix* mat, float* x, float* y, float* z, int point); /* transform in place, z mirrored */
float MatrixGetPitch_(Matrix* mat);                                             /* pitch of row 2 */
float MatrixGetYaw_(Matrix* mat);                                               /* yaw of row 2 */
float MatrixGetRoll_(Matrix* mat);                                              /* roll of rows 0 and 1 */
void Quaternion_FromAngleAxis_(float angle, float ax, float ay, float az, float* x, float* y, float* z, float* w);
void Quaternion_MultiplyQuat_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x,
                              float* y, float* z, float* w);       /* Hamilton product q1 q2 */
void InterpolateMatrix_(Matrix* mat, Matrix* other, float factor); /* mat := other's rotation scaled by factor */
void QuatToMat_(float w, float x, float y, float z, Matrix* out);  /* 3x3 block of a quaternion */
void QuatToEuler_(float w, float x, float y, float z, float* pitch, float* yaw, float* roll);
void Slerp_(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float* x, float* y,
            float* z, float* w, float t); /* spherical blend, shorter arc */

#ifdef __cplusplus
}
#endif

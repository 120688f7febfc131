/* The numbered members of the core classes, one list per class: each row is (class, field id,
   member). The field ids are the member accessors' interface; the constants kClass_member are made
   from the lists, and so are the accessors' member tables and the handles' bindings. C and C++. */
#pragma once

/* Pairs each member of the core classes with a fixed number, so that one row supplies the field id
   constant, the slot in the member tables and the member's name. A list does nothing until it is
   expanded with a macro as X, which receives class, id and member for each row. Here the lists are
   expanded once to make the enums; accessors_fields.cpp expands them again, first to find the
   highest id and then to place member pointers by id. The lists and the class list therefore stay
   defined after the end, while the two enum helpers are dropped. */
#define TARNEL_FIELDS_Entity(X)                                                                        \
  X(Entity, 2, child_list)                                                                             \
  X(Entity, 3, parent)                                                                                 \
  X(Entity, 4, mat)                                                                                    \
  X(Entity, 5, rotmat)                                                                                 \
  X(Entity, 6, px)                                                                                     \
  X(Entity, 7, py)                                                                                     \
  X(Entity, 8, pz)                                                                                     \
  X(Entity, 9, sx)                                                                                     \
  X(Entity, 10, sy)                                                                                    \
  X(Entity, 11, sz)                                                                                    \
  X(Entity, 12, rx)                                                                                    \
  X(Entity, 13, ry)                                                                                    \
  X(Entity, 14, rz)                                                                                    \
  X(Entity, 15, qw)                                                                                    \
  X(Entity, 16, qx)                                                                                    \
  X(Entity, 17, qy)                                                                                    \
  X(Entity, 18, qz)                                                                                    \
  X(Entity, 19, brush)                                                                                 \
  X(Entity, 20, order)                                                                                 \
  X(Entity, 21, alpha_order)                                                                           \
  X(Entity, 22, hide)                                                                                  \
  X(Entity, 23, cull_radius)                                                                           \
  X(Entity, 24, name)                                                                                  \
  X(Entity, 25, class_name)                                                                            \
  X(Entity, 27, anim)                                                                                  \
  X(Entity, 28, anim_render)                                                                           \
  X(Entity, 29, anim_mode)                                                                             \
  X(Entity, 30, anim_time)                                                                             \
  X(Entity, 31, anim_speed)                                                                            \
  X(Entity, 32, anim_seq)                                                                              \
  X(Entity, 33, anim_trans)                                                                            \
  X(Entity, 34, anim_dir)                                                                              \
  X(Entity, 35, anim_seqs_first)                                                                       \
  X(Entity, 36, anim_seqs_last)                                                                        \
  X(Entity, 37, no_seqs)                                                                               \
  X(Entity, 38, anim_update)                                                                           \
  X(Entity, 39, anim_list)                                                                             \
  X(Entity, 40, collision_type)                                                                        \
  X(Entity, 41, radius_x)                                                                              \
  X(Entity, 42, radius_y)                                                                              \
  X(Entity, 43, box_x)                                                                                 \
  X(Entity, 44, box_y)                                                                                 \
  X(Entity, 45, box_z)                                                                                 \
  X(Entity, 46, box_w)                                                                                 \
  X(Entity, 47, box_h)                                                                                 \
  X(Entity, 48, box_d)                                                                                 \
  X(Entity, 49, no_collisions)                                                                         \
  X(Entity, 51, old_x)                                                                                 \
  X(Entity, 52, old_y)                                                                                 \
  X(Entity, 53, old_z)                                                                                 \
  X(Entity, 54, new_x)                                                                                 \
  X(Entity, 55, new_y)                                                                                 \
  X(Entity, 56, new_z)                                                                                 \
  X(Entity, 57, new_no)                                                                                \
  X(Entity, 58, new_mx)                                                                                \
  X(Entity, 59, new_my)                                                                                \
  X(Entity, 60, new_hit)                                                                               \
  X(Entity, 61, old_mat)                                                                               \
  X(Entity, 62, dynamic)                                                                               \
  X(Entity, 63, dynamic_x)                                                                             \
  X(Entity, 64, dynamic_y)                                                                             \
  X(Entity, 65, dynamic_z)                                                                             \
  X(Entity, 66, dynamic_yaw)                                                                           \
  X(Entity, 67, dynamic_pitch)                                                                         \
  X(Entity, 68, dynamic_roll)                                                                          \
  X(Entity, 69, pick_mode)                                                                             \
  X(Entity, 70, obscurer)

/* The rows for mod_mat, proj_mat, Viewport and frustum name arrays, and a table of plain float or
   int members cannot hold those. CameraFieldFloatPtr and CameraFieldIntPtr therefore test these
   four ids before the table lookup and return the first element; for frustum that is
   frustum[0][0], with the rest following row after row. Another array member added here would need
   its own test there as well as a row. Ids 1, 2 and 26 to 28 have no row, so they give null
   although they lie inside the table's 30 slots. */
#define TARNEL_FIELDS_Camera(X)                                                                        \
  X(Camera, 3, vx)                                                                                     \
  X(Camera, 4, vy)                                                                                     \
  X(Camera, 5, vwidth)                                                                                 \
  X(Camera, 6, vheight)                                                                                \
  X(Camera, 7, cls_r)                                                                                  \
  X(Camera, 8, cls_g)                                                                                  \
  X(Camera, 9, cls_b)                                                                                  \
  X(Camera, 10, cls_color)                                                                             \
  X(Camera, 11, cls_zbuffer)                                                                           \
  X(Camera, 12, range_near)                                                                            \
  X(Camera, 13, range_far)                                                                             \
  X(Camera, 14, zoom)                                                                                  \
  X(Camera, 15, proj_mode)                                                                             \
  X(Camera, 16, fog_mode)                                                                              \
  X(Camera, 17, fog_r)                                                                                 \
  X(Camera, 18, fog_g)                                                                                 \
  X(Camera, 19, fog_b)                                                                                 \
  X(Camera, 20, fog_range_near)                                                                        \
  X(Camera, 21, fog_range_far)                                                                         \
  X(Camera, 22, project_enabled)                                                                       \
  X(Camera, 23, mod_mat)                                                                               \
  X(Camera, 24, proj_mat)                                                                              \
  X(Camera, 25, Viewport)                                                                              \
  X(Camera, 29, frustum)

/* Light has two accessors, one for char and one for float, and each searches a table holding just
   the members of its own type. An id is therefore answered by the accessor that matches the
   member's declared type and gives null from the other. Changing a member's type in the class
   moves it from one table to the other at the next build, without any change to its row, so
   callers must change accessor with it. Numbering starts at 6; slots 0 to 5 of the 14 stay empty. */
#define TARNEL_FIELDS_Light(X)                                                                         \
  X(Light, 6, cast_shadow)                                                                             \
  X(Light, 7, light_type)                                                                              \
  X(Light, 8, Range)                                                                                   \
  X(Light, 9, red)                                                                                     \
  X(Light, 10, green)                                                                                  \
  X(Light, 11, blue)                                                                                   \
  X(Light, 12, inner_ang)                                                                              \
  X(Light, 13, outer_ang)

/* A mesh is also an entity, but the members it inherits are numbered in Entity's list and reached
   by Entity's accessors: id 6 is px there and has no row here, so MeshFieldFloatPtr(mesh, 6) gives
   null. Rows 2 to 4 are lists with ownership rules. A surface is added only while loose, and
   removing one that the mesh holds either lowers holders, say from 3 to 2, or at the last holder
   sets it to 0 and makes the surface loose again. Bones go through ListBone, UnlistBone and
   SetBoneAt, and HandOutBones comes before the vector itself is given out. */
#define TARNEL_FIELDS_Mesh(X)                                                                          \
  X(Mesh, 1, no_surfs)                                                                                 \
  X(Mesh, 2, surf_list)                                                                                \
  X(Mesh, 3, anim_surf_list)                                                                           \
  X(Mesh, 4, bones)                                                                                    \
  X(Mesh, 5, mat_sp)                                                                                   \
  X(Mesh, 7, reset_col_tree)                                                                           \
  X(Mesh, 8, reset_bounds)                                                                             \
  X(Mesh, 9, min_x)                                                                                    \
  X(Mesh, 10, min_y)                                                                                   \
  X(Mesh, 11, min_z)                                                                                   \
  X(Mesh, 12, max_x)                                                                                   \
  X(Mesh, 13, max_y)                                                                                   \
  X(Mesh, 14, max_z)                                                                                   \
  X(Mesh, 15, shared_surf)                                                                             \
  X(Mesh, 16, shared_anim_surf)

/* Ids 3 to 7 must stay together and keep their order: SurfaceFieldFloatArrayCopy accepts exactly
   the range from vert_coords to vert_col, so a member of another kind numbered between them would
   pass its range test. Bone numbers (9 to 12) and weights (13 to 16) have array types of their
   own, which lets their accessors call KeepSkinInStep before handing out storage, so that a write
   for any vertex stays inside. An array pointer should be fetched again after a resize, add or
   copy, since growth may move the elements. For brush and ShaderMat the object held is returned. */
#define TARNEL_FIELDS_Surface(X)                                                                       \
  X(Surface, 1, no_verts)                                                                              \
  X(Surface, 2, no_tris)                                                                               \
  X(Surface, 3, vert_coords)                                                                           \
  X(Surface, 4, vert_norm)                                                                             \
  X(Surface, 5, vert_tex_coords0)                                                                      \
  X(Surface, 6, vert_tex_coords1)                                                                      \
  X(Surface, 7, vert_col)                                                                              \
  X(Surface, 8, tris)                                                                                  \
  X(Surface, 9, vert_bone1_no)                                                                         \
  X(Surface, 10, vert_bone2_no)                                                                        \
  X(Surface, 11, vert_bone3_no)                                                                        \
  X(Surface, 12, vert_bone4_no)                                                                        \
  X(Surface, 13, vert_weight1)                                                                         \
  X(Surface, 14, vert_weight2)                                                                         \
  X(Surface, 15, vert_weight3)                                                                         \
  X(Surface, 16, vert_weight4)                                                                         \
  X(Surface, 17, brush)                                                                                \
  X(Surface, 18, ShaderMat)                                                                            \
  X(Surface, 19, vbo_id)                                                                               \
  X(Surface, 20, vert_array_size)                                                                      \
  X(Surface, 21, tri_array_size)                                                                       \
  X(Surface, 22, vmin)                                                                                 \
  X(Surface, 23, vmax)                                                                                 \
  X(Surface, 24, vbo_enabled)                                                                          \
  X(Surface, 25, reset_vbo)                                                                            \
  X(Surface, 26, alpha_enable)

/* Ids 2 and 20 are left out because they number the two texture registries. TextureFieldUIntPtr
   answers id 1 by name, as a single unsigned int, and looks up other ids among the vectors of
   unsigned int; TextureFieldUIntArrayAlloc knows only those vectors, so it gives null for id 1.
   The two strings differ when set: for file (3) the old name is copied first, because the
   assignment overwrites it, and then passed to FileChanged, while file_abs (13) is simply
   assigned. The GL names in a replaced array must be released by the caller beforehand. */
#define TARNEL_FIELDS_Texture(X)                                                                       \
  X(Texture, 1, texture)                                                                               \
  X(Texture, 3, file)                                                                                  \
  X(Texture, 4, frames)                                                                                \
  X(Texture, 5, flags)                                                                                 \
  X(Texture, 6, blend)                                                                                 \
  X(Texture, 7, coords)                                                                                \
  X(Texture, 8, u_scale)                                                                               \
  X(Texture, 9, v_scale)                                                                               \
  X(Texture, 10, u_pos)                                                                                \
  X(Texture, 11, v_pos)                                                                                \
  X(Texture, 12, angle)                                                                                \
  X(Texture, 13, file_abs)                                                                             \
  X(Texture, 14, width)                                                                                \
  X(Texture, 15, height)                                                                               \
  X(Texture, 16, no_frames)                                                                            \
  X(Texture, 17, framebuffer)                                                                          \
  X(Texture, 18, cube_face)                                                                            \
  X(Texture, 19, cube_mode)                                                                            \
  X(Texture, 21, format)

/* Both cache_frame and tex are arrays and are answered by id tests instead of the member table.
   BrushFieldUIntPtr returns the first cached frame, so the caller can write through it, but
   BrushFieldTexturePtr returns the texture held in one slot, which lets a caller read the slot and
   not replace it. Its slot must lie from 0 to kSlots - 1; 8 or -1 gives null. These ids also serve
   the brush embedded in an entity, once EntityFieldBrushPtr has fetched it: alpha is 6 here, while
   6 on the entity itself is px. */
#define TARNEL_FIELDS_Brush(X)                                                                         \
  X(Brush, 1, no_texs)                                                                                 \
  X(Brush, 2, name)                                                                                    \
  X(Brush, 3, red)                                                                                     \
  X(Brush, 4, green)                                                                                   \
  X(Brush, 5, blue)                                                                                    \
  X(Brush, 6, alpha)                                                                                   \
  X(Brush, 7, shine)                                                                                   \
  X(Brush, 8, blend)                                                                                   \
  X(Brush, 9, fx)                                                                                      \
  X(Brush, 10, cache_frame)                                                                            \
  X(Brush, 11, tex)

/* Both groups of rotation members, 10 to 13 and 21 to 24, put w first, whereas Quaternion numbers
   it last. Code that copies between them must pair the names, not step through the ids: kBone_n_qw
   is 10 but kQuaternion_w is 4. BoneFieldAnimationKeysPtr returns the keys object the bone holds,
   so its result is null for a bone without keys as well as for a wrong id. The matrices 15 to 17
   are returned as addresses inside the bone, valid only as long as the bone exists. */
#define TARNEL_FIELDS_Bone(X)                                                                          \
  X(Bone, 1, n_px)                                                                                     \
  X(Bone, 2, n_py)                                                                                     \
  X(Bone, 3, n_pz)                                                                                     \
  X(Bone, 4, n_sx)                                                                                     \
  X(Bone, 5, n_sy)                                                                                     \
  X(Bone, 6, n_sz)                                                                                     \
  X(Bone, 7, n_rx)                                                                                     \
  X(Bone, 8, n_ry)                                                                                     \
  X(Bone, 9, n_rz)                                                                                     \
  X(Bone, 10, n_qw)                                                                                    \
  X(Bone, 11, n_qx)                                                                                    \
  X(Bone, 12, n_qy)                                                                                    \
  X(Bone, 13, n_qz)                                                                                    \
  X(Bone, 14, keys)                                                                                    \
  X(Bone, 15, mat2)                                                                                    \
  X(Bone, 16, inv_mat)                                                                                 \
  X(Bone, 17, tform_mat)                                                                               \
  X(Bone, 18, kx)                                                                                      \
  X(Bone, 19, ky)                                                                                      \
  X(Bone, 20, kz)                                                                                      \
  X(Bone, 21, kqw)                                                                                     \
  X(Bone, 22, kqx)                                                                                     \
  X(Bone, 23, kqy)                                                                                     \
  X(Bone, 24, kqz)

/* Here frames is a single int, flags an int array, and 3 to 12 are ten separate float arrays.
   AnimationKeysFieldFloatArrayResize changes only the array whose id it gets and leaves frames as
   it was, so giving a bone room for n keys takes a call per array and a separate write to frames.
   Growing an array from 3 elements to 5 keeps the first three and adds two zeros; a negative n
   returns null and changes nothing. An array that has never held an element gives null, just as an
   unknown id does. */
#define TARNEL_FIELDS_AnimationKeys(X)                                                                 \
  X(AnimationKeys, 1, frames)                                                                          \
  X(AnimationKeys, 2, flags)                                                                           \
  X(AnimationKeys, 3, px)                                                                              \
  X(AnimationKeys, 4, py)                                                                              \
  X(AnimationKeys, 5, pz)                                                                              \
  X(AnimationKeys, 6, sx)                                                                              \
  X(AnimationKeys, 7, sy)                                                                              \
  X(AnimationKeys, 8, sz)                                                                              \
  X(AnimationKeys, 9, qw)                                                                              \
  X(AnimationKeys, 10, qx)                                                                             \
  X(AnimationKeys, 11, qy)                                                                             \
  X(AnimationKeys, 12, qz)

/* Sprite has accessors for float and int alone, and both are bare table lookups. The pointer leads
   straight into the sprite, so a write takes effect without any method of the sprite being called,
   and it must not be used after the sprite is freed. With 7 as the highest id the tables have 8
   slots; slot 0 is empty, and an id of 8 or more fails the bounds check and gives null. */
#define TARNEL_FIELDS_Sprite(X)                                                                        \
  X(Sprite, 1, angle)                                                                                  \
  X(Sprite, 2, scale_x)                                                                                \
  X(Sprite, 3, scale_y)                                                                                \
  X(Sprite, 4, handle_x)                                                                               \
  X(Sprite, 5, handle_y)                                                                               \
  X(Sprite, 6, view_mode)                                                                              \
  X(Sprite, 7, render_mode)

/* Parent, ShadowMesh and ShadowVolume are pointers in the object, and their accessors return what
   is held, so a caller can follow the link but not redirect it, and null may mean that nothing is
   held. By contrast cnt_tris and the char members are returned as addresses and can be written.
   Parent and ShadowMesh share one accessor because both are meshes, told apart by id 2 or 4. The
   constants copy the member's spelling, capitals included, as in kShadowObject_VCreated. */
#define TARNEL_FIELDS_ShadowObject(X)                                                                  \
  X(ShadowObject, 2, Parent)                                                                           \
  X(ShadowObject, 3, cnt_tris)                                                                         \
  X(ShadowObject, 4, ShadowMesh)                                                                       \
  X(ShadowObject, 5, ShadowVolume)                                                                     \
  X(ShadowObject, 6, Render)                                                                           \
  X(ShadowObject, 7, Static)                                                                           \
  X(ShadowObject, 8, VCreated)

/* TerrainFieldFloatPtr finds its member in three steps: level2dzsize, a fixed array, by its id;
   then a single float from the table; then the storage of a float vector. An id names one member,
   so at most one step can succeed, and the order does not affect the answer. A vector that is
   still empty gives null, so callers cannot take null to mean an unknown id. Ids 1, 3, 4, 9 and 12
   have no row. For eyepoint and ShaderMat the object held is returned, not the place that holds
   it. */
#define TARNEL_FIELDS_Terrain(X)                                                                       \
  X(Terrain, 2, triangleindex)                                                                         \
  X(Terrain, 5, size)                                                                                  \
  X(Terrain, 6, vsize)                                                                                 \
  X(Terrain, 7, level2dzsize)                                                                          \
  X(Terrain, 8, HeightMap)                                                                             \
  X(Terrain, 10, eyepoint)                                                                             \
  X(Terrain, 11, ShaderMat)                                                                            \
  X(Terrain, 13, NormalsMap)                                                                           \
  X(Terrain, 14, vertexindex)

/* Each row states its number outright, so the missing 9 and 10 do not shift what follows: endact
   stays 11 and lifetime 12. A new member should take a free number and leave existing rows alone,
   since callers pass these values as plain integers. The rows ent and target are answered by
   ActionFieldEntityPtr, which returns the entity held and so may return null for a valid id; int
   and float members come from the tables as addresses that can be written. */
#define TARNEL_FIELDS_Action(X)                                                                        \
  X(Action, 2, act)                                                                                    \
  X(Action, 3, ent)                                                                                    \
  X(Action, 4, target)                                                                                 \
  X(Action, 5, rate)                                                                                   \
  X(Action, 6, a)                                                                                      \
  X(Action, 7, b)                                                                                      \
  X(Action, 8, c)                                                                                      \
  X(Action, 11, endact)                                                                                \
  X(Action, 12, lifetime)

/* A single row covers the whole grid, because the accessor returns the address of grid[0][0] and
   the caller steps from there. The 16 cells lie row after row, four to a row, so the cell at row r
   and column c is at offset 4 * r + c: row 2, column 3 is at 11. The grid is an array, not a float
   member, which is why MatrixFieldFloatPtr compares the id with kMatrix_grid instead of using the
   table. */
#define TARNEL_FIELDS_Matrix(X) X(Matrix, 1, grid)

/* Unlike the matrix, a vector is read one component per call: each id gives the address of that
   one float, so the three addresses are best fetched by id rather than by stepping on from the
   first. Ids outside 1 to 3 give null. */
#define TARNEL_FIELDS_Vector(X)                                                                        \
  X(Vector, 1, x)                                                                                      \
  X(Vector, 2, y)                                                                                      \
  X(Vector, 3, z)

/* The names x, y and z appear in Vector's list too, with the same numbers, but the class name
   inside each constant keeps kQuaternion_x and kVector_x apart. Here w comes last, as 4, while
   Entity, Bone and AnimationKeys number their w member before the other three. */
#define TARNEL_FIELDS_Quaternion(X)                                                                    \
  X(Quaternion, 1, x)                                                                                  \
  X(Quaternion, 2, y)                                                                                  \
  X(Quaternion, 3, z)                                                                                  \
  X(Quaternion, 4, w)

/* The DDS reader's image record, whose accessors are the reader's own (engine/core/readers/dds.h). */
#define TARNEL_FIELDS_DDS(X)                                                                           \
  X(DDS, 1, buffer)                                                                                    \
  X(DDS, 2, mipmaps)                                                                                   \
  X(DDS, 3, width)                                                                                     \
  X(DDS, 4, height)                                                                                    \
  X(DDS, 5, depth)                                                                                     \
  X(DDS, 6, mipmapcount)                                                                               \
  X(DDS, 7, pitch)                                                                                     \
  X(DDS, 8, size)                                                                                      \
  X(DDS, 9, dxt)                                                                                       \
  X(DDS, 10, format)                                                                                   \
  X(DDS, 11, components)                                                                               \
  X(DDS, 12, target)

/* Every class's list whose accessors are made here, for what is made of all of them. */
#define TARNEL_FIELD_CLASSES(L)                                                                        \
  L(Entity)                                                                                            \
  L(Camera)                                                                                            \
  L(Light)                                                                                             \
  L(Mesh)                                                                                              \
  L(Surface)                                                                                           \
  L(Texture)                                                                                           \
  L(Brush)                                                                                             \
  L(Bone)                                                                                              \
  L(AnimationKeys)                                                                                     \
  L(Sprite)                                                                                            \
  L(ShadowObject)                                                                                      \
  L(Terrain)                                                                                           \
  L(Action)                                                                                            \
  L(Matrix)                                                                                            \
  L(Vector)                                                                                            \
  L(Quaternion)

/* The field id constants: kEntity_px is 6, and so on. */
#define TARNEL_FIELD_ID(Class, id, member) k##Class##_##member = id,
/* Expanding this for Vector first joins the name into TARNEL_FIELDS_Vector, then turns its rows
   into enum { kVector_x = 1, kVector_y = 2, kVector_z = 3, }; where the comma after the last row
   is allowed. The enums have no name of their own, so their constants land in the surrounding
   scope and rely on the class prefix to be unique. An enum accepts two constants of equal value,
   so it does not report a number used twice in one list; whoever adds a row has to check that. */
#define TARNEL_FIELD_IDS(Class) enum { TARNEL_FIELDS_##Class(TARNEL_FIELD_ID) };
/* Macros are expanded where they are used, so every class list must be defined above this point. A
   class named in TARNEL_FIELD_CLASSES without a list of its own fails to compile here. DDS gets
   its constants from a separate call because membership in the class list would also make
   accessors_fields.cpp build member tables for it, and its accessors belong to the reader. A new
   core class therefore needs both its list and an entry in the class list, and
   accessors_fields.cpp must include its header. */
TARNEL_FIELD_CLASSES(TARNEL_FIELD_IDS)
TARNEL_FIELD_IDS(DDS)
#undef TARNEL_FIELD_IDS
#undef TARNEL_FIELD_ID

/* The world statics and registries of the core, one list per class code: each row is (class, Var
   or List, var or list id, the core member it reaches). The ids are the static accessors'
   interface; the class codes kClassName and the constants kClassVar_member and kClassList_member
   are made from the lists. C and C++. */
#pragma once

/* X is supplied by whoever expands the list and receives class, kind, id and member. Vars and
   lists of a class draw on one set of ids with no repeats, though another class may use the same
   number. */
#define TARNEL_STATICS_Action(X) X(Action, List, 1, action_list)

#define TARNEL_STATICS_Brush(X) X(Brush, List, 12, brush_list)

#define TARNEL_STATICS_Camera(X)  \
  X(Camera, List, 1, cam_list)    \
  X(Camera, Var, 26, projected_x) \
  X(Camera, Var, 27, projected_y) \
  X(Camera, Var, 28, projected_z)

/* pivots_exist is an int reached through StaticIntPtr, while the piv members are pointers reached
   through StaticPivotPtr. The rows carry no type, so the accessor has to be chosen by the caller. */
#define TARNEL_STATICS_Collision(X)  \
  X(Collision, Var, 7, pivots_exist) \
  X(Collision, Var, 8, piv1o)        \
  X(Collision, Var, 9, piv1)         \
  X(Collision, Var, 10, piv11)       \
  X(Collision, Var, 11, piv111)      \
  X(Collision, Var, 12, piv2o)       \
  X(Collision, Var, 13, piv2)

#define TARNEL_STATICS_Entity(X)    \
  X(Entity, List, 1, entity_list)   \
  X(Entity, List, 26, animate_list) \
  X(Entity, Var, 71, tformed_x)     \
  X(Entity, Var, 72, tformed_y)     \
  X(Entity, Var, 73, tformed_z)

/* These ids are spread over five accessors by member type: int, float, Shader, Pivot and Camera.
   For example 6 answers only to StaticFloatPtr and 9 only to StaticShaderPtr; asking another
   accessor gives null. */
#define TARNEL_STATICS_Global(X)      \
  X(Global, Var, 1, width)            \
  X(Global, Var, 2, height)           \
  X(Global, Var, 3, Mode)             \
  X(Global, Var, 4, depth)            \
  X(Global, Var, 5, rate)             \
  X(Global, Var, 6, ambient_red)      \
  X(Global, Var, 7, ambient_green)    \
  X(Global, Var, 8, ambient_blue)     \
  X(Global, Var, 9, ambient_shader)   \
  X(Global, Var, 10, vbo_enabled)     \
  X(Global, Var, 11, vbo_min_tris)    \
  X(Global, Var, 12, Shadows_enabled) \
  X(Global, Var, 13, anim_speed)      \
  X(Global, Var, 14, fog_enabled)     \
  X(Global, Var, 15, root_ent)        \
  X(Global, Var, 16, camera_in_use)   \
  X(Global, Var, 17, alpha_enable)    \
  X(Global, Var, 18, blend_mode)      \
  X(Global, Var, 19, fx1)             \
  X(Global, Var, 20, fx2)

/* gl_light is an array, and id 4 yields a pointer to its first element. */
#define TARNEL_STATICS_Light(X) \
  X(Light, Var, 1, light_no)    \
  X(Light, Var, 2, no_lights)   \
  X(Light, Var, 3, max_lights)  \
  X(Light, Var, 4, gl_light)    \
  X(Light, List, 5, light_list)

#define TARNEL_STATICS_Pick(X)     \
  X(Pick, List, 1, pick_list)      \
  X(Pick, Var, 2, picked_x)        \
  X(Pick, Var, 3, picked_y)        \
  X(Pick, Var, 4, picked_z)        \
  X(Pick, Var, 5, picked_nx)       \
  X(Pick, Var, 6, picked_ny)       \
  X(Pick, Var, 7, picked_nz)       \
  X(Pick, Var, 8, picked_time)     \
  X(Pick, Var, 9, picked_ent)      \
  X(Pick, Var, 10, picked_surface) \
  X(Pick, Var, 11, picked_triangle)

/* top_caps is the only member here served by StaticCharPtr; the other vars are ints or floats. */
#define TARNEL_STATICS_ShadowObject(X)    \
  X(ShadowObject, List, 1, shadow_list)   \
  X(ShadowObject, Var, 9, VolumeLength)   \
  X(ShadowObject, Var, 10, top_caps)      \
  X(ShadowObject, Var, 11, parallel)      \
  X(ShadowObject, Var, 12, light_x)       \
  X(ShadowObject, Var, 13, light_y)       \
  X(ShadowObject, Var, 14, light_z)       \
  X(ShadowObject, Var, 15, midStencilVal) \
  X(ShadowObject, Var, 16, ShadowRed)     \
  X(ShadowObject, Var, 17, ShadowGreen)   \
  X(ShadowObject, Var, 18, ShadowBlue)    \
  X(ShadowObject, Var, 19, ShadowAlpha)

#define TARNEL_STATICS_Terrain(X)   \
  X(Terrain, List, 1, terrain_list) \
  X(Terrain, Var, 12, Roam_Detail)

/* The two list ids are also what StaticTextureListPtr and the texture add and remove functions
   expect. */
#define TARNEL_STATICS_Texture(X)    \
  X(Texture, List, 2, tex_list)      \
  X(Texture, List, 20, tex_list_all) \
  X(Texture, Var, 22, AnIsoSupport)  \
  X(Texture, Var, 23, global_aniso)

/* Every class with statics or registries, and its class code. */
#define TARNEL_STATIC_CLASSES(L) \
  L(Action, 1)                   \
  L(Brush, 5)                    \
  L(Camera, 6)                   \
  L(Collision, 9)                \
  L(Entity, 12)                  \
  L(Global, 21)                  \
  L(Light, 25)                   \
  L(Pick, 35)                    \
  L(ShadowObject, 46)            \
  L(Terrain, 51)                 \
  L(Texture, 52)

/* The class codes (kClassEntity is 12) and the ids: kEntityVar_tformed_x is 71, kEntityList_entity_list
   is 1, and so on. */
#define TARNEL_STATIC_CODE(Class, code) kClass##Class = code,
/* Expands to one enumerator per class, such as kClassTerrain = 51, and the helper macro is dropped
   straight afterwards. */
enum { TARNEL_STATIC_CLASSES(TARNEL_STATIC_CODE) };
#undef TARNEL_STATIC_CODE

/* Pastes class, kind and member into one name: X(Camera, Var, 27, projected_y) becomes
   kCameraVar_projected_y = 27. Renaming a member in a row therefore renames its constant, which
   the .cpp uses. */
#define TARNEL_STATIC_ID(Class, Kind, id, member) k##Class##Kind##_##member = id,
/* The class name is pasted onto TARNEL_STATICS_ to find that class's rows, so each class in
   TARNEL_STATIC_CLASSES needs a list macro of the matching name or this will not compile. */
#define TARNEL_STATIC_IDS(Class, code) enum { TARNEL_STATICS_##Class(TARNEL_STATIC_ID) };
/* Produces a separate enum for each class; Terrain gives kTerrainList_terrain_list = 1 and
   kTerrainVar_Roam_Detail = 12. The semicolons come from the macro. */
TARNEL_STATIC_CLASSES(TARNEL_STATIC_IDS)
#undef TARNEL_STATIC_IDS
#undef TARNEL_STATIC_ID

// The notice of freed core objects: whoever keeps a pointer to a core object subscribes once, at
// start-up, and hears of every free of one, by any road, while the object is still whole.
#pragma once

class Action;
class Brush;
class Constraint;
class Entity;
class PostFX;
class RigidBody;
class ShadowObject;
class Shader;
class ShaderObject;
class Surface;
class Texture;

namespace freed_notice {

// Subscribers run in the order they subscribed, each once per free, before the object's memory
// goes; subscribing the same function again changes nothing. A subscriber may free other objects
// (their notices run inside this one) but must not subscribe while a notice runs.
void on_entity_freed(void (*subscriber)(Entity*));
void on_surface_freed(void (*subscriber)(Surface*));
void on_brush_freed(void (*subscriber)(Brush*));
void on_texture_freed(void (*subscriber)(Texture*));
void on_shader_freed(void (*subscriber)(Shader*));
void on_shader_object_freed(void (*subscriber)(ShaderObject*));
void on_shadow_freed(void (*subscriber)(ShadowObject*));
void on_postfx_freed(void (*subscriber)(PostFX*));
void on_action_freed(void (*subscriber)(Action*));
void on_constraint_freed(void (*subscriber)(Constraint*));
void on_rigid_body_freed(void (*subscriber)(RigidBody*));

// Raised by the one place that frees each kind.
void entity_freed(Entity* ent);
void surface_freed(Surface* surf);
void brush_freed(Brush* brush);
void texture_freed(Texture* tex);
void shader_freed(Shader* shader);
void shader_object_freed(ShaderObject* obj);
void shadow_freed(ShadowObject* shadow);
void postfx_freed(PostFX* fx);
void action_freed(Action* action);
void constraint_freed(Constraint* con);
void rigid_body_freed(RigidBody* rb);

}  // namespace freed_notice

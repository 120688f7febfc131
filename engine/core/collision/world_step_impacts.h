// The impact records a moving entity collects: adding, recording from the sweep's results and
// freeing them, and the registry of entities that hold any, so that a free can be heard.
#pragma once

struct CollisionImpact;
class Entity;

// A new zero-filled impact appended to the mover's records.
CollisionImpact* add_impact(Entity* mover);
// Names hit, and its surface the sweep's last triangle hit lies in, as what the impact met.
void name_hit(CollisionImpact* impact, Entity* hit);
// An impact of mover against hit from the sweep's last contact point, normal, time, surface and
// triangle.
void record_impact(Entity* mover, Entity* hit);
// The surface of hit numbered by the sweep's last triangle hit, or null when hit is not a mesh.
class Surface* hit_surface_of(Entity* hit);
// Frees every impact of the entity.
void free_impacts(Entity* ent);
// Called at the start of every world update's collision step.
void impacts_new_update();
// CollideWith's impacts accumulate within one world update; the first call for an entity after an
// update starts its records afresh.
void impacts_before_collide_with(Entity* ent);
// Forgets the entity, and clears every impact that points at it or at the surface.
void impacts_entity_freed(Entity* ent);
void impacts_surface_freed(Surface* surf);

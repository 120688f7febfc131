// The field dump of the action handle: its kind, flags and parameters, and its two entities.
#include "engine/objects/motion/action.h"
#include "engine/objects/scene/entity.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/registry/core_object.h"

namespace {

void ref_and_dump(FieldDump& d, const char* label, const std::shared_ptr<TEntity>& h) {
  const void* address = h ? static_cast<const void*>(h->instance) : nullptr;
  d.ref(label, address);
  if (h && d.descend(address)) h->DebugFields(d.next_sub(), d.next_base());
}

}  // namespace

int TAction::DebugFields(int debug_subobjects, int debug_base_types) {
  FieldDump d(debug_subobjects, debug_base_types);
  d.heading(" Action instance: ", core_of(this));
  d.values(*this, kActionIntFields);
  d.values(*this, kActionFloatFields);
  ref_and_dump(d, "ent", ent);
  ref_and_dump(d, "target", target);
  d.end();
  return 0;
}

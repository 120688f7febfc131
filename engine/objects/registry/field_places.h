// Binding a handle's pointer members to fields of its core object that sit at one place in every
// object of the core type: the core's accessor gives each field's place once, on the first object
// bound, and every later binding adds the places to the object's address instead of asking the
// accessor field by field. The first field of a table is always bound through the accessor, so
// whatever the accessor tells the object when its fields are handed out, it still tells it.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

// A handle's pointer member, the field id of the core member it points at, and that member's name
// (what the handle's field dump prints).
template <typename Handle, typename Field>
struct FieldBinding {
  Field* Handle::*member;
  int id;
  const char* name;
};

// A row named once: FIELD_BINDING(Entity, px) binds TEntity::px to the core's field kEntity_px.
#define FIELD_BINDING(Class, member) \
  { &T##Class::member, k##Class##_##member, #member }

// Binds every row through the accessor, one call a field.
template <typename Handle, typename Field, std::size_t N, typename Object>
void bind_each(Handle& handle, Object* object, const FieldBinding<Handle, Field> (&table)[N],
               Field* (*accessor)(Object*, int)) {
  for (const auto& binding : table) handle.*(binding.member) = accessor(object, binding.id);
}

// Table: a constexpr array of FieldBinding; Accessor: Field* (Object*, int id). Every field of the
// table must be a plain member of Object (never null from the accessor for a live object).
template <const auto& Table, auto Accessor, typename Handle, typename Object>
void bind_fields(Handle& handle, Object* object) {
  constexpr std::size_t kCount = std::size(Table);
  static_assert(kCount > 0);
  // No object (a handle whose object is gone): no field.
  if (!object) {
    for (const auto& binding : Table) handle.*(binding.member) = nullptr;
    return;
  }
  static std::array<std::ptrdiff_t, kCount> places;
  static bool known = false;
  auto* const base = reinterpret_cast<unsigned char*>(object);
  if (!known) {
    known = true;
    for (std::size_t i = 0; i < kCount && known; ++i) {
      auto* field = reinterpret_cast<unsigned char*>(Accessor(object, Table[i].id));
      known = field != nullptr;
      if (known) places[i] = field - base;
    }
  }
  if (!known) {
    for (const auto& binding : Table) handle.*(binding.member) = Accessor(object, binding.id);
    return;
  }
  handle.*(Table[0].member) = Accessor(object, Table[0].id);
  using Field = std::remove_pointer_t<decltype(Accessor(object, 0))>;
#pragma GCC unroll 32
  for (std::size_t i = 1; i < kCount; ++i) handle.*(Table[i].member) = reinterpret_cast<Field*>(base + places[i]);
}

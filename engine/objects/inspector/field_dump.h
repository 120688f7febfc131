// The writer behind every handle's field dump: one debug-log line per field, indented by the two
// depth counters, with the Null rule for missing members and bounded previews of arrays.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/objects/registry/field_places.h"

// The float-to-text form of the dumps and the inspector's pages: the shortest text that reads
// back as the same float, in plain digits from 0.0001 to below 10 million ("1", "0.25", "100000"),
// in scientific form outside ("1e-05", "2.5e+07").
std::string float_text(float value);
// A core address as an unsigned decimal number; 0 for null.
std::string address_text(const void* address);

class FieldDump {
 public:
  // The counters as the dump was called with them; nested dumps get next_sub() and next_base().
  FieldDump(int debug_subobjects, int debug_base_types);
  ~FieldDump();
  FieldDump(const FieldDump&) = delete;
  FieldDump& operator=(const FieldDump&) = delete;

  // Each counter that is not 0, increased by one.
  int next_sub() const { return next_sub_; }
  int next_base() const { return next_base_; }
  bool base_wanted() const { return live_ && next_base_ != 0; }

  // The first line: the heading and, for an instance dump, the dumped core object's address. A
  // handle gives its object's address through the checked road, so a freed handle gives null:
  // then the dump is of no object, and every field prints as Null, every reference as 0, and
  // nothing further is dumped.
  void heading(std::string_view text, const void* address);
  // False once the heading said there is no object.
  bool live() const { return live_; }
  void heading(std::string_view text);

  // " label: value", or " label: Null" when the member's pointer is null.
  void value(std::string_view label, const int* v);
  void value(std::string_view label, const unsigned int* v);
  void value(std::string_view label, const float* v);
  void byte(std::string_view label, const char* v);
  void byte(std::string_view label, const unsigned char* v);
  void text(std::string_view label, const char* v);
  void number(std::string_view label, long long v);
  // value (byte for a char) for each row of a handle's binding table, labelled with the core
  // member's name, whose field id is from first to last.
  template <typename Handle, typename Field, std::size_t N>
  void values(const Handle& handle, const FieldBinding<Handle, Field> (&table)[N], int first = 0, int last = INT_MAX) {
    for (const auto& binding : table) {
      if (binding.id < first || binding.id > last) continue;
      if constexpr (std::is_same_v<Field, char>)
        byte(binding.name, handle.*(binding.member));
      else
        value(binding.name, handle.*(binding.member));
    }
  }
  // " label: " and the address in decimal (0 for null).
  void ref(std::string_view label, const void* address);
  // Whether a referred object gets its own dump here: the sub-object counter is on and this call
  // has not dumped the object yet (so a shared texture, or an entity reached twice, is dumped once).
  bool descend(const void* address);

  // " label: " and the array's address, then " name[0] = a [1] = b ..." over the first n elements
  // the array has; an empty array prints " label: Null" and no preview.
  void preview(std::string_view name, const int* data, std::size_t size, int n);
  void preview(std::string_view name, const unsigned short* data, std::size_t size, int n);
  void preview(std::string_view name, const float* data, std::size_t size, int n);

  // An indented line as given.
  void line(std::string_view text);
  // The closing empty line.
  void end();

 private:
  template <typename T>
  void preview_of(std::string_view name, const T* data, std::size_t size, int n);
  std::string indent_;
  int next_sub_, next_base_;
  bool owns_visits_ = false;
  bool live_ = true;
};

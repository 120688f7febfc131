// The dump writer: the lines' forms, the indentation and the record of what one call has dumped.
#include "engine/objects/inspector/field_dump.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "platform/debug_log.h"

namespace {

// The objects that the outermost dump still running has printed; null between dumps.
std::unordered_set<const void*>* visits = nullptr;

}  // namespace

// With no precision given, to_chars writes the shortest digits that read back as the same float,
// whatever the locale: 0.5f gives 0.5, 0.00005f gives 5e-05 and 1e7f gives 1e+07.
std::string float_text(float value) {
  // Plain digits for the sizes a scene has; very small and very large values in scientific form.
  const float size = value < 0 ? -value : value;
  // Zero is below the lower bound and needs its own test, or it would print as 0e+00.
  const bool plain = size == 0 || (size >= 1e-4f && size < 1e7f);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              plain ? std::chars_format::fixed : std::chars_format::scientific);
  // to_chars writes no closing zero byte, so the end pointer must bound the string.
  return std::string(buffer, result.ptr);
}

std::string address_text(const void* address) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

// Levels count from 1 and 0 means not asked for, so 0 stays 0 while other levels go up by one. The
// indentation follows the deeper of the two, two spaces a level after the first: (1, 0) has none,
// (3, 1) has four.
FieldDump::FieldDump(int debug_subobjects, int debug_base_types)
    : next_sub_(debug_subobjects ? debug_subobjects + 1 : 0), next_base_(debug_base_types ? debug_base_types + 1 : 0) {
  const int depth = std::max(debug_subobjects, debug_base_types) - 1;
  if (depth > 0) indent_.assign(static_cast<std::size_t>(depth) * 2, ' ');
  // The first dump makes the record and owns it; one constructed while it runs finds the record
  // and shares it.
  if (!visits) {
    visits = new std::unordered_set<const void*>;
    owns_visits_ = true;
  }
}

FieldDump::~FieldDump() {
  if (!owns_visits_) return;
  delete visits;
  // Without this reset the next outermost dump would take the deleted record for a running one.
  visits = nullptr;
}

namespace {
// " label: text", appended piece by piece: the chain of concatenations trips GCC's overlap check
// (-Wrestrict) at -O3.
std::string labelled(std::string_view label, const std::string& text) {
  std::string s(" ");
  s.append(label);
  s.append(": ");
  s.append(text);
  return s;
}
}  // namespace

// Call this before the fields: it sets live_, which decides whether they are read or shown as
// Null, and records the object so that a reference back to it is not followed again.
void FieldDump::heading(std::string_view text, const void* address) {
  live_ = address != nullptr;
  if (address) visits->insert(address);
  line(std::string(text) + address_text(address));
}
// This form leaves live_ and the record as they were.
void FieldDump::heading(std::string_view text) { line(text); }

void FieldDump::value(std::string_view label, const int* v) {
  // live_ is tested before v is read, because a field address worked out from a null object need
  // not be null itself.
  line(labelled(label, live_ && v ? std::to_string(*v) : "Null"));
}
void FieldDump::value(std::string_view label, const unsigned int* v) {
  line(labelled(label, live_ && v ? std::to_string(*v) : "Null"));
}
void FieldDump::value(std::string_view label, const float* v) {
  line(labelled(label, live_ && v ? float_text(*v) : "Null"));
}
void FieldDump::byte(std::string_view label, const char* v) {
  // Going through unsigned char makes a byte of all ones print as 255, not -1, where char is
  // signed.
  byte(label, reinterpret_cast<const unsigned char*>(v));
}
void FieldDump::byte(std::string_view label, const unsigned char* v) {
  line(labelled(label, live_ && v ? std::to_string(static_cast<int>(*v)) : "Null"));
}
void FieldDump::text(std::string_view label, const char* v) {
  line(labelled(label, live_ && v ? std::string(v) : "Null"));
}
// The number comes by value, so it is printed even when the object is null.
void FieldDump::number(std::string_view label, long long v) { line(labelled(label, std::to_string(v))); }
void FieldDump::ref(std::string_view label, const void* address) {
  line(labelled(label, address_text(live_ ? address : nullptr)));
}

// This only asks; the address is recorded by heading. When a child refers back to a parent already
// headed, the answer is false and the cycle ends.
bool FieldDump::descend(const void* address) {
  return live_ && next_sub_ != 0 && address && visits->count(address) == 0;
}

namespace {

// These overloads must stand before preview_of: for built-in types a template finds only the
// functions declared ahead of it.
std::string element_text(int v) { return std::to_string(v); }
std::string element_text(unsigned short v) { return std::to_string(v); }
std::string element_text(float v) { return float_text(v); }

}  // namespace

// For the ints 7, 8, 9 with n 2, the address line is followed by " name[0] = 7 [1] = 8 ..."; the
// dots come even when every element was shown.
template <typename T>
void FieldDump::preview_of(std::string_view name, const T* data, std::size_t size, int n) {
  if (!live_ || !data || size == 0) {
    line(labelled(name, "Null"));
    return;
  }
  ref(name, data);
  std::string text(" ");
  text.append(name);
  const std::size_t shown = std::min(size, static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < shown; ++i) {
    text.append(i ? " [" : "[");
    text.append(std::to_string(i));
    text.append("] = ");
    text.append(element_text(data[i]));
  }
  text.append(" ...");
  line(text);
}

void FieldDump::preview(std::string_view name, const int* data, std::size_t size, int n) {
  preview_of(name, data, size, n);
}
void FieldDump::preview(std::string_view name, const unsigned short* data, std::size_t size, int n) {
  preview_of(name, data, size, n);
}
void FieldDump::preview(std::string_view name, const float* data, std::size_t size, int n) {
  preview_of(name, data, size, n);
}

void FieldDump::line(std::string_view text) { platform::DebugLog(indent_ + std::string(text)); }
// This bypasses line, so the separating line carries no indentation.
void FieldDump::end() { platform::DebugLog(""); }

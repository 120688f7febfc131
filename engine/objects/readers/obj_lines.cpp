// Reading the lines of a piece of OBJ text into records, keyword by first letter.
#include "engine/objects/readers/obj_lines.h"

namespace obj {

namespace {

// The keywords whose lines the load reads as text.
bool kept_as_text(std::string_view line) {
  if (line[0] == '#') return true;
  // Setting bit 0x20 folds a capital to its small letter ('O' 0x4F becomes 'o' 0x6F), so one case
  // serves both; key_is then decides on the whole keyword.
  switch (line[0] | 0x20) {
    case 'o':
      return key_is(line, "o ");
    case 'm':
      return key_is(line, "mtllib ");
    case 'u':
      return key_is(line, "usemtl ");
    case 's':
      return key_is(line, "s ");
    default:
      return false;
  }
}

}  // namespace

void read_lines(std::span<const std::uint8_t> bytes, ReadLines& out) {
  out.lines.clear();
  out.verts.clear();
  out.normals.clear();
  out.coords.clear();
  out.corners.clear();
  const char* const base = reinterpret_cast<const char*>(bytes.data());
  // The loop has no step of its own: next_line moves pos past the line and its end.
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    const std::string_view line = next_line(bytes, pos, out.scratch);
    // Skipping empty lines here is what lets line[0] be read below.
    if (line.empty()) continue;
    const auto record = [&](LineRecord::Kind kind, std::size_t first, std::size_t count) {
      out.lines.push_back({kind, std::uint32_t(first), std::uint32_t(count)});
    };
    if ((line[0] | 0x20) == 'v') {
      if (key_is(line, "v ")) {
        // Recorded before the value is added, so the size is the new value's index: with 5
        // vertices held, the record says 5.
        record(LineRecord::kVertex, out.verts.size(), 1);
        out.verts.emplace_back().GetValues(from(line, 1));
      } else if (key_is(line, "vn ")) {
        record(LineRecord::kNormal, out.normals.size(), 1);
        out.normals.emplace_back().GetValues(from(line, 2));
      } else if (key_is(line, "vt ")) {
        record(LineRecord::kCoord, out.coords.size(), 1);
        out.coords.emplace_back().GetValues(from(line, 2));
      }
    } else if ((line[0] | 0x20) == 'f') {
      if (key_is(line, "f ")) {
        const std::size_t first = out.corners.size();
        append_faces(from(line, 2), out.corners);
        // The count is known only once the corners are appended: a quad after 12 corners gives
        // first 12, count 4.
        record(LineRecord::kFace, first, out.corners.size() - first);
      }
    } else if (kept_as_text(line)) {
      // The line's own bytes, up to its line end.
      std::size_t end = pos;
      // Offsets come from pos, not from line, which may lie in scratch. "s 1" and a line feed at
      // 10 leave pos at 14, so end becomes 13 and the count 3.
      if (end > start && end <= bytes.size() && (base[end - 1] == '\n' || base[end - 1] == 0)) --end;
      record(LineRecord::kText, start, end - start);
    }
  }
}

}  // namespace obj

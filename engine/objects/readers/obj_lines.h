// The lines of a piece of OBJ text read into records as far as they can be read without the load:
// the numbers of vertex, normal and texture-coordinate lines and the corners of face lines, in
// arrays kept from piece to piece. Reading a line depends on its text alone, so pieces cut at line
// ends read the same apart as together, and may be read at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/objects/readers/obj_records.h"
#include "engine/objects/readers/obj_text.h"

namespace obj {

struct LineRecord {
  enum Kind : std::uint8_t { kVertex, kNormal, kCoord, kFace, kText };
  Kind kind;
  // kVertex, kNormal, kCoord: the index of its values; kFace: its first corner and how many; kText:
  // the line's bytes in the piece, its carriage returns still in it.
  std::uint32_t first, count;
};

struct ReadLines {
  std::vector<LineRecord> lines;  // in the text's order; lines that do nothing are left out
  std::vector<TObjVertex> verts;
  std::vector<TObjNormal> normals;
  std::vector<TObjTexCoord> coords;
  std::vector<TFaceData> corners;
  std::string scratch;  // the last line that held carriage returns
};

// Every line of bytes (a line feed or zero byte ends one; the end of bytes ends the last) into out,
// which is emptied first. Vertex, normal, texture-coordinate and face lines are read; object,
// library, material, smoothing and comment lines are kept as text (kText) for the load; the rest
// are dropped.
void read_lines(std::span<const std::uint8_t> bytes, ReadLines& out);

}  // namespace obj

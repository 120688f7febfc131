// How the OBJ and MTL reader reads text: lines, keywords, numbers, space-separated pieces and the
// corners of a face line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace obj {

// The next line from pos: the bytes up to a line feed or a zero byte (either is consumed), each
// carriage return dropped. pos moves past the line. The view is into bytes, or into scratch for a
// line that held carriage returns.
std::string_view next_line(std::span<const std::uint8_t> bytes, std::size_t& pos, std::string& scratch);

// Whether the line begins with the keyword, in any case (keywords are ASCII and lower case).
bool key_is(std::string_view line, std::string_view keyword);

// The text from character index n on; empty when the text is shorter.
std::string_view from(std::string_view text, std::size_t n);
// Without every character of code 32 or below at either end.
std::string_view trim(std::string_view text);

// name inside folder; a model given without a folder names its files in the current one.
std::string in_folder(const std::string& folder, std::string_view name);

// The longest prefix after leading white space that forms a decimal number; 0 when there is none.
// Values past the float range give the largest float of their sign.
float to_float(std::string_view text);

// The text cut at every single space, empty pieces dropped, order kept.
std::vector<std::string_view> pieces(std::string_view text);
// Piece i as a float, 0 when there are not that many.
float piece_float(const std::vector<std::string_view>& p, std::size_t i);

// The pieces of a text as pieces() cuts it, each read by to_float: how many there are, the values
// of the first three and of the last three (last[2] the last piece's), 0 where there are fewer.
struct PieceFloats {
  std::size_t count = 0;
  float first[3] = {0, 0, 0};
  float last[3] = {0, 0, 0};
};
PieceFloats piece_floats(std::string_view text);

// One face corner: 1-based indices into the vertex, texture-coordinate and normal tables, 0 for
// none.
struct TFaceData {
  int vi = 0, ti = 0, ni = 0;
};

// The corners of a face line's text, one for every non-empty piece. A corner's fields are split at
// "/"; a field reads as "0" followed by the field, so an empty field gives 0 and a relative index
// such as -3 ("0-3") gives 0 too. Fields after the third are ignored.
std::vector<TFaceData> parse_faces(std::string_view text);
// The same into out, whose storage a caller reading many lines keeps.
void parse_faces(std::string_view text, std::vector<TFaceData>& out);
// The same after what out holds.
void append_faces(std::string_view text, std::vector<TFaceData>& out);

}  // namespace obj

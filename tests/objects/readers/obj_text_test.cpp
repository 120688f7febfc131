// The OBJ reader's text rules: numbers, pieces, face corners and lines, each worked by hand.
#include "engine/objects/readers/obj_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace {

TEST(ObjText, NumbersTakeTheLongestDecimalPrefix) {
  struct Case {
    const char* text;
    float want;
  };
  const Case cases[] = {
      {"1.5", 1.5f},     {"  -2.25", -2.25f}, {"+3", 3.0f},      {".5", 0.5f},        {"-.25x", -0.25f},
      {"1.5e", 1.5f},    {"2e3", 2000.0f},    {"7abc", 7.0f},    {"", 0.0f},          {"abc", 0.0f},
      {"-", 0.0f},       {"nan", 0.0f},       {"inf", 0.0f},     {"0x10", 0.0f},      {"1e999", FLT_MAX},
      {"-1e999", -FLT_MAX}, {"1e-999", 0.0f}, {"1e39", FLT_MAX}, {"\t4", 4.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(obj::to_float(c.text), c.want) << '"' << c.text << '"';
}

TEST(ObjText, PiecesSplitAtSingleSpacesAndDropEmptyOnes) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(obj::pieces(" 1  2 3 "), (V{"1", "2", "3"}));
  EXPECT_EQ(obj::pieces("1\t2 3"), (V{"1\t2", "3"}));
  EXPECT_EQ(obj::pieces(""), V{});
  EXPECT_EQ(obj::trim("\t a b \r\n"), "a b");
  EXPECT_EQ(obj::from("usemtl", 7), "");
  EXPECT_TRUE(obj::key_is("USEMTL Abc def", "usemtl "));
  EXPECT_TRUE(obj::key_is("Vn 0 1 0", "vn "));
  EXPECT_FALSE(obj::key_is("vn", "vn "));
  EXPECT_FALSE(obj::key_is("vt 0 1", "vn "));
  EXPECT_FALSE(obj::key_is("\xc0n ", "vn "));
}

// A record's pieces read in one pass give what cutting them first and reading each one gives.
TEST(ObjText, PieceValuesAreThoseOfTheCutPieces) {
  const char* const cases[] = {"",         "  ",          "1",           " 1  2 ",       "1 2 3",
                               "1\t2 3",   "1 2 3 4",     "1 2 3 .5 6e1 -7", "1 x 2 +3 -0 4e99 5 1e-99",
                               "a b c d e f g h i j", "\t4 -.25x 1e"};
  for (const char* text : cases) {
    const std::vector<std::string_view> p = obj::pieces(text);
    const obj::PieceFloats got = obj::piece_floats(text);
    EXPECT_EQ(got.count, p.size()) << '"' << text << '"';
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got.first[i], obj::piece_float(p, i)) << '"' << text << "\" first " << i;
      const float last = i + p.size() >= 3 ? obj::to_float(p[i + p.size() - 3]) : 0.0f;
      EXPECT_EQ(got.last[i], last) << '"' << text << "\" last " << i;
    }
  }
}

TEST(ObjText, FaceCornersReadTheirFieldsAfterALeadingZero) {
  struct Case {
    const char* text;
    std::vector<int> want;  // vi, ti, ni of each corner
  };
  const Case cases[] = {
      {"7/3", {7, 3, 0}},
      {"7//5", {7, 0, 5}},
      {"7", {7, 0, 0}},
      {"7/", {7, 0, 0}},
      {"-3 -2/-1/-1", {0, 0, 0, 0, 0, 0}},      // relative indices are not read
      {"1/2/3/4", {1, 2, 3}},                   // a fourth field is ignored
      {" 1  2/1 ", {1, 0, 0, 2, 1, 0}},
      {"99999999999/1", {INT_MAX, 1, 0}},       // too large for an int: still past every table
      {"3x/ 2/+1", {3, 0, 0, 2, 0, 0}},
      {"4/5x6/7/8 9//", {4, 5, 7, 9, 0, 0}},   // a field's digits after other bytes are not read
      {"2147483647/2147483648/12", {INT_MAX, INT_MAX, 12}},
      {"1/2/3/4/5/6 7", {1, 2, 3, 7, 0, 0}},
      // Long fields and bytes of every kind after digits, with eight bytes or more to the end.
      {"12345678/23456789/345678901 9", {12345678, 23456789, 345678901, 9, 0, 0}},
      {"1\xba" "2/3\xff" "4/56:7 7 8/9@ ", {1, 3, 56, 7, 0, 0, 8, 9, 0}},
      {"0000000000012/0 00000000 ", {12, 0, 0, 0, 0, 0}},
      {"9/\x80\xb0\xb9/0123456789012 1", {9, 0, INT_MAX, 1, 0, 0}},
      {"", {}},
  };
  // The reader keeps one list from line to line: each line's corners replace the last's.
  std::vector<obj::TFaceData> kept;
  for (const Case& c : cases) {
    std::vector<int> got, got_kept;
    for (const obj::TFaceData& f : obj::parse_faces(c.text)) got.insert(got.end(), {f.vi, f.ti, f.ni});
    EXPECT_EQ(got, c.want) << '"' << c.text << '"';
    obj::parse_faces(c.text, kept);
    for (const obj::TFaceData& f : kept) got_kept.insert(got_kept.end(), {f.vi, f.ti, f.ni});
    EXPECT_EQ(got_kept, c.want) << '"' << c.text << '"';
  }
}

TEST(ObjText, LinesEndAtALineFeedOrAZeroByteWithoutCarriageReturns) {
  const std::string text("ab\r\ncd\0ef\n\ng\rh", 15);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::vector<std::string> lines;
  std::string scratch;
  for (std::size_t pos = 0; pos < bytes.size();) lines.emplace_back(obj::next_line(bytes, pos, scratch));
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "ef", "", "gh"}));
  // A line without carriage returns is read where it lies, one with them from the scratch text.
  std::size_t pos = 0;
  EXPECT_EQ(obj::next_line(bytes, pos, scratch).data(), scratch.data());
  EXPECT_EQ(obj::next_line(bytes, pos, scratch).data(), reinterpret_cast<const char*>(bytes.data()) + 4);
}

// Lines of every length, with tabs, carriage returns, zero bytes and high bytes at every place
// within the eight-byte words the search steps through, split as one byte at a time splits them.
TEST(ObjText, LongLinesSplitTheSameAtEveryOffset) {
  const char specials[] = {'\t', '\r', '\0', '\n', char(0xE9), '\v'};
  for (int length = 0; length < 40; ++length)
    for (int at = 0; at <= length; ++at)
      for (const char special : specials) {
        std::string text;
        for (int i = 0; i < length; ++i) text += char('a' + i % 26);
        text.insert(std::size_t(at), 1, special);
        if (length % 3 == 0) text += '\n';
        std::vector<std::string> want(1);
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\n' || text[i] == '\0') {
            if (i + 1 < text.size()) want.emplace_back();
          } else if (text[i] != '\r') {
            want.back() += text[i];
          }
        }
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::vector<std::string> got;
        std::string scratch;
        for (std::size_t pos = 0; pos < bytes.size();) got.emplace_back(obj::next_line(bytes, pos, scratch));
        if (text.empty()) want.clear();
        EXPECT_EQ(got, want) << "length " << length << " at " << at << " byte " << int(special);
      }
}

}  // namespace

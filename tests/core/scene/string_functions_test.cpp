// The byte-string helpers, as a table of cases.
#include "engine/core/scene/string_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringFunctions, LeftRightMid) {
  struct Case {
    std::string got, want;
  };
  // Left returns the whole string when the count is too large, but Right returns an empty one. Mid
  // counts positions from 1 and treats a start of 0 as 1; a count of 0 or below takes everything
  // from the start onwards.
  const Case cases[] = {
      {Left("abc", 4), "abc"}, {Left("abc", 2), "ab"},      {Left("abc", 0), ""},      {Left("abc", -1), ""},
      {Right("abc", 4), ""},   {Right("abc", 2), "bc"},     {Right("abc", 0), ""},     {Right("abc", 3), "abc"},
      {Mid("abcdef", 2, 3), "bcd"}, {Mid("abcdef", 0, 2), "ab"}, {Mid("abcdef", 3, 0), "cdef"},
      {Mid("abcdef", 3, -2), "cdef"}, {Mid("abcdef", 7, 1), ""}, {Mid("abcdef", 5, 9), "ef"},
      {Right("model.b3d", 4), ".b3d"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StringFunctions, InstrTrimLenChrAsc) {
  // The start is an offset from 0 but the result counts from 1, with 0 for no match: offset 2 is
  // past the first "bc", so the second is reported as 5.
  EXPECT_EQ(Instr("abcabc", "bc", 2), 5);
  EXPECT_EQ(Instr("abcabc", "bc", 0), 2);
  EXPECT_EQ(Instr("abc", "x", 0), 0);
  EXPECT_EQ(Instr("abc", "a", 10), 0);  // a start past the end finds nothing
  // An empty needle matches at the start offset itself, so offset 1 gives 2.
  EXPECT_EQ(Instr("abc", "", 1), 2);
  EXPECT_EQ(Trim(" \t a b \t"), "a b");
  EXPECT_EQ(Trim(" \t \t"), "");
  EXPECT_EQ(Trim("x"), "x");
  EXPECT_EQ(Len("abc"), 3);
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Asc("A"), 65);
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Asc("\xff"), -1);  // signed
}

TEST(StringFunctions, ReplaceSearchesItsOwnResultAgainAndEnds) {
  // The first pass leaves "ab", which matches again and becomes "b".
  EXPECT_EQ(Replace("aab", "ab", "b"), "b");
  EXPECT_EQ(Replace("a-b-c", "-", "+"), "a+b+c");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");       // nothing to search for
  EXPECT_EQ(Replace("aXa", "a", "aa"), "aaXaa");   // a replacement holding the text: one pass
  EXPECT_EQ(Replace("none", "z", "y"), "none");
}

TEST(StringFunctions, SplitStringKeepsEmptyPieces) {
  EXPECT_EQ(SplitString("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SplitString("abc", ','), (std::vector<std::string>{"abc"}));
  // Empty input still yields one piece.
  EXPECT_EQ(SplitString("", ','), (std::vector<std::string>{""}));
}

TEST(StringFunctions, SplitField) {
  EXPECT_EQ(SplitField("a,b,c", ",", 2), "b");
  EXPECT_EQ(SplitField("a,b,c", ",", 1), "a");
  EXPECT_EQ(SplitField("a,b,c", ",", 3), "c");
  // Fields count from 1, and a number out of range gives the same empty string as an empty field.
  EXPECT_EQ(SplitField("a,b", ",", 3), "");
  EXPECT_EQ(SplitField("a,b", ",", 0), "");
  // A leading separator opens no empty field, so "a" is field 1 here.
  EXPECT_EQ(SplitField(",a,b,", ",", 2), "b");
  EXPECT_EQ(SplitField("a::b", "::", 2), "b");
  EXPECT_EQ(SplitField("a,,c", ",", 2), "");  // an empty field is empty
  EXPECT_EQ(SplitField("a,,c", ",", 3), "c");
}

}  // namespace

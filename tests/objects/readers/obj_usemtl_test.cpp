// Which material a "usemtl" line gives when names repeat: the first material of that exact name
// in the order the libraries were read, however many others stand between.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "tests/objects/readers/obj_test_files.h"

namespace {

using objfiles::ObjTest;
using objfiles::surfaces_of;

std::string fillers(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += "newmtl filler" + std::to_string(k) + "\nKd 0.5 0.5 0.5\n";
  return text;
}

TEST_F(ObjTest, UsemtlGivesTheFirstMaterialOfTheName) {
  struct Case {
    const char* name;
    std::vector<std::string> libraries;  // read in this order
    const char* chosen;                  // the usemtl lines, one face after each
    std::vector<std::string> expected;   // each surface's colour as "r g b"
  };
  const Case cases[] = {
      {"twice in one library", {"newmtl A\nKd 1 0 0\nnewmtl A\nKd 0 1 0\n"}, "usemtl A\n", {"1 0 0"}},
      {"in two libraries", {"newmtl B\nKd 0 0 1\n", "newmtl A\nKd 1 0 0\nnewmtl A\nKd 0 1 0\nnewmtl B\nKd 1 1 0\n"},
       "usemtl A\nusemtl B\n", {"1 0 0", "0 0 1"}},
      {"far apart", {"newmtl X\nKd 1 0 0\n" + fillers(300) + "newmtl X\nKd 0 1 0\n"}, "usemtl X\n", {"1 0 0"}},
      {"the last of many", {fillers(300) + "newmtl Y\nKd 0 1 0\n"}, "usemtl Y\nusemtl Y\n", {"0 1 0"}},
      {"case matters", {"newmtl A\nKd 1 0 0\nnewmtl a\nKd 0 0 1\n"}, "usemtl a\nusemtl A\n", {"0 0 1", "1 0 0"}},
      {"an unknown name keeps the current one", {"newmtl A\nKd 1 0 0\nnewmtl A\nKd 0 1 0\n"}, "usemtl A\nusemtl Z\n",
       {"1 0 0"}},
      {"the name trimmed", {"newmtl A\nKd 1 0 0\nnewmtl A\nKd 0 1 0\n"}, "usemtl  A \n", {"1 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string model;
    for (std::size_t k = 0; k < c.libraries.size(); ++k) {
      const std::string lib = "lib" + std::to_string(k) + ".mtl";
      put(lib, c.libraries[k]);
      model += "mtllib " + lib + "\n";
    }
    model += "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    std::istringstream chosen(c.chosen);
    std::string lines;
    for (std::string line; std::getline(chosen, line);) lines += line + "\nf 1 2 3\n";
    std::shared_ptr<TMesh> root = load(model + lines);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> got;
    for (const Surface* s : surfaces_of(root))
      got.push_back(std::to_string(int(s->brush->red)) + " " + std::to_string(int(s->brush->green)) + " " +
                    std::to_string(int(s->brush->blue)));
    EXPECT_EQ(got, c.expected);
    root->FreeEntity();
  }
}

}  // namespace

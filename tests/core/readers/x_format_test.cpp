// The DirectX text tree: normalisation, brace and letter search, the templates read into nodes and
// the search over them.
#include "engine/core/readers/reader_threads.h"
#include "engine/core/readers/x_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using xfile::XNode;

TEST(XText, NormalisingRemovesControlCharactersAndSpacesTouchingBraces) {
  const struct {
    std::string in, out;
  } cases[] = {{"Frame Root {\r\n", "Frame Root{"},
               {"Frame\tRoot {", "FrameRoot{"},
               {"a   {  b  }   c", "a{b}c"},
               {"x y", "x y"},
               {"} {", "}{"}};
  for (const auto& c : cases) EXPECT_EQ(xfile::Normalise(c.in), c.out) << c.in;
  // Long runs of kept bytes move down by whole words past the bytes taken out, at every offset.
  for (int cut = 0; cut < 20; ++cut) {
    const std::string digits = "0123456789;,.0123456789;,.0123456789";
    std::string in = digits.substr(0, std::size_t(cut)) + "\r\n  " + digits + " \t{ " + digits + "\n";
    EXPECT_EQ(xfile::Normalise(in), digits.substr(0, std::size_t(cut)) + "  " + digits + "{" + digits) << cut;
    std::string spaced = " " + in;
    spaced.resize(xfile::RemoveSpacesInPlace(spaced.data(), spaced.size()));
    EXPECT_EQ(spaced, digits.substr(0, std::size_t(cut)) + "\r\n" + digits + "\t{" + digits + "\n") << cut;
  }
  EXPECT_EQ(xfile::ReplaceAll("a   {", " {", "{"), "a{");
  EXPECT_EQ(xfile::ReplaceAll("a;,b;,c", ";,", ";"), "a;b;c");
  // Replacing until none is left, in one pass however long the run.
  EXPECT_EQ(xfile::ReplaceAll("a;" + std::string(100000, ',') + "b;,,c,", ";,", ";"), "a;b;c,");
  EXPECT_EQ(xfile::ReplaceAll("x" + std::string(100000, ' ') + "{", " {", "{"), "x{");
  EXPECT_EQ(xfile::ReplaceAll("aab", "ab", "b"), "b");
  EXPECT_EQ(xfile::ReplaceAll("abab", "ab", "ba"), "bbaa");
  EXPECT_EQ(xfile::ReplaceAll("a\tb\t", "\t", ""), "ab");
}

// The normalisation as its rule says: control characters out, then spaces touching a brace
// removed until none is left.
std::string normalised_by_rule(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32) out.push_back(c);
  for (std::string before; before != out;) {
    before = out;
    for (const char* find : {" {", "{ ", " }", "} "}) out = xfile::ReplaceAll(out, find, find[0] == ' ' ? find + 1 : std::string(1, find[0]));
  }
  return out;
}

std::string without_comments(std::string text) {
  text.resize(xfile::RemoveCommentsInPlace(text.data(), text.size()));
  return text;
}

TEST(XText, ALongTextNormalisedSpacedOrUncommentedInPiecesComesOutAsWhole) {
  // Runs of blanks, control bytes and braces among kept bytes, past the length cut into pieces;
  // a stretch with no two kept bytes side by side leaves a cut nowhere to go but on.
  std::mt19937 random(7);
  const char bytes[] = "  \t\r\n{}ab1;,.\"\x01\x7f\xe9";
  std::string text;
  while (text.size() < reader_threads::kFromBytes + (std::size_t(3) << 20)) {
    const std::size_t run = random() % 40;
    for (std::size_t k = 0; k < run; ++k) text.push_back(bytes[random() % (sizeof bytes - 1)]);
    text += random() % 3 == 0 ? "12.5;" : " \n ";
  }
  const std::size_t third = text.size() / 3;
  for (std::size_t k = third; k < third + 300000; k += 2) text[k] = ' ';
  const std::string want = normalised_by_rule(text);
  std::string want_spaced;
  for (const char c : text)
    if (c != ' ') want_spaced.push_back(c);
  std::string commented = text;
  for (std::size_t k = 0; k < commented.size(); k += 1 + random() % 5000) commented[k] = "#/\""[random() % 3];
  reader_threads::SetMost(1);
  const std::string want_uncommented = without_comments(commented);
  ASSERT_LT(want_uncommented.size(), commented.size());
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    reader_threads::SetMost(threads);
    EXPECT_TRUE(without_comments(commented) == want_uncommented) << threads << " threads";
    std::string got = text;
    got.resize(xfile::NormaliseInPlace(got.data(), got.size()));
    EXPECT_TRUE(got == want) << threads << " threads";
    std::string spaced = text;
    spaced.resize(xfile::RemoveSpacesInPlace(spaced.data(), spaced.size()));
    EXPECT_TRUE(spaced == want_spaced) << threads << " threads";
  }
  reader_threads::SetMost(0);
}

TEST(XText, CommentsRunToTheirLineEndOutsideStrings) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a // b\nc", "a \nc"},
      {"a# b\r\nc", "a\r\nc"},
      {"1,2, // x {\n3", "1,2, \n3"},
      {"a / b / c", "a / b / c"},
      {"\"x//y#z\" // w", "\"x//y#z\" "},
      {"\"open // still\nb # c", "\"open // still\nb "},  // a string ends at its line end
      {"# a\n# b\n#", "\n\n"},
      {"0123456789abcdef0123456789 # comment past a word's edge\n0123456789abcdef",
       "0123456789abcdef0123456789 \n0123456789abcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_comments(c.in), c.out) << c.in;
  // Comments and strings across the blocks the text is looked through in, at every offset.
  const auto by_rule = [](const std::string& text) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n' || c == '\r') quoted = false;
      if (!quoted && (c == '#' || text.compare(i, 2, "//") == 0)) {
        while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
        continue;
      }
      if (c == '"') quoted = !quoted;
      out.push_back(c);
    }
    return out;
  };
  std::mt19937 random(5);
  const char bytes[] = "/#\"\n\r a1;aaaaaaaaaaaaaaaa";
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 120, ' ');
    for (char& c : text) c = bytes[random() % (sizeof bytes - 1)];
    ASSERT_EQ(without_comments(text), by_rule(text)) << text;
  }
}

TEST(XText, ShortTextsOfBlanksAndBracesAtEveryWordOffsetNormaliseByTheRule) {
  // A word of kept bytes, a word of blanks without a brace, a word with a brace and the words just
  // after one each take their own road: every mix, with runs crossing word edges.
  std::mt19937 random(11);
  const char bytes[] = "   \t\n{}y\x7f" "5;";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = bytes[random() % (sizeof bytes - 1)];
    const std::string want = normalised_by_rule(text);
    std::string got = text;
    got.resize(xfile::NormaliseInPlace(got.data(), got.size()));
    ASSERT_EQ(got, want) << round;
    std::string spaced = text, want_spaced;
    for (const char c : text)
      if (c != ' ') want_spaced.push_back(c);
    spaced.resize(xfile::RemoveSpacesInPlace(spaced.data(), spaced.size()));
    ASSERT_EQ(spaced, want_spaced) << round;
  }
}

TEST(XText, BraceAndLetterSearch) {
  const struct {
    std::string text;
    int index;
  } braces[] = {{"a}b", 1}, {"{}}", 2}, {"{", -1}, {"", -1}, {"\"}\"}", 3}};
  for (const auto& c : braces) EXPECT_EQ(xfile::MatchingBrace(c.text), c.index) << c.text;
  const struct {
    std::string text;
    int index;
  } letters[] = {{"12;3;Mesh", 5}, {"1.5e-3;Mesh", 7}, {"2E+1;x", 5}, {"1;2;", -1}, {"e1", 0}};
  for (const auto& c : letters) EXPECT_EQ(xfile::FirstLetter(c.text), c.index) << c.text;
}

TEST(XTree, TemplatesBecomeNodesWithTheirTypeNameAndData) {
  auto root = xfile::ParseXNodes(
      "Material Red{1.0;0.0;0.0;1.0;;0.0;0.0;0.0;0.0;;0.0;0.0;0.0;;}Mesh  M{1;}Frame F{FrameTransformMatrix{1,0;;}"
      "Mesh A{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;MeshMaterialList{1;1;0;;{Red}}MeshNormals{1;0;0;1;;}}"
      "Mesh B{1;2;3;4;;}}");
  ASSERT_EQ(root->children.size(), 3u);
  const XNode& red = *root->children[0];
  EXPECT_EQ(red.type, "material");
  EXPECT_EQ(red.name, "Red");
  EXPECT_EQ(red.data, "1.0;0.0;0.0;1.0;;0.0;0.0;0.0;0.0;;0.0;0.0;0.0;;");
  EXPECT_EQ(root->children[1]->type, "mesh");
  EXPECT_EQ(root->children[1]->name, "");  // two spaces: the second word is empty
  const XNode& frame = *root->children[2];
  EXPECT_EQ(frame.type, "frame");
  EXPECT_EQ(frame.data, "");
  ASSERT_EQ(frame.children.size(), 3u);
  EXPECT_EQ(frame.children[0]->type, "frametransformmatrix");
  EXPECT_EQ(frame.children[0]->data, "1,0;;");
  const XNode& a = *frame.children[1];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.data, "3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;");
  ASSERT_EQ(a.children.size(), 2u);
  EXPECT_EQ(a.children[0]->type, "meshmateriallist");
  EXPECT_EQ(a.children[0]->data, "1;1;0;;{Red}");
  EXPECT_EQ(a.children[1]->type, "meshnormals");
  EXPECT_EQ(frame.children[2]->name, "B");
  EXPECT_EQ(frame.children[2]->data, "1;2;3;4;;");

  // Both meshes of the frame, in file order; a search for materials from the root stays out of
  // meshes, one from the mesh does not.
  const auto meshes = xfile::FindXNodes(root.get(), "mesh");
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[1]->name, "A");
  EXPECT_EQ(meshes[2]->name, "B");
  auto inline_root = xfile::ParseXNodes("Mesh{1;;MeshMaterialList{1;1;0;;Material Blue{0;0;1;1;;}}}");
  EXPECT_TRUE(xfile::FindXNodes(inline_root.get(), "material").empty());
  const auto inside = xfile::FindXNodes(inline_root->children[0].get(), "material");
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0]->name, "Blue");
}

TEST(XTree, UnbalancedAndDeepTextReadsWithoutFailing) {
  // A missing "}" runs the body to the end; a stray one closes nothing.
  auto open = xfile::ParseXNodes("Mesh M{1;0;0;0;;");
  ASSERT_EQ(open->children.size(), 1u);
  EXPECT_EQ(open->children[0]->data, "1;0;0;0;;");
  auto stray = xfile::ParseXNodes("}}Material R{1;}}Material G{2;}");
  ASSERT_EQ(stray->children.size(), 2u);
  EXPECT_EQ(stray->children[1]->name, "G");
  // Nesting far deeper than any model stops being read into nodes, and costs no stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "Frame F{";
  auto root = xfile::ParseXNodes(deep);
  int depth = 0;
  for (const XNode* n = root.get(); !n->children.empty(); n = n->children[0].get()) ++depth;
  EXPECT_EQ(depth, xfile::kMaxDepth + 1);
}

// Every node of two trees alike: type, name, data (as the same bytes of the text) and children.
void expect_same_tree(const XNode& a, const XNode& b, const std::string& where) {
  EXPECT_EQ(a.type, b.type) << where;
  EXPECT_EQ(a.name, b.name) << where;
  EXPECT_EQ(a.data.data(), b.data.data()) << where;
  EXPECT_EQ(a.data.size(), b.data.size()) << where;
  ASSERT_EQ(a.children.size(), b.children.size()) << where;
  for (std::size_t i = 0; i < a.children.size(); ++i) expect_same_tree(*a.children[i], *b.children[i], where);
}

TEST(XTree, TheBracesAndQuotesNotedWhileNormalisingGiveTheTreeTheTextGives) {
  // Templates, quoted names holding braces, stray and missing braces; long ones on several
  // threads, and one with so many braces that they are not kept.
  std::mt19937 random(5);
  const std::string words[] = {"Frame F {\n", "Mesh M{ 3;1;2;\n", "}\n", "  }", "\"a{b}\"", "\"x", "MeshMaterialList {1;1;0;;",
                               "Material R {1;0;0;1;;}", "{Red}", "0.5; 1e3;,\r\n", "TextureFilename{\"t }.png\";}"};
  for (const std::size_t length : {std::size_t(200), std::size_t(3000), reader_threads::kFromBytes + 4096}) {
    for (int round = 0; round < (length > 10000 ? 2 : 300); ++round) {
      // The long texts: one with long number lists between the templates, one flooded with braces.
      const bool lists = length > 10000 && round == 0, flooded = length > 10000 && round == 1;
      std::string text;
      while (text.size() < length) {
        text += words[random() % std::size(words)];
        if (lists) text += "1.5;2.5;,3.5;4.5;,5.5;6.5;,7.5;8.5;,\n1.5;2.5;,3.5;4.5;,5.5;6.5;,7.5;8.5;,\n";
      }
      if (flooded) text.replace(0, text.size() / 2, std::string(text.size() / 2, '{'));
      for (const unsigned threads : {1u, 3u}) {
        reader_threads::SetMost(threads);
        std::string a = text;
        xfile::TextStops stops;
        a.resize(xfile::NormaliseInPlace(a.data(), a.size(), stops));
        if (lists) {
          EXPECT_TRUE(stops.kept);
        }
        if (flooded) {
          EXPECT_FALSE(stops.kept);
        }
        std::string b = text;
        b.resize(xfile::NormaliseInPlace(b.data(), b.size()));
        ASSERT_EQ(a, b);
        const auto noted = xfile::ParseXNodes(a, stops);
        const auto looked = xfile::ParseXNodes(a);
        expect_same_tree(*noted, *looked, std::to_string(length) + " " + std::to_string(round));
        if (HasFailure()) return;
      }
    }
  }
  reader_threads::SetMost(0);
}

}  // namespace

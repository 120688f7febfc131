// The DirectX text file as the core reads it: the header words, the normalisation of the template
// text, the tree of templates and the search over it, and the small text helpers of the reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class File;


namespace xfile {

// One template: its type (lower case), its name as written, its body text and the templates read
// below it. Frames and meshes keep as data only the numbers before their first nested template,
// which become their children; a material list keeps its whole body and also gets what follows its
// first letter (inline materials) as children. Other templates keep their body as data. The data
// is a view into the text the tree was read from, which must outlive the tree.
struct XNode {
  std::vector<std::unique_ptr<XNode>> children;
  std::string_view data;
  std::string type;
  std::string name;
};

// Templates nested deeper than this are kept as text in their parent's data.
constexpr int kMaxDepth = 200;

// The next four bytes as characters.
std::string ReadFourChars(File* file);
// The next count bytes; empty when count is below 1.
std::string ReadChars(File* file, int count);

// text with every occurrence of find replaced, until none is left; a replacement that holds find
// itself is applied in one pass.
std::string ReplaceAll(std::string text, const std::string& find, const std::string& with);
// The control characters taken out and the spaces touching a brace removed.
std::string Normalise(std::string_view text);
// The same done where the text lies: returns the normalised length (never more than size). A long
// text is normalised in pieces on several threads, each cut where two kept bytes meet, and the
// pieces moved together.
std::size_t NormaliseInPlace(char* text, std::size_t size);

// Where the braces and double quotes of a normalised text lie, noted as it was normalised, so that
// the tree is read without looking at every byte again. Not kept (the tree then looks) when the
// text held more of them than a small share of its length.
struct TextStops {
  const char* base = nullptr;    // the text's first byte
  std::vector<std::size_t> at;  // from base, in order
  bool kept = false;
};
// NormaliseInPlace, noting the stops of the result.
std::size_t NormaliseInPlace(char* text, std::size_t size, TextStops& stops);
// Every comment taken out where the text lies, its line end kept: a "//" or "#" outside a string
// begins one, which runs to the end of its line. A string runs from a double quote to the next or
// to the end of its line. Returns the length left; a long text is worked in pieces on several
// threads as NormaliseInPlace does.
std::size_t RemoveCommentsInPlace(char* text, std::size_t size);
// The text's spaces taken out where it lies: returns the length left. A long text is worked in
// pieces on several threads as NormaliseInPlace does.
std::size_t RemoveSpacesInPlace(char* text, std::size_t size);
// Index of the "}" closing a brace opened just before text, or -1. Braces inside double quotes
// are not counted.
int MatchingBrace(std::string_view text);
// Index of the first ASCII letter that begins a word, or -1: the exponent letter of a number
// ("1.5e-3") is part of the number.
int FirstLetter(std::string_view text);

// The root of the tree of every template in text: a node of empty type whose children are the
// top-level templates in file order. The nodes' data are views into text.
std::unique_ptr<XNode> ParseXNodes(std::string_view text);
// The same, taking the braces and quotes from stops where they were kept for text; long bodies are
// looked through on several threads with on_threads.
std::unique_ptr<XNode> ParseXNodes(std::string_view text, const TextStops& stops, bool on_threads = false);

// The nodes of type (lower case) from start down, in file order: start itself when it matches, then
// its descendants; below start, the inside of a mesh is searched only for meshes.
std::vector<XNode*> FindXNodes(XNode* start, const std::string& type, bool nested = false);

}  // namespace xfile

// The DirectX text file as the core reads it: the header words, the normalisation of the template
// text, the tree of templates and the search over it, and the small text helpers of the reader.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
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

// Texts this long or longer are worked on several threads where that gives the same result.
constexpr std::size_t kParallelBytes = std::size_t(4) << 20;

// The most threads a load works on (0, the start: as many as the machine has).
void SetMostThreads(unsigned count);
// How many threads work on a text of so many bytes: one below kParallelBytes, else at most one a
// megabyte.
std::size_t ThreadsFor(std::size_t bytes);

// Runs work(k) for every k below count, k = 0 on this thread and the others each on a thread of
// its own (or on this one when no thread can be had). The error of the lowest k is thrown here
// once all are done.
template <class Work>
void OnThreads(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  std::size_t k = 1;
  try {
    pool.reserve(count);
    for (; k < count; ++k) pool.emplace_back(run, k);
  } catch (const std::exception&) {
    // The work without a thread is done below.
  }
  run(0);
  for (std::size_t rest = k; rest < count; ++rest) run(rest);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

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

// The nodes of type (lower case) from start down, in file order: start itself when it matches, then
// its descendants; below start, the inside of a mesh is searched only for meshes.
std::vector<XNode*> FindXNodes(XNode* start, const std::string& type, bool nested = false);

}  // namespace xfile

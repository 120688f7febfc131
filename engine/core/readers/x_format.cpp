// The DirectX text tree: normalisation, an iterative read of each level's templates (nesting is
// bounded, so deep input cannot exhaust the stack) and the search in file order.
#include "engine/core/readers/x_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "engine/core/files/file.h"
#include "engine/core/readers/byte_words.h"
#include "engine/core/readers/reader_threads.h"

namespace xfile {

std::string ReadFourChars(File* file) { return ReadChars(file, 4); }

std::string ReadChars(File* file, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.push_back(char(File::ReadByte(file)));
  return out;
}

namespace {

// The replacement done in one pass, by checking the end of the output after each character: a
// shorter replacement that begins or ends find can only make a new occurrence at the output's
// end (the text before it holds none), so the result is the one repeated passes come to.
std::string replace_at_end(const std::string& text, const std::string& find, const std::string& with) {
  std::string out;
  out.reserve(text.size());
  if (find.size() == 2 && with.size() == 1 && with[0] == find[0]) {
    // "ab" to "a": the output ends in "a" again after each replacement, so every "b" straight
    // after an "a" goes, and nothing else changes.
    for (const char c : text)
      if (!(c == find[1] && !out.empty() && out.back() == find[0])) out.push_back(c);
    return out;
  }
  const auto ends_with_find = [&] {
    return out.size() >= find.size() && out.compare(out.size() - find.size(), find.size(), find) == 0;
  };
  for (const char c : text) {
    out.push_back(c);
    while (ends_with_find()) {
      out.resize(out.size() - find.size());
      out += with;
    }
  }
  return out;
}

}  // namespace

std::string ReplaceAll(std::string text, const std::string& find, const std::string& with) {
  if (find.empty()) return text;
  if (with.size() < find.size() &&
      (find.compare(0, with.size(), with) == 0 || find.compare(find.size() - with.size(), with.size(), with) == 0))
    return replace_at_end(text, find, with);
  const bool once = with.find(find) != std::string::npos;
  for (;;) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0, at;
    bool changed = false;
    while ((at = text.find(find, from)) != std::string::npos) {
      out.append(text, from, at - from);
      out += with;
      from = at + find.size();
      changed = true;
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
    if (!changed || once) return text;
  }
}

std::string Normalise(std::string_view text) {
  std::string out(text);
  out.resize(NormaliseInPlace(out.data(), out.size()));
  return out;
}

// The same as replacing " {", "{ ", " }" and "} " by the brace until none is left in the text
// without its control characters, in one pass that skips them as it goes. The output never runs
// ahead of the input (a run of spaces gives at most its own count), so it is written over it.
namespace {

using byte_words::Eight;
using byte_words::HasBelow;
using byte_words::HasByte;

// The bytes the brace search stops at, and the ASCII letters.
struct ByteClasses {
  bool stop[256] = {}, letter[256] = {};
  constexpr ByteClasses() {
    stop[static_cast<unsigned char>('{')] = stop[static_cast<unsigned char>('}')] =
        stop[static_cast<unsigned char>('"')] = true;
    for (int c = 'a'; c <= 'z'; ++c) letter[c] = letter[c - 'a' + 'A'] = true;
  }
};
constexpr ByteClasses kBytes;

bool is_stop(char c) { return kBytes.stop[static_cast<unsigned char>(c)]; }

// The index of the first brace or double quote at or after i, or the text's size: eight bytes at
// a time through the long runs of numbers. With bits 1 and 2 set, both braces (and "y" and DEL,
// which the bytes after look at one by one) read as DEL.
std::size_t next_stop(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kBits12 = 0x0606060606060606u;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t w = Eight(text.data() + i);
    if (HasByte(w | kBits12, 0x7F) || HasByte(w, '"')) break;
  }
  while (i < text.size() && !is_stop(text[i])) ++i;
  return i;
}

// Whether any of the eight bytes of w is a brace: with bits 1 and 2 set, "{" and "}" (and "y" and
// DEL) read as DEL, and "y" and DEL are told apart by the bytes' own test after.
bool may_hold_brace(std::uint64_t w) { return HasByte(w | 0x0606060606060606u, 0x7F); }

// 0xFF in each byte of w that is zero, 0 in the others (exactly, with no carry between bytes).
std::uint64_t zero_bytes(std::uint64_t w) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t high = ~(((w & kLow7) + kLow7) | w | kLow7);
  return (high >> 7) * 0xFF;
}

// Writes the bytes of the word w (read from the text at or after out) at out without those that
// drop marks (0xFF bytes): returns how many are kept. Where the dropped bytes are one run, as a
// line end and its indent are, the word is joined around it in one store; else byte by byte.
[[gnu::always_inline]] inline std::size_t store_without(char* out, std::uint64_t w, std::uint64_t drop) {
  if (drop == 0) {
    std::memcpy(out, &w, 8);
    return 8;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (((drop + (drop & (~drop + 1))) & drop) == 0) {
      const int start = std::countr_zero(drop), end = 64 - std::countl_zero(drop);
      const std::uint64_t low = start == 0 ? 0 : w & (~std::uint64_t(0) >> (64 - start));
      const std::uint64_t high = end == 64 ? 0 : w >> end;
      const std::uint64_t joined = low | (start == 0 ? high : high << start);
      std::memcpy(out, &joined, 8);
      return std::size_t(8 - (end - start) / 8);
    }
  }
  char bytes[8], marks[8];
  std::memcpy(bytes, &w, 8);
  std::memcpy(marks, &drop, 8);
  std::size_t n = 0;
  for (int k = 0; k < 8; ++k) {
    out[n] = bytes[k];
    n += marks[k] == 0 ? 1 : 0;
  }
  return n;
}

// One pass, a word at a time: a word of kept bytes moves down whole; a word with blanks but no
// brace, when no brace came just before, keeps its spaces and drops its control bytes at once;
// any other goes byte by byte. A brace takes back the spaces just before it (the
// controls among them are gone already) and drops the spaces that follow it.
// The places of the braces and quotes kept, while they are no more than most.
struct PieceStops {
  std::vector<std::size_t> at;
  std::size_t most = 0;
  bool dropped = false;
};

// The places of the braces and quotes kept go to stops (when given); the spaces a brace takes
// back come after every place noted, so the places stay right.
std::size_t normalise_piece(char* text, std::size_t size, PieceStops* stops) {
  std::size_t i = 0, out = 0;
  bool after_brace = false;
  const auto note = [&] {
    if (!stops || stops->dropped) return;
    if (stops->at.size() < stops->most) {
      stops->at.push_back(out);
    } else {
      stops->dropped = true;
      std::vector<std::size_t>().swap(stops->at);
    }
  };
  const auto one = [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || (u == 32 && after_brace)) return;
    if (c == '{' || c == '}') {
      while (out > 0 && text[out - 1] == ' ') --out;
      after_brace = true;
      note();
    } else if (u > 32) {
      after_brace = false;
      if (c == '"') note();
    }
    text[out++] = c;
  };
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t w = Eight(text + i);
    const bool blanks = HasBelow(w, 33), brace = may_hold_brace(w) || HasByte(w, '"');
    if (!blanks && !brace) {
      if (out != i) std::memcpy(text + out, &w, 8);
      out += 8;
      after_brace = false;
      continue;
    }
    // The word is read already, so writing over it is safe.
    if (!brace && !after_brace) {
      out += store_without(text + out, w, zero_bytes(w & 0xE0E0E0E0E0E0E0E0u));
    } else {
      char bytes[8];
      std::memcpy(bytes, &w, 8);
      for (const char c : bytes) one(c);
    }
  }
  for (; i < size; ++i) one(text[i]);
  return out;
}

// Takes bytes out of a long text where it lies, in pieces on several threads: compact(k, piece,
// size) takes them out of piece k and gives the length it keeps; a piece may start only at an
// index j where can_cut(j) holds; before any runs, prepare(count) hears how many pieces there are.
// Each piece is moved down to the end of the one before as soon as it and every piece before it
// are compacted, by whichever thread finished the last of those, while later pieces are still
// being worked: a piece's new place lies below the next piece's start, and the pieces before it
// have left theirs. Piece k's bytes start at placed[k] after.
template <class CanCut, class Prepare, class Compact>
std::size_t compact_in_pieces(char* text, std::size_t size, const CanCut& can_cut, const Prepare& prepare,
                              const Compact& compact, std::vector<std::size_t>& placed) {
  const std::size_t pieces = reader_threads::Pieces(size);
  if (pieces <= 1) {
    prepare(std::size_t(1));
    placed.assign(1, 0);
    return compact(std::size_t(0), text, size);
  }
  std::vector<std::size_t> from{0};
  for (std::size_t k = 1; k < pieces; ++k) {
    std::size_t j = std::max(size / pieces * k, from.back() + 1);
    while (j < size && !can_cut(j)) ++j;
    if (j >= size) break;
    from.push_back(j);
  }
  from.push_back(size);
  const std::size_t count = from.size() - 1;
  std::vector<std::size_t> length(count);
  std::vector<char> compacted(count, 0);
  placed.assign(count, 0);
  std::mutex mutex;
  std::size_t next = 0, out = 0;  // the next piece to move and where it goes, under the mutex
  prepare(count);
  reader_threads::ParallelFor(count, [&](std::size_t k) {
    const std::size_t kept = compact(k, text + from[k], from[k + 1] - from[k]);
    std::unique_lock<std::mutex> lock(mutex);
    length[k] = kept;
    compacted[k] = 1;
    if (k != next) return;  // the thread that moves the piece before moves this one too
    while (next < count && compacted[next]) {
      const std::size_t j = next, to = out;
      lock.unlock();
      if (to != from[j]) std::memmove(text + to, text + from[j], length[j]);
      lock.lock();
      placed[j] = to;
      out = to + length[j];
      ++next;
    }
  });
  return out;
}

// Every space taken out in one pass, a word at a time: a word's kept bytes are stored at once
// (joined around the spaces in one store when they are one run, as an indent is). The output never
// runs ahead of the input, so each store lands on bytes already read.
std::size_t remove_spaces(char* text, std::size_t size) {
  constexpr std::uint64_t kSpaces = byte_words::kOnes * std::uint64_t(' ');
  std::size_t i = 0, out = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t w = Eight(text + i);
    out += store_without(text + out, w, zero_bytes(w ^ kSpaces));
  }
  for (; i < size; ++i)
    if (text[i] != ' ') text[out++] = text[i];
  return out;
}

// Whether any of the block of bytes from p is x, y or z: a plain loop that the compiler makes a
// few vector compares.
constexpr std::size_t kCommentBlock = 32;
bool holds_any(const char* p, char x, char y, char z) {
  unsigned char hit = 0;
  for (std::size_t k = 0; k < kCommentBlock; ++k) hit |= (p[k] == x) | (p[k] == y) | (p[k] == z);
  return hit != 0;
}

// Comments taken out in one pass, a block at a time where it holds nothing that changes what is
// kept: outside strings and comments, no comment sign or quote; in a string, no quote or line
// end; in a comment, no line end. A block that holds one is gone through byte by byte.
std::size_t remove_comments(char* text, std::size_t size) {
  std::size_t i = 0, out = 0;
  bool quoted = false, comment = false;
  while (i < size) {
    if (comment) {
      while (i + kCommentBlock <= size && !holds_any(text + i, '\n', '\r', '\r')) i += kCommentBlock;
    } else {
      for (; i + kCommentBlock <= size; i += kCommentBlock, out += kCommentBlock) {
        if (quoted ? holds_any(text + i, '"', '\n', '\r') : holds_any(text + i, '/', '#', '"')) break;
        if (out != i) std::memmove(text + out, text + i, kCommentBlock);
      }
    }
    for (const std::size_t end = std::min(size, i + kCommentBlock); i < end; ++i) {
      const char c = text[i];
      if (c == '\n' || c == '\r') {
        quoted = comment = false;
      } else if (comment) {
        continue;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == '#' || (c == '/' && i + 1 < size && text[i + 1] == '/'))) {
        comment = true;
        continue;
      }
      text[out++] = c;
    }
  }
  return out;
}

}  // namespace

// A piece cut where two kept bytes meet starts as the whole text would with a kept byte before
// it, and no run of blanks reaches past its end, so each comes out as it would in the whole.
namespace {

std::size_t normalise(char* text, std::size_t size, TextStops* stops) {
  const auto kept = [&](std::size_t j) { return static_cast<unsigned char>(text[j]) > 32; };
  std::vector<PieceStops> pieces;
  std::vector<std::size_t> placed;
  const std::size_t length = compact_in_pieces(
      text, size, [&](std::size_t j) { return kept(j - 1) && kept(j); },
      [&](std::size_t count) {
        // An eighth of the text's length, shared among the pieces.
        if (stops) pieces.assign(count, PieceStops{{}, size / 8 / count + 64, false});
      },
      [&](std::size_t k, char* piece, std::size_t piece_size) {
        return normalise_piece(piece, piece_size, stops ? &pieces[k] : nullptr);
      },
      placed);
  if (!stops) return length;
  stops->base = text;
  stops->at.clear();
  stops->kept = std::none_of(pieces.begin(), pieces.end(), [](const PieceStops& p) { return p.dropped; });
  if (!stops->kept) return length;
  std::size_t total = 0;
  for (const PieceStops& p : pieces) total += p.at.size();
  stops->at.reserve(total);
  for (std::size_t k = 0; k < pieces.size(); ++k)
    for (const std::size_t j : pieces[k].at) stops->at.push_back(placed[k] + j);
  return length;
}

}  // namespace

std::size_t NormaliseInPlace(char* text, std::size_t size) { return normalise(text, size, nullptr); }

std::size_t NormaliseInPlace(char* text, std::size_t size, TextStops& stops) { return normalise(text, size, &stops); }

// A line starts outside any comment and string, so pieces cut at line starts come out as they
// would in the whole.
std::size_t RemoveCommentsInPlace(char* text, std::size_t size) {
  std::vector<std::size_t> placed;
  return compact_in_pieces(
      text, size, [&](std::size_t j) { return text[j - 1] == '\n'; }, [](std::size_t) {},
      [](std::size_t, char* piece, std::size_t piece_size) { return remove_comments(piece, piece_size); }, placed);
}

std::size_t RemoveSpacesInPlace(char* text, std::size_t size) {
  std::vector<std::size_t> placed;
  return compact_in_pieces(
      text, size, [](std::size_t) { return true; }, [](std::size_t) {},
      [](std::size_t, char* piece, std::size_t piece_size) { return remove_spaces(piece, piece_size); }, placed);
}

namespace {

// The braces and quotes of a view into a text, in order: taken from the places noted for the
// text when they were kept, else looked for.
class StopWalk {
 public:
  StopWalk(std::string_view text, const TextStops* stops) : text_(text) {
    if (!stops || !stops->kept || text.empty()) return;
    from_ = std::size_t(text.data() - stops->base);
    it_ = std::lower_bound(stops->at.begin(), stops->at.end(), from_);
    end_ = stops->at.end();
    noted_ = true;
  }
  // The index in the view of the next one, or the view's size when none is left.
  std::size_t Next() {
    if (!noted_) {
      const std::size_t i = next_stop(text_, look_);
      look_ = i + 1;
      return i;
    }
    if (it_ == end_ || *it_ - from_ >= text_.size()) return text_.size();
    return *it_++ - from_;
  }

 private:
  std::string_view text_;
  std::size_t look_ = 0, from_ = 0;
  std::vector<std::size_t>::const_iterator it_, end_;
  bool noted_ = false;
};

int matching_brace(std::string_view text, const TextStops* stops) {
  int depth = 1;
  bool quoted = false;
  StopWalk walk(text, stops);
  for (std::size_t i = walk.Next(); i < text.size(); i = walk.Next()) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return int(i);
  }
  return -1;
}

}  // namespace

int MatchingBrace(std::string_view text) { return matching_brace(text, nullptr); }

namespace {

// FirstLetter of the text's bytes from from up to to (the bytes around them still looked at).
int first_letter(std::string_view text, std::size_t from, std::size_t to) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Every letter has bit 6 set and the digits and marks of the number lists do not, so eight
  // bytes without it go by at once.
  constexpr std::uint64_t kLetterBits = 0xC0C0C0C0C0C0C0C0u;
  for (std::size_t i = from; i < to; ++i) {
    while (i + 8 <= to && (Eight(text.data() + i) & kLetterBits) == 0) i += 8;
    if (i >= to) break;
    const char c = text[i];
    if (!kBytes.letter[static_cast<unsigned char>(c)]) continue;
    const bool exponent = (c == 'e' || c == 'E') && i > 0 && (digit(text[i - 1]) || text[i - 1] == '.') &&
                          i + 1 < text.size() && (digit(text[i + 1]) || text[i + 1] == '-' || text[i + 1] == '+');
    if (!exponent) return int(i);
  }
  return -1;
}

// The same, a long text looked through in pieces on several threads with on_threads: the first
// piece that holds one gives it.
int first_letter(std::string_view text, bool on_threads) {
  const std::size_t pieces = on_threads ? reader_threads::Pieces(text.size()) : 1;
  if (pieces <= 1) return first_letter(text, 0, text.size());
  std::vector<int> found(pieces, -1);
  reader_threads::ParallelFor(pieces, [&](std::size_t k) {
    found[k] = first_letter(text, text.size() * k / pieces, text.size() * (k + 1) / pieces);
  });
  for (const int at : found)
    if (at >= 0) return at;
  return -1;
}

}  // namespace

int FirstLetter(std::string_view text) { return first_letter(text, 0, text.size()); }

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The first "{" or "}" of text outside double quotes.
std::size_t next_brace(std::string_view text, const TextStops* stops) {
  bool quoted = false;
  StopWalk walk(text, stops);
  for (std::size_t i = walk.Next(); i < text.size(); i = walk.Next()) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && (text[i] == '{' || text[i] == '}')) return i;
  }
  return std::string_view::npos;
}

// A level's text read into templates under parent; the bodies of frames, meshes and material lists
// wait on the work list, so that nesting costs no stack.
struct Pending {
  XNode* parent;
  std::string_view text;
  int depth;
};

void read_level(const Pending& level, std::vector<Pending>& work, const TextStops* stops, bool on_threads) {
  std::string_view text = level.text;
  while (!text.empty()) {
    const std::size_t brace = next_brace(text, stops);
    if (brace == std::string_view::npos) return;  // text after the last template
    if (text[brace] == '}') {                     // a brace that closes nothing
      text.remove_prefix(brace + 1);
      continue;
    }
    const std::string_view header = trim(text.substr(0, brace));
    std::string_view rest = text.substr(brace + 1);
    const int close = matching_brace(rest, stops);
    const std::string_view body = close < 0 ? rest : rest.substr(0, std::size_t(close));
    text = close < 0 ? std::string_view() : rest.substr(std::size_t(close) + 1);

    auto node = std::make_unique<XNode>();
    const std::size_t space = header.find(' ');
    node->type = lower(std::string(header.substr(0, space)));
    if (space != std::string_view::npos) {
      const std::string_view after = header.substr(space + 1);
      node->name = std::string(after.substr(0, after.find(' ')));
    }
    const bool nests = node->type == "frame" || node->type == "mesh";
    const bool list = node->type == "meshmateriallist";
    const int k = (nests || list) && level.depth < kMaxDepth ? first_letter(body, on_threads) : -1;
    node->data = nests && k >= 0 ? body.substr(0, std::size_t(k)) : body;
    if (k >= 0) work.push_back({node.get(), body.substr(std::size_t(k)), level.depth + 1});
    level.parent->children.push_back(std::move(node));
  }
}

std::unique_ptr<XNode> parse(std::string_view text, const TextStops* stops, bool on_threads) {
  auto root = std::make_unique<XNode>();
  std::vector<Pending> work{{root.get(), trim(text), 0}};
  while (!work.empty()) {
    const Pending level = work.back();
    work.pop_back();
    read_level(level, work, stops, on_threads);
  }
  return root;
}

}  // namespace

std::unique_ptr<XNode> ParseXNodes(std::string_view text) { return parse(text, nullptr, false); }

std::unique_ptr<XNode> ParseXNodes(std::string_view text, const TextStops& stops, bool on_threads) {
  return parse(text, &stops, on_threads);
}

namespace {

void find_into(XNode* node, const std::string& type, bool nested, std::vector<XNode*>& out) {
  if (node->type == type) out.push_back(node);
  if (nested && type != "mesh" && node->type == "mesh") return;
  for (const auto& child : node->children) find_into(child.get(), type, true, out);
}

}  // namespace

std::vector<XNode*> FindXNodes(XNode* start, const std::string& type, bool nested) {
  std::vector<XNode*> out;
  if (start) find_into(start, type, nested, out);
  return out;
}

}  // namespace xfile

// Byte-string helpers.
#include "engine/core/scene/string_functions.h"

// substr stops at the end of the string, so an n past the length returns all of s.
std::string Left(const std::string& s, int n) {
  if (n < 1) return "";
  return s.substr(0, static_cast<size_t>(n));
}

// Here an n past the length returns an empty string, unlike Left; the test also keeps the unsigned
// subtraction below from wrapping.
std::string Right(const std::string& s, int n) {
  if (n < 1 || static_cast<size_t>(n) > s.size()) return "";
  return s.substr(s.size() - static_cast<size_t>(n));
}

// pos counts from 1, and an n of 0 or less takes the rest: Mid("hello", 2, 3) is "ell",
// Mid("hello", 2, 0) is "ello".
std::string Mid(const std::string& s, int pos, int n) {
  if (pos < 1) pos = 1;
  size_t start = static_cast<size_t>(pos - 1);
  if (start >= s.size()) return "";
  return n <= 0 ? s.substr(start) : s.substr(start, static_cast<size_t>(n));
}

// A 1-based result passed back as the 0-based start resumes just after the match's first byte: in
// "a,b,c" a comma is found at 2, then from 2 at 4.
int Instr(const std::string& s, const std::string& sub, int start) {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) > s.size()) return 0;
  size_t at = s.find(sub, static_cast<size_t>(start));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

int Len(const std::string& s) { return static_cast<int>(s.size()); }

std::string Chr(int n) { return std::string(1, static_cast<char>(n)); }

// Bytes above 127 come out negative: 0xE9 gives -23.
int Asc(const std::string& s) { return s.empty() ? 0 : static_cast<int>(static_cast<signed char>(s[0])); }

std::string Replace(const std::string& s, const std::string& find, const std::string& with) {
  if (find.empty()) return s;
  std::string r = s;
  if (with.find(find) != std::string::npos) {
    // Searching the result again would never end: one pass, left to right.
    std::string out;
    size_t from = 0, at;
    // Inserted text goes to out and is not searched: "aa" with "a" replaced by "ab" gives "abab".
    while ((at = r.find(find, from)) != std::string::npos) {
      out.append(r, from, at - from).append(with);
      from = at + find.size();
    }
    return out.append(r, from, std::string::npos);
  }
  // The text one replacement produces is searched again; the work is bounded all the same.
  const size_t limit = (s.size() + 1) * 1024 + (1u << 20);
  size_t steps = 0;
  // Each search restarts at the front, so "aaaa" with "aa" replaced by "a" shrinks to "a".
  // Reaching limit ends the loop even if matches remain.
  for (size_t at; (at = r.find(find)) != std::string::npos && r.size() <= limit && steps < limit; ++steps)
    r.replace(at, find.size(), with);
  return r;
}

// Empty pieces are kept, so "a,,b" gives three and an empty string gives one.
std::vector<std::string> SplitString(const std::string& s, char ch) {
  std::vector<std::string> pieces;
  size_t from = 0, at;
  while ((at = s.find(ch, from)) != std::string::npos) {
    pieces.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  pieces.push_back(s.substr(from));
  return pieces;
}

// Delimiters are added at the ends where absent, so that each field lies between two: for field 2
// of "a,b,c", t is ",a,b,c,", p is 3, q is 5 and Mid returns "b".
std::string SplitField(const std::string& s, const std::string& delim, int n) {
  if (n < 1 || delim.empty()) return "";
  std::string t = s;
  if (t.compare(0, delim.size(), delim) != 0) t = delim + t;
  if (t.size() < delim.size() || t.compare(t.size() - delim.size(), delim.size(), delim) != 0) t += delim;
  int p = Instr(t, delim, 0);
  for (int i = 1;; ++i) {
    int q = Instr(t, delim, p);
    if (q == 0) return "";
    int start = p + static_cast<int>(delim.size());
    // An empty field is answered here because Mid takes a length of 0 as the whole rest.
    if (i == n) return q == start ? "" : Mid(t, start, q - start);
    p = q;
  }
}

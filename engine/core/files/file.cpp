// The core file helpers over C stdio: opening, resolving resource names, typed little-endian reads
// and writes, positioning and lines.
#include "engine/core/files/file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

// Opens files through C stdio, reads and writes little-endian values on them, and finds the files
// that resource names stand for. A name is tried as given, then by its last part in resource_dir,
// which ReadResourceFile sets; so the model must be opened before the names inside it are
// resolved. One process-wide memo, kept while a LoadScope is alive, holds resolved names, folder
// listings and noted failures. Handles come from ReadFile or WriteFile and go back through
// CloseFile, and the typed calls use the handle's stream without a null check.
std::string File::resource_dir;
long long File::read_opens = 0, File::folder_listings = 0;

namespace {

constexpr int kCR = 13;
constexpr int kLF = 10;

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed at once, so a message is not left in the buffer if the program stops soon after.
  std::fflush(stdout);
}

std::string forward_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Directories, devices and FIFOs are no files to read (a FIFO would block the open), and positions
// are 32-bit, so a file of 2 GiB or more is not opened either.
bool is_readable_file(const std::string& path) {
  std::error_code ec;
  // The error_code overloads report a missing or unreachable path through ec instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size <= static_cast<std::uintmax_t>(INT_MAX);
}

File* open_stream(const std::string& path, const char* mode) {
  std::FILE* stream = std::fopen(path.c_str(), mode);
  if (!stream) return nullptr;
  auto* file = new File;
  file->stream = stream;
  return file;
}

// Reads exactly n bytes, or reports that fewer remained (they are consumed all the same).
bool read_exact(File* file, unsigned char* bytes, std::size_t n) {
  return std::fread(bytes, 1, n, file->stream) == n;
}

// Each byte is widened before its shift, because 0x80 or more shifted by 24 would not fit a signed
// int. Bytes 78 56 34 12 give 0x12345678 on any host byte order.
std::uint32_t le_u32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t read_u32(File* file) {
  unsigned char b[4];
  return read_exact(file, b, 4) ? le_u32(b) : 0;
}

void write_u32(File* file, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, file->stream);
}

// What the load in progress has learnt about its names; emptied when its outermost scope ends.
struct LoadMemo {
  int depth = 0;
  std::unordered_map<std::string, std::string> resource_paths;  // by resource folder and name
  std::unordered_map<std::string, std::vector<std::string>> folders;  // the regular files in each
  std::set<std::pair<int, std::string>> failures;
};

LoadMemo& memo() {
  static LoadMemo m;
  return m;
}

std::vector<std::string> list_regular_files(const std::string& folder) {
  ++File::folder_listings;
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // A separate error code, so an entry whose type can't be read is skipped without ending the
    // walk.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) names.push_back(it->path().filename().string());
  }
  return names;
}

// The folder's regular files, listed once per load while a scope is alive.
const std::vector<std::string>& regular_files(const std::string& folder, std::vector<std::string>& unscoped) {
  LoadMemo& m = memo();
  // The caller lends the unscoped vector so that the returned reference outlives this call. Within
  // a scope the reference points into the memo and holds until the outermost scope ends; files
  // created after the listing are not seen.
  if (m.depth == 0) return unscoped = list_regular_files(folder);
  auto found = m.folders.find(folder);
  if (found == m.folders.end()) found = m.folders.emplace(folder, list_regular_files(folder)).first;
  return found->second;
}

}  // namespace

File::LoadScope::LoadScope() { ++memo().depth; }

File::LoadScope::~LoadScope() {
  LoadMemo& m = memo();
  // With two nested scopes the inner end takes depth from 2 to 1 and keeps the memo; the outer end
  // reaches 0 and clears it.
  if (--m.depth > 0) return;
  m.resource_paths.clear();
  m.folders.clear();
  m.failures.clear();
}

bool File::LoadScope::Active() { return memo().depth > 0; }

bool File::LoadScope::Failed(int road, const std::string& key) {
  return Active() && memo().failures.count({road, key}) > 0;
}

void File::LoadScope::NoteFailure(int road, const std::string& key) {
  if (Active()) memo().failures.emplace(road, key);
}

File* File::ReadResourceFile(std::string path) {
  path = forward_slashes(path);
  const std::size_t slash = path.find_last_of('/');
  // A path with no slash leaves the folder of the earlier model in place; "models/car/body.x" sets
  // "models/car".
  if (slash != std::string::npos) resource_dir = path.substr(0, slash);
  if (path.empty()) report("Error: No Filename: " + path);
  File* file = ReadFile(path);
  if (!file) report("Error: Can't Find Resource File: " + path);
  return file;
}

File* File::ReadFile(const std::string& path) {
  // Checked before the open, since fopen itself can succeed on a directory on some platforms.
  if (!is_readable_file(path)) return nullptr;
  File* file = open_stream(path, "rb");
  // Counts successful opens only, including the brief probes FindResourceFile makes.
  if (file) ++read_opens;
  return file;
}

File* File::WriteFile(const std::string& path) {
  File* file = open_stream(path, "wb");
  if (!file) report("Error: Can't Write File '" + path + "'");
  return file;
}

std::string File::MatchCase(const std::string& path) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_regular_file(path, ec)) return path;
  // Only the last part is matched without case; the folder must already be spelled as it is on
  // disk.
  const std::string p = forward_slashes(path);
  const std::size_t slash = p.find_last_of('/');
  // The folder with its closing "/" ("" for the current folder).
  const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  if (leaf.empty()) return path;
  // Plain ASCII folding, independent of the locale; bytes outside A to Z must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  const auto same = [&](const std::string& a) {
    return a.size() == leaf.size() &&
           std::equal(a.begin(), a.end(), leaf.begin(), [&](char x, char y) { return lower(x) == lower(y); });
  };
  std::string best;
  std::vector<std::string> unscoped;
  // Directory order is unspecified, so the smallest name in byte order wins. For "Wall.png" with
  // both "wall.png" and "WALL.png" present, the result is "WALL.png".
  for (const std::string& name : regular_files(folder, unscoped))
    if (same(name) && (best.empty() || name < best)) best = name;
  if (best.empty()) return path;
  return folder + best;
}

std::string File::ResourceFilePath(std::string name) {
  LoadMemo& m = memo();
  if (m.depth == 0) return resolve_resource(name);
  // The folder is part of the key because the same name can resolve differently once resource_dir
  // changes. The newline keeps folder and name apart, so "a" with "bc" differs from "ab" with "c".
  const std::string key = resource_dir + '\n' + name;
  auto found = m.resource_paths.find(key);
  if (found == m.resource_paths.end()) return m.resource_paths.emplace(key, resolve_resource(name)).first->second;
  // An empty entry is a remembered miss. resolve_resource reported it the first time, so repeating
  // the message here gives one message per failed call.
  if (found->second.empty()) report_missing_resource(name);
  return found->second;
}

std::string File::FindResourceFile(std::string name) {
  name = MatchCase(forward_slashes(name));
  // Opening proves the file can be read, not just that it exists; the handle is closed again and
  // only the path is returned.
  if (File* file = ReadFile(name)) {
    CloseFile(file);
    return name;
  }
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept. With resource_dir
  // "models/car", "C:\art\wheel.png" becomes "models/car/wheel.png".
  std::string candidate = name.substr(name.find_last_of('/') + 1);
  if (!resource_dir.empty()) candidate = resource_dir + "/" + candidate;
  candidate = MatchCase(candidate);
  if (File* file = ReadFile(candidate)) {
    CloseFile(file);
    return candidate;
  }
  return "";
}

std::string File::resolve_resource(std::string name) {
  const std::string found = FindResourceFile(name);
  if (found.empty()) report_missing_resource(name);
  return found;
}

void File::report_missing_resource(const std::string& name) {
  const std::string bare = forward_slashes(name).substr(forward_slashes(name).find_last_of('/') + 1);
  report("Error: Can't Find Resource File Path '" + (resource_dir.empty() ? bare : resource_dir + "/" + bare) + "'");
}

void File::CloseFile(File* file) {
  if (!file) return;
  // fclose also writes out buffered data, so a written file is complete only after this call.
  if (file->stream) std::fclose(file->stream);
  delete file;
}

int File::ReadByte(File* file) {
  unsigned char b = 0;
  return read_exact(file, &b, 1) ? b : 0;
}

int File::ReadShort(File* file) {
  unsigned char b[2];
  if (!read_exact(file, b, 2)) return 0;
  // Zero-extended, so bytes FF FF give 65535, not -1; a caller wanting a signed value must convert
  // it.
  return b[0] | b[1] << 8;
}

int File::ReadInt(File* file) { return static_cast<int>(read_u32(file)); }

int File::ReadLong(File* file) {
  unsigned char b[8];
  // All eight bytes must be present, though the upper four are dropped.
  return read_exact(file, b, 8) ? static_cast<int>(le_u32(b)) : 0;
}

float File::ReadFloat(File* file) {
  const std::uint32_t bits = read_u32(file);
  float value = 0;
  // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string File::ReadString(File* file) {
  const int length = ReadInt(file);
  const long long remaining = static_cast<long long>(FileSize(file)) - FilePos(file);
  // Checked before allocating, so a corrupt length can't ask for a huge buffer.
  if (length <= 0 || length > remaining) return "";
  std::string text(static_cast<std::size_t>(length), '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file->stream));
  // The position has moved past all n bytes even when the text is cut: length 5 with "ab", NUL,
  // "cd" returns "ab" and consumes 9 bytes in all.
  return text.substr(0, text.find('\0'));
}

std::string File::ReadLine(File* file) {
  std::string line;
  int c = 0;
  // c is an int so that EOF stays distinct from byte 255.
  while ((c = std::fgetc(file->stream)) != EOF && c != kCR && c != kLF) {
    if (c != 0) line.push_back(static_cast<char>(c));
  }
  if (c == EOF) return line;
  const int next = std::fgetc(file->stream);
  // The look-ahead byte belongs to the next line unless it is a line end. In "a" CR LF "b" the LF
  // is dropped; in "a" LF "b" the "b" is put back.
  if (next != kCR && next != kLF && next != EOF) std::ungetc(next, file->stream);
  return line;
}

bool File::ReadAll(File* file, std::unique_ptr<std::uint8_t[]>& bytes, std::size_t& size) {
  const int n = FileSize(file);
  // Set before anything can fail, so size is non-zero only after a complete read.
  size = 0;
  if (n < 0) return false;
  bytes.reset(new std::uint8_t[std::size_t(n) + 1]);  // one spare byte, so an empty file has a buffer
  // Starts from the beginning wherever the caller had left the position.
  SeekFile(file, 0);
  if (n > 0 && ReadBlock(file, bytes.get(), 1, n) != n) return false;
  size = std::size_t(n);
  return true;
}

int File::ReadBlock(File* file, void* buffer, int size, int count) {
  // Rejects negative values before the casts to size_t would turn them into huge counts.
  if (!buffer || size <= 0 || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, static_cast<std::size_t>(size), static_cast<std::size_t>(count),
                                     file->stream));
}

void File::WriteByte(File* file, int value) { std::fputc(value & 0xFF, file->stream); }

void File::WriteShort(File* file, int value) {
  // Higher bits are dropped: 70000 is 0x11170, so 70 11 is written and ReadShort gives 4464.
  const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
  std::fwrite(b, 1, 2, file->stream);
}

void File::WriteInt(File* file, int value) { write_u32(file, static_cast<std::uint32_t>(value)); }

void File::WriteLong(File* file, int value) {
  WriteInt(file, value);
  WriteInt(file, 0);
}

void File::WriteFloat(File* file, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  write_u32(file, bits);
}

void File::WriteString(File* file, const std::string& text) {
  // ReadString expects a 32-bit length first, so a caller pairing the two must write that length
  // itself.
  const std::size_t n = text.find('\0');
  std::fwrite(text.data(), 1, n == std::string::npos ? text.size() : n, file->stream);
}

void File::WriteLine(File* file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file->stream);
  const unsigned char end[2] = {kCR, kLF};
  std::fwrite(end, 1, 2, file->stream);
}

void File::SeekFile(File* file, int offset) { std::fseek(file->stream, offset, SEEK_SET); }

int File::FilePos(File* file) { return static_cast<int>(std::ftell(file->stream)); }

int File::Eof(File* file) {
  const long pos = std::ftell(file->stream);
  // The end-of-file flag is set only by a read that fails, so one byte is tried. The flag must be
  // fetched before the seek back, because fseek clears it.
  std::fgetc(file->stream);
  const int at_end = std::feof(file->stream) ? 1 : 0;
  std::fseek(file->stream, pos, SEEK_SET);
  return at_end;
}

int File::FileSize(File* file) {
  const long pos = std::ftell(file->stream);
  std::fseek(file->stream, 0, SEEK_END);
  const long size = std::ftell(file->stream);
  // Puts the position back, which ReadString relies on when it works out the bytes remaining.
  std::fseek(file->stream, pos, SEEK_SET);
  return static_cast<int>(size);
}

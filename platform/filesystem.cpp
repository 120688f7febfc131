// File-system queries on POSIX.
#include "platform/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Position of the last slash of either kind, or npos; the four path functions below all split
// here.
std::size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

std::string CurrentDir() {
  std::error_code ec;
  // The error-code overload reports a failure, such as a deleted directory, without throwing.
  std::string dir = std::filesystem::current_path(ec).string();
  return ec ? std::string() : dir;
}

bool ChangeDir(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

int FileType(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link counts as what it points to and a dangling one as
  // nothing.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return FILETYPE_NONE;
  if (S_ISREG(st.st_mode)) return FILETYPE_FILE;
  if (S_ISDIR(st.st_mode)) return FILETYPE_DIR;
  return FILETYPE_NONE;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::string ExtractDir(std::string_view path) {
  std::size_t sep = last_separator(path);
  if (sep == std::string_view::npos) return {};
  // A separator at the very start is the root itself and is kept: "/a.png" gives "/", not an empty
  // string.
  if (sep == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, sep));
}

std::string StripDir(std::string_view path) {
  std::size_t sep = last_separator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractExt(std::string_view path) {
  std::size_t sep = last_separator(path);
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = path.find_last_of('.');
  // A dot before the file name belongs to a directory: in "maps.old/wall" the dot is at 4 and the
  // name starts at 9, so there is no extension.
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(path.substr(dot + 1));
}

std::string StripExt(std::string_view path) {
  std::size_t sep = last_separator(path);
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  std::size_t dot = path.find_last_of('.');
  // The same test as in ExtractExt; without it "maps.old/wall" would be cut to "maps".
  if (dot == std::string_view::npos || dot < start) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string AppDir() {
  std::error_code ec;
  // Linux keeps a link to the running executable here; where it can't be read, the current
  // directory stands in.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? CurrentDir() : exe.parent_path().string();
}

}  // namespace platform

// The file system: the current directory, the kind and size of a file, and the parts of a path.
// Paths split at "/" and at "\" alike, since model files name their textures with either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum FileKind { FILETYPE_NONE = 0, FILETYPE_FILE = 1, FILETYPE_DIR = 2 };

// The absolute current directory, without a trailing slash (but "/" for the root).
std::string CurrentDir();
// Makes path the current directory; false when it cannot.
bool ChangeDir(const std::string& path);
// FILETYPE_FILE for a regular file, FILETYPE_DIR for a directory, FILETYPE_NONE for anything else.
int FileType(const std::string& path);
// Size in bytes of a regular file, -1 when there is none.
std::int64_t FileSize(const std::string& path);

// The directory part: everything before the last separator ("" when there is none; "/" for a file in
// the root).
std::string ExtractDir(std::string_view path);
// The file-name part: everything after the last separator.
std::string StripDir(std::string_view path);
// The extension: the text after the last "." of the file-name part ("" when it has none).
std::string ExtractExt(std::string_view path);
// The path without its extension and its dot.
std::string StripExt(std::string_view path);

// The directory of the running program.
std::string AppDir();

}  // namespace platform

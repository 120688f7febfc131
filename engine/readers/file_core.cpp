// The core file helpers: opening, whole reads and positions; the typed reads come with the rest of
// the helpers.
#include "engine/readers/file_core.h"

#include <algorithm>

// Wraps C stdio streams in heap-allocated File objects, each owning its stream until CloseFile
// closes it and deletes the object. ReadResourceFile tidies the path and records its directory,
// then leaves the opening to ReadFile. The reads and queries use the stream unchecked, so they
// need a successfully opened File; CloseFile alone accepts null.
std::string File::resource_dir;

File* File::ReadResourceFile(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::size_t slash = path.find_last_of('/');
  // "models\car.b3d" has become "models/car.b3d" by now and stores "models".
  if (slash != std::string::npos) resource_dir = path.substr(0, slash);
  if (path.empty()) {
    std::printf("Error: No Filename: %s\n", path.c_str());
    std::fflush(stdout);
  }
  File* file = ReadFile(path);
  if (!file) {
    std::printf("Error: Can't Find Resource File: %s\n", path.c_str());
    std::fflush(stdout);
  }
  return file;
}

File* File::ReadFile(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return nullptr;
  File* file = new File;
  file->stream = stream;
  return file;
}

int File::ReadByte(File* file) {
  const int c = std::fgetc(file->stream);
  // The end of the file also reads as 0, so only Eof tells it from a zero byte.
  return c == EOF ? 0 : c;
}

int File::ReadBlock(File* file, void* buffer, std::size_t size, std::size_t count) {
  return static_cast<int>(std::fread(buffer, size, count, file->stream));
}

int File::Eof(File* file) {
  const long pos = std::ftell(file->stream);
  // The end flag is set only by a read that hits the end, so one byte is tried; the seek below
  // takes it back and clears the flag.
  std::fgetc(file->stream);
  const int at_end = std::feof(file->stream) ? 1 : 0;
  std::fseek(file->stream, pos, SEEK_SET);
  return at_end;
}

int File::FileSize(File* file) {
  const long pos = std::ftell(file->stream);
  std::fseek(file->stream, 0, SEEK_END);
  const long size = std::ftell(file->stream);
  std::fseek(file->stream, pos, SEEK_SET);
  return static_cast<int>(size);
}

void File::CloseFile(File* file) {
  if (!file) return;
  if (file->stream) std::fclose(file->stream);
  delete file;
}

std::string File::ResourceFilePath(std::string) { return ""; }

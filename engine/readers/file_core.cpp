// The core file helpers: their lifetime now; opening and reading come with the reader code.
#include "engine/readers/file_core.h"

std::string File::resource_dir;

File* File::ReadFile(const std::string&) { return nullptr; }

int File::ReadByte(File*) { return 0; }

// Reports the end so that a read loop over a file that could not be read stops at once.
int File::Eof(File*) { return 1; }

void File::CloseFile(File* file) {
  if (!file) return;
  if (file->stream) std::fclose(file->stream);
  delete file;
}

std::string File::ResourceFilePath(std::string) { return ""; }

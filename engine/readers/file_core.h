// File: the core's file reader used by its model readers, texture loading and shader sources,
// with the remembered resource directory that texture names in a model fall back to.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class File {
 public:
  std::FILE* stream = nullptr;

  // The directory of the last model file opened as a resource.
  static std::string resource_dir;

  // Opens path ("\" read as "/") for reading bytes and remembers its directory as the resource
  // directory; prints a message and gives null when it cannot be opened.
  static File* ReadResourceFile(std::string path);
  // Opens path for reading bytes; null when it cannot be opened (no message).
  static File* ReadFile(const std::string& path);
  // The next byte, 0 to 255.
  static int ReadByte(File* file);
  // Reads up to count items of size bytes into buffer; the number of whole items read.
  static int ReadBlock(File* file, void* buffer, std::size_t size, std::size_t count);
  // Non-zero at the end of the file; the position is unchanged.
  static int Eof(File* file);
  // The size in bytes; the position is unchanged.
  static int FileSize(File* file);
  // Closes the file and frees the handle.
  static void CloseFile(File* file);
  // The readable path for name (the name itself, else its last part in the resource directory),
  // or "" when nothing opens.
  static std::string ResourceFilePath(std::string name);
};

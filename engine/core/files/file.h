// File: the core's file handle for its model readers, image, texture and shader-source loading, with
// little-endian typed reads and writes, and the remembered folder that resource names fall back to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class File {
 public:
  std::FILE* stream = nullptr;

  // One model load: while a scope is alive (scopes nest, the outermost holds), what each name
  // resolved to, each folder's listing and each file that failed as a texture are remembered, so
  // that a model naming one file many times looks it up, opens it and decodes it once.
  class LoadScope {
   public:
    LoadScope();
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
    // Whether a scope is alive.
    static bool Active();
    // Whether this load already failed to make a texture of key on the given road (the core's
    // loader is road 0, the object layer's 1); always false outside a scope.
    static bool Failed(int road, const std::string& key);
    // Remembers the failure for the rest of the load; nothing outside a scope.
    static void NoteFailure(int road, const std::string& key);
  };

  // Files opened for reading by ReadFile, and folders listed to match a name's case, since the
  // program began.
  static long long read_opens, folder_listings;

  // The folder of the last model opened with ReadResourceFile; empty at start, never cleared.
  static std::string resource_dir;

  // Turns "\" into "/", remembers the path's folder (before the open is tried), then opens it for
  // reading; null with a message on standard output when it does not open.
  static File* ReadResourceFile(std::string path);
  // Opens path for reading bytes; null when it is no regular file or cannot be opened (no message).
  static File* ReadFile(const std::string& path);
  // Creates or truncates path for writing bytes; null with a message when it cannot be opened.
  static File* WriteFile(const std::string& path);
  // The readable path for name (the name itself, else its last part in the resource folder, each
  // also in another case by MatchCase), or "" with a message when neither is a regular file that
  // opens.
  static std::string ResourceFilePath(std::string name);
  // The same lookup without the message and without the load's memory of earlier lookups.
  static std::string FindResourceFile(std::string name);
  // path when it names a regular file; else a regular file in the same folder whose name differs
  // from path's last part only in the case of A to Z (the first by name when several do); else
  // path unchanged.
  static std::string MatchCase(const std::string& path);
  // Closes the file and frees the handle.
  static void CloseFile(File* file);

  // Typed reads, little-endian. A read that finds fewer bytes than its width returns 0 (the bytes it
  // found are consumed), so a reader past the end sees zeros, never undefined values.
  // The next byte, 0 to 255.
  static int ReadByte(File* file);
  // Two bytes, 0 to 65535.
  static int ReadShort(File* file);
  static int ReadInt(File* file);
  // Eight bytes, of which the first four are the value.
  static int ReadLong(File* file);
  static float ReadFloat(File* file);
  // A 32-bit length n, then n bytes, cut at the first NUL. A negative n, or one past the bytes that
  // remain, gives "" with only the length consumed.
  static std::string ReadString(File* file);
  // One line up to CR or LF; a second line-end byte straight after is consumed with it; NULs are
  // dropped. "" at the end of the file.
  static std::string ReadLine(File* file);
  // The whole file's bytes in a buffer that is not cleared before the read (size bytes); false when
  // it cannot all be read (a folder opens, but reads nothing). The position ends at the end.
  static bool ReadAll(File* file, std::unique_ptr<std::uint8_t[]>& bytes, std::size_t& size);
  // Reads up to count items of size bytes into buffer, which must hold size * count bytes; the
  // number of whole items read.
  static int ReadBlock(File* file, void* buffer, int size, int count);

  // The low 8 bits.
  static void WriteByte(File* file, int value);
  // The low 16 bits.
  static void WriteShort(File* file, int value);
  static void WriteInt(File* file, int value);
  // The value's four bytes, then four zero bytes.
  static void WriteLong(File* file, int value);
  static void WriteFloat(File* file, float value);
  // The characters up to the first NUL; no length, no terminator.
  static void WriteString(File* file, const std::string& text);
  // Every byte of text, then CR LF.
  static void WriteLine(File* file, const std::string& text);

  // Moves to offset bytes from the start.
  static void SeekFile(File* file, int offset);
  static int FilePos(File* file);
  // Non-zero when no byte lies at the position; the position is unchanged.
  static int Eof(File* file);
  // The size in bytes; the position is unchanged.
  static int FileSize(File* file);

 private:
  static std::string resolve_resource(std::string name);
  // The message a resolution that failed gave, given again when the load remembers the failure.
  static void report_missing_resource(const std::string& name);
};

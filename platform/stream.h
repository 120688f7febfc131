// Streams: byte streams over files and memory, with typed reads and writes in little-endian order.
// A typed read that runs past the end throws StreamReadException; a failed write StreamWriteException.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class StreamException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StreamReadException : public StreamException {
 public:
  StreamReadException() : StreamException("read past the end of a stream") {}
};

class StreamWriteException : public StreamException {
 public:
  StreamWriteException() : StreamException("write to a stream failed") {}
};

class Stream {
 public:
  virtual ~Stream() = default;

  // Raw transfer: the number of bytes moved, which may be fewer than asked (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Pos() const = 0;
  virtual std::int64_t Size() const = 0;
  // Moves to pos (clamped to 0 ... Size()) and returns the new position.
  virtual std::int64_t Seek(std::int64_t pos) = 0;
  virtual void Flush() {}
  virtual void Close() = 0;

  // Whether the position has reached the end; does not move the position.
  bool Eof() const { return Pos() >= Size(); }

  // Exactly count bytes, or StreamReadException / StreamWriteException.
  void ReadBytes(void* buffer, std::int64_t count);
  void WriteBytes(const void* buffer, std::int64_t count);

  std::uint8_t ReadByte();
  std::uint16_t ReadShort();
  std::int32_t ReadInt();
  std::int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  // count bytes as characters.
  std::string ReadString(std::int64_t count);
  // Up to the next line feed or the end, without the line end ("\n" or "\r\n"); "" at the end.
  std::string ReadLine();

  void WriteByte(std::uint8_t value);
  void WriteShort(std::uint16_t value);
  void WriteInt(std::int32_t value);
  void WriteLong(std::int64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteString(std::string_view text);
  // The text and a line feed.
  void WriteLine(std::string_view text);
};

// A stream over an open file.
class FileStream : public Stream {
 public:
  ~FileStream() override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Pos() const override;
  std::int64_t Size() const override;
  std::int64_t Seek(std::int64_t pos) override;
  void Flush() override;
  void Close() override;

 private:
  friend std::unique_ptr<Stream> OpenStream(const std::string&, bool, bool);
  FileStream(std::FILE* file, bool readable, bool writeable);
  std::FILE* file_;
  bool readable_, writeable_;
  bool last_was_write_ = false;
};

// A stream over memory: its own growing buffer, or a fixed block owned by the caller.
class MemoryStream : public Stream {
 public:
  // An empty stream that grows as it is written.
  MemoryStream();
  // A stream over a copy of data, readable and writeable (writes past the end grow it).
  explicit MemoryStream(std::vector<std::uint8_t> data);
  // A stream over the caller's block of size bytes, which must outlive it; writes stay inside it.
  MemoryStream(void* block, std::int64_t size, bool readable, bool writeable);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Pos() const override { return pos_; }
  std::int64_t Size() const override { return size_; }
  std::int64_t Seek(std::int64_t pos) override;
  void Close() override;

  const std::uint8_t* data() const { return data_; }

 private:
  std::vector<std::uint8_t> own_;
  std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t pos_ = 0;
  bool growable_ = false, readable_ = true, writeable_ = true;
};

// Opens a file stream. Only regular files open (no devices, pipes or folders). Reading only: the file
// must exist. Writing only: the file is created or emptied. Both: the file must exist and is neither
// created nor emptied. Null when the file cannot be opened so.
std::unique_ptr<Stream> OpenStream(const std::string& url, bool readable, bool writeable);
std::unique_ptr<Stream> ReadStream(const std::string& url);
std::unique_ptr<Stream> WriteStream(const std::string& url);

// The largest stream that the whole-stream readers take into memory.
constexpr std::int64_t kMaxStreamBytes = std::int64_t{1} << 30;

// The rest of the stream from its position, read straight into place; StreamReadException when it
// is larger than kMaxStreamBytes.
std::vector<std::uint8_t> ReadAllBytes(Stream& stream);

// An allocator whose value-less construction leaves the storage as it is, so that a vector grown
// by resize is not zero-filled before it is written over.
template <typename T>
struct UninitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <typename U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using RawBytes = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

// ReadAllBytes into storage that is not zero-filled first: for a reader that takes a whole file.
RawBytes ReadAllRawBytes(Stream& stream);
// Copies the rest of from into to in pieces of the given size; returns the bytes copied.
std::int64_t CopyStream(Stream& from, Stream& to, int piece = 4096);

}  // namespace platform

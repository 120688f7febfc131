// File and memory streams; typed values are assembled byte by byte, so the order is little-endian on
// any host.
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

// Typed reads and writes rest on two virtual calls, Read and Write, which may move fewer bytes
// than asked. ReadBytes and WriteBytes turn a short move into an exception, and the typed methods
// go through them. FileStream supplies the pair over stdio, MemoryStream over its own vector or a
// caller's block; both return 0 instead of throwing when the stream is closed or lacks that
// direction. ReadLine, CopyStream and the whole-stream readers loop on raw Read, so for them the
// end is a normal stop.
void Stream::ReadBytes(void* buffer, std::int64_t count) {
  if (count <= 0) return;
  if (Read(buffer, count) != count) throw StreamReadException();
}

void Stream::WriteBytes(const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  if (Write(buffer, count) != count) throw StreamWriteException();
}

namespace {

template <typename T>
T read_le(Stream& s) {
  std::uint8_t b[sizeof(T)];
  s.ReadBytes(b, sizeof(T));
  std::uint64_t v = 0;
  // Each byte is widened to 64 bits before the shift, since a promoted int could not be shifted by
  // up to 56. The bytes 34 12 (hex) give 0x34 | 0x12 << 8 = 0x1234.
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

template <typename T>
void write_le(Stream& s, T value) {
  std::uint8_t b[sizeof(T)];
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  s.WriteBytes(b, sizeof(T));
}

}  // namespace

std::uint8_t Stream::ReadByte() { return read_le<std::uint8_t>(*this); }
std::uint16_t Stream::ReadShort() { return read_le<std::uint16_t>(*this); }
// Assembled unsigned, then reinterpreted: FF FF FF FF becomes 0xFFFFFFFF and so -1.
std::int32_t Stream::ReadInt() { return static_cast<std::int32_t>(read_le<std::uint32_t>(*this)); }
std::int64_t Stream::ReadLong() { return static_cast<std::int64_t>(read_le<std::uint64_t>(*this)); }
float Stream::ReadFloat() { return std::bit_cast<float>(read_le<std::uint32_t>(*this)); }
double Stream::ReadDouble() { return std::bit_cast<double>(read_le<std::uint64_t>(*this)); }

std::string Stream::ReadString(std::int64_t count) {
  if (count <= 0) return {};
  // A count from a file is not trusted to size an allocation: it must fit in what is left.
  if (count > Size() - Pos()) throw StreamReadException();
  std::string s(static_cast<std::size_t>(count), '\0');
  ReadBytes(s.data(), count);
  return s;
}

std::string Stream::ReadLine() {
  std::string line;
  char c = 0;
  // The end of the stream just ends the loop, so a last line without a line feed is still
  // returned. An empty line and the end both give "", and Eof tells them apart.
  while (Read(&c, 1) == 1) {
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Stream::WriteByte(std::uint8_t value) { write_le(*this, value); }
void Stream::WriteShort(std::uint16_t value) { write_le(*this, value); }
void Stream::WriteInt(std::int32_t value) { write_le(*this, static_cast<std::uint32_t>(value)); }
void Stream::WriteLong(std::int64_t value) { write_le(*this, static_cast<std::uint64_t>(value)); }
void Stream::WriteFloat(float value) { write_le(*this, std::bit_cast<std::uint32_t>(value)); }
void Stream::WriteDouble(double value) { write_le(*this, std::bit_cast<std::uint64_t>(value)); }
void Stream::WriteString(std::string_view text) { WriteBytes(text.data(), static_cast<std::int64_t>(text.size())); }

void Stream::WriteLine(std::string_view text) {
  WriteString(text);
  WriteByte('\n');
}

FileStream::FileStream(std::FILE* file, bool readable, bool writeable)
    : file_(file), readable_(readable), writeable_(writeable) {}

FileStream::~FileStream() { Close(); }

std::int64_t FileStream::Read(void* buffer, std::int64_t count) {
  if (!file_ || !readable_ || count <= 0) return 0;
  // stdio needs a positioning call between a write and a read on the same stream.
  if (last_was_write_) std::fseek(file_, 0, SEEK_CUR);
  last_was_write_ = false;
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t FileStream::Write(const void* buffer, std::int64_t count) {
  if (!file_ || !writeable_ || count <= 0) return 0;
  // The same stdio rule in the other direction; a move of 0 from the current place leaves the
  // position as it was.
  if (!last_was_write_) std::fseek(file_, 0, SEEK_CUR);
  last_was_write_ = true;
  return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t FileStream::Pos() const { return file_ ? static_cast<std::int64_t>(ftello(file_)) : -1; }

std::int64_t FileStream::Size() const {
  if (!file_) return 0;
  // fstat sees only what has reached the descriptor, so bytes still in the stdio buffer are pushed
  // out first to be counted.
  std::fflush(file_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t FileStream::Seek(std::int64_t pos) {
  if (!file_) return -1;
  pos = std::clamp<std::int64_t>(pos, 0, Size());
  fseeko(file_, static_cast<off_t>(pos), SEEK_SET);
  // The seek is itself the positioning call that stdio wants, so a following read needs no other.
  last_was_write_ = false;
  return Pos();
}

void FileStream::Flush() {
  if (file_) std::fflush(file_);
}

void FileStream::Close() {
  if (file_) std::fclose(file_);
  // The null pointer lets the destructor run after an explicit Close without closing the file
  // twice.
  file_ = nullptr;
}

MemoryStream::MemoryStream() : growable_(true) {}

// own_ is declared before data_ and size_, so it is filled first and they describe the moved-in
// buffer; reordering the fields would break this.
MemoryStream::MemoryStream(std::vector<std::uint8_t> data)
    : own_(std::move(data)), data_(own_.data()), size_(static_cast<std::int64_t>(own_.size())), growable_(true) {}

// growable_ stays false, so writes never reallocate. A null block gets size 0, which keeps every
// transfer away from it.
MemoryStream::MemoryStream(void* block, std::int64_t size, bool readable, bool writeable)
    : data_(static_cast<std::uint8_t*>(block)),
      size_(block ? std::max<std::int64_t>(size, 0) : 0),
      readable_(readable),
      writeable_(writeable) {}

std::int64_t MemoryStream::Read(void* buffer, std::int64_t count) {
  if (!readable_ || count <= 0) return 0;
  std::int64_t n = std::min(count, size_ - pos_);
  if (n <= 0) return 0;
  std::memcpy(buffer, data_ + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t MemoryStream::Write(const void* buffer, std::int64_t count) {
  if (!writeable_ || count <= 0) return 0;
  if (growable_ && pos_ + count > size_) {
    // Refusing the whole write returns 0, which WriteBytes reports as an exception.
    if (pos_ + count > kMaxStreamBytes) return 0;
    own_.resize(static_cast<std::size_t>(pos_ + count));
    // resize may move the buffer, so data_ is fetched again; pointers taken earlier from data()
    // may no longer hold.
    data_ = own_.data();
    size_ = pos_ + count;
  }
  // A fixed block cuts the write at its end: size 8, position 6 and count 4 move 2 bytes.
  std::int64_t n = std::min(count, size_ - pos_);
  if (n <= 0) return 0;
  std::memcpy(data_ + pos_, buffer, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t MemoryStream::Seek(std::int64_t pos) {
  pos_ = std::clamp<std::int64_t>(pos, 0, size_);
  return pos_;
}

// Only transfers stop; the contents, position and size remain available.
void MemoryStream::Close() { readable_ = writeable_ = false; }

std::unique_ptr<Stream> OpenStream(const std::string& url, bool readable, bool writeable) {
  if (url.empty() || (!readable && !writeable)) return nullptr;
  int flags = O_CLOEXEC | O_NONBLOCK;  // a FIFO must not block the open; it is refused below
  if (readable && writeable)
    flags |= O_RDWR;
  else if (readable)
    flags |= O_RDONLY;
  else
    flags |= O_WRONLY | O_CREAT;
  int fd = ::open(url.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Emptying waits until the file is known to be a regular one.
  if (writeable && !readable && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the FILE owns the descriptor, and fclose closes both. fdopen does not truncate for
  // "wb", which is why the emptying is done above.
  std::FILE* file = ::fdopen(fd, readable && writeable ? "r+b" : readable ? "rb" : "wb");
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<Stream>(new FileStream(file, readable, writeable));
}

std::unique_ptr<Stream> ReadStream(const std::string& url) { return OpenStream(url, true, false); }
std::unique_ptr<Stream> WriteStream(const std::string& url) { return OpenStream(url, false, true); }

namespace {

template <typename Bytes>
Bytes read_all(Stream& stream) {
  std::int64_t left = stream.Size() - stream.Pos();
  if (left > kMaxStreamBytes) throw StreamReadException();
  // The size the stream gives is read straight into place; anything past it still comes after.
  Bytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
  std::size_t got = 0;
  while (got < bytes.size()) {
    std::int64_t n = stream.Read(bytes.data() + got, static_cast<std::int64_t>(bytes.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  // Read stopped before the promised size, so the shorter result is returned as it is, without an
  // exception.
  if (got < static_cast<std::size_t>(std::max<std::int64_t>(left, 0))) return bytes;
  std::uint8_t piece[4096];
  // Catches a file that grew meanwhile or whose reported size is too small, with the limit checked
  // again for each piece.
  for (;;) {
    std::int64_t n = stream.Read(piece, sizeof(piece));
    if (n <= 0) break;
    if (static_cast<std::int64_t>(bytes.size()) + n > kMaxStreamBytes) throw StreamReadException();
    bytes.insert(bytes.end(), piece, piece + n);
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> ReadAllBytes(Stream& stream) { return read_all<std::vector<std::uint8_t>>(stream); }
RawBytes ReadAllRawBytes(Stream& stream) { return read_all<RawBytes>(stream); }

std::int64_t CopyStream(Stream& from, Stream& to, int piece) {
  if (piece <= 0) piece = 4096;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(piece));
  std::int64_t total = 0;
  for (;;) {
    std::int64_t n = from.Read(buffer.data(), piece);
    if (n <= 0) break;
    // A short write throws here, when from has already moved past this piece. Otherwise 10000
    // bytes go as 4096, 4096 and 1808.
    to.WriteBytes(buffer.data(), n);
    total += n;
  }
  return total;
}

}  // namespace platform

// File and memory streams: little-endian values, reads past the end, lines, and what may be opened.
#include "platform/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/platform/test_dir.h"

namespace {

// Covers streams over memory and over files, which share one interface of typed reads and writes,
// lines, seeking and end checks. Memory tests feed hand-made bytes or read back what they wrote;
// file tests work in a temporary folder and use write_file and read_file, which bypass the
// streams, to set up and check the real content. Reads and writes move one common position, so the
// order of calls in a test matters. A stream being written must be closed or destroyed before
// read_file looks at the file.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, not
// an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Stream, TypedReadsAreLittleEndian) {
  // Bytes written by hand: 0x12 | 0x3412 | 0x78563412 | -2 | 1.5f | -0.25 | 64-bit 0x0102030405060708
  const unsigned char bytes[] = {0x12, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0xFE, 0xFF, 0xFF, 0xFF, 0x00,
                                 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF, 0x08,
                                 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 'B',  'B',  '3',  'D'};
  platform::MemoryStream s(std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
  EXPECT_EQ(s.ReadByte(), 0x12);
  EXPECT_EQ(s.ReadShort(), 0x3412);
  EXPECT_EQ(s.ReadInt(), 0x78563412);
  EXPECT_EQ(s.ReadInt(), -2);
  EXPECT_EQ(s.ReadFloat(), 1.5f);
  EXPECT_EQ(s.ReadDouble(), -0.25);
  EXPECT_EQ(s.ReadLong(), 0x0102030405060708);
  EXPECT_EQ(s.ReadString(4), "BB3D");
  // The values take 1 + 2 + 4 + 4 + 4 + 8 + 8 + 4 = 35 bytes, the whole array, so a read of the
  // wrong width would also fail here.
  EXPECT_TRUE(s.Eof());
}

TEST(Stream, TypedWritesReadBack) {
  platform::MemoryStream s;
  s.WriteByte(200);
  s.WriteShort(0xBEEF);
  s.WriteInt(-123456789);
  s.WriteLong(-5);
  s.WriteFloat(-3.75f);
  s.WriteDouble(1e300);
  s.WriteString("IDP2");
  // The string counts for exactly its 4 characters: WriteString adds neither a length nor a
  // terminator.
  EXPECT_EQ(s.Size(), 1 + 2 + 4 + 8 + 4 + 8 + 4);
  const std::uint8_t* d = s.data();
  EXPECT_EQ(d[1], 0xEF);  // low byte first
  EXPECT_EQ(d[2], 0xBE);
  s.Seek(0);
  EXPECT_EQ(s.ReadByte(), 200);
  // Bytes and shorts come back unsigned: 0xBEEF has its top bit set and would be negative if it
  // were sign-extended.
  EXPECT_EQ(s.ReadShort(), 0xBEEF);
  EXPECT_EQ(s.ReadInt(), -123456789);
  EXPECT_EQ(s.ReadLong(), -5);
  EXPECT_EQ(s.ReadFloat(), -3.75f);
  EXPECT_EQ(s.ReadDouble(), 1e300);
  EXPECT_EQ(s.ReadInt(), 0x32504449);  // "IDP2"
}

TEST(Stream, AReadPastTheEndThrowsAndLeavesEofTrue) {
  const std::uint8_t bytes[] = {1, 2, 3};
  struct Case {
    const char* what;
    void (*read)(platform::Stream&);
  };
  // Lambdas without captures convert to the plain function pointers in Case. The huge string asks
  // for 2^40 bytes; the length has to be compared with what is left before a buffer is made, or an
  // allocation failure could take the place of the stream exception.
  const Case cases[] = {
      {"int", [](platform::Stream& s) { s.ReadInt(); }},
      {"long", [](platform::Stream& s) { s.ReadLong(); }},
      {"double", [](platform::Stream& s) { s.ReadDouble(); }},
      {"string", [](platform::Stream& s) { s.ReadString(4); }},
      {"huge string", [](platform::Stream& s) { s.ReadString(std::int64_t{1} << 40); }},
  };
  for (const Case& c : cases) {
    // A new stream for each case, so that a failed read can't affect the next one.
    platform::MemoryStream s(std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_THROW(c.read(s), platform::StreamReadException) << c.what;
  }
  platform::MemoryStream s(std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
  EXPECT_EQ(s.ReadShort(), 0x0201);
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.ReadByte(), 3);
  EXPECT_TRUE(s.Eof());
  EXPECT_TRUE(s.Eof());  // asking does not move
  EXPECT_THROW(s.ReadByte(), platform::StreamReadException);
  // The loader chains catch the base type.
  EXPECT_THROW(s.ReadByte(), platform::StreamException);
}

TEST(Stream, LinesSplitAtLineFeedsWithOrWithoutCarriageReturn) {
  std::string text = "v 1 2 3\r\nusemtl gold\n\nlast";
  platform::MemoryStream s(std::vector<std::uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(s.ReadLine(), "v 1 2 3");
  EXPECT_EQ(s.ReadLine(), "usemtl gold");
  EXPECT_EQ(s.ReadLine(), "");
  // An empty line is not the end of the stream; ReadLine gives the same empty string for both, so
  // callers must ask Eof to tell them apart.
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.ReadLine(), "last");
  EXPECT_TRUE(s.Eof());
  EXPECT_EQ(s.ReadLine(), "");
}

TEST(Stream, SeekIsClampedToTheStream) {
  std::string text = "0123456789";
  platform::MemoryStream s(std::vector<std::uint8_t>(text.begin(), text.end()));
  // Seek returns the position actually reached, which after clamping may differ from the one asked
  // for: in this 10-byte stream, 100 gives 10 and -3 gives 0.
  EXPECT_EQ(s.Seek(4), 4);
  EXPECT_EQ(s.ReadString(2), "45");
  EXPECT_EQ(s.Seek(100), 10);
  EXPECT_EQ(s.Seek(-3), 0);
}

TEST(Stream, AFixedMemoryBlockIsNotWrittenPastItsEnd) {
  unsigned char block[6] = {0, 0, 0, 0, 0, 0xAA};
  // The stream is told of 5 of the 6 bytes, and the last one serves as a guard. The int fills
  // bytes 0 to 3, leaving one byte, too little for the short. Whether that byte is written before
  // the throw is left open: block[4] isn't checked.
  platform::MemoryStream s(block, 5, true, true);
  s.WriteInt(0x44332211);
  EXPECT_THROW(s.WriteShort(0x6655), platform::StreamWriteException);
  EXPECT_EQ(block[0], 0x11);
  EXPECT_EQ(block[3], 0x44);
  EXPECT_EQ(block[5], 0xAA);  // the byte after the block is untouched
  platform::MemoryStream read_only(block, 5, true, false);
  EXPECT_THROW(read_only.WriteByte(1), platform::StreamWriteException);
  // Reads the first byte the earlier stream stored, so that stream wrote into the caller's block
  // itself, and the refused write didn't move the position.
  EXPECT_EQ(read_only.ReadByte(), 0x11);
}

TEST(FileStream, WritesAndReadsAFile) {
  ptest::TempDir dir;
  std::string path = dir.File("data.bin");
  {
    auto out = platform::WriteStream(path);
    ASSERT_NE(out, nullptr);
    out->WriteInt(0x01020304);
    out->WriteLine("Hardwareinfo:");
    out->WriteLine("");
    // Close comes before read_file opens the same path, so buffered bytes have reached the file by
    // then.
    out->Close();
  }
  // WriteLine ends a line with a single line feed: 4 bytes for the int, 13 + 1 for the text and 1
  // for the empty line, 19 in all.
  EXPECT_EQ(read_file(path), std::string("\x04\x03\x02\x01Hardwareinfo:\n\n", 4 + 14 + 1));
  auto in = platform::ReadStream(path);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Size(), 19);
  EXPECT_EQ(in->ReadInt(), 0x01020304);
  EXPECT_EQ(in->ReadLine(), "Hardwareinfo:");
  EXPECT_EQ(in->Pos(), 18);
  EXPECT_EQ(in->ReadLine(), "");
  EXPECT_TRUE(in->Eof());
  EXPECT_THROW(in->ReadByte(), platform::StreamReadException);
  // The raw Write reports a refusal by returning 0 bytes, where the typed writes throw.
  EXPECT_EQ(in->Write("x", 1), 0);  // not opened for writing
}

TEST(FileStream, ReadWriteOpeningNeitherCreatesNorEmpties) {
  ptest::TempDir dir;
  std::string path = dir.File("tex.tga");
  EXPECT_EQ(platform::OpenStream(path, true, true), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  write_file(path, "abcdef");
  {
    // Reading and writing share the position: "ab" moves it to 2, "XY" replaces bytes 2 and 3, and
    // the next read goes on at 4. The stream ends with this block, before the file is checked.
    auto s = platform::OpenStream(path, true, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadString(2), "ab");
    s->WriteString("XY");
    EXPECT_EQ(s->ReadString(2), "ef");
  }
  EXPECT_EQ(read_file(path), "abXYef");
  // Writing only empties the file first.
  platform::WriteStream(path)->WriteString("z");
  // The temporary stream above is destroyed at the end of its statement, so its byte is in the
  // file by now.
  EXPECT_EQ(read_file(path), "z");
}

TEST(FileStream, OnlyRegularFilesOpen) {
  ptest::TempDir dir;
  std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // On Linux a folder can be opened for reading at the system level, so the kind of file has to be
  // tested, not just whether opening works.
  EXPECT_EQ(platform::ReadStream(dir.path()), nullptr);  // a folder
  EXPECT_EQ(platform::ReadStream(fifo), nullptr);        // would block without a writer
  EXPECT_EQ(platform::WriteStream(fifo), nullptr);
  // A device that never ends; reading it whole would not return.
  EXPECT_EQ(platform::ReadStream("/dev/zero"), nullptr);
  EXPECT_EQ(platform::ReadStream(dir.File("missing")), nullptr);
  EXPECT_EQ(platform::ReadStream(""), nullptr);
  EXPECT_EQ(platform::ReadStream("incbin::models/mat.b3d"), nullptr);
}

TEST(Stream, ReadAllBytesAndCopyStreamTakeTheRest) {
  std::vector<std::uint8_t> data(10000);
  // The cast wraps modulo 256. As 7 is odd, the pattern repeats only after 256 bytes, so data
  // taken from 100 bytes too early or too late would not compare equal.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  platform::MemoryStream s(data);
  s.Seek(100);
  auto rest = platform::ReadAllBytes(s);
  EXPECT_EQ(rest, std::vector<std::uint8_t>(data.begin() + 100, data.end()));
  s.Seek(0);
  // A stream made without data grows as it is written to. CopyStream starts at the source's
  // current position, hence the seek back to 0, and returns the number of bytes copied.
  platform::MemoryStream copy;
  EXPECT_EQ(platform::CopyStream(s, copy), 10000);
  EXPECT_EQ(std::memcmp(copy.data(), data.data(), data.size()), 0);
}

TEST(Stream, ReadAllRawBytesTakesTheSameRest) {
  std::vector<std::uint8_t> data(10000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 1);
  platform::MemoryStream s(data);
  // The last two starts are the edges: 9999 leaves a single byte, and 10000 is the end itself,
  // where the result must be empty.
  for (const std::int64_t from : {0, 100, 9999, 10000}) {
    s.Seek(from);
    const platform::RawBytes raw = platform::ReadAllRawBytes(s);
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.end()),
              std::vector<std::uint8_t>(data.begin() + from, data.end()))
        << "from " << from;
  }
}

}  // namespace

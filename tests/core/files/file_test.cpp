// Tests of the core file helpers: opening and resolving names against the remembered model folder,
// their messages, typed reads from hand-written bytes, lines, positions and writes.
#include "engine/core/files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/test_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

void write_bytes(const std::string& path, const Bytes& bytes) {
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with no remembered folder inside a fresh current directory, and puts both back.
class FileCore : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir_ = File::resource_dir;
    saved_cwd_ = fs::current_path();
    ASSERT_FALSE(dir_.path().empty());
    fs::current_path(dir_.path());
    File::resource_dir.clear();
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    File::resource_dir = saved_dir_;
  }

  // A file of the given bytes in the temporary directory, opened for reading.
  File* Open(const Bytes& bytes) {
    write_bytes(dir_.File("data.bin"), bytes);
    File* f = File::ReadFile(dir_.File("data.bin"));
    EXPECT_NE(f, nullptr);
    return f;
  }

  ptest::TempDir dir_;

 private:
  std::string saved_dir_;
  fs::path saved_cwd_;
};

TEST_F(FileCore, ResourceFileRemembersItsFolderAndTexturesResolveThere) {
  write_bytes("models/sub/car.x", {'x'});
  write_bytes("models/sub/tex.png", {'p'});

  testing::internal::CaptureStdout();
  File* f = File::ReadResourceFile("models\\sub\\car.x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::ReadByte(f), 'x');
  File::CloseFile(f);
  EXPECT_EQ(File::resource_dir, "models/sub");

  EXPECT_EQ(File::ResourceFilePath("D:\\art\\tex.png"), "models/sub/tex.png");
  // A name that opens as given is kept as given.
  EXPECT_EQ(File::ResourceFilePath("models/sub/car.x"), "models/sub/car.x");
}

TEST_F(FileCore, ResourceFileWithoutFolderKeepsThePreviousFolder) {
  write_bytes("models/sub/car.x", {'x'});
  write_bytes("car.x", {'y'});
  File::CloseFile(File::ReadResourceFile("models/sub/car.x"));

  File* f = File::ReadResourceFile("car.x");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::ReadByte(f), 'y');
  File::CloseFile(f);
  EXPECT_EQ(File::resource_dir, "models/sub");

  // A failed open with a folder still changes it; "/car.b3d" gives the empty folder.
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ReadResourceFile("gone/car.b3d"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File: gone/car.b3d\n");
  EXPECT_EQ(File::resource_dir, "gone");
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ReadResourceFile("/car.b3d"), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(File::resource_dir, "");
}

TEST_F(FileCore, MissingResourceNamesItsCandidate) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ResourceFilePath("x/y/tex.png"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File Path 'tex.png'\n");

  File::resource_dir = "models";
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ResourceFilePath("x\\y\\tex.png"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File Path 'models/tex.png'\n");
}

TEST_F(FileCore, EmptyResourcePathPrintsBothLines) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ReadResourceFile(""), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: No Filename: \n"
            "Error: Can't Find Resource File: \n");
}

// A directory or a FIFO of the name is no file: neither is opened (a FIFO would block), and the name
// resolves to the regular file beside the model instead.
TEST_F(FileCore, OnlyRegularFilesCount) {
  fs::create_directories("art/tex.png");
  ASSERT_EQ(mkfifo("art/pipe.png", 0600), 0);
  write_bytes("models/tex.png", {'t'});
  write_bytes("models/pipe.png", {'p'});
  File::resource_dir = "models";

  EXPECT_EQ(File::ReadFile("art/tex.png"), nullptr);
  EXPECT_EQ(File::ReadFile("art/pipe.png"), nullptr);
  EXPECT_EQ(File::ResourceFilePath("art/tex.png"), "models/tex.png");
  EXPECT_EQ(File::ResourceFilePath("art/pipe.png"), "models/pipe.png");

  fs::remove_all("models");
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ResourceFilePath("art/tex.png"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Resource File Path 'models/tex.png'\n");
}

TEST_F(FileCore, ReadFilePrintsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ReadFile("nothing.bin"), nullptr);
  EXPECT_EQ(File::ReadFile(""), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FileCore, WriteFileThatCannotOpenPrintsItsPath) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::WriteFile("no/such/folder/out.bin"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Write File 'no/such/folder/out.bin'\n");
}

TEST_F(FileCore, TypedReadsOfHandWrittenBytes) {
  File* f = Open({0xFF, 0xFF,                                       // short 65535
                  0xFF, 0xFF, 0xFF, 0xFF,                           // int -1
                  0x78, 0x56, 0x34, 0x12,                           // int 0x12345678
                  0x00, 0x00, 0xC0, 0x3F,                           // float 1.5
                  0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB, 0xCC, 0xDD,  // long -2, four ignored bytes
                  0x80});                                           // byte 128
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::ReadShort(f), 65535);
  EXPECT_EQ(File::ReadInt(f), -1);
  EXPECT_EQ(File::ReadInt(f), 0x12345678);
  EXPECT_EQ(File::ReadFloat(f), 1.5f);
  EXPECT_EQ(File::ReadLong(f), -2);
  EXPECT_EQ(File::FilePos(f), 22);
  EXPECT_EQ(File::ReadByte(f), 128);
  File::CloseFile(f);
}

// Past the end every typed read gives 0, also when some of its bytes were still there.
TEST_F(FileCore, TypedReadsAtTheEndGiveZero) {
  struct Case {
    const char* what;
    Bytes bytes;
    int (*read)(File*);
  };
  const Case cases[] = {
      {"byte at end", {}, File::ReadByte},       {"short with one byte", {0x11}, File::ReadShort},
      {"int with three", {1, 2, 3}, File::ReadInt}, {"long with five", {1, 2, 3, 4, 5}, File::ReadLong},
      {"int at end", {}, File::ReadInt},
  };
  for (const auto& c : cases) {
    File* f = Open(c.bytes);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.read(f), 0) << c.what;
    EXPECT_NE(File::Eof(f), 0) << c.what;
    File::CloseFile(f);
  }
  File* f = Open({0, 0, 0x80});
  EXPECT_EQ(File::ReadFloat(f), 0.0f);
  File::CloseFile(f);
}

TEST_F(FileCore, ReadStringTakesItsLengthAndStopsAtNul) {
  File* f = Open({3, 0, 0, 0, 'a', 'b', 'c', 4, 0, 0, 0, 'd', 0, 'e', 'f', 0, 0, 0, 0, 'z'});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::ReadString(f), "abc");
  EXPECT_EQ(File::ReadString(f), "d");  // all four bytes consumed, the string cut at the NUL
  EXPECT_EQ(File::FilePos(f), 15);
  EXPECT_EQ(File::ReadString(f), "");  // length 0
  EXPECT_EQ(File::ReadByte(f), 'z');
  File::CloseFile(f);
}

// A length that cannot fit in the rest of the file, or a negative one, gives "" and consumes only the
// length, so nothing is allocated for it.
TEST_F(FileCore, ReadStringRefusesLengthsPastTheEnd) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}},
      {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}},
      {"one past the end", {3, 0, 0, 0, 'a', 'b'}},
  };
  for (const auto& c : cases) {
    File* f = Open(c.bytes);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(File::ReadString(f), "") << c.what;
    EXPECT_EQ(File::FilePos(f), 4) << c.what;
    EXPECT_EQ(File::ReadByte(f), 'a') << c.what;
    File::CloseFile(f);
  }
  File* f = Open({2, 0, 0, 0, 'a', 'b'});
  EXPECT_EQ(File::ReadString(f), "ab");  // exactly the bytes that remain
  File::CloseFile(f);
}

TEST_F(FileCore, ReadLinePairsLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // then "" at the end
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"LF LF eats the blank line", "ab\n\ncd", {"ab", "cd"}},
      {"LF CR", "ab\n\rcd\n", {"ab", "cd"}},
      {"three line ends leave one blank line", "ab\n\n\ncd", {"ab", "", "cd"}},
      {"last line without an end", "ab\nef", {"ab", "ef"}},
      {"NUL dropped", std::string("a\0b\n", 4), {"ab"}},
  };
  for (const auto& c : cases) {
    File* f = Open(Bytes(c.bytes.begin(), c.bytes.end()));
    ASSERT_NE(f, nullptr);
    for (const auto& line : c.lines) EXPECT_EQ(File::ReadLine(f), line) << c.what;
    EXPECT_NE(File::Eof(f), 0) << c.what;
    EXPECT_EQ(File::ReadLine(f), "") << c.what;
    File::CloseFile(f);
  }
}

TEST_F(FileCore, EofPeeksWithoutMoving) {
  File* empty = Open({});
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(File::Eof(empty), 0);
  EXPECT_EQ(File::FilePos(empty), 0);
  File::CloseFile(empty);

  File* f = Open({1, 2});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::Eof(f), 0);
  EXPECT_EQ(File::FilePos(f), 0);
  EXPECT_EQ(File::ReadByte(f), 1);  // the peek did not take the byte
  EXPECT_EQ(File::Eof(f), 0);
  EXPECT_EQ(File::ReadByte(f), 2);
  EXPECT_NE(File::Eof(f), 0);
  EXPECT_EQ(File::FilePos(f), 2);
  File::SeekFile(f, 1);  // the end can be left again
  EXPECT_EQ(File::Eof(f), 0);
  EXPECT_EQ(File::ReadByte(f), 2);
  File::CloseFile(f);
}

TEST_F(FileCore, FileSizeKeepsThePosition) {
  File* f = Open({1, 2, 3, 4, 5});
  ASSERT_NE(f, nullptr);
  File::SeekFile(f, 3);
  EXPECT_EQ(File::FileSize(f), 5);
  EXPECT_EQ(File::FilePos(f), 3);
  EXPECT_EQ(File::ReadByte(f), 4);
  File::CloseFile(f);
}

TEST_F(FileCore, ReadBlockCountsWholeItems) {
  File* f = Open({1, 2, 3, 4, 5, 6, 7});
  ASSERT_NE(f, nullptr);
  unsigned char buffer[8] = {};
  EXPECT_EQ(File::ReadBlock(f, buffer, 2, 4), 3);  // seven bytes hold three whole pairs
  EXPECT_EQ(buffer[5], 6);
  EXPECT_EQ(File::ReadBlock(f, buffer, 2, 1), 0);
  EXPECT_EQ(File::ReadBlock(f, buffer, -1, 4), 0);
  File::CloseFile(f);
}

TEST_F(FileCore, WritesLayTheirBytesOut) {
  const std::string path = dir_.File("out.bin");
  File* f = File::WriteFile(path);
  ASSERT_NE(f, nullptr);
  File::WriteLine(f, "ab");
  File::WriteLine(f, std::string("c\0d", 3));
  File::WriteByte(f, 0x1FF);
  File::WriteShort(f, 0x12345);
  File::WriteInt(f, -2);
  File::WriteLong(f, 7);
  File::WriteFloat(f, -2.0f);
  File::WriteString(f, std::string("xy\0z", 4));
  File::CloseFile(f);
  const Bytes expected = {0x61, 0x62, 0x0D, 0x0A, 'c', 0, 'd', 0x0D, 0x0A,     // the two lines
                          0xFF, 0x45, 0x23,                                    // byte, short
                          0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0,      // int, long
                          0x00, 0x00, 0x00, 0xC0, 'x', 'y'};                   // float, string
  EXPECT_EQ(read_bytes(path), expected);

  // Writing truncates what was there.
  f = File::WriteFile(path);
  ASSERT_NE(f, nullptr);
  File::WriteByte(f, 9);
  File::CloseFile(f);
  EXPECT_EQ(read_bytes(path), Bytes{9});
}

}  // namespace

namespace {

TEST_F(FileCore, ANameInAnotherCaseFindsTheFileOfThatNameInItsFolder) {
  write_bytes("models/IMAGE1.jpg", {'j'});
  write_bytes("models/Lib.MTL", {'m'});
  write_bytes("here.TGA", {'t'});
  fs::create_directories("models/dir.png");
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {
      {"models/IMAGE1.jpg", "models/IMAGE1.jpg"},  // as written
      {"models/IMAGE1.JPG", "models/IMAGE1.jpg"},
      {"models/image1.jpg", "models/IMAGE1.jpg"},
      {"models\\lib.mtl", "models/Lib.MTL"},
      {"here.tga", "here.TGA"},
      {"models/DIR.PNG", "models/DIR.PNG"},  // a folder is no file: the name stays
      {"models/IMAGE2.JPG", "models/IMAGE2.JPG"},
      {"MODELS/IMAGE1.JPG", "MODELS/IMAGE1.JPG"},  // only the file name's case is free
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(File::MatchCase(c.name), c.found) << c.name;
}

TEST_F(FileCore, AResourceNameInAnotherCaseResolvesInTheModelFolder) {
  write_bytes("models/sub/car.x", {'x'});
  write_bytes("models/sub/Tex.PNG", {'p'});
  File* f = File::ReadResourceFile("models/sub/car.x");
  ASSERT_NE(f, nullptr);
  File::CloseFile(f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ResourceFilePath("TEX.png"), "models/sub/Tex.PNG");
  EXPECT_EQ(File::ResourceFilePath("models/sub/tex.png"), "models/sub/Tex.PNG");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

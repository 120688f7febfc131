// A large OBJ file's lines read by several threads: the records of pieces cut at line ends are those
// of the text read whole, and the model is the same to the bit whatever the thread count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/objects/readers/obj_lines.h"
#include "engine/objects/readers/obj_reader.h"
#include "platform/stream.h"
#include "tests/objects/readers/obj_test_files.h"
#include "tests/objects/readers/same_model.h"

namespace {

using objfiles::ObjTest;
using objfiles::surfaces_of;

// What the records of a piece say, indices resolved: a line per record.
std::vector<std::string> said(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  obj::ReadLines read;
  obj::read_lines(bytes, read);
  std::vector<std::string> out;
  for (const obj::LineRecord& r : read.lines) {
    std::string line = std::to_string(int(r.kind)) + ":";
    const auto add = [&](float f) { line += " " + std::to_string(f); };
    switch (r.kind) {
      case obj::LineRecord::kVertex: {
        const TObjVertex& v = read.verts.at(r.first);
        for (float f : {v.x, v.y, v.z, v.r, v.g, v.b}) add(f);
        break;
      }
      case obj::LineRecord::kNormal: {
        const TObjNormal& n = read.normals.at(r.first);
        for (float f : {n.nx, n.ny, n.nz}) add(f);
        break;
      }
      case obj::LineRecord::kCoord: {
        const TObjTexCoord& t = read.coords.at(r.first);
        for (float f : {t.u, t.v, t.w}) add(f);
        break;
      }
      case obj::LineRecord::kFace:
        for (std::uint32_t c = r.first; c < r.first + r.count; ++c) {
          const obj::TFaceData& f = read.corners.at(c);
          line += " " + std::to_string(f.vi) + "/" + std::to_string(f.ti) + "/" + std::to_string(f.ni);
        }
        break;
      case obj::LineRecord::kText:
        line += text.substr(r.first, r.count);
        break;
    }
    out.push_back(line);
  }
  return out;
}

// The model at path as every thread count loads it: the root's name and child count, then each
// surface's bytes; those of every count are those of one thread. It has at least surfaces surfaces.
void expect_same_at_every_count(const std::string& path, std::size_t surfaces) {
  readertest::KeepThreads keep;
  std::vector<std::string> first;
  for (int threads : {1, 2, 3, 8}) {
    reader_threads::SetMost(unsigned(threads));
    std::shared_ptr<TMesh> root = LoadAnimMesh(path, nullptr, -1);
    ASSERT_NE(root, nullptr) << threads;
    std::vector<std::string> got;
    got.push_back(root->EntityName() + " " + std::to_string(root->CountChildren()));
    for (Surface* s : surfaces_of(root)) got.push_back(readertest::SurfaceBytes(*s));
    root->FreeEntity();
    if (first.empty()) {
      first = got;
      EXPECT_GE(first.size(), surfaces + 1);
      continue;
    }
    ASSERT_EQ(got.size(), first.size()) << threads;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == first[i]) << threads << " threads, part " << i;
  }
}

const char kLines[] =
    "# a comment\r\n"
    "o Thing\n"
    "mtllib m.mtl\r\n"
    "v 1 2 3\n"
    "V 4 5 6 0.5 0.25 1\r\n"
    "vn 0 1 0\n"
    "vt 0.5 0.25 0.125\n"
    "g group\n"
    "\n"
    "usemtl A\n"
    "f 1/1/1 2/1/1 3\n"
    "F 3 2 1 4\r\n"
    "s off\n"
    "vx 9 9 9\n"
    "v 7 8\r9\n";

// Every line is read, and only what it holds is kept: the words the load reads as text, as text.
TEST(ObjLines, EachLineGivesItsRecord) {
  const std::vector<std::string> want = {
      "4:# a comment\r", "4:o Thing", "4:mtllib m.mtl\r",
      "0: 1.000000 2.000000 3.000000 0.000000 0.000000 0.000000",
      "0: 4.000000 5.000000 6.000000 127.500000 63.750000 255.000000",
      "1: 0.000000 1.000000 0.000000", "2: 0.500000 0.250000 0.125000", "4:usemtl A",
      "3: 1/1/1 2/1/1 3/0/0", "3: 3/0/0 2/0/0 1/0/0 4/0/0", "4:s off",
      "0: 7.000000 89.000000 0.000000 0.000000 0.000000 0.000000"};
  EXPECT_EQ(said(kLines), want);
}

// Pieces cut at any line end read as the whole does, one after the other.
TEST(ObjLines, PiecesCutAtLineEndsReadAsTheWhole) {
  const std::string text = kLines;
  const std::vector<std::string> whole = said(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    if (cut > 0 && text[cut - 1] != '\n') continue;
    std::vector<std::string> parts = said(text.substr(0, cut));
    for (std::string& line : said(text.substr(cut))) parts.push_back(line);
    EXPECT_EQ(parts, whole) << "cut at " << cut;
  }
}

// A file large enough to be read by several threads, with every kind of line, carriage returns,
// a long comment, a zero byte and materials changing from block to block.
TEST_F(ObjTest, ALargeFileIsTheSameModelWhateverTheThreadCount) {
  put("m.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nd 0.5\n");
  std::string text = "mtllib m.mtl\n";
  int verts = 0;
  for (int block = 0; text.size() < (std::size_t(5) << 20); ++block) {
    text += "# block " + std::to_string(block) + "\r\n";
    if (block % 4 == 0) text += "o part" + std::to_string(block) + "\n";
    if (block == 3) text += "# " + std::string(200000, 'x') + "\n";
    if (block == 5) text += std::string("# ends at a zero byte") + '\0';
    for (int i = 0; i < 2000; ++i) {
      text += "v " + std::to_string(block) + "." + std::to_string(i) + " " + std::to_string(i % 9) + " -" +
              std::to_string(i / 3) + (i % 7 == 0 ? " 0.5 0.25 1" : "") + (i % 3 ? "\n" : "\r\n");
      text += "vt 0." + std::to_string(i) + " 0." + std::to_string(block) + "\n";
      if (i % 2) text += "vn 0 1 0." + std::to_string(i % 10) + "\n";
    }
    verts += 2000;
    text += std::string("usemtl ") + (block % 3 == 0 ? "red" : block % 3 == 1 ? "green" : "none") + "\n";
    for (int i = 0; i + 3 < 2000; i += 2) {
      const int a = verts - 2000 + i + 1;
      text += "f " + std::to_string(a) + "/" + std::to_string(a) + "/" + std::to_string(1 + i % 500) + " " +
              std::to_string(a + 1) + "/" + std::to_string(a + 2) + " " + std::to_string(a + 2) +
              (i % 6 == 0 ? " " + std::to_string(a + 3) : "") + (i % 5 ? "\n" : "\r\n");
    }
  }
  expect_same_at_every_count(put("large.obj", text), 3);
}

// Lines longer than the blocks the threads are given (a comment and a face line of megabytes) and
// a last line with no line end.
TEST_F(ObjTest, LinesLongerThanABlockAreTheSameModelWhateverTheThreadCount) {
  std::string text = "o long\n";
  for (int i = 0; i < 3000; ++i)
    text += "v " + std::to_string(i % 50) + " " + std::to_string(i / 50) + " 1\nvt 0." + std::to_string(i) + " 0.5\n";
  text += "# " + std::string(std::size_t(3) << 20, 'c') + "\r\n";
  text += "f 1/1";
  for (int i = 0; text.size() < (std::size_t(6) << 20); ++i) text += " " + std::to_string(2 + i % 2000) + "/" + std::to_string(1 + i % 7);
  text += "\n";
  for (int i = 1; i + 2 <= 3000; ++i)
    text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + "/" + std::to_string(i) + " " + std::to_string(i + 2) + "\n";
  text += "f 3 2 1";
  expect_same_at_every_count(put("long.obj", text), 1);
}

// Vertices made by triangles whose first corner gives no normal or coordinates, found again blocks
// later by triangles that give them, in surfaces that fill up: the same model whatever the thread
// count.
TEST_F(ObjTest, VerticesFoundAgainInLaterBlocksAreTheSameModelWhateverTheThreadCount) {
  std::string text = "vn 0 0 1\nvn 0 1 0\n";
  constexpr int kVerts = 100000;
  for (int i = 0; i < kVerts; ++i)
    text += "v " + std::to_string(i % 317) + " " + std::to_string(i / 317) + " 0\nvt 0." + std::to_string(i) + " 0.5\n";
  const auto corner = [](int v, int n) { return std::to_string(v) + "/" + std::to_string(v) + "/" + std::to_string(n); };
  for (int i = 1; i + 2 <= kVerts; i += 2)
    text += "f " + std::to_string(i) + " " + corner(i + 1, 1) + " " + corner(i + 2, 2) + "\n";
  for (int i = 1; i + 2 <= kVerts; i += 2)
    text += "f " + corner(i + 1, 1) + " " + corner(i + 2, 2) + " " + std::to_string(i) + "\n";
  ASSERT_GT(text.size(), std::size_t(5) << 20);
  expect_same_at_every_count(put("again.obj", text), 2);
}

// A stream that cannot be read past a point.
class FailingStream : public platform::MemoryStream {
 public:
  FailingStream(std::vector<std::uint8_t> data, std::int64_t fails_at) : MemoryStream(std::move(data)), fails_at_(fails_at) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (Pos() + count > fails_at_) throw platform::StreamReadException();
    return MemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t fails_at_;
};

// A read that fails in the middle of a large file fails the load with the read's error, whatever the
// thread count, and leaves no entity behind.
TEST_F(ObjTest, AReadThatFailsPartWayFailsTheLoadAtEveryThreadCount) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t(6) << 20); ++i) {
    text += "v " + std::to_string(i) + " 1 2\n";
    if (i >= 2) text += "f " + std::to_string(i - 1) + " " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  }
  const std::int64_t size = std::int64_t(text.size());
  readertest::KeepThreads keep;
  const int handles = objtest::EntityHandles();
  for (int threads : {1, 2, 8})
    for (std::int64_t fails_at : {std::int64_t(0), size / 3, size - 1}) {
      const std::string what = std::to_string(threads) + " threads, failing at " + std::to_string(fails_at);
      reader_threads::SetMost(unsigned(threads));
      FailingStream stream(objfiles::bytes_of(text), fails_at);
      EXPECT_THROW(TOBJ::LoadOBJFromStream(stream, dir_.File("fails.obj"), nullptr, -1), platform::StreamReadException)
          << what;
      EXPECT_EQ(objtest::EntityHandles(), handles) << what;
    }
}

}  // namespace

// The object layer's B3D reader: what differs from the core's reader (header, folder, textures,
// handles), and input it must refuse without leaving anything behind.
#include "engine/objects/readers/b3d_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/objects/tarnel.h"
#include "platform/filesystem.h"
#include "platform/stream.h"
#include "tests/core/readers/b3d_test_files.h"
#include "tests/objects/objects_fixture.h"
#include "tests/support/gl_context.h"
#include "tools/b3d_writer/b3d_shapes.h"

namespace {

using b3dtest::SceneCounts;
using b3dtest::TempDir;

// Fixture that holds each test to one rule besides its own checks: whatever the reader does with
// the current directory, including when it fails or throws, the directory in use at the start must
// be in use at the end.
class B3DReader : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    cwd_ = platform::CurrentDir();
  }
  void TearDown() override {
    // The check comes before the restore below, which would hide a reader that left the directory
    // changed. The restore then keeps such a failure from spreading to later tests.
    EXPECT_EQ(platform::CurrentDir(), cwd_) << "the current directory was not put back";
    platform::ChangeDir(cwd_);
    ObjectsTest::TearDown();
  }
  std::string cwd_;
};

// Returns the offset of the tag's occurrence number n, counted from 0. The countdown n-- stands
// after the comparison, so it runs only on a match: with n = 1 the first match lowers n to 0 and
// the second returns. The scan goes over raw bytes and not over chunks, so the same four letters
// inside a name would count too.
std::size_t find_tag(const std::vector<std::uint8_t>& b, const char* tag, int n = 0) {
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, tag, 4) == 0 && n-- == 0) return i;
  // A missing tag marks the test as failed but does not stop it; callers carry on with offset 0.
  ADD_FAILURE() << "no " << tag;
  return 0;
}

// Stores v in little-endian order whatever the host's own order is: 1000000 is 0x000F4240 and goes
// in as 40 42 0F 00. The copy into an unsigned value keeps the shifts well defined for negative
// lengths. The caller must make sure that at + 3 lies inside b.
void put_int(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(u >> (8 * i));
}

std::vector<std::uint8_t> skinned() { return b3dw::Write(b3dw::Skinned()); }

// Changes the model before it is written, so the damage lies in one value, in contrast to the byte
// patches in bad_cases. The parameter is a plain function pointer, so a lambda passed here cannot
// capture anything.
std::vector<std::uint8_t> skinned_with(void (*change)(b3dw::Model&)) {
  b3dw::Model m = b3dw::Skinned();
  change(m);
  return b3dw::Write(m);
}

// Builds a chain of depth nodes, each the single child of the one before, named "0" to depth - 1;
// the root exists even for a depth below 1. The pointer n stays valid because a node's child list
// gets no second element once n points into it.
std::vector<std::uint8_t> nested(int depth) {
  b3dw::Model m;
  m.root.name = "0";
  b3dw::Node* n = &m.root;
  for (int i = 1; i < depth; ++i) {
    n->children.push_back(b3dw::Node{});
    n = &n->children.back();
    n->name = std::to_string(i);
  }
  // One triangle without a brush (-1) hangs on the innermost node, so the deepest level has
  // content to be read as well.
  b3dw::Mesh tri;
  tri.vertices.resize(3);
  tri.surfaces.push_back({-1, {{0, 1, 2}}});
  n->mesh = tri;
  return b3dw::Write(m);
}

struct BadCase {
  std::string what;
  std::vector<std::uint8_t> bytes;
};

std::vector<BadCase> bad_cases() {
  std::vector<BadCase> cases;
  // Damages the length field of one chunk in an otherwise good file. With absolute set, delta
  // becomes the length; without it, delta is added to the length there, so ("NODE", 1, 4, false)
  // makes the second NODE claim four bytes more than it has.
  auto patched = [](const char* tag, int n, std::int64_t delta, bool absolute) {
    std::vector<std::uint8_t> b = skinned();
    // A chunk is a four-byte tag, a four-byte length and then its data, so the length sits at + 4
    // and the first data field at + 8.
    const std::size_t at = find_tag(b, tag, n) + 4;
    std::int32_t size;
    std::memcpy(&size, b.data() + at, 4);
    put_int(b, at, absolute ? std::int32_t(delta) : std::int32_t(size + delta));
    return b;
  };
  cases.push_back({"negative node length", patched("NODE", 0, -1, true)});
  cases.push_back({"negative bone length", patched("BONE", 0, -8, true)});
  cases.push_back({"child node past its parent", patched("NODE", 1, 4, false)});
  cases.push_back({"mesh past its node", patched("MESH", 0, 1000, false)});
  cases.push_back({"vertices past their mesh's node", patched("VRTS", 0, 100000, false)});
  {
    std::vector<std::uint8_t> b = skinned();
    // The texture count is the first integer of the BRUS data. At a million it promises far more
    // than the chunk's bytes can supply.
    put_int(b, find_tag(b, "BRUS") + 8, 1000000);
    cases.push_back({"brush texture count larger than the chunk", b});
  }
  {
    std::vector<std::uint8_t> b = skinned();
    const std::size_t vrts = find_tag(b, "VRTS");
    // In VRTS the flags come first, at + 8, then the number of coordinate sets at + 12 and the
    // components per set at + 16. Both become the largest 32-bit integer, so their product does
    // not fit 32 bits and a size worked out in int would overflow.
    put_int(b, vrts + 12, 0x7fffffff);
    put_int(b, vrts + 16, 0x7fffffff);
    cases.push_back({"texture coordinate layout larger than the file", b});
  }
  cases.push_back({"triangle index past the vertices",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[1].tris[0][1] = 6; })});
  cases.push_back({"negative triangle index",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[0].tris[1][2] = -1; })});
  cases.push_back({"bone weight for a vertex past the mesh",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].weights[1].vertex = 6; })});
  cases.push_back({"bone weight for a negative vertex",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].children[0].weights[0].vertex = -3; })});
  // Every ordered comparison with a NaN is false, so a test for "too small or too large" alone
  // lets it through. That is why it has a case apart from infinity.
  cases.push_back({"bone weight not a number", skinned_with([](b3dw::Model& m) {
                     m.root.children[0].weights[0].weight = std::numeric_limits<float>::quiet_NaN();
                   })});
  cases.push_back({"bone weight infinite", skinned_with([](b3dw::Model& m) {
                     m.root.children[0].weights[2].weight = std::numeric_limits<float>::infinity();
                   })});
  cases.push_back({"key frame past the animation",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].keys[0].keys[1].frame = 11; })});
  cases.push_back({"negative key frame",
                   skinned_with([](b3dw::Model& m) { m.root.children[0].keys[0].keys[0].frame = -1; })});
  cases.push_back({"surface brush past the brushes",
                   skinned_with([](b3dw::Model& m) { m.root.mesh->surfaces[1].brush = 2; })});
  cases.push_back({"mesh brush past the brushes", skinned_with([](b3dw::Model& m) { m.root.mesh->brush = 5; })});
  cases.push_back({"negative frame count", skinned_with([](b3dw::Model& m) { m.root.anim->frames = -2; })});
  // This is the largest int, so even frames + 1 would overflow.
  cases.push_back({"frame count beyond any animation",
                   skinned_with([](b3dw::Model& m) { m.root.anim->frames = 0x7fffffff; })});
  // One level more than the 100 that NodesNestedAsDeepAsTheTableAllowsLoad expects to load; the
  // two tests pin the limit from both sides.
  cases.push_back({"nodes nested deeper than the table", nested(101)});
  {
    b3dw::Model m;
    m.root.name = "bone";
    m.root.bone = true;
    cases.push_back({"first entity a bone", b3dw::Write(m)});
  }
  {
    // Written chunk by chunk, because here TRIS sits directly in a NODE with no MESH around it.
    b3dw::ChunkWriter w;
    w.Begin("BB3D");
    w.Int(1);
    w.Begin("NODE");
    w.String("n");
    // A node's fixed part after its name is ten floats: three for position, three for scale and
    // four for the rotation quaternion.
    for (int i = 0; i < 10; ++i) w.Float(0);
    w.Begin("TRIS");
    w.Int(-1);
    for (int i : {0, 1, 2}) w.Int(i);
    w.End();
    w.End();
    w.End();
    cases.push_back({"triangles before any mesh", w.Bytes()});
  }
  {
    b3dw::ChunkWriter w;
    w.Begin("BB3D");
    w.Int(1);
    w.End();
    cases.push_back({"header only", w.Bytes()});
    std::vector<std::uint8_t> b = w.Bytes();
    // The chunk's length of 8 covers exactly the eight letters, so the name reaches the end of its
    // chunk without a terminating zero.
    const char texs[] = {'T', 'E', 'X', 'S', 8, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    b.insert(b.end(), texs, texs + sizeof texs);
    cases.push_back({"texture name without its end", b});
  }
  return cases;
}

// What the load command gives for a file, with the lines it logged.
std::shared_ptr<TMesh> load_logged(const std::string& path, const Ent& parent, std::vector<std::string>& lines) {
  // The capture covers this one load, so the lines of an earlier bad file cannot mix with these.
  objtest::LogCapture log;
  std::shared_ptr<TMesh> m = LoadAnimMesh(path, parent);
  lines = log.lines;
  return m;
}

// The counts are taken once, after the holder exists, and are never renewed. Something left behind
// by one case therefore shows in that case and in the ones after it; the first one reported is the
// one to look at.
TEST_F(B3DReader, BadInputGivesNullWithTheMessageAndLeavesNothing) {
  TempDir dir;
  // A parent for every load, so that a half-built model still attached to it would show up as a
  // child.
  auto holder = CreatePivot();
  const SceneCounts counts = SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size(), surfaces = HandleRegistry::surf_map.size();
  const std::size_t brushes = HandleRegistry::brush_map.size(), textures = HandleRegistry::tex_map.size();
  for (const BadCase& c : bad_cases()) {
    const std::string path = dir.Put("bad.b3d", c.bytes);
    std::vector<std::string> lines;
    EXPECT_EQ(load_logged(path, holder, lines), nullptr) << c.what;
    // Both lines are compared whole and in order, including the leading space of the first: the
    // failure is reported first, then the reason.
    EXPECT_EQ(lines, (std::vector<std::string>{" LoadAnimMesh failed: " + path,
                                              "LoadAnimMesh: cannot load " + path +
                                                  ": not a valid B3D file, or damaged or cut short"}))
        << c.what;
    b3dtest::ExpectSame(counts, SceneCounts::Now(), c.what);
    EXPECT_EQ(holder->CountChildren(), 0) << c.what;
    EXPECT_EQ(HandleRegistry::ent_map.size(), handles) << c.what;
    EXPECT_EQ(HandleRegistry::surf_map.size(), surfaces) << c.what;
    EXPECT_EQ(HandleRegistry::brush_map.size(), brushes) << c.what;
    EXPECT_EQ(HandleRegistry::tex_map.size(), textures) << c.what;
  }
  holder->FreeEntity();
}

// Cut at every byte: inside the header, at every chunk boundary and inside every chunk. Mostly the
// data ends inside a chunk that says it goes on: a read past the end, which the command counts as
// the reader's failure without a line of its own.
TEST_F(B3DReader, AFileCutAnywhereIsAReadPastTheEndAndLeavesNothing) {
  TempDir dir;
  const std::vector<std::uint8_t> whole = skinned();
  const SceneCounts counts = SceneCounts::Now();
  const std::size_t handles = HandleRegistry::ent_map.size(), surfaces = HandleRegistry::surf_map.size();
  // Where a top-level chunk starts: a cut within its first four bytes leaves a part of a tag,
  // which is no chunk, after complete ones; such a file holds no model.
  const std::size_t starts[] = {12, find_tag(whole, "BRUS"), find_tag(whole, "NODE")};
  // True where the data ends cleanly between top-level chunks or within the next tag. Offset 12
  // follows the tag, length and version of the header. With s = 12, cuts 12 to 15 qualify; at 16
  // the tag is complete but its length is missing, which is a read past the end.
  auto tag_cut = [&](std::size_t cut) {
    for (std::size_t s : starts)
      if (cut >= s && cut < s + 4) return true;
    return false;
  };
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string what = "cut at " + std::to_string(cut);
    // The stream gets its own copy of the first cut bytes. No file is written; the url merely
    // supplies the folder.
    platform::MemoryStream stream(std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(cut)));
    const std::string url = dir.File("cut.b3d");
    objtest::LogCapture log;
    // With fewer than four bytes there is no complete tag to compare, which gives the same answer
    // as a wrong tag: a logged line and null instead of an exception. The line names the folder of
    // the url, not the file.
    if (cut < 4) {
      EXPECT_EQ(TB3D::LoadAnimB3DFromStream(stream, url, nullptr), nullptr) << what;
      EXPECT_EQ(log.lines, std::vector<std::string>{" Invalid B3D file: " + platform::ExtractDir(url)}) << what;
    } else if (tag_cut(cut)) {
      EXPECT_EQ(TB3D::LoadAnimB3DFromStream(stream, url, nullptr), nullptr) << what;
      EXPECT_TRUE(log.lines.empty()) << what;
    } else {
      // Cuts 4 to 11 land here too: the tag is right, but the length or the version is incomplete.
      // The reader is called directly, so the exception reaches the test.
      EXPECT_THROW(TB3D::LoadAnimB3DFromStream(stream, url, nullptr), platform::StreamReadException) << what;
      EXPECT_TRUE(log.lines.empty()) << what;
    }
    // Checked for every cut, since the exception leaves the reader in the middle of its work and
    // the directory must come back on that way out as well.
    EXPECT_EQ(platform::CurrentDir(), cwd_) << what;
    b3dtest::ExpectSame(counts, SceneCounts::Now(), what);
    EXPECT_EQ(HandleRegistry::ent_map.size(), handles) << what;
    EXPECT_EQ(HandleRegistry::surf_map.size(), surfaces) << what;
  }
}

TEST_F(B3DReader, TheHeaderIsChecked) {
  TempDir dir;
  struct Case {
    std::string what;
    int version;
    const char* tag;
    std::string line;  // logged whatever the log switch says
  };
  // The accepted versions end between 99 and 100. An empty line in a case means that the file must
  // load and log nothing.
  const Case cases[] = {
      {"version 99", 99, "BB3D", ""},
      {"version 100", 100, "BB3D", " Invalid B3D version: 100"},
      {"another tag", 1, "BB3X", " Invalid B3D file: " + platform::ExtractDir(dir.File("head.b3d"))},
  };
  for (const Case& c : cases) {
    b3dw::Model model = b3dw::Cube("");
    model.version = c.version;
    std::vector<std::uint8_t> bytes = b3dw::Write(model);
    // Copies the four letters without the literal's terminating zero, which would overwrite the
    // first byte of the length.
    std::memcpy(bytes.data(), c.tag, 4);
    std::vector<std::string> lines;
    const std::string path = dir.Put("head.b3d", bytes);
    platform::MemoryStream stream(bytes);
    objtest::LogCapture log;
    std::shared_ptr<TMesh> m = TB3D::LoadAnimB3DFromStream(stream, path, nullptr);
    EXPECT_EQ(m != nullptr, c.line.empty()) << c.what;
    EXPECT_EQ(log.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.what;
    if (m) m->FreeEntity();
  }
}

TEST_F(B3DReader, NodesNestedAsDeepAsTheTableAllowsLoad) {
  TempDir dir;
  std::shared_ptr<TMesh> m = LoadAnimMesh(dir.Put("deep.b3d", nested(100)));
  ASSERT_NE(m, nullptr);
  Entity* e = m->instance;
  // The root counts as the first level, so 100 levels take 99 steps down and end at the node named
  // "99". GetChild counts from 1.
  int depth = 1;
  while (e->CountChildren() == 1) {
    e = e->GetChild(1);
    ++depth;
  }
  EXPECT_EQ(depth, 100);
  EXPECT_EQ(e->name, "99");
  // Every entity made has its handle.
  EXPECT_NE(TEntity::GetObject(e), nullptr);
  m->FreeEntity();
}

// Found by the fuzz target: the log line's frame rate as a whole number overflowed for a vast rate.
TEST_F(B3DReader, AFrameRateOfAnySizeLoads) {
  TempDir dir;
  // None of these has a 32-bit integer value: two lie outside the range, which ends at 2147483647,
  // and NaN has no whole number at all. Converting such a float to int is undefined behaviour.
  for (float fps : {-1.58456e29f, std::numeric_limits<float>::quiet_NaN(), 3e9f}) {
    b3dw::Model model = b3dw::Skinned();
    model.root.anim->fps = fps;
    std::shared_ptr<TMesh> m = LoadAnimMesh(dir.Put("fps.b3d", b3dw::Write(model)));
    ASSERT_NE(m, nullptr) << fps;
    EXPECT_EQ(*m->anim, 1);
    m->FreeEntity();
  }
}

// Found by the fuzz target: two KEYS chunks' flags for one frame add up, and large ones overflowed.
TEST_F(B3DReader, KeyFlagsOfTwoChunksAddUpWhateverTheirSize) {
  TempDir dir;
  struct Case {
    // Unsigned, so that the expected sum is well defined: 0x45450001 + 0x45450004 is 0x8a8a0005,
    // which is more than the largest signed int.
    std::uint32_t first, second, sum;
  };
  const Case cases[] = {{1, 4, 5}, {0x45450001u, 0x45450004u, 0x8a8a0005u}};
  for (const Case& c : cases) {
    b3dw::Model model = b3dw::Skinned();
    model.root.children[0].keys[0].flags = int(c.first);
    model.root.children[0].keys[1].flags = int(c.second);
    // Moves the second chunk's key to frame 9, where the first chunk has a key too, so that the
    // two sets of flags meet in one frame.
    model.root.children[0].keys[1].keys[0].frame = 9;
    std::shared_ptr<TMesh> m = LoadAnimMesh(dir.Put("keys.b3d", b3dw::Write(model)));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->bones.size(), 2u);
    const int* flags = m->bones[0]->keys->flags();
    // Compared as unsigned, since the larger sum reads as a negative number in an int.
    EXPECT_EQ(std::uint32_t(flags[9]), c.sum) << c.first;
    EXPECT_FLOAT_EQ(m->bones[0]->keys->py()[9], 1) << c.first;  // the position key stays
    m->FreeEntity();
  }
}

// A TGA file of 34 bytes: an 18-byte header and four pixels of four bytes. Byte 2 is the type
// (uncompressed true colour), 12 and 14 are the low bytes of width and height, 16 the bits per
// pixel. All pixels are alike, so the row order does not matter.
std::vector<std::uint8_t> tga_2x2() {
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 32;
  for (int i = 0; i < 4; ++i) t.insert(t.end(), {0, 0, 255, 255});  // BGRA red
  return t;
}

// The model's folder is current while its textures load; only the bare name is looked up there,
// and the folder that was current comes back afterwards.
TEST_F(B3DReader, ATextureNamedInTheModelResolvesInTheModelsFolder) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  std::filesystem::create_directory(dir.File("models"));
  dir.Put("models/tex.tga", tga_2x2());
  dir.Put("tex2.tga", tga_2x2());  // beside the current folder, not the model: not found
  dir.Put("models/cube.b3d", b3dw::Write(b3dw::Cube("D:\\art\\tex.tga")));
  const std::string root = platform::ExtractDir(dir.File("x"));
  // The current folder becomes the one above the model's, so the relative path works and a reader
  // that restored the wrong folder would be noticed.
  ASSERT_TRUE(platform::ChangeDir(root));
  // The name holds a folder that does not exist: the bare name is found beside the model.
  std::shared_ptr<TMesh> m = LoadAnimMesh("models/cube.b3d");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TB3D::filepath, "models");
  EXPECT_EQ(platform::CurrentDir(), root);
  ASSERT_EQ(m->CountSurfaces(), 1);
  Surface* s = m->GetSurface(1)->instance;
  Texture* t = s->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 2);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(s->brush->cache_frame[0], t->texture);
  ASSERT_NE(TTexture::GetObject(t), nullptr);

  // A name that is no regular file in the model's folder leaves the slot empty.
  std::filesystem::create_directory(dir.File("models/dir.tga"));
  const SceneCounts before = SceneCounts::Now();
  // Each name fails in its own way: a directory where a file is needed, a file that exists in the
  // current folder alone, and a path that would lead to that file from the model's folder but is
  // cut to its bare name. The model itself must still load.
  for (const char* name : {"dir.tga", "tex2.tga", "../tex2.tga"}) {
    std::shared_ptr<TMesh> m2 = LoadAnimMesh(dir.Put("models/cube2.b3d", b3dw::Write(b3dw::Cube(name))));
    ASSERT_NE(m2, nullptr) << name;
    EXPECT_EQ(m2->GetSurface(1)->instance->brush->tex[0], nullptr) << name;
    m2->FreeEntity();
    b3dtest::ExpectSame(before, SceneCounts::Now(), name);
  }
  m->FreeEntity();
  // TearDown compares against the folder from before the test, so the change made above has to be
  // undone here.
  platform::ChangeDir(cwd_);
}

TEST_F(B3DReader, TheAlphaRuleTestsTheBrushEffects) {
  ASSERT_NE(gltest::Window(), nullptr);
  TempDir dir;
  dir.Put("tex.tga", tga_2x2());
  // want is the brush's fx after loading: 16 becomes 16 + 32 = 48, while 0 and 1 stay as they are.
  // The two cases with fx 16 differ in blend, which must not change the result.
  struct Case {
    int fx, blend, want;
  };
  // The alpha texture raises fx bit 32 only where fx already has 16.
  const Case cases[] = {{16, 1, 48}, {0, 1, 0}, {16, 3, 48}, {1, 1, 1}};
  for (const Case& c : cases) {
    b3dw::Model model = b3dw::Cube("tex.tga");
    // Texture flag 2 is the alpha flag, the condition on the texture's side of the rule.
    model.textures[0].flags = 2;
    model.brushes[0].fx = c.fx;
    model.brushes[0].blend = c.blend;
    std::shared_ptr<TMesh> m = LoadAnimMesh(dir.Put("alpha.b3d", b3dw::Write(model)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSurface(1)->instance->brush->fx, c.want) << c.fx << " " << c.blend;
    m->FreeEntity();
  }
}

}  // namespace

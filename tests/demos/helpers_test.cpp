// The demo helpers that need no window: the frame counter, pointer centring, the metal probe over
// pixels, the material's files and the uniform steps of the three set-ups, the light ring.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demos/common/material.h"
#include "demos/common/pointer.h"
#include "demos/common/startup.h"
#include "demos/common/tfps.h"
#include "platform/pixmap.h"
#include "platform/random.h"

namespace {

// The injected clock is a plain int, so the test sets elapsed time exactly and never sleeps. The
// constructor's first argument seeds the update count: renders starts at 5 and is part of the
// first interval's total.
TEST(TFPS, CountsEveryUpdateOfAnIntervalAndAveragesFrom30) {
  int clock = 1000;
  TFPS fps(5, [&] { return clock; }, [] { return std::int64_t(4096); });
  EXPECT_EQ(fps.FPS, 999);
  EXPECT_EQ(fps.old, 1000);
  EXPECT_EQ(fps.renders, 5);
  for (int i = 0; i < 9; ++i) {
    clock += 100;
    fps.Update();
  }
  EXPECT_EQ(fps.FPS, 999);  // 900 ms: the interval has not ended
  EXPECT_EQ(fps.looptime, 100);
  // The tenth step brings the clock to 1999, which is 999 ms after old. That is the edge on which
  // an interval closes, one millisecond short of a full second.
  clock += 99;
  fps.Update();  // 999 ms: this update closes the interval and counts
  EXPECT_EQ(fps.Ticks, 1);
  EXPECT_EQ(fps.FPS, 15);  // 5 timer ticks + 10 updates, factor 1000 / 999 = 1
  // The average is a running sum that begins at 30, divided by the intervals closed so far: (30 +
  // 15) / 1 = 45. The starting 30 is in the sum but not in the divisor.
  EXPECT_EQ(fps.averagefps, 45);
  EXPECT_EQ(fps.renders, 0);
  EXPECT_EQ(fps.memory, 4096);
  // Twenty updates of 50 ms fill a second interval of 1000 ms. The count restarted from 0, not 5,
  // so FPS is exactly 20.
  for (int i = 0; i < 20; ++i) {
    clock += 50;
    fps.Update();
  }
  EXPECT_EQ(fps.Ticks, 2);
  EXPECT_EQ(fps.FPS, 20);
  // Integer division: 65 / 2 gives 32.
  EXPECT_EQ(fps.averagefps, (30 + 15 + 20) / 2);
  EXPECT_EQ(fps.framedrops, 0);
  EXPECT_EQ(fps.multi, 0.0f);
}

TEST(CenterPointer, ReachesTheCentreThroughTheJitterAndGivesUpWhenItCannot) {
  // The requested positions are partly random, so the seed makes the run repeatable.
  platform::SeedRnd(7);
  std::vector<int> asked_x;
  int px = 0, py = 0;
  // This pair of lambdas stands for a pointer that goes exactly where it is told. Reading back the
  // centre therefore means that 960, 540 itself was asked for at some point, not just the
  // neighbouring 959.
  auto move = [&](int x, int y) {
    asked_x.push_back(x);
    px = x;
    py = y;
  };
  auto read = [&](int& x, int& y) {
    x = px;
    y = py;
  };
  EXPECT_TRUE(CenterPointer(1920, 1080, move, read, 1000));
  for (int x : asked_x) EXPECT_TRUE(x == 959 || x == 960) << x;
  EXPECT_EQ(px, 960);
  EXPECT_EQ(py, 540);

  int moves = 0;
  // A pointer that ignores every move and always reads as 0, 0 can never arrive, so the attempt
  // limit has to end the loop. The count shows that all 50 attempts are used and no more.
  auto stuck = [&](int, int) { ++moves; };
  auto corner = [](int& x, int& y) { x = y = 0; };
  EXPECT_FALSE(CenterPointer(1920, 1080, stuck, corner, 50));
  EXPECT_EQ(moves, 50);
}

// The generator's next value after the probe, against a run that drew `draws` values itself.
int next_after(int seed, int draws) {
  // This reseeds the shared generator, so a value to be compared with the result must be drawn
  // before the call. The wide range makes it unlikely that two different draw counts end on the
  // same number.
  platform::SeedRnd(seed);
  for (int i = 0; i < draws; ++i) platform::Rand(0, 1 << 20);
  return platform::Rand(0, 1 << 20);
}

TEST(ProbePixmap, SizesBelow100TexelsDrawNothingAndEachHundredOneSample) {
  struct Case {
    int w, h;
    std::uint32_t pixel;
    int result, samples;
  };
  // The sample count is width times height divided by 100, rounded down: 32 x 32 = 1024 gives 10
  // and 64 x 64 = 4096 gives 40. Blue is the lowest byte of the pixel value, so 0xffff8000 has red
  // and green but no blue.
  const Case cases[] = {
      {9, 11, 0xff0000ff, 0, 0},    // 99 texels: no sample, whatever the blue
      {10, 10, 0xff0000ff, 1, 1},   // exactly 100: one sample
      {10, 10, 0xffffff00, 0, 1},   // no blue anywhere
      {32, 32, 0xff000001, 1, 10},  // a blue of 1 counts
      {64, 64, 0xffff8000, 0, 40},
  };
  for (const Case& c : cases) {
    auto pm = platform::CreatePixmap(c.w, c.h, platform::PF_RGBA8888, 4);
    ASSERT_TRUE(pm);
    pm->ClearPixels(c.pixel);
    platform::SeedRnd(99);
    EXPECT_EQ(ProbePixmap(*pm), c.result) << c.w << "x" << c.h;
    // Drawn into a variable first because next_after reseeds the generator. In the 32 x 32 case
    // every texel is blue, yet 20 draws are expected: the probe takes all its samples and does not
    // stop at the first hit.
    const int after = platform::Rand(0, 1 << 20);
    EXPECT_EQ(after, next_after(99, 2 * c.samples)) << c.w << "x" << c.h;  // y and x per sample
  }
  EXPECT_EQ(ProbeTexture(nullptr), 0);
}

TEST(ProbePixmap, OneBlueTexelCountsWhenItIsSampled) {
  auto pm = platform::CreatePixmap(10, 10, platform::PF_RGBA8888, 4);
  ASSERT_TRUE(pm);
  platform::SeedRnd(3);
  // Replays the probe's own draws, y before x, to learn which texel its single sample will hit.
  // Swapping these two lines would mark the wrong texel.
  const int y = platform::Rand(0, 9);
  const int x = platform::Rand(0, 9);
  pm->WritePixel(x, y, 0xff000080);
  platform::SeedRnd(3);
  EXPECT_EQ(ProbePixmap(*pm), 1);
  pm->WritePixel(x, y, 0xff000000);
  // The modulo keeps the neighbour inside the row when x is 9. The sampled texel was set back to
  // black just before, so the only blue left is one the probe does not read.
  pm->WritePixel((x + 1) % 10, y, 0xff0000ff);  // beside the one sample
  platform::SeedRnd(3);
  EXPECT_EQ(ProbePixmap(*pm), 0);
}

TEST(MaterialFiles, FourNamesAndAReadOnlyFileCountsAsPresent) {
  const auto files = MaterialFiles("textures/gold", "tga");
  EXPECT_EQ(files[0], "textures/gold.tga");
  EXPECT_EQ(files[1], "textures/gold_NRM.tga");
  EXPECT_EQ(files[2], "textures/gold_PBR.tga");
  EXPECT_EQ(files[3], "textures/gold_EMI.tga");

  // mkdtemp writes the unique name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/demo_files_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/ro.tga";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("x", f);
  std::fclose(f);
  chmod(path.c_str(), 0444);
  EXPECT_TRUE(FilePresent(path));
  EXPECT_FALSE(FilePresent(std::string(dir) + "/missing.tga"));
  EXPECT_FALSE(FilePresent(std::string(dir) + "/missing.tga"));  // the test created nothing
  std::remove(path.c_str());
  rmdir(dir);
}

// A 1920 x 1080 view centred on smaller desktops keeps its corner on the desktop.
TEST(DemoWindow, CentredButNeverBeforeTheDesktopsCorner) {
  // The corner is half the spare room, rounded down and held at 0: (2560 - 1920) / 2 = 320, (1201
  // - 1080) / 2 = 60, and 1366 - 1920 is negative, so 0.
  struct Case {
    int desktop, view, corner;
  };
  for (const Case c : {Case{1920, 1920, 0}, Case{2560, 1920, 320}, Case{1366, 1920, 0}, Case{768, 1080, 0},
                       Case{1080, 1080, 0}, Case{1201, 1080, 60}, Case{0, 1920, 0}})
    EXPECT_EQ(DemoWindowCorner(c.desktop, c.view), c.corner) << c.desktop << " " << c.view;
}

TEST(DemoData, TheFirstFileThatIsNotARegularFileIsNamed) {
  char dir[] = "/tmp/demo_data_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string d = dir;
  // Left empty on purpose: a file of zero length still counts as present.
  std::FILE* f = std::fopen((d + "/here.b3d").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fclose(f);
  ASSERT_EQ(mkdir((d + "/folder.tga").c_str(), 0755), 0);
  EXPECT_EQ(FirstMissingFile({d + "/here.b3d"}), "");
  EXPECT_EQ(FirstMissingFile({}), "");
  // Two files are missing here, and the one earlier in the list is reported.
  EXPECT_EQ(FirstMissingFile({d + "/here.b3d", d + "/gone.vert", d + "/gone.frag"}), d + "/gone.vert");
  EXPECT_EQ(FirstMissingFile({d + "/folder.tga", d + "/here.b3d"}), d + "/folder.tga");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(DemoDataPresent("Demo", {d + "/here.b3d", d + "/gone.vert"}));
  EXPECT_TRUE(DemoDataPresent("Demo", {d + "/here.b3d"}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The capture spans both calls, so an exact match also shows that the successful one prints
  // nothing.
  EXPECT_EQ(err, "Demo: " + d + "/gone.vert is missing (the data folders belong beside the program)\n");
  rmdir((d + "/folder.tga").c_str());
  std::remove((d + "/here.b3d").c_str());
  rmdir(dir);
}

// Turns a step into text so that whole lists can be compared at once. Bound steps show only "&i"
// or "&f", not which variable they point at, so that needs its own check.
std::string describe(const UniformStep& s) {
  switch (s.kind) {
    case UniformStep::kInteger: return s.name + "=i" + std::to_string(int(s.a));
    case UniformStep::kFloat: return s.name + "=f" + std::to_string(s.a);
    case UniformStep::kFloat2: return s.name + "=f" + std::to_string(s.a) + "," + std::to_string(s.b);
    case UniformStep::kUseInteger: return s.name + "=&i";
    case UniformStep::kUseFloat: return s.name + "=&f";
  }
  return "";
}

std::vector<std::string> describe_all(const std::vector<UniformStep>& steps) {
  std::vector<std::string> out;
  for (const auto& s : steps) out.push_back(describe(s));
  return out;
}

TEST(MaterialUniforms, TheOrderAndTheDifferencesOfTheThreeSetUps) {
  DemoValues values;
  // Eight different radii, so that a swapped or repeated index shows up in the comparison.
  for (int i = 0; i < 8; ++i) values.light_radii[std::size_t(i)] = float(10 + i);
  int pbr = 1, pom = 1, env = 1, emi = 1, tm = 1, ticks = 0;
  float strength = 0;
  MaterialSwitches full;
  full.pbr = &pbr;
  full.parallax = &pom;
  full.environment = &env;
  full.emission = &emi;
  full.tone_map = &tm;
  full.timer = &ticks;
  // Switches left unset here are expected as the constant 1 instead of a bound variable.
  MaterialSwitches parallax;
  parallax.parallax = &pom;
  parallax.parallax_strength = &strength;
  parallax.timer = &ticks;
  // With no timer set, the expected list has no timer step at all, unlike the flags, which fall
  // back to 1.
  MaterialSwitches minimal;
  minimal.probe = false;

  auto f = [](float v) { return "f" + std::to_string(v); };
  std::vector<std::string> head = {"levelscale=" + f(128), "gamma=" + f(1)};
  auto common_tail = [&](std::vector<std::string> v, const std::string& scale) {
    v.push_back("texscale=" + scale);
    v.push_back("texoffset=" + f(0) + ",0.000000");
    for (int i = 0; i < 8; ++i) v.push_back("lightradius[" + std::to_string(i) + "].Float=" + f(float(10 + i)));
    v.push_back("A=" + f(1));
    v.push_back("B=" + f(10));
    return v;
  };
  // Takes its list by value, so head stays unchanged for all three expectations.
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // The first two numbers become texscale and the last two texoffset.
  const std::array<float, 4> scale{2, -2, 0, 0};
  const std::string s2 = f(2) + ",-2.000000";

  auto full_expect = with(common_tail(with(head, {"isMetal=i1", "setENV=i1", "POmulti=" + f(1)}), s2),
                          {"flagPB=&i", "flagPM=&i", "flagEN=&i", "flagEM=&i", "flagTM=&i", "timer=&i"});
  EXPECT_EQ(describe_all(MaterialUniforms(values, scale, 1, full)), full_expect);

  auto parallax_expect = with(common_tail(with(head, {"isMetal=i0", "setENV=i0", "POmulti=&f"}), s2),
                              {"flagPB=i1", "flagPM=&i", "flagEN=i1", "flagEM=i1", "flagTM=i1", "timer=&i"});
  EXPECT_EQ(describe_all(MaterialUniforms(values, scale, 0, parallax)), parallax_expect);

  // Without the probe the material counts as metallic whatever is passed.
  auto minimal_expect = with(common_tail(with(head, {"isMetal=i1", "setENV=i1", "POmulti=" + f(1)}), s2),
                             {"flagPB=i1", "flagPM=i1", "flagEN=i1", "flagEM=i1", "flagTM=i1"});
  EXPECT_EQ(describe_all(MaterialUniforms(values, scale, 0, minimal)), minimal_expect);

  // Bound switches point at the program's own variables.
  const auto steps = MaterialUniforms(values, scale, 1, full);
  // The last six steps are the five flags and the timer, so size - 6 is flagPB.
  EXPECT_EQ(steps[steps.size() - 6].int_var, &pbr);
  EXPECT_EQ(steps.back().int_var, &ticks);
  // Index 4 is POmulti, after levelscale, gamma, isMetal and setENV.
  EXPECT_EQ(MaterialUniforms(values, scale, 0, parallax)[4].float_var, &strength);
}

TEST(LightRing, EightLightsInARowOverASineOfHeights) {
  // For 128, x is (i - 3) * 256, so light 3 stands at 0, and y is 256 times the sine of i * 45
  // degrees: light 1 gives 256 * 0.7071 = 181.02.
  const float xs[8] = {-768, -512, -256, 0, 256, 512, 768, 1024};
  const float ys[8] = {0, 181.019336f, 256, 181.019336f, 0, -181.019336f, -256, -181.019336f};
  for (int i = 0; i < 8; ++i) {
    float x, y, z;
    LightRingPosition(128, i, x, y, z);
    EXPECT_FLOAT_EQ(x, xs[i]) << i;
    // A tolerance is used because a computed sine of 180 degrees need not be exactly 0.
    EXPECT_NEAR(y, ys[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(z, 128) << i;
  }
}

}  // namespace

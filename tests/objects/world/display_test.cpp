// Display opening on the test window's context and in a window of its own, the hardware flags
// from extension strings, the report, the version number and the framebuffer status lines.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/scene/global.h"
#include "platform/gl_window.h"
#include "platform/graphics.h"
#include "tests/objects/display_fixture.h"
#include "tests/objects/objects_fixture.h"

namespace {

using H = THardwareInfo;

TEST(DisplayValues, FlagsAndDepthAsTheModeSays) {
  // The two negative presets differ by one bit: 62 is 2+4+8+16+32, and 30 is the same sum without
  // the 32. Every other value tested passes through unchanged, including -3, so being negative is
  // not enough to select a preset.
  EXPECT_EQ(DisplayFlags(-1), 62);
  EXPECT_EQ(DisplayFlags(-2), 30);
  EXPECT_EQ(DisplayFlags(10), 10);
  EXPECT_EQ(DisplayFlags(-3), -3);
  struct Case { int mode, depth, kept; };
  // Modes 0 and 1 keep the requested depth, and a request of 0 takes the third argument, 24 here.
  // Modes 2, 3 and -1 give 0 whatever was asked, so {2, 32} yields 0.
  const Case cases[] = {{0, 0, 24}, {1, 16, 16}, {0, 32, 32}, {1, 0, 24}, {2, 32, 0}, {-1, 16, 0}, {3, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(DisplayDepth(c.mode, c.depth, 24), c.kept) << c.mode << ", " << c.depth;
}

TEST(DisplayValues, VersionNumberIsTheLeadingDecimal) {
  // Leading blanks are skipped and reading stops after the first decimal, so "4.6.0" gives 4.6.
  // The last two inputs matter because strtof would accept them as infinity and 26, while the
  // expected result is 0 for both.
  struct Case { const char* text; float number; };
  const Case cases[] = {{"4.6.0 NVIDIA 1", 4.6f}, {"4.5 (Compatibility Profile) Mesa 22", 4.5f}, {"  2.1.0", 2.1f},
                        {"3", 3}, {"3. Mesa", 3}, {"abc", 0}, {"", 0}, {"inf", 0}, {"0x1A", 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(GLVersionNumber(c.text), c.number) << c.text;
}

TEST(DisplayValues, FramebufferStatusLines) {
  // The leading space belongs to each line. 36056 lies inside the range of known codes yet has no
  // text of its own, so it must reach the fallback that appends the number, just as 0 does.
  const std::pair<int, const char*> cases[] = {
      {36053, " FBO created"},           {36054, " Incomplete attachment"}, {36055, " Missing attachment"},
      {36057, " Incomplete dimensions"}, {36058, " Incomplete formats"},    {36059, " Incomplete draw buffer"},
      {36060, " Incomplete read buffer"}, {36061, " Type is not supported"}, {0, " FBO failed: 0"},
      {36056, " FBO failed: 36056"}};
  for (const auto& [status, line] : cases) EXPECT_EQ(FramebufferStatusLine(status), line) << status;
}

class Hardware : public ::testing::Test {
 protected:
  // The flags and report fields are static and outlive a test. GoogleTest builds a new fixture for
  // each test, so this member is constructed before the body writes to them and destroyed after
  // it.
  displaytest::SavedHardwareInfo saved_;
};

TEST_F(Hardware, FlagsComeFromNamesAnywhereInTheExtensionString) {
  H::SetSupportFlags("GL_ARB_vertex_shader GL_ARB_shader_objects GL_ARB_texture_env_combine");
  EXPECT_EQ(H::VSSupport, 1);
  EXPECT_EQ(H::FSSupport, 0);
  EXPECT_EQ(H::ShaderSupport, 0) << "shaders need the fragment-shader extension too";
  EXPECT_EQ(H::TexBlendSupport, 1) << "the ARB combine name stands in for the EXT one";

  // Names match as plain substrings, without word boundaries: a stray prefix, two names run
  // together and a longer suffix all still count. The combine flag was 1 after the previous call
  // and must now be 0, so each call also clears what its string does not name.
  H::SetSupportFlags("xGL_ARB_vertex_shaderGL_ARB_fragment_shader GL_ARB_shader_objects_more");
  EXPECT_EQ(H::VSSupport, 1);
  EXPECT_EQ(H::FSSupport, 1);
  EXPECT_EQ(H::ShaderSupport, 1);
  EXPECT_EQ(H::TexBlendSupport, 0);

  const std::pair<const char*, int*> names[] = {
      {"GL_EXT_texture_env_combine", &H::TexBlendSupport}, {"GL_EXT_texture_filter_anisotropic", &H::AnIsoSupport},
      {"GL_ARB_texture_compression", &H::GLTCSupport},    {"GL_EXT_texture_compression_s3tc", &H::S3TCSupport},
      {"GL_ARB_multitexture", &H::MultiTexSupport},       {"GL_ARB_texture_cube_map", &H::CubemapSupport},
      {"GL_ARB_depth_texture", &H::DepthmapSupport},      {"GL_ARB_vertex_program", &H::VPSupport},
      {"GL_ARB_fragment_program", &H::FPSupport},         {"GL_ARB_vertex_buffer_object", &H::VBOSupport},
      {"GL_ARB_shading_language_100", &H::SLSupport},     {"GL_EXT_framebuffer_object", &H::FBOSupport},
      {"GL_EXT_packed_depth_stencil", &H::DepthStencil},  {"GL_ARB_multisample", &H::MultisampleSupport}};
  for (const auto& [name, flag] : names) {
    H::SetSupportFlags(name);
    // Each name is given alone, so its own flag must be 1 and the other thirteen 0. Comparing flag
    // addresses picks out the expected one, and a flag left over from the previous name would show
    // up here.
    for (const auto& [other, other_flag] : names)
      EXPECT_EQ(*other_flag, other_flag == flag ? 1 : 0) << "given " << name << ", " << other;
  }
}

TEST_F(Hardware, ReportListsEveryExtensionOnItsOwnLine) {
  H::ScreenWidth = 1920;
  H::ScreenHeight = 1080;
  H::ScreenDepth = 24;
  H::ScreenHertz = 60;
  H::Vendor = "V";
  H::Renderer = "R";
  H::OGLVersion = "2.1";
  H::MaxTextures = 8;
  H::MaxTexSize = 4096;
  H::MaxLights = 8;
  const std::vector<std::string> head = {"Hardwareinfo:",
                                         "",
                                         "Width:  1920",
                                         "Height: 1080",
                                         "Depth:  24",
                                         "Hertz:  60",
                                         "",
                                         "Vendor:         V",
                                         "Renderer:       R",
                                         "OpenGL-Version: 2.1",
                                         "",
                                         "Max Texture Units: 8",
                                         "Max Texture Size:  4096",
                                         "Max Lights:        8",
                                         "",
                                         "OpenGL Extensions:"};
  // The list is tried with and without a trailing space. Both must give the same lines: no extra
  // empty entry in the first case, and GL_B not lost in the second.
  for (const char* extensions : {"GL_A GL_B ", "GL_A GL_B"}) {
    H::Extensions = extensions;
    std::vector<std::string> expected = head;
    for (const char* line : {"GL_A", "GL_B", "", "- Ready -"}) expected.push_back(line);
    EXPECT_EQ(H::ReportLines(), expected) << '"' << extensions << '"';

    ::testing::internal::CaptureStdout();
    // Argument 0 sends the report to standard output, one newline after each line, including the
    // last.
    H::DisplayInfo(0);
    std::string printed;
    for (const auto& line : expected) printed += line + "\n";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), printed);
  }
}

TEST_F(Hardware, ReportToFileGoesToHardwareInfoInTheCurrentDirectory) {
  const auto here = std::filesystem::current_path();
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tarnel_hwinfo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  H::Extensions = "GL_X ";
  H::DisplayInfo(1);
  std::ifstream file("HardwareInfo.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // The current directory is shared by the whole process, so it is put back before the temporary
  // one is deleted; later tests would otherwise run in a directory that no longer exists.
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(lines, H::ReportLines());
}

class OpenDisplay : public displaytest::DisplayTest {};

TEST_F(OpenDisplay, OnTheProgramsCanvasOpensNoWindowAndSetsTheDisplayUp) {
  objtest::LogCapture log;
  // The final 1 selects the canvas that is already current. Mode 2 stores depth 0, and the -1
  // becomes the default flags 62 checked next.
  OpenDisplay3D(1920, 1080, 0, 2, 60, -1, 1);
  EXPECT_EQ(platform::DefaultGraphicsFlags(), 62);
  EXPECT_EQ(*TGlobal3D::width, 1920);
  EXPECT_EQ(*TGlobal3D::height, 1080);
  EXPECT_EQ(*TGlobal3D::depth, 0);
  EXPECT_EQ(*TGlobal3D::Mode, 2);
  EXPECT_EQ(*TGlobal3D::rate, 60);
  EXPECT_EQ(TGlobal3D::gfx_obj, nullptr);
  EXPECT_EQ(platform::CurrentGraphics(), nullptr);

  // The driver's own answers, read back here.
  EXPECT_EQ(H::Renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  // Reading all extensions as one string, like the lighting queries below, needs a compatibility
  // context; a core profile rejects it.
  EXPECT_EQ(H::Extensions, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  GLint lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  EXPECT_EQ(H::MaxLights, lights);
  // Fixed-function OpenGL guarantees at least eight lights, so this bound holds on any driver.
  EXPECT_GE(H::MaxLights, 8);
  EXPECT_EQ(*TGlobal3D::vbo_enabled, H::VBOSupport);
  EXPECT_GT(TGlobal3D::GL_Version, 1.0f);

  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE, GL_BLEND})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
  GLfloat ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LEQUAL);
  // Opening pushes exactly one level on the attribute stack and on each of the three matrix
  // stacks, measured against the depths in start_.
  const auto depths = displaytest::StackDepths();
  EXPECT_EQ(depths.attrib, start_.attrib + 1);
  EXPECT_EQ(depths.modelview, start_.modelview + 1);
  EXPECT_EQ(depths.projection, start_.projection + 1);
  EXPECT_EQ(depths.texture, start_.texture + 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A second opening saves no second level.
  OpenDisplay3D(1920, 1080, 0, 2, 60, -2, 1);
  // The new flags take effect although the stacks stay where they were. Pushing again could
  // overflow, since OpenGL guarantees only two levels for the projection stack.
  EXPECT_EQ(platform::DefaultGraphicsFlags(), 30);
  EXPECT_EQ(displaytest::StackDepths(), depths);
}

TEST_F(OpenDisplay, DepthAsTheModeSays) {
  struct Case { int mode, depth, stored; };
  const Case cases[] = {{0, 0, platform::DesktopDepth()}, {1, 16, 16}, {2, 32, 0}, {-1, 16, 0}};
  for (const auto& c : cases) {
    OpenDisplay3D(640, 480, c.depth, c.mode, 60, -1, 1);
    EXPECT_EQ(*TGlobal3D::depth, c.stored) << c.mode << ", " << c.depth;
    EXPECT_EQ(*TGlobal3D::Mode, c.mode);
  }
  // A desktop depth of 0 would make the first case look the same as the modes that store 0, so
  // this keeps that case meaningful.
  EXPECT_GT(platform::DesktopDepth(), 0);
}

TEST_F(OpenDisplay, WithoutACanvasOpensABorderlessWindowOfItsOwn) {
  OpenDisplay3D(320, 200, 0, 2, 60, -1, 0);
  // A fatal check, because the lines below dereference the pointer.
  ASSERT_NE(TGlobal3D::gfx_obj, nullptr);
  EXPECT_EQ(platform::CurrentGraphics(), TGlobal3D::gfx_obj.get());
  EXPECT_EQ(TGlobal3D::gfx_obj->Width(), 320);
  EXPECT_EQ(*TGlobal3D::height, TGlobal3D::gfx_obj->Height());
  EXPECT_EQ(*TGlobal3D::depth, 0);
  // Borderless: the window's GL area is the whole window, with no decoration around it.
  EXPECT_FALSE(glfwGetWindowAttrib(TGlobal3D::gfx_obj->window()->handle(), GLFW_DECORATED));
  // The new window's context must be current, otherwise the lighting query that follows would read
  // another context's state.
  EXPECT_EQ(glfwGetCurrentContext(), TGlobal3D::gfx_obj->window()->handle());
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  // Closing comes last, as the checks above use the window and its context.
  close_own_window();
}

TEST_F(OpenDisplay, CheckFramebufferStatusLogsTheWindowsFramebuffer) {
  OpenDisplay3D(256, 256, 0, 2, 60, -1, 1);
  // Capture starts after the opening, so only lines logged by the status check are compared.
  objtest::LogCapture log;
  EXPECT_EQ(CheckFramebufferStatus(GL_FRAMEBUFFER_EXT), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{" FBO created"});
}

}  // namespace

// THardwareInfo: the driver's capabilities read from GL, and the hardware report.
#include "engine/objects/world/hardware_info.h"

#include <GL/glew.h>

#include <fstream>
#include <iostream>

#include "platform/graphics.h"

// Keeps one process-wide snapshot of the desktop mode and the GL driver's abilities, and turns it
// into a text report. Reset takes the desktop numbers and clears the GL part; GetInfo later fills
// the GL part from the current context and leaves the desktop numbers alone. Both set the flags
// through SetSupportFlags, so the list of extensions stands in one place. The report reads only
// the snapshot and never asks GL, so GetInfo has to run first for it to show the driver's values.
int THardwareInfo::ScreenWidth = 0;
int THardwareInfo::ScreenHeight = 0;
int THardwareInfo::ScreenDepth = 0;
int THardwareInfo::ScreenHertz = 0;
std::string THardwareInfo::Vendor;
std::string THardwareInfo::Renderer;
std::string THardwareInfo::OGLVersion;
std::string THardwareInfo::Extensions;
int THardwareInfo::MaxTextures = 0;
int THardwareInfo::MaxTexSize = 0;
int THardwareInfo::MaxLights = 0;
int THardwareInfo::TexBlendSupport = 0;
int THardwareInfo::AnIsoSupport = 0;
int THardwareInfo::GLTCSupport = 0;
int THardwareInfo::S3TCSupport = 0;
int THardwareInfo::MultiTexSupport = 0;
int THardwareInfo::CubemapSupport = 0;
int THardwareInfo::DepthmapSupport = 0;
int THardwareInfo::VPSupport = 0;
int THardwareInfo::FPSupport = 0;
int THardwareInfo::VBOSupport = 0;
int THardwareInfo::ShaderSupport = 0;
int THardwareInfo::VSSupport = 0;
int THardwareInfo::FSSupport = 0;
int THardwareInfo::SLSupport = 0;
int THardwareInfo::FBOSupport = 0;
int THardwareInfo::DepthStencil = 0;
int THardwareInfo::MultisampleSupport = 0;

namespace {

// glGetString gives null without a context or for a name the context does not know.
std::string gl_string(GLenum name) {
  const GLubyte* text = glGetString(name);
  // The text is copied, so the result does not depend on the driver's memory. The null test is
  // needed because a std::string cannot be built from a null pointer.
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int gl_int(GLenum name) {
  // GL leaves the variable untouched when it rejects the name, so the starting 0 is what an
  // unknown limit reads as.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void THardwareInfo::Reset() {
  ScreenWidth = platform::DesktopWidth();
  ScreenHeight = platform::DesktopHeight();
  ScreenDepth = platform::DesktopDepth();
  ScreenHertz = platform::DesktopHertz();
  Vendor.clear();
  Renderer.clear();
  OGLVersion.clear();
  Extensions.clear();
  MaxTextures = MaxTexSize = MaxLights = 0;
  SetSupportFlags("");
}

void THardwareInfo::SetSupportFlags(const std::string& extensions) {
  // A plain substring search, so a longer name that contains the wanted one counts too:
  // GL_ARB_texture_compression_bptc also matches GL_ARB_texture_compression.
  auto has = [&](const char* name) { return extensions.find(name) != std::string::npos ? 1 : 0; };
  TexBlendSupport = has("GL_EXT_texture_env_combine");
  AnIsoSupport = has("GL_EXT_texture_filter_anisotropic");
  GLTCSupport = has("GL_ARB_texture_compression");
  S3TCSupport = has("GL_EXT_texture_compression_s3tc");
  MultiTexSupport = has("GL_ARB_multitexture");
  CubemapSupport = has("GL_ARB_texture_cube_map");
  DepthmapSupport = has("GL_ARB_depth_texture");
  VPSupport = has("GL_ARB_vertex_program");
  FPSupport = has("GL_ARB_fragment_program");
  VBOSupport = has("GL_ARB_vertex_buffer_object");
  ShaderSupport = has("GL_ARB_shader_objects");
  VSSupport = has("GL_ARB_vertex_shader");
  FSSupport = has("GL_ARB_fragment_shader");
  SLSupport = has("GL_ARB_shading_language_100");
  FBOSupport = has("GL_EXT_framebuffer_object");
  DepthStencil = has("GL_EXT_packed_depth_stencil");
  MultisampleSupport = has("GL_ARB_multisample");
  // Shader objects are of use only with both shader stages, so this runs after all three flags are
  // set: with the vertex stage present and the fragment stage absent, ShaderSupport drops from 1
  // to 0.
  if (!VSSupport || !FSSupport) ShaderSupport = 0;
  // The ARB name is a second chance for the same ability, tried only when the EXT name was not
  // found.
  if (!TexBlendSupport) TexBlendSupport = has("GL_ARB_texture_env_combine");
}

int THardwareInfo::GetInfo() {
  Vendor = gl_string(GL_VENDOR);
  Renderer = gl_string(GL_RENDERER);
  OGLVersion = gl_string(GL_VERSION);
  // The names come as one string separated by blanks, the form that ReportLines splits. It must be
  // read before the flags are worked out from it.
  Extensions = gl_string(GL_EXTENSIONS);
  SetSupportFlags(Extensions);
  // This is the count of fixed-function texture units; the image units open to shaders are a
  // separate GL limit.
  MaxTextures = gl_int(GL_MAX_TEXTURE_UNITS);
  MaxTexSize = gl_int(GL_MAX_TEXTURE_SIZE);
  MaxLights = gl_int(GL_MAX_LIGHTS);
  return 0;
}

std::vector<std::string> THardwareInfo::ReportLines() {
  auto n = [](int v) { return std::to_string(v); };
  std::vector<std::string> lines = {"Hardwareinfo:",
                                    "",
                                    "Width:  " + n(ScreenWidth),
                                    "Height: " + n(ScreenHeight),
                                    "Depth:  " + n(ScreenDepth),
                                    "Hertz:  " + n(ScreenHertz),
                                    "",
                                    "Vendor:         " + Vendor,
                                    "Renderer:       " + Renderer,
                                    "OpenGL-Version: " + OGLVersion,
                                    "",
                                    "Max Texture Units: " + n(MaxTextures),
                                    "Max Texture Size:  " + n(MaxTexSize),
                                    "Max Lights:        " + n(MaxLights),
                                    "",
                                    "OpenGL Extensions:"};
  // One name a line; the last name counts whether or not a blank follows it.
  std::size_t start = 0;
  // For "A B" the loop adds "A" and moves start to 2, where no blank is left, and the line after
  // the loop adds "B". For "A B " the loop adds both and start ends at 4, the string's size, so no
  // empty last line appears. Two blanks in a row do give an empty line.
  for (std::size_t blank; (blank = Extensions.find(' ', start)) != std::string::npos; start = blank + 1)
    lines.push_back(Extensions.substr(start, blank - start));
  if (start < Extensions.size()) lines.push_back(Extensions.substr(start));
  lines.push_back("");
  lines.push_back("- Ready -");
  return lines;
}

int THardwareInfo::DisplayInfo(int to_file) {
  const std::vector<std::string> lines = ReportLines();
  if (to_file != 0) {
    // A file already there is replaced. If the open fails, the stream stays in its failed state
    // and the writes below do nothing.
    std::ofstream file("HardwareInfo.txt");
    for (const std::string& line : lines) file << line << '\n';
  } else {
    for (const std::string& line : lines) std::cout << line << '\n';
    // The lines end in a plain newline, which need not flush, so this makes the report visible at
    // once.
    std::cout.flush();
  }
  return 0;
}

// THardwareInfo: the desktop's mode, read at start-up, and the GL driver's strings, limits and
// extension flags, read at display opening; and the report of them as text.
#pragma once

#include <string>
#include <vector>

class THardwareInfo {
 public:
  static int ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz;
  static std::string Vendor, Renderer, OGLVersion, Extensions;
  static int MaxTextures, MaxTexSize, MaxLights;
  static int TexBlendSupport, AnIsoSupport, GLTCSupport, S3TCSupport, MultiTexSupport, CubemapSupport,
      DepthmapSupport, VPSupport, FPSupport, VBOSupport, ShaderSupport, VSSupport, FSSupport, SLSupport, FBOSupport,
      DepthStencil, MultisampleSupport;

  // The desktop's mode from the platform, and every string, limit and flag cleared.
  static void Reset();
  // Fills the strings, flags and limits from the current GL context.
  static int GetInfo();
  // Sets every support flag from an extension string: a flag is 1 when its name occurs anywhere in it.
  static void SetSupportFlags(const std::string& extensions);
  // The report, line by line.
  static std::vector<std::string> ReportLines();
  // Writes the report to "HardwareInfo.txt" in the current directory when to_file is not 0, else to
  // standard output; nothing is written when the file cannot be made.
  static int DisplayInfo(int to_file = 0);
};

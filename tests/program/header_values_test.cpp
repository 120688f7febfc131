// tarnel.h tells a program what the numbers mean: every command that takes modes, flags or a pair
// of vectors names each value in the comments of its declaration, and the emitter commands name
// their parameters as the emitter handle does.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads headers as plain lines and checks their wording, without compiling them. Declaration finds
// the line of a command; from that index Told gathers the comments that belong to it and
// Parameters cuts out its parameter names. An index equal to the number of lines means not found,
// so the tests assert on it before going on. A file that cannot be read gives no lines, and those
// same assertions then fail. Since all matching is by text, rewording a comment or renaming a
// parameter in the headers can break a test here.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Only a line with the slashes in its first column counts; an indented comment or one after code
// does not.
bool IsComment(const std::string& line) { return line.rfind("//", 0) == 0; }

// The first line declaring the command: its name followed by "(" after a return type.
std::size_t Declaration(const std::vector<std::string>& lines, const std::string& command) {
  // The line must begin with the return type in its first column, and a space, * or & must stand
  // right before the name. "void EntityFX(" matches EntityFX, while "void MyEntityFX(" does not.
  const std::regex declares("^[A-Za-z_][A-Za-z0-9_:<>, ]*[ *&]" + command + "\\(");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsComment(lines[i]) && std::regex_search(lines[i], declares)) return i;
  }
  return lines.size();
}

// What the header says of the command: the comments at the end of its declaration's lines, and the
// nearest comment lines above it within its group. Comments above other declarations in between
// count only when they name the command.
std::string Told(const std::vector<std::string>& lines, std::size_t at, const std::string& command) {
  std::string told;
  for (std::size_t i = at; i < lines.size(); ++i) {
    // A declaration may run over several lines, each with its own comment; the line with the
    // semicolon is still read before the loop stops.
    if (const std::size_t c = lines[i].find("//"); c != std::string::npos) told += lines[i].substr(c) + "\n";
    if (lines[i].find(';') != std::string::npos) break;
  }
  // True when another declaration stands directly above, so that the comment found further up may
  // be about that one instead.
  const bool passes_over = at > 0 && !lines[at - 1].empty() && !IsComment(lines[at - 1]);
  // Walks up over the neighbouring declarations. A blank line ends the group, and then no comment
  // above it is taken.
  std::size_t i = at;
  while (i > 0 && !lines[i - 1].empty() && !IsComment(lines[i - 1])) --i;
  std::string above;
  // The nearest line comes first, so the block is gathered in reverse order. A phrase can
  // therefore be found only when it stands whole on one comment line.
  for (; i > 0 && IsComment(lines[i - 1]); --i) above += lines[i - 1] + "\n";
  // With "// A: 1 loop" above A and then B, A is told the comment in any case, B only if the text
  // also contains B's name.
  if (!passes_over || above.find(command) != std::string::npos) told += above;
  return told;
}

// A command and the pieces of text that its comments must contain, compared letter for letter,
// punctuation included.
struct Values {
  const char* command;
  std::vector<const char*> phrases;
};

TEST(HeaderValues, EveryModeAndFlagCommandNamesItsValues) {
  const auto lines = Lines(TARNEL_SOURCE_DIR "/engine/objects/tarnel.h");
  // Stops here when the header could not be read or is nearly empty, before each command is
  // reported as undeclared.
  ASSERT_GT(lines.size(), 100u);
  const Values table[] = {
      {"CameraFogMode", {"0 (below 1) no fog", "1 (or more) linear fog"}},
      {"CameraProjMode", {"1 perspective", "2 orthographic", "any other no projection"}},
      {"CameraClsMode", {"0 no"}},
      {"SpriteViewMode",
       {"1 faces the camera fully", "2 keeps its own orientation", "3: turned by the camera's yaw and pitch",
        "4 by its yaw only"}},
      {"SpriteRenderMode", {"1 drawn on its own", "2 drawn on its own and batched", "3: a point of a particle batch"}},
      {"TextureBlend",
       {"0 replace", "1 decal", "2 modulate", "3 add", "4 dot-3", "5 modulate 2x", "mode 6: the GL blend",
        "7: subtract", "mode 8: between it and the unit below", "mode 9: the texture's TextureGLTexEnvi",
        "others modulate"}},
      {"SetCubeMode", {"1 reflection", "2 normal"}},
      {"StencilMesh", {"1 adds 1", "-1 takes 1 away", "2 adds its front faces", "-2: takes its front faces"}},
      {"StencilMode",
       {"0 not equal", "1 equal", "2: value less than or equal to the count", "3 greater or equal",
        "other modes always"}},
      {"Animate",
       {"0 stop", "1 loop", "2 ping-pong", "3 once", "mode 4: the bones", "speed: frames a world update",
        "seq: the sequence", "trans: world updates of blending"}},
      {"EntityBlend", {"0 the surface's own", "1 alpha", "2 multiply", "3 add", "6: the surface brush's own",
                       "alpha below 1, blend 2 or 3, or fx 32"}},
      {"EntityFX",
       {"1 full-bright", "2 vertex colours", "4 flat shading", "8 no fog", "16 both sides", "32 alpha blending"}},
      {"EntityPickMode", {"0 not pickable", "1 a sphere", "2 its triangles", "3: the entity's box"}},
      {"Collisions",
       {"methods: 1 the mover's ellipsoid", "2 its triangles", "method 3: against the other's box",
        "responses: 1 stop", "2 slide", "response 3: slide"}},
      {"CreateLight", {"1 directional", "2 point", "3 spot", "-1, -2 and -3"}},
      {"LoadTexture",
       {"LoadTexture's and LoadAnimTexture's flags: the texture flags", "1 colour",
        "2 alpha: the file's alpha replaced by the mean", "flag 4: masked", "flag 8: mipmapped", "16 and 32",
        "flag 64: sphere map", "flag 128: cube map", "flag 1024: anisotropic", "128 a cube map"}},
      {"LoadAnimTexture", {"LoadAnimTexture's flags: the texture flags", "128 a cube map"}},
      {"LoadBrush", {"LoadBrush's flags: the texture flags"}},
      {"LoadSprite", {"LoadSprite's flags: the texture flags", "without 2 or 4"}},
      {"LoadAnimMesh", {"LoadAnimMesh's flags", "3DS and OBJ", "-1 takes MeshTextureFlags"}},
      {"LoadMesh", {"LoadMesh's flags", "3DS and OBJ", "-1 takes MeshTextureFlags"}},
      {"LoadTerrain", {"flat terrain of grid size 128"}},
      {"EmitterVector", {"(ax, ay, az)", "start of its life", "(bx, by, bz) at its end", "EmitterParticleSpeed"}},
      {"EmitterParticleSpeed", {"speed, the start speed", "speed2, the factor of EmitterVector's end vector"}},
      {"CreateShadow", {"extruded from the light's position for every kind of light",
                        "directional light must be placed back along its direction"}},
      {"TerrainY", {"own units", "position and scale not", "0 off the grid", "minus the grid size"}},
      {"RepeatMesh", {"borrows", "CountSurfaces and GetSurface", "AddMesh into a repeat adds nothing"}},
      {"AddMesh", {"RepeatMesh", "MD2", "only"}},
      {"Matrix3DS", {"no reader reads it"}},
      {"MeshTransform", {"1: 3DS vertices"}},
  };
  for (const Values& v : table) {
    const std::size_t at = Declaration(lines, v.command);
    // An undeclared command ends the test, since Told needs a real line to start from; a missing
    // phrase below is only noted, so one run lists them all.
    ASSERT_LT(at, lines.size()) << v.command << " is not declared";
    const std::string told = Told(lines, at, v.command);
    for (const char* phrase : v.phrases) {
      EXPECT_NE(told.find(phrase), std::string::npos) << v.command << " does not tell \"" << phrase << "\":\n" << told;
    }
  }
}

// The parameter names of a declaration, in order, from its name to the closing parenthesis.
std::vector<std::string> Parameters(const std::vector<std::string>& lines, std::size_t at, const std::string& command) {
  std::string text;
  for (std::size_t i = at; i < lines.size(); ++i) {
    // Comments are cut off first, because commas and parentheses in them would be taken for parts
    // of the list. The added space keeps words of joined lines apart.
    text += lines[i].substr(0, lines[i].find("//")) + " ";
    if (lines[i].find(';') != std::string::npos) break;
  }
  // Keeps what lies between the command's opening parenthesis and the first closing one.
  text = text.substr(text.find(command + "(") + command.size() + 1);
  text = text.substr(0, text.find(')'));
  std::vector<std::string> names;
  std::stringstream list(text);
  for (std::string p; std::getline(list, p, ',');) {
    // The default value goes first, so that the name is the last word: " float g = 0" becomes "
    // float g " and yields "g".
    p = p.substr(0, p.find('='));
    const std::regex last("([A-Za-z_][A-Za-z0-9_]*)\\s*$");
    std::smatch m;
    // An empty list gives no names at all.
    if (std::regex_search(p, m, last)) names.push_back(m[1]);
  }
  return names;
}

// The program's commands take the emitter as their first parameter and the handle's methods do
// not; the rest must agree in spelling and order. Types and default values are not compared.
TEST(HeaderValues, EmitterCommandsNameTheirParametersAsTheHandleDoes) {
  const auto program = Lines(TARNEL_SOURCE_DIR "/engine/objects/tarnel.h");
  const auto handle = Lines(TARNEL_SOURCE_DIR "/engine/objects/motion/particles.h");
  for (const char* command : {"EmitterVector", "EmitterRate", "EmitterParticleLife", "EmitterParticleSpeed",
                              "EmitterVariance", "EmitterParticleAlpha", "EmitterParticleScale",
                              "EmitterParticleColor", "EmitterParticleRotate"}) {
    const std::size_t in_program = Declaration(program, command);
    ASSERT_LT(in_program, program.size()) << command;
    std::size_t in_handle = handle.size();
    for (std::size_t i = 0; i < handle.size(); ++i) {
      // Methods are indented, so Declaration's pattern would miss them. The leading space keeps
      // longer names that end the same way from matching, and the last matching line is the one
      // used.
      if (handle[i].find(std::string(" ") + command + "(") != std::string::npos) in_handle = i;
    }
    ASSERT_LT(in_handle, handle.size()) << command;
    std::vector<std::string> names = Parameters(program, in_program, command);
    // Erasing the first name needs at least one to be there.
    ASSERT_FALSE(names.empty()) << command;
    names.erase(names.begin());  // the emitter, the handle's receiver
    EXPECT_EQ(names, Parameters(handle, in_handle, command)) << command;
  }
}

}  // namespace

// The failed-load lines of the loading commands. The reasons are looked for only after a load has
// failed, so a load that works costs nothing more.
#include "engine/objects/commands/load_failure.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/files/file.h"
#include "engine/core/material/image_file.h"
#include "engine/core/readers/x_reader.h"
#include "engine/core/render/gl_context.h"
#include "engine/core/special/terrain.h"
#include "engine/objects/world/global3d.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "platform/strings.h"

namespace commands {

namespace {

// Image loaders also look for the bare file name in the current directory.
bool image_file_there(const std::string& file) {
  return platform::FileType(file) == platform::FILETYPE_FILE ||
         platform::FileType(platform::StripDir(file)) == platform::FILETYPE_FILE;
}

}  // namespace

void LogFailedLoad(std::string_view command, const std::string& file, std::string_view reason) {
  platform::DebugLog(std::string(command) + ": cannot load " + file + ": " + std::string(reason));
}

std::string ImageFailure(const std::string& file) {
  if (!image_file_there(file)) return std::string(kNoSuchFile);
  const std::string found = platform::FileType(file) == platform::FILETYPE_FILE ? file : platform::StripDir(file);
  if (!platform::LoadPixmap(found)) return "not an image the loaders read, or damaged";
  if (!GLContextReady()) return std::string(kNoGLContext);
  return "the image was read, but no texture was made from it";
}

std::string ModelFailure(const std::string& file, bool animated) {
  if (!platform::ReadStream(file)) return "no such file";
  const int loader = TGlobal3D::Mesh_Loader;
  const bool objects = loader == 0 || (loader & 1), core = loader == 0 || (loader & 2);
  if (!objects && !core) return "every model reader is switched off (AssimpStreamMeshes)";
  const std::string ext = platform::Lower(platform::ExtractExt(file));
  const bool ours = ext == "b3d" || ext == "md2" || ext == "3ds" || ext == "obj";
  if (ext == "x" && !core) return "X files are read by the core's readers, after LibraryMeshes(1)";
  if (ext == "x" && animated) return "X files are read by LoadMesh only (after LibraryMeshes(1))";
  if (!(objects && ours) && !(core && (ext == "x" || (ours && ext != "obj")))) {
    return ext.empty() ? "no extension to choose a reader by" : "no reader for the extension \"" + ext + "\"";
  }
  return "not a valid " + platform::Upper(ext) + " file, or damaged or cut short";
}

namespace {

// The first bytes of a file; fewer when it is shorter, none when it does not open.
std::string head_of(const std::string& file, std::size_t count) {
  std::string head(count, '\0');
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(file);
  const std::int64_t got = stream ? stream->Read(head.data(), std::int64_t(count)) : 0;
  head.resize(std::size_t(std::max<std::int64_t>(got, 0)));
  if (stream) stream->Close();
  return head;
}

// Text of UTF-16: a byte-order mark, or the zero byte beside each character of plain letters.
bool utf16(std::string_view head) {
  if (head.size() >= 2 && ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF')))
    return true;
  return head.size() >= 2 && (head[0] == '\0') != (head[1] == '\0');
}

}  // namespace

void ReportStandInModel(std::string_view command, const std::string& file, int surfaces, int children) {
  const std::string ext = platform::Lower(platform::ExtractExt(file));
  if (ext == "x") {
    // Only the core reads X files, and it gives a cube for one of a form or version it does not read.
    const std::string problem = XHeaderProblem(head_of(file, 16));
    if (!problem.empty()) LogFailedLoad(command, file, problem + "; a cube instead");
  } else if (ext == "obj" && surfaces == 0 && children == 0) {
    if (utf16(head_of(file, 2)))
      LogFailedLoad(command, file, "text in UTF-16, which the OBJ reader does not read; an empty mesh instead");
  }
}

void ReportDefaultHeights(std::string_view command, const std::string& file, const Terrain* made, int max_side,
                          std::string_view instead) {
  if (!made || made->size != 128) return;
  if (!std::all_of(made->HeightMap.begin(), made->HeightMap.end(), [](float h) { return h == 0; })) return;
  // An image of grid 128 whose heights are all 0 loads and gives this grid too.
  // Looked up as the loaders look it up: in another case, or beside the last model, too.
  const std::string found = File::FindResourceFile(file);
  std::string reason;
  if (found.empty()) {
    reason = kNoSuchFile;
  } else {
    // The load refuses too large a grid from the header, so the reason is found there too.
    int width = 0, height = 0;
    const bool sides = ImageFile::ReadSides(found, width, height) && std::max(width, height) <= kImageMaxSide;
    ImageFile image;
    if (sides && std::min(width, height) > max_side)
      reason = "more than " + std::to_string(max_side) + " pixels a side";
    else if (!image.Load(found, kImageMaxSide, 1))
      reason = "not an image the loaders read, or damaged";
    else
      return;
  }
  LogFailedLoad(command, file, reason + "; " + std::string(instead));
}

}  // namespace commands

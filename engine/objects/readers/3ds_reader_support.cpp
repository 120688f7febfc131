// The object-side helpers of the 3DS readers: folder scope, log, map textures and the post-pass.
#include "engine/core/files/file.h"
#include "engine/objects/readers/3ds_reader_support.h"

#include <cstdio>

#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "engine/core/readers/3ds_format.h"
#include "engine/core/scene/maths.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/mesh/mesh.h"
#include "engine/objects/material/texture.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"

namespace m3ds {

// Supplies the steps around the parsing of a 3DS file: switching folders, logging, finding a map's
// texture and queueing the final work on the meshes. MapPath gives a name that may be relative to
// the current folder, so LoadMapTexture must run while a CurrentDirScope is alive. FinishMesh
// changes no vertices itself but adds a job per surface.
CurrentDirScope::CurrentDirScope(const std::string& dir) : saved_(platform::CurrentDir()) {
  if (!dir.empty()) platform::ChangeDir(dir);
}

CurrentDirScope::~CurrentDirScope() { platform::ChangeDir(saved_); }

bool Logging() { return TGlobal3D::Log_3DS != 0; }

void Log(const std::string& line) {
  if (Logging()) platform::DebugLog(line);
}

void LogFailure(const std::string& what, std::size_t position) {
  Log(" 3DS load failed: " + what + " at byte " + std::to_string(position));
}

std::string LogFloat(float value) {
  char text[64];
  // The # flag keeps the point and trailing zeros, so 0.5 is written as 0.500000000.
  std::snprintf(text, sizeof text, "%#.9g", double(value));
  return text;
}

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Only the prefix of model_folder matters, so a full url will do. For "maps/wood.png" and
// model_dir "zip::pack", a "zip::" model gives "zip::pack/wood.png" and a plain one "wood.png".
std::string MapPath(const std::string& file, const std::string& model_folder, const std::string& model_dir) {
  const std::string bare = platform::StripDir(file);
  if (starts_with(model_folder, "incbin::") || starts_with(model_folder, "zip::")) return model_dir + "/" + bare;
  return bare;
}

std::shared_ptr<TTexture> LoadMapTexture(const std::string& name, int flags) {
  const std::string path = File::MatchCase(name);
  if (path.empty() || platform::FileType(path) != platform::FILETYPE_FILE) return nullptr;
  return TTexture::LoadTexture(path, flags);
}

// Without Mesh_Transform the vertices stay as they are, so the inverse is neither made nor held
// by the surfaces' jobs.
void FinishMesh(const std::shared_ptr<TMesh>& mesh, const std::array<float, 12>* matrix, SurfaceWork& work,
                const Smoothing& smoothing) {
  Mesh* core = mesh->mesh();
  if (TGlobal3D::Mesh_Transform <= 0) {
    for (Surface* s : core->surf_list) work.Add([s, &smoothing] { smoothing.Normals(*s); });
    core->cull_radius = 0;
    return;
  }
  Matrix inverse;
  if (matrix) {
    Matrix m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) m.grid[r][c] = (*matrix)[std::size_t(r * 3 + c)];
    m.GetInverse(inverse);
  }
  for (Surface* s : core->surf_list) {
    // The inverse is captured by value because this function has returned when the job runs.
    // Normals come after the move, as they depend on the new positions.
    work.Add([s, inverse, &smoothing] {
      for (int i = 0; i < s->no_verts; ++i) {
        float x = s->VertexX(i), y = s->VertexY(i), z = s->VertexZ(i);
        inverse.TransformVec(x, y, z, 1);
        s->VertexCoords(i, x, y, z);
      }
      smoothing.Normals(*s);
    });
  }
  core->cull_radius = 0;
}

int TextureFlags(int flags) { return flags == -1 ? TGlobal3D::Texture_Flags : flags; }

}  // namespace m3ds

// What the object layer's two 3DS readers share beyond the byte rules: the model's folder made
// current for a read, the gated log, the texture lookup of a map's file name and the post-pass
// over the built meshes.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class TMesh;
class TTexture;

namespace m3ds {

class SurfaceWork;
class Smoothing;

// Makes a folder current for the length of a read and puts the old one back on every way out.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& dir);
  ~CurrentDirScope();
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;
  const std::string& Saved() const { return saved_; }

 private:
  std::string saved_;
};

// A line to the debug log while the settings' Log_3DS is on.
void Log(const std::string& line);
// Whether Log_3DS is on, for a line that is worth putting together only then.
bool Logging();
// With Log_3DS on, the line that tells why a load failed and where: " 3DS load failed: " + what +
// " at byte " + position.
void LogFailure(const std::string& what, std::size_t position);
// A float as the log writes it, nine significant digits.
std::string LogFloat(float value);

// The texture a map names: the file's bare name (in the current folder, the model's), or for a
// model whose folder is a protocol url, that folder + "/" + the bare name. Null unless that is
// a regular file that loads.
std::string MapPath(const std::string& file, const std::string& model_folder, const std::string& model_dir);
std::shared_ptr<TTexture> LoadMapTexture(const std::string& path, int flags);

// With the settings' Mesh_Transform above 0, moves every vertex of the mesh by the inverse of the
// matrix (four rows of three; none: identity); then the normals of each surface are recomputed
// (by smoothing, which lasts until the work is done) and the cull radius becomes 0. The surfaces'
// work is held by work, each surface a job.
void FinishMesh(const std::shared_ptr<TMesh>& mesh, const std::array<float, 12>* matrix, SurfaceWork& work,
                const Smoothing& smoothing);

// The flags a load gives its textures: -1 stands for the settings' Texture_Flags.
int TextureFlags(int flags);

}  // namespace m3ds

// The cost floor: the same vertex buffers, texture, light and per-object matrices drawn by a bare
// GL loop that sets its state once and knows beforehand which cubes are in view.
#include <GL/glew.h>

#include <array>
#include <cmath>

#include "bench/bench_window.h"
#include "bench/raw_gl.h"
#include "bench/scene_renderer.h"

namespace bench {

namespace {

class RawRenderer : public SceneRenderer {
 public:
  std::string Build(const std::vector<Placement>& cubes) override;
  void Draw() override;
  void Present() override;
  void Teardown() override;
  bool TurnTenth(float yaw) override;

 private:
  platform::GLWindow* window_ = nullptr;
  GLuint buffers_[4] = {};  // positions, normals, texture coordinates, indices
  GLuint texture_ = 0;
  GLsizei index_count_ = 0;
  std::vector<std::array<float, 16>> modelviews_;  // of the cubes in view only
  // The cubes in view that a moving scene turns, with the place of their matrices.
  std::vector<std::pair<Placement, std::size_t>> turned_;
};

std::string RawRenderer::Build(const std::vector<Placement>& cubes) {
  static std::unique_ptr<platform::GLWindow> shared_window = OpenBenchWindow(1);
  window_ = shared_window.get();
  if (!window_) return "no GL window";
  window_->MakeCurrent();

  // GL's frame is right-handed: z and the winding are mirrored.
  const CubeData& cube = Cube();
  std::vector<float> positions, normals, uvs;
  for (const CubeVertex& v : cube.vertices) {
    positions.insert(positions.end(), {v.x, v.y, -v.z});
    normals.insert(normals.end(), {v.nx, v.ny, -v.nz});
    uvs.insert(uvs.end(), {v.u, v.v});
  }
  std::vector<std::uint16_t> indices;
  for (std::size_t t = 0; t + 2 < cube.indices.size(); t += 3)
    indices.insert(indices.end(), {cube.indices[t + 2], cube.indices[t + 1], cube.indices[t]});
  index_count_ = static_cast<GLsizei>(indices.size());

  glGenBuffers(4, buffers_);
  auto fill = [](GLenum target, GLuint name, const auto& data) {
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(data[0])), data.data(), GL_STATIC_DRAW);
  };
  fill(GL_ARRAY_BUFFER, buffers_[0], positions);
  fill(GL_ARRAY_BUFFER, buffers_[1], normals);
  fill(GL_ARRAY_BUFFER, buffers_[2], uvs);
  fill(GL_ELEMENT_ARRAY_BUFFER, buffers_[3], indices);

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, kTextureSize, kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                    CheckerPixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

  modelviews_.clear();
  turned_.clear();
  const Frustum frustum = Frustum::Of(PerspectiveMatrix());
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const Placement& p = cubes[i];
    const std::array<float, 16> m = ModelMatrix(p);
    if (!frustum.HoldsSphere(m[12], m[13], m[14], p.scale * std::sqrt(3.0f))) continue;
    if (i % 10 == 0) turned_.emplace_back(p, modelviews_.size());
    modelviews_.push_back(m);
  }

  // State set once: the loop below only loads matrices and draws.
  glViewport(0, 0, kViewportSize, kViewportSize);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(kClear[0], kClear[1], kClear[2], 1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const float ambient[4] = {kAmbient, kAmbient, kAmbient, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[1]);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(PerspectiveMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Towards the light, in eye space: it shines along the view direction.
  const float towards_light[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, towards_light);
  return "";
}

void RawRenderer::Draw() {
  window_->PollEvents();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (const auto& m : modelviews_) {
    glLoadMatrixf(m.data());
    glDrawElements(GL_TRIANGLES, index_count_, GL_UNSIGNED_SHORT, nullptr);
  }
}

void RawRenderer::Present() {
  window_->Flip(0);
  glFinish();
}

bool RawRenderer::TurnTenth(float yaw) {
  for (const auto& [p, at] : turned_) modelviews_[at] = TurnedModelMatrix(p, yaw);
  return true;
}

void RawRenderer::Teardown() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDeleteBuffers(4, buffers_);
  glDeleteTextures(1, &texture_);
  texture_ = 0;
  modelviews_.clear();
  turned_.clear();
}

}  // namespace

std::unique_ptr<SceneRenderer> MakeRawRenderer() { return std::make_unique<RawRenderer>(); }

}  // namespace bench

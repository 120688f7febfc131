// The scene through the peer engine's OpenGL driver: one mesh in static buffers shared by N mesh
// scene nodes, a camera and a directional light, drawn by the scene manager.
#include <irrlicht.h>
// After the peer's headers: X11's macros clash with its names.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "bench/peer_device.h"
#include "bench/scene_renderer.h"

namespace bench {

namespace {

using namespace irr;

class PeerRenderer : public SceneRenderer {
 public:
  std::string Build(const std::vector<Placement>& cubes) override;
  void Draw() override;
  void Present() override;
  void Teardown() override;

 private:
  IrrlichtDevice* device_ = nullptr;
  scene::SMesh* mesh_ = nullptr;
  video::ITexture* texture_ = nullptr;
};

video::ITexture* make_texture(video::IVideoDriver* driver) {
  const std::vector<unsigned char>& rgba = CheckerPixels();
  std::vector<std::uint32_t> argb(rgba.size() / 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const unsigned char* p = &rgba[i * 4];
    argb[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
  video::IImage* image = driver->createImageFromData(
      video::ECF_A8R8G8B8, core::dimension2d<u32>(kTextureSize, kTextureSize), argb.data(), false, true);
  video::ITexture* texture = driver->addTexture("checker", image);
  image->drop();
  return texture;
}

// The peer's frame is left-handed like the interface's, with the same clockwise fronts.
scene::SMesh* make_cube(video::ITexture* texture) {
  auto* buffer = new scene::SMeshBuffer;
  for (const CubeVertex& v : Cube().vertices)
    buffer->Vertices.push_back(video::S3DVertex(v.x, v.y, v.z, v.nx, v.ny, v.nz, video::SColor(255, 255, 255, 255), v.u, v.v));
  for (std::uint16_t i : Cube().indices) buffer->Indices.push_back(i);
  buffer->Material.setTexture(0, texture);
  buffer->Material.Lighting = true;
  buffer->Material.NormalizeNormals = true;
  buffer->Material.TextureLayer[0].TrilinearFilter = true;
  buffer->Material.TextureLayer[0].BilinearFilter = false;
  buffer->recalculateBoundingBox();
  auto* mesh = new scene::SMesh;
  mesh->addMeshBuffer(buffer);
  buffer->drop();
  mesh->setHardwareMappingHint(scene::EHM_STATIC);
  mesh->recalculateBoundingBox();
  return mesh;
}

std::string PeerRenderer::Build(const std::vector<Placement>& cubes) {
  device_ = PeerGLDevice();
  if (!device_) return "the peer engine's OpenGL device could not be made";
  MakePeerCurrent(device_);
  video::IVideoDriver* driver = device_->getVideoDriver();
  scene::ISceneManager* scene = device_->getSceneManager();

  texture_ = make_texture(driver);
  mesh_ = make_cube(texture_);
  for (const Placement& p : cubes)
    scene->addMeshSceneNode(mesh_, nullptr, -1, core::vector3df(p.x, p.y, p.z), core::vector3df(0, 0, 0),
                            core::vector3df(p.scale, p.scale, p.scale));

  scene::ICameraSceneNode* camera =
      scene->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, kDistance));
  camera->setFOV(kFieldOfView * core::DEGTORAD);
  camera->setAspectRatio(1.0f);
  camera->setNearValue(kNear);
  camera->setFarValue(kFar);
  // Unturned, a directional light shines along +z.
  scene::ILightSceneNode* light = scene->addLightSceneNode(nullptr, core::vector3df(0, 0, 0));
  light->setLightType(video::ELT_DIRECTIONAL);
  scene->setAmbientLight(video::SColorf(kAmbient, kAmbient, kAmbient, 1));
  return "";
}

void PeerRenderer::Draw() {
  device_->run();
  video::IVideoDriver* driver = device_->getVideoDriver();
  auto channel = [](float c) { return static_cast<u32>(std::lround(c * 255)); };
  driver->beginScene(true, true, video::SColor(255, channel(kClear[0]), channel(kClear[1]), channel(kClear[2])));
  device_->getSceneManager()->drawAll();
}

void PeerRenderer::Present() {
  device_->getVideoDriver()->endScene();
  glFinish();
}

void PeerRenderer::Teardown() {
  device_->getSceneManager()->clear();
  if (mesh_) mesh_->drop();
  mesh_ = nullptr;
  if (texture_) device_->getVideoDriver()->removeTexture(texture_);
  texture_ = nullptr;
}

}  // namespace

std::unique_ptr<SceneRenderer> MakePeerRenderer() { return std::make_unique<PeerRenderer>(); }

}  // namespace bench

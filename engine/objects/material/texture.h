// TTexture: the handle over a core texture, with the object layer's own texture loader (found,
// decoded by the platform's pixmap chain, uploaded here), its cache bookkeeping and the forwarders.
#pragma once

#include <memory>
#include <string>

#include "engine/core/flat/accessors.h"
#include "engine/objects/registry/field_places.h"
#include "engine/objects/registry/handle_registry.h"

class Brush;
class Camera;
class Texture;
class TBrush;
class TCamera;

namespace platform {
class Pixmap;
}

class TTexture : public std::enable_shared_from_this<TTexture> {
 public:
  // Scalars of the core record, bound once by InitFields; null before it and after a free.
  unsigned int* texture = nullptr;
  int *flags = nullptr, *blend = nullptr, *coords = nullptr;
  float *u_scale = nullptr, *v_scale = nullptr, *u_pos = nullptr, *v_pos = nullptr, *angle = nullptr;
  int *width = nullptr, *height = nullptr, *no_frames = nullptr;
  int *cube_face = nullptr, *cube_mode = nullptr;
  int* format = nullptr;
  std::shared_ptr<platform::Pixmap> pixmap;  // the image of the last load through the object layer
  float discard = 1.0f;
  int no_mipmaps[1] = {0};
  Texture* instance = nullptr;
  int exists = 0;

  // The core's strings and name arrays move when they change, so they are read on each use; the
  // empty string or null when the handle is dead.
  const char* file() const;
  const char* file_abs() const;
  unsigned int* frames() const;
  unsigned int* framebuffer() const;
  // The GL names to bind: the frame array when there is one, else the texture's one name.
  unsigned int* gltex() const;

  // When 1, loads never hand back a cached texture.
  static int is_unique;
  static int* AnIsoSupport;
  static float* global_aniso;

  TTexture();
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;
  virtual ~TTexture();

  static std::shared_ptr<TTexture> CreateObject(Texture* instance);
  static void FreeObject(Texture* instance);
  static std::shared_ptr<TTexture> GetObject(Texture* instance);
  static Texture* GetInstance(const std::shared_ptr<TTexture>& h);
  static std::shared_ptr<TTexture> LookupOrCreate(Texture* instance);
  static void InitGlobals();
  void InitFields();
  virtual int DebugFields(int debug_subobjects, int debug_base_types);
  // Forgets the core record's members: the record is being freed.
  void DropFields();
  static void AddList_(HandleList<TTexture>& list);
  static void CopyList_(HandleList<TTexture>& list);

  // Creation and loading; each gives Null when nothing could be made.
  static std::shared_ptr<TTexture> NewTexture();
  static std::shared_ptr<TTexture> Create();
  static std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags = 9, int frames = 1);
  static std::shared_ptr<TTexture> LoadTexture(const std::string& url, int flags = 9,
                                               const std::shared_ptr<TTexture>& texture = nullptr);
  static std::shared_ptr<TTexture> LoadAnimTexture(const std::string& url, int flags, int frame_width,
                                                   int frame_height, int first_frame, int frame_count,
                                                   const std::shared_ptr<TTexture>& texture = nullptr);
  static std::shared_ptr<TTexture> LoadAnimTextureStream(const std::string& url, int flags, int frame_width,
                                                         int frame_height, int first_frame, int frame_count,
                                                         const std::shared_ptr<TTexture>& texture = nullptr);
  static std::shared_ptr<TTexture> LoadCubeMapTextureStream(const std::string& url, int flags, int face_width,
                                                            int face_height, int unused1 = 0, int unused2 = 0,
                                                            const std::shared_ptr<TTexture>& texture = nullptr);

  // Lists: tex_list or tex_list_all with its core registry; any other list, nothing.
  int TextureListAdd(HandleList<TTexture>& list);
  int TextureListRemove(HandleList<TTexture>& list);

  int FreeTexture();
  std::shared_ptr<TTexture> Copy(int flags = 0);
  std::string GetString(const char* field) const;
  int SetString(const char* field, const std::string& text);

  // Below GL 2.1 (TGlobal3D::GL_Version) these take the EXT framebuffer road of the two below.
  int CameraToTex(const std::shared_ptr<TCamera>& camera, int frame = 0);
  int DepthBufferToTex(const std::shared_ptr<TCamera>& camera = nullptr);
  // The camera (or its depth) rendered into the texture through the EXT framebuffer entry points;
  // the frame is not used. Nothing without those entry points.
  int CameraToTexEXT(const std::shared_ptr<TCamera>& camera, int frame = 0);
  int DepthBufferToTexEXT(const std::shared_ptr<TCamera>& camera = nullptr, int frame = 0);
  static std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index = 0);
  int AlphaDiscard(float value);
  int GlobalAnIsotropic(float level);

  // Pixmap work of the loader.
  static int Pow2Size(int n);
  static std::shared_ptr<platform::Pixmap> AdjustPixmap(const std::shared_ptr<platform::Pixmap>& pixmap);
  static int CheckAlpha(const platform::Pixmap& pixmap);
  static void ApplyAlpha(platform::Pixmap& pixmap, float unused = 0);
  static void ApplyMask(platform::Pixmap& pixmap, int blue, int green, int red);

  // Finding files: FileFind may cut the url down to its bare name; FileAbs makes a url absolute.
  static int FileFind(std::string& url);
  static std::string FileAbs(const std::string& url);

  std::shared_ptr<TTexture> TexInList();
  int FilterFlags();

  // Forwarders to the core.
  int CountMipmaps();
  int BufferToTex(unsigned char* buffer, int frame = 0);
  int TexToBuffer(unsigned char* buffer, int frame = 0);
  int BackBufferToTex(int frame = 0, int unused = 0, int copy_mode = 0);
  int TextureFlags(int flags);
  int TextureGLTexEnvi(int target, int pname, int value);
  int TextureGLTexEnvf(int target, int pname, float value);
  int TextureAnIsotropic(float level);
  int TextureMultitex(float factor);
  int TextureBlend(int mode);
  int TextureCoords(int set);
  int ScaleTexture(float u, float v);
  int PositionTexture(float u, float v);
  int RotateTexture(float angle);
  int TextureWidth();
  int TextureHeight();
  std::string TextureName();
  static int ClearTextureFilters();
  static int TextureFilter(const std::string& match_text, int flags);
  int SetCubeFace(int face);
  int SetCubeMode(int mode);
};

// Alpha from the colour: every pixel's alpha becomes the mean of its red, green and blue.
void PixmapAlphaFromColour(platform::Pixmap& pixmap);

// A filter record of the object layer; the engine keeps its filters in the core and never fills
// filter_list.
struct TTextureFilter {
  std::string Text;
  int flags = 0;
  static HandleList<TTextureFilter> filter_list;
};

// The members a texture handle binds, in field id order.
constexpr FieldBinding<TTexture, int> kTextureIntFields[] = {
    FIELD_BINDING(Texture, flags),     FIELD_BINDING(Texture, blend),     FIELD_BINDING(Texture, coords),
    FIELD_BINDING(Texture, width),     FIELD_BINDING(Texture, height),    FIELD_BINDING(Texture, no_frames),
    FIELD_BINDING(Texture, cube_face), FIELD_BINDING(Texture, cube_mode), FIELD_BINDING(Texture, format)};
constexpr FieldBinding<TTexture, float> kTextureFloatFields[] = {
    FIELD_BINDING(Texture, u_scale), FIELD_BINDING(Texture, v_scale), FIELD_BINDING(Texture, u_pos),
    FIELD_BINDING(Texture, v_pos), FIELD_BINDING(Texture, angle)};

// Texture: the core's record of one GL texture (plain, frame strip, cube map or 3D), how it is
// applied, the texture filters, the texture cache and the RGBA pixel helpers.
#pragma once

#include <string>
#include <vector>

#include "engine/core/scene/entity_registry.h"

class Camera;
class TexSlot;

class Texture {
 public:
  // Bits of flags.
  static constexpr int kColour = 1;
  static constexpr int kAlpha = 2;
  static constexpr int kMasked = 4;
  static constexpr int kMipmapped = 8;
  static constexpr int kClampU = 16;
  static constexpr int kClampV = 32;
  static constexpr int kSphereMap = 64;
  static constexpr int kCubeMap = 128;
  static constexpr int kAnisotropic = 1024;

  static constexpr int kEnvEntries = 12;
  // The longest side a texture record may have (the texture size limit), and the most frames one
  // load makes: each frame is a GL texture of its own.
  static constexpr int kMaxSide = 1 << 14;
  static constexpr int kMaxFrames = 1 << 16;

  // One texture filter: a texture whose file name contains text gets flags ORed into its own.
  struct Filter {
    std::string text;
    int flags = 0;
  };

  // Members in accessor order; the statics tex_list, tex_list_all, AnIsoSupport and global_aniso
  // hold the numbers 2, 20, 22 and 23 of that sequence. The members without a number follow.
  unsigned int texture = 0;
  std::string file;
  std::vector<unsigned int> frames;
  int flags = 0;
  int blend = 2;
  int coords = 0;
  float u_scale = 1, v_scale = 1;
  float u_pos = 0, v_pos = 0;
  float angle = 0;
  std::string file_abs;
  int width = 0, height = 0;
  int no_frames = 1;
  std::vector<unsigned int> framebuffer;
  int cube_face = 0;
  int cube_mode = 1;
  int format = 0;
  int glenv_target[kEnvEntries] = {};
  int glenv_pname[kEnvEntries] = {};
  int glenv_ivalue[kEnvEntries] = {};
  float glenv_fvalue[kEnvEntries] = {};
  int glenv_count = 0;
  float multitex_factor = 0.5f;
  // 1 for a 3D texture from LoadMaterial, which no load of a 2D texture may be handed from the cache.
  int is3D = 0;

  // The cache: one entry per record made by a load; searched for reuse.
  static PlacedRegistry<Texture> tex_list;
  // One entry per load: a texture returned by three loads is here three times.
  static PlacedRegistry<Texture> tex_list_all;
  RegistryPlace cache_place, load_place;
  static int AnIsoSupport;
  // Anisotropy level; 0 or less means the driver maximum.
  static float global_aniso;
  static std::vector<Filter> texture_filters;
  // 1 while a copy reloads its source, so that the copy gets a GL texture of its own.
  static int copy_in_progress;

  Texture() = default;
  // Empties every brush slot still naming the record.
  ~Texture();
  // A record owns GL names: it is never copied.
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Creation; neither lists the record.
  static Texture* NewTexture();
  // Generates a GL name without image storage; needs a current GL context. Null for a side longer
  // than kMaxSide, which the transfers that size their buffers by the record could not use.
  static Texture* CreateTexture(int width, int height, int flags);

  // Loading, through the cache: a file already loaded with the same flags (after the filters) and
  // blend gives the loaded texture again. A given record is filled instead of a new one being made.
  // Each gives null when the file cannot be found or decoded; nothing of a failed load stays listed.
  // Needs a current GL context.
  static Texture* LoadTexture(const std::string& file, int flags, Texture* tex = nullptr);
  // Frames of frame_width x frame_height, left to right then top to bottom, from first_frame on;
  // with flag 128 a cube map whose faces are frames (the face size), as the world's cube tables say.
  // A strip that would make more than kMaxFrames frames is a failed load.
  static Texture* LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                                  int first_frame, int frame_count, Texture* tex = nullptr);
  // A cube map whatever the flags (flag 128 is added); a face size of 0 takes square faces of the
  // image's shorter side.
  static Texture* LoadCubeMapTexture(const std::string& file, int flags, int face_width, int face_height,
                                     Texture* tex = nullptr);
  // A 3D texture whose depth slices are the frames of one image, frame i at column i mod (image width /
  // frame width) and row i / (image width / frame width), rows from the top; the first frame is not
  // used. The depth is frame_count, or the frames the image holds when they are fewer. Null when the
  // file is missing or cannot be decoded, no frame fits in the image, or a frame side or the depth
  // is past GL's 3D texture limit. It joins tex_list only.
  static Texture* LoadMaterial(const std::string& file, int flags, int frame_width, int frame_height,
                               int first_frame, int frame_count);
  // A new texture loaded again from this one's file, with a GL texture of its own; a non-zero flags
  // replaces this texture's flags too. Null when the file no longer loads.
  Texture* Copy(int new_flags);

  // How the texture is applied; each takes effect at the next draw.
  void TextureBlend(int mode) { blend = mode; }
  void TextureCoords(int set) { coords = set; }
  void ScaleTexture(float u, float v);
  void PositionTexture(float u, float v);
  void RotateTexture(float a) { angle = a; }
  void TextureMultitex(float factor) { multitex_factor = factor; }
  // Sets the level for every texture; this one is not touched.
  void TextureAnIsotropic(float level) { global_aniso = level; }

  // Filters.
  static void TextureFilter(const std::string& match_text, int flags);
  static void ClearTextureFilters();
  void FilterFlags();

  // The cache.
  // True when a and b are interchangeable for a load: same file, flags and blend, and both 2D or 3D.
  static bool SameCacheKey(const Texture& a, const Texture& b);
  // The first cached record, in cache order, with this one's key, skip aside.
  Texture* TexInList(const Texture* skip = nullptr);
  // Entries into tex_list or tex_list_all and out of them (every entry of the record), through
  // the index of each by file name that the cache and the free search.
  static void Enlist(PlacedRegistry<Texture>& list, Texture* tex);
  static void Unlist(PlacedRegistry<Texture>& list, Texture* tex);
  // Takes out the list's last entry when it is tex, as a failed load does.
  static void UnlistLast(PlacedRegistry<Texture>& list, Texture* tex);
  // Tells the indexes that file was given a new value; it was old_file.
  void FileChanged(const std::string& old_file);
  // Unlists a loaded texture and frees it with its GL names, emptying every brush slot naming it;
  // records that no load made are left.
  void FreeTexture();
  // The brush slots naming the record, in no particular order (Brush::HolderOf finds each brush).
  const std::vector<TexSlot*>& Holders() const { return holders_; }

  // Transfers; the buffers are 8-bit RGBA of width x height pixels, and a cube map's transfers
  // work on its face cube_face (0 -X, 1 +Z, 2 +X, 3 -Z, 4 -Y, 5 +Y; any other face: nothing).
  // All need a current GL context. The frame arguments are not used.
  // Uploads the buffer with mipmaps.
  void BufferToTex(const unsigned char* buffer, int frame);
  // Reads level 0 into the buffer, rescaled to width x height when GL holds it at another size, so
  // nothing is written past width x height pixels.
  void TexToBuffer(unsigned char* buffer, int frame);
  // Copies the window's top-left width x height pixels: copy mode 0 reads them and uploads them
  // upright; any other mode copies them in GL and sets the scales (1, -1) to draw the copy upright.
  void BackBufferToTex(int frame, int unused, int copy_mode);
  // Renders the camera (then its shadows) into the texture through a framebuffer object; the
  // camera's viewport should be the texture's size. A null camera does nothing.
  void CameraToTex(Camera* cam);
  // Renders the camera's depth into the texture through a framebuffer object, or with no camera
  // copies the current depth buffer's top-left width x height pixels.
  void DepthBufferToTex(Camera* cam);

  // Pixel helpers on 8-bit buffers.
  // Copies a width x height rectangle at (x, y) of a packed source into a packed destination,
  // bottom row first when flip is not 0; parts of the rectangle outside the source are skipped.
  static void CopyPixels(const unsigned char* src, int src_width, int src_height, int x, int y, unsigned char* dst,
                         int width, int height, int bytes_per_pixel, int flip);
  std::string GetFileName() const { return file; }
  // These take an RGBA buffer of width x height pixels.
  void AlphaFromColour(unsigned char* rgba) const;
  void MaskColour(unsigned char* rgba, int red, int green, int blue) const;
  // 4 when the sampled alphas are all 255 or all 0 (a mask is enough), else 2.
  int ProbeAlpha(const unsigned char* rgba) const;

 private:
  friend class TexSlot;
  void DeleteGLNames();
  void ReleaseHolders();

  std::vector<TexSlot*> holders_;
};

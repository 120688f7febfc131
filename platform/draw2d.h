// The 2D module: rectangles, text and images drawn into the current GL context in pixels from the
// top-left corner, with a colour, alpha, blend mode, scale, handle, viewport and font that stay set
// until changed; and grabbing pixmaps from the frame buffer.
// Each draw sets the GL state it needs (blending, alpha test, 2D texturing and the texture bound, the
// colour, the scissor box of the viewport) and leaves it so; matrices, depth test, lighting and the
// bound GLSL program are the caller's (SetGraphics sets up a pixel view the first time).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/gl_texture.h"
#include "platform/pixmap.h"

namespace platform {

// Blend modes.
constexpr int MASKBLEND = 1;   // no blending; pixels with alpha below one half are not drawn
constexpr int SOLIDBLEND = 2;  // no blending
constexpr int ALPHABLEND = 3;  // source alpha, one minus source alpha
constexpr int LIGHTBLEND = 4;  // source alpha, one (adds light)
constexpr int SHADEBLEND = 5;  // destination colour, zero (multiplies)

void SetColor(int red, int green, int blue);
void GetColor(int& red, int& green, int& blue);
// Clamped to 0 ... 1.
void SetAlpha(float alpha);
float GetAlpha();
void SetBlend(int mode);
int GetBlend();
// Sizes are multiplied by the scale; the handle is the point of a shape (in its own, unscaled units)
// that lands at the given position.
void SetScale(float x, float y);
void GetScale(float& x, float& y);
void SetHandle(float x, float y);
void GetHandle(float& x, float& y);
// Drawing is clipped to this rectangle (top-left origin); SetGraphics resets it to the whole graphics.
void SetViewport(int x, int y, int width, int height);
void GetViewport(int& x, int& y, int& width, int& height);
// Null selects the built-in font.
void SetImageFont(std::shared_ptr<ImageFont> font);
std::shared_ptr<ImageFont> GetImageFont();

void DrawRect(float x, float y, float width, float height);
// UTF-8 text with its top-left corner at (x, y), in the current font.
void DrawText(std::string_view text, float x, float y);
// Unscaled size of the text in the current font.
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

// Image flags.
constexpr int MASKEDIMAGE = 1;     // pixels of the mask colour become transparent
constexpr int FILTEREDIMAGE = 2;   // linear filtering
constexpr int MIPMAPPEDIMAGE = 4;  // mipmaps

class Image {
 public:
  Image(int width, int height, int frames, int flags, int mask_red, int mask_green, int mask_blue);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int flags() const { return flags_; }
  int frame_count() const { return static_cast<int>(frames_.size()); }
  // Gives the frame its pixels (kept as RGBA, masked when the image is masked) and the pixmap module's
  // handed-over texture when there is one, which it then draws; out-of-range frames are ignored.
  void SetPixmap(int frame, const std::shared_ptr<Pixmap>& pixmap);
  std::shared_ptr<Pixmap> GetPixmap(int frame) const;
  // Hands a GL texture made in the current context to the frame, which draws it from then on and
  // deletes it with the image (the way a compressed texture reaches an image without a pixmap upload).
  void SetFrameTexture(int frame, unsigned gl_texture);
  // The frame's GL texture, uploaded from its pixmap on first use; 0 when it has neither.
  unsigned FrameTexture(int frame);

 private:
  struct Frame {
    std::shared_ptr<Pixmap> pixmap;
    detail::SharedTexture texture;
  };
  int width_, height_, flags_;
  int mask_red_, mask_green_, mask_blue_;
  std::vector<Frame> frames_;
};

// Null for a size or frame count that is not positive.
std::shared_ptr<Image> CreateImage(int width, int height, int frames = 1, int flags = FILTEREDIMAGE, int mask_red = 0,
                                   int mask_green = 0, int mask_blue = 0);
// The frame's top-left corner at (x, y) minus the handle, scaled.
void DrawImage(Image& image, float x, float y, int frame = 0);

// The pixels of the rectangle (top-left origin) of the current GL context's frame buffer, read from
// the back buffer when it has one, as RGBA with the top row first; pixels outside the frame buffer
// are 0. The window's pixels are opaque, as the window shows them; a bound framebuffer object's keep
// their alpha. Null without a context or for an empty rectangle.
std::shared_ptr<Pixmap> GrabPixmap(int x, int y, int width, int height);

}  // namespace platform

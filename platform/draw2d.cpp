// The 2D module on fixed-function GL: quads in immediate mode, glyphs from the font atlas, and the
// module's settings. Grabbing reads the frame buffer with glReadPixels and turns it top row first.
#include "platform/draw2d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gl_window.h"
#include "platform/glfw_support.h"

#ifndef GL_READ_FRAMEBUFFER_BINDING
// Headers that stop at the older GL names lack this token, which GrabPixmap needs to tell the
// window from a framebuffer object.
#define GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#endif

namespace platform {

namespace {

// The settings shared by every draw. Setters only store here; begin_draw and quad read the values
// at the next draw. The view starts 0 by 0, which clips everything away until ResetDraw2DViewport
// or SetViewport gives it a size.
struct State {
  int red = 255, green = 255, blue = 255;
  float alpha = 1;
  int blend = MASKBLEND;
  float scale_x = 1, scale_y = 1;
  float handle_x = 0, handle_y = 0;
  int view_x = 0, view_y = 0, view_w = 0, view_h = 0;
  std::shared_ptr<ImageFont> font;
};

State& state() {
  static State s;
  return s;
}

// Null stands for the built-in font, which is fetched at the first use of text and then kept in
// the state.
ImageFont& current_font() {
  State& s = state();
  if (!s.font) s.font = ImageFont::BuiltIn();
  return *s.font;
}

// The GL state every draw starts from: blending by mode, colour and alpha, and the viewport's clip.
bool begin_draw(bool textured) {
  // Must run before glBegin, since GL refuses these state changes between glBegin and glEnd. On
  // false the caller has to skip its draw.
  GLWindow* window = detail::CurrentGLWindow();
  if (!window) return false;
  State& s = state();
  switch (s.blend) {
    case MASKBLEND:
      glDisable(GL_BLEND);
      glEnable(GL_ALPHA_TEST);
      // The alpha tested is the texel's times the colour's, so SetAlpha counts here too: at 0.4
      // even an opaque texel fails and nothing is drawn.
      glAlphaFunc(GL_GEQUAL, 0.5f);
      break;
    case ALPHABLEND:
    case LIGHTBLEND:
    case SHADEBLEND:
      glEnable(GL_BLEND);
      glDisable(GL_ALPHA_TEST);
      if (s.blend == ALPHABLEND) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (s.blend == LIGHTBLEND) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      if (s.blend == SHADEBLEND) glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    default:
      glDisable(GL_BLEND);
      glDisable(GL_ALPHA_TEST);
      break;
  }
  int height = window->Height();
  // A view that covers the whole window needs no scissor test.
  if (s.view_x <= 0 && s.view_y <= 0 && s.view_x + s.view_w >= window->Width() && s.view_y + s.view_h >= height) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    // GL measures the box from the bottom: in a window 600 high, a view at y 10 and 100 high
    // starts at 600 - 10 - 100 = 490. Negative sizes become 0 because glScissor rejects them with
    // an error, leaving the old box in force.
    glScissor(s.view_x, height - s.view_y - s.view_h, std::max(s.view_w, 0), std::max(s.view_h, 0));
  }
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  // Adding 0.5 rounds to the nearest byte: alpha 0.5 gives 128, which still passes the mask mode's
  // test at one half.
  glColor4ub(static_cast<GLubyte>(s.red), static_cast<GLubyte>(s.green), static_cast<GLubyte>(s.blue),
             static_cast<GLubyte>(s.alpha * 255.0f + 0.5f));
  return true;
}

// Every corner moves up and left by a 128th of a pixel, so that an edge lying on a pixel's centre
// falls just before it on both axes: GL settles such a tie one way across and the other way down
// (the view is flipped top to bottom). Whole coordinates cover the same pixels as before.
constexpr float kEdgeNudge = 1.0f / 128;

// A quad from local (u0, v0)-(u1, v1) of a shape drawn at (x, y), with handle and scale applied.
void quad(float x, float y, float left, float top, float right, float bottom, float s0, float t0, float s1, float t1,
          bool textured) {
  // Call only between glBegin(GL_QUADS) and glEnd. The handle is subtracted before scaling: a 16
  // wide image at x 100 with handle 8 and scale 2 runs from 100 - 16 = 84 to 100 + 16 = 116.
  const State& s = state();
  // Shifting the position rather than the local corners keeps the nudge the same size at any
  // scale.
  x -= kEdgeNudge;
  y -= kEdgeNudge;
  float x0 = x + (left - s.handle_x) * s.scale_x, x1 = x + (right - s.handle_x) * s.scale_x;
  float y0 = y + (top - s.handle_y) * s.scale_y, y1 = y + (bottom - s.handle_y) * s.scale_y;
  if (textured) glTexCoord2f(s0, t0);
  glVertex2f(x0, y0);
  if (textured) glTexCoord2f(s1, t0);
  glVertex2f(x1, y0);
  if (textured) glTexCoord2f(s1, t1);
  glVertex2f(x1, y1);
  if (textured) glTexCoord2f(s0, t1);
  glVertex2f(x0, y1);
}

}  // namespace

namespace detail {

void ResetDraw2DViewport(int width, int height) {
  State& s = state();
  s.view_x = 0;
  s.view_y = 0;
  s.view_w = width;
  s.view_h = height;
}

}  // namespace detail

// Clamping here is what keeps begin_draw's casts to GLubyte from wrapping, as 256 would to 0.
void SetColor(int red, int green, int blue) {
  State& s = state();
  s.red = std::clamp(red, 0, 255);
  s.green = std::clamp(green, 0, 255);
  s.blue = std::clamp(blue, 0, 255);
}

void GetColor(int& red, int& green, int& blue) {
  red = state().red;
  green = state().green;
  blue = state().blue;
}

void SetAlpha(float alpha) { state().alpha = std::clamp(alpha, 0.0f, 1.0f); }
float GetAlpha() { return state().alpha; }
// Any value is accepted; begin_draw treats an unknown mode like SOLIDBLEND.
void SetBlend(int mode) { state().blend = mode; }
int GetBlend() { return state().blend; }

void SetScale(float x, float y) {
  state().scale_x = x;
  state().scale_y = y;
}

void GetScale(float& x, float& y) {
  x = state().scale_x;
  y = state().scale_y;
}

void SetHandle(float x, float y) {
  state().handle_x = x;
  state().handle_y = y;
}

void GetHandle(float& x, float& y) {
  x = state().handle_x;
  y = state().handle_y;
}

void SetViewport(int x, int y, int width, int height) {
  State& s = state();
  s.view_x = x;
  s.view_y = y;
  s.view_w = width;
  s.view_h = height;
}

void GetViewport(int& x, int& y, int& width, int& height) {
  x = state().view_x;
  y = state().view_y;
  width = state().view_w;
  height = state().view_h;
}

void SetImageFont(std::shared_ptr<ImageFont> font) { state().font = std::move(font); }
// Resolves a null setting to the built-in font first, so the caller gets the font that text is
// really drawn with.
std::shared_ptr<ImageFont> GetImageFont() {
  current_font();
  return state().font;
}

void DrawRect(float x, float y, float width, float height) {
  if (!begin_draw(false)) return;
  glBegin(GL_QUADS);
  quad(x, y, 0, 0, width, height, 0, 0, 0, 0, false);
  glEnd();
}

void DrawText(std::string_view text, float x, float y) {
  ImageFont& font = current_font();
  if (!begin_draw(true)) return;
  // The texture can't be changed inside glBegin and glEnd, so it is bound once and the whole
  // string is drawn from the one atlas.
  glBindTexture(GL_TEXTURE_2D, font.Texture());
  float aw = static_cast<float>(font.atlas().width()), ah = static_cast<float>(font.atlas().height());
  int pen = 0;
  glBegin(GL_QUADS);
  for (char32_t c : DecodeUtf8(text)) {
    const ImageFont::Glyph* g = font.GlyphFor(c);
    // A character without a glyph is skipped and takes no room.
    if (!g) continue;
    // A glyph without pixels draws no quad but still moves the pen. Pen positions are in unscaled
    // units; quad applies scale and handle to the string as a whole.
    if (g->width > 0 && g->height > 0) {
      float left = static_cast<float>(pen + g->left), top = static_cast<float>(g->top);
      quad(x, y, left, top, left + g->width, top + g->height, g->atlas_x / aw, g->atlas_y / ah,
           (g->atlas_x + g->width) / aw, (g->atlas_y + g->height) / ah, true);
    }
    pen += g->advance;
  }
  glEnd();
}

int TextWidth(std::string_view text) { return current_font().TextWidth(text); }
int TextHeight(std::string_view) { return current_font().Height(); }

Image::Image(int width, int height, int frames, int flags, int mask_red, int mask_green, int mask_blue)
    : width_(width),
      height_(height),
      flags_(flags),
      mask_red_(mask_red),
      mask_green_(mask_green),
      mask_blue_(mask_blue),
      frames_(static_cast<std::size_t>(frames)) {}

Image::~Image() {
  for (Frame& f : frames_) f.texture.Release();
}

// Replaces the frame's pixels and drops its old texture. The new one is either taken from the
// hand-over or uploaded later by FrameTexture, so no GL context is needed for an upload here.
void Image::SetPixmap(int frame, const std::shared_ptr<Pixmap>& pixmap) {
  if (frame < 0 || frame >= frame_count() || !pixmap) return;
  auto rgba = pixmap->Convert(PF_RGBA8888);
  if (!rgba) return;
  if (flags_ & MASKEDIMAGE) {
    std::uint32_t mask = (static_cast<std::uint32_t>(mask_red_ & 255) << 16) |
                         (static_cast<std::uint32_t>(mask_green_ & 255) << 8) |
                         static_cast<std::uint32_t>(mask_blue_ & 255);
    // Writing the bare mask keeps the colour and sets the top byte, alpha, to 0: with mask 255, 0,
    // 255 a pixel 0xFFFF00FF becomes 0x00FF00FF.
    for (int y = 0; y < rgba->height(); ++y)
      for (int x = 0; x < rgba->width(); ++x)
        if ((rgba->ReadPixel(x, y) & 0xFFFFFF) == mask) rgba->WritePixel(x, y, mask);
  }
  Frame& f = frames_[frame];
  // Without this FrameTexture would find the old texture valid and go on drawing the previous
  // pixels.
  f.texture.Release();
  f.pixmap = std::move(rgba);
  PixmapTextureHandOver& hand_over = PixmapHandOver();
  if (hand_over.gl_texture) {
    f.texture.Adopt(hand_over.gl_texture);
    // Cleared so that the next SetPixmap does not adopt the same texture for a second frame.
    hand_over.gl_texture = 0;
  }
}

std::shared_ptr<Pixmap> Image::GetPixmap(int frame) const {
  return frame >= 0 && frame < frame_count() ? frames_[frame].pixmap : nullptr;
}

void Image::SetFrameTexture(int frame, unsigned gl_texture) {
  if (frame < 0 || frame >= frame_count()) return;
  frames_[frame].texture.Adopt(gl_texture);
}

// Uploads at most when there is no valid texture, so it must be called with the context current
// and outside glBegin. A failed upload returns 0 and is tried again at the next call.
unsigned Image::FrameTexture(int frame) {
  if (frame < 0 || frame >= frame_count()) return 0;
  Frame& f = frames_[frame];
  if (!f.texture.Valid() && f.pixmap) {
    f.texture.name = 0;
    unsigned name = detail::UploadTexture(f.pixmap->pixels(), f.pixmap->width(), f.pixmap->height(), false,
                                          (flags_ & FILTEREDIMAGE) != 0, (flags_ & MIPMAPPEDIMAGE) != 0);
    if (name) f.texture.Adopt(name);
  }
  return f.texture.Valid() ? f.texture.name : 0;
}

std::shared_ptr<Image> CreateImage(int width, int height, int frames, int flags, int mask_red, int mask_green,
                                   int mask_blue) {
  if (width <= 0 || height <= 0 || frames <= 0) return nullptr;
  return std::make_shared<Image>(width, height, frames, flags, mask_red, mask_green, mask_blue);
}

void DrawImage(Image& image, float x, float y, int frame) {
  // Checked before FrameTexture, which may upload and so needs a context.
  if (!detail::CurrentGLWindow()) return;
  unsigned texture = image.FrameTexture(frame);
  if (!texture || !begin_draw(true)) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  // The quad has the image's size, not the pixmap's, and spans the full texture, so a frame of
  // another size is stretched to fit.
  quad(x, y, 0, 0, static_cast<float>(image.width()), static_cast<float>(image.height()), 0, 0, 1, 1, true);
  glEnd();
}

std::shared_ptr<Pixmap> GrabPixmap(int x, int y, int width, int height) {
  GLWindow* window = detail::CurrentGLWindow();
  if (!window) return nullptr;
  auto pixmap = Pixmap::Create(width, height, PF_RGBA8888, 1);
  if (!pixmap) return nullptr;
  int fb_w = window->Width(), fb_h = window->Height();
  // The part of the rectangle inside the frame buffer; GL counts rows from the bottom.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + width, fb_w), y1 = std::min(y + height, fb_h);
  // A rectangle wholly outside the frame buffer reads nothing and returns the pixmap as created.
  if (x0 >= x1 || y0 >= y1) return pixmap;
  int w = x1 - x0, h = y1 - y0;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
  GLint read_fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
  GLboolean double_buffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  // These two pushes save the read buffer and the pack settings, so the changes below do not reach
  // the caller; the pops must follow in reverse order.
  glPushAttrib(GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // GL_BACK names a buffer of the window only; selecting it with a framebuffer object bound is a
  // GL error.
  if (read_fbo == 0 && double_buffered) glReadBuffer(GL_BACK);
  // Rows must arrive tightly packed, as the copy below steps by w * 4 bytes; leftover pack
  // settings could shift them or write past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(x0, fb_h - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glPopClientAttrib();
  glPopAttrib();
  // The window shows its frame opaque whatever alpha the draws left in it (a stencil shadow's
  // blend, a see-through surface); a framebuffer object of the program's keeps its alpha.
  const bool window_frame = read_fbo == 0;
  for (int row = 0; row < h; ++row) {
    // GL row 0 is the bottom row of the part read.
    const std::uint8_t* src = rows.data() + static_cast<std::size_t>(h - 1 - row) * w * 4;
    // Skips the part cut off at the top and left: with x = -5, x0 - x is 5, so each row starts 20
    // bytes in.
    std::uint8_t* dst = pixmap->pixels() + static_cast<std::size_t>(y0 - y + row) * pixmap->pitch() + (x0 - x) * 4;
    std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
    if (window_frame)
      for (int px = 0; px < w; ++px) dst[px * 4 + 3] = 255;
  }
  return pixmap;
}

}  // namespace platform

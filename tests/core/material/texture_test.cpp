// Tests of the texture records: defaults, setters, filters, the cache, freeing and the pixel helpers.
#include "engine/core/material/texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/material/brush.h"
#include "engine/core/mesh/mesh.h"
#include "engine/core/mesh/surface.h"
#include "tests/support/gl_context.h"

namespace {

// Entries are matched by address, not by file or flags, so two records of the same file count
// apart. Only the pointer's value is used, so it may also be asked about a record that has been
// freed.
int count_in(const std::vector<Texture*>& list, const Texture* t) {
  return static_cast<int>(std::count(list.begin(), list.end(), t));
}

// Runs a test with only the given filters registered, and puts the old ones back afterwards.
class FilterScope {
 public:
  // The old list is copied in the initialiser, before the body replaces it; the filters are static
  // and shared by every texture, so the order matters.
  explicit FilterScope(std::vector<Texture::Filter> filters) : saved_(Texture::texture_filters) {
    Texture::texture_filters = std::move(filters);
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so the filters of one
  // test don't reach the next.
  ~FilterScope() { Texture::texture_filters = saved_; }

 private:
  std::vector<Texture::Filter> saved_;
};

// Needs a current GL context, so only the TextureGL tests call it; the plain tests give their
// records the name 0.
GLuint make_gl_texture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);  // a generated name becomes a texture when first bound
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// What a load leaves behind: a record in the cache once and in the load list once per load.
Texture* loaded_texture(const std::string& file, int flags, int loads, GLuint name) {
  // The blend stays at its default of 2, which is part of the cache key along with file and flags.
  // A probe must carry blend 2 as well to find this record.
  Texture* t = Texture::NewTexture();
  t->file = file;
  t->flags = flags;
  t->texture = name;
  Texture::tex_list.push_back(t);
  // With loads = 3 the same pointer stands three times in tex_list_all but once in tex_list.
  for (int i = 0; i < loads; ++i) Texture::tex_list_all.push_back(t);
  return t;
}

TEST(Texture, NewTextureHasTheDefaults) {
  // Both sizes are taken first because the lists are static and may already hold entries; the test
  // is about growth, not about empty lists.
  const std::size_t cached = Texture::tex_list.size(), all = Texture::tex_list_all.size();
  Texture* t = Texture::NewTexture();
  EXPECT_EQ(t->texture, 0u);
  EXPECT_EQ(t->file, "");
  EXPECT_TRUE(t->frames.empty());
  EXPECT_EQ(t->flags, 0);
  EXPECT_EQ(t->blend, 2);
  EXPECT_EQ(t->coords, 0);
  EXPECT_EQ(t->u_scale, 1.0f);
  EXPECT_EQ(t->v_scale, 1.0f);
  EXPECT_EQ(t->u_pos, 0.0f);
  EXPECT_EQ(t->v_pos, 0.0f);
  EXPECT_EQ(t->angle, 0.0f);
  EXPECT_EQ(t->file_abs, "");
  EXPECT_EQ(t->width, 0);
  EXPECT_EQ(t->height, 0);
  EXPECT_EQ(t->no_frames, 1);
  EXPECT_TRUE(t->framebuffer.empty());
  EXPECT_EQ(t->cube_face, 0);
  EXPECT_EQ(t->cube_mode, 1);
  EXPECT_EQ(t->glenv_count, 0);
  EXPECT_EQ(t->multitex_factor, 0.5f);
  EXPECT_EQ(t->format, 0);
  EXPECT_EQ(Texture::tex_list.size(), cached);
  EXPECT_EQ(Texture::tex_list_all.size(), all);
  // The record entered neither list and its GL name is 0, so a plain delete leaves nothing behind.
  delete t;
}

TEST(Texture, SettersStoreTheirValues) {
  struct Case {
    float u, v;
    float u_scale, v_scale, u_pos, v_pos;
  };
  // The stored scale is the reciprocal and the stored position the negative of what is passed: u =
  // 2 gives u_scale 1/2 and u_pos -2, while u = -0.5 gives -2 and 0.5.
  const Case cases[] = {
      {2, 4, 0.5f, 0.25f, -2, -4},
      {0.25f, 1, 4, 1, -0.25f, -1},
      {-0.5f, 8, -2, 0.125f, 0.5f, -8},
  };
  for (const Case& c : cases) {
    Texture t;
    t.ScaleTexture(c.u, c.v);
    t.PositionTexture(c.u, c.v);
    EXPECT_FLOAT_EQ(t.u_scale, c.u_scale) << c.u;
    EXPECT_FLOAT_EQ(t.v_scale, c.v_scale) << c.v;
    EXPECT_FLOAT_EQ(t.u_pos, c.u_pos) << c.u;
    EXPECT_FLOAT_EQ(t.v_pos, c.v_pos) << c.v;
  }
  Texture t;
  // A scale of 0 is divided like the others, so the float result is infinity and not a clamped or
  // ignored value.
  t.ScaleTexture(0, 1);
  EXPECT_TRUE(std::isinf(t.u_scale));
  t.RotateTexture(30);
  t.TextureBlend(5);
  t.TextureCoords(1);
  t.TextureMultitex(0.75f);
  EXPECT_EQ(t.angle, 30.0f);
  EXPECT_EQ(t.blend, 5);
  EXPECT_EQ(t.coords, 1);
  EXPECT_EQ(t.multitex_factor, 0.75f);
}

TEST(Texture, AnisotropyIsOneLevelForAll) {
  // The level is a static that outlives both records, so it is saved here and put back by hand at
  // the end. The checks between are EXPECTs, which do not return early, so the last line is
  // reached.
  const float saved = Texture::global_aniso;
  Texture a, b;
  a.TextureAnIsotropic(4);
  EXPECT_EQ(Texture::global_aniso, 4.0f);
  b.TextureAnIsotropic(0);
  EXPECT_EQ(Texture::global_aniso, 0.0f);
  EXPECT_EQ(a.flags, 0);
  EXPECT_EQ(a.blend, 2);
  Texture::global_aniso = saved;
}

TEST(Texture, FiltersAddFlagsByFileName) {
  // The empty text is found in every name, so its 9 goes to each record; "_n" adds 16 wherever it
  // occurs. That makes rock_n.png 9 | 16 = 25 and rock.png with flags 2 come out as 2 | 9 = 11.
  FilterScope scope({{"", 9}, {"_n", 16}});
  struct Case {
    const char* file;
    int flags, expected;
  };
  const Case cases[] = {
      {"rock_n.png", 0, 25}, {"rock.png", 0, 9},  {"", 0, 9},
      {"rock_N.png", 0, 9},                                                // case-sensitive
      {"_n", 0, 25},         {"rock.png", 2, 11}, {"rock_n.png", 16, 25},  // filters only add bits
      {"a_n_n.png", 0, 25},
  };
  for (const Case& c : cases) {
    Texture t;
    t.file = c.file;
    t.flags = c.flags;
    t.FilterFlags();
    // The flags are combined with OR, not summed: rock_n.png that already has 16 stays at 25,
    // where a sum would give 41, and two "_n" in one name count once.
    EXPECT_EQ(t.flags, c.expected) << "'" << c.file << "' with flags " << c.flags;
  }
}

TEST(Texture, TextureFilterAppendsAndClearEmpties) {
  FilterScope scope({});
  Texture::TextureFilter("", 9);
  Texture::TextureFilter("_m", 4);
  ASSERT_EQ(Texture::texture_filters.size(), 2u);
  // Index 1 is the second call's filter, so the list keeps the order in which filters were added.
  EXPECT_EQ(Texture::texture_filters[1].text, "_m");
  EXPECT_EQ(Texture::texture_filters[1].flags, 4);
  Texture::ClearTextureFilters();
  EXPECT_TRUE(Texture::texture_filters.empty());
  Texture t;
  t.file = "rock_m.png";
  t.FilterFlags();
  // With the two filters still in place this name would have got 9 | 4 = 13; 0 shows that clearing
  // reaches FilterFlags and not just the list's size.
  EXPECT_EQ(t.flags, 0);
}

TEST(Texture, CacheComparisonAndLookup) {
  // Two records of one file that differ only in flags, 9 against 25, so a lookup that compared
  // file names alone would return the wrong one.
  Texture* a = loaded_texture("rock.png", 9, 1, 0);
  Texture* b = loaded_texture("rock.png", 25, 1, 0);
  struct Case {
    const char* file;
    int flags, blend;
    Texture* found;
  };
  const Case cases[] = {
      {"rock.png", 9, 2, a},       {"rock.png", 25, 2, b},       {"rock.png", 9, 3, nullptr},
      {"rock.PNG", 9, 2, nullptr}, {"rock.png ", 9, 2, nullptr}, {"", 9, 2, nullptr},
  };
  for (const Case& c : cases) {
    // The probe is never listed itself, so whatever TexInList returns is one of the stored
    // records.
    Texture probe;
    probe.file = c.file;
    probe.flags = c.flags;
    probe.blend = c.blend;
    EXPECT_EQ(probe.TexInList(), c.found) << c.file << " " << c.flags << " " << c.blend;
    // The key comparison is made against a alone, so it must hold in the first row only. The row
    // that finds b expects false here, since its flags are 25.
    EXPECT_EQ(Texture::SameCacheKey(probe, *a), c.found == a) << c.file << " " << c.flags << " " << c.blend;
  }
  EXPECT_EQ(a->TexInList(), a) << "a listed texture finds itself";

  // A loaded texture whose blend changed no longer matches a new load of that file and flags.
  a->TextureBlend(3);
  Texture probe;
  probe.file = "rock.png";
  probe.flags = 9;
  // The probe still has blend 2 and a now has 3, while b has the right blend but flags 25, so
  // neither matches.
  EXPECT_EQ(probe.TexInList(), nullptr);
  // The two keys differ, so neither record is a loaded twin that would keep the other in the
  // cache, and one free each is enough to remove both.
  a->FreeTexture();
  b->FreeTexture();
  EXPECT_EQ(count_in(Texture::tex_list, a), 0);
  EXPECT_EQ(count_in(Texture::tex_list, b), 0);
}

TEST(Texture, PixelCopy) {
  // A 4 x 3 source of 2 bytes a pixel; byte value = 10 x row + column, then + 100 for the second byte.
  std::vector<unsigned char> src;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      src.push_back(static_cast<unsigned char>(10 * row + col));
      src.push_back(static_cast<unsigned char>(100 + 10 * row + col));
    }
  struct Case {
    const char* what;
    int x, y, width, height, flip;
    std::vector<int> expected;  // first bytes of each destination pixel, -1 for untouched
  };
  // Without a flip, destination row i comes from source row y + i; with one, it comes from y +
  // height - 1 - i. Pixels whose source lies outside the 4 x 3 image are skipped but keep their
  // place: from (-1, -1) only the last of the four destination pixels is written, with source
  // pixel (0, 0). The flipped copy past the bottom therefore leaves its first row untouched, not
  // its last.
  const Case cases[] = {
      {"rectangle", 1, 1, 2, 2, 0, {11, 12, 21, 22}},
      {"flipped", 1, 1, 2, 2, 1, {21, 22, 11, 12}},
      {"whole", 0, 0, 4, 1, 0, {0, 1, 2, 3}},
      {"flip of one row copies row y", 2, 1, 2, 1, 1, {12, 13}},
      {"height 0 copies nothing", 0, 0, 2, 0, 0, {}},
      {"past the bottom", 0, 2, 2, 2, 0, {20, 21, -1, -1}},
      {"past the bottom flipped", 0, 2, 2, 2, 1, {-1, -1, 20, 21}},
      {"past the right", 3, 0, 2, 2, 0, {3, -1, 13, -1}},
      {"before the left and top", -1, -1, 2, 2, 0, {-1, -1, -1, 0}},
      {"wholly outside", 5, 5, 2, 2, 0, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    // The fill 0xEE is 238 and the largest source byte is 100 + 23 = 123, so an untouched byte
    // cannot be mistaken for a copied one.
    std::vector<unsigned char> dst(c.expected.size() * 2, 0xEE);
    Texture::CopyPixels(src.data(), 4, 3, c.x, c.y, dst.data(), c.width, c.height, 2, c.flip);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int e = c.expected[i];
      EXPECT_EQ(dst[2 * i], e < 0 ? 0xEE : e) << c.what << ", pixel " << i;
      // The second byte is checked too, so a copy that stepped by one byte instead of the two per
      // pixel would not pass.
      EXPECT_EQ(dst[2 * i + 1], e < 0 ? 0xEE : 100 + e) << c.what << ", pixel " << i;
    }
  }
  Texture::CopyPixels(nullptr, 4, 3, 0, 0, nullptr, 2, 2, 4, 0);  // null buffers: nothing
}

TEST(Texture, AlphaFromColourAndMask) {
  Texture t;
  t.width = 3;
  t.height = 1;
  // The old alphas 255, 200 and 7 are there to be overwritten: the first pixel becomes (30 + 60 +
  // 90) / 3 = 60 whatever its alpha was.
  std::vector<unsigned char> px = {30, 60, 90, 255, 0, 0, 0, 200, 255, 255, 255, 7};
  t.AlphaFromColour(px.data());
  EXPECT_EQ(px[3], 60);
  EXPECT_EQ(px[7], 0);
  EXPECT_EQ(px[11], 255);
  // Every sum of three bytes: the integer part of a third.
  for (int sum = 0; sum <= 765; ++sum) {
    // Red is filled up to 255 first, then green, and blue takes the rest, so each sum from 0 to
    // 765 has valid bytes: 300 splits into 255, 45 and 0.
    const int r = std::min(sum, 255), g = std::min(sum - r, 255), b = sum - r - g;
    std::vector<unsigned char> one = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                      static_cast<unsigned char>(b), 1};
    Texture single;
    single.width = single.height = 1;
    single.AlphaFromColour(one.data());
    ASSERT_EQ(one[3], sum / 3) << "sum " << sum;
  }

  // Four pixels: black, almost black, (10, 20, 30), and black that is already clear. Only an exact
  // match of all three colours loses its alpha, so (1, 0, 0) keeps 255 when black is masked.
  std::vector<unsigned char> m = {0, 0, 0, 255, 1, 0, 0, 255, 10, 20, 30, 255, 0, 0, 0, 0};
  // The record's size decides how many pixels are visited, so it must follow the new buffer; left
  // at 3 x 1 the fourth pixel would not be reached.
  t.width = 2;
  t.height = 2;
  t.MaskColour(m.data(), 0, 0, 0);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[7], 255);
  EXPECT_EQ(m[11], 255);
  EXPECT_EQ(m[15], 0);
  t.MaskColour(m.data(), 10, 20, 30);
  EXPECT_EQ(m[11], 0);
}

TEST(Texture, ProbeAlpha) {
  struct Case {
    const char* what;
    int width, height;
    int base_alpha;
    int x, y, alpha;  // one pixel given its own alpha, when x is not -1
    int expected;
  };
  // The result is 4 when the sampled alphas are all 255 or all 0, and also when there are no
  // pixels; it is 2 as soon as a sample lies in between or both extremes occur. The spacing
  // depends on the size: the 9 x 9 rows put their odd pixel at (3, 6) and (6, 0), which a step of
  // 4 would miss.
  const Case cases[] = {
      {"opaque", 16, 16, 255, -1, -1, 0, 4},
      {"all clear", 16, 16, 0, -1, -1, 0, 4},
      {"a sampled 128", 16, 16, 255, 4, 8, 128, 2},  // every 4th row and column is sampled
      {"an unsampled 128", 16, 16, 255, 5, 8, 128, 4},
      {"a sampled 0 among 255", 9, 9, 255, 3, 6, 0, 2},
      {"a sampled 255 among 0", 9, 9, 0, 6, 0, 255, 2},
      {"one pixel", 1, 1, 128, -1, -1, 0, 2},
      {"empty", 0, 0, 255, -1, -1, 0, 4},
      {"no rows", 8, 0, 255, -1, -1, 0, 4},
  };
  for (const Case& c : cases) {
    Texture t;
    t.width = c.width;
    t.height = c.height;
    // At least one pixel is allocated so that the empty images still pass a valid pointer. The
    // fill sets the colour bytes to the base alpha as well.
    std::vector<unsigned char> px(static_cast<std::size_t>(std::max(1, c.width * c.height)) * 4,
                                  static_cast<unsigned char>(c.base_alpha));
    // Only the fourth byte of the chosen pixel changes: (4, 8) in a 16-wide image is pixel 132, so
    // byte 531.
    if (c.x >= 0) px[(static_cast<std::size_t>(c.y) * c.width + c.x) * 4 + 3] = static_cast<unsigned char>(c.alpha);
    EXPECT_EQ(t.ProbeAlpha(px.data()), c.expected) << c.what;
  }
}

TEST(Texture, GetFileNameIsACopy) {
  Texture t;
  t.file = "media/rock.png";
  std::string name = t.GetFileName();
  name += "x";
  EXPECT_EQ(t.file, "media/rock.png");
}

using TextureGL = gltest::GLTest;

TEST_F(TextureGL, CreateTextureFiltersFlagsAndMakesAName) {
  FilterScope scope({{"", 9}});
  const std::size_t cached = Texture::tex_list.size(), all = Texture::tex_list_all.size();
  Texture* t = Texture::CreateTexture(64, 32, 0);
  EXPECT_EQ(t->flags, 9);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 32);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(Texture::tex_list.size(), cached);
  EXPECT_EQ(Texture::tex_list_all.size(), all);
  Texture* other = Texture::CreateTexture(8, 8, 2);
  // The filter's 9 is added to the caller's 2, giving 11; the filter does not replace what was
  // asked for.
  EXPECT_EQ(other->flags, 11);
  EXPECT_NE(other->texture, t->texture);
  // Neither record is in the cache list, and FreeTexture leaves such records alone, so the GL
  // names and the records are released by hand, the names first because they are read from the
  // records.
  glDeleteTextures(1, &t->texture);
  glDeleteTextures(1, &other->texture);
  delete t;
  delete other;
}

TEST_F(TextureGL, FreeingATextureOfThreeLoads) {
  // The name is kept in a local so that it can be checked after the free without reading the
  // record again.
  const GLuint name = make_gl_texture();
  Texture* t = loaded_texture("three.png", 9, 3, name);
  Texture* other = loaded_texture("other.png", 9, 1, make_gl_texture());
  ASSERT_EQ(count_in(Texture::tex_list_all, t), 3);
  t->FreeTexture();
  // One free drops all three load entries, not one per call; there is no count of loads left to
  // work off.
  EXPECT_EQ(count_in(Texture::tex_list_all, t), 0);
  EXPECT_EQ(count_in(Texture::tex_list, t), 0);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(count_in(Texture::tex_list, other), 1);
  EXPECT_TRUE(glIsTexture(other->texture));
  other->FreeTexture();
}

TEST_F(TextureGL, FreeingDeletesEveryFrameAndFramebuffer) {
  std::vector<GLuint> names = {make_gl_texture(), make_gl_texture(), make_gl_texture()};
  // The first frame's name is also the record's own texture, so the same GL name is reachable from
  // two fields when the record is freed.
  Texture* t = loaded_texture("strip.png", 9, 1, names[0]);
  t->frames = names;
  t->no_frames = 3;
  GLuint fbo = 0, rbo = 0;
  glGenFramebuffers(1, &fbo);
  // A generated name is not yet an object: glIsFramebuffer and glIsRenderbuffer report false until
  // the first bind, and the ASSERTs below would stop the test.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGenRenderbuffers(1, &rbo);
  glBindRenderbuffer(GL_RENDERBUFFER, rbo);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The order matters: the framebuffer's name comes first and the renderbuffer's second.
  t->framebuffer = {fbo, rbo};
  ASSERT_TRUE(glIsFramebuffer(fbo));
  ASSERT_TRUE(glIsRenderbuffer(rbo));
  t->FreeTexture();
  for (GLuint n : names) EXPECT_FALSE(glIsTexture(n)) << n;
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_FALSE(glIsRenderbuffer(rbo));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGL, FreeTextureLeavesTexturesThatNoLoadMade) {
  FilterScope scope({{"", 9}});
  Texture* made = Texture::CreateTexture(16, 16, 0);
  // Binding makes sure the name is a texture object in GL's eyes, so that the glIsTexture checks
  // after the free say something.
  glBindTexture(GL_TEXTURE_2D, made->texture);
  glBindTexture(GL_TEXTURE_2D, 0);
  // A listed record with the same file, flags and blend is no reason to free the unlisted one.
  Texture* twin = loaded_texture("", 9, 1, make_gl_texture());
  // This call does nothing to an unlisted record, which is why its fields can still be read below
  // and why it is deleted by hand at the end.
  made->FreeTexture();
  EXPECT_TRUE(glIsTexture(made->texture));
  EXPECT_EQ(made->width, 16);
  EXPECT_EQ(count_in(Texture::tex_list, twin), 1);
  EXPECT_EQ(count_in(Texture::tex_list_all, twin), 1);
  EXPECT_TRUE(glIsTexture(twin->texture));
  twin->FreeTexture();
  EXPECT_TRUE(glIsTexture(made->texture));
  glDeleteTextures(1, &made->texture);
  delete made;
}

TEST_F(TextureGL, AKeptTextureStillEndsAClearingLoop) {
  // A texture and a copy of it: two records of the same file, flags and blend with names of their own.
  const GLuint a_name = make_gl_texture(), b_name = make_gl_texture();
  Texture* a = loaded_texture("pair.png", 9, 2, a_name);
  Texture* b = loaded_texture("pair.png", 9, 1, b_name);
  // Looks for these two records only, so entries that something else left in the cache neither end
  // the loop early nor keep it going.
  const auto first_of_mine = [&]() -> Texture* {
    for (Texture* t : Texture::tex_list)
      if (t == a || t == b) return t;
    return nullptr;
  };

  a->FreeTexture();
  EXPECT_EQ(count_in(Texture::tex_list_all, a), 0);
  EXPECT_EQ(count_in(Texture::tex_list, a), 1) << "kept while its twin is loaded";
  EXPECT_TRUE(glIsTexture(a_name));

  int calls = 0;
  // The usual way to empty the cache is to free its first entry until none is left. As a stays
  // listed after its first free, a second free must make progress, or this loop would not end.
  while (Texture* t = first_of_mine()) {
    // The counter turns an endless loop into a failed test after nine frees.
    ASSERT_LT(++calls, 10) << "freeing the first entry never empties the cache";
    t->FreeTexture();
  }
  EXPECT_FALSE(glIsTexture(a_name));
  EXPECT_FALSE(glIsTexture(b_name));
  EXPECT_EQ(count_in(Texture::tex_list_all, b), 0);
}

TEST_F(TextureGL, FreeingEmptiesTheSlotsOfRegisteredBrushes) {
  Texture* t = loaded_texture("slot.png", 9, 1, make_gl_texture());
  Texture* keep = loaded_texture("keep.png", 9, 1, make_gl_texture());
  Brush* b = Brush::CreateBrush(255, 255, 255);
  b->BrushTexture(t, 0, 1);
  b->BrushTexture(keep, 0, 2);
  b->BrushTexture(t, 0, 3);
  t->FreeTexture();
  // Slots 1 and 3 held the texture, and both the pointer and the cached GL name must go, since the
  // name no longer belongs to a texture.
  EXPECT_EQ(b->tex[1], nullptr);
  EXPECT_EQ(b->cache_frame[1], 0u);
  EXPECT_EQ(b->tex[3], nullptr);
  EXPECT_EQ(b->tex[2], keep);
  EXPECT_EQ(b->cache_frame[2], keep->texture);
  // Freeing empties slots without moving the others or lowering the count: the highest slot ever
  // filled was 3, so the count stays 4.
  EXPECT_EQ(b->no_texs, 4);
  b->FreeBrush();
  keep->FreeTexture();
}

// Brushes that no list holds: one on the stack, copies made and assigned from it, the brush of a
// surface made alone (as the sprite batch makes them) and the own brush of a mesh never registered.
TEST_F(TextureGL, FreeingEmptiesTheSlotsOfBrushesNoListHolds) {
  Texture* t = loaded_texture("unlisted.png", 9, 1, make_gl_texture());
  Texture* keep = loaded_texture("kept.png", 9, 1, make_gl_texture());
  Brush alone;
  alone.BrushTexture(t, 0, 0);
  alone.BrushTexture(keep, 0, 1);
  Brush copied(alone);
  Brush assigned;
  assigned = alone;
  auto surf = std::make_unique<Surface>();
  // Both CopyMembers calls fill a brush that already exists, a different path from the copy
  // constructor and the assignment above; each path must make the texture aware of its new holder.
  surf->brush->CopyMembers(alone);
  Mesh* mesh = Mesh::NewMesh();
  mesh->brush.CopyMembers(alone);
  {
    Brush gone(alone);  // made and gone before the free: a destroyed brush leaves the walk
  }

  t->FreeTexture();
  const Brush* const holders[] = {&alone, &copied, &assigned, surf->brush, &mesh->brush};
  for (const Brush* b : holders) {
    EXPECT_EQ(b->tex[0], nullptr);
    EXPECT_EQ(b->cache_frame[0], 0u);
    EXPECT_EQ(b->tex[1], keep);
    EXPECT_EQ(b->cache_frame[1], keep->texture);
  }
  mesh->FreeEntity();
  // The brushes on the stack and the surface's brush still hold this texture in slot 1, so this
  // free has live slots to empty before the brushes themselves go out of scope.
  keep->FreeTexture();
}

// A texture lists the slots that hold it; slots that let go of it before its free (replaced,
// emptied, written over, gone with their brush) leave the list wherever they stood in it, so the
// free empties exactly the slots still holding it.
TEST_F(TextureGL, FreeingEmptiesExactlyTheSlotsThatStillHoldIt) {
  Texture* t = loaded_texture("held.png", 9, 1, make_gl_texture());
  Texture* other = loaded_texture("other.png", 9, 1, make_gl_texture());
  // Each brush is allocated on its own, so its slots keep their addresses while the vector grows
  // and one brush can be destroyed without moving the rest.
  std::vector<std::unique_ptr<Brush>> brushes;
  for (int i = 0; i < 6; ++i) {
    brushes.push_back(std::make_unique<Brush>());
    for (int s = 0; s < Brush::kSlots; ++s) brushes.back()->BrushTexture(t, 0, s);
  }
  ASSERT_EQ(t->Holders().size(), 6u * Brush::kSlots);
  brushes[1]->BrushTexture(other, 0, 3);
  brushes[2]->BrushTexture(nullptr, 0, 0);
  // Writes to the slot itself rather than going through BrushTexture, so the slot's own assignment
  // has to take it off the old texture's list and put it on the new one's.
  brushes[0]->tex[7] = other;
  brushes[4].reset();
  *brushes[3] = *brushes[5];
  // Brush 1 has the other texture in slot 3, so brush 5 loses one slot of t by this copy. Brush 3
  // was copied from brush 5 beforehand and keeps all of its slots.
  brushes[5]->CopyMembers(*brushes[1]);
  // Destroying brush 4 takes away a whole brush's slots, and four single slots went too: slot 3 of
  // brushes 1 and 5, slot 0 of brush 2 and slot 7 of brush 0.
  EXPECT_EQ(t->Holders().size(), 5u * Brush::kSlots - 4);
  for (TexSlot* slot : t->Holders()) {
    EXPECT_EQ(static_cast<Texture*>(*slot), t);
    EXPECT_EQ(&Brush::HolderOf(*slot).tex[slot->index()], slot) << "the slot leads back to its brush";
  }

  t->FreeTexture();
  // The three slots that hold the other texture; freeing t must not touch them.
  const std::vector<std::pair<const Brush*, int>> others = {{brushes[0].get(), 7}, {brushes[1].get(), 3},
                                                            {brushes[5].get(), 3}};
  // Brush 4 is left out because its pointer was reset and there is nothing to look at.
  for (int i : {0, 1, 2, 3, 5}) {
    const Brush& b = *brushes[std::size_t(i)];
    for (int s = 0; s < Brush::kSlots; ++s) {
      const bool kept = std::find(others.begin(), others.end(), std::pair{&b, s}) != others.end();
      EXPECT_EQ(b.tex[s], kept ? other : nullptr) << "brush " << i << " slot " << s;
      if (!kept) {
        EXPECT_EQ(b.cache_frame[s], 0u) << "brush " << i << " slot " << s;
      }
    }
  }
  EXPECT_EQ(other->Holders().size(), others.size());
  other->FreeTexture();
  // These slots took hold of the second texture by three different routes: BrushTexture, direct
  // assignment and CopyMembers. Its free must find all three.
  for (const auto& [b, s] : others) EXPECT_EQ(b->tex[s], nullptr);
}

}  // namespace

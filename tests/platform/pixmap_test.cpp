// Pixmaps: formats, pixel access, conversion, resizing, and the loader chain's order.
#include "platform/pixmap.h"

#include <gtest/gtest.h>

#include "platform/stream.h"

namespace {

// Exercises pixmaps through their public calls: CreatePixmap returns a pixmap or null, pixels go
// in and out as 0xAARRGGBB values whatever the stored format, and Convert, Copy and Resize give
// results to compare with their source. The last test runs a loader chain over two small loaders,
// one that accepts a given first byte and one that makes the stream throw. The first kind logs the
// stream position into a vector owned by the test, which shows who was asked, in what order and
// from where.
TEST(Pixmap, FormatsHaveTheirNumbersSizesAndAlpha) {
  struct Case {
    int format, bytes;
    bool alpha;
  };
  const Case cases[] = {{platform::PF_I8, 1, false},      {platform::PF_A8, 1, true},
                        {platform::PF_BGR888, 3, false},  {platform::PF_RGB888, 3, false},
                        {platform::PF_BGRA8888, 4, true}, {platform::PF_RGBA8888, 4, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::BytesPerPixel(c.format), c.bytes) << c.format;
    EXPECT_EQ(platform::FormatHasAlpha(c.format), c.alpha) << c.format;
  }
  EXPECT_EQ(platform::PF_RGBA8888, 6);  // "format 6": red, green, blue, alpha
  EXPECT_EQ(platform::BytesPerPixel(0), 0);
}

TEST(Pixmap, RowsAreAlignedAsAsked) {
  auto rgb = platform::CreatePixmap(5, 3, platform::PF_RGB888, 4);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->pitch(), 16);  // 15 bytes rounded up
  EXPECT_EQ(rgb->byte_count(), 48u);
  auto packed = platform::CreatePixmap(5, 3, platform::PF_RGB888, 1);
  EXPECT_EQ(packed->pitch(), 15);
  EXPECT_EQ(platform::CreatePixmap(0, 3, platform::PF_RGB888), nullptr);
  EXPECT_EQ(platform::CreatePixmap(3, -1, platform::PF_RGB888), nullptr);
  EXPECT_EQ(platform::CreatePixmap(3, 3, 9), nullptr);
  // The size is 2^16 * 2^16 * 4 = 2^34 bytes, which 32-bit arithmetic would wrap to 0, so the
  // limit has to be checked in a wider type.
  EXPECT_EQ(platform::CreatePixmap(1 << 16, 1 << 16, platform::PF_RGBA8888), nullptr);  // 16 GiB
}

TEST(Pixmap, PixelsAreStoredInTheFormatsByteOrder) {
  const std::uint32_t colour = 0x80112233;  // alpha 0x80, red 0x11, green 0x22, blue 0x33
  struct Case {
    int format;
    std::vector<std::uint8_t> bytes;
    std::uint32_t read_back;
  };
  // Formats without alpha read back as opaque, hence 0xFF in the top byte. I8 stores (0x11 + 0x22
  // + 0x33) / 3 = 0x22 and repeats it in the three colours; A8 keeps only the alpha and reads back
  // as white.
  const Case cases[] = {
      {platform::PF_RGBA8888, {0x11, 0x22, 0x33, 0x80}, colour},
      {platform::PF_BGRA8888, {0x33, 0x22, 0x11, 0x80}, colour},
      {platform::PF_RGB888, {0x11, 0x22, 0x33}, 0xFF112233},
      {platform::PF_BGR888, {0x33, 0x22, 0x11}, 0xFF112233},
      {platform::PF_I8, {0x22}, 0xFF222222},  // the mean of the colours
      {platform::PF_A8, {0x80}, 0x80FFFFFF},
  };
  for (const Case& c : cases) {
    auto p = platform::CreatePixmap(3, 2, c.format);
    p->WritePixel(2, 1, colour);
    // Pixel (2, 1) starts one whole pitch plus two pixels into the buffer. Going by pitch and not
    // by width * bytes keeps this right when rows are padded.
    const std::uint8_t* px = p->pixels() + p->pitch() + 2 * platform::BytesPerPixel(c.format);
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + c.bytes.size()), c.bytes) << c.format;
    EXPECT_EQ(p->ReadPixel(2, 1), c.read_back) << c.format;
    // An unwritten pixel must have zero bytes. The alpha is masked off because it reads as 0xFF in
    // formats that don't store it, and A8 gives white even for a zero byte.
    EXPECT_EQ(p->ReadPixel(0, 0) & 0xFFFFFF, c.format == platform::PF_A8 ? 0xFFFFFFu : 0u);
  }
}

TEST(Pixmap, AccessOutsideThePixmapDoesNothing) {
  auto p = platform::CreatePixmap(2, 2, platform::PF_RGBA8888);
  p->ClearPixels(0xFF0000FF);
  // Only the first element names std::pair; the type deduced from it lets the others be plain
  // brace lists. The four points lie one step beyond the left, top, right and bottom edges.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
    p->WritePixel(x, y, 0xFFFFFFFF);
    EXPECT_EQ(p->ReadPixel(x, y), 0u);
  }
  // A stray write can land on a valid pixel: with rows of 8 bytes, (2, 0) would address the same
  // bytes as (0, 1). Checking the whole pixmap catches that.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(p->ReadPixel(x, y), 0xFF0000FFu);
}

TEST(Pixmap, ConvertKeepsEveryPixel) {
  auto src = platform::CreatePixmap(4, 3, platform::PF_BGRA8888, 4);
  // Makes each pixel different: alpha runs from 0x10 to 0x40 by column and the colours grow with
  // the pixel index. The last pixel, index 11, gets 0x010203 * 11 = 0x0B1621, so no colour carries
  // into its neighbour or into the alpha.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src->WritePixel(x, y, 0x10000000u * (x + 1) + 0x010203u * (y * 4 + x));
  auto rgba = src->Convert(platform::PF_RGBA8888);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->format(), platform::PF_RGBA8888);
  auto rgb = src->Convert(platform::PF_RGB888);
  auto copy = src->Copy();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(rgba->ReadPixel(x, y), src->ReadPixel(x, y));
      EXPECT_EQ(copy->ReadPixel(x, y), src->ReadPixel(x, y));
      // RGB888 drops the alpha, so the expected value is the source with its alpha forced to 0xFF.
      EXPECT_EQ(rgb->ReadPixel(x, y), src->ReadPixel(x, y) | 0xFF000000u);
    }
  EXPECT_EQ(rgba->pixels()[0], src->pixels()[2]);  // red moved to the first byte
}

TEST(Pixmap, ResizeFiltersBetweenPixelsAndKeepsTheEdges) {
  // A 2 x 1 black-to-white ramp grown to 8 x 2 keeps black at the left, white at the right, and rises
  // in between.
  auto ramp = platform::CreatePixmap(2, 1, platform::PF_RGB888);
  ramp->WritePixel(0, 0, 0xFF000000);
  ramp->WritePixel(1, 0, 0xFFFFFFFF);
  auto big = ramp->Resize(8, 2);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width(), 8);
  EXPECT_EQ(big->height(), 2);
  EXPECT_EQ(big->format(), platform::PF_RGB888);
  EXPECT_EQ(big->ReadPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(big->ReadPixel(7, 1), 0xFFFFFFFFu);
  int previous = -1;
  for (int x = 0; x < 8; ++x) {
    int v = static_cast<int>(big->ReadPixel(x, 0) & 0xFF);
    // Starting from -1 lets the first column pass with 0. Equal neighbours are allowed, since
    // columns beyond the outer source centres repeat the edge value.
    EXPECT_GE(v, previous) << x;
    previous = v;
  }
  // Halfway between the two source pixel centres lies the mean.
  auto three = ramp->Resize(3, 1);
  // The middle of three columns has its centre at 1.5 * 2 / 3 = 1.0 in the source, midway between
  // the pixel centres 0.5 and 1.5. The mean is 127.5, so the tolerance accepts rounding either
  // way.
  EXPECT_NEAR(static_cast<int>(three->ReadPixel(1, 0) & 0xFF), 128, 1);

  // A uniform image stays uniform whatever the size.
  auto flat = platform::CreatePixmap(7, 5, platform::PF_RGBA8888);
  flat->ClearPixels(0x80402010);
  auto flat_resized = flat->Resize(16, 16);
  // Exact equality, alpha included: filter weights that don't sum to one, or a result rounded
  // down, would show up here as a value that is off by one.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(flat_resized->ReadPixel(x, y), 0x80402010u);
  EXPECT_EQ(flat->Resize(0, 4), nullptr);
}

// Accepts a stream whose next byte is magic and answers with a single pixel of the given colour,
// so the colour tells which loader won. It does not own the positions vector, which must outlive
// it.
class FixedLoader : public platform::PixmapLoader {
 public:
  FixedLoader(std::uint8_t magic, std::uint32_t colour, std::vector<std::int64_t>* positions)
      : magic_(magic), colour_(colour), positions_(positions) {}
  std::shared_ptr<platform::Pixmap> LoadPixmap(platform::Stream& stream) override {
    // Logged before the byte is read, so a refusal leaves an entry too and the position is the one
    // the chain handed over.
    positions_->push_back(stream.Pos());
    if (stream.ReadByte() != magic_) return nullptr;
    auto p = platform::CreatePixmap(1, 1, platform::PF_RGBA8888);
    p->WritePixel(0, 0, colour_);
    return p;
  }

 private:
  std::uint8_t magic_;
  std::uint32_t colour_;
  std::vector<std::int64_t>* positions_;
};

// Stands for a loader that fails by exception instead of returning null. The return is not reached
// as long as the stream has fewer than 1000 bytes left.
class ThrowingLoader : public platform::PixmapLoader {
 public:
  std::shared_ptr<platform::Pixmap> LoadPixmap(platform::Stream& stream) override {
    stream.ReadString(1000);  // reads past the end
    return nullptr;
  }
};

TEST(PixmapLoaderChain, AsksTheNewestFirstFromTheSamePosition) {
  std::vector<std::int64_t> positions;
  platform::PixmapLoaderChain chain;
  chain.Register(std::make_unique<FixedLoader>('A', 0xFFAA0000, &positions));  // oldest
  chain.Register(std::make_unique<ThrowingLoader>());
  chain.Register(std::make_unique<FixedLoader>('B', 0xFF00BB00, &positions));  // newest
  std::vector<std::uint8_t> header = {'x', 'x', 'A'};
  platform::MemoryStream a(header);
  // Starts in the middle of the data, so a chain that rewound to 0 between loaders instead of to
  // the starting position would be noticed.
  a.Seek(2);
  auto p = chain.Load(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ReadPixel(0, 0), 0xFFAA0000u);
  // The B loader consumes a byte and leaves the stream at 3, so the second 2 proves that the chain
  // seeks back before asking the next loader.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{2, 2}));  // B, then (after the throwing one) A

  positions.clear();
  platform::MemoryStream b(std::vector<std::uint8_t>{'B'});
  EXPECT_EQ(chain.Load(b)->ReadPixel(0, 0), 0xFF00BB00u);
  EXPECT_EQ(positions.size(), 1u);  // the newest took it; nobody else was asked

  platform::MemoryStream none(std::vector<std::uint8_t>{'C'});
  // With all three loaders refusing, one of them by throwing, the result is null and no exception
  // reaches the caller.
  EXPECT_EQ(chain.Load(none), nullptr);
  EXPECT_EQ(chain.Load("/no/such/file.png"), nullptr);
}

}  // namespace

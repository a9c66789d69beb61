// Pictures in memory: PNG decoding and encoding.
#include "Image.h"
#include "Log.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using eng::Image;

TEST(Image, PngRoundTripKeepsEveryPixelAndAlpha) {
    testing_support::TempDir dir;
    Image a;
    // The sides differ, so swapped rows and columns would show up.
    ASSERT_TRUE(a.initWithSize(3, 2, 10, 20, 30, 255));
    a.setPixel(0, 0, 255, 0, 0, 255);
    // Alpha 0 with a colour other than black: the colour must survive even where the pixel is
    // invisible, as 0x01020300 checks below.
    a.setPixel(2, 1, 1, 2, 3, 0);
    a.setPixel(1, 1, 9, 8, 7, 128);
    ASSERT_TRUE(a.saveToFile(dir.file("a.png")));

    Image b;
    ASSERT_TRUE(b.initWithImageFile(dir.file("a.png")));
    EXPECT_EQ(3, b.getWidth());
    EXPECT_EQ(2, b.getHeight());
    EXPECT_EQ(a.getData(), b.getData());
    EXPECT_EQ(0xFF0000FFu, b.getPixel(0, 0));
    EXPECT_EQ(0x01020300u, b.getPixel(2, 1));
    EXPECT_EQ(0x09080780u, b.getPixel(1, 1));
    // The width is 3, so the last valid x is 2; reading past it gives 0.
    EXPECT_EQ(0u, b.getPixel(3, 0));   // outside
}

TEST(Image, MissingOrBrokenFilesFailWithTheirNameInTheLog) {
    testing_support::TempDir dir;
    // Begins with the real PNG signature, so it gets past a check of the first bytes and fails in
    // the data after them, unlike text.png.
    std::ofstream(dir.file("broken.png"), std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    std::ofstream(dir.file("text.png"), std::ios::binary) << "hello, this is no picture";
    eng::LogCapture capture;
    for (const char* name : {"missing.png", "broken.png", "text.png"}) {
        Image image;
        EXPECT_FALSE(image.initWithImageFile(dir.file(name))) << name;
        EXPECT_FALSE(image.isValid()) << name;
        EXPECT_TRUE(capture.contains(name)) << name;
    }
}

TEST(Image, RejectsEmptySizesAndWritesNothingForThem) {
    testing_support::TempDir dir;
    eng::LogCapture capture;
    Image image;
    EXPECT_FALSE(image.initWithSize(0, 5));
    EXPECT_FALSE(image.saveToFile(dir.file("none.png")));
    // A failed save must not leave an empty file behind.
    EXPECT_FALSE(std::ifstream(dir.file("none.png")).good());
}

TEST(Image, BlitClipsAtTheEdges) {
    Image dst, src;
    ASSERT_TRUE(dst.initWithSize(4, 4));
    ASSERT_TRUE(src.initWithSize(3, 3, 1, 1, 1, 1));
    // The 3 by 3 source would cover x 2 to 4 and y -1 to 1; clipped to the target, x 2 to 3 and y
    // 0 to 1 are left. The last two checks lie just below and just left of that area.
    dst.blit(src, 2, -1);
    EXPECT_EQ(0x01010101u, dst.getPixel(3, 0));
    EXPECT_EQ(0x01010101u, dst.getPixel(2, 1));
    EXPECT_EQ(0u, dst.getPixel(2, 2));
    EXPECT_EQ(0u, dst.getPixel(1, 0));
}

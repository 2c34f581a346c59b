#include "png_writer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <random>

#include "test_support.h"

namespace {
// Noise under a drawing, so every filter byte and both halves of a band matter.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, random() | 0xff000000u);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(0, 0, width / 2 + 1, height / 2 + 1));
    p.end();
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(11811);
    return image;
}

struct PngCase {
    const char* name;
    int width, height;
};
class PngWriter : public ::testing::TestWithParam<PngCase> {};

// Read back by Qt's own PNG reader: the same pixels and resolution, so every band joined the one
// stream and its checksums hold.
TEST_P(PngWriter, ReadsBackAsTheSamePixels) {
    const QImage image = picture(GetParam().width, GetParam().height);
    const QByteArray png = encoderPng(image);
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(encoderPng(image), png);  // the same bytes each time
    // Other pixel formats are converted first and give the same file.
    EXPECT_EQ(encoderPng(image.convertToFormat(QImage::Format_RGB888)), png);
}
// A band is 48 rows: one row, less than a band, exactly one, one more, and many.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriter,
                         ::testing::Values(PngCase{"OnePixel", 1, 1}, PngCase{"ThinRow", 300, 1},
                                           PngCase{"UnderABand", 17, 47}, PngCase{"OneBand", 64, 48},
                                           PngCase{"OneRowMore", 64, 49}, PngCase{"ManyBands", 613, 1001}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PngWriterFile, WritesTheBytesAndSaysWhyItCannot) {
    QTemporaryDir tmp;
    const QImage image = picture(40, 100);
    QString erreur;
    ASSERT_TRUE(ecrirePng(image, tmp.path() + "/p.png", &erreur)) << erreur.toStdString();
    EXPECT_EQ(lireOctets(tmp.path() + "/p.png"), encoderPng(image));
    EXPECT_FALSE(ecrirePng(image, tmp.path() + "/absent/p.png", &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(ecrirePng(QImage(), tmp.path() + "/vide.png", &erreur));
}
}  // namespace

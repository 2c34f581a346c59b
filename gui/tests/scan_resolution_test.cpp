#include "scan_resolution.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>

#include "image_integrity.h"
#include "scratch.h"

namespace {

// A small drawn scan saved with the given density; 0 gives a JPEG whose JFIF segment states an aspect
// ratio only, that is no resolution (Qt otherwise writes its default of 96 dpi).
QString drawnScan(const Scratch& s, const QString& name, double dpi) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (dpi > 0) {
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        EXPECT_TRUE(image.save(s.path(name)));
        return s.path(name);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 0;
    EXPECT_TRUE(s.write(name, jpeg));
    return s.path(name);
}

TEST(ScanResolution, ReadsTheJfifAndPngDensity) {
    Scratch s;
    EXPECT_NEAR(*ScanResolution::dotsPerInch(drawnScan(s, "a.jpg", 100)), 100, 0.5);
    EXPECT_NEAR(*ScanResolution::dotsPerInch(drawnScan(s, "b.png", 300)), 300, 0.5);
    EXPECT_NEAR(*ScanResolution::dotsPerInch(drawnScan(s, "c.jpg", 1200)), 1200, 0.5);
    EXPECT_FALSE(ScanResolution::dotsPerInch(drawnScan(s, "d.jpg", 0)));
    EXPECT_FALSE(ScanResolution::dotsPerInch(s.path("missing.jpg")));
    s.write("text.jpg", "not an image");
    EXPECT_FALSE(ScanResolution::dotsPerInch(s.path("text.jpg")));
}

// A JPEG without a JFIF density (Qt then reports its default) whose EXIF block gives `dpi` per `unit`
// (2 inch, 3 centimetre): the JFIF segment written by Qt is followed by an APP1 segment built with libexif.
QByteArray jpegWithExif(double resolution, int unit) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // JFIF density unit 0 (aspect ratio only): bytes 13..17 of the APP0 segment after the marker.
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 0;
    jpeg[14] = 0, jpeg[15] = 1, jpeg[16] = 0, jpeg[17] = 1;

    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    ExifEntry* x = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], x);
    exif_entry_initialize(x, EXIF_TAG_X_RESOLUTION);
    exif_set_rational(x->data, EXIF_BYTE_ORDER_INTEL, ExifRational{ExifLong(resolution * 10), 10});
    ExifEntry* u = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], u);
    exif_entry_initialize(u, EXIF_TAG_RESOLUTION_UNIT);
    exif_set_short(u->data, EXIF_BYTE_ORDER_INTEL, ExifShort(unit));
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &bytes, &size);
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char((size + 2) >> 8)).append(char((size + 2) & 0xFF));
    app1.append(reinterpret_cast<const char*>(bytes), int(size));
    free(bytes);
    exif_entry_unref(x);
    exif_entry_unref(u);
    exif_data_unref(data);
    const int afterApp0 = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(afterApp0) + app1 + jpeg.mid(afterApp0);
}

TEST(ScanResolution, ReadsTheExifResolutionWhereThereIsNoJfifDensity) {
    Scratch s;
    s.write("inch.jpg", jpegWithExif(150, 2));
    s.write("cm.jpg", jpegWithExif(118.1, 3));
    EXPECT_NEAR(ScanResolution::dotsPerInch(s.path("inch.jpg")).value_or(0), 150, 0.5);
    EXPECT_NEAR(ScanResolution::dotsPerInch(s.path("cm.jpg")).value_or(0), 300, 0.5);
}

TEST(ScanResolution, WarnsOnlyForAFileThatStatesNone) {
    Scratch s;
    EXPECT_EQ(ScanResolution::warning(ScanResolution::dotsPerInch(drawnScan(s, "none.jpg", 0))),
              QStringLiteral("Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp"));
    for (double known : {100.0, 299.9994, 600.0, 1200.0}) EXPECT_TRUE(ScanResolution::warning(known).isEmpty()) << known;
}

TEST(ScanResolution, CountsNearlyTwelveHundredAsTwelveHundredAndBelowOneAsUnknown) {
    // 472 px/cm is 1198.88 dpi: a density stored in centimetres, not another resolution.
    EXPECT_EQ(ScanResolution::normalised(472 * 2.54), 1200.0);
    EXPECT_TRUE(ScanResolution::warning(472 * 2.54).isEmpty());
    EXPECT_EQ(ScanResolution::normalised(1199.5), 1200.0);
    EXPECT_EQ(ScanResolution::normalised(1206.0), 1206.0);  // a whole number stays as stated
    EXPECT_EQ(ScanResolution::normalised(1207.0), 1207.0);
    EXPECT_EQ(ScanResolution::normalised(600.0), 600.0);
    EXPECT_FALSE(ScanResolution::normalised(0.4));
    EXPECT_FALSE(ScanResolution::warning(ScanResolution::normalised(0.4)).isEmpty());  // unknown: said
}

// A file cut short is told from a whole one, whatever follows the image's end.
TEST(ImageIntegrity, AFileCutShortIsToldFromAWholeOne) {
    Scratch s;
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
    ASSERT_TRUE(image.save(s.path("whole.jpg"), "JPEG", 95));
    ASSERT_TRUE(image.save(s.path("whole.png")));
    QFile jpeg(s.path("whole.jpg")), png(s.path("whole.png"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly) && png.open(QIODevice::ReadOnly));
    const QByteArray j = jpeg.readAll(), p = png.readAll();
    auto ecrire = [&](const char* name, const QByteArray& bytes) {
        QFile f(s.path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return s.path(name);
    };
    EXPECT_FALSE(fichierImageIncomplet(s.path("whole.jpg")));
    EXPECT_FALSE(fichierImageIncomplet(s.path("whole.png")));
    EXPECT_FALSE(fichierImageIncomplet(ecrire("padded.jpg", j + QByteArray(200, '\0'))));
    EXPECT_TRUE(fichierImageIncomplet(ecrire("cut.jpg", j.left(j.size() / 2))));
    EXPECT_TRUE(fichierImageIncomplet(ecrire("cut2.jpg", j.left(j.size() - 2))));
    EXPECT_TRUE(fichierImageIncomplet(ecrire("cut.png", p.left(p.size() / 2))));
    EXPECT_FALSE(fichierImageIncomplet(ecrire("text.jpg", "not an image")));
    EXPECT_FALSE(fichierImageIncomplet(s.path("missing.jpg")));

    EXPECT_TRUE(avertissementFichierIncomplet(s.path("whole.jpg")).isEmpty());
    EXPECT_TRUE(avertissementFichierIncomplet(s.path("cut.jpg")).startsWith("Attention : le fichier du scan cut.jpg "));
    // Tied to its crop as the cutting tool's crop warnings are.
    EXPECT_TRUE(avertissementCropIncomplet(s.path("cut.jpg")).startsWith("Attention : le pétale cut.jpg "));
}

}  // namespace

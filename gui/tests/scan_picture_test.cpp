/*
 * Checks how ScanPicture loads, reduces and draws JPEG scans, first alone, then in a scroll area
 * and in the main window. The drawing test writes a grid of grey blocks whose colour follows from
 * their position, then compares the pixels on screen with the same formula, so a shifted, stale or
 * blurred part shows up as a wrong grey. A low whole-image limit makes a modest 2400 x 1600 file
 * take the path of a very large scan.
 */
#include "scan_picture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>

#include "console_window.h"
#include "scratch.h"

namespace {

// Grey blocks of 6 x 6 pixels, each of its own grey: JPEG keeps their middles close, while a
// misplaced part, or the preview (a quarter or less: blocks of 1.5 pixels) stretched, shows wrong greys.
constexpr int kBlock = 6;
// Greys run from 40 to 219. Block (0,0) is 40, (1,0) is 77 and (0,1) is 93: neighbours differ by
// far more than the 8 levels near() accepts.
QColor blockColour(int bx, int by) {
    const int grey = 40 + (bx * 37 + by * 53) % 180;
    return QColor(grey, grey, grey);
}

bool writeBlocks(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    QPainter p(&image);
    // Runs on to the blocks cut by the right and bottom edges, so no pixel is left unpainted: at
    // height 1600 the last row is only 4 pixels high.
    for (int by = 0; by * kBlock < height; ++by)
        for (int bx = 0; bx * kBlock < width; ++bx)
            p.fillRect(bx * kBlock, by * kBlock, kBlock, kBlock, blockColour(bx, by));
    p.end();
    return image.save(path, "JPEG", 95);
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// A JPEG whose frame header claims `width` x `height`; its pixels are those of a small picture.
QByteArray withClaimedSize(QByteArray jpeg, int width, int height) {
    // FF C0 opens a baseline JPEG frame header. Two length bytes and one precision byte follow it,
    // then the height and the width, high byte first, hence offsets 5 to 8. A size of 20000 is
    // written as 4E 20.
    const int sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0) return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

}  // namespace

TEST(ScanPicture, SaysWhyAPictureCannotBeShown) {
    Scratch s;
    ASSERT_TRUE(writeJpeg(s.path("petit.jpg"), 40, 30));
    s.write("texte.jpg", "pas une image");
    // Claims 400 million pixels, above the 300 million named in the expected message, though the
    // file holds the data of a 40 x 30 picture.
    s.write("geant.jpg", withClaimedSize(s.read("petit.jpg"), 20000, 20000));
    const struct {
        const char* file;
        const char* reason;  // empty: shown
    } cases[] = {
        {"petit.jpg", ""},
        {"absent.jpg", "le fichier est absent"},
        {"texte.jpg", "n'est pas une image JPEG lisible"},
        {"geant.jpg", "20000 × 20000 pixels, plus que les 300 millions de pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScanPicture picture;
        // charger() returns an empty text on success and otherwise the reason, which must also
        // name the file. After a refusal both the natural size and the pixmap are empty.
        const QString reason = picture.charger(s.path(c.file), QSize(400, 300));
        if (*c.reason == '\0') {
            EXPECT_TRUE(reason.isEmpty()) << qPrintable(reason);
            EXPECT_EQ(picture.tailleNaturelle(), QSize(40, 30));
            continue;
        }
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << qPrintable(reason);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.file))) << qPrintable(reason);
        EXPECT_TRUE(picture.tailleNaturelle().isEmpty());
        EXPECT_TRUE(picture.pixmap().isNull());
    }
}

TEST(ScanPicture, PreviewScaleAndAllocationLimitFollowThePictureAndTheMachine) {
    const qint64 mb = 1 << 20;
    // An A4 page at 1200 dpi in a window's view: the smallest reduced decode, 1241 x 1754.
    EXPECT_EQ(reductionApercu(QSize(9921, 14031), QSize(1091, 575), 96 * mb), 8);
    // Fitted to a large view, a quarter still shows it as sharp as the view can.
    EXPECT_EQ(reductionApercu(QSize(9921, 14031), QSize(3000, 3000), 96 * mb), 4);
    // Half of 2000 x 1000 covers this view exactly, so 2 is enough; with the view one pixel
    // larger, in the next line, half falls short and the full size is needed.
    EXPECT_EQ(reductionApercu(QSize(2000, 1000), QSize(1000, 500), 96 * mb), 2);
    EXPECT_EQ(reductionApercu(QSize(2000, 1000), QSize(1001, 501), 96 * mb), 1);
    // A preview never holds more than allowed, down to an eighth.
    EXPECT_EQ(reductionApercu(QSize(8000, 8000), QSize(8000, 8000), 64 * mb), 2);

    // The limit is four bytes a pixel in whole MB plus 16, here 531 + 16 = 547. A memory of 0 sets
    // no cap; otherwise half the memory does, so 600 MB gives 300. Small pictures still get at
    // least 128.
    EXPECT_EQ(limiteAllocationMo(QSize(9921, 14031), 0), 9921LL * 14031 * 4 / mb + 16);
    EXPECT_EQ(limiteAllocationMo(QSize(9921, 14031), 16 * 1024 * mb), 9921LL * 14031 * 4 / mb + 16);
    EXPECT_EQ(limiteAllocationMo(QSize(9921, 14031), 600 * mb), 300);
    EXPECT_EQ(limiteAllocationMo(QSize(100, 100), 16 * 1024 * mb), 128);
    EXPECT_GT(memoireDisponible(), 0);
}

TEST(ScanPicture, LargePictureIsDrawnFromItsPreviewThenSharpWhereItIsSeen) {
    Scratch s;
    ASSERT_TRUE(writeBlocks(s.path("scan.jpg"), 2400, 1600));
    QScrollArea area;
    area.resize(320, 220);
    auto* picture = new ScanPicture;
    // Whole, the picture would take about 15 MB at four bytes a pixel. This 1 MB limit forces the
    // preview, and must be set before charger().
    picture->setOctetsImageEntiere(1 << 20);
    area.setWidget(picture);
    area.show();
    const QSize vue = area.viewport()->size();
    ASSERT_TRUE(picture->charger(s.path("scan.jpg"), vue).isEmpty());
    EXPECT_TRUE(picture->parApercu());
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_EQ(picture->tailleNaturelle(), QSize(2400, 1600));
    EXPECT_LE(picture->tailleApercu().width(), 1200);

    // No finer than the preview: nothing more to decode.
    picture->resize(picture->tailleApercu());
    EXPECT_TRUE(picture->detailAJour());

    // The second case shows blocks at 4.5 pixels instead of 6. The last scroll position lies past
    // the end of the bars, which clamp it to the bottom right corner.
    const struct {
        QSize shown;
        QPoint scroll;
    } cases[] = {{{2400, 1600}, {1230, 870}}, {{1800, 1200}, {0, 0}}, {{2400, 1600}, {2400, 1600}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.width());
        // Created before the resize and the scrolling, so that no detailRecu they cause is missed.
        // The loop below waits again after each signal, since one arriving does not prove that the
        // detail matches the current view.
        QSignalSpy received(picture, &ScanPicture::detailRecu);
        picture->resize(c.shown);
        area.horizontalScrollBar()->setValue(c.scroll.x());
        area.verticalScrollBar()->setValue(c.scroll.y());
        QApplication::processEvents();
        while (!picture->detailAJour()) ASSERT_TRUE(received.wait(10000));
        EXPECT_GE(received.count(), 1);
        const QImage drawn = area.viewport()->grab().toImage();
        const double f = double(c.shown.width()) / 2400;
        // The middle of every whole block in view has that block's colour.
        const QPoint origin = picture->mapFrom(area.viewport(), QPoint(0, 0));
        int checked = 0;
        for (int by = 0; by < 1600 / kBlock; ++by)
            for (int bx = 0; bx < 2400 / kBlock; ++bx) {
                // The block's middle in file pixels, scaled to the shown size, then moved from
                // picture to viewport coordinates. Block 206 at full size and scroll 1230 gives
                // 1239 - 1230 = 9.
                const QPoint centre =
                    QPoint(int((bx * kBlock + kBlock / 2) * f), int((by * kBlock + kBlock / 2) * f)) - origin;
                // The 5-pixel margin leaves out blocks cut by the edge of the view.
                if (!QRect(QPoint(5, 5), drawn.size() - QSize(10, 10)).contains(centre)) continue;
                ++checked;
                EXPECT_TRUE(near(drawn.pixelColor(centre), blockColour(bx, by))) << bx << " " << by;
            }
        // Without this, a wrong origin that put every block out of view would let the test pass
        // with nothing compared.
        EXPECT_GT(checked, 1);
    }
}

TEST(ScanPicture, WindowShowsAndZoomsAScanTooLargeToHoldWhole) {
    Scratch folder;
    QDir(folder.dir()).mkdir("PETALES");
    folder.enter();
    ASSERT_TRUE(writeBlocks(folder.path("grand scan.jpg"), 2400, 1600));
    ConsoleWindow w(folder);
    // Must come before the file is opened, so that the window too works from a preview.
    w.form.Image1->setOctetsImageEntiere(1 << 20);
    w.dialogs.openAnswers << folder.path("grand scan.jpg");
    w.form.Button1->click();
    EXPECT_TRUE(w.dialogs.messages.isEmpty()) << qPrintable(w.dialogs.messages.join('\n'));
    EXPECT_TRUE(w.form.Image1->parApercu());
    EXPECT_EQ(w.form.width_(), 2400);
    EXPECT_EQ(w.form.height_(), 1600);
    EXPECT_EQ(w.form.Image1->size(), QSize(1200, 800));
    EXPECT_TRUE(w.form.Image1->isVisible());
    // Zoom sizes are computed from the natural 2400 x 1600, not from the smaller preview,
    // including at both ends of the range tested.
    for (const int position : {100, 37, 0}) {
        w.form.TrackBar1->setValue(position);
        EXPECT_EQ(w.form.Image1->size(), QSize(tailleZoom(position, 2400), tailleZoom(position, 1600)));
    }
}

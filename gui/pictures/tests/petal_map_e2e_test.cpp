// The map of the petals with the real cutting tool: each number's box holds the petal whose
// crop the batch files under PETALE n.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch_run.h"
#include "petal_map.h"
#include "petal_synth.h"

namespace {

// 1 where the grey picture is brighter than the cut's threshold all around `p` (5 x 5), 0 where
// it is dark all around, -1 on an edge or outside.
int side(const cv::Mat& grey, QPointF p) {
    const int x = int(std::lround(p.x())), y = int(std::lround(p.y()));
    if (x < 2 || y < 2 || x + 2 >= grey.cols || y + 2 >= grey.rows) return -1;
    double lo = 255, hi = 0;
    cv::minMaxLoc(grey(cv::Rect(x - 2, y - 2, 5, 5)), &lo, &hi);
    return lo > 50 ? 1 : hi <= 50 ? 0 : -1;
}

}  // namespace

TEST(PetalMap, EachNumbersBoxHoldsThePetalOfItsCropInTheBatchsOrder) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    ASSERT_FALSE(app.isEmpty());
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("PETALES");
    // Twelve petals: crops _10 and _11 come before _2 in the batch's order.
    const petal_synth::Scan scan = petal_synth::variedScan(12, 5.0, 7);
    ASSERT_TRUE(cv::imwrite((tmp.path() + "/leaflet.jpg").toStdString(), scan.image));
    QProcess cut;
    cut.setWorkingDirectory(tmp.path());
    cut.start(app + "/Sectorin", {});
    ASSERT_TRUE(cut.waitForFinished(120000));
    ASSERT_EQ(cut.exitCode(), 0) << cut.readAllStandardError().toStdString();

    const QStringList crops = listerPetales(tmp.path() + "/PETALES");
    ASSERT_EQ(crops.size(), 12);
    const QList<BoitePetale> boites = lireBoitesPetales(crops);
    ASSERT_EQ(boites.size(), 12);
    const cv::Mat scanGrey = cv::imread((tmp.path() + "/leaflet.jpg").toStdString(), cv::IMREAD_GRAYSCALE);
    for (int n = 1; n <= 12; ++n) {
        const BoitePetale& b = boites.at(n - 1);
        SCOPED_TRACE(b.crop.toStdString());
        EXPECT_EQ(b.numero, n);
        EXPECT_EQ(b.crop, crops.at(n - 1));  // the crop the batch measures as PETALE n
        // Every pixel of that crop where the picture is plainly petal or plainly background is
        // the same on the scan, at its place in the box.
        const cv::Mat crop = cv::imread(b.crop.toStdString(), cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(crop.empty());
        int compared = 0, agreed = 0, petal = 0;
        for (int v = 0; v < crop.rows; v += 3)
            for (int u = 0; u < crop.cols; u += 3) {
                const double fu = (u + 0.5) / crop.cols, fv = (v + 0.5) / crop.rows;
                const QPointF onScan = b.coins[0] + fu * (b.coins[1] - b.coins[0]) + fv * (b.coins[3] - b.coins[0]);
                const int a = side(crop, QPointF(u, v)), s = side(scanGrey, onScan);
                if (a < 0 || s < 0) continue;
                ++compared;
                agreed += a == s;
                petal += a;
            }
        EXPECT_GT(petal, 50);
        EXPECT_GE(agreed, compared * 99 / 100) << agreed << " of " << compared;
        // A click in the middle of the box finds this box.
        const BoitePetale* sous = boiteSous(boites, b.coins.boundingRect().center());
        ASSERT_NE(sous, nullptr);
        EXPECT_EQ(sous->numero, n);
    }

    // The map: the scan reduced, with the boxes drawn in red.
    double echelle = 0;
    const QImage carte = dessinerCartePetales(tmp.path() + "/leaflet.jpg", boites, 800, &echelle);
    ASSERT_FALSE(carte.isNull());
    EXPECT_EQ(std::max(carte.width(), carte.height()), 800);
    EXPECT_NEAR(echelle, 800.0 / std::max(scanGrey.cols, scanGrey.rows), 0.01);
    const QPointF coin = boites.at(0).coins[0] * echelle;
    EXPECT_GT(qRed(carte.pixel(coin.toPoint())), 150);

    // With no record (a cutting tool of a laboratory's own) there is no map, and no error.
    ASSERT_TRUE(QFile::remove(tmp.path() + "/PETALES/leaflet.jpg_boites.csv"));
    EXPECT_TRUE(lireBoitesPetales(crops).isEmpty());
    QString erreur;
    EXPECT_TRUE(ecrireCartePetales(tmp.path(), crops, &erreur));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/carte_petales.jpg"));
}

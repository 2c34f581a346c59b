/*
 * Tests the figures behind the batch's charts, then the picture itself. Petals are built by hand,
 * with or without values, and passed to boxStats, shapeCounts or writeBatchPlots; the written PNG
 * is read back and judged by its size and by counts of pixels near known colours.
 */
#include "batch_plots.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "test_support.h"

namespace {
// Builds a petal with values: slot 0 takes the width, 1 to 3 the lengths, 10 to 12 the shape
// words.
BatchPetal petale(int n, double largeur, double longueur, const QString& contour = "ovale",
                  const QString& largeurForme = QStringLiteral("étroit"), const QString& oblong = "oblong") {
    BatchPetal p;
    p.number = n;
    mesure m = recordAvec(0, largeur);
    // Two lengths are derived from the first: 10 gives 8.5 and 1.5.
    const double autres[] = {longueur, longueur * 0.85, longueur * 0.15};
    for (int q = 1; q <= 3; ++q) {
        m.mesures[q].nombre = autres[q - 1];
        m.mesures[q].correct = true;
    }
    const QString formes[] = {contour, largeurForme, oblong};
    for (int q = 10; q <= 12; ++q) {
        m.mesures[q].string_ = formes[q - 10];
        m.mesures[q].correct = true;
    }
    p.values = m;
    return p;
}

// `values` stays unset, which is what makes the petal count as unmeasured.
BatchPetal sansValeurs(int n) {
    BatchPetal p;
    p.number = n;
    p.reason = "Attention : aucun contour";
    return p;
}

// Each channel may differ by up to `tol`, so slightly altered shades still count.
int pixelsDe(const QImage& im, QColor c, int tol) {
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QColor p = im.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tol && std::abs(p.green() - c.green()) <= tol &&
                std::abs(p.blue() - c.blue()) <= tol)
                ++n;
        }
    return n;
}
}  // namespace

TEST(BatchPlots, BoxStatsInterpolateBetweenRanks) {
    // Given out of order, so the function has to sort. The median sits at rank 3 * 0.5 = 1.5,
    // hence 2.5, and q3 at rank 2.25, hence 3.25.
    const BoxStats b = boxStats({4, 1, 3, 2});
    EXPECT_DOUBLE_EQ(b.min, 1);
    EXPECT_DOUBLE_EQ(b.q1, 1.75);  // (4 - 1) * 0.25 = 0.75 of the way from 1 to 2
    EXPECT_DOUBLE_EQ(b.median, 2.5);
    EXPECT_DOUBLE_EQ(b.q3, 3.25);
    EXPECT_DOUBLE_EQ(b.max, 4);
    // With a single value there is no neighbour to interpolate towards.
    const BoxStats one = boxStats({7});
    EXPECT_DOUBLE_EQ(one.min, 7);
    EXPECT_DOUBLE_EQ(one.median, 7);
    EXPECT_DOUBLE_EQ(one.max, 7);
}

TEST(BatchPlots, ShapeCountsKeepTheClassWordsThenOthersAndSkipEmptyTexts) {
    const QList<BatchPetal> petals{petale(1, 5, 10, "ovale"), petale(2, 5, 10, "obovale"), petale(3, 5, 10, "ovale"),
                                   petale(4, 5, 10, ""),      petale(5, 5, 10, "rond"),    sansValeurs(6)};
    // "elliptique" keeps its place with a count of 0, while "rond", not a class word, comes after
    // them. Petal 4's empty text and petal 6, without values, add nothing.
    const QList<QPair<QString, int>> expected{{"ovale", 2}, {"elliptique", 0}, {"obovale", 1}, {"rond", 1}};
    EXPECT_EQ(shapeCounts(petals, 10), expected);
    // Petal 4 counts here: only its outline text is empty.
    const QList<QPair<QString, int>> largeur{
        {"large", 0}, {"orbiculaire", 0}, {QStringLiteral("étroit"), 5}, {QStringLiteral("très étroit"), 0}};
    EXPECT_EQ(shapeCounts(petals, 11), largeur);
    EXPECT_EQ(shapeCounts(petals, 12), (QList<QPair<QString, int>>{{"oblong", 5}, {"pas oblong", 0}}));
}

TEST(BatchPlots, WrittenOffscreenWithEveryChart) {
    QTemporaryDir tmp;
    // Petal 3 has no values and sits in the middle, so the charts must cope with a gap in the
    // numbers.
    const QList<BatchPetal> petals{petale(1, 9.0, 10.2, "elliptique", "orbiculaire"), petale(2, 4.2, 13.9),
                                   sansValeurs(3), petale(4, 6.5, 13.3, "obovale", QStringLiteral("très étroit")),
                                   petale(5, 6.0, 14.0, "elliptique", QStringLiteral("étroit"), "pas oblong")};
    QString erreur;
    ASSERT_TRUE(writeBatchPlots(tmp.path(), petals, &erreur)) << erreur.toStdString();
    const QImage image(tmp.path() + "/graphiques.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 2400);
    EXPECT_GT(image.height(), 1200);
    // The scatter's outline classes have their colours: ovale blue, elliptique green, obovale red.
    EXPECT_GT(pixelsDe(image, QColor(31, 119, 180), 6), 100);
    EXPECT_GT(pixelsDe(image, QColor(214, 39, 40), 6), 50);
}

TEST(BatchPlots, OneValuedPetalGivesTheSentenceInsteadOfAxes) {
    EXPECT_EQ(messagePasAssezDePetales(1),
              QStringLiteral("Pas assez de pétales mesurés pour tracer les graphiques : 1 pétale avec des valeurs, "
                             "il en faut au moins 2."));
    QTemporaryDir tmp;
    QString erreur;
    // One petal short of the two needed, yet this is a success: a picture is still written.
    ASSERT_TRUE(writeBatchPlots(tmp.path(), {petale(1, 9, 10), sansValeurs(2)}, &erreur));
    const QImage image(tmp.path() + "/graphiques.png");
    EXPECT_EQ(image.size(), QSize(1600, 400));
    EXPECT_GT(pixelsDe(image, QColor(160, 0, 0), 40), 100);  // the sentence, in red
    // Petal 1 is "ovale" by default, so its point would have been this blue.
    EXPECT_EQ(pixelsDe(image, QColor(31, 119, 180), 6), 0);  // and no point
}

TEST(BatchPlots, UnwritableFolderIsSaid) {
    QString erreur;
    // Two petals with values, enough for real charts, so only the folder can make this fail.
    EXPECT_FALSE(writeBatchPlots("/nonexistent/RESULTATS", {petale(1, 9, 10), petale(2, 8, 11)}, &erreur));
    EXPECT_TRUE(erreur.contains("graphiques.png")) << erreur.toStdString();
}

#include "correction.h"

#include <gtest/gtest.h>

#include "tool_reasons.h"

namespace {

// A 200 x 400 mask with the given rectangles (x0, y0, x1, y1 inclusive) inside.
MasqueGris masque(std::initializer_list<std::array<int, 4>> rects) {
    MasqueGris m;
    m.largeur = 200;
    m.hauteur = 400;
    m.pixels = QByteArray(200 * 400, '\0');
    for (const auto& r : rects)
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x) m.pixels[y * 200 + x] = char(255);
    return m;
}

}  // namespace

// An upright petal: blade x 50..149 from row 20 to 299, claw x 90..109 from row 300 to the
// base at row 379; the apex at the top.
TEST(Correction, ClawLineStartsAcrossTheBladeAtTheClawsEnd) {
    const MasqueGris onglet = masque({{90, 300, 109, 379}});
    const MasqueGris petale = masque({{50, 20, 149, 299}, {90, 300, 109, 379}});
    const QLine l = ligneOngletDepart({100, 379}, {100, 20}, onglet, petale, {200, 400});
    // Row 300, the claw's last row; the blade runs from x 50 to 149, then 25 pixels of margin.
    EXPECT_EQ(l, QLine(QPoint(25, 300), QPoint(174, 300)));

    // No claw found: at 15 % of the 359-pixel length from the base, row 379 - 53.85.
    const QLine sans = ligneOngletDepart({100, 379}, {100, 20}, MasqueGris{}, petale, {200, 400});
    EXPECT_EQ(sans.y1(), 325);
    EXPECT_EQ(sans.y2(), 325);
    // Beyond the image, the line stops at its border.
    const QLine large = ligneOngletDepart({100, 379}, {100, 20}, onglet, masque({{0, 0, 199, 399}}), {200, 400});
    EXPECT_EQ(large, QLine(QPoint(0, 300), QPoint(199, 300)));
}

TEST(Correction, KeypointAnswerGivesApexAndBase) {
    EXPECT_EQ(lirePointsCles("id,name,x,y\r\n2,apex,1,1\r\n1,apex,10,20\r\n1,base,30,40\r\n"),
              std::make_pair(QPoint(10, 20), QPoint(30, 40)));
    EXPECT_EQ(lirePointsCles("1,apex,10,20\n1,base,30,40\n"), std::nullopt);  // the first line is the header
    EXPECT_EQ(lirePointsCles("h\n1,apex,10,20\n1,base,x,40\n"), std::nullopt);
    EXPECT_EQ(lirePointsCles(""), std::nullopt);
}

TEST(Correction, ReMeasureArgumentsAndDefaults) {
    EXPECT_EQ(argumentsRemesure({{5, 6}, {7, 8}, {{1, 2}, {3, 4}}}),
              (QStringList{"--apex", "5,6", "--base", "7,8", "--claw-cut", "1,2,3,4", "--reuse-segmentation"}));
    EXPECT_EQ(pointsClesParDefaut({200, 400}), std::make_pair(QPoint(100, 40), QPoint(100, 360)));
    EXPECT_EQ(dansImage({-3, 500}, {200, 400}), QPoint(0, 399));
}

namespace {

// The upright petal of the window's tests: blade x 50..149 over rows 20..299, claw x 90..109
// over rows 300..379; the line across at the junction.
const QLine kJonction(QPoint(25, 300), QPoint(174, 300));

struct ChecksCase {
    const char* name;
    PointsCorrection points;
    const char* expected;  // empty: measurable
};
void PrintTo(const ChecksCase& c, std::ostream* os) { *os << c.name; }

class CorrectionChecks : public ::testing::TestWithParam<ChecksCase> {};

}  // namespace

TEST_P(CorrectionChecks, SayInFrenchWhatTheToolWouldRefuse) {
    const ChecksCase& c = GetParam();
    const MasqueGris petale = masque({{50, 20, 149, 299}, {90, 300, 109, 379}});
    EXPECT_EQ(problemeCorrection(c.points, petale), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionChecks,
    ::testing::Values(
        ChecksCase{"Fine", {{100, 25}, {100, 375}, kJonction}, ""},
        ChecksCase{"TopRow", {{100, 25}, {100, 375}, {{0, 0}, {1, 0}}}, raisons::kLigneHorsContour},
        ChecksCase{"Corner", {{100, 25}, {100, 375}, {{180, 0}, {199, 19}}}, raisons::kLigneHorsContour},
        ChecksCase{"NextToTheApex", {{100, 25}, {100, 375}, {{25, 40}, {174, 40}}}, raisons::kCoteOngletPlusGrand},
        ChecksCase{"Swapped", {{100, 375}, {100, 25}, kJonction}, raisons::kCoteOngletPlusGrand},
        ChecksCase{"ApexInTheClaw", {{100, 350}, {100, 375}, kJonction}, raisons::kApexCoteOnglet},
        ChecksCase{"TooClose", {{100, 377}, {100, 379}, kJonction}, raisons::kApexBaseTropProches},
        ChecksCase{"LineOfOnePoint", {{100, 25}, {100, 375}, {{25, 300}, {25, 300}}}, raisons::kLigneDUnPoint},
        ChecksCase{"BaseOnTheLine", {{100, 25}, {100, 300}, kJonction}, raisons::kBaseSurLaLigne}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Correction, WithoutAPetalMaskOnlyTheLineAndTheDistanceAreJudged) {
    EXPECT_EQ(problemeCorrection({{100, 375}, {100, 25}, kJonction}, MasqueGris{}), QString());
    EXPECT_EQ(problemeCorrection({{100, 25}, {101, 26}, kJonction}, MasqueGris{}),
              QString::fromUtf8(raisons::kApexBaseTropProches));
}

TEST(Correction, DefaultPointsLieAlongTheCropsLongAxis) {
    // A petal lying sideways in a 400 x 200 crop: blade x 20..299 over rows 50..149, claw
    // x 300..379 over rows 90..109. Its extent 20..379 less 10 % (36 pixels) at each end: the
    // apex at column 56 in the blade's middle row 99, the base at column 344 in the claw's.
    MasqueGris couche;
    couche.largeur = 400;
    couche.hauteur = 200;
    couche.pixels = QByteArray(400 * 200, '\0');
    const auto remplir = [](MasqueGris& m, int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) m.pixels[y * m.largeur + x] = char(255);
    };
    remplir(couche, 20, 50, 299, 149);
    remplir(couche, 300, 90, 379, 109);
    // The narrower end is the claw's.
    EXPECT_EQ(pointsClesParDefaut({400, 200}, couche), std::make_pair(QPoint(56, 99), QPoint(344, 99)));
    // A claw mask at the other end wins over the width.
    MasqueGris onglet = couche;
    onglet.pixels.fill('\0');
    remplir(onglet, 20, 90, 40, 109);
    EXPECT_EQ(pointsClesParDefaut({400, 200}, couche, onglet), std::make_pair(QPoint(344, 99), QPoint(56, 99)));
    // Without masks, sideways crops still get a level axis.
    EXPECT_EQ(pointsClesParDefaut({400, 200}), std::make_pair(QPoint(40, 100), QPoint(360, 100)));
}

TEST(Correction, LandmarksSnapToTheOutlineTheToolTakes) {
    const MasqueGris petale = masque({{50, 20, 149, 299}, {90, 300, 109, 379}});
    const QVector<QPoint> contour = contourDuMasque(petale);
    EXPECT_TRUE(contour.contains(QPoint(50, 20)));
    EXPECT_TRUE(contour.contains(QPoint(109, 379)));
    EXPECT_FALSE(contour.contains(QPoint(100, 100)));  // inside
    EXPECT_EQ(pointDuContour({100, 5}, contour), QPoint(100, 20));
    EXPECT_EQ(pointDuContour({100, 395}, contour), QPoint(100, 379));
    EXPECT_EQ(pointDuContour({7, 7}, QVector<QPoint>{}), QPoint(7, 7));
    // Like the tool's outline, nothing within 10 pixels of the border.
    const QVector<QPoint> plein = contourDuMasque(masque({{0, 0, 199, 399}}));
    EXPECT_TRUE(plein.isEmpty());
}

TEST(Correction, HistoryUndoesAndRedoesEveryChange) {
    const auto etat = [](int x) { return EtatCorrection{{{x, 0}, {x, 9}, {}}, false}; };
    HistoriqueCorrection h;
    h.commencer(etat(1));
    EXPECT_FALSE(h.peutAnnuler());
    h.modifier(etat(2));
    h.modifier(etat(2));  // no change: nothing recorded
    h.modifier(etat(3));
    ASSERT_TRUE(h.annuler());
    EXPECT_EQ(h.actuel(), etat(2));
    ASSERT_TRUE(h.annuler());
    EXPECT_EQ(h.actuel(), etat(1));
    EXPECT_FALSE(h.annuler());
    ASSERT_TRUE(h.retablir());
    EXPECT_EQ(h.actuel(), etat(2));
    h.modifier(etat(4));  // a new change after an undo: what was undone is gone
    EXPECT_FALSE(h.peutRetablir());
    ASSERT_TRUE(h.annuler());
    EXPECT_EQ(h.actuel(), etat(2));
    h.commencer(etat(5));
    EXPECT_FALSE(h.peutAnnuler());
    EXPECT_FALSE(h.peutRetablir());
}

#include "correction.h"

#include <gtest/gtest.h>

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

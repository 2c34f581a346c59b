#include "contact_sheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {
const QColor kCouleurMesure(40, 90, 200);  // every measurement picture is filled with it
const QColor kCouleurDecoupe(120, 120, 120);

// A RESULTATS folder with a measurement picture for each petal, and a crop for each in PETALES.
struct Lot {
    QTemporaryDir tmp;
    QString resultats = tmp.path() + "/RESULTATS";
    QList<BatchPetal> petales;

    explicit Lot(int n, QList<int> sansValeurs = {}) {
        QDir().mkpath(tmp.path() + "/PETALES");
        for (int i = 1; i <= n; ++i) {
            BatchPetal p;
            p.number = i;
            p.crop = tmp.path() + QStringLiteral("/PETALES/leaflet.jpg_%1.jpg").arg(i - 1);
            // Upright and lying crops both come out of the cutting tool.
            image(i % 2 ? QSize(60, 140) : QSize(150, 50), kCouleurDecoupe).save(p.crop);
            QDir().mkpath(resultats + QStringLiteral("/PETALE%1").arg(i));
            if (sansValeurs.contains(i)) {
                p.reason = "Attention : le contour de l'onglet est vide";
            } else {
                p.values = valeurs(10 + i, 20 + i);
                image(i % 2 ? QSize(60, 140) : QSize(150, 50), kCouleurMesure)
                    .save(resultats + QStringLiteral("/PETALE%1/longueur_largeur.jpg").arg(i));
            }
            petales << p;
        }
    }
    static QImage image(QSize s, QColor c) {
        QImage im(s, QImage::Format_RGB32);
        im.fill(c);
        return im;
    }
    static mesure valeurs(double largeur, double longueur) {
        mesure m = recordAvec(0, largeur);
        m.mesures[1].nombre = longueur;
        m.mesures[1].correct = true;
        return m;
    }
};

bool proche(QColor a, QColor b, int tol = 24) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// The colour in the middle of the cell's picture box.
QColor centreImage(const QImage& sheet, const QRect& cell) {
    return sheet.pixelColor(cell.center().x(), cell.top() + 34 + 175);
}

int pixelsRouges(const QImage& sheet, const QRect& zone) {
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++n;
        }
    return n;
}

// The text area under a cell's picture.
QRect zoneTexte(const QRect& cell) {
    return QRect(cell.left(), cell.top() + 34 + 350, cell.width(), cell.height() - 384);
}

struct TailleCase {
    const char* name;
    int petals;
    int columns, rows, sheets;
};
class ContactSheetSize : public ::testing::TestWithParam<TailleCase> {};
}  // namespace

TEST_P(ContactSheetSize, OneCellPerPetalInOrderWithinTheWidthLimit) {
    const TailleCase& c = GetParam();
    Lot lot(c.petals);
    const SheetLayout layout = sheetLayout(c.petals);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rowsPerSheet, c.rows);
    EXPECT_EQ(layout.sheets, c.sheets);

    const QList<QImage> sheets = renderContactSheets(lot.resultats, lot.petales);
    ASSERT_EQ(sheets.size(), c.sheets);
    int cells = 0;
    for (int s = 0; s < sheets.size(); ++s) {
        const QImage& sheet = sheets.at(s);
        EXPECT_LE(sheet.width(), 4000);
        EXPECT_EQ(sheet.width(), c.columns * kCellulePlanche.width());
        const int onSheet = std::min(layout.cellsPerSheet(), c.petals - s * layout.cellsPerSheet());
        EXPECT_EQ(sheet.height(), ((onSheet + c.columns - 1) / c.columns) * kCellulePlanche.height());
        for (int i = 0; i < layout.cellsPerSheet(); ++i) {
            const QRect cell = sheetCellRect(layout, i);
            if (!sheet.rect().contains(cell)) break;
            if (proche(centreImage(sheet, cell), kCouleurMesure)) {
                ++cells;
            } else {
                EXPECT_GE(i, onSheet) << "cell " << i << " of sheet " << s << " has no picture";
                EXPECT_EQ(centreImage(sheet, cell), QColor(Qt::white)) << "a cell after the last petal";
            }
        }
    }
    EXPECT_EQ(cells, c.petals);
}

INSTANTIATE_TEST_SUITE_P(Batches, ContactSheetSize,
                         ::testing::Values(TailleCase{"one", 1, 1, 1, 1}, TailleCase{"seven", 7, 7, 1, 1},
                                           TailleCase{"forty", 40, 10, 4, 1}, TailleCase{"sixtyOne", 61, 10, 6, 2}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ContactSheet, FailedPetalShowsItsCropAndItsReasonInRed) {
    Lot lot(3, {2});
    const QList<QImage> sheets = renderContactSheets(lot.resultats, lot.petales);
    ASSERT_EQ(sheets.size(), 1);
    const QImage& sheet = sheets.first();
    const SheetLayout layout = sheetLayout(3);
    EXPECT_TRUE(proche(centreImage(sheet, sheetCellRect(layout, 1)), kCouleurDecoupe));
    // "sans valeurs" and the reason are the only red on the sheet.
    EXPECT_GT(pixelsRouges(sheet, zoneTexte(sheetCellRect(layout, 1))), 200);
    EXPECT_EQ(pixelsRouges(sheet, zoneTexte(sheetCellRect(layout, 0))), 0);
    EXPECT_EQ(pixelsRouges(sheet, zoneTexte(sheetCellRect(layout, 2))), 0);

    // A longer reason draws more red, cut at the cell's border.
    Lot sansRaison(3, {2});
    sansRaison.petales[1].reason = "x";
    const QImage court = renderContactSheets(sansRaison.resultats, sansRaison.petales).first();
    EXPECT_LT(pixelsRouges(court, zoneTexte(sheetCellRect(layout, 1))),
              pixelsRouges(sheet, zoneTexte(sheetCellRect(layout, 1))));
}

// Pixels of the orange a warned cell is framed and written in.
int pixelsOranges(const QImage& sheet, const QRect& zone) {
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 60 && c.green() < 170 && c.blue() < 60) ++n;
        }
    return n;
}

TEST(ContactSheet, AWarnedCellIsFramedAndPrintsItsWarning) {
    Lot lot(3);
    lot.petales[1].warnings = {"Attention : le pétale leaflet.jpg_1.jpg a deux lobes joints par un col"};
    const QImage sheet = renderContactSheets(lot.resultats, lot.petales).first();
    const SheetLayout layout = sheetLayout(3);
    EXPECT_GT(pixelsOranges(sheet, sheetCellRect(layout, 1)), 2000);  // the frame, and the text over the band
    EXPECT_EQ(pixelsOranges(sheet, sheetCellRect(layout, 0)), 0);
    EXPECT_EQ(pixelsOranges(sheet, sheetCellRect(layout, 2)), 0);
    // The text is written: a longer warning draws more.
    Lot court(3);
    court.petales[1].warnings = {"Attention : x"};
    EXPECT_LT(pixelsOranges(renderContactSheets(court.resultats, court.petales).first(), sheetCellRect(layout, 1)),
              pixelsOranges(sheet, sheetCellRect(layout, 1)));
}

TEST(ContactSheet, MissingPictureGivesAGreyBoxNotACrash) {
    Lot lot(2, {2});
    QFile::remove(lot.resultats + "/PETALE1/longueur_largeur.jpg");
    QFile::remove(lot.petales[1].crop);
    const QImage sheet = renderContactSheets(lot.resultats, lot.petales).first();
    const SheetLayout layout = sheetLayout(2);
    for (int i = 0; i < 2; ++i) {  // a corner of the box, away from its "image absente"
        const QRect cell = sheetCellRect(layout, i);
        EXPECT_EQ(sheet.pixelColor(cell.left() + 20, cell.top() + 34 + 10), QColor(235, 235, 235)) << i;
    }
}

TEST(ContactSheet, WritesPlancheOrNumberedSheetsAndRemovesOldOnes) {
    Lot seul(3);
    ecrireOctets(seul.resultats + "/planche_2.jpg", "from an earlier, larger batch");
    QStringList written;
    QString erreur;
    ASSERT_TRUE(writeContactSheets(seul.resultats, seul.petales, &written, &erreur)) << erreur.toStdString();
    EXPECT_EQ(written, QStringList{seul.resultats + "/planche.jpg"});
    EXPECT_FALSE(QFileInfo::exists(seul.resultats + "/planche_2.jpg"));
    EXPECT_EQ(QImage(written.first()).size(), QSize(3 * 380, 500));

    Lot grand(61);
    written.clear();
    ASSERT_TRUE(writeContactSheets(grand.resultats, grand.petales, &written, &erreur));
    EXPECT_EQ(written, (QStringList{grand.resultats + "/planche_1.jpg", grand.resultats + "/planche_2.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(grand.resultats + "/planche.jpg"));
    EXPECT_EQ(QImage(written.at(1)).size(), QSize(3800, 500));

    EXPECT_TRUE(writeContactSheets(grand.resultats, {}, &written, &erreur));  // no petal: no sheet
    EXPECT_TRUE(QDir(grand.resultats).entryList({"planche*"}).isEmpty());
}

TEST(ContactSheet, UnwritableFolderIsSaid) {
    Lot lot(1);
    QStringList written;
    QString erreur;
    EXPECT_FALSE(writeContactSheets(lot.tmp.path() + "/absent", lot.petales, &written, &erreur));
    EXPECT_TRUE(erreur.contains("planche.jpg")) << erreur.toStdString();
    EXPECT_TRUE(written.isEmpty());
}

namespace {
// A measurement picture larger than a cell's box, with detail everywhere, so a picture scaled
// in any other way would draw other pixels.
void ecrireDegrade(const QString& path, QSize size, int graine) {
    QImage im(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) im.setPixel(x, y, qRgb((x * 7 + graine) % 256, (y * 3) % 256, (x ^ y) % 256));
    ASSERT_TRUE(im.save(path, "jpg", 90));
}
}  // namespace

// The batch prepares the pictures in its worker threads, several at once, as petals are filed.
TEST(ContactSheet, PicturesPreparedEarlyDrawTheSameSheet) {
    Lot lot(6, {4});
    for (int i = 1; i <= 6; ++i) {
        if (i == 4) {  // without values: the tool left no results file, the cell shows the crop
            ecrireDegrade(lot.petales[i - 1].crop, QSize(700, 1500), i);
            continue;
        }
        ecrireDegrade(photoCellule(lot.resultats, i), i % 2 ? QSize(500, 900) : QSize(900, 300), i);
        ecrireOctets(lot.resultats + QStringLiteral("/PETALE%1/results.csv").arg(i), "\"1\";;\r\n\"2\";;\r\n");
    }
    VignettesPlanche vignettes;
    std::vector<std::thread> fils;
    for (int i = 1; i <= 6; ++i)
        fils.emplace_back([&, i] { vignettes.preparer(photoAPreparer(lot.resultats, i, lot.petales[i - 1].crop)); });
    for (std::thread& t : fils) t.join();
    EXPECT_FALSE(vignettes.vignette(photoCellule(lot.resultats, 1)).isNull());
    EXPECT_FALSE(vignettes.vignette(lot.petales[3].crop).isNull());
    EXPECT_TRUE(vignettes.vignette(photoCellule(lot.resultats, 4)).isNull());  // no picture: nothing kept

    const QImage attendue = renderContactSheets(lot.resultats, lot.petales).first();
    EXPECT_EQ(renderContactSheets(lot.resultats, lot.petales, &vignettes).first(), attendue);
}

TEST(ContactSheet, PictureToPrepareIsTheOneTheCellWillShow) {
    Lot lot(2, {2});
    ecrireOctets(lot.resultats + "/PETALE1/results.csv", "\"1\";;\r\n");
    EXPECT_EQ(photoAPreparer(lot.resultats, 1, lot.petales[0].crop), photoCellule(lot.resultats, 1));
    EXPECT_EQ(photoAPreparer(lot.resultats, 2, lot.petales[1].crop), lot.petales[1].crop);  // no results file
    QFile::remove(lot.petales[1].crop);
    EXPECT_EQ(photoAPreparer(lot.resultats, 2, lot.petales[1].crop), lot.resultats + "/PETALE2/IMAGE.jpg");
    QFile::remove(photoCellule(lot.resultats, 1));  // results but no picture: the crop, as a cell without values
    EXPECT_EQ(photoAPreparer(lot.resultats, 1, lot.petales[0].crop), lot.petales[0].crop);
}

// A petal measured again after its picture was prepared (a correction) shows its new picture.
TEST(ContactSheet, PictureReplacedAfterItWasPreparedIsReadAgain) {
    Lot lot(2);
    const QString photo = photoCellule(lot.resultats, 1);
    ecrireDegrade(photo, QSize(500, 900), 1);
    VignettesPlanche vignettes;
    vignettes.preparer(photo);
    const QImage avant = renderContactSheets(lot.resultats, lot.petales).first();

    ecrireDegrade(photo, QSize(500, 900), 99);
    QFile f(photo);  // a later time, even within the file system's clock step
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(vignettes.vignette(photo).isNull());
    const QImage apres = renderContactSheets(lot.resultats, lot.petales, &vignettes).first();
    EXPECT_NE(apres, avant);
    EXPECT_EQ(apres, renderContactSheets(lot.resultats, lot.petales).first());
}

// A corrected petal's cell says "corrigé" and shows the claw cut it was measured with, over
// its picture; the other cells show neither.
TEST(ContactSheet, CorrectedCellShowsTheMarkAndTheClawCut) {
    Lot lot(2);
    // Petal 1's picture is 60 x 140; the cut runs across it at row 100.
    ecrireOctets(lot.resultats + "/PETALE1/correction.json",
                 "{\"apex\":[30,5],\"base\":[30,135],\"claw_cut\":[0,100,59,100],\"date\":\"2026-05-04T09:12:30Z\"}\n");
    const QList<QImage> sheets = renderContactSheets(lot.resultats, lot.petales);
    ASSERT_EQ(sheets.size(), 1);
    const QImage& s = sheets.first();
    const SheetLayout layout = sheetLayout(2);
    const QColor orange(230, 120, 0);
    auto orangeIn = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += proche(s.pixelColor(x, y), orange, 40);
        return n;
    };
    const QRect c1 = sheetCellRect(layout, 0), c2 = sheetCellRect(layout, 1);
    // The picture fills the cell's 350-pixel-high frame below the 34-pixel title: scale 2.5.
    const int yCut = c1.top() + 34 + int((100 + 0.5) * 2.5);
    EXPECT_GT(orangeIn(QRect(c1.left(), yCut - 3, c1.width(), 7)), 60);
    EXPECT_GT(orangeIn(QRect(c1.center().x(), c1.top(), c1.width() / 2, 34)), 20);  // "corrigé" in the title
    EXPECT_EQ(orangeIn(c2), 0);
    EXPECT_EQ(orangeIn(QRect(c1.left(), c1.top() + 34, c1.width(), yCut - c1.top() - 34 - 8)), 0);
}

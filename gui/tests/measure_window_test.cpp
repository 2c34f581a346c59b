// The main window shows what a measurement gave: its values, or its failure; what a cut gave;
// and never a picture whose file has gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include "app_font.h"
#include "arrow_picture.h"
#include "console_window.h"
#include "whole_texts.h"

namespace {

// The measurement tool's file for a petal: the labels as it writes them, then its values.
const char kResults[] =
    "\"Largeur (mm) : \";\"Longueur (mm): \";\"Longueur sans onglet (mm): \";\"Longueur de l'onglet (mm): \";"
    "\"Echancrure (mm): \";\"Ratio Largeur/Longueur avec onglet (%): \";\"Ratio Largeur/Longueur sans onglet (%): "
    "\";\"Distance intersection longueur sans onglet / largeur à la base sans onglet (% de la longueur sans "
    "onglet): \";\"Fenêtre glissante de 60% de la longueur de la base à l'apex, et on prend le minimum des "
    "100*(largeur maximale-largeur minimale/largeur maximale) dans la fenêtre (%) \";\"Niveau de la fenêtre (% de "
    "la longueur sans onglet): \";\"Forme ovale, obovale, elliptique: \";\"Forme large,étroit, orbiculaire: \";"
    "\"Forme oblong: \";;\r\n"
    "\"10,58\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";\"36,67\";\"elliptique\";"
    "\"tres etroit\";\"oblong\";;\r\n";

// A program folder whose measurement tool runs `petales` (a shell body) on petale.jpg.
struct Folder : Scratch {
    explicit Folder(const QByteArray& petales) {
        QDir(dir()).mkdir("PETALES");
        writeJpeg(path("PETALES/leaflet.jpg_0.jpg"), 40, 60);
        write("resultats.txt", kResults);
        script("petales", petales);
        enter();
    }
};

struct Window : ConsoleWindow {
    using ConsoleWindow::ConsoleWindow;
    void measure(const Folder& folder) {
        dialogs.openAnswers << folder.path("PETALES/leaflet.jpg_0.jpg");
        form.Button8->click();
        form.Button2->click();
    }
};

const char kSucces[] = "cp petale.jpg IMAGE.jpg\ncp petale.jpg longueur_largeur.jpg\ncp resultats.txt results.csv\n";

}  // namespace

TEST(ValuesBox, ShowsTheThirteenValuesWithTheFilesLabels) {
    Folder folder(kSucces);
    Window w(folder);
    w.measure(folder);
    const QStringList lines = w.form.MemoMesures->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 13) << w.form.MemoMesures->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "Largeur (mm) : 10,58");
    EXPECT_EQ(lines[1], "Longueur (mm): 21,17");
    EXPECT_EQ(lines[4], "Echancrure (mm): 0");
    EXPECT_TRUE(lines[8].startsWith("Fenêtre glissante de 60%") && lines[8].endsWith("(%) 12,5"));
    EXPECT_EQ(lines[10], "Forme ovale, obovale, elliptique: elliptique");
    EXPECT_EQ(lines[11], "Forme large,étroit, orbiculaire: très étroit");
    EXPECT_EQ(lines[12], "Forme oblong: oblong");
    EXPECT_TRUE(w.form.MemoMesures->isReadOnly());
    EXPECT_TRUE(w.form.Panel2->isVisible());
    EXPECT_TRUE(w.form.ButtonCorriger->isEnabled());
    EXPECT_TRUE(w.dialogs.messages.isEmpty());

    // Choosing another petal: the values were this petal's, they go.
    w.dialogs.openAnswers << folder.path("PETALES/leaflet.jpg_0.jpg");
    w.form.Button8->click();
    EXPECT_TRUE(w.form.MemoMesures->toPlainText().isEmpty());
    EXPECT_FALSE(w.form.ButtonCorriger->isEnabled());
}

// Every way a measurement can leave no results of its own is said in the box, with the last
// line the tool wrote on its standard error; no picture, no downloads.
struct FailureCase {
    const char* name;
    const char* petales;
    const char* box;
    bool messageBox;  // a tool that cannot be started is also said in a message box
    bool correctable;
};
class ValuesBoxFailure : public ::testing::TestWithParam<FailureCase> {};
TEST_P(ValuesBoxFailure, IsShownAsAFailure) {
    const FailureCase& c = GetParam();
    Folder folder(c.petales);
    if (QByteArray(c.petales).isEmpty()) QFile::remove(folder.path("petales"));
    // An earlier measurement's results in place: they must not pass for this run's.
    folder.write("results.csv", kResults);
    Window w(folder);
    writeJpeg(folder.path("longueur_largeur.jpg"), 40, 60);
    w.measure(folder);
    QString box = c.box;
    box.replace("%DIR%", folder.dir());
    EXPECT_EQ(w.form.MemoMesures->toPlainText(), box);
    EXPECT_EQ(w.dialogs.messages.size(), c.messageBox ? 1 : 0);
    EXPECT_FALSE(w.form.Image1->isVisible());
    EXPECT_FALSE(w.form.Panel2->isVisible());
    EXPECT_EQ(w.form.ButtonCorriger->isEnabled(), c.correctable);
    w.form.TrackBar1->setValue(100);
    EXPECT_EQ(w.form.Image1->size(), QSize(0, 0));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ValuesBoxFailure,
    ::testing::Values(
        FailureCase{"noClaw",
                    "cp petale.jpg IMAGE.jpg\necho 'opencv version : 4.6'\necho 'no claw found' >&2\nexit 1\n",
                    "La mesure a échoué\nno claw found", false, true},
        FailureCase{"statusWithResults",
                    "cp petale.jpg IMAGE.jpg\ncp resultats.txt results.csv\necho 'disk full' >&2\nexit 3\n",
                    "La mesure a échoué\ndisk full", false, true},
        FailureCase{"nothingWritten", "echo 'Cannot read the image' >&2\n", "La mesure a échoué\nCannot read the image",
                    false, false},
        FailureCase{"oneLineResults", "cp petale.jpg IMAGE.jpg\nprintf 'x\\r\\n' > results.csv\n", "La mesure a échoué",
                    false, true},
        FailureCase{"toolMissing", "", "La mesure a échoué\nImpossible de lancer le programme « %DIR%/petales ».", true,
                    false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CutLine, SaysHowManyPetalsWereCutAndTheWarnings) {
    Folder folder(kSucces);
    folder.write("PETALES/leaflet.jpg_7.jpg", "an earlier scan's crop");
    folder.write("PETALES/mon petale.jpg", "kept");
    folder.script("Sectorin",
                  "for i in 0 1 2 3 4; do : > PETALES/leaflet.jpg_$i.jpg; done\n"
                  "echo 'Attention : un pétale touche le bord' >&2\n");
    Window w(folder);
    w.form.Button7->click();
    EXPECT_EQ(w.form.LabelEtat->text(), "5 pétales découpés\nAttention : un pétale touche le bord");
    EXPECT_FALSE(folder.exists("PETALES/leaflet.jpg_7.jpg"));
    EXPECT_TRUE(folder.exists("PETALES/mon petale.jpg"));
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_EQ(w.dialogs.messages.first(), "Attention : un pétale touche le bord");
    w.form.montrerDecoupe(1);
    EXPECT_EQ(w.form.LabelEtat->text(), "1 pétale découpé");
}

// A scan that states no resolution: the warning that 1200 dpi is assumed comes first, then the cutting
// tool's warnings, in the line and in one message box.
TEST(CutLine, TheScansResolutionAndTheCutsWarningsAreShownTogether) {
    Folder folder(kSucces);
    folder.script("Sectorin",
                  "for i in 0 1; do : > PETALES/leaflet.jpg_$i.jpg; done\n"
                  "echo 'Attention : un pétale touche le bord' >&2\necho 'other chatter' >&2\n");
    Scratch mine;
    QImage scan(60, 40, QImage::Format_RGB32);
    scan.fill(Qt::black);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(scan.save(&buffer, "JPEG"));
    ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 0;  // JFIF density unit 0: an aspect ratio only, no resolution
    ASSERT_TRUE(mine.write("scan.jpg", jpeg));
    Window w(folder);
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.Button1->click();
    EXPECT_TRUE(w.dialogs.messages.isEmpty());  // said after the cut, not before
    w.form.Button7->click();
    const QString resolution =
        "Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp";
    EXPECT_EQ(w.form.LabelEtat->text(), "2 pétales découpés\n" + resolution + "\nAttention : un pétale touche le bord");
    EXPECT_EQ(w.dialogs.messages, QStringList{resolution + "\nAttention : un pétale touche le bord"});
}

// The field "Résolution (ppp)": by default the tools read the file's; a value given goes to the cut and
// to the measurement as --dpi, and the file's missing resolution is then not warned about.
TEST(ResolutionField, AGivenResolutionGoesToTheCutAndTheMeasurement) {
    Folder folder(QByteArray(kSucces) + "echo \"$@\" > petales_args.txt\n");
    folder.script("Sectorin", "echo \"$@\" > sectorin_args.txt\n: > PETALES/leaflet.jpg_0.jpg\n");
    Scratch mine;
    ASSERT_TRUE(mine.write("scan.jpg", "a scan without a header"));
    Window w(folder);
    EXPECT_EQ(w.form.SpinResolution->text(), "lue dans le fichier");
    EXPECT_EQ(w.form.LabelResolution->text(), "Résolution (ppp)");
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.Button1->click();
    w.form.Button7->click();
    EXPECT_EQ(folder.read("sectorin_args.txt"), "\n");
    EXPECT_TRUE(w.form.LabelEtat->text().contains("ne donne pas sa résolution")) << w.form.LabelEtat->text().toStdString();

    w.form.SpinResolution->setValue(600);
    w.dialogs.messages.clear();
    w.form.Button7->click();
    EXPECT_EQ(folder.read("sectorin_args.txt"), "--dpi 600\n");
    EXPECT_FALSE(w.form.LabelEtat->text().contains("résolution")) << w.form.LabelEtat->text().toStdString();
    writeJpeg(folder.path("PETALES/leaflet.jpg_0.jpg"), 40, 60);
    w.measure(folder);
    EXPECT_EQ(folder.read("petales_args.txt"), "--dpi 600\n");
}

TEST(PictureArea, APictureWhoseFileIsGoneIsNotShownAgain) {
    Folder folder(kSucces);
    Scratch mine;
    ASSERT_TRUE(mine.write("pas une image.jpg", "not a jpeg"));
    Window w(folder);
    w.measure(folder);
    ASSERT_TRUE(w.form.Image1->isVisible());
    w.dialogs.openAnswers << mine.path("pas une image.jpg");
    w.form.Button1->click();  // fails to show, and removed longueur_largeur.jpg
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    w.form.TrackBar1->setValue(80);
    EXPECT_TRUE(w.form.Image1->pixmap().isNull());
    EXPECT_EQ(w.form.Image1->size(), QSize(0, 0));

    // The file of the picture on screen removed from outside: the next zoom empties the area.
    w.measure(folder);
    ASSERT_FALSE(w.form.Image1->pixmap().isNull());
    QFile::remove(folder.path("longueur_largeur.jpg"));
    w.form.TrackBar1->setValue(60);
    EXPECT_TRUE(w.form.Image1->pixmap().isNull());
    EXPECT_EQ(w.form.Image1->size(), QSize(0, 0));
}

// The thirteen values and a cut's three long warnings, whole, at the first size, at the smallest
// size the window is used at, and in a larger window.
class TextsWhole : public ::testing::TestWithParam<QSize> {};

TEST_P(TextsWhole, ValuesAndCutWarningsNeedNoScrolling) {
    Folder folder(kSucces);
    writeJpeg(folder.path("crop.jpg"), 40, 60);
    folder.script("Sectorin",
                  "for i in 0 1 2; do cp crop.jpg PETALES/leaflet.jpg_$i.jpg; done\n"
                  "echo \"Attention : le fond n'est pas assez sombre : 12,5 % du bord du scan est plus clair que le "
                  "seuil de 50 ; des bandes claires ou des pétales joints au fond peuvent être pris pour des pétales\" >&2\n"
                  "echo \"Attention : le pétale leaflet.jpg_1.jpg a deux lobes joints par un col de 32 pixels et 1,6 fois "
                  "l'aire médiane des pétales ; deux pétales se touchent sans doute : écartez-les sur le scan\" >&2\n"
                  "echo \"Attention : le pétale leaflet.jpg_2.jpg est une bande longue et étroite (36,4 fois plus longue "
                  "que large) ; c'est sans doute une bande claire du scan (bord, reflet, étiquette) et non un pétale\" >&2\n");
    Window w(folder);
    w.form.resize(GetParam());
    QApplication::processEvents();
    w.form.Button7->click();
    ASSERT_EQ(w.form.LabelEtat->text().count("Attention"), 3);
    w.measure(folder);
    ASSERT_EQ(w.form.MemoMesures->toPlainText().count('\n'), 12);
    ASSERT_EQ(w.form.size(), GetParam());
    expectTextsWhole(w.form);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextsWhole, ::testing::Values(QSize(1091, 920), QSize(1024, 700), QSize(1600, 1000)),
                         [](const auto& i) { return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height()); });

// Short texts keep the first layout; the panel grown for long ones gives the room back once they go.
TEST(MainWindowLayout, ShortTextsKeepTheFirstLayout) {
    Folder folder(kSucces);
    Window w(folder);
    const auto premier = [&] {
        QApplication::processEvents();
        EXPECT_EQ(w.form.Panel1->height(), 345);
        EXPECT_EQ(w.form.TrackBar1->geometry(), QRect(0, 294, 1057, 45));
        EXPECT_EQ(w.form.GroupBoxMesures->geometry(), QRect(648, 98, 437, 194));
        EXPECT_EQ(w.form.LabelEtat->geometry(), QRect(400, 224, 240, 64));
    };
    premier();
    w.form.montrerDecoupe(5, {"Attention : un pétale touche le bord"});
    w.form.MemoMesures->setPlainText("Largeur (mm) : 4,23\nLongueur (mm): 13,91");
    premier();
    w.form.montrerDecoupe(5, QStringList(12, "Attention : un pétale touche le bord"));
    EXPECT_GT(w.form.Panel1->height(), 345);
    expectTextsWhole(w.form);
    w.form.montrerDecoupe(5);
    premier();
}

// Qt's own dialog texts in French, from Qt's translations (qt6-translations-l10n).
TEST(QtTranslation, DialogTextsAreFrench) {
    if (!installerTraductionQt(*QCoreApplication::instance())) GTEST_SKIP() << "qtbase_fr not installed";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
}

// The new controls sit in the panel's free space: right of Button6 and Button2, above the track
// bar, clear of the download panel; none covers a control of the window's own layout.
TEST(MainWindowLayout, NewControlsCoverNoOriginalControl) {
    Folder folder(kSucces);
    Window w(folder);
    const QList<QWidget*> originals = {w.form.Label1, w.form.Button1, w.form.Image2,    w.form.Button7,
                                       w.form.Image5, w.form.Button6, w.form.Image3,    w.form.Button8,
                                       w.form.Image4, w.form.Button2, w.form.TrackBar1, w.form.Panel2};
    const QList<QWidget*> added = {w.form.GroupBoxMesures, w.form.ButtonCorriger, w.form.ButtonMesurerANouveau,
                                   w.form.ButtonAnnuler, w.form.LabelEtat, w.form.ButtonPetalePrecedent,
                                   w.form.ButtonPetaleSuivant, w.form.ButtonRetourResultats};
    for (QWidget* a : added) {
        EXPECT_EQ(a->parentWidget(), w.form.Panel1);
        EXPECT_TRUE(w.form.Panel1->rect().contains(a->geometry())) << a->objectName().toStdString();
        for (QWidget* o : originals)
            EXPECT_FALSE(a->geometry().intersects(o->geometry()))
                << a->objectName().toStdString() << " over " << o->objectName().toStdString();
    }
    EXPECT_EQ(w.form.GroupBoxMesures->title(), "Mesures");
    EXPECT_EQ(w.form.ButtonCorriger->text(), "Corriger");
    EXPECT_EQ(w.form.ButtonMesurerANouveau->text(), "Mesurer à nouveau");
    EXPECT_EQ(w.form.ButtonAnnuler->text(), "Annuler");
    EXPECT_FALSE(w.form.ButtonCorriger->isEnabled());
    EXPECT_FALSE(w.form.ButtonMesurerANouveau->isEnabled());
    EXPECT_FALSE(w.form.ButtonAnnuler->isEnabled());
}

/*
 * Drives the main window through its buttons, keys and slider, with shell scripts in place of the
 * cutting and measurement tools and queued answers in place of the user's dialogs. Window and
 * tools meet in one program folder: leaflet.jpg is the scan, PETALES holds the crops, petale.jpg
 * is the chosen petal, and the measurement leaves results.csv and its pictures there. The tests
 * therefore check files as well as widgets. The folder must exist before the window, which clears
 * leftovers when it starts. Open answers are used up in order, and an empty queue acts as a
 * cancelled dialog.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "console_window.h"
#include "form2.h"

namespace {

// A program folder with stub tools: the cutter makes one petal of the scan, the measurement
// tool leaves its three outputs made from the petal.
struct ProgramFolder : Scratch {
    ProgramFolder() {
        QDir(dir()).mkdir("PETALES");
        // The stub's crop is a plain copy of the scan, so a petal has the scan's size. Both
        // scripts use relative paths and so rely on being run in the program folder.
        script("Sectorin",
               "[ -f leaflet.jpg ] || { echo \"Cannot read the image: leaflet.jpg\"; exit 255; }\n"
               "cp leaflet.jpg PETALES/leaflet_0.jpg\n");
        // Without argument it measures petale.jpg, as from the main window; the batch passes a path.
        script("petales",
               "src=\"${1:-petale.jpg}\"\n[ -f \"$src\" ] || exit 1\ncp \"$src\" IMAGE.jpg\n"
               "cp \"$src\" longueur_largeur.jpg\nprintf '\"Largeur (mm) : \";;\\r\\n\"10,58\";;\\r\\n' > results.csv\n"
               "cp \"$src\" IMAGE_overlapped_onglet.jpg\n");
        enter();
    }
};

// The console's window with its constructors kept and one shortcut added for the tests.
struct Window : ConsoleWindow {
    using ConsoleWindow::ConsoleWindow;
    // The size of the picture as zoomed on screen, not that of the image file.
    QSize picture() const { return form.Image1->size(); }
};

}  // namespace

TEST(MainWindow, StartsWithAnEmptyPictureHalfZoomAndNoDownloads) {
    ProgramFolder folder;
    // Results and a chosen petal from an earlier session must be gone once the window is built, so
    // that they cannot pass for new ones. The scan copy stays, and the checks below look for all
    // three.
    folder.write("petale.jpg", "left over");
    folder.write("results.csv", "left over");
    folder.write("leaflet.jpg", "kept");
    Window w(folder);
    EXPECT_EQ(w.form.windowTitle(), "Lumorel");
    EXPECT_EQ(w.form.size(), QSize(1091, 920));
    EXPECT_EQ(w.form.font().family(), "Tahoma");
    EXPECT_EQ(w.form.font().pixelSize(), 11);
    EXPECT_TRUE(w.form.Image1->pixmap().isNull());
    EXPECT_EQ(w.form.TrackBar1->value(), 50);
    EXPECT_EQ(w.form.TrackBar1->minimum(), 0);
    EXPECT_EQ(w.form.TrackBar1->maximum(), 100);
    EXPECT_FALSE(w.form.Panel2->isVisible());
    EXPECT_EQ(w.form.direxe(), folder.dir());
    EXPECT_FALSE(folder.exists("petale.jpg"));
    EXPECT_FALSE(folder.exists("results.csv"));
    EXPECT_TRUE(folder.exists("leaflet.jpg"));
    // The results window is created together with the main window and stays hidden until a batch
    // ends, so it must exist already.
    ASSERT_NE(w.form.Form2, nullptr);
    EXPECT_FALSE(w.form.Form2->isVisible());
    EXPECT_EQ(w.form.Panel1->geometry(), QRect(0, 0, 1091, 345));
    // The panel's 345 rows and the 575 of the scroll box add up to 920, the full height of the
    // window.
    EXPECT_EQ(w.form.ScrollBox1->geometry(), QRect(0, 345, 1091, 575));
    EXPECT_EQ(w.form.Button6->geometry(), QRect(303, 137, 337, 49));
    EXPECT_EQ(w.form.Panel2->geometry(), QRect(568, 12, 489, 82));
    EXPECT_EQ(w.form.backgroundRole(), QPalette::Button);
    EXPECT_TRUE(w.form.autoFillBackground());

    // Tab follows the workflow: open, cut, choose, measure, then the batch and the downloads.
    QWidget* expected[] = {w.form.Button1,
                           w.form.Button7,
                           w.form.Button8,
                           w.form.Button2,
                           w.form.Button6,
                           w.form.Button3,
                           w.form.Button4,
                           w.form.Button5,
                           w.form.ButtonCorriger,
                           w.form.ButtonMesurerANouveau,
                           w.form.ButtonAnnuler,
                           w.form.ButtonPetalePrecedent,
                           w.form.ButtonPetaleSuivant,
                           w.form.ButtonRetourResultats,
                           w.form.TrackBar1,
                           w.form.MemoMesures,
                           w.form.ScrollBox1};
    // Compares each control with its successor, hence the stop one before the end. The focus chain
    // also holds widgets that take no focus, which Tab passes over, so the inner loop steps past
    // them.
    for (size_t i = 0; i + 1 < std::size(expected); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i + 1]) << "after " << expected[i]->objectName().toStdString();
    }
}

TEST(MainWindow, TrackBarBeforeAnyPictureGivesAnEmptyArea) {
    ProgramFolder folder;
    Window w(folder);
    // 80 % of no picture is an empty area, not the 105 x 105 the widget starts with; the widget
    // itself stays visible.
    w.form.TrackBar1->setValue(80);
    EXPECT_EQ(w.picture(), QSize(0, 0));
    EXPECT_TRUE(w.form.Image1->isVisible());
}

TEST(MainWindow, SinglePetalWorkflowFromScanToDownload) {
    ProgramFolder folder;
    Scratch mine;
    ASSERT_TRUE(writeJpeg(mine.path("scan du jour.jpg"), 101, 103));
    Window w(folder);

    w.dialogs.openAnswers << mine.path("scan du jour.jpg");
    w.form.Button1->click();
    // The scan is copied byte for byte under the fixed name the tools read, whatever the user's
    // file was called, spaces included.
    EXPECT_EQ(folder.read("leaflet.jpg"), mine.read("scan du jour.jpg"));
    EXPECT_EQ(w.form.height_(), 103);
    EXPECT_EQ(w.form.width_(), 101);
    // Half of 101 x 103 is 50.5 x 51.5. The expected 50 x 52 shows that halves are rounded to the
    // even neighbour, so ordinary rounding up would break this check.
    EXPECT_EQ(w.picture(), QSize(50, 52));
    EXPECT_TRUE(w.form.Image1->isVisible());

    w.form.Button7->click();
    ASSERT_TRUE(folder.exists("PETALES/leaflet_0.jpg"));
    w.form.Button2->click();  // the cut removed any chosen petal
    EXPECT_EQ(w.dialogs.messages, QStringList{"Erreur ! Veuillez choisir un pétale !"});
    EXPECT_FALSE(w.form.Panel2->isVisible());

    w.dialogs.openAnswers << folder.path("PETALES/leaflet_0.jpg");
    w.form.Button8->click();
    EXPECT_EQ(w.dialogs.openSpecs.last().initialDir, folder.path("PETALES"));
    EXPECT_TRUE(folder.exists("petale.jpg"));

    w.form.Button2->click();
    // Still just the message from the attempt without a petal: this measurement succeeded and said
    // nothing.
    EXPECT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_TRUE(w.form.Panel2->isVisible());
    EXPECT_TRUE(folder.exists("longueur_largeur.jpg"));
    w.form.TrackBar1->setValue(100);
    EXPECT_EQ(w.picture(), QSize(101, 103));
    w.form.TrackBar1->setValue(0);
    EXPECT_EQ(w.picture(), QSize(0, 0));

    w.dialogs.saveAnswers << mine.path("mesures.csv");
    w.form.Button4->click();
    EXPECT_EQ(mine.read("mesures.csv"), folder.read("results.csv"));
    // Checks the content as well, since the comparison above would also hold for two empty files.
    EXPECT_TRUE(mine.read("mesures.csv").startsWith("\"Largeur (mm) : \""));
}

// A measurement that left no results of its own is shown as a failure, with the tool's reason,
// never as the previous picture with downloads.
TEST(MainWindow, FailedMeasurementIsShownAsAFailure) {
    ProgramFolder folder;
    // The stub leaves the working image but no results.csv, gives its reason on the error output
    // and exits with 1.
    folder.script("petales", "cp petale.jpg IMAGE.jpg\necho 'no claw found' >&2\nexit 1\n");
    Window w(folder);
    ASSERT_TRUE(writeJpeg(folder.path("PETALES/scan_0.jpg"), 40, 60));
    w.dialogs.openAnswers << folder.path("PETALES/scan_0.jpg");
    w.form.Button8->click();
    ASSERT_TRUE(w.form.Image1->isVisible());
    w.form.Button2->click();
    // The failure goes into the values box and not into a dialog, so no message may have been
    // shown.
    EXPECT_TRUE(w.dialogs.messages.isEmpty()) << w.dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(w.form.MemoMesures->toPlainText(), "La mesure a échoué\nno claw found");
    EXPECT_FALSE(w.form.Image1->isVisible());
    EXPECT_TRUE(w.form.Image1->pixmap().isNull());
    EXPECT_FALSE(w.form.Panel2->isVisible());
    // The working images are there: the botanist can correct the claw by hand.
    EXPECT_TRUE(w.form.ButtonCorriger->isEnabled());
    // Moving the slider redraws the picture, which must not bring back the petal shown before the
    // failure.
    w.form.TrackBar1->setValue(70);
    EXPECT_EQ(w.picture(), QSize(0, 0));
}

TEST(MainWindow, UnreadableScanIsNamedAndLeavesThePictureHidden) {
    ProgramFolder folder;
    Scratch mine;
    ASSERT_TRUE(mine.write("pas une image.jpg", "not a jpeg"));
    Window w(folder);
    w.dialogs.openAnswers << mine.path("pas une image.jpg");
    w.form.Button1->click();
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    // The message names the file the user picked and not leaflet.jpg, the copy that was actually
    // read.
    EXPECT_TRUE(w.dialogs.messages[0].contains("pas une image.jpg"));
    EXPECT_FALSE(w.form.Image1->isVisible());
    EXPECT_EQ(folder.read("leaflet.jpg"), "not a jpeg");  // the tools still get the copy
}

TEST(MainWindow, CancellingThePetalDialogHidesTheDownloads) {
    ProgramFolder folder;
    Window w(folder);
    ASSERT_TRUE(writeJpeg(folder.path("PETALES/scan_0.jpg"), 30, 30));
    w.dialogs.openAnswers << folder.path("PETALES/scan_0.jpg");
    w.form.Button8->click();
    w.form.Button2->click();
    ASSERT_TRUE(w.form.Panel2->isVisible());
    // The single answer was used by the first click, so this dialog counts as cancelled. The
    // downloads are hidden, but the measurement's files stay on disk.
    w.form.Button8->click();  // cancelled
    EXPECT_FALSE(w.form.Panel2->isVisible());
    EXPECT_TRUE(folder.exists("longueur_largeur.jpg"));

    // Measuring again works without a new choice, which shows that cancelling also left petale.jpg
    // in place.
    w.form.Button2->click();
    ASSERT_TRUE(w.form.Panel2->isVisible());
    w.form.Button1->click();  // cancelled scan dialog: nothing changes
    EXPECT_TRUE(w.form.Panel2->isVisible());
    EXPECT_TRUE(folder.exists("petale.jpg"));
}

TEST(MainWindow, ComingBackFromTheResultsWindowActivatesAgainButNotFromADialog) {
    ProgramFolder folder;
    Window w(folder);
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));

    // Back from another window of the program that is not the results window: nothing happens.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Written after the window started, since starting would remove it. It serves as the marker:
    // activation after the results window deletes it, any other return leaves it.
    folder.write("petale.jpg", "chosen");
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    EXPECT_TRUE(folder.exists("petale.jpg"));

    w.form.Form2->show();
    // windowHandle() is null until the native window exists, so the results window has to be shown
    // before it can be activated through its handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.Form2));
    w.form.Form2->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.Form2->windowHandle()));
    // Shown by hand so that finding it hidden at the end can be put down to the activation.
    w.form.Panel2->show();
    w.form.Form2->hide();
    w.form.windowHandle()->requestActivate();
    // Polls for at most 200 x 5 ms, about a second, until the main window has the focus; the
    // assertion after it reports a timeout.
    for (int i = 0; i < 200 && QGuiApplication::focusWindow() != w.form.windowHandle(); ++i) QTest::qWait(5);
    ASSERT_EQ(QGuiApplication::focusWindow(), w.form.windowHandle());
    EXPECT_FALSE(folder.exists("petale.jpg"));
    EXPECT_FALSE(w.form.Panel2->isVisible());
}

TEST(MainWindow, BatchRunEndsInTheResultsWindowThenTheMainWindowCloses) {
    ProgramFolder folder;
    ASSERT_TRUE(writeJpeg(folder.path("PETALES/scan_0.jpg"), 30, 30));
    Window w(folder);
    bool resultsShown = false;
    QTimer closer;
    // The whole batch runs inside the click on Button6, which returns only after the results
    // window is closed. This timer closes it, ignoring ticks that come before it is visible.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!w.form.Form2->isVisible()) return;
        resultsShown = true;
        w.form.Form2->close();
    });
    closer.start(10);
    w.form.Button6->click();
    EXPECT_TRUE(resultsShown);
    // Closing the results window ends the session, so the main window must have gone as well.
    EXPECT_FALSE(w.form.isVisible());
    ASSERT_FALSE(w.dialogs.messages.isEmpty());
    EXPECT_TRUE(w.dialogs.messages[0].startsWith("Plusieurs fenêtres"));
    // Result folders are numbered from 1 while the crops count from 0, so scan_0.jpg ends up in
    // PETALE1.
    EXPECT_TRUE(folder.exists("RESULTATS/PETALE1/results.csv"));
}

TEST(MainWindow, MissingMeasurementToolIsSaidOnceAndTheDownloadsStayHidden) {
    ProgramFolder folder;
    // Without the script the tool cannot be started at all, unlike a tool that runs and fails.
    // This case is told in a dialog with the full path of the missing program.
    QFile::remove(folder.path("petales"));
    Window w(folder);
    ASSERT_TRUE(writeJpeg(folder.path("PETALES/scan_0.jpg"), 30, 30));
    w.dialogs.openAnswers << folder.path("PETALES/scan_0.jpg");
    w.form.Button8->click();
    w.form.Button2->click();
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_TRUE(w.dialogs.messages[0].contains(folder.path("petales")));
    EXPECT_FALSE(w.form.Panel2->isVisible());
}

TEST(MainWindow, OpeningAScanHidesTheDownloadsBeforeTheCopyIsSaidToFail) {
    ProgramFolder folder;
    Scratch mine;
    ASSERT_TRUE(writeJpeg(mine.path("scan.jpg"), 20, 20));
    ASSERT_TRUE(writeJpeg(folder.path("PETALES/scan_0.jpg"), 20, 20));
    Window w(folder);
    w.dialogs.openAnswers << folder.path("PETALES/scan_0.jpg");
    w.form.Button8->click();
    w.form.Button2->click();
    ASSERT_TRUE(w.form.Panel2->isVisible());

    // A directory with that name stands where the copy is first written, so writing fails although
    // the scan itself is readable.
    ASSERT_TRUE(QDir(folder.dir()).mkdir("leaflet.jpg.part"));  // the copy cannot be written
    // Starts as true so that the test also fails if the hook is not called.
    bool downloadsShownDuringMessage = true;
    // Looks at the panel while the message is up. A check after the click could not tell whether
    // the downloads were hidden before the message or after it.
    w.dialogs.onMessage = [&](const QString&) { downloadsShownDuringMessage = w.form.Panel2->isVisible(); };
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.Button1->click();
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_TRUE(w.dialogs.messages[0].contains("leaflet.jpg")) << w.dialogs.messages[0].toStdString();
    EXPECT_FALSE(downloadsShownDuringMessage);
}

namespace {
// Bands of rows holding dark (caption) pixels inside the button's border.
int captionLines(QWidget* button) {
    // grab() draws the button as it would appear, which makes the wrapping measurable; text()
    // would not show it.
    const QImage image = button->grab().toImage();
    int bands = 0;
    bool inBand = false;
    // Four pixels are left out on each side, as the dark lines of the border would otherwise count
    // as ink.
    for (int y = 4; y < image.height() - 4; ++y) {
        bool ink = false;
        for (int x = 4; x < image.width() - 4 && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
        // A band starts where a row with ink follows a row without. Rows that read blank, ink,
        // ink, blank, ink give 2.
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}
}  // namespace

TEST(MainWindow, MeasureButtonWrapsACaptionThatDoesNotFit) {
    ProgramFolder folder;
    Window w(folder);
    EXPECT_EQ(captionLines(w.form.Button2), 1);
    w.form.Button2->setText("Lancer programme sur tous les pétales du scan");
    // At least two, not an exact number, because where the caption breaks depends on the font.
    EXPECT_GE(captionLines(w.form.Button2), 2);
    // The caption must come back without line breaks added, since wrapping may change how it is
    // drawn but not the text other code reads.
    EXPECT_EQ(w.form.Button2->text(), "Lancer programme sur tous les pétales du scan");
}

TEST(MainWindow, PictureSitsTwoPixelsUpAndLeftInTheScrollBox) {
    ProgramFolder folder;
    Scratch mine;
    ASSERT_TRUE(writeJpeg(mine.path("scan.jpg"), 400, 300));
    Window w(folder);
    // The offset of -2 is there before any picture is loaded; 105 x 105 is the size the empty
    // widget starts with.
    EXPECT_EQ(w.form.Image1->geometry(), QRect(-2, -2, 105, 105));
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.Button1->click();
    w.form.TrackBar1->setValue(100);
    EXPECT_EQ(w.form.Image1->geometry(), QRect(-2, -2, 400, 300));
    // The scrolled area ends where the picture ends.
    ASSERT_NE(w.form.ScrollBox1->widget(), nullptr);
    // The picture starts two pixels outside the area, so 400 x 300 leaves 398 x 298 to scroll. An
    // area of the full size would show an empty strip at the right and bottom.
    EXPECT_EQ(w.form.ScrollBox1->widget()->size(), QSize(398, 298));
    EXPECT_EQ(w.form.Image1->mapTo(w.form.ScrollBox1->widget(), QPoint(0, 0)), QPoint(-2, -2));
}

TEST(MainWindowKeys, ReturnAndEnterPressTheFocusedButtonAndCtrlOOpensAScan) {
    ProgramFolder folder;
    Window w(folder);
    QApplication::setActiveWindow(&w.form);
    // Without an active window setFocus does not give real keyboard focus, so the test waits for
    // it before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        w.form.Button8->setFocus();
        // The Enter key of the numeric keypad arrives with KeypadModifier, so both forms of the
        // key are sent as a keyboard would. No answer is queued, so the two dialogs are cancelled,
        // but their options are still recorded.
        QTest::keyClick(w.form.Button8, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    // Each press opened the petal dialog, with PETALES as its folder.
    ASSERT_EQ(w.dialogs.openSpecs.size(), 2);
    EXPECT_TRUE(w.dialogs.openSpecs[0].initialDir.endsWith("PETALES"));

    // Return on a disabled button does nothing; Ctrl+O opens a scan from wherever the focus is.
    w.form.ButtonMesurerANouveau->setFocus();
    QTest::keyClick(w.form.ButtonMesurerANouveau, Qt::Key_Return);
    EXPECT_EQ(w.dialogs.openSpecs.size(), 2);
    Scratch mine;
    ASSERT_TRUE(writeJpeg(mine.path("scan.jpg"), 60, 40));
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.TrackBar1->setFocus();
    // Sent to the slider, which has no use for Ctrl+O, so the shortcut must be caught at the level
    // of the window.
    QTest::keyClick(w.form.TrackBar1, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(w.dialogs.openSpecs.size(), 3);
    EXPECT_EQ(folder.read("leaflet.jpg"), mine.read("scan.jpg"));
    EXPECT_EQ(w.form.width_(), 60);
}

// The values box and the picture share a larger window; in a smaller one nothing is cut off.
TEST(MainWindowLayout, ValuesBoxAndPictureShareTheWindow) {
    ProgramFolder folder;
    Window w(folder);
    const QRect box0 = w.form.GroupBoxMesures->geometry();
    const QRect picture0 = w.form.ScrollBox1->geometry();
    w.form.resize(1600, 1000);
    QApplication::processEvents();
    const QRect box = w.form.GroupBoxMesures->geometry();
    // The window grows from 1091 to 1600, by 509 pixels. The values box and the picture lie one
    // above the other, so both can gain more than 400 of them.
    EXPECT_GT(box.width(), box0.width() + 400);
    EXPECT_GT(box.height(), box0.height());
    EXPECT_GT(w.form.ScrollBox1->height(), picture0.height());
    EXPECT_GT(w.form.ScrollBox1->width(), picture0.width() + 400);

    // The second size is smaller than the initial 1091 x 920, so it checks that the layout can
    // shrink as well as grow.
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        w.form.resize(size);
        // Lets the resize reach the layout; geometry read before that could still be the old one.
        QApplication::processEvents();
        // A minimum size would silently limit the resize, and the checks below would then say
        // nothing about the smaller window.
        ASSERT_EQ(w.form.size(), size);
        const QRect panel = w.form.Panel1->rect();
        // Limited to direct children, because their geometry is relative to this panel and can be
        // compared with its rectangle.
        for (QWidget* c : w.form.Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(panel.contains(c->geometry())) << c->objectName().toStdString();
        for (QWidget* c : w.form.Panel2->findChildren<QWidget*>())
            EXPECT_TRUE(w.form.Panel2->rect().contains(c->geometry())) << c->objectName().toStdString();
        EXPECT_FALSE(w.form.GroupBoxMesures->geometry().intersects(w.form.TrackBar1->geometry()));
        EXPECT_FALSE(w.form.GroupBoxMesures->geometry().intersects(w.form.Panel2->geometry()));
        EXPECT_GT(w.form.ScrollBox1->height(), 300);
    }
}

// After a cut the picture is the map; a click on a box opens that box's crop as "Choisir un
// pétale" would.
TEST(MainWindowMap, CutShowsTheMapAndAClickOnABoxOpensItsPetal) {
    ProgramFolder folder;
    // The stub cutter: two crops, the left and right halves of a 400 x 200 scan, and their record.
    folder.script("Sectorin",
                  "cp leaflet.jpg PETALES/leaflet.jpg_0.jpg\nprintf 'droite' > PETALES/leaflet.jpg_1.jpg\n"
                  "printf 'fichier;x0;y0;x1;y1;x2;y2;x3;y3\\nleaflet.jpg_0.jpg;10;10;190;10;190;190;10;190\\n"
                  "leaflet.jpg_1.jpg;210;10;390;10;390;190;210;190\\n' > PETALES/leaflet.jpg_boites.csv\n");
    Scratch mine;
    ASSERT_TRUE(writeJpeg(mine.path("scan.jpg"), 400, 200));
    Window w(folder);
    w.dialogs.openAnswers << mine.path("scan.jpg");
    w.form.Button1->click();
    w.form.Button7->click();
    // Asserted, since the next lines read entry 1 and a map without boxes would make that an
    // access out of range.
    ASSERT_EQ(w.form.carte().size(), 2);
    // Petals are numbered from 1 and crop files from 0, so the second box has number 2 and the
    // file ending in _1.jpg.
    EXPECT_EQ(w.form.carte()[1].numero, 2);
    EXPECT_EQ(QFileInfo(w.form.carte()[1].crop).fileName(), "leaflet.jpg_1.jpg");
    EXPECT_EQ(QSize(w.form.width_(), w.form.height_()), QSize(400, 200));
    EXPECT_TRUE(w.form.Image1->isVisible());
    EXPECT_TRUE(w.form.Image1->toolTip().contains("Cliquez sur un pétale"));

    // At 50 %, the right box's middle (300, 100) is at (150, 50) on the picture.
    QTest::mouseClick(w.form.Image1, Qt::LeftButton, {}, QPoint(150, 50));
    // The stub wrote this word into the second crop, so reading it back proves that the right box
    // was hit. A click at (150, 50) taken without the zoom would fall in the left box, which spans
    // 10 to 190.
    EXPECT_EQ(folder.read("petale.jpg"), "droite");
    EXPECT_TRUE(w.form.carte().isEmpty());  // the picture is the petal now
    EXPECT_TRUE(w.form.Image1->toolTip().isEmpty());
    EXPECT_TRUE(w.dialogs.openSpecs.size() == 1);  // no dialog beyond the scan's

    // A cutting tool that leaves no record: the picture stays as it was.
    folder.script("Sectorin", "cp leaflet.jpg PETALES/leaflet.jpg_0.jpg\n");
    w.form.Button7->click();
    EXPECT_TRUE(w.form.carte().isEmpty());
    // The record of the first cut must be gone, or its boxes would be laid over crops they do not
    // describe.
    EXPECT_FALSE(folder.exists("PETALES/leaflet.jpg_boites.csv"));
}

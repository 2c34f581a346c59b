// The correction mode of the main window with a stand-in measurement tool: the handles start
// where the last measurement put the points, follow the mouse at any zoom, and "Mesurer à
// nouveau" passes their image positions to the tool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QWheelEvent>

#include "correction_overlay.h"
#include "fakes.h"
#include "main_window.h"
#include "scratch.h"
#include "tool_reasons.h"

namespace {

// 200 x 400 pictures of an upright petal: blade x 50..149 over rows 20..299, claw x 90..109 over
// rows 300..379; `only` draws just the claw.
bool drawPetal(const QString& path, bool mask, bool clawOnly = false) {
    QImage image(200, 400, QImage::Format_RGB32);
    image.fill(mask ? Qt::black : QColor(20, 20, 20));
    QPainter p(&image);
    const QColor petal = mask ? Qt::white : QColor(240, 205, 215);
    if (!clawOnly) p.fillRect(QRect(QPoint(50, 20), QPoint(149, 299)), petal);
    p.fillRect(QRect(QPoint(90, 300), QPoint(109, 379)), petal);
    p.end();
    return image.save(path, path.endsWith(".png") ? "PNG" : "JPEG", 100);
}

QByteArray results(const char* width) {
    return QByteArray("\"Largeur (mm) : \";\"Longueur (mm): \";;\r\n\"") + width + "\";\"7,6\";;\r\n";
}

struct Folder : Scratch {
    Folder() {
        QDir(dir()).mkdir("PETALES");
        drawPetal(path("PETALES/leaflet.jpg_0.jpg"), false);
        enter();
    }
    // What a measurement leaves: the working images, the keypoints, the picture and the values.
    void measured(const char* width, bool withResults = true) {
        drawPetal(path("IMAGE.jpg"), false);
        drawPetal(path("IMAGERES_ONGLET.jpg"), true, true);
        drawPetal(path("bw.jpg"), true);
        write("result.txt", "id,name,x,y\r\n1,apex,100,20\r\n1,base,100,379\r\n");
        drawPetal(path("longueur_largeur.jpg"), false);
        if (withResults) write("results.csv", results(width));
    }
};

struct Window {
    explicit Window(Folder& folder) : form(folder.dir(), runner, dialogs) {
        form.show();
        runner.effect = [&folder, this](const RunRequest&) { folder.measured(nextWidth, !failNext); };
    }
    void measure(const Folder& folder) {
        dialogs.openAnswers << folder.path("PETALES/leaflet.jpg_0.jpg");
        form.Button8->click();
        form.Button2->click();
    }
    // Presses at `from` and releases at `to`, in the handles' own coordinates.
    void drag(QPoint from, QPoint to) {
        QWidget* w = form.Poignees;
        const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(form.Poignees, &e);
    }
    // Enters the correction at full size, the picture's pixels one to one with the handles'.
    void correct(const Folder& folder) {
        measure(folder);
        form.TrackBar1->setValue(100);
        form.ButtonCorriger->click();
    }
    ScriptedDialogs dialogs;
    RecordingRunner runner;
    TForm1 form;
    const char* nextWidth = "10,58";
    bool failNext = false;
};

}  // namespace

class CorrectionAtZoom : public ::testing::TestWithParam<int> {};

TEST_P(CorrectionAtZoom, DraggedHandlesMakeTheCommandLine) {
    const int zoom = GetParam();
    Folder folder;
    Window w(folder);
    w.measure(folder);
    ASSERT_TRUE(w.form.ButtonCorriger->isEnabled());
    EXPECT_FALSE(w.form.ButtonMesurerANouveau->isEnabled());

    w.form.ButtonCorriger->click();
    ASSERT_TRUE(w.form.enCorrection());
    EXPECT_TRUE(w.form.Poignees->isVisible());
    w.form.TrackBar1->setValue(zoom);  // the handles follow the zoom
    EXPECT_EQ(w.form.Poignees->size(), QSize(200 * zoom / 100, 400 * zoom / 100));
    const PointsCorrection start = w.form.Poignees->points();
    EXPECT_EQ(start.apex, QPoint(100, 20));
    EXPECT_EQ(start.base, QPoint(100, 379));
    // Across the blade at the claw's last row, 25 pixels beyond its edges (JPEG may blur a pixel).
    EXPECT_NEAR(start.onglet.y1(), 300, 1);
    EXPECT_NEAR(start.onglet.y2(), 300, 1);
    EXPECT_NEAR(start.onglet.x1(), 25, 1);
    EXPECT_NEAR(start.onglet.x2(), 174, 1);

    // Screen position of an image pixel at this zoom, and the pixel under a screen position.
    const auto screen = [zoom](QPoint image) { return image * zoom / 100; };
    // The claw line first: once moved itself, it no longer follows apex and base.
    w.drag(screen(start.onglet.p2()), screen({170, 310}));  // one end of the claw line
    w.drag(screen({100, 20}), screen({110, 30}));           // the apex
    EXPECT_TRUE(w.form.ButtonAnnuler->isEnabled());
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(110, 30));

    w.nextWidth = "11,00";
    w.form.ButtonMesurerANouveau->click();
    ASSERT_EQ(w.runner.requests.size(), 2);
    const RunRequest& again = w.runner.requests.last();
    EXPECT_EQ(again.program, folder.path("petales"));
    EXPECT_EQ(again.arguments, (QStringList{"--apex", "110,30", "--base", "100,379", "--claw-cut",
                                            QString("%1,%2,170,310").arg(start.onglet.x1()).arg(start.onglet.y1()),
                                            "--reuse-segmentation"}));
    // The new picture and values replace the old ones.
    EXPECT_FALSE(w.form.enCorrection());
    EXPECT_TRUE(w.form.MemoMesures->toPlainText().startsWith("Largeur (mm) : 11,00"));
    EXPECT_TRUE(w.form.Panel2->isVisible());
    EXPECT_TRUE(w.dialogs.messages.isEmpty()) << w.dialogs.messages.join("\n").toStdString();

    // Correcting again starts from the points just used, not from the tool's first guess.
    w.form.ButtonCorriger->click();
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(110, 30));
    EXPECT_EQ(w.form.Poignees->points().onglet.p2(), QPoint(170, 310));
}

INSTANTIATE_TEST_SUITE_P(Zooms, CorrectionAtZoom, ::testing::Values(50, 100),
                         [](const auto& i) { return "zoom" + std::to_string(i.param); });

TEST(Correction, AnnulerUndoesTheLastDragEachTime) {
    Folder folder;
    Window w(folder);
    w.measure(folder);
    w.form.TrackBar1->setValue(100);
    w.form.ButtonCorriger->click();
    ASSERT_TRUE(w.form.enCorrection());
    const PointsCorrection start = w.form.Poignees->points();
    w.drag({100, 20}, {120, 40});   // apex
    w.drag({100, 379}, {95, 370});  // base
    w.drag({10, 10}, {60, 60});     // nothing there: no drag to undo
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(95, 370));
    w.form.ButtonAnnuler->click();
    EXPECT_EQ(w.form.Poignees->points().base, start.base);
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(120, 40));
    w.form.ButtonAnnuler->click();
    EXPECT_EQ(w.form.Poignees->points(), start);
    EXPECT_FALSE(w.form.ButtonAnnuler->isEnabled());

    // Dragging the line itself moves it whole.
    const QPoint middle = (start.onglet.p1() + start.onglet.p2()) / 2;
    w.drag(middle, middle + QPoint(0, -20));
    EXPECT_EQ(w.form.Poignees->points().onglet, start.onglet.translated(0, -20));

    // "Corriger" once more leaves the correction mode for the measurement's picture.
    w.form.ButtonCorriger->click();
    EXPECT_FALSE(w.form.enCorrection());
    EXPECT_FALSE(w.form.Poignees->isVisible());
    EXPECT_FALSE(w.form.ButtonMesurerANouveau->isEnabled());
}

TEST(Correction, AFailedMeasurementWithWorkingImagesCanBeCorrected) {
    Folder folder;
    Window w(folder);
    w.failNext = true;
    w.runner.exitCode = 1;
    w.runner.errorLines = {"no claw found"};
    w.measure(folder);
    ASSERT_EQ(w.form.MemoMesures->toPlainText(), "La mesure a échoué\nno claw found");
    ASSERT_TRUE(w.form.ButtonCorriger->isEnabled());
    w.form.ButtonCorriger->click();
    EXPECT_TRUE(w.form.enCorrection());
    EXPECT_FALSE(w.form.Image1->pixmap().isNull());
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(100, 20));

    // The re-measure succeeds: values, picture and downloads.
    w.failNext = false;
    w.runner.exitCode = 0;
    w.runner.errorLines.clear();
    w.form.ButtonMesurerANouveau->click();
    EXPECT_TRUE(w.form.MemoMesures->toPlainText().startsWith("Largeur (mm) : 10,58"));
    EXPECT_TRUE(w.form.Panel2->isVisible());
}

TEST(Correction, TheHandleDrawnOnTopWinsATie) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    ASSERT_TRUE(w.form.enCorrection());
    // The base onto the apex: both on (100, 20), the red apex drawn over the blue base.
    w.drag({100, 379}, {100, 20});
    ASSERT_EQ(w.form.Poignees->points().base, QPoint(100, 20));
    w.drag({100, 20}, {100, 60});
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(100, 60));
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(100, 20));
}

TEST(Correction, ArrowKeysMoveTheChosenHandle) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    ASSERT_TRUE(w.form.enCorrection());
    EXPECT_EQ(w.form.Poignees->choisie(), CorrectionOverlay::Poignee::Apex);  // at first
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(101, 30));

    w.drag({100, 379}, {100, 379});  // a press on the base chooses it, moving nothing
    EXPECT_EQ(w.form.Poignees->choisie(), CorrectionOverlay::Poignee::Base);
    w.key(Qt::Key_Up, Qt::ShiftModifier);
    w.key(Qt::Key_Left);
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(99, 369));
    // The image's border stops a key as it stops a drag.
    for (int i = 0; i < 5; ++i) w.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(99, 399));

    // Each key that moved the handle is one step back (those stopped by the border are none),
    // and forward again.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(99, 389));
    for (int i = 0; i < 2; ++i) w.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(99, 369));
    EXPECT_TRUE(w.form.Poignees->peutRetablir());
    w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.form.Poignees->points().base, QPoint(99, 379));
}

TEST(Correction, UndoReachesBackAcrossReMeasures) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    const PointsCorrection start = w.form.Poignees->points();
    w.drag({100, 20}, {104, 24});
    // Left and entered again: the handles as they were left.
    w.form.ButtonCorriger->click();
    ASSERT_FALSE(w.form.enCorrection());
    w.form.ButtonCorriger->click();
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(104, 24));
    EXPECT_TRUE(w.form.ButtonAnnuler->isEnabled());
    w.form.ButtonMesurerANouveau->click();
    ASSERT_EQ(w.runner.requests.size(), 2);
    w.form.ButtonCorriger->click();
    ASSERT_TRUE(w.form.enCorrection());
    w.drag({104, 24}, {108, 28});
    w.form.ButtonMesurerANouveau->click();
    w.form.ButtonCorriger->click();
    ASSERT_TRUE(w.form.ButtonAnnuler->isEnabled());
    w.form.ButtonAnnuler->click();
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(104, 24));
    w.form.ButtonAnnuler->click();
    EXPECT_EQ(w.form.Poignees->points(), start);
    EXPECT_FALSE(w.form.ButtonAnnuler->isEnabled());
    w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.form.Poignees->points().apex, QPoint(104, 24));

    // Another petal starts a history of its own.
    w.measure(folder);
    w.form.ButtonCorriger->click();
    EXPECT_FALSE(w.form.ButtonAnnuler->isEnabled());
    EXPECT_FALSE(w.form.Poignees->peutRetablir());
}

TEST(Correction, SwappedHandlesAreRefusedInFrenchBeforeTheToolRuns) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    // The apex out of the way, the base to the tip, the apex to the claw's end: the claw line,
    // following, goes to the claw's end seen from the new base, on the apex.
    w.drag({100, 20}, {100, 200});
    w.drag({100, 379}, {100, 20});
    w.drag({100, 200}, {100, 379});
    w.form.ButtonMesurerANouveau->click();
    EXPECT_EQ(w.runner.requests.size(), 1) << "petales ran";
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_TRUE(w.dialogs.messages.first().contains(QString::fromUtf8("côté de l'onglet")))
        << w.dialogs.messages.first().toStdString();
    EXPECT_TRUE(w.form.enCorrection());  // the handles stay for another try
    EXPECT_TRUE(w.form.ButtonAnnuler->isEnabled());

    // A line along the top row crosses no outline.
    w.form.ButtonAnnuler->click();
    w.form.ButtonAnnuler->click();
    w.form.ButtonAnnuler->click();
    const PointsCorrection start = w.form.Poignees->points();
    w.drag(start.onglet.p1(), {0, 0});
    w.drag(start.onglet.p2(), {1, 0});
    w.form.ButtonMesurerANouveau->click();
    EXPECT_EQ(w.runner.requests.size(), 1);
    ASSERT_EQ(w.dialogs.messages.size(), 2);
    EXPECT_TRUE(w.dialogs.messages.last().startsWith(QString::fromUtf8("La ligne de l'onglet ne traverse pas")));
}

TEST(Correction, TheClawLineFollowsApexAndBaseUntilMovedItself) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    const PointsCorrection start = w.form.Poignees->points();
    // The base down the claw a little: the line stays across at the claw's end, row 300.
    w.drag({100, 379}, {100, 370});
    EXPECT_NEAR(w.form.Poignees->points().onglet.y1(), 300, 1);
    // The apex far to the right: the axis tilts and the line with it, across the new axis.
    w.drag({100, 20}, {190, 20});
    const QLine tilted = w.form.Poignees->points().onglet;
    EXPECT_NE(tilted.y1(), tilted.y2());
    // Moved itself, the line stays where the botanist put it.
    w.drag(tilted.p1(), tilted.p1() + QPoint(0, 5));
    const QLine placed = w.form.Poignees->points().onglet;
    w.drag({190, 20}, {100, 20});
    EXPECT_EQ(w.form.Poignees->points().onglet, placed);
    // Undone back to the start, it follows again.
    for (int i = 0; i < 4; ++i) w.form.ButtonAnnuler->click();
    ASSERT_EQ(w.form.Poignees->points(), start);
    w.drag({100, 20}, {190, 20});
    EXPECT_NE(w.form.Poignees->points().onglet, start.onglet);
}

TEST(Correction, OutlinePointsOfApexAndBaseAreKnown) {
    Folder folder;
    Window w(folder);
    w.correct(folder);
    // Above the tip and below the claw: the tool takes the outline's nearest points.
    w.drag({100, 20}, {100, 5});
    w.drag({100, 379}, {100, 395});
    EXPECT_NEAR(w.form.Poignees->apexSurContour().y(), 20, 1);
    EXPECT_NEAR(w.form.Poignees->apexSurContour().x(), 100, 1);
    EXPECT_NEAR(w.form.Poignees->baseSurContour().y(), 379, 1);
}

TEST(Correction, TheWheelZoomsAroundTheCursor) {
    Folder folder;
    Window w(folder);
    w.form.resize(700, 500);  // a picture taller than the view, so it scrolls
    w.measure(folder);
    w.form.TrackBar1->setValue(90);
    w.form.ButtonCorriger->click();
    ASSERT_TRUE(w.form.enCorrection());
    QScrollArea* box = w.form.ScrollBox1;
    QWidget* vue = box->viewport();
    ASSERT_LT(vue->height(), 360);
    // The cursor over image pixel (100, 300) wherever it is seen now.
    const QPoint pixel(100, 300);
    const QPoint dansVue = w.form.Poignees->mapTo(vue, w.form.Poignees->versEcran(pixel).toPoint());
    const auto tourner = [&](int angle) {
        const QPoint ici = w.form.Poignees->mapFrom(vue, dansVue);
        QWheelEvent e(QPointF(ici), QPointF(w.form.Poignees->mapToGlobal(ici)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.form.Poignees, &e);
    };
    tourner(120);
    EXPECT_EQ(w.form.TrackBar1->value(), 95);
    EXPECT_EQ(w.form.Poignees->size(), QSize(190, 380));
    // Only the height overflows the view: the picture scrolls up and down, not sideways.
    const QPoint apres = w.form.Poignees->mapTo(vue, w.form.Poignees->versEcran(pixel).toPoint());
    EXPECT_NEAR(apres.y(), dansVue.y(), 1);
    tourner(-240);
    EXPECT_EQ(w.form.TrackBar1->value(), 85);
    // Half notches of a fine wheel add up.
    tourner(60);
    EXPECT_EQ(w.form.TrackBar1->value(), 85);
    tourner(60);
    EXPECT_EQ(w.form.TrackBar1->value(), 90);
}

TEST(Correction, TheToolsKnownFailuresAreSaidInFrench) {
    Folder folder;
    Window w(folder);
    w.failNext = true;
    w.runner.exitCode = 2;
    w.runner.errorLines = {"Cannot read the keypoint answer: result.txt"};
    w.measure(folder);
    EXPECT_EQ(w.form.MemoMesures->toPlainText(),
              "La mesure a échoué\nImpossible de lire la réponse du détecteur de l'apex et de la base : result.txt");
    // No claw: the tool says so on its standard output only, with status 1.
    w.runner.exitCode = 1;
    w.runner.errorLines.clear();
    w.form.Button2->click();
    EXPECT_EQ(w.form.MemoMesures->toPlainText(),
              QString("La mesure a échoué\n") + QString::fromUtf8(raisons::kAucunOnglet));
}

// The correction mode with the real tools on a petal drawn in code: the claw line moved to the
// drawn junction gives the drawn claw length.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "console_window.h"
#include "correction_overlay.h"
#include "fakes.h"
#include "main_window.h"
#include "petal_synth.h"
#include "petal_values.h"
#include "program_folder.h"
#include "scratch.h"

namespace {

using petal_synth::kMmPerPx;

void drag(QWidget* w, QPoint from, QPoint to) {
    const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QPoint pixel(const cv::Point2d& p) { return {int(std::lround(p.x)), int(std::lround(p.y))}; }

// Measures `design` through the main window, corrects apex, base and claw line to the drawing's
// truth by dragging the handles at zoom 100, measures again, and checks the claw length.
void correctToTruth(const petal_synth::PetalSpec& design, const char* label) {
    Scratch folder;
    ASSERT_NO_FATAL_FAILURE(copyFromProgramFolder(folder, {"petales", "lance_semantic2.bat", "mmpose.exe"}));
    const petal_synth::PetalCrop crop = petal_synth::renderCrop(design);
    ASSERT_TRUE(cv::imwrite(folder.path("PETALES/leaflet.jpg_0.jpg").toStdString(), crop.image));

    ConsoleWindow window(folder);
    ScriptedDialogs& dialogs = window.dialogs;
    TForm1& form = window.form;
    dialogs.openAnswers << folder.path("PETALES/leaflet.jpg_0.jpg");
    form.Button8Click();
    form.Button2Click();  // whatever the default claw finder made of it
    ASSERT_TRUE(form.ButtonCorriger->isEnabled()) << form.MemoMesures->toPlainText().toStdString();
    form.TrackBar1->setValue(100);
    form.ButtonCorriger->click();
    ASSERT_TRUE(form.enCorrection());

    // The drawn junction: the claw's first row, across the whole petal.
    const cv::Rect claw = cv::boundingRect(crop.clawMask);
    const QPoint base = pixel(crop.truth.basePx), apex = pixel(crop.truth.apexPx);
    const QLine junction(QPoint(std::max(0, claw.x - 80), claw.y),
                         QPoint(std::min(crop.image.cols - 1, claw.x + claw.width + 80), claw.y));
    CorrectionOverlay* handles = form.Poignees;
    drag(handles, handles->points().onglet.p1(), junction.p1());
    drag(handles, handles->points().onglet.p2(), junction.p2());
    drag(handles, handles->points().base, base);
    drag(handles, handles->points().apex, apex);
    ASSERT_EQ(handles->points(), (PointsCorrection{apex, base, junction}));

    QElapsedTimer clock;
    clock.start();
    form.ButtonMesurerANouveau->click();
    const qint64 ms = clock.elapsed();
    const std::optional<ResultatsAffiches> r = lireResultatsAffiches(folder.path("results.csv"));
    ASSERT_TRUE(r) << form.MemoMesures->toPlainText().toStdString();
    EXPECT_TRUE(form.MemoMesures->toPlainText().startsWith("Largeur (mm) : "));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    const doubleex& clawLength = r->record.mesures[3];
    ASSERT_TRUE(clawLength.correct);
    std::cout << "re-measure of the " << label << " petal (" << crop.image.cols << " x " << crop.image.rows
              << "): " << ms << " ms from the click to the values on screen; claw " << clawLength.nombre
              << " mm, drawn " << crop.truth.clawLengthMm << " mm" << std::endl;
    EXPECT_NEAR(clawLength.nombre, crop.truth.clawLengthMm, kMmPerPx) << "claw length";
    const doubleex& length = r->record.mesures[1];
    ASSERT_TRUE(length.correct);
    EXPECT_NEAR(length.nombre, crop.truth.lengthWithClawMm, 2 * kMmPerPx) << "length";
}

}  // namespace

TEST(CorrectionEndToEnd, ClawLineOnTheDrawnJunctionGivesTheDrawnClawLength) {
    petal_synth::PetalSpec design = petal_synth::presetSpec(petal_synth::BladeShape::Elliptic);
    design.bladeLengthMm = 6.0;
    design.widthMm = 3.5;
    design.clawLengthMm = 1.5;
    design.clawWidthMm = 0.6;
    correctToTruth(design, "small");
}

// Not run by ctest: the timing of the 1000 x 1800 petal, printed
// (gui_correction_e2e_tests --gtest_also_run_disabled_tests --gtest_filter=*Large*).
TEST(CorrectionEndToEnd, DISABLED_LargePetalTiming) {
    petal_synth::PetalSpec design = petal_synth::presetSpec(petal_synth::BladeShape::Elliptic);
    design.bladeLengthMm = 34.5;
    design.widthMm = 19.9;
    design.clawLengthMm = 2.5;
    design.clawWidthMm = 1.2;
    correctToTruth(design, "large");
}

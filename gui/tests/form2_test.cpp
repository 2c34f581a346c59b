/*
 * Checks the statistics summary, the results window that shows it and the batch run that ends in
 * that window, with scripted dialogs and a fake measurement runner standing in for user and tools.
 * The window tests call the click handlers directly and read back what was shown, copied or saved.
 * The batch tests go through runBatchFromMainWindow, which does not return while the results
 * window is open, so a timer started beforehand has to press the button from inside that call.
 * Some also change the working directory, which is process-wide, and restore it after the run.
 */
#include "form2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "batch_flow.h"
#include "batch_progress.h"
#include "fake_runner.h"
#include "plots_window.h"
#include "single_petal_flow.h"
#include "summary.h"
#include "test_support.h"
#include "user_dialogs.h"

namespace {
// Answers dialogs without a user. Messages are kept in the order shown, an open dialog gives back
// an empty path, and a save dialog gives back saveAnswer, which plays a cancelled dialog until a
// test sets it.
class ScriptedDialogs : public UserDialogs {
public:
    QStringList messages;
    QString saveAnswer;
    // Counts a cancelled save dialog too, so a test can tell "asked, then cancelled" from "not
    // asked at all".
    int saves = 0;
    FileDialogOptions lastSpec;
    void showMessage(QWidget*, const QString& text) override { messages << text; }
    QString openFile(QWidget*, const FileDialogOptions&) override { return {}; }
    QString saveFile(QWidget*, const FileDialogOptions& options) override {
        ++saves;
        lastSpec = options;
        return saveAnswer;
    }
};

// One petal with all its slots marked correct. Slot k holds k + 0.5, so slot 0 holds 0.5 and is
// printed as 0,50. Slots 0 to 9 are numbers; from 10 up they are flagged as text, and the summary
// does no arithmetic on those.
ResultsModel modelWithEveryNumericSlot() {
    ResultsModel m;
    mesure r;
    for (int k = 0; k < kNombreMesures; ++k) {
        r.mesures[k].correct = true;
        r.mesures[k].isstring = k >= 10;
        r.mesures[k].nombre = k + 0.5;
    }
    m.petales_ << r;
    return m;
}
}  // namespace

// Without values a slot takes six lines: three of title, a blank, the message, a blank. Thirteen
// such blocks make 78, and the last message sits at index 76, just before the closing blank.
TEST(Summary, WithoutPetals78LinesOfMessages) {
    const QStringList lines = resumeStatistiques(ResultsModel());
    ASSERT_EQ(lines.size(), 78);
    EXPECT_EQ(lines.at(0), QString(40, '*'));
    EXPECT_EQ(lines.at(1), "Largeur (mm)");
    EXPECT_EQ(lines.at(2), QString(40, '*'));
    EXPECT_EQ(lines.at(3), "");
    EXPECT_EQ(lines.at(4), kPasAssezDeValeurs);
    EXPECT_EQ(lines.at(5), "");
    EXPECT_EQ(lines.at(77 - 1), kNonApplicable);
}

// A numeric slot with values takes ten lines, because five statistics replace the single message.
// Ten numeric slots give 100 lines and the three text slots stay at six, so 100 + 18 = 118.
TEST(Summary, EveryNumericSlotValued118Lines) {
    const QStringList lines = resumeStatistiques(modelWithEveryNumericSlot());
    ASSERT_EQ(lines.size(), 118);
    // With a single petal the maximum, minimum and mean are the same value and both deviations are
    // zero, which must still be printed as statistics. Decimals use a comma.
    EXPECT_EQ(lines.mid(4, 6), (QStringList{"Maximum : 0,50", "Minimum : 0,50", "Moyenne : 0,50",
                                            "Ecart max à la moyenne : 0,00", "Ecart-type : 0,00", ""}));
    // The ten numeric blocks fill indexes 0 to 99, so 100 is the star line of the first text slot
    // and 101 its title.
    EXPECT_EQ(lines.at(101), "Forme ovale, obovale, elliptique");
}

TEST(Form2, WindowTextsAndGeometry) {
    ScriptedDialogs d;
    TForm2 f(d);
    EXPECT_EQ(f.windowTitle(), "Résultats");
    EXPECT_EQ(f.size(), QSize(874, 690));
    // Equal minimum and maximum sizes are what keep the user from resizing the window, so the
    // fixed rectangles below stay right.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.Label1->text(), "Terminé !");
    EXPECT_EQ(f.Label2->text(), "Résultats : ");
    EXPECT_EQ(f.Button1->text(), "Télécharger les résultats complets au format ZIP");
    EXPECT_EQ(f.Button1->geometry(), QRect(272, 8, 313, 38));
    EXPECT_EQ(f.Memo1->geometry(), QRect(24, 120, 801, 513));
    EXPECT_TRUE(f.Memo1->isReadOnly());
    EXPECT_EQ(f.Button2->text(), "Tout copier");
    EXPECT_EQ(f.Button3->text(), "OK");
    EXPECT_EQ(f.Button3->geometry(), QRect(744, 648, 75, 25));
}

TEST(Form2, ShowsTheScansWarningOnceAndEachCropsWithItsPetal) {
    ScriptedDialogs d;
    TForm2 f(d);
    f.FormActivate();
    EXPECT_TRUE(f.LabelAvertissements->isHidden());  // none: nothing shown

    const QString scan = "Attention : ce scan est à 600 ppp";
    const QString lobes = "Attention : le pétale leaflet.jpg_1.jpg a deux lobes";
    f.model().petales = {"PETALES/leaflet.jpg_0.jpg", "PETALES/leaflet.jpg_1.jpg", "PETALES/leaflet.jpg_2.jpg"};
    // The keys are petal numbers counted from 1, so entry 2 belongs to petales[1]. The scan
    // warning is attached to all three petals and also listed in avertissementsScan; it comes out
    // once, without prefix, and is left out of the petals' own lines. What remains is the lobe
    // warning under PETALE2.
    f.model().avertissements = {{1, {scan}}, {2, {lobes, scan}}, {3, {scan}}};
    f.model().avertissementsScan = {scan};
    EXPECT_EQ(lignesAvertissements(f.model()), (QStringList{scan, "PETALE2 : " + lobes}));
    // A lone petal's own warning stays its own, though every petal carries it.
    ResultsModel seul;
    seul.petales = {"PETALES/leaflet.jpg_0.jpg"};
    seul.avertissements = {{1, {lobes}}};
    EXPECT_EQ(lignesAvertissements(seul), QStringList{"PETALE1 : " + lobes});
    // model() hands out a reference, so the window is not told of the writes above; another
    // activation makes it read them.
    f.FormActivate();
    EXPECT_FALSE(f.LabelAvertissements->isHidden());
    EXPECT_EQ(f.LabelAvertissements->text(), scan + "\nPETALE2 : " + lobes);
    EXPECT_FALSE(f.LabelAvertissements->geometry().intersects(f.Memo1->geometry()));
    EXPECT_FALSE(f.LabelAvertissements->geometry().intersects(f.Button1->geometry()));
    EXPECT_FALSE(f.LabelAvertissements->geometry().intersects(f.Button2->geometry()));
}

TEST(Form2, PlotsButtonRightOfTheOthersWithoutMovingThem) {
    ScriptedDialogs d;
    TForm2 f(d);
    EXPECT_EQ(f.Button5->text(), "Voir les graphiques");
    EXPECT_TRUE(f.rect().contains(f.Button5->geometry()));
    // QRect::right() is the last column inside the rectangle, so this check alone would accept an
    // overlap of one pixel. The intersects test in the loop rules that out.
    EXPECT_GE(f.Button5->x(), f.Button2->geometry().right());
    // No other control of the window under it, the labels and the text box included.
    for (QWidget* w : f.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Direct children have their geometry in the form's own coordinates, like the button's. A
        // child that is a window of its own is placed in screen coordinates and cannot be
        // compared, so it is skipped.
        if (w == f.Button5 || w->isWindow()) continue;
        EXPECT_FALSE(f.Button5->geometry().intersects(w->geometry())) << w->objectName().toStdString();
    }
}

TEST(Form2, PlotsButtonOpensTheBatchPlotsInAWindowOfTheirOwn) {
    QTemporaryDir tmp;
    QImage plots(600, 300, QImage::Format_RGB32);
    plots.fill(Qt::blue);
    QDir().mkpath(tmp.path() + "/RESULTATS");
    ASSERT_TRUE(plots.save(tmp.path() + "/RESULTATS/graphiques.png"));
    ScriptedDialogs d;
    TForm2 f(d);
    f.setDossiers(tmp.path(), tmp.path());
    f.show();
    f.Button5Click();
    // The plots window is a child object of the form although it is a top-level window, which is
    // why findChild reaches it and isWindow() holds as well.
    PlotsWindow* w = f.findChild<PlotsWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowTitle(), "Graphiques");
    EXPECT_EQ(w->picture()->image().size(), QSize(600, 300));
    EXPECT_TRUE(d.messages.isEmpty());

    // A second click shows the file as it is now, in the same window.
    plots = QImage(800, 400, QImage::Format_RGB32);
    plots.fill(Qt::red);
    ASSERT_TRUE(plots.save(tmp.path() + "/RESULTATS/graphiques.png"));
    f.Button5Click();
    EXPECT_EQ(f.findChildren<PlotsWindow*>().size(), 1);
    EXPECT_EQ(w->picture()->image().size(), QSize(800, 400));
}

TEST(Form2, PlotsThatCannotBeReadAreSaid) {
    QTemporaryDir tmp;
    ScriptedDialogs d;
    TForm2 f(d);
    f.setDossiers(tmp.path(), tmp.path());
    f.Button5Click();
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages.first().contains("RESULTATS/graphiques.png")) << d.messages.first().toStdString();
    // The window may have been created and left hidden, or not created at all; either is accepted
    // as long as no empty plots window is on screen.
    const PlotsWindow* w = f.findChild<PlotsWindow*>();
    EXPECT_TRUE(!w || !w->isVisible());
}

TEST(Form2, EscapeDoesNotCloseTheWindow) {
    ScriptedDialogs d;
    TForm2 f(d);
    f.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &esc);
    // A QDialog hides itself on Escape and leaves a result of 0, so the visibility check is the
    // telling one; the result alone would look the same in both cases.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.result(), 0);
}

TEST(Form2, ActivationRebuildsSummaryAndCopyTakesItExactly) {
    ScriptedDialogs d;
    TForm2 f(d);
    f.model() = modelWithEveryNumericSlot();
    f.FormActivate();
    f.FormActivate();  // twice: still the same lines
    const QStringList expected = resumeStatistiques(f.model());
    EXPECT_EQ(f.Memo1->toPlainText(), expected.join('\n'));
    // A known text beforehand proves that the click replaced the clipboard, whatever an earlier
    // test left in it.
    QGuiApplication::clipboard()->setText("before");
    f.Button2Click();
    // The text box separates lines with \n, while the copy uses \r\n, the Windows line ending.
    // Joining the expected list twice checks both forms.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join("\r\n"));
}

// The button first writes resultats.zip in the working folder, then asks for a destination and
// copies the archive there. Cancelling therefore still leaves an archive behind, and the chosen
// file must match it byte for byte.
TEST(Form2, ZipButtonBuildsArchiveThenCopiesToChosenPath) {
    QTemporaryDir tmp;
    ecrireOctets(tmp.path() + "/RESULTATS/resultats_complets.csv", "x");
    ScriptedDialogs d;
    TForm2 f(d);
    f.setDossiers(tmp.path(), tmp.path());

    f.Button1Click();  // cancelled: the archive stays in the working directory only
    EXPECT_EQ(d.saves, 1);
    EXPECT_EQ(d.lastSpec.filter, "Fichier ZIP (*.zip)");
    EXPECT_EQ(d.lastSpec.defaultSuffix, "zip");
    EXPECT_EQ(d.lastSpec.initialFile, "resultats.zip");
    EXPECT_EQ(d.lastSpec.initialDir, dossierDocuments());
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/resultats.zip"));

    d.saveAnswer = tmp.path() + "/chosen.zip";
    f.Button1Click();
    EXPECT_EQ(lireOctets(tmp.path() + "/chosen.zip"), lireOctets(tmp.path() + "/resultats.zip"));
    EXPECT_TRUE(d.messages.isEmpty());
}

TEST(Form2, ZipThatCannotBeWrittenShowsMessageAndNoDialog) {
    QTemporaryDir tmp;
    ecrireOctets(tmp.path() + "/RESULTATS/a.txt", "x");
    ScriptedDialogs d;
    TForm2 f(d);
    // The first folder holds RESULTATS, the second receives the archive. Since the second does not
    // exist, building the archive fails, and the user must be told before being asked for a
    // destination.
    f.setDossiers(tmp.path(), tmp.path() + "/missing");
    f.Button1Click();
    EXPECT_EQ(d.saves, 0);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages.first().contains("resultats.zip"));
}

TEST(Form2, ZipSavedWhereItCannotBeWrittenIsSaid) {
    QTemporaryDir tmp;
    ecrireOctets(tmp.path() + "/RESULTATS/resultats_complets.csv", "x");
    ScriptedDialogs d;
    TForm2 f(d);
    f.setDossiers(tmp.path(), tmp.path());

    d.saveAnswer = tmp.path() + "/resultats.zip";  // the archive itself: nothing to copy
    f.Button1Click();
    EXPECT_TRUE(d.messages.isEmpty());

    // The folder "absent" does not exist, so the archive is built but the copy fails. The message
    // has to name the path the user chose, and the archive in the working folder must survive.
    d.saveAnswer = tmp.path() + "/absent/chosen.zip";
    f.Button1Click();
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages.first().contains("absent/chosen.zip")) << d.messages.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/resultats.zip"));
}

TEST(BatchFlow, RunsShowsWindowAndReportsPetalsWithoutValues) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/PETALES/a.jpg", "jpeg");
    ecrireOctets(direxe + "/PETALES/b.jpg", "jpeg");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(direxe);  // the program folder is the working directory
    FakeMeasureRunner runner(direxe);
    // Only a.jpg gets results. b.jpg ends without values, which is what the second message has to
    // report as petal 2.
    runner.resultsCsv["a.jpg"] = FakeMeasureRunner::csvWithWidth("10");
    ScriptedDialogs d;
    QWidget main;
    main.resize(200, 100);
    main.move(40, 300);
    main.show();
    TForm2* f = createResultsWindow(d, &main);
    EXPECT_FALSE(f->isVisible());
    BatchContext ctx{&main, &runner, &d, direxe, 0, 0, {}, {}};
    bool wasShown = false;
    QTimer closer;  // presses "OK" once the window is on screen
    // Ticks that come before the window is visible do nothing. The first one after that records
    // that it was shown and presses OK, which lets runBatchFromMainWindow return.
    QObject::connect(&closer, &QTimer::timeout, f, [&] {
        if (!f->isVisible()) return;
        wasShown = true;
        f->Button3Click();
    });
    closer.start(5);
    EXPECT_TRUE(runBatchFromMainWindow(ctx, *f));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(wasShown);
    // The main window was placed at y = 300, so a top of 0 shows that the run moved it to the
    // upper edge of the screen.
    EXPECT_EQ(main.frameGeometry().top(), 0);
    // The first message announces the run, the second lists the petals without values.
    ASSERT_EQ(d.messages.size(), 2);
    EXPECT_TRUE(d.messages.at(0).startsWith(QStringLiteral("Plusieurs fenêtres MS-DOS vont s'ouvrir")));
    EXPECT_TRUE(d.messages.at(0).endsWith(QStringLiteral("boite de dialogue \" Terminé \" s'affiche !")));
    EXPECT_TRUE(d.messages.at(1).contains(QStringLiteral("Pétale 2 : b.jpg")));
    EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("Maximum : 10,00")));
    EXPECT_TRUE(QFileInfo::exists(direxe + "/RESULTATS/resultats_complets.csv"));
    // Two petals at 380 pixels give a sheet 760 wide; b.jpg keeps its cell although it has no
    // values.
    EXPECT_EQ(QImage(direxe + "/RESULTATS/planche.jpg").size(), QSize(2 * 380, 500));  // a cell for each petal
    EXPECT_TRUE(QFileInfo::exists(direxe + "/RESULTATS/graphiques.png"));
}

TEST(BatchFlow, NoPetalToMeasureIsSaidThenTheWindowOpensAsUsual) {
    const struct {
        // The lines the cut reported. The warning that no petal was found in the scan selects the
        // first message; an empty list selects the second.
        QStringList cutLines;
        const char* message;
    } cases[] = {
        {{"Attention : aucun pétale n'a été trouvé dans le scan"}, kMessageAucunPetaleTrouve},
        {{}, kMessageAucunPetale},  // no cut in this session: PETALES is simply empty
    };
    // A fresh folder, runner and window for each case keep the files and messages of the first
    // from reaching the second.
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        const QString direxe = tmp.path();
        QDir().mkpath(direxe + "/PETALES");
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(direxe);
        FakeMeasureRunner runner(direxe);
        ScriptedDialogs d;
        TForm2 f(d);
        // The main window is null here and in the tests below, so the batch must run without one
        // to move.
        BatchContext ctx{nullptr, &runner, &d, direxe, 0, 0, "vide.jpg", c.cutLines};
        bool wasShown = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &f, [&] {
            if (!f.isVisible()) return;
            wasShown = true;
            f.Button3Click();
        });
        closer.start(5);
        EXPECT_TRUE(runBatchFromMainWindow(ctx, f));
        QDir::setCurrent(cwd);
        EXPECT_TRUE(wasShown);
        ASSERT_EQ(d.messages.size(), 2);
        EXPECT_EQ(d.messages.at(1), QString::fromUtf8(c.message));
        // The same 78 lines as a summary without petals, so the window opens on a complete text
        // and not on an empty box.
        EXPECT_EQ(f.Memo1->toPlainText().split('\n').size(), 78);
        EXPECT_TRUE(QFileInfo::exists(direxe + "/RESULTATS/provenance.json"));
    }
}

TEST(BatchFlow, MeasurementToolThatCannotStartIsSaidOnce) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/PETALES/a.jpg", "jpeg");
    ecrireOctets(direxe + "/PETALES/b.jpg", "jpeg");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(direxe);
    FakeMeasureRunner runner(direxe);
    runner.startFails = true;
    ScriptedDialogs d;
    TForm2 f(d);
    BatchContext ctx{nullptr, &runner, &d, direxe, 0, 0, {}, {}};
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &f, [&] {
        if (f.isVisible()) f.Button3Click();
    });
    closer.start(5);
    EXPECT_TRUE(runBatchFromMainWindow(ctx, f));
    QDir::setCurrent(cwd);
    EXPECT_EQ(runner.requests.size(), 2);  // the run still goes through every petal
    // The opening notice, one message naming the tool, then the list of petals without values. Two
    // petals failed to start, so a message per failure would make four.
    ASSERT_EQ(d.messages.size(), 3);
    EXPECT_TRUE(d.messages.at(1).contains(direxe + "/petales")) << d.messages.at(1).toStdString();
    EXPECT_TRUE(d.messages.at(2).contains(QStringLiteral("Pétale 2 : b.jpg")));
}

TEST(BatchFlow, UnwritableResultsStopBeforeTheWindow) {
    QTemporaryDir tmp;
    FakeMeasureRunner runner(tmp.path());
    ScriptedDialogs d;
    TForm2 f(d);
    // A results folder under a plain file cannot be made.
    ecrireOctets(tmp.path() + "/plain", "x");
    BatchContext ctx{nullptr, &runner, &d, tmp.path() + "/plain", 0, 0, {}, {}};
    // No timer is needed, because the run must give up before the results window opens. If it did
    // open, this call would wait for someone to close it.
    EXPECT_FALSE(runBatchFromMainWindow(ctx, f));
    ASSERT_EQ(d.messages.size(), 2);
    EXPECT_TRUE(d.messages.at(1).contains(QStringLiteral("resultats_complets.csv")));
    EXPECT_FALSE(f.isVisible());
}

TEST(BatchFlow, StoppingTheConsoleKeepsTheEarlierResults) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    FakeMeasureRunner runner;
    // The delay leaves the 5 ms timer time to press the stop button before all four petals have
    // been measured.
    runner.delayMs = 150;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        ecrireOctets(direxe + "/PETALES/" + n, "jpeg");
        runner.resultsCsv[n] = FakeMeasureRunner::csvWithWidth("10");
    }
    ecrireOctets(direxe + "/RESULTATS/resultats_complets.csv", "earlier");
    ScriptedDialogs d;
    TForm2 f(d);
    BatchContext ctx{nullptr, &runner, &d, direxe, 1, 0, {}, {}};
    int shownMaximum = -1;
    QTimer stopper;  // presses "Arrêter" once the first petal is counted on the bar
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The progress dialog is created inside the run, so the test reaches it as the active
        // modal widget. The cast gives null for any other dialog or for none, and that tick is
        // skipped.
        auto* console = qobject_cast<BatchProgressDialog*>(QApplication::activeModalWidget());
        if (!console || console->ProgressBar1->value() < 1) return;
        // Read before the click, while the dialog is still up; the bar must count all four petals,
        // not just those started.
        shownMaximum = console->ProgressBar1->maximum();
        console->ButtonArreter->click();
    });
    stopper.start(5);
    EXPECT_FALSE(runBatchFromMainWindow(ctx, f));
    EXPECT_EQ(shownMaximum, 4);
    EXPECT_LT(runner.requests.size(), 4);
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(d.messages.isEmpty());
    EXPECT_EQ(d.messages.last(), QString::fromUtf8(kMessageInterrompu));
    // The new results must not replace the earlier file until a run is complete, so a stopped one
    // leaves its content alone.
    EXPECT_EQ(lireOctets(direxe + "/RESULTATS/resultats_complets.csv"), "earlier");
    // Hidden entries are listed as well, so a working folder left behind by the stopped run would
    // show up here.
    EXPECT_EQ(QDir(direxe).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"PETALES", "RESULTATS"}));
}

/*
 * Drives the single petal workflow from scan to cut, chosen petal, measurement and download, in a
 * temporary program folder where no real tool or dialog runs. A test queues the answers the
 * dialogs will give and, where needed, an effect that writes the files a tool would leave. It then
 * calls the flow's steps and checks the files, the recorded run requests, the dialog options and
 * the messages. Activation names the program folder and deletes the last petal and measurement, so
 * tests write such files after it. Several suites repeat one test body over a table of cases.
 */
#include "single_petal_flow.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

#include "child_process.h"
#include "fakes.h"
#include "scratch.h"

// `attendu` is the size expected when `naturel` is shown at `position` percent, so 33 percent of
// 100 is 33. `name` becomes the suffix of the test's name and may hold only letters, digits and
// underscores.
struct ZoomCase {
    const char* name;
    int position, naturel, attendu;
};
class Zoom : public ::testing::TestWithParam<ZoomCase> {};
// An exact half goes to the even neighbour: 101 at 50 percent is 50.5 and gives 50, while 103 is
// 51.5 and gives 52. Rounding halves up would turn the first into 51. Anything else goes to the
// nearest whole number, as 99 percent of 20001, 19800.99, gives 19801.
TEST_P(Zoom, RoundsHalvesToEven) {
    const ZoomCase& c = GetParam();
    EXPECT_EQ(tailleZoom(c.position, c.naturel), c.attendu);
}
INSTANTIATE_TEST_SUITE_P(Cases, Zoom,
                         ::testing::Values(ZoomCase{"h101at50", 50, 101, 50}, ZoomCase{"h103at50", 50, 103, 52},
                                           ZoomCase{"h105at50", 50, 105, 52}, ZoomCase{"h107at50", 50, 107, 54},
                                           ZoomCase{"roundsDown", 33, 100, 33}, ZoomCase{"h3at50", 50, 3, 2},
                                           ZoomCase{"natural", 100, 1234, 1234}, ZoomCase{"vanishes", 0, 1234, 0},
                                           ZoomCase{"noPicture", 73, 0, 0}, ZoomCase{"large", 99, 20001, 19801}),
                         [](const auto& i) { return std::string(i.param.name); });

namespace {

// A program folder with the working files of a finished measurement and a few petals.
struct Folder : Scratch {
    // Each file holds "old " and its own path, so a test can tell an untouched file from a
    // replaced one and see which source a copy came from. PETALES is created by write() along with
    // its first file.
    Folder() {
        for (const char* f : {"leaflet.jpg", "petale.jpg", "longueur_largeur.jpg", "results.csv",
                              "IMAGE_overlapped_onglet.jpg", "PETALES/scan_0.jpg", "PETALES/scan_1.jpg"})
            write(f, QByteArray("old ") + f);
    }
};

// The flow on a fresh program folder, with the fakes it talks to; each test activates it itself,
// after laying out what it needs.
class SinglePetalFlowTest : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse, so the runner and the
    // dialogs exist before the flow built on them and outlive it. Tests change the two fakes after
    // that and the flow sees the change.
    Folder s;
    RecordingRunner runner;
    ScriptedDialogs dialogs;
    SinglePetalFlow flow{runner, dialogs};
};

// Adds a case parameter to the common fixture, so that TEST_P bodies use the same folder, fakes
// and flow as the TEST_F ones. Each suite below names its own instantiation with an alias, because
// the gtest macros need a plain identifier as suite name.
template <class Case>
class SinglePetalFlowCases : public SinglePetalFlowTest, public ::testing::WithParamInterface<Case> {};

}  // namespace

// Folder has laid out all the files checked here, so each absence is the work of activation. The
// claw picture and the scan copy have to stay: a later test downloads that picture straight after
// activation.
TEST_F(SinglePetalFlowTest, ActivationRemovesTheMeasurementAndThePetalOnly) {
    flow.activer(s.dir());
    EXPECT_EQ(flow.direxe(), s.dir());
    EXPECT_FALSE(s.exists("petale.jpg"));
    EXPECT_FALSE(s.exists("longueur_largeur.jpg"));
    EXPECT_FALSE(s.exists("results.csv"));
    EXPECT_TRUE(s.exists("leaflet.jpg"));
    EXPECT_TRUE(s.exists("IMAGE_overlapped_onglet.jpg"));
    flow.activer(s.dir());  // missing files are no error
    EXPECT_TRUE(runner.requests.isEmpty());
}

// The path returned is the one chosen, not that of the copy in leaflet.jpg, and the source itself
// is left as it was. petale.jpg is written again after activation so that its absence can only
// come from opening the scan. The dialog has no initial folder yet, since no petal has been chosen
// and no settings are attached.
TEST_F(SinglePetalFlowTest, OpeningAScanReplacesLeafletAndClearsTheWorkingFiles) {
    Scratch elsewhere;
    ASSERT_TRUE(elsewhere.write("mon scan.jpg", "new scan"));
    dialogs.openAnswers << elsewhere.path("mon scan.jpg");
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "chosen again"));
    EXPECT_EQ(flow.ouvrirScan(), elsewhere.path("mon scan.jpg"));
    EXPECT_EQ(s.read("leaflet.jpg"), "new scan");
    EXPECT_FALSE(s.exists("petale.jpg"));
    EXPECT_EQ(elsewhere.read("mon scan.jpg"), "new scan");
    ASSERT_EQ(dialogs.openSpecs.size(), 1);
    EXPECT_EQ(dialogs.openSpecs[0].filter, "Image JPEG (*.jpg *.jpeg)");
    EXPECT_TRUE(dialogs.openSpecs[0].initialDir.isEmpty());
    EXPECT_TRUE(dialogs.openSpecs[0].preview);
}

// With no answer queued, the scripted dialog returns an empty path, which the flow takes as a
// cancel. Clearing the working files before asking would lose petale.jpg here.
TEST_F(SinglePetalFlowTest, CancellingTheScanDialogChangesNothing) {
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    EXPECT_TRUE(flow.ouvrirScan().isEmpty());
    EXPECT_EQ(s.read("leaflet.jpg"), "old leaflet.jpg");
    EXPECT_EQ(s.read("petale.jpg"), "p");
}

// Choosing one of the program folder's own working files must not destroy it.
struct OwnFileCase {
    // `chosen` is the file picked in the dialog and `target` the working file it is copied to.
    // They are the same file in scanLeaflet and petalPetale, where replacing the target by
    // deleting it first would delete the source.
    const char* name;
    bool scan;  // the scan dialog, else the petal dialog
    const char* chosen;
    const char* target;
};
using OwnWorkingFile = SinglePetalFlowCases<OwnFileCase>;
// The chosen file is written after activation, which would otherwise have removed petale.jpg or
// longueur_largeur.jpg. Both the source and the target must hold its bytes at the end, whatever
// the step normally clears.
TEST_P(OwnWorkingFile, SurvivesAndIsCopied) {
    const OwnFileCase& c = GetParam();
    flow.activer(s.dir());
    ASSERT_TRUE(s.write(c.chosen, "precious"));
    dialogs.openAnswers << s.path(c.chosen);
    const QString shown = c.scan ? flow.ouvrirScan() : flow.choisirPetale();
    EXPECT_EQ(shown, s.path(c.chosen));
    EXPECT_EQ(s.read(c.chosen), "precious");
    EXPECT_EQ(s.read(c.target), "precious");
}
// In scanPetale, opening a scan would normally delete petale.jpg, but here that file is the scan:
// it must reach leaflet.jpg and still exist afterwards. petalMeasureImage is the same conflict
// with the old measurement picture, which choosing a petal normally clears.
INSTANTIATE_TEST_SUITE_P(Cases, OwnWorkingFile,
                         ::testing::Values(OwnFileCase{"scanLeaflet", true, "leaflet.jpg", "leaflet.jpg"},
                                           OwnFileCase{"scanPetale", true, "petale.jpg", "leaflet.jpg"},
                                           OwnFileCase{"scanMeasureImage", true, "longueur_largeur.jpg", "leaflet.jpg"},
                                           OwnFileCase{"petalPetale", false, "petale.jpg", "petale.jpg"},
                                           OwnFileCase{"petalMeasureImage", false, "longueur_largeur.jpg",
                                                       "petale.jpg"}),
                         [](const auto& i) { return std::string(i.param.name); });

// The cutter is requested by its command name alone, unlike the measuring tool, which is requested
// by its path in the program folder. A cut without warnings shows no message, so the only one
// expected comes from verifierPetale, which fails because the cut removed petale.jpg.
TEST_F(SinglePetalFlowTest, CuttingRemovesThePetalAndRunsTheCutterByBareName) {
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    flow.decouper();
    EXPECT_FALSE(s.exists("petale.jpg"));
    ASSERT_EQ(runner.requests.size(), 1);
    EXPECT_EQ(runner.requests[0].program, kCommandeSectorin);
    EXPECT_TRUE(runner.requests[0].arguments.isEmpty());
    EXPECT_FALSE(runner.requests[0].hideWindow);
    // A petal has to be chosen again after every cut.
    EXPECT_FALSE(flow.verifierPetale());
    EXPECT_EQ(dialogs.messages, QStringList{"Erreur ! Veuillez choisir un pétale !"});
}

// The three answers are a cancel, a petal and another cancel. Even the first petal dialog, which
// is cancelled, starts in PETALES, and so does the scan dialog afterwards, because no settings are
// attached to remember a scan folder.
TEST_F(SinglePetalFlowTest, ChoosingAPetalStartsInPetalesFromThenOn) {
    flow.activer(s.dir());
    dialogs.openAnswers << QString() << s.path("PETALES/scan_1.jpg") << QString();
    EXPECT_TRUE(flow.choisirPetale().isEmpty());
    EXPECT_EQ(flow.choisirPetale(), s.path("PETALES/scan_1.jpg"));
    EXPECT_EQ(s.read("petale.jpg"), "old PETALES/scan_1.jpg");
    EXPECT_TRUE(s.exists("leaflet.jpg"));
    EXPECT_TRUE(flow.ouvrirScan().isEmpty());
    ASSERT_EQ(dialogs.openSpecs.size(), 3);
    for (const FileDialogOptions& options : dialogs.openSpecs) EXPECT_EQ(options.initialDir, s.path("PETALES"));
}

// Both files are written after activation, which would have removed them itself and let this test
// pass for the wrong reason.
TEST_F(SinglePetalFlowTest, ChoosingAPetalClearsTheOldMeasurement) {
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("longueur_largeur.jpg", "m"));
    ASSERT_TRUE(s.write("results.csv", "r"));
    dialogs.openAnswers << s.path("PETALES/scan_0.jpg");
    flow.choisirPetale();
    EXPECT_FALSE(s.exists("longueur_largeur.jpg"));
    EXPECT_FALSE(s.exists("results.csv"));
}

// The effect stands for the tool's work: without a results.csv written during the run, the
// measurement would not count as successful. The picture's name is returned although nothing
// writes longueur_largeur.jpg here, so success rests on the status and results.csv and not on the
// picture.
TEST_F(SinglePetalFlowTest, MeasuringRunsTheToolByItsPathWithoutArgument) {
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    ASSERT_TRUE(flow.verifierPetale());
    runner.effect = [this](const RunRequest&) { s.write("results.csv", "r\r\nv\r\n"); };
    const BilanMesure bilan = flow.mesurer();
    EXPECT_TRUE(bilan.reussi);
    EXPECT_EQ(bilan.image, "longueur_largeur.jpg");
    ASSERT_EQ(runner.requests.size(), 1);
    EXPECT_EQ(runner.requests[0].program, s.path("petales"));
    EXPECT_TRUE(runner.requests[0].arguments.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Answers are used in the order of the calls. The second names a file that already exists, which
// has to be overwritten, and the third download takes the picture that activation left in place.
TEST_F(SinglePetalFlowTest, DownloadsCopyTheWorkingFilesWithTheirFilters) {
    Scratch out;
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("longueur_largeur.jpg", "measures"));
    ASSERT_TRUE(s.write("results.csv", "csv"));
    ASSERT_TRUE(out.write("existing.csv", "to be replaced"));
    dialogs.saveAnswers << out.path("m.jpg") << out.path("existing.csv") << out.path("o.jpg");
    flow.telechargerImageMesures();
    flow.telechargerCsv();
    flow.telechargerImageOnglet();
    EXPECT_EQ(out.read("m.jpg"), "measures");
    EXPECT_EQ(out.read("existing.csv"), "csv");
    EXPECT_EQ(out.read("o.jpg"), "old IMAGE_overlapped_onglet.jpg");
    ASSERT_EQ(dialogs.saveSpecs.size(), 3);
    EXPECT_EQ(dialogs.saveSpecs[0].filter, "Image JPEG (*.jpg *.jpeg)");
    EXPECT_EQ(dialogs.saveSpecs[0].defaultSuffix, "jpg");
    EXPECT_EQ(dialogs.saveSpecs[1].filter, "Fichier CSV (*.csv)");
    EXPECT_EQ(dialogs.saveSpecs[1].defaultSuffix, "csv");
    EXPECT_EQ(dialogs.saveSpecs[2].defaultSuffix, "jpg");
}

// The first download gets a destination but has no source, and the second is cancelled. A missing
// source stays silent, unlike a target that cannot be written, which the CopyFailure cases expect
// to be reported.
TEST_F(SinglePetalFlowTest, DownloadWithoutSourceOrCancelledWritesNothingAndSaysNothing) {
    Scratch out;
    flow.activer(s.dir());  // removes results.csv
    dialogs.saveAnswers << out.path("r.csv") << QString();
    flow.telechargerCsv();
    flow.telechargerImageMesures();
    EXPECT_TRUE(QDir(out.dir()).isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A working file or a download that cannot be written is said, never left stale in silence.
struct CopyFailCase {
    // `step` picks the call under test and `blocked` the working file made impossible to replace.
    // The download fails for another reason, a destination folder that does not exist, so its
    // `blocked` is only a harmless name.
    const char* name;
    int step;  // 0 scan, 1 petal, 2 download of results.csv
    const char* blocked;
};
using CopyFailure = SinglePetalFlowCases<CopyFailCase>;
TEST_P(CopyFailure, IsReportedNamingTheTarget) {
    const CopyFailCase& c = GetParam();
    Scratch out;
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("results.csv", "r"));
    // A folder standing where the working file goes: no copy can replace it.
    QFile::remove(s.path(c.blocked));
    // write() creates the parent folders, so this turns the blocked name into a folder. The old
    // file has to be gone first, since no folder can be made under the name of an existing file,
    // and the file inside keeps the folder from being removed as an empty one.
    ASSERT_TRUE(s.write(QString(c.blocked) + "/inside", "x"));
    dialogs.openAnswers << s.path("PETALES/scan_0.jpg");
    dialogs.saveAnswers << out.path("absent/r.csv");
    if (c.step == 0) {
        // The chosen path is still returned when the copy fails; the message alone tells of the
        // failure.
        EXPECT_EQ(flow.ouvrirScan(), s.path("PETALES/scan_0.jpg"));
    } else if (c.step == 1) {
        EXPECT_EQ(flow.choisirPetale(), s.path("PETALES/scan_0.jpg"));
    } else {
        flow.telechargerCsv();
    }
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString target = c.step == 2 ? out.path("absent/r.csv") : s.path(c.blocked);
    EXPECT_TRUE(dialogs.messages[0].contains(target)) << dialogs.messages[0].toStdString();
}
INSTANTIATE_TEST_SUITE_P(Cases, CopyFailure,
                         ::testing::Values(CopyFailCase{"scan", 0, "leaflet.jpg"},
                                           CopyFailCase{"petal", 1, "petale.jpg"},
                                           CopyFailCase{"download", 2, "unused"}),
                         [](const auto& i) { return std::string(i.param.name); });

// petale.jpg is written after decouper, which removes it. Each failed start gives one message
// naming the program as it was requested: the cutter by its bare name, the measuring tool by its
// full path.
TEST_F(SinglePetalFlowTest, AToolThatCannotBeStartedIsSaid) {
    runner.startFails = true;
    flow.activer(s.dir());
    flow.decouper();
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    EXPECT_FALSE(flow.mesurer().lance);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].contains("« Sectorin »")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[1].contains(s.path("petales"))) << dialogs.messages[1].toStdString();
}

// Only a results.csv of this run, from a tool that ended with status 0, is a measurement.
struct JudgeCase {
    // `status`, `errors` and `leavesResults` describe what the tool does; `reussi` and `raison`
    // are the judgement expected from mesurer.
    const char* name;
    int status;
    const char* errors;  // lines on standard error, "|" between them
    bool leavesResults;
    bool reussi;
    const char* raison;
};
using MeasurementJudged = SinglePetalFlowCases<JudgeCase>;
// Both old files are written after activation so that only mesurer can remove them. The picture
// must be gone in every case, because the effect never writes one, and results.csv may exist
// afterwards only when this run wrote it.
TEST_P(MeasurementJudged, ByStatusAndFreshResults) {
    const JudgeCase& c = GetParam();
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    // Left by an earlier measurement of the same petal: must not pass for this run's.
    ASSERT_TRUE(s.write("results.csv", "old\r\nold\r\n"));
    ASSERT_TRUE(s.write("longueur_largeur.jpg", "old"));
    runner.exitCode = c.status;
    // Empty parts are dropped, so the "||" ending the noClaw text adds no lines: the runner
    // reports "Attention : x" and then the claw message. The reason expected is the second line,
    // since a warning is not a cause.
    runner.errorLines = QString(c.errors).split('|', Qt::SkipEmptyParts);
    runner.effect = [&](const RunRequest&) {
        if (c.leavesResults) s.write("results.csv", "new\r\nnew\r\n");
    };
    const BilanMesure bilan = flow.mesurer();
    EXPECT_TRUE(bilan.lance);
    EXPECT_EQ(bilan.reussi, c.reussi);
    EXPECT_EQ(bilan.raison, c.raison);
    EXPECT_EQ(bilan.image.isEmpty(), !c.reussi);
    EXPECT_FALSE(s.exists("longueur_largeur.jpg"));
    EXPECT_EQ(s.exists("results.csv"), c.leavesResults);
}
// statusWithResults shows that fresh results do not outweigh a status other than 0, and they stay
// on disk. nothingLeft is the reverse, status 0 without results.csv: a failure as well, with an
// empty reason because the tool printed nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MeasurementJudged,
                         ::testing::Values(JudgeCase{"success", 0, "", true, true, ""},
                                           JudgeCase{"noClaw", 1, "Attention : x|no claw found: neither end narrows||",
                                                     false, false, "no claw found: neither end narrows"},
                                           JudgeCase{"statusWithResults", 3, "cannot write cnt.jpg", true, false,
                                                     "cannot write cnt.jpg"},
                                           JudgeCase{"nothingLeft", 0, "", false, false, ""}),
                         [](const auto& i) { return std::string(i.param.name); });

// A point is passed as "x,y", and the two ends of the claw cut are joined into one argument, so
// {60, 700} and {181, 702} become "60,700,181,702". The outcome is ignored because the runner
// writes no results here.
TEST_F(SinglePetalFlowTest, ReMeasuringPassesTheCorrectedPoints) {
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("petale.jpg", "p"));
    const PointsCorrection points{{120, 30}, {118, 900}, {{60, 700}, {181, 702}}};
    (void)flow.remesurer(points);
    ASSERT_EQ(runner.requests.size(), 1);
    EXPECT_EQ(runner.requests[0].program, s.path("petales"));
    EXPECT_EQ(runner.requests[0].arguments, (QStringList{"--apex", "120,30", "--base", "118,900", "--claw-cut",
                                                         "60,700,181,702", "--reuse-segmentation"}));
}

// The earlier crops of the scan are the files named "leaflet.jpg_", digits, ".jpg". Each name in
// `gardes` misses that pattern in one respect, such as a letter for the number, another scan's
// name, an extra suffix or a capital, and must survive the cut.
TEST_F(SinglePetalFlowTest, CuttingRemovesOnlyTheEarlierCropsOfTheScanAndCountsTheNewOnes) {
    flow.activer(s.dir());
    const char* gardes[] = {"PETALES/leaflet.jpg_x.jpg", "PETALES/autre scan.jpg_0.jpg", "PETALES/mon petale.jpg",
                            "PETALES/leaflet.jpg_3.jpg.bak", "PETALES/Leaflet.jpg_1.jpg"};
    for (const char* f : gardes) ASSERT_TRUE(s.write(f, "keep"));
    for (const char* f : {"PETALES/leaflet.jpg_0.jpg", "PETALES/leaflet.jpg_11.jpg"}) ASSERT_TRUE(s.write(f, "old"));
    // Set inside the effect, at the moment the tool would run. Checking after the cut would prove
    // nothing for leaflet.jpg_0.jpg, which the new cut writes again.
    bool oldGoneBeforeCut = false;
    runner.errorLines = {"Attention : le fond n'est pas assez sombre", "something else"};
    runner.effect = [&](const RunRequest&) {
        oldGoneBeforeCut = !s.exists("PETALES/leaflet.jpg_11.jpg") && !s.exists("PETALES/leaflet.jpg_0.jpg");
        for (const char* f : {"PETALES/leaflet.jpg_0.jpg", "PETALES/leaflet.jpg_1.jpg"}) s.write(f, "new");
    };
    const BilanDecoupe bilan = flow.decouper();
    EXPECT_TRUE(oldGoneBeforeCut);
    EXPECT_TRUE(bilan.lance);
    // Only the two crops just written count, not the kept files nor the scan_0.jpg and scan_1.jpg
    // that Folder put in PETALES.
    EXPECT_EQ(bilan.petales, 2);
    // With status 0, a line that does not begin as a warning is left out.
    EXPECT_EQ(bilan.avertissements, QStringList{"Attention : le fond n'est pas assez sombre"});
    for (const char* f : gardes) EXPECT_EQ(s.read(f), "keep") << f;
    EXPECT_EQ(dialogs.messages.size(), 1);

    // A cut that could not write every crop says so after its warnings, with its reason in French.
    runner.exitCode = 1;
    runner.errorLines = {"Attention : le pétale leaflet.jpg_1.jpg touche le bord du scan",
                         "Cannot write the image: PETALES/leaflet.jpg_1.jpg", ""};
    const BilanDecoupe partiel = flow.decouper();
    EXPECT_EQ(
        partiel.avertissements,
        (QStringList{"Attention : le pétale leaflet.jpg_1.jpg touche le bord du scan",
                     "La découpe a échoué (statut 1) : Impossible d'écrire l'image : PETALES/leaflet.jpg_1.jpg"}));
    // The count runs over both cuts: each one shows a single message, however many lines it
    // gathers.
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(textePetalesDecoupes(5), "5 pétales découpés");
    EXPECT_EQ(textePetalesDecoupes(1), "1 pétale découpé");
    EXPECT_EQ(textePetalesDecoupes(0), "Aucun pétale découpé");
}

// The save dialogs start in the documents folder or the last download's folder, never in
// PETALES, and propose the petal's name with the download's suffix.
TEST_F(SinglePetalFlowTest, DownloadsStartOutsidePetalesWithThePetalsName) {
    // Every download opens its dialog, even that of results.csv, which does not exist here. The
    // first answer moves the starting folder to `out`; the third lies in PETALES, so the fourth
    // dialog falls back to the documents folder, or to the home folder where there is none.
    Scratch out;
    flow.activer(s.dir());
    ASSERT_TRUE(s.write("PETALES/leaflet.jpg_2.jpg", "petal"));
    dialogs.openAnswers << s.path("PETALES/leaflet.jpg_2.jpg");
    ASSERT_FALSE(flow.choisirPetale().isEmpty());
    ASSERT_TRUE(s.write("longueur_largeur.jpg", "m"));
    dialogs.saveAnswers << out.path("m.jpg") << out.path("r.csv") << s.path("PETALES/o.jpg") << QString();
    flow.telechargerImageMesures();
    flow.telechargerCsv();
    flow.telechargerImageOnglet();
    flow.telechargerImageMesures();
    ASSERT_EQ(dialogs.saveSpecs.size(), 4);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(dialogs.saveSpecs[0].initialDir, QFileInfo(documents).isDir() ? documents : QDir::homePath());
    EXPECT_EQ(dialogs.saveSpecs[1].initialDir, out.dir());
    EXPECT_EQ(dialogs.saveSpecs[2].initialDir, out.dir());
    EXPECT_EQ(dialogs.saveSpecs[3].initialDir, dialogs.saveSpecs[0].initialDir);  // not PETALES
    // Only the last suffix of the petal's name is dropped: leaflet.jpg_2.jpg gives leaflet.jpg_2,
    // to which "_mesures" or "_onglet" and the download's own suffix are added.
    EXPECT_EQ(dialogs.saveSpecs[0].initialFile, "leaflet.jpg_2_mesures.jpg");
    EXPECT_EQ(dialogs.saveSpecs[1].initialFile, "leaflet.jpg_2_mesures.csv");
    EXPECT_EQ(dialogs.saveSpecs[2].initialFile, "leaflet.jpg_2_onglet.jpg");
}

TEST_F(SinglePetalFlowTest, TheScanDialogRemembersTheFolderOfTheLastScan) {
    Scratch scans;
    ASSERT_TRUE(scans.write("lot 3/scan.jpg", "scan"));
    // The settings live in the scratch folder, so the test neither reads nor changes the user's
    // own.
    QSettings reglages(s.path("corolane.ini"), QSettings::IniFormat);
    flow.setReglages(&reglages);
    flow.activer(s.dir());
    dialogs.openAnswers << scans.path("lot 3/scan.jpg") << s.path("PETALES/scan_0.jpg") << QString();
    ASSERT_FALSE(flow.ouvrirScan().isEmpty());
    ASSERT_FALSE(flow.choisirPetale().isEmpty());

    // Another start of the program with the same settings.
    SinglePetalFlow again{runner, dialogs};
    again.setReglages(&reglages);
    again.activer(s.dir());
    EXPECT_TRUE(again.ouvrirScan().isEmpty());
    // Both flows share the same dialogs, so the second flow's only dialog is the third recorded.
    // It starts in the last scan's folder although a petal was chosen from PETALES after that
    // scan.
    ASSERT_EQ(dialogs.openSpecs.size(), 3);
    EXPECT_EQ(dialogs.openSpecs[1].initialDir, s.path("PETALES"));
    EXPECT_EQ(dialogs.openSpecs[2].initialDir, scans.path("lot 3"));
}

// corolane-batch with the real tools on a generated scan of three petals of known size.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include "petal_synth.h"
#include "petal_values.h"
#include "results_model.h"
#include "test_support.h"

namespace {
// A private program folder: the program folder's files copied (the batch clears PETALES and
// writes beside itself, so it must not share the build's folder with other tests).
bool copyProgramFolder(const QString& from, const QString& to) {
    // The PETALES folder is created empty because only the top-level files are copied below, not
    // subfolders.
    QDir().mkpath(to + "/PETALES");
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        if (!QFile::copy(f.filePath(), to + "/" + f.fileName())) return false;
        // The copied tools must remain executable for the batch to start them.
        QFile(to + "/" + f.fileName()).setPermissions(QFile(f.filePath()).permissions());
    }
    return true;
}

QStringList lines(const QByteArray& bytes) {
    QStringList l = decouperLignes(bytes);
    return l;
}
}  // namespace

// Runs the whole program as a separate process, then checks its console output, its files and
// finally the measured sizes against the geometry the scan was drawn from.
TEST(BatchEndToEnd, ThreePetalScanGivesTreeFileArchiveAndTrueWidths) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    ASSERT_FALSE(app.isEmpty());
    // A build without the helper tools skips the test rather than failing it.
    for (const char* helper : {"lance_semantic2.bat", "mmpose.exe"})
        if (!QFileInfo(app + "/" + helper).isExecutable()) GTEST_SKIP() << helper << " not in the program folder";

    QTemporaryDir tmp;
    const QString prog = tmp.path() + "/prog";
    ASSERT_TRUE(copyProgramFolder(app, prog));
    // A leftover crop that must not be measured: it would show up as a fourth PETALE folder and an
    // extra row.
    ecrireOctets(prog + "/PETALES/stale crop.jpg", "from an earlier scan");

    using namespace petal_synth;
    std::vector<PetalSpec> specs = {presetSpec(BladeShape::Elliptic), presetSpec(BladeShape::Obovate),
                                    presetSpec(BladeShape::Narrow)};
    // The widths are far enough apart for the 5 % tolerance used below: around 7, 5 and 3 mm the
    // accepted ranges do not overlap, so a width points to one petal.
    specs[0].widthMm = 7.0;
    specs[1].widthMm = 5.0;
    specs[2].widthMm = 3.0;
    for (auto& s : specs) s.bladeLengthMm = 9.0;
    const Scan scan = renderScan(specs, {0.0, 35.0, -60.0}, 3);
    QDir().mkpath(tmp.path() + "/start");
    ASSERT_TRUE(cv::imwrite((tmp.path() + "/start/trois pétales.jpg").toStdString(), scan.image));

    QProcess p;
    // The scan is given by a relative name from a folder other than the program's, so the name has
    // to be resolved from the start folder while the results are expected beside the program.
    p.setWorkingDirectory(tmp.path() + "/start");
    p.start(prog + "/corolane-batch", {"trois pétales.jpg"});
    // Allows four minutes for the real tools; a timeout gives false and ends the test.
    ASSERT_TRUE(p.waitForFinished(240000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    // Crop names count from 0 and petals from 1, hence _2 for petal 3.
    EXPECT_TRUE(err.contains(QStringLiteral("Pétale 3 / 3 : leaflet.jpg_2.jpg"))) << err.toStdString();
    EXPECT_EQ(lines(p.readAllStandardOutput()).size(), 118);

    const QString out = prog + "/RESULTATS_trois pétales";
    const QString res = out + "/RESULTATS";
    EXPECT_EQ(QDir(res).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"PETALE1", "PETALE2", "PETALE3"}));
    for (const char* f : {"results.csv", "IMAGE.jpg", "onglet.jpg", "longueur_largeur.jpg"})
        EXPECT_TRUE(QFileInfo::exists(res + "/PETALE2/" + f)) << f;
    EXPECT_TRUE(QFileInfo(out + "/resultats.zip").size() > 0);

    const QByteArray csv = lireOctets(res + "/resultats_complets.csv");
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = lines(csv);
    // Row 0 is the header, rows 1 to 3 are the petals, and the five statistics rows start with
    // Maximum at row 4.
    ASSERT_EQ(rows.size(), 3 + 6);

    // Each measured width and length belongs to one drawn petal.
    std::vector<bool> matched(3, false);
    double maxWidth = 0;
    for (int i = 1; i <= 3; ++i) {
        const QStringList f = rows.at(i).split(';');
        const auto width = lireNombre(f.value(1));
        const auto length = lireNombre(f.value(2));
        ASSERT_TRUE(width && length) << rows.at(i).toStdString();
        maxWidth = std::max(maxWidth, *width);
        bool found = false;
        for (int k = 0; k < 3; ++k) {
            const PetalTruth& t = scan.petals[k].truth;
            // For a true width of 5 mm the measured one must lie strictly between 4.75 and 5.25
            // mm, and the length, claw included, must fit the same petal.
            if (!matched[k] && std::fabs(*width - t.widthMm) < 0.05 * t.widthMm &&
                std::fabs(*length - t.lengthWithClawMm) < 0.05 * t.lengthWithClawMm) {
                // A drawn petal is used up once matched, so two rows cannot both claim it.
                matched[k] = found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << rows.at(i).toStdString();
    }
    // Compared with the largest width read from the rows, not with the drawn one, so this checks
    // the statistic separately from measuring accuracy.
    EXPECT_TRUE(rows.at(4).startsWith("Maximum;" + arrondit(maxWidth) + ";")) << rows.at(4).toStdString();
}

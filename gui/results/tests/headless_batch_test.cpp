/*
 * Tests HeadlessBatch with a fake runner in place of both external tools, inside a temporary
 * folder that acts as the program folder. FakeChain plays the cut by writing crop files itself and
 * passes measurements on to FakeMeasureRunner, while recording what was started and measured. The
 * tests compare those records, the progress lines and the files left on disk.
 */
#include "headless_batch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "child_process.h"
#include "fake_runner.h"
#include "test_support.h"

namespace {
// The cutting tool writes `crops` crops of leaflet.jpg; the measurement measures each of them.
class FakeChain : public ProcessRunner {
public:
    FakeChain(QString direxe, int crops) : m_direxe(direxe), m_crops(crops), m_measure(direxe) {}
    QStringList programs;
    QStringList measured;
    bool measureStartFails = false;  // as for a missing measurement tool
    // Any program other than the cutting command counts as a measurement. The name is recorded
    // first, so a start that fails is listed in `programs` but not in `measured`.
    bool runAndWait(const RunRequest& r) override {
        programs << QFileInfo(r.program).fileName();
        if (r.program == QLatin1String(kCommandeSectorin)) {
            // The file's exact bytes stand for a readable image. Other content returns true
            // without crops: the tool ran but cut nothing.
            if (lireOctets(m_direxe + "/leaflet.jpg") != "a readable scan") return true;
            for (int i = 0; i < m_crops; ++i)
                ecrireOctets(m_direxe + QStringLiteral("/PETALES/leaflet.jpg_%1.jpg").arg(i), "crop");
            return true;
        }
        if (measureStartFails) return false;
        const QString name = QFileInfo(r.arguments.value(0)).fileName();
        measured << name;
        // Every crop gets the same width, so the expected maximum is simply 12,50.
        m_measure.resultsCsv[name] = FakeMeasureRunner::csvWithWidth("12,5");
        return m_measure.runAndWait(r);
    }

private:
    QString m_direxe;
    int m_crops;
    FakeMeasureRunner m_measure;
};
}  // namespace

// The scan lies outside the program folder and has a space in its name; both the crop order and
// the final tree are checked.
TEST(HeadlessBatch, CutsMeasuresAndLeavesTreeAndArchiveInScanFolder) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    // Must not be measured: the list compared below holds only the three new crops.
    ecrireOctets(direxe + "/PETALES/oldscan.jpg_0.jpg", "crop of an earlier scan");
    ecrireOctets(direxe + "/elsewhere/my scan.jpg", "a readable scan");
    FakeChain chain(direxe, 3);
    HeadlessBatch batch(chain, direxe);
    QStringList progress;
    batch.onProgress = [&](const QString& l) { progress << l; };

    const ResultatScan r = batch.mesurerScan(direxe + "/elsewhere/my scan.jpg");
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    EXPECT_EQ(chain.measured, (QStringList{"leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "leaflet.jpg_2.jpg"}));
    EXPECT_EQ(chain.programs.first(), kCommandeSectorin);
    EXPECT_TRUE(progress.contains(QStringLiteral("Pétale 2 / 3 : leaflet.jpg_1.jpg")));
    EXPECT_EQ(r.dossier, direxe + "/RESULTATS_my scan");
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/RESULTATS/PETALE3/results.csv"));
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/RESULTATS/resultats_complets.csv"));
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/resultats.zip"));
    EXPECT_EQ(r.resume.size(), 118);
    EXPECT_EQ(r.resume.at(4), "Maximum : 12,50");
}

// The scans run one after another on the same chain, so the records add up: `programs` is checked
// while still empty, and the empty `measured` at the end covers all three.
TEST(HeadlessBatch, BadScansGiveMessagesNamingThem) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/garbage.jpg", "not an image");
    FakeChain chain(direxe, 2);
    HeadlessBatch batch(chain, direxe);

    const ResultatScan missing = batch.mesurerScan(direxe + "/missing.jpg");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.erreur.contains("missing.jpg"));
    EXPECT_TRUE(chain.programs.isEmpty());

    // The content is what FakeChain accepts, so the refusal cannot come from an unreadable image.
    ecrireOctets(direxe + "/PETALES/in petales.jpg", "a readable scan");
    const ResultatScan inPetales = batch.mesurerScan(direxe + "/PETALES/in petales.jpg");
    EXPECT_FALSE(inPetales.ok);
    EXPECT_TRUE(QFileInfo::exists(direxe + "/PETALES/in petales.jpg"));  // the user's file is kept

    const ResultatScan unreadable = batch.mesurerScan(direxe + "/garbage.jpg");
    EXPECT_FALSE(unreadable.ok);
    EXPECT_TRUE(unreadable.erreur.contains("garbage.jpg"));
    EXPECT_TRUE(chain.measured.isEmpty());
}

// The cut succeeds here and only the measurement fails to start, so the scan fails with two crops
// present.
TEST(HeadlessBatch, MeasurementToolThatCannotStartIsSaid) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/scan.jpg", "a readable scan");
    FakeChain chain(direxe, 2);
    chain.measureStartFails = true;
    HeadlessBatch batch(chain, direxe);
    QStringList progress;
    batch.onProgress = [&](const QString& l) { progress << l; };
    const ResultatScan r = batch.mesurerScan(direxe + "/scan.jpg");
    EXPECT_FALSE(r.ok);
    // Both petals meet the same failure, yet the tool's path may appear in just one progress line.
    EXPECT_EQ(progress.filter(direxe + "/petales").size(), 1) << progress.join("\n").toStdString();
}

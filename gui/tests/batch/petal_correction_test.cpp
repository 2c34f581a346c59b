// A correction of one petal of a finished batch: correction.json, and the filing that rewrites
// the batch's complete results in a copy of its folder swapped in at once.

#include "petal_correction.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>

#include "fake_runner.h"
#include "petal_values.h"
#include "results_zip.h"
#include "test_support.h"

namespace {

// Every file under `dir` (hidden ones too) by relative path, with its bytes.
QMap<QString, QByteArray> octets(const QString& dir) {
    return octetsSous(dir);
}

QByteArray entreeZip(const QString& zipPath, const char* name) {
    QByteArray out;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, nullptr);
    if (!z) return "<no archive>";
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out.resize(static_cast<int>(st.size));
        if (!f || zip_fread(f, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) out = "<unreadable>";
        if (f) zip_fclose(f);
    } else {
        out = "<no entry>";
    }
    zip_discard(z);
    return out;
}

// Pictures that say which values they were drawn from, so a rewrite is seen.
class FakePictures : public BatchPictures {
public:
    std::unique_ptr<ScanPictures> forScan(const QString& resultsDir) override {
        struct Scan : ScanPictures {
            QString dir;
            void petalFiled(int, const QString&) override {}
            QStringList draw(const ResultsModel& model, const BilanBatch&, PreparationZip*,
                             const SurFilApplication&) override {
                ecrireOctets(dir + "/planche.jpg", model.rc.join('\n').toUtf8());
                return {};
            }
        };
        auto s = std::make_unique<Scan>();
        s->dir = resultsDir;
        return s;
    }
};

QByteArray csv(const char* largeur) { return FakeMeasureRunner::csvWithWidth(largeur); }

// A finished batch of three petals as corolane-batch leaves it: RESULTATS_scan holding
// RESULTATS (the second petal without values) and resultats.zip.
struct LotTermine {
    explicit LotTermine(bool avecArchive = true) {
        lot = tmp.filePath(avecArchive ? "RESULTATS_scan" : "RESULTATS");
        res = avecArchive ? lot + "/RESULTATS" : lot;
        for (int n = 1; n <= 3; ++n) {
            const QString d = res + QStringLiteral("/PETALE%1/").arg(n);
            ecrireOctets(d + "IMAGE.jpg", "image " + QByteArray::number(n));
            ecrireOctets(d + "longueur_largeur.jpg", "mesures " + QByteArray::number(n));
        }
        ecrireOctets(res + "/PETALE1/results.csv", csv("4"));
        ecrireOctets(res + "/PETALE3/results.csv", csv("6"));
        recalculerResultats(model, res, 3);
        model.raisons.insert(2, "no claw");
        FakePictures().forScan(res)->draw(model, {}, nullptr);
        QString erreur;
        if (avecArchive) EXPECT_TRUE(creerArchiveZip(res, lot + "/resultats.zip", &erreur));
        travail = tmp.filePath("travail");
        ecrireOctets(travail + "/results.csv", csv("8"));
        ecrireOctets(travail + "/" + tool_protocol::kPetalImage, "image corrigee");
        ecrireOctets(travail + "/" + tool_protocol::kClawOverlay, "onglet corrige");
        ecrireOctets(travail + "/longueur_largeur.jpg", "mesures corrigees");
    }
    QTemporaryDir tmp;
    QString lot, res, travail;
    ResultsModel model;
    FakePictures pictures;
    CorrectionPetale correction{QPoint(12, 340), QPoint(15, 20), QLine(0, 60, 40, 62),
                                QDateTime(QDate(2026, 5, 4), QTime(9, 12, 30), Qt::UTC)};
};

}  // namespace

TEST(PetalCorrection, JsonHasTheAgreedFormatAndReadsBack) {
    CorrectionPetale c{QPoint(12, 340), QPoint(15, 20), QLine(0, 60, 40, 62),
                       QDateTime(QDate(2026, 5, 4), QTime(9, 12, 30), Qt::UTC)};
    EXPECT_EQ(texteCorrection(c),
              "{\"apex\":[12,340],\"base\":[15,20],\"claw_cut\":[0,60,40,62],\"date\":\"2026-05-04T09:12:30Z\"}\n");
    const auto lu = lireTexteCorrection(texteCorrection(c));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->apex, c.apex);
    EXPECT_EQ(lu->ligneOnglet, c.ligneOnglet);
    EXPECT_EQ(lu->date, c.date);

    // A local time is written in UTC; without a claw cut the key is absent.
    c.ligneOnglet.reset();
    c.date = QDateTime(QDate(2026, 5, 4), QTime(11, 12, 30), QTimeZone(2 * 3600));
    EXPECT_EQ(texteCorrection(c), "{\"apex\":[12,340],\"base\":[15,20],\"date\":\"2026-05-04T09:12:30Z\"}\n");
    EXPECT_FALSE(lireTexteCorrection(texteCorrection(c))->ligneOnglet);

    for (const char* pasUneCorrection : {"", "[]", "{\"apex\":[1,2]}", "{\"apex\":[1,2],\"base\":[3]}",
                                         "{\"apex\":[1.5,2],\"base\":[3,4]}", "{\"apex\":[\"1\",2],\"base\":[3,4]}"})
        EXPECT_FALSE(lireTexteCorrection(pasUneCorrection)) << pasUneCorrection;
}

// Only the corrected petal's folder changes among the petals'; the complete results, the
// pictures and the archive are rewritten, and the archive carries the correction.
TEST(PetalCorrection, ChangesOnlyThatPetalsFolderAndRewritesTheBatch) {
    LotTermine l;
    const QMap<QString, QByteArray> avant = octets(l.lot);
    const BilanCorrectionLot r = corrigerPetaleDuLot(l.pictures, l.model, l.travail, l.lot, 2, l.correction);
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    EXPECT_EQ(r.bilan.nombreMesures, 3);

    const QMap<QString, QByteArray> apres = octets(l.lot);
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        if (!it.key().startsWith("RESULTATS/PETALE2/") && !it.key().startsWith("RESULTATS/planche") &&
            it.key() != "RESULTATS/resultats_complets.csv" && it.key() != "resultats.zip")
            EXPECT_EQ(apres.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(apres.value("RESULTATS/PETALE2/results.csv"), csv("8"));
    EXPECT_EQ(apres.value("RESULTATS/PETALE2/longueur_largeur.jpg"), "mesures corrigees");
    EXPECT_EQ(apres.value("RESULTATS/PETALE2/correction.json"), texteCorrection(l.correction));

    const QStringList lignes = decouperLignes(apres.value("RESULTATS/resultats_complets.csv"));
    ASSERT_EQ(lignes.size(), 3 + 6);
    EXPECT_TRUE(lignes.at(2).startsWith("2;8;")) << lignes.at(2).toStdString();
    EXPECT_TRUE(lignes.at(4).startsWith("Maximum;8,00;")) << lignes.at(4).toStdString();
    EXPECT_EQ(l.model.rc, lignes);
    EXPECT_TRUE(apres.value("RESULTATS/planche.jpg").contains("2;8;"));
    EXPECT_EQ(entreeZip(l.lot + "/resultats.zip", "PETALE2/correction.json"), texteCorrection(l.correction));
    EXPECT_EQ(entreeZip(l.lot + "/resultats.zip", "resultats_complets.csv"),
              apres.value("RESULTATS/resultats_complets.csv"));
    EXPECT_EQ(entreeZip(l.lot + "/resultats.zip", "planche.jpg"), apres.value("RESULTATS/planche.jpg"));
    // Nothing is left beside the folder but the folder itself.
    EXPECT_EQ(QDir(l.tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"RESULTATS_scan", "travail"}));
    EXPECT_EQ(textePetalesCorriges(l.res), "Pétale corrigé : PETALE2");

    // A further correction starts from the same folder and replaces the earlier one.
    l.correction.apex = QPoint(14, 300);
    ecrireOctets(l.travail + "/results.csv", csv("7"));
    ASSERT_TRUE(corrigerPetaleDuLot(l.pictures, l.model, l.travail, l.lot, 2, l.correction).ok);
    EXPECT_EQ(lireCorrection(l.res, 2)->apex, QPoint(14, 300));
    EXPECT_TRUE(l.model.rc.at(2).startsWith("2;7;"));
}

// The window's result tree (no RESULTATS inside, no archive) is corrected in place the same way.
TEST(PetalCorrection, WindowsResultTreeHasNoArchiveToWrite) {
    LotTermine l(false);
    const BilanCorrectionLot r = corrigerPetaleDuLot(l.pictures, l.model, l.travail, l.lot, 3, l.correction);
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    EXPECT_EQ(lireOctets(l.res + "/PETALE3/correction.json"), texteCorrection(l.correction));
    EXPECT_FALSE(QFileInfo::exists(l.lot + "/resultats.zip"));
    EXPECT_TRUE(l.model.rc.at(2).startsWith("3;8;"));
}

// A measurement without values, or a petal the batch does not have: every byte stays, the
// model too.
TEST(PetalCorrection, FailureLeavesEveryByte) {
    struct Cas {
        const char* nom;
        int n;
        bool sansValeurs;
    };
    for (const Cas& c : {Cas{"no values", 2, true}, Cas{"petal 0", 0, false}, Cas{"petal 4", 4, false}}) {
        LotTermine l;
        if (c.sansValeurs) ecrireOctets(l.travail + "/results.csv", "\"Largeur (mm) : \";;\r\n");
        const QMap<QString, QByteArray> avant = octets(l.lot);
        const QStringList rc = l.model.rc;
        const BilanCorrectionLot r = corrigerPetaleDuLot(l.pictures, l.model, l.travail, l.lot, c.n, l.correction);
        EXPECT_FALSE(r.ok) << c.nom;
        EXPECT_FALSE(r.erreur.isEmpty()) << c.nom;
        EXPECT_EQ(octets(l.lot), avant) << c.nom;
        EXPECT_EQ(l.model.rc, rc) << c.nom;
        EXPECT_EQ(QDir(l.tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
            << c.nom;
    }
}

// corolane-batch --correct's measurement: the filed image with the points, in a folder of its own.
TEST(PetalCorrection, RemeasureRunsTheToolWithThePointsOnTheFiledImage) {
    LotTermine l;
    FakeMeasureRunner runner;
    runner.resultsCsv.insert("PETALE2.jpg", csv("9"));
    const BilanCorrectionLot r =
        remesurerPetaleDuLot(runner, "/prog", l.pictures, l.model, l.lot, 2, l.correction, l.tmp.path());
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    ASSERT_EQ(runner.requests.size(), 1);
    const RunRequest& q = runner.requests.first();
    EXPECT_EQ(q.program, "/prog/petales");
    EXPECT_EQ(q.arguments.mid(0, 6), (QStringList{"--apex", "12,340", "--base", "15,20", "--claw-cut", "0,60,40,62"}));
    EXPECT_EQ(QFileInfo(q.arguments.last()).fileName(), "PETALE2.jpg");
    EXPECT_FALSE(q.workingDirectory.startsWith(l.lot));
    EXPECT_TRUE(l.model.rc.at(2).startsWith("2;9;"));
    EXPECT_FALSE(QFileInfo::exists(q.workingDirectory));

    // The tool leaves nothing (it refused the points): nothing changes, and the cause is kept, not
    // the line that followed from it.
    FakeMeasureRunner refus;
    refus.errors.insert("PETALE1.jpg", "Options --apex and --base: the apex and the base are too close\n"
                                       "petales: nothing was measured");
    const QMap<QString, QByteArray> avant = octets(l.lot);
    const BilanCorrectionLot echec =
        remesurerPetaleDuLot(refus, "/prog", l.pictures, l.model, l.lot, 1, l.correction, l.tmp.path());
    EXPECT_FALSE(echec.ok);
    EXPECT_TRUE(echec.raison.startsWith("Options --apex and --base")) << echec.raison.toStdString();
    EXPECT_EQ(octets(l.lot), avant);
}

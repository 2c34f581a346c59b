/*
 * Checks the correction of one petal in a finished batch, using small text files in place of
 * images. Lot builds the result folder and its model; a test then writes corrected files into the
 * work folder, calls appliquerCorrection and compares the result folder, the returned summary and
 * the model with what was there before. Petal numbers count from 1, while list positions count
 * from 0.
 */
#include "batch_correction.h"
#include "tool_protocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray lire(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Returns void because ASSERT_TRUE leaves the function with a plain return; the caller carries on
// after a failure.
void ecrire(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// The third value is fixed: resultats("4", "10") gives the value line "4";"10";"5";; under the
// header.
QByteArray resultats(const char* largeur, const char* longueur) {
    return QByteArray("\"Largeur (mm) : \";\"Longueur (mm): \";\"Longueur sans onglet (mm): \";;\r\n\"") + largeur +
           "\";\"" + longueur + "\";\"5\";;\r\n";
}

// A finished batch of three petals; the second left no values.
struct Lot {
    Lot() {
        res = dir.filePath("RESULTATS");
        travail = dir.filePath("travail");
        for (int n = 1; n <= 3; ++n) {
            const QString d = res + QStringLiteral("/PETALE%1/").arg(n);
            // Crop names count from 0 and folders from 1: PETALE2 goes with leaflet.jpg_1.jpg.
            // Only the path is recorded; no crop is written.
            model.petales << dir.filePath(QStringLiteral("PETALES/leaflet.jpg_%1.jpg").arg(n - 1));
            ecrire(d + "IMAGE.jpg", "image " + QByteArray::number(n));
            ecrire(d + "longueur_largeur.jpg", "mesures " + QByteArray::number(n));
            ecrire(d + "onglet.jpg", "onglet " + QByteArray::number(n));
        }
        ecrire(res + "/PETALE1/results.csv", resultats("4", "10"));
        ecrire(res + "/PETALE3/results.csv", resultats("6", "12"));
        // Must come after the results.csv files are written, since the model and the complete
        // results start from them.
        recalculerResultats(model, res, 3);
    }
    QTemporaryDir dir;
    // The work folder does not exist until a test writes its first file there.
    QString res, travail;
    ResultsModel model;
};

}  // namespace

TEST(BatchCorrection, ListsEveryPetalWithItsValuesOrSansValeurs) {
    Lot lot;
    const QList<PetaleDuLot> liste = petalesACorriger(lot.model, lot.res);
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[0].numero, 1);
    EXPECT_EQ(resumePetale(liste[0]), "Largeur 4 mm, longueur 10 mm, sans onglet 5 mm");
    EXPECT_EQ(resumePetale(liste[1]), "sans valeurs");
    // A petal without values still gets its image path, so it can be shown for correction.
    EXPECT_EQ(liste[1].image, lot.res + "/PETALE2/longueur_largeur.jpg");
    EXPECT_EQ(liste[2].crop, lot.model.petales[2]);
}

// Only the corrected petal's files, its line and the statistics change; the other petals'
// files and lines stay byte for byte.
TEST(BatchCorrection, ReplacesOnlyThatPetalsFilesAndComputesTheResultsAgain) {
    Lot lot;
    const QByteArray avant = lire(lot.res + "/resultats_complets.csv");
    QList<QByteArray> autres;
    for (const char* f : {"PETALE1/results.csv", "PETALE1/IMAGE.jpg", "PETALE3/results.csv", "PETALE3/onglet.jpg"})
        autres << lire(lot.res + "/" + f);
    ecrire(lot.travail + "/results.csv", resultats("8", "14"));
    // The work folder uses the tool's file names; the claw overlay is expected under the name
    // onglet.jpg in the petal's folder.
    ecrire(lot.travail + "/" + tool_protocol::kPetalImage, "image corrigee");
    ecrire(lot.travail + "/" + tool_protocol::kClawOverlay, "onglet corrige");
    ecrire(lot.travail + "/longueur_largeur.jpg", "mesures corrigees");

    const BilanBatch bilan = appliquerCorrection(lot.model, lot.travail, lot.res, 2);
    EXPECT_TRUE(bilan.ecrit);
    // Two petals had values before; the corrected one makes three.
    EXPECT_EQ(bilan.nombreMesures, 3);
    EXPECT_EQ(lire(lot.res + "/PETALE2/results.csv"), resultats("8", "14"));
    EXPECT_EQ(lire(lot.res + "/PETALE2/onglet.jpg"), "onglet corrige");
    EXPECT_EQ(lire(lot.res + "/PETALE2/longueur_largeur.jpg"), "mesures corrigees");
    int i = 0;
    for (const char* f : {"PETALE1/results.csv", "PETALE1/IMAGE.jpg", "PETALE3/results.csv", "PETALE3/onglet.jpg"})
        EXPECT_EQ(lire(lot.res + "/" + f), autres[i++]) << f;

    // Splitting leaves an empty last piece after a final line end, in both lists alike, so the
    // sizes still differ by just the new line.
    const QList<QByteArray> lignesAvant = avant.split('\n');
    const QList<QByteArray> lignes = lire(lot.res + "/resultats_complets.csv").split('\n');
    ASSERT_EQ(lignes.size(), lignesAvant.size() + 1);  // petal 2 now has a line
    EXPECT_EQ(lignes[0], lignesAvant[0]);
    EXPECT_EQ(lignes[1], lignesAvant[1]);  // petal 1
    EXPECT_TRUE(lignes[2].startsWith("2;8;14;5;")) << lignes[2].toStdString();
    EXPECT_EQ(lignes[3], lignesAvant[2]);  // petal 3
    // Widths 4, 8 and 6: maximum 8, mean 6.
    EXPECT_TRUE(lignes[4].startsWith("Maximum;8,00;14,00;")) << lignes[4].toStdString();
    // Lengths 10, 14 and 12 give the maximum 14 checked above and the mean 36 / 3 = 12.
    EXPECT_TRUE(lignes[6].startsWith("Moyenne;6,00;12,00;")) << lignes[6].toStdString();
    EXPECT_EQ(lot.model.petales_.size(), 3);
    // The model passed in is updated as well: index 1 is petal 2, and its first measure is the
    // width.
    EXPECT_DOUBLE_EQ(lot.model.petales_[1].mesures[0].nombre, 8.0);
}

// The contact sheet drawn again after a correction still says why the others have no values.
TEST(BatchCorrection, OtherPetalsWithoutValuesKeepTheBatchsReason) {
    Lot lot;
    QFile::remove(lot.res + "/PETALE3/results.csv");
    // Leaves petal 1 alone with values, so petals 2 and 3 both need a reason.
    recalculerResultats(lot.model, lot.res, 3);
    lot.model.raisons = {{2, "no claw found"}, {3, "no petal found"}};
    ecrire(lot.travail + "/results.csv", resultats("8", "14"));

    const BilanBatch bilan = appliquerCorrection(lot.model, lot.travail, lot.res, 2);
    // Petal 2 gains values and drops out of the list along with its reason; petal 3 must keep its
    // own, found by petal number.
    ASSERT_EQ(bilan.sansValeurs.size(), 1);
    EXPECT_EQ(bilan.sansValeurs.first().numero, 3);
    EXPECT_EQ(bilan.sansValeurs.first().raison, "no petal found");
}

/*
 * Stores a petal's corrected points as JSON and files a new measurement of that petal into a
 * finished batch. remesurerPetaleDuLot copies the petal's image to a temporary folder, runs the
 * measurement tool on it and hands the folder to corrigerPetaleDuLot. That function copies the
 * batch into a staged folder, files the petal there, recalculates the results, redraws the
 * pictures, updates provenance and archive, and commits last. A return on error before the commit
 * leaves the caller's model as it was, since the work is done on a copy of it.
 */
#include "petal_correction.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "child_process.h"
#include "file_ops.h"
#include "process_runner.h"
#include "provenance.h"
#include "tool_protocol.h"
#include "tool_reasons.h"
#include "petal_values.h"
#include "results_zip.h"
#include "staged_folder.h"

namespace {
QJsonArray nombres(std::initializer_list<int> v) {
    QJsonArray a;
    for (int x : v) a.append(x);
    return a;
}

// Integers only: a coordinate of 12.5 or "12" is no pixel the tool was given.
bool lireEntiers(const QJsonValue& v, int count, int* out) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != count) return false;
    for (int i = 0; i < count; ++i) {
        const double d = a.at(i).toDouble(0.5);
        if (!a.at(i).isDouble() || d != static_cast<double>(static_cast<int>(d))) return false;
        out[i] = static_cast<int>(d);
    }
    return true;
}

QString point(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

// Every file of `from` copied under `to` with its modification time, so the archive's entries
// deflated before for the unchanged files still count.
bool copierArbre(const QString& from, const QString& to, QString* erreur) {
    // Hidden and system files are listed as well: the copy is to replace the folder, so a file
    // left out here would be lost.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString cible = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // QFile::copy refuses to write over an existing file, so the target has to go first.
        QFile(cible).remove();
        if (!QDir().mkpath(QFileInfo(cible).absolutePath()) || !QFile::copy(source, cible)) {
            *erreur = QCoreApplication::translate("PetalCorrection", "impossible de copier %1").arg(QDir::toNativeSeparators(source));
            return false;
        }
        QFile copie(cible);
        // ReadWrite keeps the content just copied, where WriteOnly alone would empty the file. A
        // copy that cannot be opened merely keeps its new time; that is not treated as a failure.
        if (copie.open(QIODevice::ReadWrite))
            copie.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}
}  // namespace

QByteArray texteCorrection(const CorrectionPetale& c) {
    // Keys in this order; QJsonObject writes them sorted, which is the same order.
    QJsonObject o;
    o.insert(QStringLiteral("apex"), nombres({c.apex.x(), c.apex.y()}));
    o.insert(QStringLiteral("base"), nombres({c.base.x(), c.base.y()}));
    if (c.ligneOnglet) {
        const QLine& l = *c.ligneOnglet;
        o.insert(QStringLiteral("claw_cut"), nombres({l.x1(), l.y1(), l.x2(), l.y2()}));
    }
    // Converted to UTC first, so that the ISO text ends in "Z" and reads back as the same instant
    // in another time zone.
    o.insert(QStringLiteral("date"), c.date.toUTC().toString(Qt::ISODate));
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Text that is not a JSON object yields an empty object, and the check of apex and base then
// rejects it. The other two keys are lenient: a malformed "claw_cut" reads as no claw cut, and an
// unreadable date leaves `date` invalid without refusing the correction.
std::optional<CorrectionPetale> lireTexteCorrection(const QByteArray& texte) {
    const QJsonObject o = QJsonDocument::fromJson(texte).object();
    int apex[2], base[2], ligne[4];
    if (!lireEntiers(o.value(QStringLiteral("apex")), 2, apex) || !lireEntiers(o.value(QStringLiteral("base")), 2, base))
        return std::nullopt;
    CorrectionPetale c;
    c.apex = QPoint(apex[0], apex[1]);
    c.base = QPoint(base[0], base[1]);
    if (lireEntiers(o.value(QStringLiteral("claw_cut")), 4, ligne)) c.ligneOnglet = QLine(ligne[0], ligne[1], ligne[2], ligne[3]);
    c.date = QDateTime::fromString(o.value(QStringLiteral("date")).toString(), Qt::ISODate);
    return c;
}

QString fichierCorrection(const QString& resultsDir, int n) {
    return dossierPetale(resultsDir, n) + QLatin1String(kFichierCorrection);
}

std::optional<CorrectionPetale> lireCorrection(const QString& resultsDir, int n) {
    QFile f(fichierCorrection(resultsDir, n));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // The read is capped at 64 KiB, far above what texteCorrection writes; JSON cut off at that
    // point does not parse and so counts as no correction.
    return lireTexteCorrection(f.read(64 * 1024));
}

// Looks only at petals that nombrePetalesDuLot counts, and a correction.json that cannot be parsed
// leaves its petal out of the list.
QString textePetalesCorriges(const QString& resultsDir) {
    QStringList corriges;
    const int total = nombrePetalesDuLot(resultsDir);
    for (int n = 1; n <= total; ++n)
        if (lireCorrection(resultsDir, n)) corriges << QStringLiteral("PETALE%1").arg(n);
    if (corriges.isEmpty()) return {};
    return (corriges.size() == 1 ? QCoreApplication::translate("PetalCorrection", "Pétale corrigé : ") : QCoreApplication::translate("PetalCorrection", "Pétales corrigés : ")) +
           corriges.join(QStringLiteral(", "));
}

QStringList argumentsCorrection(const CorrectionPetale& c) {
    QStringList a{QStringLiteral("--apex"), point(c.apex), QStringLiteral("--base"), point(c.base)};
    // + binds tighter than <<, so both ends of the line form one argument: a cut from (10,20) to
    // (30,40) gives "--claw-cut" and "10,20,30,40".
    if (c.ligneOnglet)
        a << QStringLiteral("--claw-cut") << point(c.ligneOnglet->p1()) + QLatin1Char(',') + point(c.ligneOnglet->p2());
    return a;
}

QString arbreResultats(const QString& dossier) {
    const QString interne = dossier + QLatin1Char('/') + QLatin1String(kDossierResultats);
    return QFileInfo(interne).isDir() ? interne : dossier;
}

// Stops at the first missing number: with PETALE1, PETALE2 and PETALE4 the count is 2, and the two
// correction functions below then refuse petal 4.
int nombrePetalesDuLot(const QString& resultsDir) {
    int n = 0;
    while (QFileInfo(dossierPetale(resultsDir, n + 1)).isDir()) ++n;
    return n;
}

// Writes go to the staged copy and to `m`, a copy of `model`; the batch folder changes only at
// commit, and `model` only after it. A new step that can fail therefore belongs before the commit,
// and its output belongs under `res`, or beside it for the archive.
BilanCorrectionLot corrigerPetaleDuLot(BatchPictures& pictures, ResultsModel& model, const QString& workDir,
                                       const QString& dossierLot, int n, const CorrectionPetale& correction) {
    BilanCorrectionLot r;
    const QString lot = QDir::cleanPath(dossierLot);
    const QString arbre = arbreResultats(lot);
    const int total = nombrePetalesDuLot(arbre);
    if (n < 1 || n > total) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Le lot %1 n'a pas de pétale PETALE%2").arg(QDir::toNativeSeparators(lot)).arg(n);
        return r;
    }
    // Checked before the folder is copied, so a measurement without values costs no copy. It is
    // also checked before the petal's filed outputs are touched.
    const std::optional<QStringList> lignes = lireLignes(workDir + QStringLiteral("/results.csv"));
    if (!lignes || !lireValeurs(*lignes, n)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "La nouvelle mesure du pétale PETALE%1 n'a donné aucune valeur").arg(n);
        return r;
    }

    // Built beside the batch folder from a copy of it, and put in place whole, as a batch is.
    StagedFolder staged(lot);
    QString erreur;
    if (!staged.isValid() || !copierArbre(lot, staged.path(), &erreur)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible de préparer la correction à côté de %1 : %2")
                       .arg(QDir::toNativeSeparators(lot), staged.isValid() ? erreur : staged.errorString());
        return r;
    }
    // `arbre` differs from `lot` only when the results lie in the inner folder. The archive then
    // sits next to that folder, and the tree must be looked up again at the same place inside the
    // staged copy.
    const bool avecArchive = arbre != lot;
    const QString res = avecArchive ? staged.path() + QLatin1Char('/') + QLatin1String(kDossierResultats) : staged.path();
    // The new outputs and correction.json must be in `res` before the steps below, which
    // recalculate, draw and archive from that tree.
    classerSortiesPetale(workDir, res, n);
    if (!ecrireFichierEntier(fichierCorrection(res, n), texteCorrection(correction), &erreur)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible d'écrire %1 : %2").arg(QDir::toNativeSeparators(fichierCorrection(lot, n)), erreur);
        return r;
    }

    ResultsModel m = model;
    // The count is passed only when the model has one record for each petal folder. A caller
    // starting from an empty model on a batch of 5 petals passes -1 instead.
    r.bilan = recalculerResultats(m, res, m.petales.size() == total ? total : -1);
    if (!r.bilan.ecrit) {
        r.erreur = messageEcritureImpossible(r.bilan);
        return r;
    }
    // The other petals without values keep the reasons the batch gave.
    m.raisons.remove(n);
    // A batch folder keeps no reasons (corolane-batch --correct starts from the folder alone): the
    // sheet must then not say the tool gave none.
    for (PetaleSansValeurs& p : r.bilan.sansValeurs)
        p.raison = m.raisons.value(p.numero, QStringLiteral("(raison donnée par le lot non gardée dans le dossier)"));
    // Drawing comes after the reasons are filled in, because it receives `r.bilan`. Its problems
    // are kept as warnings and do not stop the correction.
    r.avertissements = pictures.forScan(res)->draw(m, r.bilan, nullptr);

    // provenance.json, when the batch wrote one, gets the petal's new status and its points.
    if (std::optional<Provenance> p = lireProvenance(res)) {
        // Only the entry of petal n gets a new status, taken from the recalculated figures; the
        // other entries keep the status that was read.
        for (ProvenancePetale& e : p->petales)
            if (e.numero == n) e.statut = statutPetale(r.bilan, n);
        if (!writeProvenance(res, *p, &erreur)) {
            r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible d'écrire provenance.json dans %1 : %2").arg(QDir::toNativeSeparators(lot), erreur);
            return r;
        }
    }

    if (avecArchive) {
        const QString zip = staged.path() + QLatin1Char('/') + QLatin1String(kArchiveZip);
        // Rebuilt last, so that it takes in the files written above, and only when the batch
        // already had an archive.
        if (QFileInfo(zip).isFile() && !creerArchiveZip(res, zip, &erreur)) {
            r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible d'écrire l'archive « %1 » : %2")
                           .arg(QDir::toNativeSeparators(lot + QLatin1Char('/') + QLatin1String(kArchiveZip)), erreur);
            return r;
        }
    }
    if (!staged.commit(&erreur)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible de mettre la correction en place dans %1 : %2")
                       .arg(QDir::toNativeSeparators(lot), erreur);
        return r;
    }
    // Reached only once the folder is in place, so that the caller's model and the files on disk
    // change together.
    model = m;
    r.ok = true;
    return r;
}

// `travail` has to outlive the call to corrigerPetaleDuLot, which reads results.csv and the
// outputs from it. `model` is only passed through, so a failed measurement leaves it untouched.
BilanCorrectionLot remesurerPetaleDuLot(ProcessRunner& runner, const QString& programFolder, BatchPictures& pictures,
                                        ResultsModel& model, const QString& dossierLot, int n,
                                        const CorrectionPetale& correction, const QString& racineTemporaire) {
    BilanCorrectionLot r;
    const QString arbre = arbreResultats(QDir::cleanPath(dossierLot));
    const QString image =
        arbre + QStringLiteral("/PETALE%1/").arg(n) + QLatin1String(tool_protocol::kPetalImage);
    // `n` is tested as well as the image: a folder beyond a gap in the numbering may hold an image
    // and still not count as a petal of the batch.
    if (n < 1 || n > nombrePetalesDuLot(arbre) || !QFileInfo(image).isFile()) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Le pétale PETALE%1 n'a pas d'image à mesurer : %2")
                       .arg(n)
                       .arg(QDir::toNativeSeparators(image));
        return r;
    }
    DossierTemporaire travail(racineTemporaire, QStringLiteral("corolane-petale-"));
    if (!travail.isValid()) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible de créer un dossier de travail dans %1 : %2")
                       .arg(QDir::toNativeSeparators(racineTemporaire), travail.errorString());
        return r;
    }
    // The tool writes its own IMAGE.jpg: it is given a copy under another name.
    const QString entree = travail.path() + QStringLiteral("/PETALE%1.jpg").arg(n);
    if (!copierFichier(image, entree)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible de copier %1").arg(QDir::toNativeSeparators(image));
        return r;
    }
    RunRequest req;
    req.program = programFolder + QLatin1Char('/') + QLatin1String(kCommandePetales);
    // The image path comes after the point options.
    req.arguments = argumentsCorrection(correction) << entree;
    req.title = QCoreApplication::translate("PetalCorrection", "Pétale %1").arg(n);
    req.keepOpenOnFailure = false;
    req.workingDirectory = travail.path();
    RunResult fin;
    // The runner reports through this pointer, so `fin` must stay alive until runAndWait returns.
    req.result = &fin;
    if (!runner.runAndWait(req)) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "Impossible de lancer l'outil de mesure %1").arg(QDir::toNativeSeparators(req.program));
        return r;
    }
    r.raison = firstCause(fin);  // the cause, as the batch keeps it, not what followed from it
    (void)supprimerFichier(entree);
    // The tool's IMAGE.jpg is the filed one written again: the filed bytes are kept, so that
    // correction after correction measures the same crop, not one a little more blurred each time.
    if (QFileInfo(travail.path() + QLatin1Char('/') + QLatin1String(tool_protocol::kPetalImage)).isFile())
        (void)copierFichier(image, travail.path() + QLatin1Char('/') + QLatin1String(tool_protocol::kPetalImage));
    // The folder is fresh, so a results.csv there is this run's; a run that ended in failure counts as none.
    if (fin.started && !fin.succeeded()) {
        r.erreur = QCoreApplication::translate("PetalCorrection", "La nouvelle mesure du pétale PETALE%1 a échoué").arg(n);
        return r;
    }
    // The next line replaces `r` as a whole, which would lose the tool's cause. It is set aside
    // and put back only on failure; after a success `raison` stays as the filing function returned
    // it.
    const QString raison = r.raison;
    r = corrigerPetaleDuLot(pictures, model, travail.path(), dossierLot, n, correction);
    if (!r.ok) r.raison = raison;
    return r;
}

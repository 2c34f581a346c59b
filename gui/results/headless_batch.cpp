/*
 * Takes one scan from file to finished result folder, with the cutting and measurement tools run
 * through the shared ProcessRunner. mesurerScan copies the scan into a temporary folder, has it
 * cut there, hands the crops to a BatchRun, then draws the pictures and packs the archive in a
 * staged folder that takes the destination's place by commit(). cancel() works on the same runner
 * and on the BatchRun published in m_run, and mesurerScan looks for a cancellation after the cut,
 * after the measurements and just before the commit. Failures come back as French messages in the
 * returned ResultatScan.
 */
#include "headless_batch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "batch_pictures.h"
#include "child_process.h"
#include "file_ops.h"
#include "process_runner.h"
#include "results_zip.h"
#include "scan_resolution.h"
#include "single_petal_flow.h"
#include "staged_folder.h"
#include "summary.h"

namespace {
// The cutting tool's fixed input name; in the cut's own folder it meets no other file.
constexpr const char* kScanDecoupe = "leaflet.jpg";

// The cutting tool's line for a crop it could not write; the crop's path follows.
constexpr const char* kCropNonEcrit = "Cannot write the image: ";

// Why the cut of `scan` failed, naming the crops it could not write; empty for the end the
// callers already explain (status -1: the scan could not be read, so no crop at all).
QString messageDecoupeEchouee(const QString& scan, const RunResult& decoupe) {
    // A tool that never started also gives an empty text, since mesurerScan reports that case from
    // runAndWait's answer. The status -1 is seen here as 255 because only its low eight bits
    // survive. A crash is reported whatever its exit code.
    if (decoupe.succeeded() || !decoupe.started || (!decoupe.crashed && decoupe.exitCode == 255)) return {};
    QStringList crops;
    for (const QString& ligne : decoupe.errorLines) {
        // The text is cut by length before the prefix is checked, which does no harm: a line
        // without the prefix is rejected by startsWith just below. "Cannot write the image:
        // PETALES/leaflet.jpg_2.jpg" gives "PETALES/leaflet.jpg_2.jpg".
        const QString image = ligne.mid(int(qstrlen(kCropNonEcrit))).trimmed();
        // Its working images (bw.jpg, drawing.jpg) are not part of the results.
        if (ligne.startsWith(QLatin1String(kCropNonEcrit)) && image.startsWith(QLatin1String(kDossierPetales) + '/'))
            crops << image;
    }
    const QString fin = decoupe.crashed ? QStringLiteral("arrêt brutal")
                                        : QStringLiteral("statut %1").arg(decoupe.exitCode);
    // The three texts go into one arg() call so that they are replaced in a single pass; with
    // chained calls, a "%2" inside a scan's name would be taken for a placeholder.
    if (!crops.isEmpty())
        return QStringLiteral("La découpe du scan %1 a échoué (%2) : pétales non écrits : %3")
            .arg(scan, fin, crops.join(QStringLiteral(", ")));
    // With no crop to name, the tool's last error line serves as the reason; if it wrote none, the
    // message ends after the parenthesis.
    const QString raison = decoupe.lastErrorLine();
    return QStringLiteral("La découpe du scan %1 a échoué (%2)%3")
        .arg(scan, fin, raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison);
}

// Canonical paths resolve links and "..", and are empty for a path that does not exist, so a
// destination not yet created contains nothing. The added slash keeps "/a/RES2/x.jpg" from
// counting as inside "/a/RES".
bool estDans(const QString& chemin, const QString& dossier) {
    const QString c = QFileInfo(chemin).canonicalFilePath();
    const QString d = QFileInfo(dossier).canonicalFilePath();
    return !c.isEmpty() && !d.isEmpty() && c.startsWith(d + QLatin1Char('/'));
}
}  // namespace

HeadlessBatch::HeadlessBatch(ProcessRunner& runner, QString direxe) : m_runner(runner), m_direxe(std::move(direxe)) {}

// Only the last extension is dropped: "a.b.jpg" gives RESULTATS_a.b. Scans that differ only in
// folder or last extension get the same name.
QString HeadlessBatch::nomDossierResultats(const QString& scanPath) {
    return QStringLiteral("RESULTATS_") + QFileInfo(scanPath).completeBaseName();
}

// m_run is set only while the measurements run; at other times the runner alone is told, and
// mesurerScan notices through m_runner.cancelled().
void HeadlessBatch::cancel() {
    m_runner.cancel();
    if (BatchRun* run = m_run.load()) run->cancel();
}

// The steps build on each other and the first failure returns. New results reach `destination`
// only through staged.commit(), so a return before it leaves that step undone.
ResultatScan HeadlessBatch::mesurerScan(const QString& scanPath, const QString& destination) {
    ResultatScan r;
    // Works on the shared `r` and returns a copy of it, so warnings and tool output gathered
    // before the failure still reach the caller.
    auto echec = [&](const QString& message) {
        r.ok = false;
        r.erreur = message;
        return r;
    };
    // Sets its own flag so that callers can tell a cancelled scan from a failed one without
    // comparing texts.
    auto interrompu = [&] {
        r.ok = false;
        r.interrompu = true;
        r.erreur = QStringLiteral("Interrompu");
        return r;
    };
    const QString scan = QDir::toNativeSeparators(scanPath);
    if (!QFileInfo(scanPath).isFile()) return echec(QStringLiteral("Scan introuvable : %1").arg(scan));
    // The earlier results are removed once the new ones are in place: a scan among them would go too.
    if (estDans(scanPath, destination))
        return echec(QStringLiteral("Le scan %1 est dans le dossier de ses résultats %2, qui est remplacé : "
                                    "placez-le ailleurs")
                         .arg(scan, QDir::toNativeSeparators(QDir::cleanPath(destination))));

    // Made before the cut, so a place that cannot take the results is reported before any tool has
    // run.
    StagedFolder staged(destination);
    if (!staged.isValid())
        return echec(QStringLiteral("Impossible de créer le dossier des résultats à côté de %1 : %2")
                         .arg(QDir::toNativeSeparators(destination), staged.errorString()));

    const QString racine = m_tempRoot.isEmpty() ? QDir::tempPath() : m_tempRoot;
    (void)nettoyerDossiersAbandonnes(racine, QStringLiteral("corolane-decoupe-"));
    // The X's are replaced to give a unique name, and the folder is deleted with its contents when
    // this object goes out of scope, on early returns too.
    QTemporaryDir decoupe(racine + QStringLiteral("/corolane-decoupe-XXXXXX"));
    const VerrouDossier verrou(decoupe.path());
    const QString petales = decoupe.path() + QLatin1Char('/') + QLatin1String(kDossierPetales);
    if (!decoupe.isValid() || !QDir().mkpath(petales))
        return echec(QStringLiteral("Impossible de créer un dossier de travail dans %1 : %2")
                         .arg(QDir::toNativeSeparators(racine), decoupe.errorString()));
    const QString copie = decoupe.path() + QLatin1Char('/') + QLatin1String(kScanDecoupe);
    if (!copierFichier(scanPath, copie))
        return echec(QStringLiteral("Impossible de copier le scan %1 vers %2").arg(scan, QDir::toNativeSeparators(copie)));

    // The request carries no arguments: the tool finds its input by its fixed name in the working
    // directory. `result` points into `r`, which therefore has to stay in place until runAndWait
    // returns.
    RunRequest req;
    req.program = m_direxe + QLatin1Char('/') + QLatin1String(kCommandeSectorin);
    req.title = QStringLiteral("Découpe de %1").arg(QFileInfo(scanPath).fileName());
    req.keepOpenOnFailure = false;
    req.workingDirectory = decoupe.path();
    req.result = &r.decoupe;
    signaler(req.title);
    const bool lance = m_runner.runAndWait(req);
    // Tested before the outcome of the cut, otherwise a tool stopped by the user could be reported
    // as one that failed.
    if (m_runner.cancelled()) return interrompu();
    // Warnings are collected before the failure checks so that a failed scan carries them too. The
    // resolution is read from the user's scan, not from the copy.
    const QString resolution = ScanResolution::warning(ScanResolution::dotsPerInch(scanPath));
    if (!resolution.isEmpty()) r.avertissements << resolution;
    for (const QString& ligne : r.decoupe.errorLines)
        if (ligne.startsWith(QLatin1String(form1::kPrefixeAvertissement))) r.avertissements << ligne;
    if (!lance)
        return echec(QStringLiteral("Impossible de lancer l'outil de découpe %1").arg(QDir::toNativeSeparators(req.program)));
    // A crop the cutting tool could not write (a full disk) would be missing from the results
    // without a word: the scan fails and the crops are named.
    if (const QString pourquoi = messageDecoupeEchouee(scan, r.decoupe); !pourquoi.isEmpty()) return echec(pourquoi);
    // Also catches the 255 status, for which messageDecoupeEchouee gave no text.
    if (listerPetales(petales).isEmpty())
        return echec(QStringLiteral("Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                    "assez grand sur fond sombre)")
                         .arg(scan));

    const QString resultats = staged.path() + QLatin1Char('/') + QLatin1String(kDossierResultats);
    ResultsModel model;
    BatchRun run(model, m_runner, m_direxe, petales, resultats);
    run.setWorkers(m_workers);
    run.setTemporaryRoot(racine);
    run.onPetaleTermine = [this](const PetaleTermine& t) { signaler(ligneProgression(t)); };
    VignettesPlanche vignettes;
    // The callback holds `resultats` and `vignettes` by reference, so both must outlive run.run().
    // The prepared pictures are handed to dessinerBilan below.
    run.onPetaleClasse = [&](int n) { vignettes.preparer(photoCellule(resultats, n)); };
    // `run` is a local object: m_run has to be cleared before any return, or a later cancel()
    // would call into a destroyed object.
    m_run.store(&run);
    r.bilan = run.run();
    m_run.store(nullptr);
    // Interruption comes first, so that a run stopped halfway is not described as a batch or write
    // failure.
    if (r.bilan.interrompu || m_runner.cancelled()) return interrompu();
    if (!r.bilan.echec.isEmpty()) return echec(r.bilan.echec);
    if (!r.bilan.ecrit) return echec(messageEcritureImpossible(r.bilan));
    // File names only: the crops' folder is deleted on return and full paths would lead nowhere.
    for (const QString& p : model.petales) r.petales << QFileInfo(p).fileName();
    r.lignes = model.rc;
    // Not a failure at this point, only a line of progress; the scan fails further down if no
    // petal could be measured.
    if (!r.bilan.nonLance.isEmpty()) signaler(messageLancementImpossible(r.bilan.nonLance));
    // Before the archive, so it carries them.
    for (const QString& a : dessinerBilan(resultats, model, r.bilan, &vignettes)) signaler(a);

    // The archive lies beside RESULTATS, not in it, so it does not pack itself, and one commit
    // puts both in place.
    const QString zip = staged.path() + QLatin1Char('/') + QLatin1String(kArchiveZip);
    QString erreur;
    if (!creerArchiveZip(resultats, zip, &erreur))
        return echec(
            QStringLiteral("Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur));
    // The last point at which a cancellation keeps the new results from being put in place.
    if (m_runner.cancelled()) return interrompu();
    if (!staged.commit(&erreur))
        return echec(QStringLiteral("Impossible de mettre les résultats en place dans %1 : %2")
                         .arg(QDir::toNativeSeparators(destination), erreur));
    r.dossier = staged.destination();

    r.resume = resumeStatistiques(model);
    // The results are already in place here, so this failure still returns `dossier` and the
    // summary.
    if (model.petales_.isEmpty()) return echec(QStringLiteral("Aucun pétale du scan %1 n'a pu être mesuré").arg(scan));
    // One unmeasured petal is enough for false: 2 measured out of 3 gives ok == false with
    // `erreur` left empty and the results in place.
    r.ok = r.bilan.nombreMesures == r.bilan.nombrePetales;
    return r;
}

#include "batch_pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <thread>

#include "batch_pictures.h"
#include "child_process.h"
#include "file_ops.h"
#include "process_runner.h"
#include "results_zip.h"
#include "scan_resolution.h"
#include "single_petal_flow.h"
#include "staged_folder.h"
#include "summary.h"
#include "tool_protocol.h"

namespace {
// The cutting tool's fixed input name; in the cut's own folder it meets no other file.
constexpr const char* kScanDecoupe = "leaflet.jpg";

// The cutting tool's line for a crop it could not write; the crop's path follows.
constexpr const char* kCropNonEcrit = tool_protocol::kCannotWriteImage;

// Why the cut of `scan` failed, naming the crops it could not write; empty for the end the
// callers already explain (status -1: the scan could not be read, so no crop at all).
QString messageDecoupeEchouee(const QString& scan, const RunResult& decoupe) {
    if (decoupe.succeeded() || !decoupe.started || (!decoupe.crashed && decoupe.exitCode == 255)) return {};
    QStringList crops;
    for (const QString& ligne : decoupe.errorLines) {
        const QString image = ligne.mid(int(qstrlen(kCropNonEcrit))).trimmed();
        // Its working images (bw.jpg, drawing.jpg) are not part of the results.
        if (ligne.startsWith(QLatin1String(kCropNonEcrit)) && image.startsWith(QLatin1String(kDossierPetales) + '/'))
            crops << image;
    }
    const QString fin = decoupe.crashed ? QStringLiteral("arrêt brutal")
                                        : QStringLiteral("statut %1").arg(decoupe.exitCode);
    if (!crops.isEmpty())
        return QStringLiteral("La découpe du scan %1 a échoué (%2) : pétales non écrits : %3")
            .arg(scan, fin, crops.join(QStringLiteral(", ")));
    const QString raison = decoupe.lastErrorLine();
    return QStringLiteral("La découpe du scan %1 a échoué (%2)%3")
        .arg(scan, fin, raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison);
}

bool estDans(const QString& chemin, const QString& dossier) {
    const QString c = QFileInfo(chemin).canonicalFilePath();
    const QString d = QFileInfo(dossier).canonicalFilePath();
    return !c.isEmpty() && !d.isEmpty() && c.startsWith(d + QLatin1Char('/'));
}
}  // namespace

HeadlessBatch::HeadlessBatch(ProcessRunner& runner, QString direxe) : m_runner(runner), m_direxe(std::move(direxe)) {}

QString HeadlessBatch::nomDossierResultats(const QString& scanPath) {
    return QStringLiteral("RESULTATS_") + QFileInfo(scanPath).completeBaseName();
}

void HeadlessBatch::cancel() {
    m_runner.cancel();
    if (BatchRun* run = m_run.load()) run->cancel();
}

// One scan on its way through the chain. Its stages run one after the other, not always on
// the same thread.
struct HeadlessBatch::ScanEnCours {
    QString scanPath, destination;
    QString scan;  // for the messages
    ResultatScan r;
    bool fini = false;  // `r` is the scan's end: no stage is left
    std::unique_ptr<StagedFolder> staged;
    std::unique_ptr<DossierTemporaire> decoupe;
    QString petales, resultats;
    ResultsModel model;
    VignettesPlanche vignettes;  // the contact sheet's pictures, read as the petals are filed

    ScanEnCours(QString chemin, QString dossier)
        : scanPath(std::move(chemin)), destination(std::move(dossier)), scan(QDir::toNativeSeparators(scanPath)) {}
    void echec(const QString& message) {
        r.ok = false;
        r.erreur = message;
        fini = true;
    }
    void interrompu() {
        r.ok = false;
        r.interrompu = true;
        r.erreur = QStringLiteral("Interrompu");
        fini = true;
    }
};

void HeadlessBatch::decouper(ScanEnCours& s) {
    ResultatScan& r = s.r;
    const QString& scanPath = s.scanPath;
    const QString& destination = s.destination;
    const QString& scan = s.scan;
    if (!QFileInfo(scanPath).isFile()) return s.echec(QStringLiteral("Scan introuvable : %1").arg(scan));
    // The earlier results are removed once the new ones are in place: a scan among them would go too.
    if (estDans(scanPath, destination))
        return s.echec(QStringLiteral("Le scan %1 est dans le dossier de ses résultats %2, qui est remplacé : "
                                      "placez-le ailleurs")
                           .arg(scan, QDir::toNativeSeparators(QDir::cleanPath(destination))));

    s.staged = std::make_unique<StagedFolder>(destination);
    if (!s.staged->isValid())
        return s.echec(QStringLiteral("Impossible de créer le dossier des résultats à côté de %1 : %2")
                           .arg(QDir::toNativeSeparators(destination), s.staged->errorString()));

    const QString racine = dossierTemporaire();
    s.decoupe = std::make_unique<DossierTemporaire>(racine, QStringLiteral("corolane-decoupe-"));
    s.petales = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kDossierPetales);
    if (!s.decoupe->isValid() || !QDir().mkpath(s.petales))
        return s.echec(QStringLiteral("Impossible de créer un dossier de travail dans %1 : %2")
                           .arg(QDir::toNativeSeparators(racine), s.decoupe->errorString()));
    const QString copie = s.decoupe->path() + QLatin1Char('/') + QLatin1String(kScanDecoupe);
    if (!copierFichier(scanPath, copie))
        return s.echec(
            QStringLiteral("Impossible de copier le scan %1 vers %2").arg(scan, QDir::toNativeSeparators(copie)));

    RunRequest req;
    req.program = m_direxe + QLatin1Char('/') + QLatin1String(kCommandeSectorin);
    req.title = QStringLiteral("Découpe de %1").arg(QFileInfo(scanPath).fileName());
    req.keepOpenOnFailure = false;
    req.workingDirectory = s.decoupe->path();
    req.result = &r.decoupe;
    signaler(req.title);
    const bool lance = m_runner.runAndWait(req);
    if (m_runner.cancelled()) return s.interrompu();
    const QString resolution = ScanResolution::warning(ScanResolution::dotsPerInch(scanPath));
    if (!resolution.isEmpty()) r.avertissements << resolution;
    for (const QString& ligne : r.decoupe.errorLines)
        if (ligne.startsWith(QLatin1String(form1::kPrefixeAvertissement))) r.avertissements << ligne;
    if (!lance)
        return s.echec(
            QStringLiteral("Impossible de lancer l'outil de découpe %1").arg(QDir::toNativeSeparators(req.program)));
    // A crop the cutting tool could not write (a full disk) would be missing from the results
    // without a word: the scan fails and the crops are named.
    if (const QString pourquoi = messageDecoupeEchouee(scan, r.decoupe); !pourquoi.isEmpty()) return s.echec(pourquoi);
    if (listerPetales(s.petales).isEmpty())
        return s.echec(QStringLiteral("Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                      "assez grand sur fond sombre)")
                           .arg(scan));
}

void HeadlessBatch::mesurerPetales(ScanEnCours& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    s.resultats = s.staged->path() + QLatin1Char('/') + QLatin1String(kDossierResultats);
    BatchRun run(model, m_runner, m_direxe, s.petales, s.resultats);
    run.setWorkers(m_workers);
    run.setTemporaryRoot(dossierTemporaire());
    run.onPetaleTermine = [this](const PetaleTermine& t) { signaler(ligneProgression(t)); };
    run.onPetaleClasse = [&s](int n, const QString& photo) {
        s.vignettes.preparer(photoAPreparer(s.resultats, n, photo));
    };
    m_run.store(&run);
    r.bilan = run.run();
    m_run.store(nullptr);
    if (r.bilan.interrompu || m_runner.cancelled()) return s.interrompu();
    if (!r.bilan.echec.isEmpty()) return s.echec(r.bilan.echec);
    if (!r.bilan.ecrit) return s.echec(messageEcritureImpossible(r.bilan));
    for (const QString& p : model.petales) r.petales << QFileInfo(p).fileName();
    r.lignes = model.rc;
}

void HeadlessBatch::terminer(ScanEnCours& s) {
    ResultatScan& r = s.r;
    ResultsModel& model = s.model;
    if (!r.bilan.nonLance.isEmpty()) signaler(messageLancementImpossible(r.bilan.nonLance));
    // The petals' files are final: they are deflated for the archive while the pictures are drawn.
    PreparationZip preparation(s.resultats);
    // Before the archive, so it carries them.
    for (const QString& a : dessinerBilan(s.resultats, model, r.bilan, &s.vignettes, &preparation)) signaler(a);

    const QString zip = s.staged->path() + QLatin1Char('/') + QLatin1String(kArchiveZip);
    QString erreur;
    if (!creerArchiveZip(s.resultats, zip, &erreur, &preparation))
        return s.echec(
            QStringLiteral("Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur));
    if (m_runner.cancelled()) return s.interrompu();
    if (!s.staged->commit(&erreur))
        return s.echec(QStringLiteral("Impossible de mettre les résultats en place dans %1 : %2")
                           .arg(QDir::toNativeSeparators(s.destination), erreur));
    r.dossier = s.staged->destination();

    r.resume = resumeStatistiques(model);
    if (model.petales_.isEmpty())
        return s.echec(QStringLiteral("Aucun pétale du scan %1 n'a pu être mesuré").arg(s.scan));
    r.ok = r.bilan.nombreMesures == r.bilan.nombrePetales;
    s.fini = true;
}

QString HeadlessBatch::dossierTemporaire() const { return m_tempRoot.isEmpty() ? QDir::tempPath() : m_tempRoot; }

ResultatScan HeadlessBatch::mesurerScan(const QString& scanPath, const QString& destination) {
    ScanEnCours s(scanPath, destination);
    decouper(s);
    if (!s.fini) mesurerPetales(s);
    if (!s.fini) terminer(s);
    return s.r;
}

void HeadlessBatch::mesurerScans(const QStringList& scans, const QStringList& destinations,
                                 const std::function<void(int)>& debut,
                                 const std::function<bool(int, const ResultatScan&)>& fin) {
    const int n = static_cast<int>(std::min(scans.size(), destinations.size()));
    if (n == 0) return;
    std::thread petales;
    auto lancerPetales = [&](ScanEnCours* s) {
        if (!s->fini) petales = std::thread([this, s] { mesurerPetales(*s); });
    };
    if (debut) debut(0);
    auto courant = std::make_unique<ScanEnCours>(scans.at(0), destinations.at(0));
    decouper(*courant);
    lancerPetales(courant.get());
    for (int k = 0; k < n; ++k) {
        // The next scan is cut while this one's petals are measured...
        std::unique_ptr<ScanEnCours> suivant;
        if (k + 1 < n && !m_runner.cancelled()) {
            suivant = std::make_unique<ScanEnCours>(scans.at(k + 1), destinations.at(k + 1));
            decouper(*suivant);
        }
        if (petales.joinable()) petales.join();
        // ...and its petals are measured while this one's pictures and archive are made.
        if (suivant && !m_runner.cancelled()) {
            if (debut) debut(k + 1);
            lancerPetales(suivant.get());
        }
        if (!courant->fini) terminer(*courant);
        const bool continuer = fin(k, courant->r) && !m_runner.cancelled();
        courant = std::move(suivant);  // the object, which the petals' thread uses, stays where it is
        if (!continuer) {
            cancel();
            if (petales.joinable()) petales.join();
            return;
        }
        if (!courant) return;
    }
}

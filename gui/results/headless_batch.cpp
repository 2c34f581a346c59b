#include "headless_batch.h"

#include <QDir>
#include <QFileInfo>

#include "child_process.h"
#include "file_ops.h"
#include "process_runner.h"
#include "results_zip.h"
#include "single_petal_flow.h"
#include "summary.h"

HeadlessBatch::HeadlessBatch(ProcessRunner& runner, QString direxe) : m_runner(runner), m_direxe(std::move(direxe)) {}

QString HeadlessBatch::nomDossierResultats(const QString& scanPath) {
    return QStringLiteral("RESULTATS_") + QFileInfo(scanPath).completeBaseName();
}

ResultatScan HeadlessBatch::mesurerScan(const QString& scanPath, const QString& nomDossier) {
    ResultatScan r;
    auto echec = [&](const QString& message) {
        r.ok = false;
        r.erreur = message;
        return r;
    };
    const QString scan = QDir::toNativeSeparators(scanPath);
    if (!QFileInfo(scanPath).isFile()) return echec(QStringLiteral("Scan introuvable : %1").arg(scan));

    // Only this scan's crops may be measured: the crops of an earlier scan go first.
    const QString petales = m_direxe + QLatin1Char('/') + QLatin1String(kDossierPetales);
    const QString dossierScan = QFileInfo(QFileInfo(scanPath).absolutePath()).canonicalFilePath();
    if (!dossierScan.isEmpty() && dossierScan == QFileInfo(petales).canonicalFilePath())
        return echec(QStringLiteral("Le scan %1 est dans le dossier PETALES, qui est vidé avant chaque scan : "
                                    "placez-le ailleurs")
                         .arg(scan));
    if (!QDir().mkpath(petales))
        return echec(QStringLiteral("Impossible de créer le dossier %1").arg(QDir::toNativeSeparators(petales)));
    for (const QString& ancien : listerPetales(petales)) {
        if (!supprimerFichier(ancien))
            return echec(
                QStringLiteral("Impossible d'effacer l'ancien pétale %1").arg(QDir::toNativeSeparators(ancien)));
    }

    const QString leaflet = m_direxe + QStringLiteral("/leaflet.jpg");
    if (!copierFichier(scanPath, leaflet))
        return echec(
            QStringLiteral("Impossible de copier le scan %1 vers %2").arg(scan, QDir::toNativeSeparators(leaflet)));

    RunRequest decoupe;
    decoupe.program = QLatin1String(kCommandeSectorin);
    decoupe.title = QStringLiteral("Découpe de %1").arg(QFileInfo(scanPath).fileName());
    decoupe.keepOpenOnFailure = false;
    signaler(decoupe.title);
    if (!m_runner.runAndWait(decoupe))
        return echec(
            QStringLiteral("Impossible de lancer l'outil de découpe %1").arg(QLatin1String(kCommandeSectorin)));
    if (listerPetales(petales).isEmpty())
        return echec(QStringLiteral("Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale "
                                    "assez grand sur fond sombre)")
                         .arg(scan));

    r.dossier = m_direxe + QLatin1Char('/') + (nomDossier.isEmpty() ? nomDossierResultats(scanPath) : nomDossier);
    (void)DelDir(r.dossier);  // an earlier run for a scan of that name
    const QString resultats = r.dossier + QLatin1Char('/') + QLatin1String(kDossierResultats);
    ResultsModel model;
    BatchRun run(model, m_runner, m_direxe, m_direxe, resultats);  // program folder = working directory
    run.onPetale = [this](int n, int total, const QString& photo) {
        signaler(QStringLiteral("Pétale %1 / %2 : %3").arg(n).arg(total).arg(QFileInfo(photo).fileName()));
    };
    r.bilan = run.run();
    if (!r.bilan.ecrit) return echec(messageEcritureImpossible(r.bilan));
    if (!r.bilan.nonLance.isEmpty()) signaler(messageLancementImpossible(r.bilan.nonLance));
    if (!r.bilan.sansValeurs.isEmpty()) signaler(messageSansValeurs(r.bilan));

    const QString zip = r.dossier + QLatin1Char('/') + QLatin1String(kArchiveZip);
    QString erreur;
    if (!creerArchiveZip(resultats, zip, &erreur))
        return echec(
            QStringLiteral("Impossible d'écrire l'archive « %1 » : %2").arg(QDir::toNativeSeparators(zip), erreur));

    r.resume = resumeStatistiques(model);
    if (model.petales_.isEmpty()) return echec(QStringLiteral("Aucun pétale du scan %1 n'a pu être mesuré").arg(scan));
    r.ok = true;
    return r;
}

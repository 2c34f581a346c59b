#include "batch_run.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "child_process.h"
#include "file_ops.h"
#include "petal_values.h"
#include "process_runner.h"

QStringList listerPetales(const QString& dossier) {
    const QDir dir(dossier);
    if (!dir.exists()) return {};
    QStringList noms;
    const QFileInfoList entrees = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entrees) {
        if (fi.isDir()) continue;
        if (!fi.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
        noms << fi.fileName();
    }
    // Upper-case comparison as the Windows file system orders names; equal names that differ
    // only in case are kept in a fixed order.
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        const int c = a.toUpper().compare(b.toUpper());
        return c != 0 ? c < 0 : a < b;
    });
    const QString chemin = QDir::cleanPath(dossier) + QLatin1Char('/');
    QStringList chemins;
    for (const QString& nom : noms) chemins << chemin + nom;
    return chemins;
}

QString ligneEntete(const QStringList& mesures) {
    QString s = QStringLiteral("Pétale;");
    for (const QString& nom : mesures) s += nom + QLatin1Char(';');
    return s;
}

bool ecrireResultatsComplets(const QStringList& lignes, const QString& path, QString* erreur) {
    QByteArray contenu("\xEF\xBB\xBF");
    for (const QString& ligne : lignes) contenu += ligne.toUtf8() + "\r\n";
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size() || !f.commit()) {
        if (erreur) *erreur = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

QString messageSansValeurs(const BilanBatch& bilan) {
    QString s =
        bilan.sansValeurs.size() == 1
            ? QStringLiteral("Aucune valeur n'a pu être lue pour ce pétale :")
            : QStringLiteral("Aucune valeur n'a pu être lue pour ces %1 pétales :").arg(bilan.sansValeurs.size());
    for (const PetaleSansValeurs& p : bilan.sansValeurs)
        s += QStringLiteral("\nPétale %1 : %2").arg(p.numero).arg(p.fichier);
    return s;
}

QString messageEcritureImpossible(const BilanBatch& bilan) {
    return QStringLiteral("Impossible d'écrire le fichier des résultats complets « %1 » : %2")
        .arg(QDir::toNativeSeparators(bilan.fichierResultats), bilan.erreur);
}

BatchRun::BatchRun(ResultsModel& model, ProcessRunner& runner, QString direxe, QString workDir, QString resultsDir)
    : m_model(model),
      m_runner(runner),
      m_direxe(std::move(direxe)),
      m_workDir(std::move(workDir)),
      m_resultsDir(std::move(resultsDir)) {}

bool BatchRun::lireValeursPetale(int n) {
    const QString fichier = m_workDir + QStringLiteral("/results.csv");
    if (!QFileInfo(fichier).isFile()) return false;
    const std::optional<QStringList> lignes = lireLignes(fichier);
    if (!lignes) return false;
    m_model.l = *lignes;
    m_model.l2.clear();
    const std::optional<ValeursPetale> v = lireValeurs(m_model.l, n, &m_model.l2);
    if (!v) return false;
    m_model.rc << v->ligne;
    m_model.petales_ << v->record;
    return true;
}

BilanBatch BatchRun::run() {
    BilanBatch bilan;
    ResultsModel& m = m_model;
    m.petales = listerPetales(m_direxe + QLatin1Char('/') + QLatin1String(kDossierPetales));
    m.rc.clear();
    m.rc << ligneEntete(m.mesures);

    // Failures to remove, create, delete or copy are not reported: what the measurement left
    // is judged by the values read afterwards.
    (void)DelDir(m_resultsDir);
    (void)QDir().mkpath(m_resultsDir);
    m.petales_.clear();

    static const char* const kSorties[4][2] = {
        {"results.csv", "results.csv"},
        {"IMAGE.jpg", "IMAGE.jpg"},
        {"IMAGE_overlapped_onglet.jpg", "onglet.jpg"},
        {"longueur_largeur.jpg", "longueur_largeur.jpg"},
    };
    const int total = m.petales.size();
    bilan.nombrePetales = total;
    for (int n = 1; n <= total; ++n) {
        const QString& photo = m.petales.at(n - 1);
        const QString dossier = m_resultsDir + QStringLiteral("/PETALE") + QString::number(n) + QLatin1Char('/');
        (void)QDir().mkpath(dossier);
        // Old outputs must never be filed under a later petal.
        for (const auto& sortie : kSorties) (void)supprimerFichier(m_workDir + QLatin1Char('/') + sortie[0]);

        if (onPetale) onPetale(n, total, photo);
        RunRequest req;
        req.program = m_direxe + QLatin1Char('/') + QLatin1String(kCommandePetales);
        req.arguments = QStringList{photo};
        req.title = QStringLiteral("Pétale %1 / %2").arg(n).arg(total);
        req.keepOpenOnFailure = false;
        req.hideWindow = false;
        // Judged by the files it left, not by its status; a tool that cannot start is kept to be said.
        if (!m_runner.runAndWait(req) && bilan.nonLance.isEmpty()) bilan.nonLance = req.program;

        for (const auto& sortie : kSorties)
            (void)copierFichier(m_workDir + QLatin1Char('/') + sortie[0], dossier + sortie[1]);

        if (!lireValeursPetale(n)) bilan.sansValeurs << PetaleSansValeurs{n, QFileInfo(photo).fileName()};
    }

    m.remplirStatistiques();
    const struct {
        const char* label;
        const QStringList* liste;
    } lignesStats[] = {
        {"Maximum;", &m.maximum},        {"Minimum;", &m.minimum},
        {"Moyenne;", &m.moyenne_},       {"Ecart max à la moyenne;", &m.ecart_max_},
        {"Ecart-type;", &m.ecart_type_},
    };
    for (const auto& ls : lignesStats) {
        QString s = QString::fromUtf8(ls.label);
        for (const QString& t : *ls.liste) s += t + QLatin1Char(';');
        m.rc << s;
    }

    bilan.fichierResultats = m_resultsDir + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
    bilan.ecrit = ecrireResultatsComplets(m.rc, bilan.fichierResultats, &bilan.erreur);
    return bilan;
}

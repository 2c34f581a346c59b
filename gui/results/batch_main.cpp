// corolane-batch: the run over all petals of one or more scans, without any window.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "child_process.h"
#include "headless_batch.h"

namespace {
constexpr int kStatutErreurScan = 1;
constexpr int kStatutUsage = 2;

const char* const kAide =
    "Usage : corolane-batch [--verbose] SCAN.jpg [SCAN2.jpg ...]\n"
    "\n"
    "Mesure tous les pétales de chaque scan sans fenêtre : le scan est copié vers leaflet.jpg,\n"
    "Sectorin le découpe dans PETALES, petales mesure chaque pétale. Pour chaque scan, le dossier\n"
    "RESULTATS_<nom du scan> du dossier du programme reçoit RESULTATS (un dossier PETALE<n> par\n"
    "pétale et resultats_complets.csv) et resultats.zip ; le résumé des statistiques est écrit sur\n"
    "la sortie standard, une ligne de progression par pétale sur la sortie d'erreur.\n"
    "\n"
    "Le programme travaille dans son propre dossier (celui de Sectorin et petales). Les chemins\n"
    "des scans sont pris par rapport au dossier d'où il est lancé. Les anciens pétales (*.jpg) du\n"
    "dossier PETALES sont effacés avant chaque scan ; leaflet.jpg et les fichiers de travail des\n"
    "outils y sont remplacés. Un scan ne doit donc pas se trouver dans PETALES.\n"
    "\n"
    "  --verbose   affiche aussi la sortie des outils sur la sortie d'erreur\n"
    "\n"
    "Statut : 0 si chaque scan a donné des résultats, 1 sinon, 2 pour une erreur d'usage.\n";

void ecrire(std::FILE* f, const QString& texte) {
    const QByteArray b = texte.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList scans;
    bool verbeux = false;
    const QStringList args = app.arguments().mid(1);
    for (const QString& a : args) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            ecrire(stdout, QString::fromUtf8(kAide));
            return 0;
        }
        if (a == QLatin1String("--verbose") || a == QLatin1String("-v")) {
            verbeux = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            ecrire(stderr, QStringLiteral("Option inconnue : %1\n\n").arg(a) + QString::fromUtf8(kAide));
            return kStatutUsage;
        } else {
            scans << a;
        }
    }
    if (scans.isEmpty()) {
        ecrire(stderr, QString::fromUtf8(kAide));
        return kStatutUsage;
    }

    const QString depart = QDir::currentPath();
    const QString direxe = QCoreApplication::applicationDirPath();
    if (!QDir::setCurrent(direxe)) {
        ecrire(stderr, QStringLiteral("Impossible de travailler dans le dossier du programme %1\n").arg(direxe));
        return kStatutErreurScan;
    }

    QProcessRunner runner(direxe, verbeux ? QProcessRunner::Sink() : QProcessRunner::Sink([](const QByteArray&) {}));
    HeadlessBatch batch(runner, direxe);
    batch.onProgress = [](const QString& ligne) { ecrire(stderr, ligne + QLatin1Char('\n')); };

    int statut = 0;
    QStringList dossiersPris;
    for (const QString& s : scans) {
        const QString chemin = QDir(depart).absoluteFilePath(s);
        if (scans.size() > 1) ecrire(stdout, QStringLiteral("Scan : %1\n").arg(QDir::toNativeSeparators(chemin)));
        // Two scans of the same name must not replace each other's results.
        const QString base = HeadlessBatch::nomDossierResultats(chemin);
        QString dossier = base;
        for (int i = 2; dossiersPris.contains(dossier, Qt::CaseInsensitive); ++i)
            dossier = base + QStringLiteral("_%1").arg(i);
        dossiersPris << dossier;
        const ResultatScan r = batch.mesurerScan(chemin, dossier);
        if (!r.resume.isEmpty()) ecrire(stdout, r.resume.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        if (!r.ok) {
            ecrire(stderr, QStringLiteral("Erreur : %1\n").arg(r.erreur));
            statut = kStatutErreurScan;
        }
        if (!r.dossier.isEmpty() && r.bilan.ecrit)
            ecrire(stderr, QStringLiteral("Résultats : %1\n").arg(QDir::toNativeSeparators(r.dossier)));
    }
    return statut;
}

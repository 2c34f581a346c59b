#pragma once
// The command line of corolane-batch, parsed into one result (as measure/stages/command_line does
// for petales).

#include <QString>
#include <QStringList>

#include "outcome.h"

inline constexpr const char* kBatchUsage =
    "Usage : corolane-batch [-j N] [-o DOSSIER] [--table FICHIER.csv] [--memory T] [--no-zip] [--verbose] SCAN.jpg [SCAN2.jpg ...]\n"
    "\n"
    "Mesure tous les pétales de chaque scan sans fenêtre : Sectorin découpe le scan, petales mesure\n"
    "chaque pétale, chacun dans un dossier de travail temporaire qui lui est propre. Pour chaque\n"
    "scan, le dossier RESULTATS_<nom du scan> reçoit RESULTATS (un dossier PETALE<n> par pétale,\n"
    "resultats_complets.csv, la planche de tous les pétales planche.jpg et les graphiques des\n"
    "mesures graphiques.png) et resultats.zip ; il remplace l'ancien d'un seul coup, une fois\n"
    "complet. Le résumé des statistiques est écrit sur la sortie standard, une ligne de\n"
    "progression par pétale sur la sortie d'erreur.\n"
    "\n"
    "  -j N            mesure N pétales à la fois (par défaut : le budget de fils, voir COROLANE_THREADS)\n"
    "  -o DOSSIER      écrit les dossiers RESULTATS_<nom> dans DOSSIER (par défaut : le dossier courant)\n"
    "  --table F.csv   écrit aussi un tableau de tous les pétales de tous les scans (UTF-8, virgules,\n"
    "                  point décimal, une ligne par pétale) pour R, pandas ou un tableur\n"
    "  --memory T      mémoire que les mesures en cours peuvent prendre ensemble, en octets ou avec\n"
    "                  K, M, G (par défaut : la mémoire disponible, ou la limite du cgroup si plus basse) ;\n"
    "                  un pétale compte 240 octets par pixel, un pétale trop grand est mesuré seul\n"
    "  --no-zip        n'écrit pas resultats.zip (une copie du dossier RESULTATS), pour les gros lots\n"
    "  --verbose       affiche aussi la sortie des outils sur la sortie d'erreur\n"
    "\n"
    "COROLANE_THREADS=N est le budget de fils de tout le lot (par défaut : les cœurs que ce processus\n"
    "peut employer, selon son masque d'affinité et le quota CPU de son cgroup, comme nproc) : la\n"
    "découpe les a tous, chaque mesure en a N / (pétales à la fois), au moins un.\n"
    "\n"
    "Ctrl-C arrête les mesures en cours et laisse les anciens résultats tels quels.\n"
    "Statut : 0 si chaque pétale de chaque scan a été mesuré, 1 sinon, 2 pour une erreur d'usage.\n";

struct BatchOptions {
    QStringList scans;
    bool verbose = false;
    int workers = 0;      // petals measured at once
    QString outputDir;    // -o; empty: the current folder
    QString table;        // --table; empty: none
    bool noZip = false;   // --no-zip: no resultats.zip
    qint64 memory = 0;    // --memory in bytes; 0: what the machine has
    bool help = false;
};

/// The arguments after the program's name; `defaultWorkers` when -j is not given. Fails with the
/// message that goes before the usage text (status 2): an unknown option, a missing or invalid
/// value, no scan.
Outcome<BatchOptions> parseBatchOptions(const QStringList& arguments, int defaultWorkers);

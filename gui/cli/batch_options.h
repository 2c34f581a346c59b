/*
 * Holds the usage text, the record of options and the declaration of the parser that fills it. The
 * parser checks the form of the values, not whether the scans, folders or tables exist. A 0 in dpi
 * or memory, or an empty folder or table name, stands for no choice, and the default is left to
 * the code that reads the record. optionsComparees takes from it the two options that --resume
 * compares, and usage() prints the text after an error message.
 */
#pragma once
// The command line of corolane-batch, parsed into one result (as measure/stages/command_line does
// for petales).

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include "outcome.h"

// QT_TRANSLATE_NOOP only marks the text for the translation tools; usage() translates it when it
// prints, under the same context "corolane-batch". The whole text, joined from its lines, is the
// key of that lookup: change one character and a translation made for the old text is no longer
// found, so the French shows. The 50 and 9600 of --dpi are written out here while the parser's
// message uses kMinDpi and kMaxDpi, so a new bound has to be changed in both places. Statuses 1
// and 2 of --correct likewise repeat kStatutNonMesure and kStatutUsage.
inline constexpr const char* kBatchUsage = QT_TRANSLATE_NOOP(
    "corolane-batch",
    "Usage : corolane-batch [-j N] [-o DOSSIER] [--table FICHIER.csv] [--table-fr FICHIER.csv] [--dpi N]\n"
    "                      [--memory T] [--no-zip] [--resume] [--lang en|fr] [--verbose] SCAN.jpg [SCAN2.jpg ...]\n"
    "        corolane-batch --correct DOSSIER_RESULTATS N --apex X,Y --base X,Y [--claw-cut X1,Y1,X2,Y2]\n"
    "\n"
    "Mesure tous les pétales de chaque scan sans fenêtre : Sectorin découpe le scan, petales mesure\n"
    "chaque pétale, chacun dans un dossier de travail temporaire qui lui est propre. Pour chaque\n"
    "scan, le dossier RESULTATS_<nom du scan> reçoit RESULTATS (un dossier PETALE<n> par pétale,\n"
    "resultats_complets.csv, avertissements.txt, provenance.json, la planche de tous les pétales\n"
    "planche.jpg et les graphiques des mesures graphiques.png) et resultats.zip ; il remplace\n"
    "l'ancien d'un seul coup, une fois complet. Le résumé des statistiques est écrit sur la sortie standard, une ligne de\n"
    "progression par pétale sur la sortie d'erreur.\n"
    "\n"
    "  -j N            mesure N pétales à la fois (par défaut : le budget de fils, voir COROLANE_THREADS)\n"
    "  -o DOSSIER      écrit les dossiers RESULTATS_<nom> dans DOSSIER (par défaut : le dossier courant)\n"
    "  --table F.csv   écrit aussi un tableau de tous les pétales de tous les scans (UTF-8, virgules,\n"
    "                  point décimal, une ligne par pétale) pour R, pandas ou un tableur ; colonnes\n"
    "                  finales : dossier, dpi, avertissements (séparés par \" | \"), corrige (0 ou 1) ;\n"
    "                  un F.csv existant n'est remplacé que vide ou écrit par corolane-batch,\n"
    "                  jamais quand c'est un scan de la commande\n"
    "  --table-fr F.csv  le même tableau pour un tableur en français (UTF-8, « ; », virgule décimale)\n"
    "  --dpi N         résolution des scans en points par pouce (50 à 9600), pour des fichiers qui\n"
    "                  n'en donnent pas ou en donnent une fausse (par défaut : celle du fichier,\n"
    "                  sinon 1200 ppp avec un avertissement)\n"
    "  --memory T      mémoire que les mesures en cours peuvent prendre ensemble, en octets ou avec\n"
    "                  K, M, G (par défaut : la mémoire disponible, ou la limite du cgroup si plus basse) ;\n"
    "                  un pétale compte 240 octets par pixel, un pétale trop grand est mesuré seul\n"
    "  --no-zip        n'écrit pas resultats.zip (une copie du dossier RESULTATS), pour les gros lots\n"
    "  --resume        ne refait pas un scan dont le dossier RESULTATS_<nom> est complet et dont\n"
    "                  provenance.json donne le même scan (sha256), la même version, les mêmes\n"
    "                  programmes extérieurs et les mêmes --dpi et --no-zip : il est gardé tel quel\n"
    "                  et ses lignes vont dans le tableau ; les autres scans sont mesurés\n"
    "  --verbose       affiche aussi la sortie des outils sur la sortie d'erreur\n"
    "  --lang en|fr    la langue des messages (par défaut : anglais sous une locale anglaise, sinon français)\n"
    "\n"
    "Avec --correct, le pétale PETALE<N> d'un lot terminé est mesuré à nouveau à partir des points\n"
    "donnés (en pixels de son image) : seul son dossier change parmi ceux des pétales ;\n"
    "resultats_complets.csv, la planche, les graphiques et resultats.zip sont réécrits, le dossier\n"
    "remplacé d'un seul coup. PETALE<N>/correction.json garde les points et la date. Statut : 0,\n"
    "1 si le pétale n'a pas pu être mesuré (rien n'a changé), 2 pour une erreur d'usage.\n"
    "\n"
    "COROLANE_THREADS=N est le budget de fils de tout le lot (par défaut : les cœurs que ce processus\n"
    "peut employer, selon son masque d'affinité et le quota CPU de son cgroup, comme nproc) : les\n"
    "découpes, les mesures et les fins de scan se le partagent. Un scan seul est découpé sur les N\n"
    "fils, plusieurs scans à la fois sur leur part ; chaque mesure en a N / (pétales à la fois), au\n"
    "moins un.\n"
    "SOURCE_DATE_EPOCH=S donne à provenance.json la date de S secondes après 1970 (UTC) au lieu de\n"
    "celle du lot : deux lots des mêmes scans écrivent alors les mêmes octets.\n"
    "\n"
    "Ctrl-C arrête les mesures en cours et laisse tels quels les anciens résultats des scans non\n"
    "terminés ; le tableau est écrit pour les scans terminés.\n"
    "Statut : 0 si chaque pétale de chaque scan a été mesuré, 1 sinon (un scan sans aucun pétale\n"
    "compris), 2 pour une erreur d'usage (option, -o qui n'est pas un dossier, tableau refusé),\n"
    "3 quand un fichier ou un dossier de résultats n'a pas pu être écrit (disque plein, dossier\n"
    "protégé), 128 + n après le signal n.\n");

// The parser starts from these defaults, except workers, which it sets to defaultWorkers before it
// reads an argument. A record it returns as a success has at least one scan, unless help is set.
struct BatchOptions {
    // In the order of the command line and as typed, duplicates included.
    QStringList scans;
    bool verbose = false;
    // At least 1 when it comes from -j; otherwise the caller's defaultWorkers as passed.
    int workers = 0;      // petals measured at once
    QString outputDir;    // -o; empty: the current folder
    QString table;        // --table; empty: none
    // A value above 0 also makes the parser refuse a second --dpi.
    int dpi = 0;          // --dpi; 0: each scan's file says
    QString tableFr;      // --table-fr; empty: none
    // optionsComparees records the opposite under "zip", so --resume does not keep a folder made
    // with --no-zip when this run lacks it, nor the reverse.
    bool noZip = false;   // --no-zip: no resultats.zip
    // "512M" gives 536870912. A size that reads as 0 is refused by the parser, so 0 in a success
    // means that --memory was not given.
    qint64 memory = 0;    // --memory in bytes; 0: what the machine has
    bool resume = false;  // --resume: finished scans are kept as they are
    // To be tested before scans: the parser returns as soon as it meets --help, so scans may be
    // empty and later options unread.
    bool help = false;
};

/// The arguments after the program's name; `defaultWorkers` when -j is not given. Fails with the
/// message that goes before the usage text (status 2): an unknown option, a missing or invalid
/// value, no scan.
Outcome<BatchOptions> parseBatchOptions(const QStringList& arguments, int defaultWorkers);

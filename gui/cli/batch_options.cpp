/*
 * Turns the arguments of corolane-batch into a BatchOptions, or into the message of the first
 * mistake met. One pass goes from left to right: an argument is matched against a chain of option
 * names, a value may be attached to its option or be the next argument, and what is no option is
 * kept as a scan. tailleMemoire turns the text of --memory into bytes and answers 0 for what it
 * refuses, which the parser turns into a failure.
 */
#include "batch_options.h"

#include "scan_dpi.h"
#include <limits>

namespace {
// "4G", "512M", "100K" or bytes; 0 when it is no positive size.
qint64 tailleMemoire(const QString& texte) {
    QString t = texte.trimmed().toUpper();
    qint64 facteur = 1;
    // One final B is dropped first, so "4GB" and "4G" read alike and "100B" is plain bytes. A lone
    // "B" leaves an empty text, whose suffix is '\0' and whose number does not parse, so the
    // result is 0.
    if (t.endsWith(QLatin1Char('B'))) t.chop(1);
    const char suffixe = t.isEmpty() ? '\0' : t.back().toLatin1();
    if (suffixe == 'K' || suffixe == 'M' || suffixe == 'G' || suffixe == 'T') {
        facteur = suffixe == 'K' ? qint64(1) << 10 : suffixe == 'M' ? qint64(1) << 20 : suffixe == 'G' ? qint64(1) << 30 : qint64(1) << 40;
        t.chop(1);
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // The bound is tested by division, before the product could overflow. With T, max / 2^40 is
    // 8388607: "8388607T" passes and "8388608T" gives 0. "4G" becomes 4 * 1073741824 = 4294967296.
    if (!ok || n <= 0 || n > std::numeric_limits<qint64>::max() / facteur) return 0;
    return n * facteur;
}
}  // namespace
#include <QCoreApplication>

// A repeated option keeps its last value, except --dpi, which is refused the second time.
Outcome<BatchOptions> parseBatchOptions(const QStringList& args, int defaultWorkers) {
    using Result = Outcome<BatchOptions>;
    BatchOptions o;
    o.workers = defaultWorkers;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Takes the next argument as it stands, even one beginning with a dash, and moves i so
        // that the loop does not read it again. At the end of the list it returns false and leaves
        // i and *v alone. a still refers to the option itself, so messages can name it.
        auto valeur = [&](QString* v) {
            if (i + 1 >= args.size()) return false;
            *v = args.at(++i);
            return true;
        };
        // Help ends the parse at once: later arguments go unread and no scan is required, but a
        // mistake before it still fails.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            return Result::success(o);
        }
        if (a == QLatin1String("--verbose") || a == QLatin1String("-v")) {
            o.verbose = true;
        } else if (a == QLatin1String("-j") || (a.startsWith(QLatin1String("-j")) && a.size() > 2) ||
                   a.startsWith(QLatin1String("--jobs"))) {
            // "--jobs=4" and "-j4" both give "4". A longer word such as "--jobs4" gives "jobs4",
            // which toInt refuses below.
            QString v = a.startsWith(QLatin1String("--jobs=")) ? a.mid(7) : a.mid(2);
            if ((a == QLatin1String("-j") || a == QLatin1String("--jobs")) && !valeur(&v))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option %1 attend un nombre").arg(a));
            bool ok = false;
            o.workers = v.toInt(&ok);
            if (!ok || o.workers < 1)
                return Result::failure(QCoreApplication::translate("corolane-batch", "Nombre de pétales à la fois invalide : %1").arg(v));
        } else if (a == QLatin1String("--memory") || a.startsWith(QLatin1String("--memory="))) {
            // 9 is the length of "--memory="; for the bare option mid(9) is empty and valeur fills
            // v.
            QString v = a.mid(9);
            if (a == QLatin1String("--memory") && !valeur(&v))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --memory attend une taille"));
            o.memory = tailleMemoire(v);
            if (o.memory <= 0) return Result::failure(QCoreApplication::translate("corolane-batch", "Taille de mémoire invalide : %1").arg(v));
        } else if (a == QLatin1String("--no-zip")) {
            o.noZip = true;
        } else if (a == QLatin1String("--resume")) {
            o.resume = true;
        } else if (a == QLatin1String("-o")) {
            if (!valeur(&o.outputDir) || o.outputDir.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option -o attend un dossier"));
        } else if (a == QLatin1String("--table")) {
            if (!valeur(&o.table) || o.table.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --table attend un fichier"));
        } else if (a.startsWith(QLatin1String("--table="))) {
            // The "=" in the tested prefix keeps --table-fr=F.csv out of this branch.
            o.table = a.mid(8);
        } else if (a == QLatin1String("--dpi") || a.startsWith(QLatin1String("--dpi="))) {
            QString v = a.mid(6);
            if (a == QLatin1String("--dpi") && !valeur(&v))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --dpi attend un nombre de points par pouce"));
            // o.dpi also serves as the mark that --dpi was seen, since 0 means not given.
            if (o.dpi > 0) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --dpi est donnée deux fois"));
            const std::optional<int> dpi = corolane::parseDpi(v.toStdString());
            if (!dpi)
                return Result::failure(QCoreApplication::translate("corolane-batch", "Résolution invalide : %1 (un nombre entier de %2 à %3 ppp)")
                                           .arg(v)
                                           .arg(corolane::kMinDpi)
                                           .arg(corolane::kMaxDpi));
            o.dpi = *dpi;
        } else if (a == QLatin1String("--table-fr")) {
            if (!valeur(&o.tableFr) || o.tableFr.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --table-fr attend un fichier"));
        } else if (a.startsWith(QLatin1String("--table-fr="))) {
            o.tableFr = a.mid(11);
        } else if (a == QLatin1String("--lang") || a.startsWith(QLatin1String("--lang="))) {
            QString v = a.mid(7);
            // A missing value ends in the same error as a wrong one. The language is only checked
            // here: BatchOptions has no field for it.
            if (a == QLatin1String("--lang") && !valeur(&v)) v.clear();
            if (v != QLatin1String("en") && v != QLatin1String("fr"))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --lang attend en ou fr"));
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // A lone "-" counts as a scan, while "--" is an unknown option. A scan whose name
            // begins with a dash has to be given with a path, as in "./-a.jpg".
            return Result::failure(QCoreApplication::translate("corolane-batch", "Option inconnue : %1").arg(a));
        } else {
            o.scans << a;
        }
    }
    if (o.scans.isEmpty()) return Result::failure(QCoreApplication::translate("corolane-batch", "Aucun scan donné"));
    return Result::success(o);
}

#include "batch_options.h"

#include <QCoreApplication>

Outcome<BatchOptions> parseBatchOptions(const QStringList& args, int defaultWorkers) {
    using Result = Outcome<BatchOptions>;
    BatchOptions o;
    o.workers = defaultWorkers;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto valeur = [&](QString* v) {
            if (i + 1 >= args.size()) return false;
            *v = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            return Result::success(o);
        }
        if (a == QLatin1String("--verbose") || a == QLatin1String("-v")) {
            o.verbose = true;
        } else if (a == QLatin1String("-j") || (a.startsWith(QLatin1String("-j")) && a.size() > 2) ||
                   a.startsWith(QLatin1String("--jobs"))) {
            QString v = a.startsWith(QLatin1String("--jobs=")) ? a.mid(7) : a.mid(2);
            if ((a == QLatin1String("-j") || a == QLatin1String("--jobs")) && !valeur(&v))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option %1 attend un nombre").arg(a));
            bool ok = false;
            o.workers = v.toInt(&ok);
            if (!ok || o.workers < 1)
                return Result::failure(QCoreApplication::translate("corolane-batch", "Nombre de pétales à la fois invalide : %1").arg(v));
        } else if (a == QLatin1String("-o")) {
            if (!valeur(&o.outputDir) || o.outputDir.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option -o attend un dossier"));
        } else if (a == QLatin1String("--table")) {
            if (!valeur(&o.table) || o.table.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --table attend un fichier"));
        } else if (a.startsWith(QLatin1String("--table="))) {
            o.table = a.mid(8);
        } else if (a == QLatin1String("--lang") || a.startsWith(QLatin1String("--lang="))) {
            QString v = a.mid(7);
            if (a == QLatin1String("--lang") && !valeur(&v)) v.clear();
            if (v != QLatin1String("en") && v != QLatin1String("fr"))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --lang attend en ou fr"));
            o.langue = v;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return Result::failure(QCoreApplication::translate("corolane-batch", "Option inconnue : %1").arg(a));
        } else {
            o.scans << a;
        }
    }
    if (o.scans.isEmpty()) return Result::failure(QCoreApplication::translate("corolane-batch", "Aucun scan donné"));
    return Result::success(o);
}

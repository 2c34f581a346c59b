#include "batch_options.h"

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
                return Result::failure(QStringLiteral("L'option %1 attend un nombre").arg(a));
            bool ok = false;
            o.workers = v.toInt(&ok);
            if (!ok || o.workers < 1)
                return Result::failure(QStringLiteral("Nombre de pétales à la fois invalide : %1").arg(v));
        } else if (a == QLatin1String("--no-zip")) {
            o.noZip = true;
        } else if (a == QLatin1String("-o")) {
            if (!valeur(&o.outputDir) || o.outputDir.isEmpty())
                return Result::failure(QStringLiteral("L'option -o attend un dossier"));
        } else if (a == QLatin1String("--table")) {
            if (!valeur(&o.table) || o.table.isEmpty())
                return Result::failure(QStringLiteral("L'option --table attend un fichier"));
        } else if (a.startsWith(QLatin1String("--table="))) {
            o.table = a.mid(8);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return Result::failure(QStringLiteral("Option inconnue : %1").arg(a));
        } else {
            o.scans << a;
        }
    }
    if (o.scans.isEmpty()) return Result::failure(QStringLiteral("Aucun scan donné"));
    return Result::success(o);
}

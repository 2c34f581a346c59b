#include "image_integrity.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "tool_protocol.h"

namespace {
// Room for what some writers put after the image's end (padding, a maker's trailer).
constexpr qint64 kQueue = 4096;
}  // namespace

bool fichierImageIncomplet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray debut = f.read(8);
    const qint64 taille = f.size();
    const qint64 depart = std::max<qint64>(0, taille - kQueue);
    if (!f.seek(depart)) return false;
    const QByteArray fin = f.readAll();
    if (debut.startsWith("\xFF\xD8\xFF")) {
        // Inside the entropy-coded data a 0xFF is always followed by 0x00 or a restart marker,
        // so the end marker cannot appear by chance.
        return !fin.contains(QByteArray("\xFF\xD9", 2));
    }
    if (debut == QByteArray("\x89PNG\r\n\x1A\n", 8)) return !fin.contains("IEND");
    return false;
}

QString avertissementFichierIncomplet(const QString& scan) {
    if (!fichierImageIncomplet(scan)) return {};
    return QLatin1String(tool_protocol::kWarningPrefix) +
           QStringLiteral("le fichier du scan %1 est incomplet (coupé avant la fin de l'image) : la partie manquante "
                          "est remplie de gris, les pétales qui s'y trouvaient manquent ou sont tronqués")
               .arg(QFileInfo(scan).fileName());
}

QString avertissementCropIncomplet(const QString& crop) {
    if (!fichierImageIncomplet(crop)) return {};
    return QLatin1String(tool_protocol::kWarningPrefix) +
           QStringLiteral("le pétale %1 n'a pas pu être lu en entier (fichier incomplet) : ses mesures ne portent que "
                          "sur la partie lue")
               .arg(QFileInfo(crop).fileName());
}

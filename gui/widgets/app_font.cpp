/*
 * Registers two wine font files with Qt when no Tahoma family is known yet; a file that is absent
 * is skipped silently.
 */
#include "app_font.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>

void chargerPoliceTahoma() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString path = QString::fromLatin1(file);
        if (QFileInfo::exists(path)) (void)QFontDatabase::addApplicationFont(path);  // fallback if it fails
    }
}

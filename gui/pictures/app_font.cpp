#include "app_font.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

void chargerPoliceTahoma() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString path = QString::fromLatin1(file);
        if (QFileInfo::exists(path)) (void)QFontDatabase::addApplicationFont(path);  // fallback if it fails
    }
}

bool installerTraductionQt(QCoreApplication& app) {
    auto* francais = new QTranslator(&app);
    if (!francais->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete francais;
        return false;
    }
    return QCoreApplication::installTranslator(francais);
}

QFont policeInterface(int pixels, bool gras) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(gras);
    return f;
}

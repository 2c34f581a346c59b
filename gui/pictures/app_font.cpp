/*
 * Prepares the interface's font and language at start-up. The value found by optionLangue goes
 * through langueInterface, which settles on "en" or "fr", and then to installerLangue, which loads
 * the matching translators. Each translator is a child of the application, since Qt keeps only a
 * pointer to an installed one and it must outlive the windows.
 */
#include "app_font.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

void chargerPoliceTahoma() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString path = QString::fromLatin1(file);
        if (QFileInfo::exists(path)) (void)QFontDatabase::addApplicationFont(path);  // fallback if it fails
    }
}

QString langueInterface(const QString& choix) {
    // An empty or unsupported choice, such as "de", falls through to the system's locale.
    if (choix == QLatin1String("en") || choix == QLatin1String("fr")) return choix;
    return QLocale::system().language() == QLocale::English ? QStringLiteral("en") : QStringLiteral("fr");
}

QString optionLangue(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // The first option found wins. A final "--lang" with no value gives an empty text, the
        // same as no option at all.
        if (a == QLatin1String("--lang")) return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (a.startsWith(QLatin1String("--lang="))) return a.mid(7);
    }
    return QString();
}

bool installerLangue(QCoreApplication& app, const QString& langue, const QString& dossier) {
    if (langue != QLatin1String("en")) {
        (void)installerTraductionQt(app);  // without qt6-translations-l10n, Qt's own texts stay English
        return true;                       // the sources' texts are French
    }
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_en"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;  // Qt's own texts are English without it
    // Qt searches the last installed translator first, so the program's own texts take precedence
    // over qtbase_en.
    auto* interface = new QTranslator(&app);
    if (!interface->load(QStringLiteral("corolane_en"), dossier.isEmpty() ? QCoreApplication::applicationDirPath() : dossier)) {
        delete interface;
        return false;
    }
    return QCoreApplication::installTranslator(interface);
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
    // A size in pixels, not points, keeps the drawn pictures the same whatever the screen's
    // resolution.
    f.setPixelSize(pixels);
    f.setBold(gras);
    return f;
}

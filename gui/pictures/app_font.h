#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

/// Makes the free Tahoma of the wine fonts known to Qt when fontconfig does not list it
/// (Debian installs it outside the font path). Without it the windows fall back to DejaVu Sans.
void chargerPoliceTahoma();

class QCoreApplication;
/// Loads Qt's own French texts (Open, Save, Cancel, Look in) from Qt's translations folder
/// (package qt6-translations-l10n) into `app`; false when they are not installed.
bool installerTraductionQt(QCoreApplication& app);

/// The interface's language, "en" or "fr": `choix` when it is one of them (--lang), otherwise
/// English under an English locale (LANG, LC_ALL, LC_MESSAGES) and French under any other.
QString langueInterface(const QString& choix = QString());

/// The value of `--lang X` or `--lang=X` among `arguments`; empty when absent.
QString optionLangue(const QStringList& arguments);

/// Installs the interface's texts in `langue` ("en": corolane_en.qm in `dossier`, by default the
/// program's own folder; French being the source texts) and Qt's own texts in the same language.
/// False when the interface's translation is missing; Qt's own texts are optional.
bool installerLangue(QCoreApplication& app, const QString& langue, const QString& dossier = QString());

/// The interface font (Tahoma) at a height of `pixels`, for the pictures the batch draws.
QFont policeInterface(int pixels, bool gras = false);

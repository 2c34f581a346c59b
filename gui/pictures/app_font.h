#pragma once

#include <QFont>

/// Makes the free Tahoma of the wine fonts known to Qt when fontconfig does not list it
/// (Debian installs it outside the font path). Without it the windows fall back to DejaVu Sans.
void chargerPoliceTahoma();

class QCoreApplication;
/// Loads Qt's own French texts (Open, Save, Cancel, Look in) from Qt's translations folder
/// (package qt6-translations-l10n) into `app`; false when they are not installed.
bool installerTraductionQt(QCoreApplication& app);

/// The interface font (Tahoma) at a height of `pixels`, for the pictures the batch draws.
QFont policeInterface(int pixels, bool gras = false);

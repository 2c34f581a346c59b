#pragma once

/// Makes the free Tahoma of the wine fonts known to Qt when fontconfig does not list it
/// (Debian installs it outside the font path). Without it the windows fall back to DejaVu Sans.
void chargerPoliceTahoma();

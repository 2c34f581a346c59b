#pragma once
// A scan or a crop whose file was cut short (a copy stopped, a full disk): the image library
// reads what is there and fills the rest, so the file itself is checked for its end.

#include <QString>

/// True for a JPEG without its end marker near the end of the file, or a PNG without its
/// closing chunk; false for a whole file and for other formats.
bool fichierImageIncomplet(const QString& path);

/// The scan's warning when its file is cut short; empty otherwise.
QString avertissementFichierIncomplet(const QString& scan);

/// The crop's warning, tied to it by name, when its file is cut short; empty otherwise.
QString avertissementCropIncomplet(const QString& crop);

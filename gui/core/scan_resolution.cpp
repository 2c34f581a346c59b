/*
 * Adapts Qt paths and strings to the shared image-header functions, which do the reading, rounding
 * and wording.
 */
#include "scan_resolution.h"

#include <QFile>
#include <filesystem>

#include "image_header.h"

std::optional<double> ScanResolution::dotsPerInch(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // encodeName gives the bytes Qt itself uses for file names, so accented paths still match.
    return corolane::dotsPerInchFromHeader(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

std::optional<double> ScanResolution::normalised(std::optional<double> dpi) {
    // Dereferencing an empty optional below would be undefined.
    if (!dpi) return std::nullopt;
    return corolane::wholeDotsPerInch(*dpi);
}

QString ScanResolution::warning(std::optional<double> dpi) {
    return QString::fromStdString(corolane::resolutionWarning(dpi));
}

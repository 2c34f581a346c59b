#pragma once
// The resolution a scan's file states. The measures in millimetres assume 1200 dots per inch; a scan
// made at another resolution gives millimetres off by the factor 1200 / its resolution.

#include <QString>
#include <optional>

class ScanResolution {
public:
    static constexpr double kAssumedDpi = 1200.0;

    /// The resolution in dots per inch that the file gives: its JFIF or PNG density (Qt's image reader),
    /// else its EXIF resolution (libexif); nullopt when it gives none or cannot be read. Qt's default
    /// density (96 dpi), which it reports for a file without one, counts as none.
    /// Within 0.5 % of 1200 dpi it counts as 1200, under 1 dpi as none (normalised).
    static std::optional<double> dotsPerInch(const QString& path);
    /// The file's resolution as stored, before `normalised`.
    static std::optional<double> statedDotsPerInch(const QString& path);
    static std::optional<double> normalised(std::optional<double> dpi);

    /// "Attention : ce scan est à N ppp ; ..." for a resolution given and not 1200 dpi; empty otherwise.
    static QString warning(std::optional<double> dpi);
};

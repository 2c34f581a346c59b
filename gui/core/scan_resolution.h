#pragma once
// The resolution a scan's file states, read as the tools read it (common/image_header), so the
// window, the batch and the tools agree. The tools measure at that resolution; a file that states
// none is measured at 1200 dots per inch.

#include <QString>
#include <optional>

class ScanResolution {
public:
    static constexpr double kAssumedDpi = 1200.0;

    /// The resolution in dots per inch that the file states: its JFIF density, EXIF resolution, PNG
    /// pHYs or TIFF resolution, whole within 0.5 %; nullopt when it states none or cannot be read.
    static std::optional<double> dotsPerInch(const QString& path);
    /// A stated resolution read the same way: under 1 dpi none, within 0.5 % of a rounder whole
    /// number that number (472 px/cm, 1198.88 dpi, is 1200).
    static std::optional<double> normalised(std::optional<double> dpi);

    /// "Attention : ce scan ne donne pas sa résolution ; ..." for a file that states none; empty
    /// for a known resolution, which the tools measure at.
    static QString warning(std::optional<double> dpi);
};

#include "scan_resolution.h"

#include <libexif/exif-data.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetresPerInch = 0.0254;

// EXIF XResolution in dots per inch, from the main image's directory; nullopt without one.
std::optional<double> exifDotsPerInch(const QString& path) {
    ExifData* data = exif_data_new_from_file(QFile::encodeName(path).constData());
    if (!data) return std::nullopt;
    std::optional<double> dpi;
    ExifEntry* x = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_X_RESOLUTION);
    if (x && x->format == EXIF_FORMAT_RATIONAL && x->components >= 1) {
        const ExifRational r = exif_get_rational(x->data, exif_data_get_byte_order(data));
        if (r.denominator != 0 && r.numerator != 0) {
            double value = double(r.numerator) / r.denominator;
            ExifEntry* unit = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_RESOLUTION_UNIT);
            int unitCode = 2;  // inches when the unit is not given
            if (unit && unit->format == EXIF_FORMAT_SHORT && unit->components >= 1)
                unitCode = exif_get_short(unit->data, exif_data_get_byte_order(data));
            if (unitCode == 3) value *= 2.54;  // per centimetre
            if (unitCode == 2 || unitCode == 3) dpi = value;
        }
    }
    exif_data_unref(data);
    return dpi;
}

}  // namespace

std::optional<double> ScanResolution::dotsPerInch(const QString& path) { return normalised(statedDotsPerInch(path)); }

std::optional<double> ScanResolution::normalised(std::optional<double> dpi) {
    // A density stored in px/cm comes back a little off (472 px/cm: 1198.9 dpi); under 1 dpi is no density.
    if (!dpi || !(*dpi >= 1.0)) return std::nullopt;
    if (std::abs(*dpi - kAssumedDpi) <= kAssumedDpi * 0.005) return kAssumedDpi;
    return dpi;
}

std::optional<double> ScanResolution::statedDotsPerInch(const QString& path) {
    QImageReader reader(path);
    // One pixel is enough for the density and spares decoding a huge scan. (A scaled read would scale
    // the density with it.)
    reader.setClipRect(QRect(0, 0, 1, 1));
    const QImage image = reader.read();
    if (!image.isNull()) {
        // Qt reports its default density (96 dpi) for a file without one, so that value says nothing.
        const double defaultDpi = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX() * kMetresPerInch;
        const double dpi = image.dotsPerMeterX() * kMetresPerInch;
        if (dpi > 0 && std::abs(dpi - defaultDpi) >= 0.5) return dpi;
    }
    return exifDotsPerInch(path);
}

QString ScanResolution::warning(std::optional<double> stated) {
    const std::optional<double> dpi = normalised(stated);
    if (!dpi) return {};
    const long n = std::lround(*dpi);
    if (n == long(kAssumedDpi)) return {};
    return QStringLiteral("Attention : ce scan est à %1 ppp ; les mesures en mm supposent 1200 ppp (facteur 1200/%1)")
        .arg(n);
}

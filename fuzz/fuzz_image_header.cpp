// The image header reader on any bytes: a size it gives has both sides at least 1 and a pixel count
// that is their product or, when that does not fit, the largest count (never an overflow); a
// resolution is at least 1 dpi and within 0.5 % of the stated one; the size alone and the whole
// header agree. The input's first 8 bytes also stand for a stated resolution.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "fuzz_check.h"
#include "image_header.h"

using namespace corolane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<ImageHeader> h = readImageHeaderFromBytes(bytes);
    const std::optional<ImageDimensions> d = imageDimensionsFromBytes(bytes);
    FUZZ_CHECK(h.has_value() == d.has_value());
    if (h) {
        FUZZ_CHECK(h->size.columns == d->columns && h->size.rows == d->rows);
        FUZZ_CHECK(h->size.columns >= 1 && h->size.rows >= 1);
        const __int128 product = static_cast<__int128>(h->size.columns) * h->size.rows;
        const std::int64_t most = std::numeric_limits<std::int64_t>::max();
        FUZZ_CHECK(h->size.pixels() == (product > most ? most : static_cast<std::int64_t>(product)));
        if (h->dotsPerInch) FUZZ_CHECK(std::isfinite(*h->dotsPerInch) && *h->dotsPerInch >= 1);
        FUZZ_CHECK(dotsPerInchFromBytes(bytes) == h->dotsPerInch);
    }

    if (size >= sizeof(double)) {
        double stated = 0;
        std::memcpy(&stated, data, sizeof stated);
        const std::optional<double> dpi = wholeDotsPerInch(stated);
        FUZZ_CHECK(dpi.has_value() == (std::isfinite(stated) && stated >= 1));
        if (dpi) FUZZ_CHECK(*dpi == stated || std::abs(*dpi - stated) <= 0.005 * *dpi);
        const std::string warning = resolutionWarning(dpi);
        FUZZ_CHECK(warning.empty() == dpi.has_value());
    }
    return 0;
}

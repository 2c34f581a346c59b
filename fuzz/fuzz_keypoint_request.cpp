// The keypoint request reader of the default keypoint program (mmpose.exe). Any bytes: a request
// it accepts has a positive size. The input also draws a request as petales writes it: read
// back, it gives exactly the image size and the outline's bounding box that were written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "contours.h"
#include "keypoint_detector.h"
#include "keypoints.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<helpers::KeypointRequest> r = helpers::parseRequest(text, error)) {
        FUZZ_CHECK(r->width > 0 && r->height > 0);
    } else {
        FUZZ_CHECK(!error.empty());
    }

    FuzzedDataProvider in(data, size);
    // Sizes and points up to 200000: a scan at 1200 dpi is below 20000 pixels a side, and
    // petales writes 1000000 and more in exponent form, which a request never needs.
    const int columns = in.ConsumeIntegralInRange(1, 200000);
    const int rows = in.ConsumeIntegralInRange(1, 200000);
    std::vector<cv::Point> outline;
    const int points = in.ConsumeIntegralInRange(1, 64);
    for (int i = 0; i < points; ++i)
        outline.emplace_back(in.ConsumeIntegralInRange(0, columns - 1), in.ConsumeIntegralInRange(0, rows - 1));
    const std::string request = petales::keypointRequestText(columns, rows, outline);
    error.clear();
    const std::optional<helpers::KeypointRequest> back = helpers::parseRequest(request, error);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->width == columns && back->height == rows);
    FUZZ_CHECK(back->box == getBoundingBox(outline));
    return 0;
}

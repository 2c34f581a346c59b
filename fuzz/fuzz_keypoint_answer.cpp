// The keypoint answer reader of petales on any bytes: every record it returns is the record of
// its line read field by field, none is lost or invented, a record written back as a line reads
// back the same, and the warnings stay short and free of control bytes.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "keypoints.h"
#include "petales_constants.h"

using namespace petales;

namespace {

// The lines as std::getline gives them: a final line end adds no line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::ostringstream warnings;
    const std::vector<Keypoint> list = readKeypoints(in, warnings);

    const std::vector<std::string> lines = linesOf(text);
    std::size_t next = 0;
    long long malformed = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::optional<Keypoint> k = parseKeypointLine(lines[i]);
        if (!k) {
            ++malformed;
            continue;
        }
        FUZZ_CHECK(next < list.size());
        const Keypoint& got = list[next++];
        FUZZ_CHECK(got.id == k->id && got.name == k->name && got.position == k->position);
        // The name is the exact text between the first and the second comma.
        const std::size_t c1 = lines[i].find(',');
        const std::size_t c2 = lines[i].find(',', c1 + 1);
        FUZZ_CHECK(c1 != std::string::npos && c2 != std::string::npos);
        FUZZ_CHECK(got.name == lines[i].substr(c1 + 1, c2 - c1 - 1));
        // Written back in the answer format, the record reads back the same.
        const std::string again = std::to_string(got.id) + "," + got.name + "," + std::to_string(got.position.x) +
                                  "," + std::to_string(got.position.y);
        const std::optional<Keypoint> back = parseKeypointLine(again);
        FUZZ_CHECK(back && back->id == got.id && back->name == got.name && back->position == got.position);
    }
    FUZZ_CHECK(next == list.size());

    const std::string w = warnings.str();
    std::size_t warningLines = 0;
    for (char c : w) {
        FUZZ_CHECK(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f));
        warningLines += c == '\n';
    }
    const std::size_t shown = std::min<long long>(malformed, kMalformedLinesShown);
    FUZZ_CHECK(warningLines == shown + (malformed > kMalformedLinesShown ? 1 : 0));
    const std::size_t longest = std::string(kMalformedAnswerLine).size() + 4 * kMalformedExcerptBytes + 4;
    FUZZ_CHECK(w.size() <= (shown + 1) * longest);
    return 0;
}

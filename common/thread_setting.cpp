/*
 * Turns a text into a thread count, capped by default at what the machine reports.
 */
#include "thread_setting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

namespace corolane {

int machineThreads() {
    const unsigned n = std::thread::hardware_concurrency();  // 0 when the system does not tell
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, INT_MAX));
}

int threadsFromSetting(const char* setting, int limit) {
    // strtol would skip leading blanks and take a sign, so the first character must already be a
    // digit.
    if (setting == nullptr || *setting < '0' || *setting > '9') return 0;
    // strtol sets errno on overflow but never clears it.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX) return 0;
    return static_cast<int>(std::min<long>(value, std::max(1, limit)));
}

}  // namespace corolane

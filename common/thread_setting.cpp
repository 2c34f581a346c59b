#include "thread_setting.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace corolane {

int threadsFromSetting(const char* setting) {
    if (setting == nullptr || *setting < '0' || *setting > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

}  // namespace corolane

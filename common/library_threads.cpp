/*
 * Applies a positive thread count from the setting to OpenCV; any other result leaves OpenCV's
 * count unchanged.
 */
#include "library_threads.h"

#include <opencv2/core/utility.hpp>

#include "thread_setting.h"

namespace corolane {

int followThreadSetting(const char* setting) {
    if (const int threads = threadsFromSetting(setting); threads > 0) cv::setNumThreads(threads);
    return cv::getNumThreads();
}

}  // namespace corolane

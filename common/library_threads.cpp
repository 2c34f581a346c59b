#include "library_threads.h"

#include <cstdlib>
#include <opencv2/core/utility.hpp>

#include "thread_setting.h"

namespace corolane {

int followThreadSetting() {
    if (const int threads = threadsFromSetting(std::getenv(kThreadsVariable)); threads > 0) cv::setNumThreads(threads);
    return cv::getNumThreads();
}

}  // namespace corolane

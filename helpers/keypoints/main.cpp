// "mmpose.exe": the default keypoint detector, run by the measurement tool in its working
// folder without arguments.
#include <cstdlib>
#include <iostream>

#include "keypoint_detector.h"
#include "library_threads.h"
#include "thread_setting.h"

int main() {
    corolane::followThreadSetting(std::getenv(corolane::kThreadsVariable));
    return helpers::runKeypointDetector(".", std::cerr);
}

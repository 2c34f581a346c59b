// "mmpose.exe": the default keypoint detector, run by the measurement tool in its working
// folder without arguments.
#include <iostream>

#include "keypoint_detector.h"
#include "library_threads.h"

int main() {
    corolane::followThreadSetting();
    return helpers::runKeypointDetector(".", std::cerr);
}

// "mmpose.exe": the default keypoint detector, run by the measurement tool in its working
// folder without arguments.
#include <iostream>

#include "keypoint_detector.h"

int main() { return helpers::runKeypointDetector(".", std::cerr); }

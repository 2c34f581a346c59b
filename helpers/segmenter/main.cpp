// "lance_semantic2.bat": the default claw segmenter, run by the measurement tool in its
// working folder without arguments.
#include <iostream>

#include "claw_segmenter.h"

int main() { return helpers::runSegmenter(".", std::cerr); }

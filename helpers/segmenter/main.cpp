// "lance_semantic2.bat": the default claw segmenter, run by the measurement tool in its
// working folder without arguments.
#include <iostream>

#include "claw_segmenter.h"
#include "library_threads.h"

int main() {
    corolane::followThreadSetting();
    return helpers::runSegmenter(".", std::cerr);
}

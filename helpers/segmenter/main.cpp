// "lance_semantic2.bat": the default claw segmenter, run by the measurement tool in its
// working folder without arguments.
#include <cstdlib>
#include <iostream>

#include "claw_segmenter.h"
#include "library_threads.h"
#include "thread_setting.h"

int main() {
    corolane::followThreadSetting(std::getenv(corolane::kThreadsVariable));
    return helpers::runSegmenter(".", std::cerr);
}

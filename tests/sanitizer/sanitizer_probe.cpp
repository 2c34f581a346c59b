// A program with the faults the sanitizer build must catch, started by the checks of
// cmake/sanitizer_run: "heap" reads past a heap block, "overflow" overflows a signed integer.
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    volatile int index = argc + 2;
    if (std::strcmp(argv[1], "heap") == 0) {
        std::vector<int> block(3, 1);
        std::printf("%d\n", block.data()[index]);
    } else if (std::strcmp(argv[1], "overflow") == 0) {
        volatile int big = INT_MAX;
        std::printf("%d\n", big + index);
    }
    return 0;
}

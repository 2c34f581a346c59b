#include "thread_setting.h"

#include <gtest/gtest.h>

namespace corolane {
namespace {

TEST(ThreadSetting, OnlyAPositiveIntegerCounts) {
    const struct {
        const char* setting;
        int threads;
    } cases[] = {{"4", 4},  {"1", 1},   {"012", 12},        {nullptr, 0}, {"", 0},
                 {"0", 0},  {"-2", 0},  {"+2", 0},          {" 2", 0},    {"2 ", 0},
                 {"2x", 0}, {"2.5", 0}, {"99999999999", 0}, {"x", 0},     {"2147483647", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(threadsFromSetting(c.setting), c.threads) << (c.setting ? c.setting : "null");
}

}  // namespace
}  // namespace corolane

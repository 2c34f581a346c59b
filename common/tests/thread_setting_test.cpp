/*
 * Runs threadsFromSetting on accepted and refused texts, then with limits below, at and above the
 * number asked for. Refused texts give 0, while a limit of 0 still gives 1.
 */
#include "thread_setting.h"

#include <gtest/gtest.h>

#include <climits>

namespace corolane {
namespace {

TEST(ThreadSetting, OnlyAPositiveIntegerCounts) {
    const struct {
        const char* setting;
        int threads;
    } cases[] = {{"4", 4},  {"1", 1},   {"012", 12},        {nullptr, 0}, {"", 0},
                 {"0", 0},  {"-2", 0},  {"+2", 0},          {" 2", 0},    {"2 ", 0},
                 {"2x", 0}, {"2.5", 0}, {"99999999999", 0}, {"x", 0},     {"2147483647", 2147483647}};
    // INT_MAX as the limit keeps the cap out of play, so 2147483647 comes back uncut.
    for (const auto& c : cases)
        EXPECT_EQ(threadsFromSetting(c.setting, INT_MAX), c.threads) << (c.setting ? c.setting : "null");
}

TEST(ThreadSetting, CappedAtTheMachine) {
    EXPECT_EQ(threadsFromSetting("100000", 16), 16);
    EXPECT_EQ(threadsFromSetting("16", 16), 16);
    EXPECT_EQ(threadsFromSetting("3", 16), 3);
    EXPECT_EQ(threadsFromSetting("5", 0), 1);  // a limit that is unknown still allows one
    EXPECT_EQ(threadsFromSetting("100000"), machineThreads());
    EXPECT_GE(machineThreads(), 1);
}

}  // namespace
}  // namespace corolane

#include "command_line.h"

#include <gtest/gtest.h>

using namespace petales;

TEST(CommandLine, TheFirstArgumentThatIsNoOptionIsTheImage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string image;
    };
    for (const Case& c :
         {Case{{}, "petale.jpg"}, Case{{"a.jpg", "b.jpg"}, "a.jpg"}, Case{{"--reuse-segmentation", "a.jpg"}, "a.jpg"},
          Case{{"a.jpg", "--reuse-segmentation"}, "a.jpg"}, Case{{"-a.jpg"}, "-a.jpg"},
          Case{{"--", "--odd.jpg"}, "--odd.jpg"}}) {
        const Outcome<CommandLine> r = parseCommandLine(c.arguments);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.value->inputPath, c.image);
    }
}

TEST(CommandLine, PointsInEitherSpellingAndCheckedAgainstTheImage) {
    const Outcome<CommandLine> r =
        parseCommandLine({"--apex=10,-0", "--base", "+5,7", "--claw-cut", "0,1,2,3", "--reuse-segmentation"});
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(*r.value->apex, cv::Point(10, 0));
    EXPECT_EQ(*r.value->base, cv::Point(5, 7));
    EXPECT_EQ(r.value->clawCut->a, cv::Point(0, 1));
    EXPECT_EQ(r.value->clawCut->b, cv::Point(2, 3));
    EXPECT_TRUE(r.value->reuseSegmentation);
    // Columns 0..10 and rows 0..7 are inside an image of 11 by 8, column 10 not in one of 10.
    EXPECT_EQ(checkPointsInImage(*r.value, {11, 8}), "");
    EXPECT_NE(checkPointsInImage(*r.value, {10, 8}).find("Option --apex"), std::string::npos);
    EXPECT_NE(checkPointsInImage(*r.value, {11, 7}).find("Option --base"), std::string::npos);
}

TEST(CommandLine, HelpNeedsNothingElse) {
    const Outcome<CommandLine> r = parseCommandLine({"--apex", "1,1", "--help"});
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.value->help);
}

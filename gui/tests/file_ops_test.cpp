#include "file_ops.h"

#include <gtest/gtest.h>

#include "scratch.h"

TEST(DelDir, MissingFolderIsSuccess) {
    Scratch s;
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
}

TEST(DelDir, AFileIsNotAFolderAndStays) {
    Scratch s;
    ASSERT_TRUE(s.write("RESULTATS", "not a folder"));
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
    EXPECT_EQ(s.read("RESULTATS"), "not a folder");
}

TEST(DelDir, RemovesANestedTree) {
    Scratch s;
    ASSERT_TRUE(s.write("RESULTATS/PETALE0/results.csv", "a"));
    ASSERT_TRUE(s.write("RESULTATS/PETALE1/sous/image.jpg", "b"));
    ASSERT_TRUE(s.write("RESULTATS/resultats_complets.csv", "c"));
    ASSERT_TRUE(s.write("voisin.txt", "d"));
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
    EXPECT_FALSE(s.exists("RESULTATS"));
    EXPECT_TRUE(s.exists("voisin.txt"));
}

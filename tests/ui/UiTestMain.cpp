// Every test process gets its own registry (XDG_CONFIG_HOME) and runs on
// Qt's offscreen platform unless told otherwise. It follows its user's
// locale as a host does (the suite runs with LANG=pl_PL.UTF-8).
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Static, so that it goes also when a death test's child calls exit().
    std::setlocale(LC_ALL, "");
    static const sidrel::test::TempDir home;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // Child processes of death tests start afresh: Qt may run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}

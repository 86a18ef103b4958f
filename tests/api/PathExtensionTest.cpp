/*
 * Checks that PathExtension::Compare tells whether two names lead to one file, inside a temporary
 * folder that holds plain files, a hard link, symbolic links to a file and to a folder, and a
 * dangling link. SetUp builds the folder and makes it the working directory so relative names
 * resolve inside it, and TearDown restores the previous directory. A parameterized suite checks
 * each pair of names in both orders, and a plain test pairs relative names with absolute ones
 * built by absolute().
 */
#include "base/PathExtension.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace sidrel {
namespace {

namespace fs = std::filesystem;

// Runs in a folder holding:
//   a.txt, b.txt            two files
//   hard.txt                a hard link to a.txt
//   soft.txt                a symbolic link to a.txt
//   real/inner.txt          a file in a folder
//   linked -> real          a symbolic link to that folder
//   dangling -> missing.txt a link to nothing
class PathExtensionTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.write("a.txt", "a");
        folder_.write("b.txt", "b");
        fs::create_hard_link(folder_ / "a.txt", folder_ / "hard.txt");
        // The link target "a.txt" is relative, so it resolves against the folder holding the link,
        // not against the working directory.
        fs::create_symlink("a.txt", folder_ / "soft.txt");
        fs::create_directory(folder_ / "real");
        folder_.write("real/inner.txt", "inner");
        fs::create_directory_symlink("real", folder_ / "linked");
        fs::create_symlink("missing.txt", folder_ / "dangling");
        // The old directory must be saved before the change below, or TearDown would have nothing
        // to restore.
        previous_ = fs::current_path();
        fs::current_path(folder_.path());
    }

    // Restoring the directory keeps later tests from running inside this folder.
    void TearDown() override { fs::current_path(previous_); }

    // Joins the folder's full path with the name, giving the absolute form of a relative name used
    // in the tests.
    std::string absolute(const char* name) const { return (folder_ / name).string(); }

    test::TempDir folder_;
    fs::path previous_;
};

struct SameFileCase {
    const char* first;
    const char* second;
    bool same;
};

std::ostream& operator<<(std::ostream& out, const SameFileCase& c)
{
    return out << c.first << " vs " << c.second;
}

// Each parameter gets a fresh fixture, so every case runs against a newly built folder.
class PathExtensionCompareTest : public PathExtensionTest, public testing::WithParamInterface<SameFileCase> {};

TEST_P(PathExtensionCompareTest, TellsWhetherTwoNamesAreOneFile)
{
    const SameFileCase& c = GetParam();
    EXPECT_EQ(PathExtension::Compare(c.first, c.second), c.same);
    // Both orders are checked, so the expected answer must not depend on argument order.
    EXPECT_EQ(PathExtension::Compare(c.second, c.first), c.same);
}

// The expectations require a name to match only itself when it differs only in letter case, names
// of missing files to match after "." and ".." are removed, and a link through "linked" to match
// the same name under "real". "dangling" matches "missing.txt", so the link is followed even
// though its target is absent. An empty name matches nothing, not even another empty name.
INSTANTIATE_TEST_SUITE_P(
    Names, PathExtensionCompareTest,
    testing::Values(SameFileCase{"a.txt", "a.txt", true},
                    SameFileCase{"a.txt", "./a.txt", true},
                    SameFileCase{"a.txt", "real/../a.txt", true},
                    SameFileCase{"a.txt", "hard.txt", true},
                    SameFileCase{"a.txt", "soft.txt", true},
                    SameFileCase{"real/inner.txt", "linked/inner.txt", true},
                    SameFileCase{"a.txt", "b.txt", false},
                    SameFileCase{"a.txt", "A.txt", false},
                    SameFileCase{"a.txt", "missing.txt", false},
                    // names of files that do not exist (yet)
                    SameFileCase{"missing.txt", "./missing.txt", true},
                    SameFileCase{"missing.txt", "real/../missing.txt", true},
                    SameFileCase{"real/new.txt", "linked/new.txt", true},
                    SameFileCase{"nowhere/new.txt", "nowhere/./new.txt", true},
                    SameFileCase{"dangling", "missing.txt", true},
                    SameFileCase{"missing.txt", "other.txt", false},
                    SameFileCase{"missing.txt", "Missing.txt", false},
                    SameFileCase{"a.txt/", "a.txt", true},
                    SameFileCase{"", "", false},
                    SameFileCase{"", "a.txt", false}));

TEST_F(PathExtensionTest, RelativeAndAbsoluteNamesMeet)
{
    EXPECT_TRUE(PathExtension::Compare("a.txt", absolute("a.txt")));
    EXPECT_TRUE(PathExtension::Compare("missing.txt", absolute("missing.txt")));
    EXPECT_TRUE(PathExtension::Compare("linked/new.txt", absolute("real/new.txt")));
    EXPECT_FALSE(PathExtension::Compare("b.txt", absolute("a.txt")));
}

}  // namespace
}  // namespace sidrel

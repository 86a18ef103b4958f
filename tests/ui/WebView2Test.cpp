// The browser runtime locator on folders made by the tests, and on this
// machine's own Qt WebEngine.
#include "browser/WebView2.h"

#include "base/Error.h"
#include "signing/SignerException.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::ui::Utilities {
namespace {

// The minimum every Check in this file is held to; tooOld spells the same version out in its text,
// so the two change together.
const RuntimeVersion kMinimum("89.0.774.63");

// The exact refusal Check gives when it finds no usable runtime: no helper process, a version that
// does not read, or a folder removed after locating.
constexpr std::string_view kNotInstalled =
    "Środowisko uruchomieniowe WebView2 nie jest zainstalowane lub jest w złej wersji!\n"
    "Zainstaluj je z pakietu libqt6webenginecore6-bin (Qt WebEngine).";

std::string tooOld(std::string_view found)
{
    return "Środowisko uruchomieniowe WebView2 jest w starszej wersji " + std::string(found) +
           ", minimum wymagane to 89.0.774.63!\nZainstaluj je z pakietu libqt6webenginecore6-bin (Qt WebEngine).";
}

// What a case puts on the machine.
enum class FixedCopy {
    // Nothing is made under opt but opt itself. The order of the enumerators is relied on: prepare
    // writes the helper process for every value from WithVersionFile on, so VersionFileIsAFolder
    // gets one too.
    Absent,
    // The folder without the helper process.
    FolderOnly,
    // The helper process with the version file's text.
    WithVersionFile,
    // The helper process without a version file.
    WithoutVersionFile,
    // The helper process with a folder in place of the version file.
    VersionFileIsAFolder,
};

struct LocatorCase {
    std::string_view name;
    FixedCopy fixedCopy;
    // Written to chromium-version as it stands, and only when fixedCopy is WithVersionFile; the
    // other rows leave it empty.
    std::string_view fixedVersionText;
    bool systemHelperPresent;
    std::string_view systemVersion;
    // The runtime's folder is removed between locating and Check.
    bool folderRemovedBeforeCheck;
    WebView2Distribution distribution;
    // The version Check reports as too old; absent: not installed; empty: passes.
    std::optional<std::string_view> olderVersion;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const LocatorCase& test, std::ostream* out)
{
    *out << test.name;
}

// Each test gets a fresh machine_ directory that stands in for the filesystem root; every path the
// locator is given lies under it.
class WebView2LocatorTest : public testing::TestWithParam<LocatorCase> {
protected:
    // Relative paths, so that they can be joined onto machine_ and also passed to machine_.write.
    static constexpr std::string_view kFixedFolder = "opt/Tolmek/Tolmek WebView2/Application";
    static constexpr std::string_view kSystemHelper = "usr/lib/qt6/libexec/QtWebEngineProcess";

    std::filesystem::path fixedFolder() const { return machine_ / kFixedFolder; }
    std::filesystem::path systemHelper() const { return machine_ / kSystemHelper; }

    // An executable that does nothing; nothing may run it.
    void writeHelper(const std::filesystem::path& relative) const
    {
        // machine_.write returns the full path of the file it made. The owner's execute bit is
        // added on top of the file's default permissions.
        const std::filesystem::path helper = machine_.write(relative.string(), "#!/bin/sh\nexit 1\n");
        std::filesystem::permissions(helper, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    }

    BrowserRuntimeSources prepare(const LocatorCase& test) const
    {
        const std::filesystem::path fixed(kFixedFolder);
        // opt is made in every case, so fixedCopyRoot exists even when no fixed copy does.
        std::filesystem::create_directories(machine_ / "opt");
        if (test.fixedCopy != FixedCopy::Absent)
            std::filesystem::create_directories(fixedFolder());
        if (test.fixedCopy >= FixedCopy::WithVersionFile)
            writeHelper(fixed / "QtWebEngineProcess");
        if (test.fixedCopy == FixedCopy::WithVersionFile)
            machine_.write((fixed / "chromium-version").string(), test.fixedVersionText);
        if (test.fixedCopy == FixedCopy::VersionFileIsAFolder)
            std::filesystem::create_directories(fixedFolder() / "chromium-version");
        if (test.systemHelperPresent)
            writeHelper(kSystemHelper);
        // dataHome is named but not made here; the test expects the WebView2 constructor to create
        // it.
        BrowserRuntimeSources sources;
        sources.fixedCopyRoot = machine_.path() / "opt";
        sources.systemHelperProcess = systemHelper();
        sources.systemVersion = test.systemVersion;
        sources.dataHome = machine_.path() / "home" / ".local" / "share";
        return sources;
    }

    test::TempDir machine_;
};

TEST_P(WebView2LocatorTest, FindsTheRuntimeAndChecksIt)
{
    const LocatorCase& test = GetParam();
    // Locating happens in the constructor, so every file prepare writes must be in place before
    // this line.
    const WebView2 runtime(prepare(test));
    EXPECT_EQ(runtime.Distribution(), test.distribution);
    // A fixed copy supplies both paths from its own folder. Otherwise they come from the system
    // helper, or are both absent when there is none.
    if (test.distribution == WebView2Distribution::FixedTolmek) {
        EXPECT_EQ(runtime.BrowserExecutableFolder(), fixedFolder());
        EXPECT_EQ(runtime.BrowserExecutable(), fixedFolder() / "QtWebEngineProcess");
    } else if (test.systemHelperPresent) {
        EXPECT_EQ(runtime.BrowserExecutableFolder(), systemHelper().parent_path());
        EXPECT_EQ(runtime.BrowserExecutable(), systemHelper());
    } else {
        EXPECT_EQ(runtime.BrowserExecutableFolder(), std::nullopt);
        EXPECT_EQ(runtime.BrowserExecutable(), std::nullopt);
    }
    // The data home is made, the profile folder left to the browser.
    EXPECT_EQ(runtime.BrowserCacheFolder(), machine_.path() / "home/.local/share/Tolmek/Sidrel Browser Cache");
    // The constructor makes the data home but leaves the Tolmek folder and the cache folder below
    // it to the browser.
    EXPECT_TRUE(std::filesystem::is_directory(machine_.path() / "home/.local/share"));
    EXPECT_FALSE(std::filesystem::exists(machine_.path() / "home/.local/share/Tolmek"));

    // Dereferencing is sound only because every row that removes the folder also has a located
    // runtime. For the system runtime this removes usr/lib/qt6/libexec.
    if (test.folderRemovedBeforeCheck)
        std::filesystem::remove_all(*runtime.BrowserExecutableFolder());
    // An olderVersion holding an empty view means the case passes. A value that is present and not
    // empty names the too-old version, and an absent one expects the not-installed text.
    if (test.olderVersion && test.olderVersion->empty()) {
        EXPECT_NO_THROW(runtime.Check(kMinimum));
        return;
    }
    try {
        runtime.Check(kMinimum);
        // Reached only when Check returns without throwing, which these rows must not do.
        ADD_FAILURE() << "Check passed";
    } catch (const SignerException& refused) {
        EXPECT_EQ(refused.message(), test.olderVersion ? tooOld(*test.olderVersion) : std::string(kNotInstalled));
    }
}

using enum WebView2Distribution;
// Present but empty, which is not the same as kNotInstalledCase's nullopt. The two let the table's
// last column read as three outcomes.
constexpr std::optional<std::string_view> kPasses = std::string_view();
constexpr std::optional<std::string_view> kNotInstalledCase = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, WebView2LocatorTest,
    testing::Values(
        LocatorCase{"NoRuntimeAtAll", FixedCopy::Absent, "", false, "102.0.5005.177", false, Evergreen,
                    kNotInstalledCase},
        LocatorCase{"SystemRuntime", FixedCopy::Absent, "", true, "102.0.5005.177", false, Evergreen, kPasses},
        LocatorCase{"SystemRuntimeAtTheMinimum", FixedCopy::Absent, "", true, "89.0.774.63", false, Evergreen,
                    kPasses},
        LocatorCase{"SystemRuntimeOneBuildOlder", FixedCopy::Absent, "", true, "89.0.774.62", false, Evergreen,
                    "89.0.774.62"},
        LocatorCase{"SystemRuntimeWithoutRevision", FixedCopy::Absent, "", true, "89.0.774", false, Evergreen,
                    "89.0.774"},
        LocatorCase{"SystemRuntimeFolderGone", FixedCopy::Absent, "", true, "102.0.5005.177", true, Evergreen,
                    kNotInstalledCase},
        LocatorCase{"SystemVersionUnreadable", FixedCopy::Absent, "", true, "102.0.5005.177-debian", false,
                    Evergreen, kNotInstalledCase},
        LocatorCase{"FixedFolderWithoutHelper", FixedCopy::FolderOnly, "", true, "90.0.818.0", false, Evergreen,
                    kPasses},
        LocatorCase{"FixedFolderWithoutHelperNorSystemRuntime", FixedCopy::FolderOnly, "", false, "90.0.818.0",
                    false, Evergreen, kNotInstalledCase},
        LocatorCase{"FixedCopy", FixedCopy::WithVersionFile, "90.0.818.0\n", true, "80.0.0.0", false, FixedTolmek,
                    kPasses},
        LocatorCase{"FixedCopyOlder", FixedCopy::WithVersionFile, " 88.0.705.81 \r\n", true, "102.0.5005.177",
                    false, FixedTolmek, "88.0.705.81"},
        LocatorCase{"FixedCopyFolderGone", FixedCopy::WithVersionFile, "90.0.818.0", false, "", true, FixedTolmek,
                    kNotInstalledCase},
        LocatorCase{"FixedCopyWithoutVersionFile", FixedCopy::WithoutVersionFile, "", true, "102.0.5005.177", false,
                    FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyVersionFileIsAFolder", FixedCopy::VersionFileIsAFolder, "", true, "102.0.5005.177",
                    false, FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyVersionFileEmpty", FixedCopy::WithVersionFile, "", true, "102.0.5005.177", false,
                    FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyVersionFileMalformed", FixedCopy::WithVersionFile, "Chromium 90.0.818.0", true,
                    "102.0.5005.177", false, FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyVersionFileTwoLines", FixedCopy::WithVersionFile, "90.0.818.0\n91.0.0.0\n", true,
                    "102.0.5005.177", false, FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyVersionFileHuge", FixedCopy::WithVersionFile,
                    "90.0.818.0                                                                              ", true,
                    "102.0.5005.177", false, FixedTolmek, kNotInstalledCase},
        LocatorCase{"FixedCopyZeroVersion", FixedCopy::WithVersionFile, "0.0.0.0", true, "102.0.5005.177", false,
                    FixedTolmek, "0.0.0.0"}),
    [](const auto& test) { return std::string(test.param.name); });

struct VersionText {
    std::string_view name;
    std::string_view text;
    // The components as read back; absent when it does not read as a version.
    std::optional<std::string_view> read;
};

void PrintTo(const VersionText& test, std::ostream* out)
{
    *out << test.text;
}

class RuntimeVersionReadingTest : public testing::TestWithParam<VersionText> {};

// For each text, parse and the constructor must agree: parse gives nullopt exactly where
// RuntimeVersion's constructor throws ArgumentError.
TEST_P(RuntimeVersionReadingTest, ReadsTwoToFourNumbers)
{
    const std::optional<RuntimeVersion> version = RuntimeVersion::parse(GetParam().text);
    ASSERT_EQ(version.has_value(), GetParam().read.has_value());
    if (version)
        EXPECT_EQ(version->toString(), *GetParam().read);
    else
        EXPECT_THROW(RuntimeVersion{GetParam().text}, ArgumentError);
}

// Each component must fit a 32-bit signed int: 2147483647 reads, 2147483648 does not. toString
// drops leading zeros, so "089.00.0774.063" reads back as 89.0.774.63. Sign characters and blanks
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, RuntimeVersionReadingTest,
    testing::Values(VersionText{"Four", "89.0.774.63", "89.0.774.63"}, VersionText{"Three", "89.0.774", "89.0.774"},
                    VersionText{"Two", "89.0", "89.0"}, VersionText{"LeadingZeros", "089.00.0774.063", "89.0.774.63"},
                    VersionText{"Largest", "2147483647.0", "2147483647.0"},
                    VersionText{"One", "89", std::nullopt}, VersionText{"Five", "1.2.3.4.5", std::nullopt},
                    VersionText{"Empty", "", std::nullopt}, VersionText{"TrailingDot", "89.0.", std::nullopt},
                    VersionText{"EmptyComponent", "89..774", std::nullopt},
                    VersionText{"Negative", "89.-1", std::nullopt}, VersionText{"Plus", "89.+1", std::nullopt},
                    VersionText{"Blank", " 89.0", std::nullopt}, VersionText{"Comma", "89,0", std::nullopt},
                    VersionText{"TooLarge", "2147483648.0", std::nullopt},
                    VersionText{"Letters", "89.0.774.63a", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RuntimeVersionTest, ComparesComponentsWithMissingOnesLower)
{
    EXPECT_LT(RuntimeVersion("89.0.774"), RuntimeVersion("89.0.774.0"));
    EXPECT_LT(RuntimeVersion("89.0.774.62"), RuntimeVersion("89.0.774.63"));
    EXPECT_EQ(RuntimeVersion("89.0.774.63"), RuntimeVersion("89.00.774.63"));
    EXPECT_GT(RuntimeVersion("90.0.818.0"), RuntimeVersion("89.0.774.63"));
    EXPECT_GT(RuntimeVersion("89.1"), RuntimeVersion("89.0.774.63"));
    EXPECT_LT(RuntimeVersion("9.0.774.63"), RuntimeVersion("89.0"));
}

TEST(WebView2Test, ThisMachineHasQtWebEngineRecentEnough)
{
    const WebView2& runtime = WebView2::current();
    // current() must return the same object on every call; the addresses are compared.
    EXPECT_EQ(&runtime, &WebView2::current());
    ASSERT_TRUE(runtime.Version()) << "no Chromium version";
    EXPECT_NO_THROW(runtime.Check(kMinimum));
    ASSERT_TRUE(runtime.BrowserExecutable());
    EXPECT_TRUE(std::filesystem::is_regular_file(*runtime.BrowserExecutable()))
        << runtime.BrowserExecutable()->string();
    // The test's own data home (see UiTestMain.cpp).
    EXPECT_EQ(runtime.BrowserCacheFolder(),
              std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Tolmek" / "Sidrel Browser Cache");
}

TEST(WebView2Test, NoProfileFolderWithoutAHome)
{
    BrowserRuntimeSources sources = BrowserRuntimeSources::ofThisMachine();
    // With dataHome cleared, BrowserCacheFolder gives an empty path rather than a folder relative
    // to the working directory.
    sources.dataHome.clear();
    EXPECT_TRUE(WebView2(sources).BrowserCacheFolder().empty());
}

TEST(WebView2Test, FixedTexts)
{
    EXPECT_EQ(WebView2::RuntimePackage(), "libqt6webenginecore6-bin");
    EXPECT_EQ(WebView2::RegistryPath(),
              "SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
}

}  // namespace
}  // namespace sidrel::ui::Utilities

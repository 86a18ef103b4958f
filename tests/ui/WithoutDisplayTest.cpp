// A host without any display: what goes wrong with the input is reported
// as itself, and only a call that would open the window fails for the
// missing display. Each case runs in a child process of its own, in which
// no Qt application exists yet.
#include "UiTestSupport.h"
#include "support/PdfSamples.h"
#include "support/TempDir.h"

#include <sidrel/sig_api.h>
#include <sidrel/sig_ui.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sidrel::ui {
namespace {

constexpr std::string_view kInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Numer>FV/7/2024</Numer><Kwota>123.45</Kwota></Faktura>\n";

enum class Way { File, Buffer };

struct NoDisplayCase {
    const char* name;
    std::int32_t signType;
    Way way;
    std::string_view document;
    bool outputIsInput;  // the file form names the input as its output too
    bool inputMissing;
    std::int32_t code;
    const char* messageStart;
};

std::ostream& operator<<(std::ostream& out, const NoDisplayCase& c)
{
    return out << c.name;
}

const std::string kPdf = test::classicPdf(1);

const NoDisplayCase kCases[] = {
    {"MalformedXmlFile", 1, Way::File, "<Faktura><Numer>FV/7</Faktura>", false, false, -5,
     "Podczas analizowania podpisywanej treści napotkano problem!"},
    {"MalformedXmlBuffer", 1, Way::Buffer, "<Faktura><Numer>FV/7</Faktura>", false, false, -5,
     "Podczas analizowania podpisywanej treści napotkano problem!"},
    {"InputEqualToOutput", 1, Way::File, kInvoice, true, false, -5, "Nazwa pliku do podpisania"},
    {"MissingInput", 1, Way::File, kInvoice, false, true, -10, "Plik do podpisania"},
    {"SoundFileNeedsTheWindow", 1, Way::File, kInvoice, false, false, -10, "Brak ekranu"},
    {"SoundBufferNeedsTheWindow", 1, Way::Buffer, kInvoice, false, false, -10, "Brak ekranu"},
    // The authorizing-data dialog and the Trusted Profile dialog check alike.
    {"AuthorizingDataMalformedXml", 3, Way::File, "<Faktura><Numer>FV/7</Faktura>", false, false, -5,
     "Podczas analizowania podpisywanej treści napotkano problem!"},
    {"AuthorizingDataPdf", 3, Way::Buffer, kPdf, false, false, -10,
     "Nieprawidłowy typ zawartości do podpisania - Dokument PDF!"},
    {"AuthorizingDataSoundFileNeedsTheWindow", 3, Way::File, kInvoice, false, false, -10, "Brak ekranu"},
    {"TrustedProfileMissingInput", 2, Way::File, kInvoice, false, true, -10, "Plik do podpisania"},
};

// Runs one case and exits with 0 when it holds; what went wrong goes to
// stderr, which the parent shows.
[[noreturn]] void runWithoutDisplay(const NoDisplayCase& c)
{
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const test::TempDir files;
    const std::filesystem::path input = c.inputMissing ? files / "nie_ma.xml" : files.write("faktura.xml", c.document);
    const std::filesystem::path output = c.outputIsInput ? input : files / "faktura.podpisana.xml";

    std::int32_t code = 0;
    bool slotsCleared = true;
    if (c.way == Way::File) {
        code = PodpiszPlik(0, c.signType, input.c_str(), output.c_str(), 0);
    } else {
        unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
        std::int32_t size = 77;
        code = PodpiszBufor(0, c.signType, reinterpret_cast<const unsigned char*>(c.document.data()),
                            static_cast<std::int32_t>(c.document.size()), &block, &size, c.document == kPdf ? "umowa.pdf" : "faktura.xml", 0);
        slotsCleared = block == nullptr && size == 0;
    }
    const std::string message = test::lastErrorText();

    bool holds = true;
    const auto check = [&holds](bool condition, const std::string& what) {
        if (!condition) {
            std::fprintf(stderr, "%s\n", what.c_str());
            holds = false;
        }
    };
    check(code == c.code, "code " + std::to_string(code) + " instead of " + std::to_string(c.code));
    check(message.rfind(c.messageStart, 0) == 0, "last error: " + message);
    check(slotsCleared, "the output slots of PodpiszBufor were not cleared");
    check(c.outputIsInput || !std::filesystem::exists(output), "an output file remained");
    check(QCoreApplication::instance() == nullptr, "an application object was made without a display");
    std::fflush(stderr);
    std::exit(holds ? 0 : 1);
}

class WithoutDisplayDeathTest : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplayDeathTest, TheInputIsCheckedBeforeTheDisplay)
{
    EXPECT_EXIT(runWithoutDisplay(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutDisplayDeathTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NoDisplayCase>& instance) { return instance.param.name; });

}  // namespace
}  // namespace sidrel::ui

/*
 * Exercises the library's exported C functions the way a host program calls them. Each returned
 * string is taken into a unique_ptr that frees it with CoTaskMemFree, and the last-error text is
 * read back through the same path. The exports keep a current parameters tree and a last-error
 * slot between calls. The fixture therefore reloads the default tree, records the document it
 * hands out, and then loads an empty Parameters element before each test. The tests cover loading
 * documents and built-in sets, reading and writing values by dotted path, adding widget objects,
 * ANSI code-page round trips, file-name helpers, the exact Polish failure texts and the host
 * memory functions.
 */
#include "base/CodePage.h"
#include "schemes/Defaults.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"

#include <sidrel/sig_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace sidrel {
namespace {

// Deleter that releases a returned string with CoTaskMemFree, so a HostString frees it on every
// path out of a test.
struct TaskMemFree {
    void operator()(char* text) const noexcept { CoTaskMemFree(text); }
};
using HostString = std::unique_ptr<char, TaskMemFree>;

// Takes ownership of a returned string, as a host must.
std::string take(char* returned)
{
    // The string is owned before anything else happens, so it is freed even when the check below
    // fails. A null return is reported as a test failure and becomes an empty string, so callers
    // can compare against "".
    HostString owned(returned);
    EXPECT_NE(owned, nullptr);
    // Copies the text while owned still holds the buffer; the buffer is freed when owned leaves
    // scope.
    return owned ? std::string(owned.get()) : std::string();
}

// Reading the slot does not empty it: LastErrorStaysUntilTheNextOtherCall reads the same text
// twice.
std::string lastError()
{
    return take(OstatniKomunikatBledu());
}

// Converts UTF-8 test text into the ANSI code page that the exports take and return, so expected
// Polish letters compare byte for byte.
std::string ansi(const std::string& utf8)
{
    return CodePage::ansi().fromUtf8(utf8);
}

class ExportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the default tree.
        ASSERT_EQ(UstawParametry(take(PodajParametry()).c_str()), 1);
        // Records the document handed out for the default tree; AddingObjects compares against it
        // after adds that change nothing.
        defaultDocument_ = take(PodajParametry());
        // The tree is then a Parameters element with nothing inside, carrying the required
        // namespace. Tests that need a built-in set load one themselves.
        ASSERT_EQ(UstawParametry(("<Parameters xmlns=\"" + std::string(kParametersUri) + "\"/>").c_str()), 1);
    }

    // The namespace the Parameters root must carry: a root without it is refused in
    // FailedSetLeavesTheCurrentTreeAsItWas.
    static constexpr const char* kParametersUri =
        "https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/Schemes";
    std::string defaultDocument_;
};

TEST_F(ExportsTest, LastErrorStaysUntilTheNextOtherCall)
{
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(take(OstatniOpisStosuBledu()), "");
    EXPECT_EQ(UstawParametry("not xml"), BladInny);  // the reader wraps the XML failure
    const std::string message = lastError();
    // The message gives the position of the XML failure, then "---> " and the inner cause.
    EXPECT_NE(message.find(ansi("Dokument XML zawiera błąd (wiersz 1, kolumna ")), std::string::npos) << message;
    EXPECT_NE(message.find("---> "), std::string::npos);  // the cause follows
    // A second read returns the same text, so the slot is not consumed by reading.
    EXPECT_EQ(lastError(), message);
    // The second slot, read through OstatniOpisStosuBledu, is also filled once a failure is
    // recorded, and it is emptied together with the first.
    EXPECT_NE(take(OstatniOpisStosuBledu()), "");
    EXPECT_EQ(TypZawartosciPliku("a.xml"), 1);  // any other successful call empties the slot
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(take(OstatniOpisStosuBledu()), "");
}

TEST_F(ExportsTest, FailedSetLeavesTheCurrentTreeAsItWas)
{
    ASSERT_EQ(UstawParametryZZestawu("ParametryBrivo"), 1);
    const std::string before = take(PodajParametry());
    // Every document here is refused with BladInny: malformed XML, an empty string, a root without
    // the namespace, and a Page that holds text where a number belongs.
    for (const char* bad : {"not xml", "", "<Parameters/>",
                            "<Parameters xmlns=\"https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/"
                            "Schemes\"><PAdES><Signature><Page>x</Page></Signature></PAdES></Parameters>"})
        EXPECT_EQ(UstawParametry(bad), BladInny) << bad;
    EXPECT_EQ(UstawParametry(nullptr), BladInny);
    // The document read back equals the one taken after loading the set, so no refused load
    // touched the tree.
    EXPECT_EQ(take(PodajParametry()), before);
}

TEST_F(ExportsTest, BuiltinSetNames)
{
    // The names come in a fixed order, joined by the separator; a null separator joins them with
    // nothing between.
    EXPECT_EQ(take(PodajNazwyZestawowParametrow(";")),
              "ParametryTarnel;ParametryBrivo;ParametryTolmek;ParametryTolmek_KSeF");
    EXPECT_EQ(take(PodajNazwyZestawowParametrow(nullptr)),
              "ParametryTarnelParametryBrivoParametryTolmekParametryTolmek_KSeF");
}

TEST_F(ExportsTest, BuiltinSetTextIsHandedOutAsStored)
{
    // The set text is handed out as stored, only converted to ANSI, and a success leaves the last
    // error empty.
    EXPECT_EQ(take(PodajParametryZZestawu("ParametryTolmek")),
              ansi(std::string(*Defaults::Parameters("ParametryTolmek"))));
    EXPECT_EQ(lastError(), "");
}

TEST_F(ExportsTest, UnknownSetNameGivesMinusSixWithoutALastError)
{
    // Set names compare case-sensitively, so a lower-case name is unknown. UstawParametryZZestawu
    // then returns BladBrakZestawu and records no error, while PodajParametryZZestawu returns
    // empty text and does record one. A null name gives BladInny instead.
    EXPECT_EQ(UstawParametryZZestawu("parametrytolmek"), BladBrakZestawu);
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(take(PodajParametryZZestawu("parametrytolmek")), "");
    EXPECT_EQ(lastError(), ansi("Zestaw parametrów o nazwie \"parametrytolmek\" nie istnieje!"));
    EXPECT_EQ(UstawParametryZZestawu(nullptr), BladInny);
    EXPECT_EQ(take(PodajParametryZZestawu(nullptr)), "");
    EXPECT_NE(lastError(), "");
}

TEST_F(ExportsTest, LoadingASetForgetsValuesSetByPath)
{
    // Loading a set replaces the whole tree, so the value set by path is gone. An unset text reads
    // back as null, which must not be passed to take.
    ASSERT_EQ(UstawParametrString("Session.Input.QualifiedSignature.AutoSelectCertificate", "AB12"), 1);
    ASSERT_EQ(UstawParametryZZestawu("ParametryTarnel"), 1);
    EXPECT_EQ(PodajParametrString("Session.Input.QualifiedSignature.AutoSelectCertificate"), nullptr);
}

TEST_F(ExportsTest, PathExports)
{
    // Polish letters in ANSI go through a text path unchanged.
    EXPECT_EQ(UstawParametrString("PAdES.Signature.Location", ansi("Łódź").c_str()), 1);
    EXPECT_EQ(take(PodajParametrString("PAdES.Signature.Location")), ansi("Łódź"));
    EXPECT_EQ(PodajParametrString("PAdES.Signature.AuthorName"), nullptr);  // no value: NULL, nothing to free
    // A negative page number is stored and read back as it was.
    EXPECT_EQ(UstawParametrInt("PAdES.Signature.Page", -2), 1);
    EXPECT_EQ(PodajParametrInt("PAdES.Signature.Page"), -2);
    // Any non-zero int sets a boolean to true, and it reads back as 1: 7 gives 1.
    EXPECT_EQ(UstawParametrBool("PAdES.Signature.Invisible", 7), 1);
    EXPECT_EQ(PodajParametrBool("PAdES.Signature.Invisible"), 1);

    // Setting a text path as a number fails, and the error names the path.
    EXPECT_EQ(UstawParametrInt("PAdES.Signature.Reason", 1), BladInny);
    EXPECT_NE(lastError().find("PAdES.Signature.Reason"), std::string::npos);
    // An unknown path gives an empty, non-null text rather than the null of an unset value.
    EXPECT_EQ(take(PodajParametrString("No.Such.Path")), "");
    EXPECT_EQ(PodajParametrInt(nullptr), 0);
    // Reading a numeric path as a boolean gives 0 and records an error.
    EXPECT_EQ(PodajParametrBool("PAdES.Signature.Page"), 0);
    EXPECT_NE(lastError(), "");

    ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek_KSeF"), 1);
    // This set has no PAdES.Widget part, as FailuresReachTheHostInPolish shows. Setting a value
    // under it returns 0 with no error, a result distinct from both 1 and BladInny.
    EXPECT_EQ(UstawParametrInt("PAdES.Widget.Height", 5), 0);
    EXPECT_EQ(lastError(), "");
}

// One enumeration path, the number to set there, and the result UstawParametrInt must return for
// it.
struct EnumerationCase {
    const char* path;
    std::int32_t value;
    std::int32_t result;
};

// Lets gtest show a case as "path = value" in failure output.
void PrintTo(const EnumerationCase& c, std::ostream* os)
{
    *os << c.path << " = " << c.value;
}

class EnumerationByNumberTest : public ExportsTest, public testing::WithParamInterface<EnumerationCase> {};

// An enumeration set by number takes only its members' values, so that the
// document handed out afterwards always reads back.
TEST_P(EnumerationByNumberTest, TakesOnlyMemberValues)
{
    const EnumerationCase& c = GetParam();
    ASSERT_EQ(UstawParametryZZestawu("ParametryTarnel"), 1);
    // Taken before the attempt, so the test can check that a refused number leaves the value
    // untouched.
    const std::int32_t before = PodajParametrInt(c.path);
    EXPECT_EQ(UstawParametrInt(c.path, c.value), c.result);
    if (c.result == 1) {
        EXPECT_EQ(PodajParametrInt(c.path), c.value);
    } else {
        const std::string message = lastError();
        // The refusal contains the rejected number, e.g. "1000" for the widget background style.
        EXPECT_NE(message.find(std::to_string(c.value)), std::string::npos) << message;
        EXPECT_NE(message.find(ansi("nie należy do")), std::string::npos) << message;
        EXPECT_EQ(PodajParametrInt(c.path), before);
    }
    // The whole document is handed out and loaded back, and it must parse in every case, accepted
    // or refused.
    const std::string document = take(PodajParametry());
    EXPECT_EQ(UstawParametry(document.c_str()), 1) << lastError();
}

// Of the values tried, only 1 for XAdES.Signature.Format is accepted; 2, -1 and the widget values
// 1000, 77 and -5 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Values, EnumerationByNumberTest,
    testing::Values(EnumerationCase{"XAdES.Signature.Format", 1, 1}, EnumerationCase{"XAdES.Signature.Format", 2, BladInny},
                    EnumerationCase{"XAdES.Signature.Format", -1, BladInny},
                    EnumerationCase{"PAdES.Widget.BackgroundStyle", 1000, BladInny},
                    EnumerationCase{"PAdES.Widget.Background.ImageType", 77, BladInny},
                    EnumerationCase{"PAdES.Widget.Background.ColorSpaceType", -5, BladInny}));

TEST_F(ExportsTest, PathListsByType)
{
    // Type code 0 lists every path, 1 texts, 2 integers and 3 booleans.
    const std::string all = take(PodajSciezkiParametrow("\n", 0));
    const std::string texts = take(PodajSciezkiParametrow("\n", 1));
    const std::string integers = take(PodajSciezkiParametrow("\n", 2));
    const std::string booleans = take(PodajSciezkiParametrow("\n", 3));
    // An unknown type code such as 99 gives the same list as 0.
    EXPECT_EQ(take(PodajSciezkiParametrow("\n", 99)), all);
    EXPECT_NE(texts.find("PAdES.Signature.Reason"), std::string::npos);
    EXPECT_EQ(texts.find("PAdES.Signature.Page"), std::string::npos);
    EXPECT_NE(integers.find("PAdES.Signature.Page"), std::string::npos);
    EXPECT_NE(booleans.find("PAdES.Widget.HeightSpecified"), std::string::npos);
    EXPECT_EQ(all.size(), texts.size() + integers.size() + booleans.size() + 2);  // two joins between the parts
}

TEST_F(ExportsTest, AddingObjects)
{
    // Kinds 0, 5 and -1 are accepted without effect: each returns 1, records no error and leaves
    // the document equal to the default one.
    for (int kind : {0, 5, -1}) {
        EXPECT_EQ(DodajObiektDoParametrow(kind, "anything"), 1);
        EXPECT_EQ(lastError(), "");
    }
    EXPECT_EQ(take(PodajParametry()), defaultDocument_);
    // PDFWidgetTekst adds a custom text at index 0, whose font resource is named font0.
    EXPECT_EQ(DodajObiektDoParametrow(PDFWidgetTekst, "Tekst"), 1);
    EXPECT_EQ(take(PodajParametrString("PAdES.Widget.CustomText[0].FontResourceName")), "font0");

    ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek_KSeF"), 1);
    // In a set without the widget part, kinds 1 to 4 are all refused, and the error mentions
    // Widget.
    for (int kind : {1, 2, 3, 4}) {
        EXPECT_EQ(DodajObiektDoParametrow(kind, "<x/>"), BladInny);
        EXPECT_NE(lastError().find("Widget"), std::string::npos);
    }
}

// 35 bytes that would decode to 100 megapixels are refused before any
// pixel memory is taken.
TEST_F(ExportsTest, AnImageOfMorePixelsThanAWidgetNeedsIsRefused)
{
    const test::TempDir dir;
    const std::filesystem::path gif = dir.write("podpis.gif", test::gifOfScreen(10000, 10000));
    // The GIF header alone declares the 10000 x 10000 screen, which is why the whole file is only
    // 35 bytes.
    ASSERT_EQ(std::filesystem::file_size(gif), 35u);
    const std::string metrics = "<ImageMetrics><ImageFileName>" + gif.string() + "</ImageFileName></ImageMetrics>";
    const std::string before = take(PodajParametry());
    // Both the background kind and the image kind check the size: 10000 x 10000 is 100 000 000
    // pixels, above the 40 000 000 that the message allows.
    for (int kind : {PDFWidgetTlo, PDFWidgetObraz}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(DodajObiektDoParametrow(kind, metrics.c_str()), BladInny);
        EXPECT_NE(lastError().find(ansi("10000 x 10000 pikseli, więcej niż dozwolone 40000000")), std::string::npos)
            << lastError();
    }
    // The refused adds leave the document exactly as it was.
    EXPECT_EQ(take(PodajParametry()), before);
}

TEST_F(ExportsTest, PolishLettersRoundTripInTheAnsiCodePage)
{
    // The whole document is converted to ANSI, its utf-8 declaration included. The test expects
    // the letters to come back intact in ANSI through both the path export and the handed-out
    // document.
    const std::string document = ansi("<?xml version=\"1.0\" encoding=\"utf-8\"?><Parameters xmlns=\"" +
                                      std::string(kParametersUri) +
                                      "\"><PAdES><Signature><Reason>Zażółć gęślą jaźń</Reason></Signature>"
                                      "</PAdES></Parameters>");
    ASSERT_EQ(UstawParametry(document.c_str()), 1);
    EXPECT_EQ(take(PodajParametrString("PAdES.Signature.Reason")), ansi("Zażółć gęślą jaźń"));
    EXPECT_NE(take(PodajParametry()).find(ansi("<Reason>Zażółć gęślą jaźń</Reason>")), std::string::npos);
}

// XML 1.0 holds no control characters but tab, line feed and carriage
// return: a parameters document with one would be handed out broken.
TEST_F(ExportsTest, ATextXmlCannotHoldIsRefusedWhenTheParametersAreWritten)
{
    // Each case is a path, a value holding one control character, and the exact message that value
    // must produce.
    const struct {
        const char* path;
        const char* value;
        const char* message;
    } cases[] = {
        {"PAdES.Signature.Reason", "Podpisano\x01",
         "Parametr PAdES.Signature.Reason zawiera znak niedozwolony w dokumencie XML (U+0001)!"},
        {"XAdES.Signature.DataObjectFormat.MimeType", "text/\x1Fxml",
         "Parametr XAdES.Signature.DataObjectFormat.MimeType zawiera znak niedozwolony w dokumencie XML (U+001F)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Setting the value succeeds because the check runs only when the document is written.
        // PodajParametry then returns empty text, and the message gives the path and the code
        // point.
        ASSERT_EQ(UstawParametrString(c.path, c.value), 1);
        EXPECT_EQ(take(PodajParametry()), "");
        EXPECT_EQ(lastError(), c.message);
        // Tab, CR and LF are allowed, so replacing the value makes the document writable again and
        // clears the error.
        ASSERT_EQ(UstawParametrString(c.path, "tab\tCR\rLF\n"), 1);
        EXPECT_NE(take(PodajParametry()), "");
        EXPECT_EQ(lastError(), "");
    }
    // Text added as an object is checked the same way; its message names the path without the list
    // index.
    ASSERT_EQ(DodajObiektDoParametrow(PDFWidgetTekst, "Podpis\v"), 1);
    EXPECT_EQ(take(PodajParametry()), "");
    EXPECT_EQ(lastError(),
              "Parametr PAdES.Widget.CustomText.Text zawiera znak niedozwolony w dokumencie XML (U+000B)!");
    // A new tree mends it.
    ASSERT_EQ(UstawParametry(("<Parameters xmlns=\"" + std::string(kParametersUri) + "\"/>").c_str()), 1);
    EXPECT_NE(take(PodajParametry()), "");
}

TEST_F(ExportsTest, FileNameExports)
{
    // ".signed" goes before the extension, with both backslash and slash separators.
    EXPECT_EQ(take(NazwaPlikuPodpisanego("C:\\Dane\\faktura.xml")), "C:\\Dane\\faktura.signed.xml");
    EXPECT_EQ(take(NazwaPlikuPodpisanego("/home/jan/faktura.xml")), "/home/jan/faktura.signed.xml");
    // The extension is matched case-insensitively: ".PADES" gives 2, while "a.xml" gave 1.
    EXPECT_EQ(TypZawartosciPliku("skan.PADES"), 2);
    EXPECT_EQ(take(NazwaPlikuPodpisanego(nullptr)), "");
    EXPECT_NE(lastError(), "");
    // A name holding | or < is refused, giving empty text or type 0 together with a last error.
    EXPECT_EQ(take(NazwaPlikuPodpisanego("a|b.xml")), "");
    EXPECT_EQ(TypZawartosciPliku("a<b.xml"), 0);
    EXPECT_NE(lastError(), "");
}

TEST_F(ExportsTest, FailuresReachTheHostInPolish)
{
    const std::string missingImage = "/nie/ma/takiego/obrazu.png";
    // Each call fails as its export tells a host: -10, or an empty text.
    const auto refused = [](std::int32_t code) { return code == BladInny; };
    const auto empty = [](char* text) { return take(text).empty(); };
    // Each case pairs a call that must fail with the exact Polish text it must leave as the last
    // error. The text is compared after conversion to ANSI.
    const struct {
        const char* name;
        std::function<bool()> fails;
        std::string message;
    } cases[] = {
        {"no path", [&] { return refused(UstawParametrString(nullptr, "x")); },
         "Wartość parametru Sciezka nie może być pusta (NULL)."},
        {"no such member", [&] { return refused(UstawParametrString("PAdES.Brak", "x")); },
         "Ścieżka parametru \"PAdES.Brak\" wskazuje nieistniejący element (Brak)."},
        {"a text set as a number", [&] { return refused(UstawParametrInt("PAdES.Signature.Reason", 1)); },
         "Ścieżka parametru \"PAdES.Signature.Reason\" nie wskazuje parametru liczbowego."},
        {"a list without its index", [&] { return refused(UstawParametrString("PAdES.Widget.CustomText.Text", "x")); },
         "Ścieżka parametru \"PAdES.Widget.CustomText.Text\" wymaga indeksu listy po CustomText."},
        {"a malformed path", [&] { return refused(UstawParametrString("PAdES..Reason", "x")); },
         "Ścieżka parametru \"PAdES..Reason\" jest błędna."},
        {"a document of another root", [&] { return refused(UstawParametry("<Inny/>")); },
         "Dokument XML zawiera błąd (wiersz 1, kolumna 1).\n---> Nieoczekiwany element <Inny xmlns=''>."},
        {"an image without its file",
         [&] { return refused(DodajObiektDoParametrow(PDFWidgetObraz, "<ImageMetrics/>")); },
         "Opis obrazu nie podaje pliku obrazu (ImageFileName)."},
        {"an image file that is not there",
         [&] {
             return refused(DodajObiektDoParametrow(
                 PDFWidgetObraz, ("<ImageMetrics><ImageFileName>" + missingImage + "</ImageFileName></ImageMetrics>")
                                     .c_str()));
         },
         "Nie znaleziono pliku '" + missingImage + "'."},
        {"a file name with a character Windows refuses", [&] { return empty(NazwaPlikuPodpisanego("a|b.xml")); },
         "Nazwa pliku zawiera niedozwolone znaki."},
        {"an empty file name", [&] { return empty(NazwaPlikuPodpisanego("")); }, "Nazwa pliku jest pusta."},
    };
    // Cases run in order on one tree, and each failure replaces the previous last error.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_EQ(lastError(), ansi(c.message)) << c.name;
    }
    ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek_KSeF"), 1);
    // A set without a PAdES.Widget part refuses even a text object, with its own message.
    EXPECT_EQ(DodajObiektDoParametrow(PDFWidgetTekst, "Tekst"), BladInny);
    EXPECT_EQ(lastError(), ansi("Bieżące parametry nie mają części PAdES.Widget, do której można dodać obiekt."));
}

TEST_F(ExportsTest, HostMemoryBlocks)
{
    // LPTR gives zeroed memory, checked at the last of the 16 bytes, and LocalFree returns null on
    // success.
    void* zeroed = LocalAlloc(LPTR, 16);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(zeroed)[15], 0);
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    // The movable flag is not accepted, and the call returns null.
    EXPECT_EQ(LocalAlloc(0x0002 /* movable */, 16), nullptr);
    // A zero-byte request still returns a block, and freeing null is accepted by both free
    // functions.
    void* block = CoTaskMemAlloc(0);
    EXPECT_NE(block, nullptr);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
}  // namespace sidrel

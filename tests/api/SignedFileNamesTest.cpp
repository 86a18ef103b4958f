#include "signing/SignedFileNames.h"

#include "base/EnumTable.h"
#include "base/Error.h"
#include "signing/SignType.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sidrel {
namespace {

struct NameCase {
    const char* input;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class BuildSignedFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(BuildSignedFileNameTest, GivesTheDefaultOutputName)
{
    EXPECT_EQ(buildSignedFileName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(WindowsPaths, BuildSignedFileNameTest,
                         testing::Values(NameCase{R"(C:\Dane\faktura.xml)", R"(C:\Dane\faktura.signed.xml)"},
                                         NameCase{"faktura.signed.xml", "faktura.signed1.xml"},
                                         NameCase{"faktura.signed1.xml", "faktura.signed2.xml"},
                                         NameCase{"raport.SIGNED9.pdf", "raport.SIGNED10.pdf"},
                                         NameCase{"f.signed007.xml", "f.signed8.xml"},
                                         NameCase{"a.signed.b.signed2.xml", "a.signed.b.signed3.xml"},
                                         NameCase{"archiwum.signed.tar.gz", "archiwum.signed1.tar.gz"},
                                         NameCase{"umowa", "umowa.signed"},
                                         NameCase{"umowa.signed", "umowa.signed.signed"},
                                         NameCase{"umowa.signed.signed", "umowa.signed1.signed"},
                                         NameCase{"a.signedx.xml", "a.signedx.signed.xml"},
                                         NameCase{".xml", ".signed.xml"},
                                         NameCase{R"(C:\f.xml)", R"(C:\f.signed.xml)"},
                                         NameCase{R"(C:\Dane\)", R"(C:\Dane\.signed)"}));

INSTANTIATE_TEST_SUITE_P(
    LinuxPaths, BuildSignedFileNameTest,
    testing::Values(NameCase{"/home/jan/faktura.xml", "/home/jan/faktura.signed.xml"},
                    NameCase{"/faktura.xml", "/faktura.signed.xml"},
                    NameCase{"/home/jan/", "/home/jan/.signed"},
                    NameCase{"./dane.v2/umowa.signed3.pdf", "./dane.v2/umowa.signed4.pdf"},
                    // The separator before the file name joins, whatever came earlier.
                    NameCase{R"(C:\Dane/faktura.xml)", R"(C:\Dane/faktura.signed.xml)"},
                    NameCase{R"(/srv/dane\faktura.xml)", R"(/srv/dane\faktura.signed.xml)"},
                    // A period in a folder name is no extension.
                    NameCase{"/home/jan.kowalski/umowa", "/home/jan.kowalski/umowa.signed"}));

INSTANTIATE_TEST_SUITE_P(
    Counters, BuildSignedFileNameTest,
    testing::Values(NameCase{"a.signed18446744073709551614.xml", "a.signed18446744073709551615.xml"},
                    // The largest 64-bit counter wraps to 0.
                    NameCase{"a.signed18446744073709551615.xml", "a.signed0.xml"},
                    // Too large for 64 bits: counts as 0.
                    NameCase{"a.signed18446744073709551616.xml", "a.signed1.xml"},
                    NameCase{"a.signed99999999999999999999999999.xml", "a.signed1.xml"},
                    NameCase{"a.signed0000.xml", "a.signed1.xml"},
                    NameCase{"a.Signed.XML", "a.Signed1.XML"},
                    NameCase{"zażółć.signed.xml", "zażółć.signed1.xml"},
                    NameCase{"zażółć.xml", "zażółć.signed.xml"},
                    NameCase{"plik.", "plik..signed"},
                    NameCase{"umowa.signed.", "umowa.signed..signed"},
                    NameCase{"a.signed.x", "a.signed1.x"}));

TEST(BuildSignedFileNameFailureTest, RefusesAbsentEmptyAndIllegalNames)
{
    EXPECT_THROW(buildSignedFileName(std::nullopt), ArgumentNullError);
    EXPECT_THROW(buildSignedFileName(""), ArgumentError);
    for (const char* name : {"fak\"tura.xml", "a<b.xml", "a>b.xml", "a|b.xml", "a\nb.signed.xml", "a\tb.xml",
                             "C:\\Da\x1Fne\\f.xml"}) {
        EXPECT_THROW(buildSignedFileName(name), ArgumentError) << name;
        EXPECT_THROW(detectContentType(name), ArgumentError) << name;
    }
    const std::string withNul("a\0b.xml", 7);
    EXPECT_THROW(buildSignedFileName(withNul), ArgumentError);
    EXPECT_THROW(buildSignedFileName("\xC3(.signed.xml"), ArgumentError);
}

// Names far beyond any file system's limit, as a host may still pass them:
// the rule is applied whatever the length, in time proportional to it. The
// names are made when the case runs, not in every test process's start-up.
struct LongNameCase {
    const char* name;
    std::string (*input)();
    std::string (*expected)();
};

void PrintTo(const LongNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongSignedFileNameTest : public testing::TestWithParam<LongNameCase> {};

TEST_P(LongSignedFileNameTest, FollowsTheRule)
{
    const std::string result = buildSignedFileName(GetParam().input());
    const std::string expected = GetParam().expected();
    EXPECT_EQ(result.size(), expected.size());
    EXPECT_TRUE(result == expected) << result.substr(0, 40) << "..." << result.substr(result.size() - 40);
}

constexpr std::size_t kLong = 20'000'000;

std::string polishStem()
{
    std::string stem;
    for (std::size_t i = 0; i < kLong / 8; ++i)
        stem += "zażółć";
    return stem;
}

std::string manyMarkers()
{
    std::string name = "a";
    for (int i = 0; i < 1'000'000; ++i)
        name += ".signed" + std::to_string(i % 10);
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongSignedFileNameTest,
    testing::Values(
        LongNameCase{"LongStem", [] { return std::string(kLong, 'a') + ".signed.xml"; },
                     [] { return std::string(kLong, 'a') + ".signed1.xml"; }},
        LongNameCase{"LongExtension", [] { return "a.signed.x" + std::string(kLong, 'a'); },
                     [] { return "a.signed1.x" + std::string(kLong, 'a'); }},
        LongNameCase{"LongWithoutMarker", [] { return std::string(kLong, 'a') + ".xml"; },
                     [] { return std::string(kLong, 'a') + ".signed.xml"; }},
        LongNameCase{"LongPolishStem", [] { return polishStem() + ".signed7.pdf"; },
                     [] { return polishStem() + ".signed8.pdf"; }},
        LongNameCase{"ManyMarkers", [] { return manyMarkers() + ".xml"; },
                     [] {
                         const std::string name = manyMarkers();
                         return name.substr(0, name.size() - 1) + "10.xml";
                     }}),
    [](const testing::TestParamInfo<LongNameCase>& param) { return std::string(param.param.name); });

TEST(BuildSignedFileNameFailureTest, TellsInvalidUtf8FromOtherCauses)
{
    for (const std::string& name : {std::string("\xC3(.signed.xml"), std::string(kLong, 'a') + "\xFF.signed.xml"}) {
        try {
            buildSignedFileName(name);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), "Nazwa pliku nie jest poprawnym tekstem UTF-8.");
        }
    }
}

struct DetectCase {
    const char* input;
    ContentType expected;
};

void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class DetectContentTypeTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectContentTypeTest, TellsTheKindFromTheExtension)
{
    EXPECT_EQ(detectContentType(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DetectContentTypeTest,
    testing::Values(DetectCase{"faktura.XML", ContentType::Xml}, DetectCase{"plik.xades", ContentType::Xml},
                    DetectCase{"plik.Xades", ContentType::Xml}, DetectCase{"umowa.docx", ContentType::Xml},
                    DetectCase{"a.XLSX", ContentType::Xml}, DetectCase{"a.pptx", ContentType::Xml},
                    DetectCase{"a.xsd", ContentType::Xml}, DetectCase{"a.xsl", ContentType::Xml},
                    DetectCase{"a.xslt", ContentType::Xml}, DetectCase{"skan.Pdf", ContentType::Pdf},
                    DetectCase{"skan.pades", ContentType::Pdf}, DetectCase{"skan.PADES", ContentType::Pdf},
                    DetectCase{"archiwum.zip", ContentType::Nieznany}, DetectCase{"plik", ContentType::Nieznany},
                    DetectCase{"plik.", ContentType::Nieznany}, DetectCase{"", ContentType::Nieznany},
                    DetectCase{R"(C:\stare.dane\plik)", ContentType::Nieznany},
                    DetectCase{"/home/stare.dane/plik", ContentType::Nieznany},
                    DetectCase{R"(C:\Dane\faktura.signed.xml)", ContentType::Xml},
                    DetectCase{"/home/jan/skan.pdf", ContentType::Pdf}, DetectCase{".xml", ContentType::Xml},
                    DetectCase{"a.xml.zip", ContentType::Nieznany}, DetectCase{"a.pdf.", ContentType::Nieznany},
                    DetectCase{"/home/jan/", ContentType::Nieznany}, DetectCase{"a.xmll", ContentType::Nieznany},
                    DetectCase{"a.xm", ContentType::Nieznany}));

TEST(DetectContentTypeFailureTest, RefusesAnAbsentName)
{
    EXPECT_THROW(detectContentType(std::nullopt), ArgumentNullError);
}

TEST(VocabularyTest, NamesAndDescriptionsOfTheEnumerations)
{
    EXPECT_EQ(enumDescription(SignType::DaneAutoryzujace), "Dane autoryzujące");
    EXPECT_EQ(enumDescription(SignType::Nieznany), "Podpis nieznanego typu");
    EXPECT_EQ(enumFromName<SignType>("ProfilZaufany"), SignType::ProfilZaufany);
    EXPECT_EQ(enumDescription(ContentType::Nieznany), "Nieznany typ zawartości");
    EXPECT_EQ(enumNameOrNumber(ContentType::Pdf), "Pdf");
    EXPECT_EQ(enumNameOrNumber(static_cast<ContentType>(7)), "7");
}

TEST(VocabularyTest, NoExtensionBelongsToTwoContentTypes)
{
    for (const auto& a : assignedFileExtensions) {
        EXPECT_EQ(a.extension.front(), '.');
        EXPECT_EQ(detectContentType(std::string("x") + std::string(a.extension)), a.contentType) << a.extension;
    }
}

}  // namespace
}  // namespace sidrel

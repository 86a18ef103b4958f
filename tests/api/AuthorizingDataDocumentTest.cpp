/*
 * Tests appendAuthorizingData, which parses a declaration, adds the authorizing-data comment and
 * element before the document element's closing tag, and saves the result. The kept cases check
 * that the output equals the input with only kAppended spliced in by insertedBeforeLastClosingTag.
 * The rewritten cases give the exact output for input a parse does not keep, with "@" marking
 * where kAppended goes. The encoding cases build the expected text in UTF-8 and convert it with
 * ICU. The failure cases check the exception type and its return code through
 * ExceptionToReturnCode.
 */
#include "authorizingdata/AuthorizingDataDocument.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "native/ResultCode.h"
#include "support/AuthorizingDataSamples.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <ostream>

namespace sidrel::AuthorizingData {
namespace {

using test::appendedAuthorizingData;
using test::insertedBeforeLastClosingTag;

// Built once from default text, this matches what appending test::janKowalskiRecord() produces,
// since every kept and rewritten case pairs it with that record.
const std::string kAppended = appendedAuthorizingData({});

// ---- what a parse and save keeps byte for byte ----

struct KeptCase {
    // Serves as the gtest parameter name, so it may hold only letters, digits and underscores.
    // operator<< also prints it in failure messages.
    const char* name;
    std::string document;
};

std::ostream& operator<<(std::ostream& out, const KeptCase& c)
{
    return out << c.name;
}

class KeptTest : public testing::TestWithParam<KeptCase> {};

// Expected output: the input unchanged except for kAppended inserted before its last closing tag.
// Layout, attribute order, quotes, references, CDATA, comments and processing instructions must
// all survive.
TEST_P(KeptTest, AddsOnlyTheCommentAndTheElement)
{
    const std::string& document = GetParam().document;
    EXPECT_EQ(appendAuthorizingData(document, test::janKowalskiRecord()), insertedBeforeLastClosingTag(document, kAppended));
}

// The last case puts the closing tag on the same line as the content, so the insertion point does
// not depend on a line break before it.
INSTANTIATE_TEST_SUITE_P(
    Documents, KeptTest,
    testing::Values(
        KeptCase{"TaxDeclaration", test::taxDeclaration()},
        KeptCase{"PrologCdataReferencesAndLayout",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!-- Deklaracja podatkowa -->\n"
                 "<?xml-stylesheet type=\"text/xsl\" href=\"styl.xsl\"?>\n"
                 "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/12/13/13064/\" zeta=\"1\" alfa=\"2\" beta=\"3\">\n"
                 "\t<Naglowek>  <KodFormularza kodSystemowy=\"PIT-37 (30)\">PIT-37</KodFormularza>\n"
                 "\n\n"
                 "   </Naglowek>\n"
                 "  <Uwagi><![CDATA[<b>nie</b> & tak]]> a &lt; b &amp;&amp; c &gt; d \"x\" 'y'</Uwagi>\n"
                 "  <Adres ulica=\"Świętokrzyska &quot;12&quot; &lt;&amp;&gt;\" opis=\"a&#10;b&#9;c&#13;\"/>\n"
                 "  <!-- komentarz --><?przetwarzanie dane?><Pusty/>\n"
                 "  <Tekst xml:space=\"preserve\">Zażółć gęślą jaźń&#13;\n</Tekst>\n"
                 "</Deklaracja>\n"},
        KeptCase{"DeclarationWithoutEncoding",
                 "<?xml version=\"1.0\"?>\n<Deklaracja>\n  <Rok>2023</Rok>\n</Deklaracja>\n"},
        KeptCase{"StandaloneDeclaration",
                 "<?xml version=\"1.0\" standalone=\"yes\"?>\n<Deklaracja><Rok>2023</Rok></Deklaracja>\n"},
        KeptCase{"EncodingAndStandalone",
                 "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<Deklaracja>\n</Deklaracja>\n"
                 "<!-- after the document element -->\n"},
        KeptCase{"NoDeclaration", "<Deklaracja>\n  <Rok>2023</Rok>\n</Deklaracja>\n"},
        KeptCase{"ElementsAfterTheLastLineBreak",
                 "<Deklaracja>\n  <Rok>2023</Rok>\n  <Pouczenia>1</Pouczenia></Deklaracja>\n"}),
    [](const testing::TestParamInfo<KeptCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---- what libxml2 writes in its own form ----

struct RewrittenCase {
    const char* name;
    std::string document;
    std::string expected;  // "@" stands for the comment and the element
};

std::ostream& operator<<(std::ostream& out, const RewrittenCase& c)
{
    return out << c.name;
}

class RewrittenTest : public testing::TestWithParam<RewrittenCase> {};

TEST_P(RewrittenTest, WritesWhatAParseDoesNotKeepInLibxmlForm)
{
    std::string expected = GetParam().expected;
    // Each expected text holds exactly one "@", replaced by the comment and element.
    expected.replace(expected.find('@'), 1, kAppended);
    EXPECT_EQ(appendAuthorizingData(GetParam().document, test::janKowalskiRecord()), expected);
}

// Several rewrites are shown here. Single quotes become double quotes, so a " inside an attribute
// value becomes &quot;. An empty element written with an end tag becomes <b/>. CR LF becomes LF.
// Character references are resolved. The byte-order mark is dropped. Attribute white space turns
// into spaces.
INSTANTIATE_TEST_SUITE_P(
    Documents, RewrittenTest,
    testing::Values(
        RewrittenCase{"EmptyDocumentElement", "<Deklaracja/>\n", "<Deklaracja>@</Deklaracja>\n"},
        RewrittenCase{"SingleQuotes", "<?xml version='1.0' encoding='UTF-8'?>\n<a x='1' y='\"'>\n</a>\n",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y=\"&quot;\">\n@</a>\n"},
        // Namespace declarations come before the other attributes, each
        // kind in its own order.
        RewrittenCase{"NamespaceDeclarationsAfterAttributes",
                      "<a z=\"1\" xmlns=\"urn:a\" y=\"2\" xmlns:p=\"urn:p\" p:x=\"3\"/>",
                      "<a xmlns=\"urn:a\" xmlns:p=\"urn:p\" z=\"1\" y=\"2\" p:x=\"3\">@</a>\n"},
        RewrittenCase{"EmptyElementWithEndTag", "<a><b></b></a>\n", "<a><b/>@</a>\n"},
        RewrittenCase{"CarriageReturns", "<a>\r\n  <b/>\r\n</a>\r\n", "<a>\n  <b/>\n@</a>\n"},
        RewrittenCase{"CharacterReferences", "<a b=\"&#65;&#x142;\">&#65;&#x142;&apos;&quot;></a>",
                      "<a b=\"Ał\">Ał'\"&gt;@</a>\n"},
        RewrittenCase{"ByteOrderMark", "\xEF\xBB\xBF<a/>", "<a>@</a>\n"},
        RewrittenCase{"SpaceAroundTheDocumentElement", "<?xml version=\"1.0\"?>  <!--c-->\n\n<a/>  \n\n",
                      "<?xml version=\"1.0\"?>\n<!--c-->\n<a>@</a>\n"},
        RewrittenCase{"AttributeWhiteSpace", "<a b=\"x\ny\tz\"/>", "<a b=\"x y z\">@</a>\n"}),
    [](const testing::TestParamInfo<RewrittenCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---- encodings ----

// `utf8` in the named encoding, through ICU's converters.
std::string encoded(const std::string& utf8, const char* encoding)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    // Allows 4 bytes per UTF-16 unit plus 16. For example, "Ł" is one unit with a 4-byte budget
    // and needs 1 byte in ISO-8859-2 and 2 in UTF-16LE.
    std::string bytes(static_cast<std::size_t>(text.length()) * 4 + 16, '\0');
    const int32_t length = ucnv_convert(encoding, "UTF-8", bytes.data(), static_cast<int32_t>(bytes.size()),
                                        utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    // Throws rather than return a truncated or failed conversion that would make an expectation
    // meaningless.
    if (U_FAILURE(status))
        throw std::runtime_error("cannot convert the test text");
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

TEST(AuthorizingDataDocumentTest, WritesInTheDeclaredEncoding)
{
    DataRecord record(test::janKowalskiRecord());
    // Sets an identifier type, which the record lacks. Without one, appending fails, as the last
    // test shows.
    record.setTypIndentyfikatora(Schemes::ItemChoiceType::NIP);
    record.setPierwszeImie("Łukasz");
    record.setNazwisko("Gęślą & <Żółć>");
    // The text mirrors the record's changed fields, so the expected element is built from the same
    // values, with the markup characters in the surname to be escaped.
    test::AuthorizingDataText text;
    text.firstName = "Łukasz";
    text.surname = "Gęślą & <Żółć>";

    for (const char* encoding : {"ISO-8859-2", "windows-1250"}) {
        SCOPED_TRACE(encoding);
        const std::string document = "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
                                     "\"?>\n<Deklaracja>\n  <Nazwa>Zażółć gęślą jaźń</Nazwa>\n</Deklaracja>\n";
        // Both sides are converted from UTF-8, so the check is that the output is written in the
        // declared 8-bit encoding.
        const std::string input = encoded(document, encoding);
        EXPECT_EQ(appendAuthorizingData(input, record),
                  encoded(insertedBeforeLastClosingTag(document, appendedAuthorizingData(text)), encoding));
    }

    // UTF-16 keeps its byte-order mark, which XML requires of it.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Deklaracja>\n  <Nazwa>Zażółć</Nazwa>\n</Deklaracja>\n";
    // The little-endian mark is added by hand because ICU's UTF-16LE converter writes none.
    const std::string withMark = "\xFF\xFE" + encoded(document, "UTF-16LE");
    EXPECT_EQ(appendAuthorizingData(withMark, record),
              "\xFF\xFE" + encoded(insertedBeforeLastClosingTag(document, appendedAuthorizingData(text)), "UTF-16LE"));

    // UTF-16 without an encoding in the declaration is written as UTF-8.
    const std::string undeclared = "<?xml version=\"1.0\"?>\n<Deklaracja/>\n";
    // Without a declared encoding the output is UTF-8 with no mark, and the empty document element
    // is expanded to hold the insertion.
    EXPECT_EQ(appendAuthorizingData("\xFF\xFE" + encoded(undeclared, "UTF-16LE"), record),
              "<?xml version=\"1.0\"?>\n<Deklaracja>" + appendedAuthorizingData(text) + "</Deklaracja>\n");
}

TEST(AuthorizingDataDocumentTest, CharactersTheEncodingCannotHoldBecomeReferences)
{
    DataRecord record(test::janKowalskiRecord());
    record.setTypIndentyfikatora(Schemes::ItemChoiceType::NIP);
    record.setNazwisko("Øster");
    const std::string output =
        appendAuthorizingData("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<Deklaracja/>\n", record);
    // Ø (U+00D8, decimal 216) is not in ISO-8859-2, so it must come out as the numeric reference
    // &#216;.
    EXPECT_NE(output.find("<Nazwisko>&#216;ster</Nazwisko>"), std::string::npos) << output;
}

// ---- failures ----

TEST(AuthorizingDataDocumentTest, TextThatIsNotWellFormedIsAnXmlFormatError)
{
    // Each entry fails to parse in its own way: empty or blank text, an unclosed or mismatched
    // tag, no element, two roots, an undeclared entity, the byte 0xFF (never valid in UTF-8), and
    // an unknown encoding name.
    for (const char* text : {"", "   ", "<a>", "<a></b>", "plain text", "<a/><b/>", "<a>&nieznana;</a>",
                             "<a>\xFF</a>", "<?xml version=\"1.0\" encoding=\"nieznane\"?><a/>"}) {
        SCOPED_TRACE(text);
        // Capturing into an exception_ptr means a call that does not throw leaves it null, and the
        // ASSERT then fails for this entry.
        std::exception_ptr failure;
        try {
            appendAuthorizingData(text, test::janKowalskiRecord());
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(exceptionAs<XmlFormatError>(failure)) << fullTypeName(failure);
        EXPECT_FALSE(messageOf(failure).empty());
        // -3 is BladXML, the code hosts see for text that is not well formed.
        EXPECT_EQ(ExceptionToReturnCode(failure), -3);
    }
}

TEST(AuthorizingDataDocumentTest, ARecordWithoutAnIdentifierTypeFailsWithAWrappedReason)
{
    DataRecord record(test::janKowalskiRecord());
    // -1 is the record's unset identifier type, the precondition for this failure.
    ASSERT_EQ(static_cast<int>(record.TypIndentyfikatora()), -1);
    std::exception_ptr failure;
    try {
        appendAuthorizingData("<Deklaracja/>", record);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure arrives as InvalidOperationError wrapping the original reason, and maps to -10,
    // BladInny.
    ASSERT_TRUE(exceptionAs<InvalidOperationError>(failure)) << fullTypeName(failure);
    EXPECT_TRUE(innerOf(failure));
    EXPECT_EQ(ExceptionToReturnCode(failure), -10);
}

}  // namespace
}  // namespace sidrel::AuthorizingData

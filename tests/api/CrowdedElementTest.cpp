/*
 * Checks that an XML document with more than kBound attributes, namespace declarations or
 * attribute-list defaults on one element is refused on three paths: the scan of existing
 * signatures done by SignaturesReader, the tree built by libxml::readDocument, and the host export
 * UstawParametry. Each CrowdedDocument case builds its bytes on demand and gives the expected
 * message and line, and the same message must surface on every path. UncrowdedElementTest then
 * checks that a document still reads when it has exactly kBound of each kind, or crowded-looking
 * text outside real tags.
 */
#include "base/CodePage.h"
#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "io/MemoryStream.h"
#include "native/ResultCode.h"
#include "reading/SignaturesReader.h"
#include "signing/SignerException.h"
#include "xml/DocumentBytes.h"
#include "xml/LibXml.h"

#include <sidrel/sig_api.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace sidrel {
namespace {

// Every crowded case uses kBound + 1 of one kind, one past the limit. The readable cases use
// exactly kBound.
constexpr int kBound = libxml::kMaxAttributesPerElement;

const std::string kTooManyAttributes =
    "Element dokumentu ma więcej niż " + std::to_string(kBound) + " atrybutów.";
const std::string kTooManyDeclarations =
    "Element dokumentu ma więcej niż " + std::to_string(kBound) + " deklaracji przestrzeni nazw.";
const std::string kTooManyDefaults =
    "Deklaracja typu dokumentu deklaruje więcej niż " + std::to_string(kBound) + " atrybutów jednego elementu.";

// ` a0="1" a1="1" ...`
std::string attributes(int count)
{
    // For count 2 this yields ` a0="1" a1="1"`. The names all differ, so the only fault in the
    // element is the count and not a duplicate attribute.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    return text;
}

// ` xmlns:p0="urn:p0" ...`
std::string declarations(int count)
{
    std::string text;
    // Each prefix is bound to its own URI. Count 2 gives ` xmlns:p0="urn:p0" xmlns:p1="urn:p1"`,
    // with no repeated declaration.
    for (int i = 0; i < count; ++i)
        text += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    return text;
}

// ` a0 CDATA "1" ...` for an attribute-list declaration.
std::string defaults(int count)
{
    std::string text;
    // Uses the same names as attributes(). Count 1 gives ` a0 CDATA "1"`.
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + " CDATA \"1\"";
    return text;
}

std::string encoded(const std::string& utf8, const char* encoding)
{
    // Converts test text written in UTF-8 into the named encoding. The crowded cases in other
    // encodings then show that the count is taken on decoded characters, not on raw bytes.
    return CodePage(encoding).fromUtf8(utf8);
}

struct CrowdedDocument {
    const char* name;
    std::function<std::string()> bytes;
    std::string message;
    // The line the XmlFormatError must report, counted from 1.
    int line;
    // Text a host can pass as parameters (ANSI, its encoding ignored).
    bool asParameters;
};

// Lets gtest print a case by its name in failure output.
std::ostream& operator<<(std::ostream& out, const CrowdedDocument& c)
{
    return out << c.name;
}

const CrowdedDocument kCrowdedDocuments[] = {
    {"AttributesOfTheDocumentElement", [] { return "<r" + attributes(kBound + 1) + "/>"; }, kTooManyAttributes, 1,
     true},
    {"AttributesOfANestedElement",
     [] { return "<?xml version=\"1.0\"?>\n<r>\n  <e" + attributes(kBound + 1) + "/>\n</r>"; }, kTooManyAttributes,
     3, true},
    {"NamespaceDeclarations", [] { return "<r>\n<e" + declarations(kBound + 1) + "/></r>"; }, kTooManyDeclarations,
     2, true},
    {"AttributeDefaultsInTheDocumentType",
     [] { return "<!DOCTYPE r [\n<!ATTLIST r" + defaults(kBound + 1) + ">\n]>\n<r/>"; }, kTooManyDefaults, 2, true},
    {"AttributesAfterAStartTagThatIsNotWellFormed",
     [] { return "<r>\n<x a=1>\n<e" + attributes(kBound + 1) + "/></r>"; }, kTooManyAttributes, 3, true},
    {"AttributesInUtf16",
     [] {
         return encoded("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r" + attributes(kBound + 1) + "/>",
                        "UTF-16LE");
     },
     kTooManyAttributes, 2, false},
    // Its markup in base64, no '<' among the bytes.
    {"AttributesInUtf7",
     [] {
         // Only the markup after the declaration is converted, so the declaration stays readable
         // ASCII.
         return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n" + encoded("<r" + attributes(kBound + 1) + "/>", "UTF-7");
     },
     kTooManyAttributes, 2, false},
    {"AttributesInEbcdic",
     [] { return encoded("<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<r" + attributes(kBound + 1) + "/>", "IBM037"); },
     kTooManyAttributes, 2, false},
};

// What a host gets from the export that meets the document.
struct HostView {
    std::int32_t result;
    std::string lastError;
};

class CrowdedElementTest : public testing::TestWithParam<CrowdedDocument> {};

// libxml2 checks every attribute and namespace declaration of an element
// against all the others before it hands the element on, which costs the
// square of their count; such an element is refused before libxml2 reads
// it, with the message of an unreadable document.
TEST_P(CrowdedElementTest, IsRefusedAsAnUnreadableDocument)
{
    const CrowdedDocument& c = GetParam();
    const std::string bytes = c.bytes();

    // The reading of existing signatures at the start of every signing.
    std::exception_ptr scanFailure;
    try {
        // Only the reader's constructor does the scan, so the reader is never used afterwards. Any
        // exception is kept so its type and inner cause can be checked outside the catch.
        MemoryStream input(bytes);
        SignaturesReader reader(input, ContentType::Xml);
    } catch (...) {
        scanFailure = std::current_exception();
    }
    ASSERT_TRUE(scanFailure) << "the document was read";
    // The refusal must map to the signing-error result code that a host receives.
    EXPECT_EQ(ExceptionToReturnCode(scanFailure), ResultCode::BladPodpisywania);
    const auto* scanRefusal = exceptionAs<SignerException>(scanFailure);
    ASSERT_TRUE(scanRefusal) << messageOf(scanFailure);
    // The XmlFormatError is the inner exception of the SignerException, and it carries both the
    // message and the line.
    const auto* scanCause = exceptionAs<XmlFormatError>(scanRefusal->inner());
    ASSERT_TRUE(scanCause) << messageOf(scanFailure);
    EXPECT_EQ(scanCause->message(), c.message);
    EXPECT_EQ(scanCause->line(), c.line);

    // The tree the XAdES signer builds of it.
    try {
        // Only the message is compared on this path. The line is checked on the scan path above.
        libxml::readDocument(bytes);
        ADD_FAILURE() << "the tree was built";
    } catch (const XmlFormatError& e) {
        EXPECT_EQ(e.message(), c.message);
    }

    // A parameters document.
    if (c.asParameters) {
        // The export reports failure through its return value. Its message is fetched separately.
        EXPECT_EQ(UstawParametry(bytes.c_str()), BladInny);
        char* text = OstatniKomunikatBledu();
        // The returned text is in the ANSI code page and may be null, which is treated as empty.
        // It is converted to UTF-8 before the search and then freed with CoTaskMemFree.
        const std::string lastError = CodePage::ansi().toUtf8(text ? text : "");
        CoTaskMemFree(text);
        // Uses a substring match, since the host's message may wrap the parser's text.
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
    }
}

// Each case's name becomes its test name, so names must be unique and may contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, CrowdedElementTest, testing::ValuesIn(kCrowdedDocuments),
                         [](const testing::TestParamInfo<CrowdedDocument>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

struct ReadableDocument {
    const char* name;
    std::function<std::string()> bytes;
};

std::ostream& operator<<(std::ostream& out, const ReadableDocument& c)
{
    return out << c.name;
}

class UncrowdedElementTest : public testing::TestWithParam<ReadableDocument> {};

// What only looks like many attributes, and as many as the bound allows.
TEST_P(UncrowdedElementTest, Reads)
{
    const std::string bytes = GetParam().bytes();
    MemoryStream input(bytes);
    // Constructing the reader performs the scan. Passing means no exception escaped from either
    // path.
    EXPECT_NO_THROW(SignaturesReader(input, ContentType::Xml));
    EXPECT_NO_THROW(libxml::readDocument(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, UncrowdedElementTest,
    testing::Values(
        ReadableDocument{"AsManyAsTheBoundAllows",
                         [] {
                             // Puts exactly kBound of each kind on the same elements. Element r
                             // carries kBound declarations and kBound attributes together and
                             // still reads, so declarations and attributes are counted apart.
                             return "<!DOCTYPE r [<!ATTLIST r" + defaults(kBound) + "><!ATTLIST e" + defaults(kBound) +
                                    ">]><r" + declarations(kBound) + attributes(kBound) + "><e" + attributes(kBound) +
                                    "/></r>";
                         }},
        ReadableDocument{"MarkupInACommentACDataSectionAndAnInstruction",
                         [] {
                             // A crowded tag inside a comment, a CDATA section or a processing
                             // instruction is not a start tag, so its attributes must not be
                             // counted.
                             const std::string tag = "<e" + attributes(kBound + 1) + "/>";
                             return "<r><!-- " + tag + " --><![CDATA[" + tag + "]]><?pi " + tag + "?></r>";
                         }},
        ReadableDocument{"AssignmentsInAnAttributeValue",
                         [] { return "<r v='" + attributes(kBound + 1) + "'/>"; }},
        ReadableDocument{"AssignmentsInText", [] { return "<r>" + attributes(kBound + 1) + "</r>"; }},
        ReadableDocument{"AssignmentsInTheDocumentType",
                         [] { return "<!DOCTYPE r [<!ENTITY e '<e" + attributes(kBound + 1) + "/>'>]><r/>"; }}),
    [](const testing::TestParamInfo<ReadableDocument>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace sidrel

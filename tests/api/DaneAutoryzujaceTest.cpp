/*
 * Checks writing and reading of the DaneAutoryzujace element in the namespace kNs.
 * appendDaneAutoryzujace adds an empty comment and the element as the last children of a parsed
 * document's root, and it picks namespace declarations and prefixes from what is already in scope.
 * rootText serialises the root so the exact markup can be compared. readDaneAutoryzujace maps an
 * element back to a record and refuses elements with the wrong name or namespace, or with
 * malformed values. The tests cover the namespace cases, round trips, absent and empty texts,
 * repeated appends and refusals.
 */
#include "schemes/DaneAutoryzujace.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "xml/LibXml.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel::AuthorizingData::Schemes {
namespace {

constexpr const char* kNs = "http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/";
constexpr const char* kXsiXsd =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

libxml::Doc parse(const std::string& xml)
{
    // Parses with the library's safe options. A fixture that fails to parse throws, so a typo in a
    // test document fails loudly instead of giving a null tree.
    libxml::Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, libxml::kSafeParseOptions));
    if (!doc)
        throw std::runtime_error("test document does not parse");
    return doc;
}

// The document element as written, without the XML declaration.
std::string rootText(xmlDoc* doc)
{
    libxml::Buffer buffer(xmlBufferCreate());
    // Dumps only the root element with no indentation, so the whitespace in the expected strings
    // is exactly what the tree holds.
    xmlNodeDump(buffer.get(), doc, xmlDocGetRootElement(doc), 0, 0);
    return libxml::chars(xmlBufferContent(buffer.get()));
}

// A valid record identified by NIP. kJanElementContent is its expected serialisation, with the
// date written without a time and the amount keeping two decimals.
DaneAutoryzujace janKowalski()
{
    DaneAutoryzujace data;
    data.Item = "5260250274";
    data.ItemElementName = ItemChoiceType::NIP;
    data.ImiePierwsze = "Jan";
    data.Nazwisko = "Kowalski";
    data.DataUrodzenia = DateTime(1980, 5, 6);
    data.Kwota = Decimal::parse("10.50");
    return data;
}

const std::string kJanElementContent = "<NIP>5260250274</NIP><ImiePierwsze>Jan</ImiePierwsze><Nazwisko>Kowalski</Nazwisko>"
                                       "<DataUrodzenia>1980-05-06</DataUrodzenia><Kwota>10.50</Kwota>";

struct AppendCase {
    const char* name;
    std::string document;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const AppendCase& c)
{
    return out << c.name;
}

class AppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, AppendsACommentAndTheElementAsTheLastChildren)
{
    const AppendCase& c = GetParam();
    const libxml::Doc doc = parse(c.document);
    appendDaneAutoryzujace(doc.get(), janKowalski());
    EXPECT_EQ(rootText(doc.get()), c.expected);
}

std::string prefixed(const std::string& prefix)
{
    // Inserts the prefix after `<` and `</` of each of the five child names, so `<NIP>` becomes
    // `<podp:NIP>` and `</NIP>` becomes `</podp:NIP>`.
    std::string text = kJanElementContent;
    for (const char* name : {"NIP", "ImiePierwsze", "Nazwisko", "DataUrodzenia", "Kwota"}) {
        const std::string plain = name;
        // After an insertion the text at `at` no longer matches the plain tag, so the next search
        // moves on instead of looping. The search for `<NIP>` cannot match `</NIP>` because of the
        // slash.
        for (auto at = text.find("<" + plain + ">"); at != std::string::npos; at = text.find("<" + plain + ">", at))
            text.replace(at + 1, 0, prefix + ":");
        for (auto at = text.find("</" + plain + ">"); at != std::string::npos; at = text.find("</" + plain + ">", at))
            text.replace(at + 2, 0, prefix + ":");
    }
    return text;
}

// The expected strings set out the rules. xsi and xsd are declared on the new element unless
// already in scope, and the default namespace is declared unless it is already kNs. A prefix bound
// to kNs is reused for the element and its children. In ClosingLineBreak the element follows the
// existing line break and adds no whitespace of its own.
INSTANTIATE_TEST_SUITE_P(
    Documents, AppendTest,
    testing::Values(
        AppendCase{"NoNamespaces", "<Deklaracja><Pozycja/></Deklaracja>",
                   std::string("<Deklaracja><Pozycja/><!----><DaneAutoryzujace ") + kXsiXsd + " xmlns=\"" + kNs +
                       "\">" + kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"EmptyDocumentElement", "<Deklaracja/>",
                   std::string("<Deklaracja><!----><DaneAutoryzujace ") + kXsiXsd + " xmlns=\"" + kNs + "\">" +
                       kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"OtherDefaultNamespace",
                   "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/01/01/1/\"><Naglowek/></Deklaracja>",
                   std::string("<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/01/01/1/\"><Naglowek/><!----><"
                               "DaneAutoryzujace ") +
                       kXsiXsd + " xmlns=\"" + kNs + "\">" + kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"PrefixBoundToTheNamespace",
                   std::string("<Deklaracja xmlns:podp=\"") + kNs + "\"><Naglowek/></Deklaracja>",
                   std::string("<Deklaracja xmlns:podp=\"") + kNs + "\"><Naglowek/><!----><podp:DaneAutoryzujace " +
                       kXsiXsd + ">" + prefixed("podp") + "</podp:DaneAutoryzujace></Deklaracja>"},
        AppendCase{"DefaultNamespaceIsTheNamespace", std::string("<Deklaracja xmlns=\"") + kNs + "\"/>",
                   std::string("<Deklaracja xmlns=\"") + kNs + "\"><!----><DaneAutoryzujace " + kXsiXsd + ">" +
                       kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"XsiAndXsdInScope",
                   std::string("<Deklaracja ") + kXsiXsd + " xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/\"/>",
                   std::string("<Deklaracja ") + kXsiXsd +
                       " xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/\"><!----><DaneAutoryzujace xmlns=\"" +
                       kNs + "\">" + kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"XsiUnderAnotherPrefix",
                   "<Deklaracja xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"/>",
                   std::string("<Deklaracja xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><!----><"
                               "DaneAutoryzujace xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"") +
                       kNs + "\">" + kJanElementContent + "</DaneAutoryzujace></Deklaracja>"},
        AppendCase{"ClosingLineBreak", "<Deklaracja>\n  <Pozycja/>\n</Deklaracja>",
                   std::string("<Deklaracja>\n  <Pozycja/>\n<!----><DaneAutoryzujace ") + kXsiXsd + " xmlns=\"" + kNs +
                       "\">" + kJanElementContent + "</DaneAutoryzujace></Deklaracja>"}),
    [](const testing::TestParamInfo<AppendCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(DaneAutoryzujaceTest, ReadsBackWhatItWrites)
{
    DaneAutoryzujace written = janKowalski();
    // Switches to a PESEL identifier and a first name with blanks and characters that must be
    // escaped. It also gives the birth date a time part.
    written.Item = "44051401458";
    written.ItemElementName = ItemChoiceType::PESEL;
    written.ImiePierwsze = " Zażółć & <gęślą> ";
    written.DataUrodzenia = DateTime(1944, 5, 14, 23, 59, 59);
    const libxml::Doc doc = parse("<Deklaracja/>");
    appendDaneAutoryzujace(doc.get(), written);
    const std::string text = rootText(doc.get());
    // Only the chosen identifier element is written.
    EXPECT_NE(text.find("<PESEL>44051401458</PESEL>"), std::string::npos);
    EXPECT_EQ(text.find("<NIP>"), std::string::npos);
    // The blanks are kept, and &, < and > are escaped.
    EXPECT_NE(text.find("<ImiePierwsze> Zażółć &amp; &lt;gęślą&gt; </ImiePierwsze>"), std::string::npos);
    // The time part of the birth date is not written.
    EXPECT_NE(text.find("<DataUrodzenia>1944-05-14</DataUrodzenia>"), std::string::npos);

    // The appended element is the root's last child, so it is read straight back.
    const DaneAutoryzujace read = readDaneAutoryzujace(*xmlDocGetRootElement(doc.get())->last);
    EXPECT_EQ(read.ItemElementName, ItemChoiceType::PESEL);
    EXPECT_EQ(read.Item, written.Item);
    EXPECT_EQ(read.ImiePierwsze, written.ImiePierwsze);
    EXPECT_EQ(read.Nazwisko, written.Nazwisko);
    EXPECT_EQ(read.DataUrodzenia, DateTime(1944, 5, 14));
    // The amount equals 10.5 by value but keeps the scale it was written with, as the two decimals
    // of its text show.
    EXPECT_EQ(read.Kwota, Decimal::parse("10.5"));
    EXPECT_EQ(read.Kwota.toString(), "10.50");
}

TEST(DaneAutoryzujaceTest, LeavesOutAbsentTextsAndWritesEmptyOnes)
{
    DaneAutoryzujace data = janKowalski();
    // An absent identifier writes no identifier element at all, and an empty first name writes an
    // empty element. A negative whole amount is written without decimals.
    data.Item.reset();
    data.ImiePierwsze = "";
    data.Kwota = Decimal(-3);
    const libxml::Doc doc = parse("<Deklaracja/>");
    appendDaneAutoryzujace(doc.get(), data);
    EXPECT_EQ(rootText(doc.get()), std::string("<Deklaracja><!----><DaneAutoryzujace ") + kXsiXsd + " xmlns=\"" + kNs +
                                       "\"><ImiePierwsze/><Nazwisko>Kowalski</Nazwisko><DataUrodzenia>1980-05-06"
                                       "</DataUrodzenia><Kwota>-3</Kwota></DaneAutoryzujace></Deklaracja>");
    const DaneAutoryzujace read = readDaneAutoryzujace(*xmlDocGetRootElement(doc.get())->last);
    // Reading keeps the difference: the missing identifier stays absent, while the empty first
    // name comes back as an empty string.
    EXPECT_FALSE(read.Item.has_value());
    EXPECT_EQ(read.ImiePierwsze, "");
}

TEST(DaneAutoryzujaceTest, AppendsASecondElementAfterTheFirst)
{
    const libxml::Doc doc = parse("<Deklaracja/>");
    appendDaneAutoryzujace(doc.get(), janKowalski());
    appendDaneAutoryzujace(doc.get(), janKowalski());
    // Counts only comment and element children. The serialised text is not compared here.
    int comments = 0;
    int elements = 0;
    for (xmlNode* child = xmlDocGetRootElement(doc.get())->children; child; child = child->next) {
        comments += child->type == XML_COMMENT_NODE;
        elements += child->type == XML_ELEMENT_NODE;
    }
    // Each append adds its own comment and element rather than reusing the first pair.
    EXPECT_EQ(comments, 2);
    EXPECT_EQ(elements, 2);
}

TEST(DaneAutoryzujaceTest, RefusesARecordWithoutIdentifierElement)
{
    DaneAutoryzujace data = janKowalski();
    // An enumerator outside the choice leaves the identifier element without a known name.
    data.ItemElementName = static_cast<ItemChoiceType>(-1);
    const libxml::Doc doc = parse("<Deklaracja/>");
    try {
        appendDaneAutoryzujace(doc.get(), data);
        FAIL();
    } catch (const InvalidOperationError& e) {
        // The failure carries an inner exception as its cause.
        EXPECT_TRUE(e.inner());
    }
    // The document is left as it was, without even the comment that precedes the element.
    EXPECT_EQ(rootText(doc.get()), "<Deklaracja/>");
}

TEST(DaneAutoryzujaceTest, RefusesADocumentWithoutDocumentElement)
{
    // A document created without a root element cannot take the element.
    libxml::Doc doc(xmlNewDoc(libxml::xmlChars("1.0")));
    EXPECT_THROW(appendDaneAutoryzujace(doc.get(), janKowalski()), InvalidOperationError);
}

struct ReadCase {
    const char* name;
    std::string element;
    bool maps;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c)
{
    return out << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, MapsOnlyTheExactElement)
{
    const libxml::Doc doc = parse(GetParam().element);
    const xmlNode& root = *xmlDocGetRootElement(doc.get());
    // Each case only has to pass or throw InvalidOperationError. The values read are not checked
    // here.
    if (GetParam().maps)
        EXPECT_NO_THROW(readDaneAutoryzujace(root));
    else
        EXPECT_THROW(readDaneAutoryzujace(root), InvalidOperationError);
}

const std::string kOpen = std::string("<DaneAutoryzujace xmlns=\"") + kNs + "\">";

// Children in other namespaces and unknown children are skipped, an amount may carry a sign and
// surrounding blanks, and an empty element is accepted. The element's name must match in letter
// case and namespace, the date must carry no time, and the amount must be a non-empty decimal
// without an exponent.
INSTANTIATE_TEST_SUITE_P(
    Elements, ReadTest,
    testing::Values(ReadCase{"Exact", kOpen + kJanElementContent + "</DaneAutoryzujace>", true},
                    ReadCase{"Empty", kOpen + "</DaneAutoryzujace>", true},
                    ReadCase{"ChildrenOfOtherNamespacesReadPast",
                             kOpen + "<x:NIP xmlns:x=\"urn:x\">a</x:NIP><Dodatkowy/></DaneAutoryzujace>", true},
                    ReadCase{"AmountWithSign", kOpen + "<Kwota> +0.10 </Kwota></DaneAutoryzujace>", true},
                    ReadCase{"OtherNamespace", "<DaneAutoryzujace xmlns=\"urn:x\"/>", false},
                    ReadCase{"NoNamespace", "<DaneAutoryzujace/>", false},
                    ReadCase{"OtherLetterCase", std::string("<daneAutoryzujace xmlns=\"") + kNs + "\"/>", false},
                    ReadCase{"DateWithTime", kOpen + "<DataUrodzenia>1980-05-06T00:00:00</DataUrodzenia></DaneAutoryzujace>",
                             false},
                    ReadCase{"AmountWithExponent", kOpen + "<Kwota>1E3</Kwota></DaneAutoryzujace>", false},
                    ReadCase{"AmountEmpty", kOpen + "<Kwota/></DaneAutoryzujace>", false}),
    [](const testing::TestParamInfo<ReadCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(DaneAutoryzujaceTest, FirstIdentifierElementChooses)
{
    // With two identifier elements, the first one decides the type and the value.
    const libxml::Doc doc = parse(kOpen + "<PESEL>1</PESEL><NIP>2</NIP></DaneAutoryzujace>");
    const DaneAutoryzujace read = readDaneAutoryzujace(*xmlDocGetRootElement(doc.get()));
    EXPECT_EQ(read.ItemElementName, ItemChoiceType::PESEL);
    EXPECT_EQ(read.Item, "1");
}

}  // namespace
}  // namespace sidrel::AuthorizingData::Schemes

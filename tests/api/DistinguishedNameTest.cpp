/*
 * Checks how DistinguishedName reads subject text in a comma-and-quote form and in the RFC 4514
 * form. It exposes common attributes as optionals and every attribute in order with the index of
 * its relative distinguished name. Three suites share one test body. Each row sets only the
 * attributes it expects, and every one left unset must come back as nullopt. The lenient suite
 * shows that malformed input in its rows is read without failing, yielding whatever pairs can
 * still be recognised.
 */
#include "base/DistinguishedName.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace sidrel {
namespace {

using Value = std::optional<std::string>;

// Defaulting every attribute to nullopt lets designated initializers name only the expected ones.
struct NameCase {
    const char* text;
    Value commonName = std::nullopt;
    Value serialNumber = std::nullopt;
    Value givenName = std::nullopt;
    Value surname = std::nullopt;
    Value initials = std::nullopt;
    Value name = std::nullopt;
    Value organizationIdentifier = std::nullopt;
};

// Lets failure messages show the row's input text.
std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.text << '"';
}

class DistinguishedNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DistinguishedNameTest, ReadsTheAttributes)
{
    const NameCase& c = GetParam();
    const DistinguishedName name(c.text);
    EXPECT_EQ(name.CommonName(), c.commonName);
    EXPECT_EQ(name.SerialNumber(), c.serialNumber);
    EXPECT_EQ(name.GivenName(), c.givenName);
    EXPECT_EQ(name.Surname(), c.surname);
    EXPECT_EQ(name.Initials(), c.initials);
    EXPECT_EQ(name.Name(), c.name);
    EXPECT_EQ(name.OrganizationIdentifier(), c.organizationIdentifier);
}

// Quoted values keep commas, spaces and special characters, and a doubled quote inside stands for
// one quote. Backslashes stay literal in this form. The "OID." prefix and ';' separators are
// accepted. An empty value is an empty string, not absent.
INSTANTIATE_TEST_SUITE_P(
    WindowsForm, DistinguishedNameTest,
    testing::Values(
        NameCase{.text = "SERIALNUMBER=PNOPL-12345678901, G=Jan, SN=Kowalski, I=JK, CN=Jan Kowalski, C=PL",
                 .commonName = "Jan Kowalski",
                 .serialNumber = "PNOPL-12345678901",
                 .givenName = "Jan",
                 .surname = "Kowalski",
                 .initials = "JK"},
        NameCase{.text = R"(CN="Kowalski, Jan", O="Firma ""Alfa"" S.A.", C=PL)", .commonName = "Kowalski, Jan"},
        NameCase{.text = R"(CN=" padded ", O=x)", .commonName = " padded "},
        NameCase{.text = R"(CN="a+b=c;d<e>f#g", C=PL)", .commonName = "a+b=c;d<e>f#g"},
        NameCase{.text = R"(CN="say ""hi""")", .commonName = R"(say "hi")"},
        NameCase{.text = R"(CN="C:\dir\AB")", .commonName = R"(C:\dir\AB)"},
        NameCase{.text = R"(CN=DOMAIN\user, O=x)", .commonName = R"(DOMAIN\user)"},
        NameCase{.text = "OID.2.5.4.97=VATPL-5261040828, CN=Firma, OID.2.5.4.41=Nazwa",
                 .commonName = "Firma",
                 .name = "Nazwa",
                 .organizationIdentifier = "VATPL-5261040828"},
        NameCase{.text = "CN=Jan Kowalski + SERIALNUMBER=PNOPL-1, C=PL",
                 .commonName = "Jan Kowalski",
                 .serialNumber = "PNOPL-1"},
        NameCase{.text = "CN=Zażółć Gęślą, O=Łódź", .commonName = "Zażółć Gęślą"},
        NameCase{.text = "CN=a; O=b; SERIALNUMBER=c", .commonName = "a", .serialNumber = "c"},
        NameCase{.text = "CN=, O=x", .commonName = ""},
        NameCase{.text = R"(CN="")", .commonName = ""}));

// Backslash escapes and hex pairs are decoded, and pairs that form valid UTF-8 become characters.
// Unescaped spaces at the ends are trimmed while escaped ones stay. A '#' value is decoded only
// when its hex encodes a text string. Otherwise, as with bad hex or invalid UTF-8, the value stays
// as written.
INSTANTIATE_TEST_SUITE_P(
    Rfc4514Form, DistinguishedNameTest,
    testing::Values(
        NameCase{.text = R"(CN=Kowalski\, Jan,serialNumber=PNOPL-12345678901,2.5.4.97=VATPL-1234567890,C=PL)",
                 .commonName = "Kowalski, Jan",
                 .serialNumber = "PNOPL-12345678901",
                 .organizationIdentifier = "VATPL-1234567890"},
        NameCase{.text = "commonName=Jan K,givenName=Jan,surname=Kowalski,initials=JK,name=Jan K.,"
                         "organizationIdentifier=NTRPL-1",
                 .commonName = "Jan K",
                 .givenName = "Jan",
                 .surname = "Kowalski",
                 .initials = "JK",
                 .name = "Jan K.",
                 .organizationIdentifier = "NTRPL-1"},
        NameCase{.text = "GN=Jan,2.5.4.4=Nowak,2.5.4.3=X", .commonName = "X", .givenName = "Jan", .surname = "Nowak"},
        NameCase{.text = R"(CN=Zaj\C4\85c\2C Jan)", .commonName = "Zając, Jan"},
        NameCase{.text = R"(CN=\#1 \+ \"two\" \; \<3\>\=\\)", .commonName = R"(#1 + "two" ; <3>=\)"},
        NameCase{.text = R"(CN=trailing\ ,O=x)", .commonName = "trailing "},
        NameCase{.text = R"(CN=\ leading,O=x)", .commonName = " leading"},
        NameCase{.text = "CN=spaces around   ,O=x", .commonName = "spaces around"},
        NameCase{.text = "CN=#0C034A616E", .commonName = "Jan"},
        NameCase{.text = "CN=#1E06004A00610142", .commonName = "Jał"},
        NameCase{.text = "CN=#13024142,2.5.4.5=#130131", .commonName = "AB", .serialNumber = "1"},
        NameCase{.text = "CN=#0401FF", .commonName = "#0401FF"},  // an octet string is no text
        NameCase{.text = "CN=#zz", .commonName = "#zz"},
        NameCase{.text = R"(CN=\FF\FE)", .commonName = R"(\FF\FE)"},  // no UTF-8: kept as written
        NameCase{.text = "CN=Jan+serialNumber=PNOPL-1,C=PL", .commonName = "Jan", .serialNumber = "PNOPL-1"}));

// The first occurrence of a type wins, and keywords match in any letter case. A segment without
// '=' joins the previous value, and a '+' not followed by a pair stays in the value. An unclosed
// quote runs to the end, and text after a closing quote is dropped. Input with no usable pair
// leaves every attribute absent.
INSTANTIATE_TEST_SUITE_P(
    Lenient, DistinguishedNameTest,
    testing::Values(NameCase{.text = "CN=first, CN=second, cn=third", .commonName = "first"},
                    NameCase{.text = "cn=x, Oid.2.5.4.97=y, SerialNumber=z, sn=s, g=g",
                             .commonName = "x",
                             .serialNumber = "z",
                             .givenName = "g",
                             .surname = "s",
                             .organizationIdentifier = "y"},
                    // SN is the surname, as in Windows, LDAP and OpenSSL, never the serial number
                    NameCase{.text = "SN=Kowalski", .surname = "Kowalski"},
                    NameCase{.text = "CN=Kowalski, Jan, O=Firma", .commonName = "Kowalski, Jan"},
                    NameCase{.text = "CN=Jan+Kowalski", .commonName = "Jan+Kowalski"},
                    NameCase{.text = R"(CN="unclosed, O=x)", .commonName = "unclosed, O=x"},
                    NameCase{.text = R"(CN="quoted"tail, O=x)", .commonName = "quoted"},
                    NameCase{.text = "CN=a=b", .commonName = "a=b"},
                    NameCase{.text = "OID.=x, OID.2..5=y, OID.CN=z"},
                    NameCase{.text = ""},
                    NameCase{.text = "Jan Kowalski"},
                    NameCase{.text = "CN"},
                    NameCase{.text = "=x, =, ,,,;;;+++"},
                    NameCase{.text = "\\"},
                    NameCase{.text = "CN=\\", .commonName = "\\"},
                    NameCase{.text = "CN=x\\", .commonName = "x\\"},
                    NameCase{.text = "CN=\\4", .commonName = "\\4"},
                    NameCase{.text = "CN=#", .commonName = "#"},
                    NameCase{.text = "garbage, CN=after", .commonName = "after"}));

TEST(DistinguishedNameAttributesTest, KeepsEveryAttributeWithItsRdn)
{
    // Keywords map to dotted type identifiers, while an unknown keyword keeps its spelling. rdn
    // counts comma-separated components: both halves of the '+' pair share 0, and C, the fourth
    // component, gets 3.
    const DistinguishedName name("CN=Jan + SERIALNUMBER=PNOPL-1, STREET=Polna 1, X-Custom=v, C=PL");
    const auto& attributes = name.attributes();
    ASSERT_EQ(attributes.size(), 5u);
    EXPECT_EQ(attributes[0].type, "2.5.4.3");
    EXPECT_EQ(attributes[1].type, "2.5.4.5");
    EXPECT_EQ(attributes[2].type, "2.5.4.9");
    EXPECT_EQ(attributes[3].type, "X-Custom");
    EXPECT_EQ(attributes[4].type, "2.5.4.6");
    EXPECT_EQ(attributes[0].rdn, 0u);
    EXPECT_EQ(attributes[1].rdn, 0u);
    EXPECT_EQ(attributes[2].rdn, 1u);
    EXPECT_EQ(attributes[4].rdn, 3u);
    // find takes the dotted identifier and returns nullopt for a type that is not present.
    EXPECT_EQ(name.find("2.5.4.9"), "Polna 1");
    EXPECT_EQ(name.find("2.5.4.10"), std::nullopt);
}

}  // namespace
}  // namespace sidrel

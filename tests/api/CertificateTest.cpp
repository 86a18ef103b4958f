/*
 * Checks the Certificate wrapper on certificates from the shared test CA. issue() reads each one
 * back from its DER, so name attributes keep their encoded order. Subject text, quoting, serial
 * text, thumbprint, validity, key usages, extensions and the simple display name are compared with
 * fixed strings, several through parameterized suites whose case structs print themselves for
 * gtest. Malformed input and a null certificate must throw, and the thumbprint test runs the tool
 * at SIDREL_OPENSSL through a shell pipe.
 */
#include "crypto/Certificate.h"

#include "base/DistinguishedName.h"
#include "base/Error.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

namespace sidrel {
namespace {

using test::CertificateRequest;

// The certificate as another party would read it: from its DER, so that the
// order of the attributes is the encoded one.
Certificate issue(const CertificateRequest& request)
{
    // Two calls with the same request give certificates that compare unequal, as
    // ReadsDerAndPemAndComparesByDer checks, so each test works on its own certificate.
    return Certificate::fromDer(test::sharedTestCa().issue(request).certificateDer());
}

// The pairs go into the subject in the order given; a type with a leading + joins the pair before
// it in one RDN, as MultiValuedRdnIsJoinedWithPlus expects.
CertificateRequest withSubject(std::vector<std::pair<std::string, std::string>> subject)
{
    CertificateRequest request;
    request.subject = std::move(subject);
    request.keyType = test::KeyType::Ec;
    return request;
}

// popen runs the command through the shell, and stdout is appended in chunks of up to 256 bytes
// until fread returns zero. A failed popen gives the empty string, and the pclose status is
// dropped, so a failing command shows up only as output that lacks the expected text.
std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 256> buffer{};
    while (const std::size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    pclose(pipe);
    return output;
}

// The RDNs are listed in reverse order of encoding and joined by ", ", so C, encoded first, ends
// the string. Known types get short names such as E, G, I, T, S and SERIALNUMBER, and a type
// without one is written as OID. plus its dotted form, as for name and organizationIdentifier.
TEST(CertificateTest, SubjectNameUsesWindowsAttributeNamesInReverseOrder)
{
    const Certificate certificate = issue(withSubject({
        {"C", "PL"},
        {"ST", "mazowieckie"},
        {"L", "Warszawa"},
        {"street", "Polna 1"},
        {"postalCode", "00-001"},
        {"O", "Firma"},
        {"OU", "Dział"},
        {"title", "Prezes"},
        {"GN", "Jan"},
        {"initials", "JK"},
        {"SN", "Kowalski"},
        {"emailAddress", "jan@example.pl"},
        {"DC", "example"},
        {"serialNumber", "PNOPL-12345678901"},
        {"organizationIdentifier", "VATPL-5261040828"},
        {"name", "Jan K."},
        {"1.2.3.4", "custom"},
        {"CN", "Jan Kowalski"},
    }));
    EXPECT_EQ(certificate.SubjectName(),
              "CN=Jan Kowalski, OID.1.2.3.4=custom, OID.2.5.4.41=Jan K., OID.2.5.4.97=VATPL-5261040828, "
              "SERIALNUMBER=PNOPL-12345678901, DC=example, E=jan@example.pl, SN=Kowalski, I=JK, G=Jan, T=Prezes, "
              "OU=Dział, O=Firma, PostalCode=00-001, STREET=Polna 1, L=Warszawa, S=mazowieckie, C=PL");
    // The CA name was encoded C, O, CN, so it reads CN first.
    EXPECT_EQ(certificate.IssuerName(), "CN=Sidrel Test CA, O=Sidrel Tests, C=PL");
}

// The Windows form written here is what the signature reading and the PDF
// widget parse back.
TEST(CertificateTest, NameTextReadsBackThroughDistinguishedName)
{
    // The values hold quotes, a comma, a leading space, a plus, #, ; and angle brackets, and
    // +serialNumber shares the CN's RDN. The parser must therefore undo the quoting and split on +
    // only outside quotes, while the surname containing + stays one value.
    const Certificate certificate = issue(withSubject({{"C", "PL"},
                                                       {"O", "Firma \"Alfa\", S.A."},
                                                       {"GN", " Jan"},
                                                       {"SN", "Kowalski+Nowak"},
                                                       {"CN", "Jan #1; <x>"},
                                                       {"+serialNumber", "PNOPL-12345678901"},
                                                       {"organizationIdentifier", "VATPL-5261040828"}}));
    const DistinguishedName name(certificate.SubjectName());
    EXPECT_EQ(name.CommonName(), "Jan #1; <x>");
    EXPECT_EQ(name.GivenName(), " Jan");
    EXPECT_EQ(name.Surname(), "Kowalski+Nowak");
    EXPECT_EQ(name.SerialNumber(), "PNOPL-12345678901");
    EXPECT_EQ(name.OrganizationIdentifier(), "VATPL-5261040828");
    EXPECT_EQ(name.find("2.5.4.10"), "Firma \"Alfa\", S.A.");
}

TEST(CertificateTest, MultiValuedRdnIsJoinedWithPlus)
{
    const Certificate certificate =
        issue(withSubject({{"C", "PL"}, {"CN", "Jan"}, {"+serialNumber", "PNOPL-1"}, {"O", "Firma"}}));
    // RDNs are reversed, but values inside one RDN keep their encoded order, joined by " + ".
    EXPECT_EQ(certificate.SubjectName(), "O=Firma, CN=Jan + SERIALNUMBER=PNOPL-1, C=PL");
}

struct QuotingCase {
    const char* value;
    const char* written;
};

std::ostream& operator<<(std::ostream& out, const QuotingCase& c)
{
    return out << '"' << c.value << '"';
}

class CertificateQuotingTest : public testing::TestWithParam<QuotingCase> {};

TEST_P(CertificateQuotingTest, QuotesWhereWindowsQuotes)
{
    // An attribute type without size limits, so that the empty value is accepted.
    const Certificate certificate = issue(withSubject({{"1.2.3.4", GetParam().value}}));
    EXPECT_EQ(certificate.SubjectName(), std::string("OID.1.2.3.4=") + GetParam().written);
}

// Traced cases: a value is wrapped in double quotes if it holds , + = " a newline < > or ;, starts
// with # or a space, ends in a space or tab, or is empty; an inner quote is doubled, so say "hi"
// becomes "say ""hi""". Backslashes and non-ASCII letters are written unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, CertificateQuotingTest,
    testing::Values(QuotingCase{"plain text", "plain text"}, QuotingCase{R"(back\slash)", R"(back\slash)"},
                    QuotingCase{"Zażółć", "Zażółć"}, QuotingCase{"a,b", R"("a,b")"}, QuotingCase{"a+b", R"("a+b")"},
                    QuotingCase{"a=b", R"("a=b")"}, QuotingCase{R"(say "hi")", R"("say ""hi""")"},
                    QuotingCase{"line\nbreak", "\"line\nbreak\""}, QuotingCase{"<x>", R"("<x>")"},
                    QuotingCase{"#1", R"("#1")"}, QuotingCase{"a;b", R"("a;b")"},
                    QuotingCase{" leading", R"(" leading")"}, QuotingCase{"trailing ", R"("trailing ")"},
                    QuotingCase{"tab\t", "\"tab\t\""}, QuotingCase{"", R"("")"}));

// Builds a name by hand with string types the test CA does not write, and converts it with
// toWindowsNameText directly. The BMPString and T61String values come out as UTF-8, with the T61
// bytes taken one per character. The bit string has no text form, so it is written as # and the
// hex of its whole encoding, quoted because it starts with #.
TEST(CertificateTest, NameValuesOfOtherStringTypesAreConverted)
{
    ossl::UniquePtr<X509_NAME> name(X509_NAME_new());
    const unsigned char bmp[] = {0x00, 0x4A, 0x00, 0x61, 0x01, 0x42};
    const unsigned char latin1[] = {'Z', 0xE9};
    const unsigned char octets[] = {0xAB, 0xCD};
    X509_NAME_add_entry_by_txt(name.get(), "C", V_ASN1_PRINTABLESTRING, reinterpret_cast<const unsigned char*>("PL"),
                               2, -1, 0);
    X509_NAME_add_entry_by_txt(name.get(), "CN", V_ASN1_BMPSTRING, bmp, sizeof bmp, -1, 0);
    X509_NAME_add_entry_by_txt(name.get(), "O", V_ASN1_T61STRING, latin1, sizeof latin1, -1, 0);
    X509_NAME_add_entry_by_txt(name.get(), "1.2.3.4", V_ASN1_BIT_STRING, octets, sizeof octets, -1, 0);
    EXPECT_EQ(toWindowsNameText(name.get()), R"(OID.1.2.3.4="#030300ABCD", O=Zé, CN=Jał, C=PL)");
    ossl::UniquePtr<X509_NAME> empty(X509_NAME_new());
    EXPECT_EQ(toWindowsNameText(empty.get()), "");
}

struct SerialCase {
    std::vector<unsigned char> serial;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const SerialCase& c)
{
    return out << c.text;
}

class CertificateSerialTest : public testing::TestWithParam<SerialCase> {};

TEST_P(CertificateSerialTest, SerialTextKeepsTheEncodedBytes)
{
    CertificateRequest request = withSubject({{"CN", "serial"}});
    request.serial = GetParam().serial;
    EXPECT_EQ(issue(request).SerialNumberText(), GetParam().text);
}

// The text is the uppercase hex of the encoded integer: a first byte with its top bit set gets a
// 00 in front to keep the integer positive. So 80 01 gives 008001 and FF gives 00FF, while 7F FF
// stays 7FFF; the 20-byte serial keeps all 40 digits.
INSTANTIATE_TEST_SUITE_P(
    Serials, CertificateSerialTest,
    testing::Values(SerialCase{{0x01}, "01"}, SerialCase{{0x01, 0x02}, "0102"}, SerialCase{{0x7F, 0xFF}, "7FFF"},
                    SerialCase{{0x80, 0x01}, "008001"}, SerialCase{{0xFF}, "00FF"},
                    SerialCase{{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                                0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78},
                               "123456789ABCDEF0123456789ABCDEF012345678"}));

TEST(CertificateTest, ThumbprintMatchesTheOpenSslCommand)
{
    const test::TestCertificate issued = test::sharedTestCa().issue(withSubject({{"CN", "thumbprint"}}));
    const test::TempDir folder;
    const auto file = folder.write("certificate.pem", issued.certificatePem());
    // The tool prints a line of the form SHA1 Fingerprint=XX:XX:...; the digits after the first =,
    // with colons and the newline removed, are what Thumbprint must match.
    std::string output =
        commandOutput(std::string(SIDREL_OPENSSL) + " x509 -noout -fingerprint -sha1 -in '" + file.string() + "'");
    // Stops here, showing the output, when the command failed or printed no =.
    ASSERT_NE(output.find('='), std::string::npos) << output;
    output = output.substr(output.find('=') + 1);
    output.erase(std::remove_if(output.begin(), output.end(), [](char c) { return c == ':' || c == '\n'; }),
                 output.end());
    const Certificate certificate = Certificate::fromPem(issued.certificatePem());
    EXPECT_EQ(certificate.Thumbprint(), output);
    EXPECT_EQ(certificate.Thumbprint().size(), 40u);
}

TEST(CertificateTest, ReadsDerAndPemAndComparesByDer)
{
    const test::TestCertificate issued = test::sharedTestCa().issue(withSubject({{"CN", "forms"}}));
    const Certificate fromDer = Certificate::fromDer(issued.certificateDer());
    const Certificate fromPem = Certificate::fromPem(issued.certificatePem());
    // Wraps an existing X509 object, and X509() hands back that same pointer.
    const Certificate shared(issued.x509());
    // Equality goes by the DER bytes, so the three ways in compare equal, and fromData accepts
    // either PEM or DER.
    EXPECT_EQ(fromDer, fromPem);
    EXPECT_EQ(fromDer, shared);
    EXPECT_EQ(Certificate::fromData(issued.certificatePem()), fromDer);
    EXPECT_EQ(Certificate::fromData(issued.certificateDer()), fromDer);
    EXPECT_EQ(fromDer.Der(), issued.certificateDer());
    EXPECT_EQ(shared.X509(), issued.x509());
    EXPECT_FALSE(fromDer == issue(withSubject({{"CN", "forms"}})));

    // A copy shares the X509 object but keeps its own friendly name, which plays no part in
    // equality.
    Certificate copy = fromDer;
    copy.setFriendlyName("mine");
    EXPECT_EQ(copy.X509(), fromDer.X509());  // one object, shared
    EXPECT_EQ(copy.FriendlyName(), "mine");
    EXPECT_EQ(fromDer.FriendlyName(), "");
    EXPECT_EQ(copy, fromDer);
}

TEST(CertificateTest, RefusesWhatIsNoCertificate)
{
    const std::string der = test::sharedTestCa().issue(withSubject({{"CN", "bad"}})).certificateDer();
    EXPECT_THROW(Certificate::fromDer(""), CryptoError);
    EXPECT_THROW(Certificate::fromDer("garbage"), CryptoError);
    // One byte short and one byte extra both throw, so the input must be exactly one DER
    // certificate.
    EXPECT_THROW(Certificate::fromDer(der.substr(0, der.size() - 1)), CryptoError);
    EXPECT_THROW(Certificate::fromDer(der + '\0'), CryptoError);
    EXPECT_THROW(Certificate::fromPem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
                 CryptoError);
    EXPECT_THROW(Certificate::fromData("no certificate"), CryptoError);

    // A default Certificate is null: false as a bool, equal to any other null one including one
    // made from nullptr, and unequal to a real certificate. Its accessors throw
    // InvalidOperationError rather than CryptoError.
    const Certificate none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(none);
    EXPECT_EQ(none, Certificate());
    EXPECT_FALSE(none == Certificate::fromDer(der));
    EXPECT_EQ(none.X509(), nullptr);
    EXPECT_EQ(Certificate(static_cast<X509*>(nullptr)), none);
    EXPECT_THROW(none.Thumbprint(), InvalidOperationError);
    EXPECT_THROW(none.SubjectName(), InvalidOperationError);
    EXPECT_THROW(none.NotAfter(), InvalidOperationError);
}

TEST(CertificateTest, ValidityIsUtcWithLocalConversion)
{
    // The local conversions below depend on this pinned zone; the expected values show it one hour
    // ahead of UTC in January and two in July.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    CertificateRequest request = withSubject({{"CN", "validity"}});
    request.notBeforeAt = std::chrono::sys_days(std::chrono::year(2030) / 1 / 2) + std::chrono::hours(3) +
                          std::chrono::minutes(4) + std::chrono::seconds(5);
    // after 2049 the certificate carries a GeneralizedTime
    request.notAfterAt = std::chrono::sys_days(std::chrono::year(2055) / 7 / 1) + std::chrono::hours(22);
    const Certificate certificate = issue(request);
    EXPECT_EQ(certificate.NotBefore(), DateTime(2030, 1, 2, 3, 4, 5));
    EXPECT_EQ(certificate.NotBefore().kind(), DateTimeKind::Utc);
    EXPECT_EQ(certificate.NotAfter(), DateTime(2055, 7, 1, 22, 0, 0));
    // So 03:04:05 UTC reads 04:04:05 local, and 22:00 UTC in July crosses midnight into the next
    // day.
    EXPECT_EQ(certificate.NotBefore().toLocalTime(), DateTime(2030, 1, 2, 4, 4, 5));
    EXPECT_EQ(certificate.NotAfter().toLocalTime(), DateTime(2055, 7, 2, 0, 0, 0));
}

// The usage strings go to the test issuer as written, with an optional critical prefix. flags is
// nullopt when no key usage extension is written, and purposes are expected as dotted OIDs.
struct UsageCase {
    const char* keyUsage;
    const char* extendedKeyUsage;
    std::optional<KeyUsageFlags> flags;
    std::vector<std::string> purposes;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c)
{
    return out << '"' << c.keyUsage << "\" / \"" << c.extendedKeyUsage << '"';
}

class CertificateUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CertificateUsageTest, ReadsKeyUsagesAndPurposes)
{
    const UsageCase& c = GetParam();
    CertificateRequest request = withSubject({{"CN", "usage"}});
    request.keyUsage = c.keyUsage;
    request.extendedKeyUsage = c.extendedKeyUsage;
    const Certificate certificate = issue(request);
    // A missing key usage extension gives nullopt rather than empty flags, while missing purposes
    // give an empty vector.
    EXPECT_EQ(certificate.KeyUsage(), c.flags);
    EXPECT_EQ(certificate.ExtendedKeyUsages(), c.purposes);
}

using enum KeyUsageFlags;

// Named purposes come back as dotted OIDs in the order given, a purpose already written as an OID
// passes through unchanged, and the critical marker leaves the flags as they are.
INSTANTIATE_TEST_SUITE_P(
    Usages, CertificateUsageTest,
    testing::Values(
        UsageCase{"critical,digitalSignature,nonRepudiation", "", DigitalSignature | NonRepudiation, {}},
        UsageCase{"keyEncipherment,dataEncipherment,keyAgreement",
                  "",
                  KeyEncipherment | DataEncipherment | KeyAgreement,
                  {}},
        UsageCase{"keyCertSign,cRLSign,encipherOnly", "", KeyCertSign | CrlSign | EncipherOnly, {}},
        UsageCase{"keyAgreement,decipherOnly", "", KeyAgreement | DecipherOnly, {}},
        UsageCase{"", "codeSigning,emailProtection", std::nullopt, {"1.3.6.1.5.5.7.3.3", "1.3.6.1.5.5.7.3.4"}},
        UsageCase{"digitalSignature",
                  "1.3.6.1.4.1.311.10.3.12,clientAuth",
                  DigitalSignature,
                  {"1.3.6.1.4.1.311.10.3.12", "1.3.6.1.5.5.7.3.2"}},
        UsageCase{"", "", std::nullopt, {}}));

TEST(CertificateTest, ExtensionsComeInStoredOrder)
{
    CertificateRequest request = withSubject({{"CN", "extensions"}});
    request.extendedKeyUsage = "codeSigning";
    request.dnsNames = {"example.pl"};
    // Besides the requested purpose and DNS name, the request's defaults add a critical key usage
    // (digital signature and non-repudiation) and a subject key identifier; the four come back in
    // stored order, not sorted by OID.
    const auto extensions = issue(request).Extensions();
    ASSERT_EQ(extensions.size(), 4u);
    EXPECT_EQ(extensions[0].oid, "2.5.29.15");
    EXPECT_TRUE(extensions[0].critical);
    EXPECT_EQ(extensions[0].keyUsage(), DigitalSignature | NonRepudiation);
    // Each extension decodes only its own type; asking one type of the other's extension gives
    // nullopt.
    EXPECT_EQ(extensions[0].extendedKeyUsages(), std::nullopt);
    EXPECT_EQ(extensions[1].oid, "2.5.29.37");
    EXPECT_FALSE(extensions[1].critical);
    EXPECT_EQ(extensions[1].extendedKeyUsages(), std::vector<std::string>{"1.3.6.1.5.5.7.3.3"});
    EXPECT_EQ(extensions[1].keyUsage(), std::nullopt);
    EXPECT_EQ(extensions[2].oid, "2.5.29.14");
    EXPECT_EQ(extensions[3].oid, "2.5.29.17");

    request.keyUsage.clear();
    request.extendedKeyUsage.clear();
    request.dnsNames.clear();
    request.subjectKeyIdentifier = false;
    // With all four switched off, the issuer adds none of its own and the list is empty.
    EXPECT_TRUE(issue(request).Extensions().empty());
}

TEST(CertificateTest, ExtensionValuesThatDoNotDecodeGiveNothing)
{
    // Values that fail to decode as their type give nullopt rather than throwing.
    const CertificateExtension badKeyUsage{std::string(CertificateExtension::kKeyUsageOid), true, "\x04\x01\x00"};
    const CertificateExtension badPurposes{std::string(CertificateExtension::kExtendedKeyUsageOid), false, "xyz"};
    EXPECT_EQ(badKeyUsage.keyUsage(), std::nullopt);
    EXPECT_EQ(badPurposes.extendedKeyUsages(), std::nullopt);
}

struct DisplayNameCase {
    std::vector<std::pair<std::string, std::string>> subject;
    std::vector<std::string> emailAddresses;
    const char* displayName;
};

std::ostream& operator<<(std::ostream& out, const DisplayNameCase& c)
{
    return out << c.displayName;
}

class CertificateDisplayNameTest : public testing::TestWithParam<DisplayNameCase> {};

TEST_P(CertificateDisplayNameTest, FollowsTheSimpleDisplayNameRule)
{
    CertificateRequest request = withSubject(GetParam().subject);
    request.emailAddresses = GetParam().emailAddresses;
    EXPECT_EQ(issue(request).SimpleDisplayName(), GetParam().displayName);
}

// Order traced from the cases: CN wins; otherwise the first OU in encoding order; then O; then the
// subject's emailAddress; then the first SAN email; otherwise the empty string, even when other
// attributes such as serialNumber are present.
INSTANTIATE_TEST_SUITE_P(
    Subjects, CertificateDisplayNameTest,
    testing::Values(
        DisplayNameCase{{{"C", "PL"}, {"O", "Firma"}, {"OU", "Dział"}, {"CN", "Jan Kowalski"}}, {}, "Jan Kowalski"},
        DisplayNameCase{{{"C", "PL"}, {"O", "Firma"}, {"OU", "Dział"}, {"emailAddress", "a@b.pl"}}, {}, "Dział"},
        DisplayNameCase{{{"OU", "Pierwszy"}, {"OU", "Drugi"}}, {}, "Pierwszy"},
        DisplayNameCase{{{"C", "PL"}, {"emailAddress", "a@b.pl"}, {"O", "Firma"}}, {}, "Firma"},
        DisplayNameCase{{{"C", "PL"}, {"emailAddress", "a@b.pl"}}, {"san@b.pl"}, "a@b.pl"},
        DisplayNameCase{{{"C", "PL"}, {"L", "Warszawa"}}, {"san@b.pl", "other@b.pl"}, "san@b.pl"},
        DisplayNameCase{{{"C", "PL"}, {"serialNumber", "PNOPL-1"}}, {}, ""},
        DisplayNameCase{{}, {}, ""}));

}  // namespace
}  // namespace sidrel

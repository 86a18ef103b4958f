/*
 * Checks how the signatures read from XML content answer membership queries for certificates and
 * for authorizing data. The certificate tests embed freshly issued test certificates in XAdES
 * signatures, and a certificate with the same serial number but from a second CA must not match.
 * The authorizing-data tests write a DaneAutoryzujace element into a document with libxml and read
 * the serialised text back. Each parameterised case then asks Contains with a copy changed in one
 * way, under a Polish locale. The last test shows that a qualified signature carrying the same
 * name and number does not count as authorizing data.
 */
#include "reading/SignaturesReader.h"

#include "io/MemoryStream.h"
#include "xml/LibXml.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPki.h"
#include "support/XadesTemplate.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

using AuthorizingData::Schemes::DaneAutoryzujace;
using AuthorizingData::Schemes::ItemChoiceType;

// Issues an EC certificate from the given CA with the given serial and common name. The
// serialNumber attribute is the same for every certificate, so only the issuer, serial and CN
// differ between fixtures.
test::TestCertificate issue(const test::TestCa& ca, std::vector<unsigned char> serial, std::string commonName)
{
    test::CertificateRequest request;
    request.keyType = test::KeyType::Ec;
    request.serial = std::move(serial);
    request.subject = {{"CN", std::move(commonName)}, {"serialNumber", "PNOPL-44051401458"}};
    return ca.issue(request);
}

// Reads the text as XML from an in-memory stream that is destroyed on return, so every check uses
// only what the reader gathered during construction.
SignaturesReader read(const std::string& xml)
{
    MemoryStream source(xml);
    return SignaturesReader(source, ContentType::Xml);
}

class ContainsCertificateTest : public testing::Test {
protected:
    test::TestCa ca_;
    test::TestCa otherCa_{"Other CA"};
    // Members initialise in declaration order, so both CAs exist before any certificate is issued
    // from them.
    test::TestCertificate signer_ = issue(ca_, {0x01, 0x02, 0x03}, "Jan Kowalski");
    // The same serial number from another issuer: another thumbprint.
    test::TestCertificate sameSerial_ = issue(otherCa_, {0x01, 0x02, 0x03}, "Jan Kowalski");
    // Same CA as the signer but a different serial and name, so it must not match either.
    test::TestCertificate other_ = issue(ca_, {0x04}, "Anna Nowak");
};

TEST_F(ContainsCertificateTest, FindsACertificateOfAQualifiedSignature)
{
    test::XadesTemplate signature;
    signature.certificates = {signer_.certificateDer()};
    const SignaturesReader reader = read("<Faktura>" + signature.toXml() + "</Faktura>");
    // Only the embedded certificate matches. A default-constructed Certificate is rejected as
    // well.
    EXPECT_TRUE(reader.Signatures().Contains(Certificate::fromDer(signer_.certificateDer())));
    EXPECT_FALSE(reader.Signatures().Contains(Certificate::fromDer(sameSerial_.certificateDer())));
    EXPECT_FALSE(reader.Signatures().Contains(Certificate::fromDer(other_.certificateDer())));
    EXPECT_FALSE(reader.Signatures().Contains(Certificate()));
}

TEST_F(ContainsCertificateTest, FindsTheServiceCertificateOfATrustedProfileSignature)
{
    test::XadesTemplate signature;
    signature.certificates = {other_.certificateDer()};
    signature.trustedProfile = test::TrustedProfilePerson{};
    const SignaturesReader reader = read("<Faktura>" + signature.toXml() + "</Faktura>");
    // The type is asserted first so that the membership check below is known to run against a
    // trusted-profile entry, whose certificate must still be found.
    ASSERT_EQ(reader.Signatures()[0].Type(), SignType::ProfilZaufany);
    EXPECT_TRUE(reader.Signatures().Contains(Certificate::fromDer(other_.certificateDer())));
}

// Every parameterised case starts from this data: a NIP identifier, first name, surname, a birth
// date at midnight and an amount.
DaneAutoryzujace stored()
{
    DaneAutoryzujace data;
    data.Item = "5260250274";
    data.ItemElementName = ItemChoiceType::NIP;
    data.ImiePierwsze = "Łucja";
    data.Nazwisko = "Żółkiewska";
    data.DataUrodzenia = DateTime(1980, 5, 6);
    data.Kwota = Decimal::parse("10.50");
    return data;
}

// One case: the name used for the test, a change applied to a fresh copy of the stored data, and
// whether Contains should still find the changed copy.
struct ContainsCase {
    const char* name;
    void (*change)(DaneAutoryzujace&);
    bool contained;
};

// Lets gtest print a case by its name in failure output.
std::ostream& operator<<(std::ostream& out, const ContainsCase& c)
{
    return out << c.name;
}

class ContainsAuthorizingDataTest : public testing::TestWithParam<ContainsCase> {
protected:
    // Sets LC_ALL to a Polish UTF-8 locale for each test, so the letter-case cases with Ł and Ż
    // run under it.
    test::ScopedEnvironment culture_{"LC_ALL", "pl_PL.UTF-8"};
};

TEST_P(ContainsAuthorizingDataTest, ComparesNamesIdentifierAndBirthDay)
{
    // The element as the authorizing-data signer appends it.
    libxml::Doc doc(xmlReadMemory("<Deklaracja>\n</Deklaracja>", 26, nullptr, nullptr, libxml::kSafeParseOptions));
    AuthorizingData::Schemes::appendDaneAutoryzujace(doc.get(), stored());
    xmlChar* text = nullptr;
    int size = 0;
    // Serialises the document so the reader parses exactly the written form. The libxml buffer is
    // copied into a string and then released with xmlFree.
    xmlDocDumpMemory(doc.get(), &text, &size);
    const std::string xml(libxml::chars(text), static_cast<std::size_t>(size));
    xmlFree(text);
    const SignaturesReader reader = read(xml);
    // Exactly one entry is expected. Its subject is the first name and surname joined by a space.
    ASSERT_EQ(reader.Signatures().Count(), 1u);
    EXPECT_EQ(reader.Signatures()[0].Type(), SignType::DaneAutoryzujace);
    EXPECT_EQ(reader.Signatures()[0].Subject(), "Łucja Żółkiewska");
    DaneAutoryzujace asked = stored();
    GetParam().change(asked);
    // Across the cases below, only the names (ignoring letter case but not accents), the
    // identifier type and value, and the birth day decide membership. The amount and the time of
    // day do not.
    EXPECT_EQ(reader.Signatures().Contains(asked), GetParam().contained);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ContainsAuthorizingDataTest,
    testing::Values(
        ContainsCase{"Same", [](DaneAutoryzujace&) {}, true},
        ContainsCase{"OtherLetterCase",
                     [](DaneAutoryzujace& d) {
                         // Letter case differs in both directions: the first name is upper-cased
                         // and the surname lower-cased.
                         d.ImiePierwsze = "ŁUCJA";
                         d.Nazwisko = "żółkiewska";
                     },
                     true},
        ContainsCase{"OtherAmount", [](DaneAutoryzujace& d) { d.Kwota = Decimal(999); }, true},
        ContainsCase{"SameDayOtherTime", [](DaneAutoryzujace& d) { d.DataUrodzenia = DateTime(1980, 5, 6, 13, 0, 0); },
                     true},
        ContainsCase{"OtherBirthDate", [](DaneAutoryzujace& d) { d.DataUrodzenia = DateTime(1980, 5, 7); }, false},
        ContainsCase{"SameNumberAsPesel", [](DaneAutoryzujace& d) { d.ItemElementName = ItemChoiceType::PESEL; },
                     false},
        ContainsCase{"OtherIdentifier", [](DaneAutoryzujace& d) { d.Item = "1234563218"; }, false},
        ContainsCase{"AccentsDiffer", [](DaneAutoryzujace& d) { d.Nazwisko = "Zolkiewska"; }, false},
        ContainsCase{"FirstNameAbsent", [](DaneAutoryzujace& d) { d.ImiePierwsze.reset(); }, false}),
    [](const testing::TestParamInfo<ContainsCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A XAdES signature whose subject holds the same name and number must not satisfy an
// authorizing-data query.
TEST(ContainsAuthorizingDataTest, SignaturesOfOtherKindsAreNotConsulted)
{
    test::XadesTemplate signature;
    signature.subjectName = "CN=Łucja Żółkiewska, SERIALNUMBER=5260250274";
    const SignaturesReader reader = read("<Deklaracja>" + signature.toXml() + "</Deklaracja>");
    EXPECT_FALSE(reader.Signatures().Contains(stored()));
}

}  // namespace
}  // namespace sidrel

/*
 * Runs SignaturesReader over XML built from XadesTemplate and authorizing-data snippets and checks
 * each entry it lists: kind, subject, identifier kind and value, presence of a signing time, and
 * certificate count. XmlScanTest takes ScanCase documents, each with its expected entries in
 * document order. XmlScanFailureTest takes FailureCase documents that must raise the fixed
 * SignerException carrying an inner cause. Together the tables fix where signatures are looked
 * for, which near-miss names and namespaces count as errors, and how entity-using, oversized,
 * deeply nested or malformed input is handled. Separate tests check error positions, silence on
 * stderr, the kept parsed record and how signing times are displayed.
 */
#include "reading/SignaturesReader.h"

#include "base/ExceptionExtensions.h"
#include "io/MemoryStream.h"
#include "signing/SignerException.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPki.h"
#include "support/XadesTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace sidrel {
namespace {

using test::XadesTemplate;

// A qualified signer: PESEL in the ETSI serial-number form.
const test::TestCertificate& janKowalski()
{
    // The serial number with the "PNOPL-" prefix is what the scan turns into identifier kind PESEL
    // and a value of "PL:" plus its digits, as kJanKowalski expects.
    return test::sharedCertificate({{"C", "PL"}, {"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}});
}

// The Trusted Profile service's own certificate.
const test::TestCertificate& serviceCertificate()
{
    // Carries neither a serialNumber nor an organizationIdentifier, so an entry built only from
    // this certificate has no identifier, as kServiceCertificate shows.
    return test::sharedCertificate({{"C", "PL"}, {"O", "Ministerstwo Cyfryzacji"}, {"CN", "Profil Zaufany"}});
}

// A template with its other settings at their defaults and only the given certificate in its key
// info.
XadesTemplate qualified(const test::TestCertificate& signer = janKowalski())
{
    XadesTemplate signature;
    signature.certificates = {signer.certificateDer()};
    return signature;
}

XadesTemplate trustedProfile()
{
    XadesTemplate signature;
    signature.certificates = {serviceCertificate().certificateDer()};
    // Adding the person data is what makes the entry type ProfilZaufany, with name and PESEL taken
    // from that data instead of the service certificate.
    signature.trustedProfile = test::TrustedProfilePerson{};
    return signature;
}

std::string document(const std::string& children)
{
    // The XML declaration plus its newline is 39 characters, which is why several cases take
    // substr(39) of this output to drop the declaration. The children become direct children of
    // the document element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura xmlns=\"urn:test:faktura\">\n  <Pozycja>1</Pozycja>\n" +
           children + "\n</Faktura>\n";
}

SignaturesReader readXml(const std::string& xml)
{
    // The local source is destroyed on return; the reader stays usable because it keeps its own
    // copy of the content.
    MemoryStream source(xml);
    return SignaturesReader(source, ContentType::Xml);
}

// What one entry should show.
struct Expected {
    SignType type;
    std::optional<std::string> subject;
    std::optional<std::string> idType;
    std::optional<std::string> idFull;
    // Only the presence of a signing time is compared here; its value is checked in a separate
    // test.
    bool signingTime;
    // Number of certificates kept on the entry; it is 0 when the key info gives only a subject
    // name.
    std::size_t certificates;
};

struct ScanCase {
    const char* name;
    // A builder rather than a string, so each document, including the 11 MiB ones, is made only
    // when its case runs.
    std::function<std::string()> xml;
    std::vector<Expected> entries;
};

// Lets gtest print a case by its name instead of trying to print the builder.
std::ostream& operator<<(std::ostream& out, const ScanCase& c)
{
    return out << c.name;
}

class XmlScanTest : public testing::TestWithParam<ScanCase> {
protected:
    // Each case runs in the Polish time zone, which the scoped object restores when the test ends.
    test::ScopedTimeZone zone_{test::kPolishTimeZone};
};

TEST_P(XmlScanTest, FindsWhatTheExaminationRulesFind)
{
    const ScanCase& c = GetParam();
    const std::string xml = c.xml();
    const SignaturesReader reader = readXml(xml);
    const SignaturesInfo& signatures = reader.Signatures();
    // Entries are compared index by index, so both their number and their order must match.
    ASSERT_EQ(signatures.Count(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const SignatureInfo& entry = signatures[i];
        const Expected& expected = c.entries[i];
        EXPECT_EQ(entry.Type(), expected.type);
        EXPECT_EQ(entry.Subject(), expected.subject);
        EXPECT_EQ(entry.IdType(), expected.idType);
        EXPECT_EQ(entry.IdFull(), expected.idFull);
        EXPECT_EQ(entry.SigningTime().has_value(), expected.signingTime);
        EXPECT_EQ(entry.Certificates().size(), expected.certificates);
    }
    // After the scan the reader is still at position 0, and its content equals the input byte for
    // byte.
    EXPECT_EQ(reader.Position(), 0);
    EXPECT_EQ(reader.Content(), xml);
}

// Expected entry for qualified(): the qualified kind, the certificate's common name, PESEL, a
// signing time from the template default, and one certificate.
const Expected kJanKowalski{SignType::PodpisKwalifikowany, "Jan Kowalski", "PESEL", "PL:12345678901", true, 1};
// Trusted-profile data gives the name in capitals and the PESEL without the "PL:" prefix that
// certificate identifiers get.
const Expected kTrustedProfile{SignType::ProfilZaufany, "JAN KOWALSKI", "PESEL", "44051401458", true, 1};
// Authorizing data carries neither a signing time nor certificates, and its identifier is shown
// without a prefix.
const Expected kAuthorizingData{SignType::DaneAutoryzujace, "Jan Kowalski", "NIP", "5260250274", false, 0};

std::string authorizingData()
{
    return test::authorizingDataXml("NIP", "5260250274", "Jan", "Kowalski", "1980-05-06", "10.50");
}

XadesTemplate withoutSigningTime()
{
    XadesTemplate signature = qualified();
    // Clearing the optional leaves the template without a signing-time property, so the entry's
    // SigningTime is empty.
    signature.signingTime.reset();
    return signature;
}

XadesTemplate enveloping(std::vector<std::string> objects)
{
    XadesTemplate signature = qualified();
    // The strings become the content of the signature's objects, which makes the signature
    // enveloping; the scan then looks inside those objects for further entries.
    signature.extraObjects = std::move(objects);
    return signature;
}

// `signature` as the last direct child of the document element `root`.
std::string besideTheRoot(const XadesTemplate& root, const XadesTemplate& signature)
{
    std::string xml = root.toXml();
    // rfind finds the closing tag of the outer signature, which comes after any nested one, so the
    // insert lands just before the end of the root. A root without "</ds:Signature>" would make
    // rfind return npos, and insert would then throw std::out_of_range.
    return xml.insert(xml.rfind("</ds:Signature>"), signature.toXml());
}

const Expected kServiceCertificate{SignType::PodpisKwalifikowany, "Profil Zaufany", std::nullopt, std::nullopt, true, 1};

// The scan looks at the document element, its direct children, and the direct children of each
// found signature's objects, recursively. A signature two levels below the root is not found, and
// neither is one enveloped inside a document that an object carries. Entries follow document
// order, with an enclosing signature listed before those in its objects.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlScanTest,
    testing::Values(
        ScanCase{"NoSignature", [] { return document("<Uwagi>brak</Uwagi>"); }, {}},
        ScanCase{"Enveloped", [] { return document(qualified().toXml()); }, {kJanKowalski}},
        ScanCase{"EnvelopedWithDefaultNamespacePrefix",
                 [] {
                     XadesTemplate signature = qualified();
                     // An empty prefix makes the template write the signature in the default
                     // namespace, which still matches because only namespace and local name count.
                     signature.dsPrefix = "";
                     return document(signature.toXml());
                 },
                 {kJanKowalski}},
        ScanCase{"TwoLevelsBelowTheDocumentElement",
                 [] { return document("<Podpisy>" + qualified().toXml() + "</Podpisy>"); }, {}},
        ScanCase{"AuthorizingDataTwoLevelsBelow", [] { return document("<Dane>" + authorizingData() + "</Dane>"); }, {}},
        ScanCase{"EnvelopingAsTheDocumentElement", [] { return enveloping({"<Faktura>1</Faktura>"}).toXml(); },
                 {kJanKowalski}},
        ScanCase{"SignatureInsideTheObjectOfASignature",
                 [] { return enveloping({qualified(serviceCertificate()).toXml()}).toXml(); },
                 {kJanKowalski, {SignType::PodpisKwalifikowany, "Profil Zaufany", std::nullopt, std::nullopt, true, 1}}},
        ScanCase{"ThreeLevelsOfEnvelopingSignatures",
                 [] { return enveloping({enveloping({trustedProfile().toXml()}).toXml()}).toXml(); },
                 {kJanKowalski, kJanKowalski, kTrustedProfile}},
        ScanCase{"EnvelopedSignatureOfTheEnvelopedDocumentIsNotFound",
                 [] { return enveloping({document(qualified().toXml()).substr(39)}).toXml(); }, {kJanKowalski}},
        ScanCase{"AuthorizingDataInsideAnObject", [] { return enveloping({authorizingData()}).toXml(); },
                 {kJanKowalski, kAuthorizingData}},
        ScanCase{"SignaturesInOrder",
                 [] { return document(trustedProfile().toXml() + "\n" + qualified().toXml() + authorizingData()); },
                 {kTrustedProfile, kJanKowalski, kAuthorizingData}},
        ScanCase{"TrustedProfileDataWinsOverTheServiceCertificate", [] { return document(trustedProfile().toXml()); },
                 {kTrustedProfile}},
        ScanCase{"TrustedProfileWithoutPesel",
                 [] {
                     XadesTemplate signature = trustedProfile();
                     // Without a PESEL in the person data the entry has no identifier, yet its
                     // type and name still come from that data.
                     signature.trustedProfile->pesel.reset();
                     return document(signature.toXml());
                 },
                 {{SignType::ProfilZaufany, "JAN KOWALSKI", std::nullopt, std::nullopt, true, 1}}},
        ScanCase{"TrustedProfileWithoutNames",
                 [] {
                     XadesTemplate signature = trustedProfile();
                     signature.trustedProfile->imie.reset();
                     // With both names removed the subject is built as first name, a space and
                     // last name, leaving " ".
                     signature.trustedProfile->nazwisko.reset();
                     return document(signature.toXml());
                 },
                 {{SignType::ProfilZaufany, " ", "PESEL", "44051401458", true, 1}}},
        ScanCase{"WithoutSigningTime", [] { return document(withoutSigningTime().toXml()); },
                 {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PESEL", "PL:12345678901", false, 1}}},
        ScanCase{"WithoutObjectAndKeyInfo",
                 [] {
                     XadesTemplate signature;
                     // Without qualifying properties and key info the signature is still listed,
                     // with kind Nieznany and nothing else set.
                     signature.withQualifyingProperties = false;
                     signature.withKeyInfo = false;
                     return document(signature.toXml());
                 },
                 {{SignType::Nieznany, std::nullopt, std::nullopt, std::nullopt, false, 0}}},
        ScanCase{"EmptyKeyInfoAndObject",
                 [] { return document("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:KeyInfo/>"
                                      "<ds:Object/><ds:Object>text only</ds:Object></ds:Signature>"); },
                 {{SignType::Nieznany, std::nullopt, std::nullopt, std::nullopt, false, 0}}},
        ScanCase{"SignedPropertiesMissing",
                 [] { return document("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Object>"
                                      "<QualifyingProperties xmlns=\"http://uri.etsi.org/01903/v1.3.2#\"/>"
                                      "</ds:Object></ds:Signature>"); },
                 {{SignType::Nieznany, std::nullopt, std::nullopt, std::nullopt, false, 0}}},
        ScanCase{"SubjectNameWithPesel",
                 [] {
                     XadesTemplate signature;
                     // A subject name without any certificate: a plain-digit SERIALNUMBER is taken
                     // as PESEL with the "PL:" prefix, and the entry counts 0 certificates.
                     signature.subjectName = "CN=Anna Nowak, SERIALNUMBER=44051401458, C=PL";
                     return document(signature.toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Anna Nowak", "PESEL", "PL:44051401458", true, 0}}},
        ScanCase{"SubjectNameWithEtsiSerialIsClassifiedAsAWhole",
                 [] {
                     XadesTemplate signature;
                     // Unlike the certificate case, an ETSI-style serial in a subject name gives
                     // an empty identifier kind and the whole value, prefix included.
                     signature.subjectName = "SERIALNUMBER=PNOPL-44051401458, CN=Anna Nowak";
                     return document(signature.toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Anna Nowak", "", "PNOPL-44051401458", true, 0}}},
        ScanCase{"SubjectNameWithoutSerialNumber",
                 [] {
                     XadesTemplate signature;
                     // Without a serial number in the subject name both identifier fields stay
                     // empty, while CN still gives the subject.
                     signature.subjectName = "CN=Anna Nowak, O=Firma";
                     return document(signature.toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Anna Nowak", std::nullopt, std::nullopt, true, 0}}},
        ScanCase{"LaterCertificateBringsTheFirstIdentifier",
                 [] {
                     XadesTemplate signature = qualified(serviceCertificate());
                     // The first certificate has no identifier, so both subject and identifier
                     // come from the later one, and both certificates are kept.
                     signature.certificates.push_back(janKowalski().certificateDer());
                     return document(signature.toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Jan Kowalski", "PESEL", "PL:12345678901", true, 2}}},
        ScanCase{"SerialNumberWinsOverOrganizationIdentifier",
                 [] {
                     // A "TINPL-" serial number gives NIP with the "PL:" prefix, and it is used
                     // even though an organizationIdentifier is present.
                     return document(qualified(test::sharedCertificate({{"CN", "Jan Firma"},
                                                                {"serialNumber", "TINPL-5260250274"},
                                                                {"organizationIdentifier", "44051401458"}}))
                                         .toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Jan Firma", "NIP", "PL:5260250274", true, 1}}},
        ScanCase{"OrganizationIdentifierWithAValidNip",
                 [] {
                     // Without a serial number, a ten-digit organizationIdentifier is taken as
                     // NIP, also prefixed "PL:".
                     return document(
                         qualified(test::sharedCertificate({{"CN", "Firma"}, {"organizationIdentifier", "5260250274"}})).toXml());
                 },
                 {{SignType::PodpisKwalifikowany, "Firma", "NIP", "PL:5260250274", true, 1}}},
        ScanCase{"AuthorizingData", [] { return document(authorizingData()); }, {kAuthorizingData}},
        ScanCase{"AuthorizingDataAsTheDocumentElement", [] { return authorizingData(); }, {kAuthorizingData}},
        ScanCase{"AuthorizingDataWithPesel",
                 [] {
                     // A PESEL identifier from authorizing data stays unprefixed, and neither the
                     // birth date nor the amount appears in the entry.
                     return document(
                         test::authorizingDataXml("PESEL", "44051401458", "Anna", "Nowak", "1944-05-14", "0"));
                 },
                 {{SignType::DaneAutoryzujace, "Anna Nowak", "PESEL", "44051401458", false, 0}}},
        ScanCase{"AuthorizingDataWithoutIdentifierOrNames",
                 [] {
                     // Without identifier or names the entry keeps its kind but shows " " as
                     // subject and no identifier.
                     return document("<DaneAutoryzujace xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/"
                                     "Definicje/Podpis/\"><Kwota>1</Kwota></DaneAutoryzujace>");
                 },
                 {{SignType::DaneAutoryzujace, " ", std::nullopt, std::nullopt, false, 0}}},
        ScanCase{"CommentsAndProcessingInstructionsArePassedOver",
                 [] { return "<!-- a -->\n<?pi x?>" + document(qualified().toXml()).substr(39) + "<!-- b -->"; },
                 {kJanKowalski}},
        // A document element that is itself a signature: its direct children
        // are examined too, as a signature added enveloped to it stands there.
        ScanCase{"EnvelopedSignatureOfAnEnvelopingOne",
                 [] { return besideTheRoot(enveloping({"<Faktura>1</Faktura>"}), qualified(serviceCertificate())); },
                 {kJanKowalski, kServiceCertificate}},
        ScanCase{"AuthorizingDataBesideAnEnvelopingSignature",
                 [] {
                     std::string xml = enveloping({"<Faktura>1</Faktura>"}).toXml();
                     // The authorizing data becomes the last child of an enveloping signature that
                     // is itself the document element, and it is found there like any direct child
                     // of a root.
                     return xml.insert(xml.rfind("</ds:Signature>"), authorizingData());
                 },
                 {kJanKowalski, kAuthorizingData}},
        ScanCase{"SignatureInsideAnObjectAndBesideTheRoot",
                 [] {
                     // One signature sits inside the root's object and one beside it; the root
                     // comes first, then the object's signature, then the one added at the end.
                     return besideTheRoot(enveloping({qualified(serviceCertificate()).toXml()}), trustedProfile());
                 },
                 {kJanKowalski, kServiceCertificate, kTrustedProfile}},
        // A document type declaration is read, and nothing it names loaded.
        ScanCase{"ExternalDocumentType",
                 [] { return "<!DOCTYPE Faktura SYSTEM \"urn:faktura.dtd\">\n" + document(qualified().toXml()).substr(39); },
                 {kJanKowalski}},
        ScanCase{"DocumentTypeOnTheNetwork",
                 [] { return std::string("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>"); }, {}},
        ScanCase{"InternalSubsetWithAnUnusedEntity",
                 [] {
                     // The subset holds an element, an attribute list, an unused entity
                     // declaration, and a comment containing "] >" that must not end the subset
                     // early. Declaring an entity without using it is allowed.
                     return "<!DOCTYPE Faktura [\n  <!ELEMENT Faktura ANY>\n  <!ATTLIST Faktura wersja CDATA \"1\">\n"
                            "  <!ENTITY BLAD \"org.freedesktop.Denied\">\n  <!-- ] > -->\n]>\n" +
                            document(qualified().toXml()).substr(39);
                 },
                 {kJanKowalski}},
        ScanCase{"XhtmlDocumentType",
                 [] {
                     // The public XHTML document type is not fetched; the page has no signatures,
                     // so the scan lists none and does not fail.
                     return std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                                        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>x</title></head>"
                                        "<body/></html>");
                 },
                 {}},
        // Past libxml2's default limits, but well-formed.
        ScanCase{"TextNodeAbove10MB",
                 [] { return document("<Zalacznik>" + std::string(11u << 20, 'Q') + "</Zalacznik>" + qualified().toXml()); },
                 {kJanKowalski}},
        ScanCase{"AttributeAbove10MB",
                 [] { return document("<Zalacznik dane=\"" + std::string(11u << 20, 'Q') + "\"/>" + qualified().toXml()); },
                 {kJanKowalski}},
        ScanCase{"NameOf60000Characters",
                 [] {
                     // The two cases above use 11u << 20, that is 11,534,336 characters. This
                     // 60000-character name is likewise beyond a default limit, yet it must parse
                     // and the signature after it must still be found.
                     const std::string name(60'000, 'n');
                     return document("<" + name + ">1</" + name + ">" + qualified().toXml());
                 },
                 {kJanKowalski}},
        // Validity, which is not checked, is no failure.
        ScanCase{"XmlIdThatIsNoNCName",
                 [] { return document("<Pozycja xml:id=\"1-pozycja\"/>" + qualified().toXml()); }, {kJanKowalski}},
        ScanCase{"RepeatedXmlId",
                 [] { return document("<Pozycja xml:id=\"p\"/><Pozycja xml:id=\"p\"/>" + qualified().toXml()); },
                 {kJanKowalski}},
        ScanCase{"EncodingOfTheDeclarationIsHonoured",
                 [] {
                     // The declaration names windows-1250, and the name bytes in that encoding
                     // must come out as the UTF-8 names in the expected entry.
                     return std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?><Deklaracja>") +
                            test::authorizingDataXml("NIP", "5260250274", "Zo\xBF" "a", "\xA3\xB9" "cka",
                                                     "1980-05-06", "1") +
                            "</Deklaracja>";
                 },
                 {{SignType::DaneAutoryzujace, "Zoża Łącka", "NIP", "5260250274", false, 0}}}),
    [](const testing::TestParamInfo<ScanCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A document that must fail, so no entries are expected.
struct FailureCase {
    const char* name;
    std::function<std::string()> xml;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

class XmlScanFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(XmlScanFailureTest, FailsWithTheScanMessageWrappingTheCause)
{
    // Every failure must surface as SignerException with the fixed scan message and a non-null
    // inner exception holding the cause.
    const std::string xml = GetParam().xml();
    MemoryStream source(xml);
    try {
        SignaturesReader reader(source, ContentType::Xml);
        // Reached only if construction did not throw.
        FAIL() << "the reading did not fail";
    } catch (const SignerException& e) {
        EXPECT_EQ(e.message(), "Podczas analizowania podpisywanej treści napotkano problem!");
        EXPECT_TRUE(e.inner());
    }
}

// The start of an internal subset declaring a0 as "lol" and each further
// entity up to a9 as ten references to the one before: a9 would expand to
// three billion characters.
std::string laughingEntities()
{
    std::string subset = "<!DOCTYPE r [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        subset += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            subset += "&a" + std::to_string(i - 1) + ";";
        subset += "\">";
    }
    // The subset is returned still open, without "]>", so each case appends its own use of a9 and
    // closes the subset.
    return subset;
}

// Changes one setting of a qualified template, so each failure case differs from a valid signature
// in just that way.
XadesTemplate renamed(std::function<void(XadesTemplate&)> change)
{
    XadesTemplate signature = qualified();
    change(signature);
    return signature;
}

// An element named Signature, QualifyingProperties, PodpisZP or DaneAutoryzujace in the wrong case
// or namespace is an error, not something passed over. Bad dates, amounts and certificates, markup
// in a name, malformed input and entity use fail as well.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlScanFailureTest,
    testing::Values(
        FailureCase{"SignatureInLowerCase",
                    [] { return document(renamed([](XadesTemplate& s) { s.signatureName = "signature"; }).toXml()); }},
        FailureCase{"SignatureInAnotherNamespace",
                    [] { return document(renamed([](XadesTemplate& s) { s.dsNamespace = "urn:inny"; }).toXml()); }},
        FailureCase{"SignatureInNoNamespace", [] { return document("<SIGNATURE xmlns=\"\"/>"); }},
        FailureCase{"SignatureDocumentElementInAnotherNamespace",
                    [] { return std::string("<Signature xmlns=\"urn:inny\"/>"); }},
        FailureCase{"QualifyingPropertiesOfXAdES141",
                    [] {
                        return document(renamed([](XadesTemplate& s) {
                                            // The qualifying properties are written in the later
                                            // v1.4.1 namespace, and the scan must refuse them.
                                            s.xadesNamespace = "http://uri.etsi.org/01903/v1.4.1#";
                                        }).toXml());
                    }},
        FailureCase{"QualifyingPropertiesInLowerCase",
                    [] {
                        return document(
                            renamed([](XadesTemplate& s) { s.qualifyingPropertiesName = "qualifyingproperties"; })
                                .toXml());
                    }},
        FailureCase{"PodpisZPInAnotherNamespace",
                    [] {
                        XadesTemplate signature = trustedProfile();
                        // PodpisZP in this other namespace fails instead of being ignored.
                        signature.podpisZPNamespace = "http://crd.gov.pl/xml/schematy/ppzp/2010/";
                        return document(signature.toXml());
                    }},
        FailureCase{"SigningTimeThatIsNoDateTime",
                    [] { return document(renamed([](XadesTemplate& s) { s.signingTime = "6 maja 2024"; }).toXml()); }},
        FailureCase{"CertificateThatIsNoBase64",
                    [] { return document(renamed([](XadesTemplate& s) { s.certificateTexts = {"**"}; }).toXml()); }},
        FailureCase{"CertificateThatDoesNotDecode",
                    [] { return document(renamed([](XadesTemplate& s) { s.certificateTexts = {"AAAA"}; }).toXml()); }},
        FailureCase{"EmptyCertificate",
                    [] { return document(renamed([](XadesTemplate& s) { s.certificateTexts = {""}; }).toXml()); }},
        FailureCase{"NestedSignatureInAnotherNamespace",
                    [] { return enveloping({"<Signature xmlns=\"urn:inny\"/>"}).toXml(); }},
        FailureCase{"AuthorizingDataInAnotherNamespace",
                    [] { return document("<DaneAutoryzujace xmlns=\"http://e-deklaracje.mf.gov.pl/\"/>"); }},
        FailureCase{"AuthorizingDataInLowerCase",
                    [] {
                        // The authorizing-data element in lower case is refused, even in the right
                        // namespace.
                        return document("<daneautoryzujace xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/"
                                        "Definicje/Podpis/\"/>");
                    }},
        FailureCase{"AuthorizingDataWithBadDate",
                    [] { return document(test::authorizingDataXml("NIP", "1", "a", "b", "06.05.1980", "1")); }},
        FailureCase{"AuthorizingDataWithBadAmount",
                    [] { return document(test::authorizingDataXml("NIP", "1", "a", "b", "1980-05-06", "10,50")); }},
        FailureCase{"AuthorizingDataWithMarkupInAName",
                    [] {
                        // A child element inside a name means the name is no longer plain text,
                        // and that fails.
                        return document("<DaneAutoryzujace xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/"
                                        "Definicje/Podpis/\"><ImiePierwsze>Jan<b/></ImiePierwsze></DaneAutoryzujace>");
                    }},
        FailureCase{"NotWellFormed", [] { return document("<Pozycja>"); }},
        FailureCase{"UndeclaredPrefix", [] { return document("<x:Pozycja/>"); }},
        FailureCase{"Empty", [] { return std::string(); }},
        FailureCase{"PdfGivenAsXml", [] { return std::string("%PDF-1.7\n1 0 obj\n<< >>\nendobj\n"); }},
        FailureCase{"OfficeDocumentGivenAsXml", [] { return std::string("PK\x03\x04\x14\x00\x06\x00", 8); }},
        FailureCase{"TrailingText", [] { return document("") + "tekst"; }},
        // Hostile documents.
        FailureCase{"ExternalEntity",
                    [] {
                        // The external entity is refused, not resolved.
                        return std::string("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>");
                    }},
        FailureCase{"DeclaredEntityUsed",
                    [] { return std::string("<!DOCTYPE r [<!ENTITY e \"wartość\">]><r>&e;</r>"); }},
        FailureCase{"DeclaredEntityUsedInAnAttribute",
                    [] { return std::string("<!DOCTYPE r [<!ENTITY e \"wartość\">]><r a=\"x&e;\"/>"); }},
        FailureCase{"EntityUsedInsideASignature",
                    [] {
                        // Entity use is refused inside a signature's object too.
                        return "<!DOCTYPE ds:Signature [<!ENTITY e \"x\">]>" + enveloping({"<a>&e;</a>"}).toXml();
                    }},
        FailureCase{"EntityThatAnUnreadSubsetMightDeclare",
                    [] { return std::string("<!DOCTYPE r SYSTEM \"r.dtd\"><r>&e;</r>"); }},
        // Entities that would amplify are refused as they are declared:
        // libxml2's own guards are off with its size limits.
        FailureCase{"EntityExpansionInAnAttribute",
                    [] { return laughingEntities() + "]><r a=\"&a9;\"/>"; }},
        FailureCase{"EntityExpansionInAnAttributeDefault",
                    [] { return laughingEntities() + "<!ATTLIST r a CDATA \"&a9;\">]><r/>"; }},
        FailureCase{"ParameterEntityExpansion",
                    [] {
                        // "&#37;" is the character reference for "%". When %dN; is referenced, it
                        // declares parameter entity aN as ten references to the previous level, so
                        // %a9; would amplify like the general case.
                        std::string dtd = "<!DOCTYPE r [<!ENTITY % a0 \"<!-- lol -->\">";
                        for (int i = 1; i < 10; ++i) {
                            std::string value;
                            for (int k = 0; k < 10; ++k)
                                value += "&#37;a" + std::to_string(i - 1) + ";";
                            dtd += "<!ENTITY % d" + std::to_string(i) + " \"<!ENTITY &#37; a" + std::to_string(i) +
                                   " '" + value + "'>\"> %d" + std::to_string(i) + ";";
                        }
                        return dtd + " %a9;]><r/>";
                    }},
        FailureCase{"EntityExpansion",
                    [] { return laughingEntities() + "]><r>&a9;</r>"; }},
        FailureCase{"UndeclaredEntity", [] { return document("<Pozycja>&nieznana;</Pozycja>"); }},
        FailureCase{"TenThousandLevels",
                    [] {
                        // Ten thousand nested elements form the whole document.
                        std::string xml;
                        for (int i = 0; i < 10'000; ++i)
                            xml += "<a>";
                        for (int i = 0; i < 10'000; ++i)
                            xml += "</a>";
                        return xml;
                    }},
        FailureCase{"DeepNestingInsideASignature",
                    [] {
                        std::string deep;
                        for (int i = 0; i < 10'000; ++i)
                            deep += "<a>";
                        for (int i = 0; i < 10'000; ++i)
                            deep += "</a>";
                        // The same depth, but inside a signature's object.
                        return document(enveloping({deep}).toXml());
                    }}),
    [](const testing::TestParamInfo<FailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A document that uses an entity is refused with a reason that names it.
TEST(XmlScanHostileTest, EntityUseIsRefusedNamingTheEntity)
{
    MemoryStream source(std::string("<!DOCTYPE r [<!ENTITY firma \"Kelo\">]>\n<r>\n<a>&firma;</a></r>"));
    try {
        SignaturesReader reader(source, ContentType::Xml);
        FAIL() << "the reading did not fail";
    } catch (const SignerException& e) {
        EXPECT_EQ(e.message(), "Podczas analizowania podpisywanej treści napotkano problem!");
        // The inner exception must be an XmlFormatError whose message names the entity as written.
        const auto* cause = exceptionAs<XmlFormatError>(e.inner());
        ASSERT_TRUE(cause);
        EXPECT_NE(cause->message().find("&firma;"), std::string::npos) << cause->message();
        EXPECT_EQ(cause->line(), 3);
    }
}

// Encoding failures are raised outside the parser; they must not be printed.
TEST(XmlScanTest, NothingIsPrinted)
{
    // Each input fails, some while the encoding is detected or converted and one on mismatched
    // tags. The error must come back only as the exception and leave stderr empty.
    for (const std::string& xml : {std::string("<\0\0\0*", 5), std::string("\0\0<\0x\0\0\0", 8),
                                   std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"),
                                   std::string("<?xml version=\"1.0\" encoding=\"nieznane\"?><a/>"),
                                   std::string("<a>\xFF\xFE</a>"), std::string("<a><b></a>")}) {
        MemoryStream source(xml);
        testing::internal::CaptureStderr();
        EXPECT_THROW(SignaturesReader(source, ContentType::Xml), SignerException);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(XmlScanTest, ParseErrorsNameTheirPlace)
{
    MemoryStream source(std::string("<a>\n<b>\n</a>"));
    try {
        SignaturesReader reader(source, ContentType::Xml);
        FAIL();
    } catch (const SignerException& e) {
        const auto* cause = exceptionAs<XmlFormatError>(e.inner());
        ASSERT_TRUE(cause);
        EXPECT_EQ(cause->line(), 3);
        EXPECT_FALSE(cause->message().empty());
    }
}

TEST(XmlScanTest, KeepsTheMappedSignatureAsTheEntrysSource)
{
    XadesTemplate signature = qualified();
    // Adding a subject name after the certificate makes the X509Data list a certificate, then a
    // subject name.
    signature.subjectName = "CN=Jan Kowalski";
    const SignaturesReader reader = readXml(document(signature.toXml()));
    // The entry keeps the parsed XAdES record as an alternative of the variant Signature()
    // returns.
    const auto* record = std::get_if<Schemes::XAdES::SignatureType>(&reader.Signatures()[0].Signature());
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->KeyInfo);
    ASSERT_EQ(record->KeyInfo->ItemsElementName,
              std::vector<Schemes::XAdES::ItemsChoiceType2>{Schemes::XAdES::ItemsChoiceType2::X509Data});
    const auto& data = std::get<Schemes::XAdES::X509DataType>(record->KeyInfo->Items[0]);
    EXPECT_EQ(data.ItemsElementName,
              (std::vector<Schemes::XAdES::ItemsChoiceType>{Schemes::XAdES::ItemsChoiceType::X509Certificate,
                                                            Schemes::XAdES::ItemsChoiceType::X509SubjectName}));
    EXPECT_EQ(data.Items[0], janKowalski().certificateDer());
    ASSERT_EQ(record->Object.size(), 1u);
    ASSERT_EQ(record->Object[0].QualifyingProperties.size(), 1u);
    // The chain dereferences SignedProperties and SignedSignatureProperties without checks,
    // relying on the template writing both.
    const auto& properties = *record->Object[0].QualifyingProperties[0].SignedProperties->SignedSignatureProperties;
    EXPECT_TRUE(properties.SigningTimeSpecified);
}

TEST(XmlScanTest, SigningTimeWithAZoneIsShownInLocalTime)
{
    // 07:08:09Z becomes 09:08:09 local, because the Polish zone is UTC+2 in May. The unzoned time
    // keeps its clock reading, with kind Unspecified.
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    const test::ScopedEnvironment culture("LC_ALL", "pl_PL.UTF-8");
    XadesTemplate signature = qualified();
    signature.signingTime = "2024-05-06T07:08:09Z";
    XadesTemplate unzoned = qualified();
    unzoned.signingTime = "2024-05-06T07:08:09";
    const SignaturesReader reader = readXml(document(signature.toXml() + unzoned.toXml()));
    EXPECT_EQ(reader.Signatures()[0].SigningTime(), DateTime(2024, 5, 6, 9, 8, 9, DateTimeKind::Local));
    EXPECT_EQ(reader.Signatures()[0].SigningTime()->kind(), DateTimeKind::Local);
    EXPECT_EQ(reader.Signatures()[1].SigningTime(), DateTime(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(reader.Signatures()[1].SigningTime()->kind(), DateTimeKind::Unspecified);
    // ToString joins, with ", ", the subject, identifier kind, identifier, the kind's label and
    // the time written as day.month.year with a 24-hour clock.
    EXPECT_EQ(reader.Signatures()[0].ToString(), "Jan Kowalski, PESEL, PL:12345678901, Podpis kwalifikowany, 06.05.2024 09:08:09");
}

TEST(XmlScanTest, EntryWithoutSigningTimeEndsWithItsKind)
{
    const SignaturesReader reader = readXml(document(withoutSigningTime().toXml()));
    // With no signing time the text ends at the kind's label, without a trailing separator.
    EXPECT_EQ(reader.Signatures()[0].ToString(), "Jan Kowalski, PESEL, PL:12345678901, Podpis kwalifikowany");
}

}  // namespace
}  // namespace sidrel

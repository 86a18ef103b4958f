#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::test {

// The person of a Trusted Profile signature (PodpisZP); an absent member is
// left out of the XML.
struct TrustedProfilePerson {
    std::optional<std::string> imie = "JAN";
    std::optional<std::string> nazwisko = "KOWALSKI";
    std::optional<std::string> pesel = "44051401458";
};

// An XAdES-like ds:Signature element for reading tests, written as text:
// SignedInfo and SignatureValue are placeholders (nothing is signed), then
// KeyInfo with its X509Data, then one Object with the qualifying properties
// (SigningTime, a SignerRole with a Trusted Profile claimed role), then the
// extra objects. Names and namespaces can be changed to build the cases the
// reading must refuse.
struct XadesTemplate {
    std::string dsPrefix = "ds";
    std::string dsNamespace = "http://www.w3.org/2000/09/xmldsig#";
    std::string signatureName = "Signature";
    std::string xadesNamespace = "http://uri.etsi.org/01903/v1.3.2#";
    std::string qualifyingPropertiesName = "QualifyingProperties";
    std::string podpisZPName = "PodpisZP";
    std::string podpisZPNamespace = "http://crd.gov.pl/xml/schematy/ppzp/";

    // The xs:dateTime text of SigningTime; absent leaves the element out.
    std::optional<std::string> signingTime = "2024-05-06T07:08:09Z";
    bool withQualifyingProperties = true;
    bool withKeyInfo = true;
    // DER certificates, each an X509Certificate of X509Data (base64 here).
    std::vector<std::string> certificates;
    // Raw text of X509Certificate elements written after the certificates.
    std::vector<std::string> certificateTexts;
    // An X509SubjectName after the certificates.
    std::optional<std::string> subjectName;
    // A ClaimedRole with PodpisZP data.
    std::optional<TrustedProfilePerson> trustedProfile;
    // Further ds:Object elements, each holding this XML text.
    std::vector<std::string> extraObjects;

    std::string toXml() const;
};

// Text escaped for XML content and attribute values.
std::string xmlEscape(std::string_view text);

// A DaneAutoryzujace element as the e-Deklaracje schema writes it, with
// its own default namespace declaration.
std::string authorizingDataXml(std::string_view identifierElement, std::string_view identifier,
                               std::string_view firstName, std::string_view surname, std::string_view birthDate,
                               std::string_view amount);

}  // namespace sidrel::test

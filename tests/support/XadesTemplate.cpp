/*
 * Builds XML text shaped like a signature with XAdES qualifying properties from XadesTemplate's
 * fields, by plain string concatenation. Its digest and signature values are the fixed text AAAA.
 * KeyInfo, the qualifying properties with their signing time and trusted-profile claimed role, and
 * extra objects each appear only when their fields ask for them. authorizingDataXml builds a
 * DaneAutoryzujace element, and xmlEscape escapes the caller-supplied names.
 */
#include "support/XadesTemplate.h"

#include "base/Base64.h"

#include <cstdint>
#include <span>

namespace sidrel::test {
namespace {

std::string base64Of(std::string_view bytes)
{
    // Views the bytes as unsigned for base64Encode, without copying them.
    return base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

// Escapes &, <, > and the double quote but not the apostrophe, so output fits text and
// double-quoted attributes; e.g. A&B< becomes A&amp;B&lt;.
std::string xmlEscape(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string XadesTemplate::toXml() const
{
    // An empty prefix declares the namespace as the default and leaves names bare; prefix "ds"
    // gives "<ds:" + signatureName + " xmlns:ds=...".
    const std::string ds = dsPrefix.empty() ? std::string() : dsPrefix + ":";
    const std::string dsDeclaration = dsPrefix.empty() ? " xmlns=\"" + dsNamespace + "\""
                                                       : " xmlns:" + dsPrefix + "=\"" + dsNamespace + "\"";
    // The Id "Signature-1" is what the qualifying properties' Target "#Signature-1" points to.
    std::string xml = "<" + ds + signatureName + dsDeclaration + " Id=\"Signature-1\">";
    xml += "<" + ds + "SignedInfo><" + ds + "CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>";
    xml += "<" + ds + "SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>";
    xml += "<" + ds + "Reference URI=\"\"><" + ds + "DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><" +
           ds + "DigestValue>AAAA</" + ds + "DigestValue></" + ds + "Reference></" + ds + "SignedInfo>";
    xml += "<" + ds + "SignatureValue>AAAA</" + ds + "SignatureValue>";
    if (withKeyInfo) {
        xml += "<" + ds + "KeyInfo><" + ds + "X509Data>";
        // DER certificates are base64-encoded, while certificateTexts follow them verbatim with no
        // encoding or escaping.
        for (const std::string& der : certificates)
            xml += "<" + ds + "X509Certificate>" + base64Of(der) + "</" + ds + "X509Certificate>";
        for (const std::string& text : certificateTexts)
            xml += "<" + ds + "X509Certificate>" + text + "</" + ds + "X509Certificate>";
        // The subject name is escaped, unlike the certificate texts.
        if (subjectName)
            xml += "<" + ds + "X509SubjectName>" + xmlEscape(*subjectName) + "</" + ds + "X509SubjectName>";
        xml += "</" + ds + "X509Data></" + ds + "KeyInfo>";
    }
    if (withQualifyingProperties) {
        xml += "<" + ds + "Object><xades:" + qualifyingPropertiesName + " xmlns:xades=\"" + xadesNamespace +
               "\" Target=\"#Signature-1\"><xades:SignedProperties Id=\"SignedProperties-1\">"
               "<xades:SignedSignatureProperties>";
        // The signing time is inserted verbatim, so it must already be valid element text.
        if (signingTime)
            xml += "<xades:SigningTime>" + *signingTime + "</xades:SigningTime>";
        // Given name, surname and PESEL are each optional and escaped; the account id element is
        // fixed.
        if (trustedProfile) {
            xml += "<xades:SignerRole><xades:ClaimedRoles><xades:ClaimedRole><ppzp:" + podpisZPName +
                   " xmlns:ppzp=\"" + podpisZPNamespace +
                   "\" xmlns:os=\"http://crd.gov.pl/xml/schematy/osoba/2009/03/06/\"><ppzp:DaneZP>"
                   "<ppzp:DaneZPOsobyFizycznej>";
            if (trustedProfile->imie)
                xml += "<os:Imie>" + xmlEscape(*trustedProfile->imie) + "</os:Imie>";
            if (trustedProfile->nazwisko)
                xml += "<os:Nazwisko rodzajCzlonu=\"pierwszy\">" + xmlEscape(*trustedProfile->nazwisko) + "</os:Nazwisko>";
            if (trustedProfile->pesel)
                xml += "<os:PESEL>" + xmlEscape(*trustedProfile->pesel) + "</os:PESEL>";
            xml += "</ppzp:DaneZPOsobyFizycznej><ppzp:IdKontaUzytkownikaEpuap>jkowalski</ppzp:IdKontaUzytkownikaEpuap>"
                   "</ppzp:DaneZP></ppzp:" + podpisZPName + "></xades:ClaimedRole></xades:ClaimedRoles></xades:SignerRole>";
        }
        xml += "</xades:SignedSignatureProperties><xades:SignedDataObjectProperties><xades:DataObjectFormat "
               "ObjectReference=\"#Reference-1\"><xades:MimeType>text/xml</xades:MimeType></xades:DataObjectFormat>"
               "</xades:SignedDataObjectProperties></xades:SignedProperties></xades:" + qualifyingPropertiesName +
               "></" + ds + "Object>";
    }
    // Each extra object's content goes verbatim into its own Object after the qualifying
    // properties.
    for (const std::string& content : extraObjects)
        xml += "<" + ds + "Object>" + content + "</" + ds + "Object>";
    xml += "</" + ds + signatureName + ">";
    return xml;
}

std::string authorizingDataXml(std::string_view identifierElement, std::string_view identifier,
                               std::string_view firstName, std::string_view surname, std::string_view birthDate,
                               std::string_view amount)
{
    // The identifier and names are escaped, but birthDate and amount are inserted verbatim.
    const std::string element(identifierElement);
    return "<DaneAutoryzujace xmlns=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/Podpis/\"><" + element +
           ">" + xmlEscape(identifier) + "</" + element + "><ImiePierwsze>" + xmlEscape(firstName) +
           "</ImiePierwsze><Nazwisko>" + xmlEscape(surname) + "</Nazwisko><DataUrodzenia>" + std::string(birthDate) +
           "</DataUrodzenia><Kwota>" + std::string(amount) + "</Kwota></DaneAutoryzujace>";
}

}  // namespace sidrel::test

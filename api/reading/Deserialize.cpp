/*
 * Maps parsed libxml2 elements of an XML signature onto the XAdES and PZ schema types. The Process
 * specialisations check only the local name, ignoring case, and return nothing on a mismatch. The
 * reader they call then checks the exact name and namespace with requireName and throws a mapping
 * error otherwise. Readers take single children with firstChild and repeated ones with
 * forEachChildElement, and they skip elements they do not know. Nested PodpisZP and
 * QualifyingProperties re-enter through Process, so a sibling with another name is passed over,
 * while one whose name differs only in case or namespace throws.
 */
#include "reading/Deserialize.h"

#include "base/Base64.h"
#include "xml/XmlNodes.h"
#include "xml/XsdDateTime.h"

namespace sidrel::Deserialize {
namespace {

using namespace Schemes::XAdES;
using namespace Schemes::PZ;
using xmlnodes::firstChild;
using xmlnodes::forEachChildElement;
using xmlnodes::localName;
using xmlnodes::namespaceUri;

// The check is exact in both local name and namespace, unlike Process's case-insensitive test.
void requireName(const xmlNode& element, std::string_view name, std::string_view namespaceUri_)
{
    if (!xmlnodes::hasName(element, name, namespaceUri_))
        xmlnodes::throwMappingError(element, "Nieoczekiwany element " + xmlnodes::describe(element) + ".");
}

// Null gives nullopt, which keeps an absent element apart from an empty one.
std::optional<std::string> optionalText(const xmlNode* element)
{
    if (!element)
        return std::nullopt;
    return xmlnodes::simpleText(*element);
}

// Nazwisko: its text pieces joined; child elements are read past.
NazwiskoTyp readNazwisko(const xmlNode& element)
{
    std::string text;
    // Only direct text and CDATA nodes count, so <Nazwisko>A<b>B</b>C</Nazwisko> reads as "AC".
    // Null content is skipped.
    for (const xmlNode* child = element.children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += libxml::chars(child->content);
    return NazwiskoTyp{std::move(text)};
}

DaneZPOsobyFizycznejTyp readDaneZPOsobyFizycznej(const xmlNode& element)
{
    DaneZPOsobyFizycznejTyp person;
    // Only the first of each child is read. Absent Imie or PESEL stays nullopt, and absent
    // Nazwisko keeps its default.
    person.Imie = optionalText(firstChild(element, "Imie", kOsobaNamespace));
    if (const xmlNode* surname = firstChild(element, "Nazwisko", kOsobaNamespace))
        person.Nazwisko = readNazwisko(*surname);
    person.PESEL = optionalText(firstChild(element, "PESEL", kOsobaNamespace));
    return person;
}

PodpisZPTyp readPodpisZP(const xmlNode& element)
{
    requireName(element, "PodpisZP", kPodpisZPNamespace);
    PodpisZPTyp podpis;
    // DaneZP without DaneZPOsobyFizycznej is still set, with empty data, while an absent DaneZP
    // leaves it unset.
    if (const xmlNode* daneZP = firstChild(element, "DaneZP", kPodpisZPNamespace)) {
        DaneZPTyp data;
        if (const xmlNode* person = firstChild(*daneZP, "DaneZPOsobyFizycznej", kPodpisZPNamespace))
            data.DaneZPOsobyFizycznej = readDaneZPOsobyFizycznej(*person);
        podpis.DaneZP = std::move(data);
    }
    return podpis;
}

AnyType readClaimedRole(const xmlNode& element)
{
    AnyType role;
    // Every child is tried, so several PodpisZP elements give several entries.
    forEachChildElement(element, [&](const xmlNode& child) {
        if (auto podpis = Process<PodpisZPTyp>(child))
            role.PodpisZP.push_back(std::move(*podpis));
    });
    return role;
}

SignerRoleType readSignerRole(const xmlNode& element)
{
    SignerRoleType signerRole;
    if (const xmlNode* claimedRoles = firstChild(element, "ClaimedRoles", kXAdESNamespace))
        forEachChildElement(*claimedRoles, [&](const xmlNode& child) {
            // Only ClaimedRole in the XAdES namespace counts. An absent ClaimedRoles gives an
            // empty list.
            if (xmlnodes::hasName(child, "ClaimedRole", kXAdESNamespace))
                signerRole.ClaimedRoles.push_back(readClaimedRole(child));
        });
    return signerRole;
}

SignedSignaturePropertiesType readSignedSignatureProperties(const xmlNode& element)
{
    SignedSignaturePropertiesType properties;
    if (const xmlNode* signingTime = firstChild(element, "SigningTime", kXAdESNamespace)) {
        const std::string text = xmlnodes::simpleText(*signingTime);
        const auto value = xsd::parseDateTime(text);
        // A SigningTime element that is present must parse, or the whole read fails. If it is
        // absent, neither field is set here.
        if (!value)
            xmlnodes::throwMappingError(*signingTime, "Tekst '" + text + "' nie jest poprawną wartością xs:dateTime.");
        properties.SigningTime = *value;
        properties.SigningTimeSpecified = true;
    }
    if (const xmlNode* signerRole = firstChild(element, "SignerRole", kXAdESNamespace))
        properties.SignerRole = readSignerRole(*signerRole);
    return properties;
}

QualifyingPropertiesType readQualifyingProperties(const xmlNode& element)
{
    requireName(element, "QualifyingProperties", kXAdESNamespace);
    QualifyingPropertiesType qualifying;
    if (const xmlNode* signedProperties = firstChild(element, "SignedProperties", kXAdESNamespace)) {
        SignedPropertiesType properties;
        if (const xmlNode* signatureProperties =
                firstChild(*signedProperties, "SignedSignatureProperties", kXAdESNamespace))
            properties.SignedSignatureProperties = readSignedSignatureProperties(*signatureProperties);
        // SignedProperties is set even when SignedSignatureProperties is missing.
        qualifying.SignedProperties = std::move(properties);
    }
    return qualifying;
}

X509DataType readX509Data(const xmlNode& element)
{
    X509DataType data;
    forEachChildElement(element, [&](const xmlNode& child) {
        // A foreign-namespace child still records an empty Item, pushed together with its kind.
        // Items and ItemsElementName stay parallel, index for index.
        if (namespaceUri(child) != kXmlDSigNamespace) {
            data.Items.emplace_back();
            data.ItemsElementName.push_back(ItemsChoiceType::Item);
            return;
        }
        const std::string_view name = localName(child);
        if (name == "X509Certificate") {
            const std::string text = xmlnodes::simpleText(child);
            const auto der = base64Decode(text);
            // Invalid base64 throws instead of being skipped.
            if (!der)
                xmlnodes::throwMappingError(child, "Wartość X509Certificate nie jest poprawnym tekstem base64.");
            data.Items.emplace_back(der->begin(), der->end());
            data.ItemsElementName.push_back(ItemsChoiceType::X509Certificate);
        } else if (name == "X509SubjectName") {
            data.Items.push_back(xmlnodes::simpleText(child));
            data.ItemsElementName.push_back(ItemsChoiceType::X509SubjectName);
        } else if (name == "X509IssuerSerial" || name == "X509SKI" || name == "X509CRL") {
            data.Items.emplace_back();
            data.ItemsElementName.push_back(name == "X509IssuerSerial" ? ItemsChoiceType::X509IssuerSerial
                                            : name == "X509SKI"        ? ItemsChoiceType::X509SKI
                                                                       : ItemsChoiceType::X509CRL);
        }
    });
    return data;
}

KeyInfoType readKeyInfo(const xmlNode& element)
{
    KeyInfoType keyInfo;
    forEachChildElement(element, [&](const xmlNode& child) {
        if (namespaceUri(child) != kXmlDSigNamespace) {
            keyInfo.Items.emplace_back();
            keyInfo.ItemsElementName.push_back(ItemsChoiceType2::Item);
            return;
        }
        // Unknown names, and the literal name "Item", are dropped. Item is kept for
        // foreign-namespace children.
        const auto name = enumFromName<ItemsChoiceType2>(localName(child));
        if (!name || *name == ItemsChoiceType2::Item)
            return;
        // Only X509Data is read in depth; other known kinds get an empty item.
        if (*name == ItemsChoiceType2::X509Data)
            keyInfo.Items.emplace_back(readX509Data(child));
        else
            keyInfo.Items.emplace_back();
        keyInfo.ItemsElementName.push_back(*name);
    });
    return keyInfo;
}

ObjectType readObject(const xmlNode& element)
{
    ObjectType object;
    forEachChildElement(element, [&](const xmlNode& child) {
        // Children other than QualifyingProperties are passed over.
        if (auto qualifying = Process<QualifyingPropertiesType>(child))
            object.QualifyingProperties.push_back(std::move(*qualifying));
    });
    return object;
}

SignatureType readSignature(const xmlNode& element)
{
    requireName(element, "Signature", kXmlDSigNamespace);
    SignatureType signature;
    // Only the first KeyInfo is read, while every Object is collected.
    if (const xmlNode* keyInfo = firstChild(element, "KeyInfo", kXmlDSigNamespace))
        signature.KeyInfo = readKeyInfo(*keyInfo);
    forEachChildElement(element, [&](const xmlNode& child) {
        if (xmlnodes::hasName(child, "Object", kXmlDSigNamespace))
            signature.Object.push_back(readObject(child));
    });
    return signature;
}

}  // namespace

template <>
std::optional<SignatureType> Process(const xmlNode& element)
{
    // "signature" passes here but then throws in readSignature, which requires the exact name and
    // the XMLDSig namespace.
    if (!xmlnodes::localNameEqualsIgnoringCase(element, "Signature"))
        return std::nullopt;
    return readSignature(element);
}

template <>
std::optional<QualifyingPropertiesType> Process(const xmlNode& element)
{
    if (!xmlnodes::localNameEqualsIgnoringCase(element, "QualifyingProperties"))
        return std::nullopt;
    return readQualifyingProperties(element);
}

template <>
std::optional<PodpisZPTyp> Process(const xmlNode& element)
{
    if (!xmlnodes::localNameEqualsIgnoringCase(element, "PodpisZP"))
        return std::nullopt;
    return readPodpisZP(element);
}

template <>
std::optional<AuthorizingData::Schemes::DaneAutoryzujace> Process(const xmlNode& element)
{
    if (!xmlnodes::localNameEqualsIgnoringCase(element, "DaneAutoryzujace"))
        return std::nullopt;
    // Unlike the others, this reader comes from the AuthorizingData schemes.
    return AuthorizingData::Schemes::readDaneAutoryzujace(element);
}

}  // namespace sidrel::Deserialize

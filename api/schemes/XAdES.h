#pragma once

#include "base/DateTime.h"
#include "base/EnumTable.h"
#include "schemes/PZ.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The read model of XML-DSig signatures with XAdES 1.3.2 properties: one
// record per schema type, holding the members the signature reading
// interprets. Everything else in a signature is read past and not kept, the
// documents that an enveloping signature's objects carry included.
namespace sidrel::Schemes::XAdES {

inline constexpr std::string_view kXmlDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kXAdESNamespace = "http://uri.etsi.org/01903/v1.3.2#";

// The element names of the items of a KeyInfo.
enum class ItemsChoiceType2 : std::int32_t {
    Item = 0,  // an element of another namespace
    KeyName = 1,
    KeyValue = 2,
    MgmtData = 3,
    PGPData = 4,
    RetrievalMethod = 5,
    SPKIData = 6,
    X509Data = 7,
};

// The element names of the items of an X509Data.
enum class ItemsChoiceType : std::int32_t {
    Item = 0,  // an element of another namespace
    X509CRL = 1,
    X509Certificate = 2,
    X509IssuerSerial = 3,
    X509SKI = 4,
    X509SubjectName = 5,
};

// X509Data: its items in document order, each beside its element name.
// An X509Certificate item holds the DER bytes, an X509SubjectName item the
// name text; items of the other kinds are listed with an empty value.
struct X509DataType {
    std::vector<std::string> Items;
    std::vector<ItemsChoiceType> ItemsElementName;
};

// KeyInfo: its items in document order, each beside its element name;
// only X509Data items carry a value.
struct KeyInfoType {
    std::vector<std::variant<std::monostate, X509DataType>> Items;
    std::vector<ItemsChoiceType2> ItemsElementName;
};

// ClaimedRole (xsd:anyType): the Trusted Profile signature data found among
// the child elements of its content.
struct AnyType {
    std::vector<PZ::PodpisZPTyp> PodpisZP;
};

struct SignerRoleType {
    // Every ClaimedRole of ClaimedRoles, in order.
    std::vector<AnyType> ClaimedRoles;
};

struct SignedSignaturePropertiesType {
    DateTime SigningTime;
    bool SigningTimeSpecified = false;
    std::optional<SignerRoleType> SignerRole;
};

struct SignedPropertiesType {
    std::optional<SignedSignaturePropertiesType> SignedSignatureProperties;
};

struct QualifyingPropertiesType {
    std::optional<SignedPropertiesType> SignedProperties;
};

// Object: the qualifying properties found among the child elements of its
// content. Its other content is not kept.
struct ObjectType {
    std::vector<QualifyingPropertiesType> QualifyingProperties;
};

// Signature.
struct SignatureType {
    std::optional<KeyInfoType> KeyInfo;
    // Every Object child, in order.
    std::vector<ObjectType> Object;
};

}  // namespace sidrel::Schemes::XAdES

namespace sidrel {

template <>
struct EnumTable<Schemes::XAdES::ItemsChoiceType2> {
    using E = Schemes::XAdES::ItemsChoiceType2;
    static constexpr EnumMember<E> members[] = {
        {E::Item, "Item"},         {E::KeyName, "KeyName"},
        {E::KeyValue, "KeyValue"}, {E::MgmtData, "MgmtData"},
        {E::PGPData, "PGPData"},   {E::RetrievalMethod, "RetrievalMethod"},
        {E::SPKIData, "SPKIData"}, {E::X509Data, "X509Data"},
    };
};

template <>
struct EnumTable<Schemes::XAdES::ItemsChoiceType> {
    using E = Schemes::XAdES::ItemsChoiceType;
    static constexpr EnumMember<E> members[] = {
        {E::Item, "Item"},
        {E::X509CRL, "X509CRL"},
        {E::X509Certificate, "X509Certificate"},
        {E::X509IssuerSerial, "X509IssuerSerial"},
        {E::X509SKI, "X509SKI"},
        {E::X509SubjectName, "X509SubjectName"},
    };
};

}  // namespace sidrel

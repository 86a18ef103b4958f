/*
 * Lists the signatures of an XML document with libxml2's streaming reader. Only candidate elements
 * at depth 0 or 1 are expanded into trees and mapped; every other node is read one by one and
 * checked against the guards. A mapped XAdES signature becomes an entry through xadesEntry, and
 * its ds:Object children are searched for nested signatures and authorizing data. Authorizing data
 * becomes an entry through authorizingDataEntry. Parse errors are collected by an ErrorCapture and
 * raised as XmlFormatError, either when an expansion fails or after the walk.
 */
#include "reading/XmlSignatureScan.h"

#include "base/AsciiText.h"
#include "base/DistinguishedName.h"
#include "base/Error.h"
#include "reading/Deserialize.h"
#include "xml/LibXml.h"
#include "xml/SafeReading.h"
#include "xml/XmlErrorCapture.h"
#include "xml/XmlNodes.h"

#include <climits>

namespace sidrel {
namespace {

using namespace Schemes::XAdES;
using AuthorizingData::Schemes::DaneAutoryzujace;
using AuthorizingData::Schemes::ItemChoiceType;

SignatureInfo xadesEntry(SignatureType signature)
{
    SignatureInfo entry(signature);
    // Sources are merged in object order and then from KeyInfo. Because Assign takes a source only
    // for a first kind or a first identifier, a Trusted Profile signer found here usually decides
    // the entry before any certificate is seen.
    for (const ObjectType& object : signature.Object) {
        for (const QualifyingPropertiesType& qualifying : object.QualifyingProperties) {
            if (!qualifying.SignedProperties || !qualifying.SignedProperties->SignedSignatureProperties)
                continue;
            const SignedSignaturePropertiesType& properties = *qualifying.SignedProperties->SignedSignatureProperties;
            if (properties.SignerRole) {
                for (const AnyType& role : properties.SignerRole->ClaimedRoles) {
                    for (const Schemes::PZ::PodpisZPTyp& podpis : role.PodpisZP) {
                        if (!podpis.DaneZP || !podpis.DaneZP->DaneZPOsobyFizycznej)
                            continue;
                        const auto& person = *podpis.DaneZP->DaneZPOsobyFizycznej;
                        // A missing name part becomes empty text, so the subject always contains
                        // the separating space; a surname alone gives a subject that starts with a
                        // space.
                        const std::string surname =
                            person.Nazwisko ? person.Nazwisko->Value.value_or(std::string()) : std::string();
                        std::optional<SubjectId> identifier;
                        if (person.PESEL)
                            identifier.emplace(SubjectIdType::PESEL, std::nullopt, *person.PESEL);
                        entry.Assign(person.Imie.value_or(std::string()) + " " + surname, SignType::ProfilZaufany,
                                     std::move(identifier));
                    }
                }
            }
            // Only the first signing time across all qualifying properties is kept.
            if (properties.SigningTimeSpecified)
                entry.AssignSigningTime(properties.SigningTime);
        }
    }
    if (signature.KeyInfo) {
        for (const auto& item : signature.KeyInfo->Items) {
            const auto* data = std::get_if<X509DataType>(&item);
            if (!data)
                continue;
            // Items and ItemsElementName are parallel: the element name at each index says how the
            // item at the same index is read.
            for (std::size_t i = 0; i < data->Items.size(); ++i) {
                if (data->ItemsElementName[i] == ItemsChoiceType::X509Certificate) {
                    entry.AssignCertificate(Certificate::fromDer(data->Items[i]));
                } else if (data->ItemsElementName[i] == ItemsChoiceType::X509SubjectName) {
                    // A subject name's serial number is classified as a bare identifier, not
                    // decoded into ETSI pieces as a certificate's is.
                    const DistinguishedName name(data->Items[i]);
                    std::optional<SubjectId> identifier;
                    if (name.SerialNumber())
                        identifier.emplace(*name.SerialNumber());
                    entry.Assign(name.CommonName(), SignType::PodpisKwalifikowany, std::move(identifier));
                }
            }
        }
    }
    return entry;
}

SignatureInfo authorizingDataEntry(DaneAutoryzujace data)
{
    // Absent name parts become empty text, so the subject is always present.
    std::optional<std::string> subject =
        data.ImiePierwsze.value_or(std::string()) + " " + data.Nazwisko.value_or(std::string());
    std::optional<SubjectId> identifier;
    if (data.Item)
        identifier.emplace(data.ItemElementName == ItemChoiceType::NIP ? SubjectIdType::NIP : SubjectIdType::PESEL,
                           std::nullopt, *data.Item);
    // Subject and identifier are built before the record is moved into the entry.
    SignatureInfo entry(std::move(data));
    entry.Assign(std::move(subject), SignType::DaneAutoryzujace, std::move(identifier));
    return entry;
}

// Element examination of one node.
void examine(const xmlNode& node, std::vector<SignatureInfo>& entries)
{
    if (!xmlnodes::isElement(&node))
        return;
    // A signature is tried first, so an element that maps as a signature is never also tried as
    // authorizing data.
    if (auto signature = Deserialize::Process<SignatureType>(node)) {
        entries.push_back(xadesEntry(std::move(*signature)));
        // Only children of ds:Object elements directly under the signature are examined,
        // recursively, so nested signatures follow their parent in the list.
        xmlnodes::forEachChildElement(node, [&](const xmlNode& object) {
            if (xmlnodes::hasName(object, "Object", kXmlDSigNamespace))
                xmlnodes::forEachChildElement(object, [&](const xmlNode& child) { examine(child, entries); });
        });
        return;
    }
    if (auto data = Deserialize::Process<DaneAutoryzujace>(node))
        entries.push_back(authorizingDataEntry(std::move(*data)));
}

// Whether an element may be recognised at all, so that only such elements
// are built as trees.
bool isCandidate(const xmlChar* localName)
{
    // A null local name is not a candidate.
    if (!localName)
        return false;
    const std::string_view name(libxml::chars(localName));
    return ascii::equalsIgnoreCase(name, "Signature") ||
           ascii::equalsIgnoreCase(name, "DaneAutoryzujace");
}

[[noreturn]] void throwParseError(const libxml::ErrorCapture& errors)
{
    // Without a captured error the message is generic, with line and column 0.
    if (!errors.failed())
        throw XmlFormatError("The XML document is not well formed.", 0, 0);
    throw XmlFormatError(errors.message(), errors.line(), errors.column());
}

// A candidate, built as a tree with everything inside it and checked
// before it is mapped.
const xmlNode& expandedCandidate(xmlTextReader* reader, const libxml::ErrorCapture& errors, int depth)
{
    // Expansion builds the candidate's whole subtree in memory, and that subtree passes the
    // depth-aware checks before it is mapped.
    const xmlNode* node = xmlTextReaderExpand(reader);
    if (!node)
        throwParseError(errors);
    libxml::checkSubtree(*node, depth);
    return *node;
}

}  // namespace

std::vector<SignatureInfo> scanXmlSignatures(std::string_view document)
{
    // xmlReaderForMemory takes the size as an int, so a larger document is refused rather than
    // truncated.
    if (document.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlFormatError("The XML document is larger than the parser reads (2 GB).", 0, 0);
    // The document type declaration, if any, is read with the guards first,
    // so that the stream reader below meets only what they let through.
    libxml::checkProlog(document);

    libxml::ErrorCapture errors;
    libxml::TextReader reader(xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                                 nullptr, libxml::kSafeParseOptions));
    // A null reader is treated as an allocation failure.
    if (!reader)
        throw std::bad_alloc();
    // Errors go to the capture instead of the default handler, so they can be reported with their
    // line and column.
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &libxml::ErrorCapture::collect, &errors);

    std::vector<SignatureInfo> entries;
    int status = xmlTextReaderRead(reader.get());
    while (status == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        // Each node the reader stops on is checked at its 1-based depth; an expanded candidate is
        // checked as a whole instead.
        if (const xmlNode* node = xmlTextReaderCurrentNode(reader.get()))
            libxml::checkNode(*node, depth + 1);
        // Candidates are sought only at the document element and its children. Deeper elements are
        // reached only through a signature's Object children.
        if (type == XML_READER_TYPE_ELEMENT && depth <= 1 &&
            isCandidate(xmlTextReaderConstLocalName(reader.get()))) {
            const xmlNode& node = expandedCandidate(reader.get(), errors, depth + 1);
            examine(node, entries);
            // A document element that is itself a signature or authorizing
            // data: its direct children are examined as well.
            if (depth == 0)
                xmlnodes::forEachChildElement(node, [&](const xmlNode& child) { examine(child, entries); });
            // Next skips past the expanded subtree, so its nodes are neither read again nor
            // checked one by one.
            status = xmlTextReaderNext(reader.get());
            continue;
        }
        // Everything else is read through, node by node, so that every
        // node is checked; nothing of it is kept.
        status = xmlTextReaderRead(reader.get());
    }
    // A negative status or any captured error, even a recoverable one, fails the whole scan and
    // discards the entries found so far.
    if (status < 0 || errors.failed())
        throwParseError(errors);
    return entries;
}

}  // namespace sidrel

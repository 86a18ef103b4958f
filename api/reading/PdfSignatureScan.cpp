/*
 * Turns the signature fields of a PDF document into signature entries. readSignatureFields yields
 * the fields, and pdfEntry maps each one on its own: first the signing time, then either the
 * Trusted Profile signer named by the reason or the certificates chosen by the sub-filter. Read
 * failures other than out-of-memory become Error carrying the reader's message. Each field is
 * moved into its entry, so the field list is consumed.
 */
#include "reading/PdfSignatureScan.h"

#include "base/Error.h"
#include "crypto/CmsSignedData.h"
#include "pdf/PdfDate.h"
#include "pdf/PdfSignatureFields.h"

#include <exception>
#include <new>

namespace sidrel {
namespace {

enum class SecurityHandler { Other, PAdES, PublicKey };

// Maps a sub-filter to how certificates are read. Names compare exactly with letter case counting,
// so an unknown or differently cased name is Other.
SecurityHandler handlerOf(std::string_view subFilter)
{
    if (subFilter == "ETSI.CAdES.detached")
        return SecurityHandler::PAdES;
    if (subFilter == "adbe.pkcs7.detached" || subFilter == "adbe.pkcs7.sha1" || subFilter == "adbe.x509.rsa_sha1")
        return SecurityHandler::PublicKey;
    return SecurityHandler::Other;
}

// A /Contents that is no signed-data message counts as none: the entry
// keeps what else can be read, and the document can still be signed.
std::optional<CmsSignedData> messageOf(const pdf::PdfSignatureField& field)
{
    if (!field.Contents)
        return std::nullopt;
    try {
        return CmsSignedData::parse(*field.Contents);
    } catch (const CryptoError&) {
        return std::nullopt;
    }
}

SignatureInfo pdfEntry(pdf::PdfSignatureField field)
{
    SignatureInfo entry(PdfSignatureSource{field.FieldName, field.SubFilter});
    if (field.SigningTime)
        entry.AssignSigningTime(pdf::parsePdfDate(*field.SigningTime));
    // A Trusted Profile reason wins and returns before any certificate is read. The entry's
    // Certificates therefore stay empty, and SignaturesInfo::Contains(certificate) cannot match
    // it.
    if (const auto reason = SignatureInfo::DecodePZReason(field.Reason)) {
        entry.Assign(reason->Subject, SignType::ProfilZaufany, SubjectId(SubjectIdType::PESEL, std::nullopt, reason->Pesel));
        return entry;
    }
    switch (handlerOf(field.SubFilter)) {
    case SecurityHandler::PAdES:
        // Only the first signer's certificate is merged here, unlike the PublicKey case, which
        // lists every certificate of the message.
        if (const auto message = messageOf(field))
            if (const auto certificate = message->FirstSignerCertificate())
                entry.AssignCertificate(*certificate);
        break;
    case SecurityHandler::PublicKey:
        // This sub-filter carries its certificates in /Cert rather than in a CMS message. A DER
        // that does not decode makes the whole scan fail.
        if (field.SubFilter == "adbe.x509.rsa_sha1") {
            for (const std::string& der : field.Cert)
                entry.AssignCertificate(Certificate::fromDer(der));
        } else if (const auto message = messageOf(field)) {
            for (const Certificate& certificate : message->Certificates())
                entry.AssignCertificate(certificate);
        }
        break;
    case SecurityHandler::Other:
        break;
    }
    return entry;
}

}  // namespace

std::vector<SignatureInfo> scanPdfSignatures(std::string_view document)
{
    std::vector<pdf::PdfSignatureField> fields;
    try {
        fields = pdf::readSignatureFields(document);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(std::string("The PDF document cannot be read: ") + e.what());
    }
    std::vector<SignatureInfo> entries;
    for (pdf::PdfSignatureField& field : fields)
        entries.push_back(pdfEntry(std::move(field)));
    return entries;
}

}  // namespace sidrel

#pragma once

#include "base/DateTime.h"
#include "base/PropertyDescriptor.h"
#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "reading/SubjectId.h"
#include "schemes/DaneAutoryzujace.h"
#include "schemes/XAdES.h"
#include "signing/SignType.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sidrel {

// What a PDF entry was read from: the signature field and the sub-filter of
// its signature dictionary. The PDF objects themselves are not kept.
struct PdfSignatureSource {
    std::string FieldName;
    std::string SubFilter;
};

// The source record of an entry; std::monostate is no record.
using SignatureSource = std::variant<std::monostate, Schemes::XAdES::SignatureType,
                                     AuthorizingData::Schemes::DaneAutoryzujace, PdfSignatureSource>;

// One signature found in a document: who signed, with which identifier,
// which kind of signature, when, and the certificates met on the way.
// Entries are made by the signature reading only; the list it hands out is
// read-only, so the modifiers below are the reading's own.
class SIDREL_CXX_API SignatureInfo {
public:
    // The subject and the PESEL text of a Trusted Profile reason.
    struct PZReason {
        std::string Subject;
        std::string Pesel;
    };

    // Throws ArgumentError "Obiekt podpisu nie jest ustawiony!" for no record.
    explicit SignatureInfo(SignatureSource signature);

    const std::optional<std::string>& Subject() const noexcept { return subject_; }
    // The description of the identifier's kind; none without an identifier.
    std::optional<std::string> IdType() const;
    // The identifier's full text; none without an identifier.
    std::optional<std::string> IdFull() const;
    sidrel::SignType Type() const noexcept { return type_; }
    // The description of Type.
    std::string TypeText() const;
    // The first signing time found. A time written with a zone designator
    // (xs:dateTime with Z or an offset, a PDF date with its zone) is held as
    // that instant in the process time zone, Local kind; one written without
    // is held as written, Unspecified kind.
    const std::optional<DateTime>& SigningTime() const noexcept { return signingTime_; }
    const std::optional<sidrel::SubjectId>& SubjectId() const noexcept { return subjectId_; }
    const SignatureSource& Signature() const noexcept { return signature_; }
    const std::vector<sidrel::Certificate>& Certificates() const noexcept { return certificates_; }

    // The subject, then ", " and the identifier's text when there is one,
    // then ", " and TypeText, then ", " and the signing time in the
    // culture's general date-and-time form when there is one.
    std::string ToString() const;

    // The properties in declaration order with their captions; Type,
    // SubjectId, Signature and Certificates are not shown.
    static std::span<const PropertyDescriptor> Properties() noexcept;

    // The ETSI semantics identifiers of a serial-number attribute, in text
    // order: each space-separated piece of five capital letters, a hyphen
    // and capital letters or digits whose prefix is PNO, IDC, PAS or TIN.
    static std::vector<sidrel::SubjectId> DecodeSerialNumber(const std::optional<std::string>& serialNumber);

    // The signer named by a Trusted Profile reason of a PDF signature
    // ("...: NAME, PESEL: 12345678901, PZ ID: ..."); none for another or an
    // absent reason.
    static std::optional<PZReason> DecodePZReason(const std::optional<std::string>& reason);

    // The merge rule. A source is taken when it brings a kind other than
    // Nieznany while the entry's kind is still Nieznany, or an identifier
    // while the entry has none; taking it sets kind and subject, and the
    // identifier when the entry has none.
    void Assign(std::optional<std::string> subject, sidrel::SignType type,
                std::optional<sidrel::SubjectId> subjectId);
    // The first signing time stays.
    void AssignSigningTime(const std::optional<DateTime>& signingTime);
    // Lists the certificate and merges its identity: the common name, kind
    // PodpisKwalifikowany and the first identifier of its serial-number
    // attribute or, after those, of its organization identifier.
    void AssignCertificate(const sidrel::Certificate& certificate);

private:
    SignatureSource signature_;
    std::optional<std::string> subject_;
    sidrel::SignType type_ = sidrel::SignType::Nieznany;
    std::optional<DateTime> signingTime_;
    std::optional<sidrel::SubjectId> subjectId_;
    std::vector<sidrel::Certificate> certificates_;
};

}  // namespace sidrel

#pragma once

#include "base/EnumTable.h"
#include "base/Visibility.h"
#include "schemes/PDFWidget.h"
#include "schemes/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The tree of signing parameters and its XML form.
namespace sidrel {

// The namespace of every element of the parameters document.
inline constexpr std::string_view kParametersNamespace =
    "https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/Schemes";

enum class XAdESSignatureFormat : std::int32_t { Enveloped = 0, Enveloping = 1 };

template <>
struct EnumTable<XAdESSignatureFormat> {
    static constexpr EnumMember<XAdESSignatureFormat> members[] = {
        {XAdESSignatureFormat::Enveloped, "Enveloped", "the signature is placed inside the signed XML document"},
        {XAdESSignatureFormat::Enveloping, "Enveloping", "the signed data is placed inside the signature"},
    };
};

struct SIDREL_CXX_API XAdESDataObjectFormat : schemes::RecordOf<XAdESDataObjectFormat> {
    std::optional<std::string> Description;
    std::optional<std::string> MimeType;
    std::optional<std::string> Encoding;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API XAdESSignature : schemes::RecordOf<XAdESSignature> {
    XAdESSignatureFormat Format = XAdESSignatureFormat::Enveloped;
    schemes::Child<XAdESDataObjectFormat> DataObjectFormat;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API XAdESParameters : schemes::RecordOf<XAdESParameters> {
    schemes::Child<XAdESSignature> Signature;

    static const schemes::RecordClass& describe();
};

inline constexpr std::string_view kDefaultPdfReason = "Podpisano za pomocą podpisu kwalifikowanego aplikacją Tolmek";

struct SIDREL_CXX_API PDFSignature : schemes::RecordOf<PDFSignature> {
    std::optional<std::string> AuthorName;
    std::optional<std::string> ContactInfo;
    bool Invisible = false;
    std::optional<std::string> Location;
    std::int32_t Page = 0;
    std::optional<std::string> Reason = std::string(kDefaultPdfReason);

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API PAdESParameters : schemes::RecordOf<PAdESParameters> {
    schemes::Child<PDFSignature> Signature;
    schemes::Child<PDFWidget> Widget;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API CAdESParameters : schemes::RecordOf<CAdESParameters> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersInputAuthorizingData : schemes::RecordOf<SessionParametersInputAuthorizingData> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersInputQualifiedSignature
    : schemes::RecordOf<SessionParametersInputQualifiedSignature> {
    // Thumbprint of a certificate the qualified dialog selects by itself.
    std::optional<std::string> AutoSelectCertificate;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersInputTrustedProfile : schemes::RecordOf<SessionParametersInputTrustedProfile> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersInput : schemes::RecordOf<SessionParametersInput> {
    schemes::Child<SessionParametersInputAuthorizingData> AuthorizingData;
    schemes::Child<SessionParametersInputQualifiedSignature> QualifiedSignature;
    schemes::Child<SessionParametersInputTrustedProfile> TrustedProfile;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersOutputAuthorizingData
    : schemes::RecordOf<SessionParametersOutputAuthorizingData> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersOutputQualifiedSignature
    : schemes::RecordOf<SessionParametersOutputQualifiedSignature> {
    // Thumbprint of the certificate the user confirmed.
    std::optional<std::string> SelectedCertificate;
    // Thumbprint of the certificate that signed.
    std::optional<std::string> SignedUsingCertificate;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersOutputTrustedProfile : schemes::RecordOf<SessionParametersOutputTrustedProfile> {
    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParametersOutput : schemes::RecordOf<SessionParametersOutput> {
    schemes::Child<SessionParametersOutputAuthorizingData> AuthorizingData;
    schemes::Child<SessionParametersOutputQualifiedSignature> QualifiedSignature;
    schemes::Child<SessionParametersOutputTrustedProfile> TrustedProfile;

    static const schemes::RecordClass& describe();
};

struct SIDREL_CXX_API SessionParameters : schemes::RecordOf<SessionParameters> {
    schemes::Child<SessionParametersInput> Input;
    schemes::Child<SessionParametersOutput> Output;

    static const schemes::RecordClass& describe();
};

// The root. Unlike every other record, a new Parameters holds the full
// default tree: the current parameters at start-up and the starting point
// of every document read.
struct SIDREL_CXX_API Parameters : schemes::RecordOf<Parameters> {
    schemes::Child<XAdESParameters> XAdES;
    schemes::Child<PAdESParameters> PAdES;
    schemes::Child<CAdESParameters> CAdES;
    schemes::Child<SessionParameters> Session;

    Parameters();

    // The tree as an XML document (declared "utf-16", CR LF lines).
    std::string Serialize() const;
    // A new tree read from a document (UTF-8 text; its declaration is not
    // used). A failure is a DocumentReadError wrapping its cause.
    static Parameters Deserialize(std::string_view document);
    // Replaces Session.Output with new, empty output records.
    void ClearSessionOutput();

    static const schemes::RecordClass& describe();
};

}  // namespace sidrel

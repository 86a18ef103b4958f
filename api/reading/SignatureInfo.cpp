/*
 * Builds and merges one signature entry. A reader creates the entry with its source record, then
 * feeds it identities from Trusted Profile reasons, XAdES properties and certificates. This goes
 * through Assign, AssignSigningTime and AssignCertificate, whose first-come rules decide what
 * sticks. A certificate's identity comes from its subject's serial-number attribute, decoded into
 * ETSI identifiers with the prefix table of SubjectIdType.h. The other members render the entry as
 * text and describe its properties for display.
 */
#include "reading/SignatureInfo.h"

#include "base/AsciiText.h"
#include "base/Culture.h"
#include "base/DistinguishedName.h"
#include "base/Error.h"
#include "base/Regex.h"
#include "base/Utf8.h"

#include <memory>

namespace sidrel {
namespace {

// The order follows the getters. Rows marked false are hidden from display and have empty
// captions.
constexpr PropertyDescriptor kProperties[] = {
    {"Subject", "Podmiot"},
    {"IdType", "Rodzaj ID"},
    {"IdFull", "ID"},
    {"Type", "", false},
    {"TypeText", "Typ podpisu"},
    {"SigningTime", "Czas podpisania"},
    {"SubjectId", "", false},
    {"Signature", "", false},
    {"Certificates", "", false},
};

// Letter case counts; "." stops at line breaks; \d, \s and \b follow Unicode.
constexpr std::string_view kPZReasonPattern =
    R"re(^.*\:\s(?'SUBJECT'.+)\,\s(PESEL\:\s+(?'PESEL'\d*)\,).?(PZ\sID\:\s(?'PZID'.*)\b).?$)re";

// Compiled once on first use and shared by every call; a function-local static is initialised
// thread-safely.
const Regex& pzReasonRegex()
{
    static const Regex regex(kPZReasonPattern, Regex::UnicodeClasses);
    return regex;
}


// Checks the shape of one piece by hand. It needs five capitals, a hyphen at index 5, then at
// least one capital or digit. For example, "PNOPL-12345678901" passes, while "PNOPL-" fails on its
// length of 6.
bool isSerialPiece(std::string_view piece)
{
    // ^[A-Z]{5}\-[A-Z0-9]+$
    if (piece.size() < 7 || piece[5] != '-')
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (piece[i] < 'A' || piece[i] > 'Z')
            return false;
    for (std::size_t i = 6; i < piece.size(); ++i)
        if (!((piece[i] >= 'A' && piece[i] <= 'Z') || (piece[i] >= '0' && piece[i] <= '9')))
            return false;
    return true;
}

}  // namespace

SignatureInfo::SignatureInfo(SignatureSource signature) : signature_(std::move(signature))
{
    if (std::holds_alternative<std::monostate>(signature_))
        throw ArgumentError("Obiekt podpisu nie jest ustawiony!");
}

std::optional<std::string> SignatureInfo::IdType() const
{
    if (!subjectId_)
        return std::nullopt;
    return std::string(enumDescription(subjectId_->Type()));
}

std::optional<std::string> SignatureInfo::IdFull() const
{
    if (!subjectId_)
        return std::nullopt;
    return subjectId_->GetIdFull();
}

std::string SignatureInfo::TypeText() const
{
    return std::string(enumDescription(type_));
}

std::string SignatureInfo::ToString() const
{
    std::string text = subject_.value_or(std::string());
    if (subjectId_)
        text += ", " + subjectId_->ToString();
    text += ", " + TypeText();
    if (signingTime_)
        text += ", " + Culture::formatGeneralDateTime(*signingTime_);
    return text;
}

std::span<const PropertyDescriptor> SignatureInfo::Properties() noexcept
{
    return kProperties;
}

// Pieces are split on single spaces. Two spaces in a row give an empty piece, which fails the
// shape check and is skipped. A well-shaped piece with an unknown prefix, such as "ABCPL-1", is
// dropped. For "PNOPL-12345678901" the result is kind PESEL, country "PL" (characters 3 and 4) and
// id "12345678901" (from index 6).
std::vector<SubjectId> SignatureInfo::DecodeSerialNumber(const std::optional<std::string>& serialNumber)
{
    std::vector<sidrel::SubjectId> identifiers;
    if (!serialNumber || ascii::isAllWhiteSpace(*serialNumber))
        return identifiers;
    std::string_view rest = *serialNumber;
    for (;;) {
        const std::size_t space = rest.find(' ');
        const std::string_view piece = rest.substr(0, space);
        if (isSerialPiece(piece)) {
            for (const auto& [type, prefix] : subjectIdTypePrefixes) {
                if (piece.substr(0, 3) == prefix) {
                    identifiers.emplace_back(type, std::string(piece.substr(3, 2)), std::string(piece.substr(6)));
                    break;
                }
            }
        }
        // The last piece has no space after it, so npos ends the loop only after that piece has
        // been examined.
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    return identifiers;
}

std::optional<SignatureInfo::PZReason> SignatureInfo::DecodePZReason(const std::optional<std::string>& reason)
{
    // Text that is not valid UTF-8 never reaches the Unicode-class regex and counts as no reason.
    if (!reason || !isValidUtf8(*reason))
        return std::nullopt;
    const auto match = pzReasonRegex().match(*reason);
    if (!match)
        return std::nullopt;
    // Only SUBJECT and PESEL are kept; the PZ ID part must match but is discarded. PESEL may be
    // empty, because its group is \d*.
    const auto group = [&](const char* name) { return std::string(match->group(name)); };
    return PZReason{group("SUBJECT"), group("PESEL")};
}

void SignatureInfo::Assign(std::optional<std::string> subject, sidrel::SignType type,
                           std::optional<sidrel::SubjectId> subjectId)
{
    // Example: an entry of kind Nieznany without an identifier takes a certificate's kind and
    // name. A later source without an identifier then changes nothing. A later source with an
    // identifier, while none is held, adds it but also replaces kind and subject. A taken source
    // with no subject clears the subject.
    const bool bringsKind = type != sidrel::SignType::Nieznany && type_ == sidrel::SignType::Nieznany;
    const bool bringsIdentifier = subjectId.has_value() && !subjectId_.has_value();
    if (!bringsKind && !bringsIdentifier)
        return;
    type_ = type;
    subject_ = std::move(subject);
    if (bringsIdentifier)
        subjectId_ = std::move(subjectId);
}

void SignatureInfo::AssignSigningTime(const std::optional<DateTime>& signingTime)
{
    // An absent time never clears a time already held.
    if (!signingTime_ && signingTime)
        signingTime_ = signingTime;
}

void SignatureInfo::AssignCertificate(const sidrel::Certificate& certificate)
{
    // Every certificate is listed, even one whose identity the merge does not take.
    certificates_.push_back(certificate);
    const DistinguishedName name(certificate.SubjectName());
    std::vector<sidrel::SubjectId> identifiers = DecodeSerialNumber(name.SerialNumber());
    // The organization identifier is classified by SubjectId(string) and ranks after all
    // serial-number identifiers, so it is used only when none of those decoded.
    if (const auto& organization = name.OrganizationIdentifier(); organization && !organization->empty())
        identifiers.emplace_back(*organization);
    std::optional<sidrel::SubjectId> first;
    if (!identifiers.empty())
        first = std::move(identifiers.front());
    // A certificate without any identifier still sets kind and common name while the kind is
    // Nieznany.
    Assign(name.CommonName(), sidrel::SignType::PodpisKwalifikowany, std::move(first));
}

}  // namespace sidrel

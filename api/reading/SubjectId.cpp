/*
 * Builds signer identifiers, either from parts a reader supplies or by classifying a bare
 * identifier text with PESEL and then NIP checks. It also renders identifiers as text and
 * describes their properties for display.
 */
#include "reading/SubjectId.h"

#include "base/AsciiText.h"
#include "base/Nip.h"
#include "base/Pesel.h"

namespace sidrel {
namespace {

constexpr PropertyDescriptor kProperties[] = {
    {"Type", "Rodzaj"},
    {"CountryCode", "Kraj"},
    {"Id", "Identyfikator"},
};

}  // namespace

SubjectId::SubjectId(SubjectIdType type, std::optional<std::string> countryCode, std::string id)
    : type_(type), countryCode_(countryCode && !ascii::isAllWhiteSpace(*countryCode) ? std::move(countryCode) : std::nullopt),
      id_(std::move(id))
{
}

SubjectId::SubjectId(std::string id) : type_(SubjectIdType::Brak), id_(std::move(id))
{
    // PESEL is tried before NIP, so a text valid as both is classified PESEL.
    if (PESEL(id_).Valid()) {
        type_ = SubjectIdType::PESEL;
        countryCode_ = "PL";
        return;
    }
    const NIP nip(id_);
    if (nip.Valid()) {
        type_ = SubjectIdType::NIP;
        const auto& country = nip.CountryCode();
        // A blank country reported by the NIP is stored as none, the same rule the three-part
        // constructor applies.
        countryCode_ = country && !ascii::isAllWhiteSpace(*country) ? country : std::nullopt;
    }
}

std::string SubjectId::GetIdFull() const
{
    return countryCode_ ? *countryCode_ + ":" + id_ : id_;
}

std::string SubjectId::ToString() const
{
    return std::string(enumDescription(type_)) + ", " + GetIdFull();
}

std::span<const PropertyDescriptor> SubjectId::Properties() noexcept
{
    return kProperties;
}

}  // namespace sidrel

/*
 * Index access and membership tests over the entries SignaturesReader fills. Both Contains
 * overloads walk every entry but consider only entries of their own kind. An entry whose kind was
 * set to another kind by the merge is therefore never a match.
 */
#include "reading/SignaturesInfo.h"

#include "base/Culture.h"
#include "base/Error.h"

namespace sidrel {
namespace {

using AuthorizingData::Schemes::DaneAutoryzujace;

// Two absent values are equal; an absent and a present value are not.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return !a && !b;
    return Culture::equalsIgnoringCase(*a, *b);
}

}  // namespace

const SignatureInfo& SignaturesInfo::operator[](std::size_t index) const
{
    if (index >= entries_.size())
        throw ArgumentError("Indeks " + std::to_string(index) + " leży poza listą podpisów (" +
                            std::to_string(entries_.size()) + ").");
    return entries_[index];
}

bool SignaturesInfo::Contains(const Certificate& certificate) const
{
    // A null certificate matches nothing and is rejected before its serial number or thumbprint is
    // read.
    if (certificate.isNull())
        return false;
    const std::string serialNumber = certificate.SerialNumberText();
    const std::string thumbprint = certificate.Thumbprint();
    for (const SignatureInfo& entry : entries_) {
        if (entry.Type() != SignType::PodpisKwalifikowany && entry.Type() != SignType::ProfilZaufany)
            continue;
        for (const Certificate& listed : entry.Certificates())
            if (listed.SerialNumberText() == serialNumber && listed.Thumbprint() == thumbprint)
                return true;
    }
    return false;
}

bool SignaturesInfo::Contains(const DaneAutoryzujace& autchorizingData) const
{
    for (const SignatureInfo& entry : entries_) {
        if (entry.Type() != SignType::DaneAutoryzujace)
            continue;
        // The kind alone is not enough: the source record must also hold the authorizing-data
        // alternative, because its fields are compared.
        const auto* read = std::get_if<DaneAutoryzujace>(&entry.Signature());
        if (!read)
            continue;
        // Only the date part of the birth date counts, so differing times of day still match.
        if (sameText(read->ImiePierwsze, autchorizingData.ImiePierwsze) &&
            sameText(read->Nazwisko, autchorizingData.Nazwisko) && sameText(read->Item, autchorizingData.Item) &&
            read->ItemElementName == autchorizingData.ItemElementName &&
            read->DataUrodzenia.date() == autchorizingData.DataUrodzenia.date())
            return true;
    }
    return false;
}

}  // namespace sidrel

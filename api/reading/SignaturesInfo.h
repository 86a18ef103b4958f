#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "reading/SignatureInfo.h"
#include "schemes/DaneAutoryzujace.h"

#include <cstddef>
#include <vector>

namespace sidrel {

class SignaturesReader;

// The signatures found in a document, read-only, in the order found.
class SIDREL_CXX_API SignaturesInfo {
public:
    using const_iterator = std::vector<SignatureInfo>::const_iterator;

    SignaturesInfo() = default;

    std::size_t Count() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    // Throws ArgumentError outside 0..Count()-1.
    const SignatureInfo& operator[](std::size_t index) const;
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    // True when an entry of kind PodpisKwalifikowany or ProfilZaufany lists
    // a certificate with the same serial number and the same SHA-1
    // thumbprint as `certificate`.
    bool Contains(const Certificate& certificate) const;
    // True when an entry of kind DaneAutoryzujace was read from an element
    // with the same first name, surname and identifier text (letter case
    // ignored by the culture's rules), the same identifier element and a
    // birth date on the same day. The amount is not compared.
    bool Contains(const AuthorizingData::Schemes::DaneAutoryzujace& autchorizingData) const;

private:
    friend class SignaturesReader;

    std::vector<SignatureInfo> entries_;
};

}  // namespace sidrel

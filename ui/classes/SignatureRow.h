#pragma once

#include "base/DateTime.h"

#include <optional>
#include <string>
#include <vector>

namespace sidrel {
class SignatureInfo;
class SignaturesInfo;
}  // namespace sidrel

namespace sidrel::ui {

// One signature already present in a document, as the list of existing
// signatures shows it. An absent value leaves its cell empty.
struct SignatureRow {
    std::optional<std::string> Subject;  // the signer's name
    std::optional<std::string> IdType;   // "PESEL", "NIP", "Dowód osobisty", "Paszport"
    std::optional<std::string> IdFull;   // country code, ":" and the identifier
    std::string TypeText;                // the kind of signature
    std::optional<DateTime> SigningTime;

    // The texts of a signature read from a document.
    static SignatureRow from(const SignatureInfo& signature);
};

// One row per signature, in the list's (document) order.
std::vector<SignatureRow> signatureRows(const SignaturesInfo& signatures);

}  // namespace sidrel::ui

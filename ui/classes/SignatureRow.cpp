/*
 * Copies the texts each signature shows into plain value rows, one per signature, in the list's
 * order.
 */
#include "classes/SignatureRow.h"

#include "reading/SignatureInfo.h"
#include "reading/SignaturesInfo.h"

namespace sidrel::ui {

SignatureRow SignatureRow::from(const SignatureInfo& signature)
{
    return {signature.Subject(), signature.IdType(), signature.IdFull(), signature.TypeText(),
            signature.SigningTime()};
}

std::vector<SignatureRow> signatureRows(const SignaturesInfo& signatures)
{
    std::vector<SignatureRow> rows;
    // Reserving Count() rows up front avoids regrowth while the loop appends.
    rows.reserve(signatures.Count());
    for (const SignatureInfo& signature : signatures)
        rows.push_back(SignatureRow::from(signature));
    return rows;
}

}  // namespace sidrel::ui

#include "pdf/PdfSignatureFields.h"

// qpdf 11 without the PointerHolder compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/PdfOpening.h"
#include "pdf/XrefSection.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace sidrel::pdf {
namespace {

std::optional<std::string> textString(QPDFObjectHandle object)
{
    if (!object.isString())
        return std::nullopt;
    return object.getUTF8Value();
}

std::optional<std::string> byteString(QPDFObjectHandle object)
{
    if (!object.isString())
        return std::nullopt;
    return object.getStringValue();
}

PdfSignatureField readField(QPDFObjectHandle field, QPDFObjectHandle value)
{
    PdfSignatureField signature;
    signature.FieldName = textString(field.getKey("/T")).value_or(std::string());
    if (QPDFObjectHandle subFilter = value.getKey("/SubFilter"); subFilter.isName())
        signature.SubFilter = subFilter.getName().substr(1);
    signature.SigningTime = textString(value.getKey("/M"));
    signature.Reason = textString(value.getKey("/Reason"));
    signature.Contents = byteString(value.getKey("/Contents"));
    QPDFObjectHandle cert = value.getKey("/Cert");
    if (cert.isString()) {
        signature.Cert.push_back(cert.getStringValue());
    } else if (cert.isArray()) {
        for (QPDFObjectHandle item : cert.aitems())
            if (item.isString())
                signature.Cert.push_back(item.getStringValue());
    }
    return signature;
}

// Depth first in document order, with an explicit stack so that a deep
// field tree cannot exhaust the call stack.
std::vector<PdfSignatureField> walkFields(QPDFObjectHandle fields)
{
    struct Pending {
        QPDFObjectHandle node;
        bool inheritedSig;
        // The parent is a listed signature field: a kid without a name of
        // its own is one of its widgets, even when it repeats the value.
        bool parentListed;
    };
    std::vector<PdfSignatureField> signatures;
    std::set<QPDFObjGen> visited;
    std::vector<Pending> stack;
    auto pushChildren = [&stack](QPDFObjectHandle array, bool inheritedSig, bool parentListed) {
        std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            stack.push_back({*it, inheritedSig, parentListed});
    };
    pushChildren(fields, false, false);
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();
        if (!current.node.isDictionary())
            continue;
        if (current.node.isIndirect() && !visited.insert(current.node.getObjGen()).second)
            continue;
        bool isSig = current.inheritedSig;
        if (QPDFObjectHandle type = current.node.getKey("/FT"); type.isName())
            isSig = type.getName() == "/Sig";
        const bool widgetOfListedField = current.parentListed && !current.node.hasKey("/T");
        bool listed = false;
        if (isSig && !widgetOfListedField) {
            QPDFObjectHandle value = current.node.getKey("/V");
            if (value.isDictionary()) {
                signatures.push_back(readField(current.node, value));
                listed = true;
            }
        }
        if (QPDFObjectHandle kids = current.node.getKey("/Kids"); kids.isArray())
            pushChildren(kids, isSig, listed);
    }
    return signatures;
}

}  // namespace

std::vector<PdfSignatureField> readSignatureFields(std::string_view pdf)
{
    QPDF document;
    if (!openUnlessEncrypted(document, pdf))
        return {};
    // Opened all the same, but no update could be linked to it: refused
    // here, before anyone is asked to sign it.
    if (!lastXrefSection(pdf))
        throw std::runtime_error(kDamagedXrefMessage);
    QPDFObjectHandle form = document.getRoot().getKey("/AcroForm");
    if (!form.isDictionary())
        return {};
    QPDFObjectHandle fields = form.getKey("/Fields");
    if (!fields.isArray())
        return {};
    return walkFields(fields);
}

}  // namespace sidrel::pdf

/*
 * Computes the SHA-256 of a node set of a parsed document by streaming libxml2's canonical XML 1.0
 * output straight into an OpenSSL digest context, so the canonical form is never held whole. A
 * libxml2 output buffer carries the bytes to writeToDigest. isInNodeSet tells the canonicaliser
 * which nodes belong, using the apex and excluded nodes. Failures of either library become
 * kit::ESecureBlackboxError, with OpenSSL's queued error text appended when there is any.
 */
#include "xmlsig/CanonicalDigest.h"

#include "crypto/OpenSsl.h"
#include "kit/KitError.h"
#include "xml/XmlErrorCapture.h"

#include <libxml/c14n.h>

namespace sidrel::xmldsig {
namespace {

// A null apex means the whole document. A null excluded node excludes nothing, because the
// ancestor walk stops before it ever compares a null node.
struct NodeSet {
    const xmlNode* apex;
    const xmlNode* excluded;
};

// libxml2 asks for every node, attribute and namespace node (the last with
// the element it is in scope of), so membership is decided by ancestry.
int isInNodeSet(void* userData, xmlNode* node, xmlNode* parent)
{
    const auto* set = static_cast<const NodeSet*>(userData);
    // A namespace node (xmlNs) shares the position of `type` with xmlNode.
    const xmlNode* current = (node == nullptr || node->type == XML_NAMESPACE_DECL) ? parent : node;
    // Whichever of the two nodes is met first on the way up decides. So a node under an excluded
    // node that itself lies under the apex is left out.
    for (; current != nullptr; current = current->parent) {
        if (current == set->excluded)
            return 0;
        if (current == set->apex)
            return 1;
    }
    return set->apex == nullptr ? 1 : 0;
}

struct DigestSink {
    EVP_MD_CTX* context;
    bool failed = false;
};

int writeToDigest(void* userData, const char* bytes, int length)
{
    auto* sink = static_cast<DigestSink*>(userData);
    if (length < 0 || EVP_DigestUpdate(sink->context, bytes, static_cast<std::size_t>(length)) != 1) {
        sink->failed = true;
        return -1;
    }
    return length;
}

[[noreturn]] void fail(const std::string& what)
{
    const std::string detail = ossl::takeErrorText();
    throw kit::ESecureBlackboxError(detail.empty() ? what : what + " (" + detail + ")");
}

}  // namespace

Sha256Digest canonicalSha256(xmlDoc* document, const xmlNode* apex, const xmlNode* excluded)
{
    ossl::UniquePtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        fail("Nie można rozpocząć liczenia skrótu SHA-256.");

    DigestSink sink{context.get()};
    libxml::OutputBuffer output(xmlOutputBufferCreateIO(writeToDigest, nullptr, &sink, nullptr));
    if (!output)
        throw std::bad_alloc();
    NodeSet set{apex, excluded};
    libxml::ErrorCapture errors;
    const bool wholeDocument = apex == nullptr && excluded == nullptr;
    const int written = xmlC14NExecute(document, wholeDocument ? nullptr : isInNodeSet, &set, XML_C14N_1_0, nullptr,
                                       0, output.get());
    // Closing flushes the bytes still buffered through writeToDigest, so a write failure may only
    // show up here. Release hands the buffer to the close call, which frees it.
    const int closed = xmlOutputBufferClose(output.release());
    if (written < 0 || closed < 0 || sink.failed)
        fail(errors.describe("Nie można utworzyć postaci kanonicznej węzłów XML"));

    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != digest.size())
        fail("Nie można dokończyć liczenia skrótu SHA-256.");
    return digest;
}

}  // namespace sidrel::xmldsig

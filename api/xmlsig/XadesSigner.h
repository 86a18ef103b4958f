#pragma once

#include "crypto/Certificate.h"
#include "crypto/SigningKey.h"
#include "schemes/Parameters.h"

#include <string>
#include <string_view>

namespace sidrel {

// Signs a whole XML document with one XML-DSig signature that carries
// XAdES 1.3.2 signed properties (signing time, signing certificate, an
// implied signature policy, one data-object format), enveloped or
// enveloping as XAdESSignature.Format says.
//
// Algorithms: canonical XML 1.0 without comments, SHA-256 for the data, the
// signed-properties and the signing-certificate digests, RSA-SHA256 or
// ECDSA-SHA256 (r||s) by the key.
//
// Identifiers: the signature, its data reference, the signed properties and
// the enveloping object get fresh random identifiers ("Signature-",
// "ObjectReference-", "SignedProperties-", "SignedObject-" followed by a
// random unsigned 32-bit number in decimal) in attributes named Id. The
// signer never resolves its references through the document's ID table: it
// keeps the nodes it made and canonicalises them where they stand, so no
// attribute is registered with xmlAddID and the input's own identifiers are
// left alone. A verifier declares Id of ds:Object and xades:SignedProperties
// as ID attributes (as XML-DSig and XAdES schemas do).
class XadesSigner {
public:
    // `key` is the private key of `certificate` and must outlive the signer.
    XadesSigner(Certificate certificate, const SigningKey& key);

    // The signed document made from `document` (all its bytes). Enveloped:
    // the signature becomes the last child of the document element and its
    // reference covers the whole document less the signature itself.
    // Enveloping: the signature becomes the document element and holds the
    // input's document element in an object it references. The result is
    // in the encoding the input declared, without a byte-order mark.
    //
    // Throws SignerException "Niepoprawny format podpisu!" for a format
    // other than Enveloped or Enveloping before the document is read;
    // ArgumentError without parameters.Signature; XmlFormatError for input
    // that is not well formed; the key's failures unchanged;
    // kit::ESecureBlackboxError when the document cannot be canonicalised
    // or written.
    std::string sign(std::string_view document, const XAdESParameters& parameters) const;

private:
    Certificate certificate_;
    const SigningKey& key_;
};

}  // namespace sidrel

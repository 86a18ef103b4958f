/*
 * Constants written verbatim into the namespace declarations, Algorithm, Type and URI-like
 * attributes of the signature. XML-DSig identifies algorithms and namespaces by exact string, so
 * changing any text changes what verifiers recognise. kBase64 serves as the default Encoding of
 * the data-object format, not as an algorithm.
 */
#pragma once

// Namespaces and algorithm identifiers of XML-DSig and XAdES 1.3.2 that
// the signer writes.
namespace sidrel::xmldsig {

inline constexpr char kDsNamespace[] = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr char kDsPrefix[] = "ds";
inline constexpr char kXadesNamespace[] = "http://uri.etsi.org/01903/v1.3.2#";
inline constexpr char kXadesPrefix[] = "xades";

inline constexpr char kC14n[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr char kEnvelopedSignature[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr char kBase64[] = "http://www.w3.org/2000/09/xmldsig#base64";
inline constexpr char kSha256[] = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr char kRsaSha256[] = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr char kEcdsaSha256[] = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";

inline constexpr char kSignedPropertiesType[] = "http://uri.etsi.org/01903#SignedProperties";

}  // namespace sidrel::xmldsig

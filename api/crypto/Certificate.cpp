/*
 * Wraps an OpenSSL X509 object and turns its fields into strings, dates and extension records. The
 * object is held in a UniquePtr: the raw-pointer constructor adds a reference of its own, and the
 * UniquePtr constructor adopts the object. Each reader first calls require(), which throws when no
 * certificate is held, then converts the OpenSSL structures it gets back. Failed OpenSSL calls
 * become CryptoError through throwDecodeError, which folds the text from ossl::takeErrorText into
 * the message. Names are printed by toWindowsNameText, which groups entries by RDN and writes the
 * RDNs in reverse order.
 */
#include "crypto/Certificate.h"

#include "base/Error.h"
#include "base/Hex.h"
#include "base/NameAttributes.h"

#include <openssl/pem.h>

#include <climits>
#include <ctime>

namespace sidrel {
namespace {

// The OpenSSL error text is appended in parentheses only when there is some, so the message is
// either "what" alone or "what (detail)". The code is always kFailure.
[[noreturn]] void throwDecodeError(const std::string& what)
{
    const std::string detail = ossl::takeErrorText();
    throw CryptoError(detail.empty() ? what : what + " (" + detail + ")", CryptoError::kFailure);
}

// With a null output pointer, i2d_X509 allocates the buffer. Its bytes are copied into the string
// and the buffer is then released with OPENSSL_free. A length of zero or less counts as a failure.
std::string derOf(const ::X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0)
        throwDecodeError("Nie można zakodować certyfikatu");
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// These are the types that valueText tries to convert to UTF-8. A value of any other type goes
// straight to the # and hex form.
bool isCharacterString(int type) noexcept
{
    switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_VIDEOTEXSTRING:
    case V_ASN1_GRAPHICSTRING:
    case V_ASN1_GENERALSTRING:
        return true;
    default:
        return false;
    }
}

// The value of a name attribute as UTF-8; a value that is no character
// string (or does not convert) as # and the hex of its encoding.
std::string valueText(const X509_NAME_ENTRY* entry)
{
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    const int type = ASN1_STRING_type(data);
    if (isCharacterString(type)) {
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        if (length >= 0) {
            std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
            OPENSSL_free(utf8);
            return text;
        }
        // A failed conversion leaves an OpenSSL error, which is taken and dropped here; the value
        // then falls through to the hex form.
        ossl::takeErrorText();
    }
    // The value is wrapped in an ASN1_TYPE so that i2d_ASN1_TYPE writes the whole encoding (tag,
    // length and content), not only the content bytes.
    ossl::UniquePtr<ASN1_TYPE> encodable(ASN1_TYPE_new());
    unsigned char* der = nullptr;
    const int length =
        encodable && ASN1_TYPE_set1(encodable.get(), type, data) == 1 ? i2d_ASN1_TYPE(encodable.get(), &der) : -1;
    // If allocation, ASN1_TYPE_set1 or the encoding fails, the result is a bare "#" with no hex.
    if (length < 0) {
        ossl::takeErrorText();
        return "#";
    }
    std::string text = "#" + toHexUpper(std::string_view(reinterpret_cast<const char*>(der),
                                                         static_cast<std::size_t>(length)));
    OPENSSL_free(der);
    return text;
}

// White space here is the space and every character from tab through carriage return. An empty
// value needs quotes too, so it is written as "".
bool needsQuotes(std::string_view value) noexcept
{
    const auto isWhiteSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    return value.empty() || isWhiteSpace(value.front()) || isWhiteSpace(value.back()) ||
           value.find_first_of(",+=\"\n<>#;") != std::string_view::npos;
}

// Only the double quote is escaped, by doubling it. For example, a"b becomes "a""b", while a,b
// becomes "a,b".
std::string quoted(std::string_view value)
{
    if (!needsQuotes(value))
        return std::string(value);
    std::string text = "\"";
    for (const char c : value) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + '"';
}

// The value of the first attribute of the type, in encoded order.
std::optional<std::string> firstAttribute(const X509_NAME* name, std::string_view oid)
{
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        if (ossl::oidText(X509_NAME_ENTRY_get_object(entry)) == oid)
            return valueText(entry);
    }
    return std::nullopt;
}

// std::tm counts years from 1900 and months from 0, which is why 1900 and 1 are added below.
DateTime utcDateTime(const ASN1_TIME* time)
{
    std::tm fields{};
    if (!time || ASN1_TIME_to_tm(time, &fields) != 1)
        throwDecodeError("Nie można odczytać okresu ważności certyfikatu");
    // A leap second is the last second of its minute.
    const int second = fields.tm_sec > 59 ? 59 : fields.tm_sec;
    // DateTime rejects fields outside its range by throwing ArgumentError. That error is turned
    // into a CryptoError, so callers see one error type for any unusable validity time.
    try {
        return DateTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                        second, DateTimeKind::Utc);
    } catch (const ArgumentError&) {
        throwDecodeError("Okres ważności certyfikatu leży poza zakresem daty i czasu");
    }
}

}  // namespace

// Certificate owns the reference taken by X509_up_ref. When the pointer is null or the up-ref
// fails, the object stays empty.
Certificate::Certificate(::X509* certificate) noexcept
{
    if (certificate && X509_up_ref(certificate) == 1)
        x509_.reset(certificate);
}

Certificate::Certificate(ossl::UniquePtr<::X509> certificate) noexcept : x509_(std::move(certificate)) {}

// The copy shares the same X509 by taking a new reference through the pointer constructor, so
// copying an empty certificate gives an empty one. The friendly name and key source are copied
// separately.
Certificate::Certificate(const Certificate& other) : Certificate(other.x509_.get())
{
    friendlyName_ = other.friendlyName_;
    keySource_ = other.keySource_;
}

// If the copy throws (for example while copying the name), *this is left unchanged. Only the
// noexcept move touches it.
Certificate& Certificate::operator=(const Certificate& other)
{
    if (this != &other) {
        Certificate copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Certificate::~Certificate() = default;

// d2i_X509 takes a long length, so larger inputs are refused before the cast. d2i moves the cursor
// past the bytes it consumed. If the cursor has not reached the end, trailing bytes follow the
// certificate, and the data is rejected even though a certificate decoded.
Certificate Certificate::fromDer(std::string_view der)
{
    if (der.size() > static_cast<std::size_t>(LONG_MAX))
        throw CryptoError("Dane certyfikatu są zbyt duże.", CryptoError::kFailure);
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    const auto* end = cursor + der.size();
    ossl::UniquePtr<::X509> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    if (!certificate)
        throwDecodeError("Dane nie są certyfikatem w kodowaniu DER");
    if (cursor != end)
        throw CryptoError("Za certyfikatem w danych są jeszcze inne bajty.", CryptoError::kFailure);
    return Certificate(std::move(certificate));
}

// Only the first certificate block is read. Unlike fromDer, text after it is not checked.
Certificate Certificate::fromPem(std::string_view pem)
{
    auto bio = ossl::readOnlyBio(pem.data(), pem.size());
    ossl::UniquePtr<::X509> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate)
        throwDecodeError("Tekst nie zawiera certyfikatu PEM");
    return Certificate(std::move(certificate));
}

// The marker is searched anywhere in the data, not only at its start.
Certificate Certificate::fromData(std::string_view data)
{
    return data.find("-----BEGIN") != std::string_view::npos ? fromPem(data) : fromDer(data);
}

// Every accessor that needs the certificate goes through here. Without one it throws
// InvalidOperationError, not CryptoError.
const ::X509* Certificate::require() const
{
    if (!x509_)
        throw InvalidOperationError("Certyfikat nie jest ustawiony.");
    return x509_.get();
}

std::string Certificate::Der() const
{
    return derOf(require());
}

// SHA-1 yields 20 bytes, which give 40 hex digits. The buffer is sized for the largest digest
// OpenSSL supports.
std::string Certificate::Thumbprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(require(), EVP_sha1(), digest, &length) != 1)
        throwDecodeError("Nie można obliczyć odcisku palca certyfikatu");
    return toHexUpper(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// A DER INTEGER is one tag byte 0x02, then its length. A short length is one byte below 0x80, so
// the content starts at offset 2. A long length is 0x80 plus n, followed by n more length bytes.
// For example, 02 03 00 C1 05 gives offset 2 and the text "00C105", while 02 81 81 ... gives
// offset 3.
std::string Certificate::SerialNumberText() const
{
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_INTEGER(X509_get0_serialNumber(require()), &der);
    if (length <= 0)
        throwDecodeError("Nie można zakodować numeru seryjnego certyfikatu");
    const std::string encoded(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    // Skip the tag and the length octets.
    std::size_t offset = 2;
    if (encoded.size() > 1 && (static_cast<unsigned char>(encoded[1]) & 0x80))
        offset += static_cast<unsigned char>(encoded[1]) & 0x7F;
    return offset < encoded.size() ? toHexUpper(std::string_view(encoded).substr(offset)) : std::string();
}

std::string Certificate::SubjectName() const
{
    return toWindowsNameText(X509_get_subject_name(require()));
}

std::string Certificate::IssuerName() const
{
    return toWindowsNameText(X509_get_issuer_name(require()));
}

// Each attribute type is searched across all entries before the next type is tried. A common name
// anywhere therefore wins over an organisational unit that comes earlier in the name.
std::string Certificate::SimpleDisplayName() const
{
    const X509_NAME* subject = X509_get_subject_name(require());
    for (const std::string_view oid : {NameAttributes::kCommonName, NameAttributes::kOrganizationalUnit,
                                       NameAttributes::kOrganization, NameAttributes::kEmailAddress})
        if (auto value = firstAttribute(subject, oid))
            return *value;

    // X509_get_ext_d2i returns null when the extension is absent or does not decode. x509_ is
    // known to be set here because require() already passed.
    ossl::UniquePtr<GENERAL_NAMES> alternativeNames(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(x509_.get(), NID_subject_alt_name, nullptr, nullptr)));
    if (alternativeNames) {
        for (int i = 0; i < sk_GENERAL_NAME_num(alternativeNames.get()); ++i) {
            const GENERAL_NAME* alternative = sk_GENERAL_NAME_value(alternativeNames.get(), i);
            // Only rfc822Name entries count, and the first one is returned. Its IA5 bytes are
            // copied as they are, with no conversion.
            if (alternative->type == GEN_EMAIL) {
                const ASN1_IA5STRING* email = alternative->d.rfc822Name;
                return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(email)),
                                   static_cast<std::size_t>(ASN1_STRING_length(email)));
            }
        }
    }
    // Any OpenSSL error left by the extension lookup is taken and dropped before the empty text is
    // returned.
    ossl::takeErrorText();
    return {};
}

DateTime Certificate::NotBefore() const
{
    return utcDateTime(X509_get0_notBefore(require()));
}

DateTime Certificate::NotAfter() const
{
    return utcDateTime(X509_get0_notAfter(require()));
}

// The first extension with the key-usage OID decides. Extensions() decodes the whole list first,
// so require() can throw here as well.
std::optional<KeyUsageFlags> Certificate::KeyUsage() const
{
    for (const auto& extension : Extensions())
        if (extension.oid == CertificateExtension::kKeyUsageOid)
            return extension.keyUsage().value_or(KeyUsageFlags::None);
    return std::nullopt;
}

std::vector<std::string> Certificate::ExtendedKeyUsages() const
{
    for (const auto& extension : Extensions())
        if (extension.oid == CertificateExtension::kExtendedKeyUsageOid)
            return extension.extendedKeyUsages().value_or(std::vector<std::string>{});
    return {};
}

// Each record keeps the raw content of the extension's octet string, which is the DER of the
// extension value. The critical flag is true only when OpenSSL returns a positive result.
std::vector<CertificateExtension> Certificate::Extensions() const
{
    const ::X509* certificate = require();
    std::vector<CertificateExtension> extensions;
    for (int i = 0; i < X509_get_ext_count(certificate); ++i) {
        X509_EXTENSION* extension = X509_get_ext(certificate, i);
        const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
        extensions.push_back({ossl::oidText(X509_EXTENSION_get_object(extension)),
                              X509_EXTENSION_get_critical(extension) > 0,
                              std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                          static_cast<std::size_t>(ASN1_STRING_length(value)))});
    }
    return extensions;
}

// X509_get0_pubkey takes no reference. The caller must not free the key, and it stays valid only
// while a Certificate holds this X509.
EVP_PKEY* Certificate::PublicKey() const
{
    EVP_PKEY* key = X509_get0_pubkey(require());
    if (!key)
        ossl::takeErrorText();
    return key;
}

// Two empty certificates are equal, and an empty one never equals a set one. The friendly name and
// key source play no part.
bool Certificate::operator==(const Certificate& other) const noexcept
{
    if (!x509_ || !other.x509_)
        return !x509_ && !other.x509_;
    return X509_cmp(x509_.get(), other.x509_.get()) == 0;
}

// X509_NAME_ENTRY_set gives the RDN index of each entry, and consecutive entries with the same
// index are collected into one RDN. For example, C=PL (set 0), O=X (set 1), CN=A (set 2) and SN=B
// (set 2) give "CN=A + SN=B, O=X, C=PL". Attributes within an RDN keep their encoded order.
std::string toWindowsNameText(const X509_NAME* name)
{
    std::vector<std::vector<std::string>> rdns;
    int currentSet = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const std::string oid = ossl::oidText(X509_NAME_ENTRY_get_object(entry));
        const auto windowsName = NameAttributes::windowsNameOf(oid);
        std::string attribute = (windowsName ? std::string(*windowsName) : "OID." + oid) + "=" +
                                quoted(valueText(entry));
        if (rdns.empty() || X509_NAME_ENTRY_set(entry) != currentSet)
            rdns.emplace_back();
        currentSet = X509_NAME_ENTRY_set(entry);
        rdns.back().push_back(std::move(attribute));
    }
    std::string text;
    for (auto rdn = rdns.rbegin(); rdn != rdns.rend(); ++rdn) {
        if (!text.empty())
            text += ", ";
        for (std::size_t i = 0; i < rdn->size(); ++i)
            text += (i ? " + " : "") + (*rdn)[i];
    }
    return text;
}

}  // namespace sidrel

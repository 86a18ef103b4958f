/*
 * Builds the trust store for server certificates and hooks a verification callback into an OpenSSL
 * context that checks the host name and the chain. prepare loads the system's default trusted
 * locations plus the optional SIDREL_CA_FILE, and must run before install, which shares that store
 * with the SSL_CTX. The callback writes into the Outcome given to install: it marks it checked,
 * keeps the presented certificate's DER, and leaves a failure text with the certificate's details,
 * or clears it on success.
 */
#include "net/ServerCertificateValidation.h"

#include "base/Error.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <ctime>

namespace sidrel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string hexText(const unsigned char* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte becomes two uppercase hex digits, high nibble first: 0x3A gives "3A".
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

std::string nameText(const X509_NAME* name)
{
    // "CN=..., O=..., C=PL", most specific first, UTF-8 kept as it is.
    constexpr unsigned long kFlags =
        (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC;
    ossl::UniquePtr<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, kFlags) < 0)
        return {};
    return ossl::bioContents(bio.get());
}

std::string localTimeText(const ASN1_TIME* time)
{
    std::tm utc{};
    if (!time || ASN1_TIME_to_tm(time, &utc) != 1)
        return {};
    // ASN1_TIME_to_tm fills UTC fields, so timegm rather than mktime turns them into a moment
    // before localtime_r shows it in the local zone.
    const std::time_t moment = timegm(&utc);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string serialText(const X509* certificate)
{
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    return hexText(ASN1_STRING_get0_data(serial), static_cast<std::size_t>(ASN1_STRING_length(serial)));
}

std::string thumbprintText(const X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The SHA-1 digest of the certificate gives 40 hex digits; a failed digest gives empty text.
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1)
        return {};
    return hexText(digest, length);
}

bool isIpAddress(const std::string& host)
{
    in6_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool namesHost(X509* certificate, std::string host)
{
    // "[::1]" becomes "::1" so a bracketed IPv6 host is matched against the certificate's IP
    // entries.
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (isIpAddress(host))
        return X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
    // Matched against the certificate's names, with partial-label wildcards such as
    // "a*.example.com" not accepted.
    return X509_check_host(certificate, host.data(), host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

// Replaces OpenSSL's chain verification for the connection. The name is
// checked even when the chain fails, because a name mismatch is the
// failure that gets reported first.
int verifyServerCertificate(X509_STORE_CTX* context, void* argument)
{
    auto& outcome = *static_cast<ServerCertificateValidation::Outcome*>(argument);
    // Set before anything can fail, so it shows the callback ran even when it refuses.
    outcome.checked = true;
    const std::string prefix = "Certyfikat serwera zdalnego " + outcome.host;
    X509* certificate = X509_STORE_CTX_get0_cert(context);
    if (!certificate) {
        outcome.failure = prefix + " jest niedostępny!";
        X509_STORE_CTX_set_error(context, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    unsigned char* der = nullptr;
    // i2d_X509 allocates the buffer when given a null pointer, and it is freed after copying; a
    // failed encoding leaves presentedDer unchanged.
    if (const int length = i2d_X509(certificate, &der); length > 0) {
        outcome.presentedDer.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
        OPENSSL_free(der);
    }
    // X509_verify_cert leaves its own error code in the context on failure, which the chain branch
    // below keeps rather than overwriting.
    const bool chainValid = X509_verify_cert(context) == 1;
    if (!namesHost(certificate, outcome.host)) {
        outcome.failure = prefix + " posiada niezgodną nazwę!\n" + describeCertificate(certificate);
        X509_STORE_CTX_set_error(context, X509_V_ERR_HOSTNAME_MISMATCH);
        return 0;
    }
    if (!chainValid) {
        outcome.failure = prefix + " posiada błąd w łańcuchu zależności!\n" + describeCertificate(certificate);
        return 0;
    }
    outcome.failure.clear();
    return 1;
}

}  // namespace

ServerCertificateValidation::ServerCertificateValidation()
{
    if (const char* file = std::getenv("SIDREL_CA_FILE"); file && *file)
        extraCaFile_ = file;
}

void ServerCertificateValidation::prepare()
{
    // The store is built once per object; later calls return at once.
    if (store_)
        return;
    ossl::UniquePtr<X509_STORE> store(X509_STORE_new());
    if (!store || X509_STORE_set_default_paths(store.get()) != 1)
        throw HttpError("Nie można wczytać zaufanych certyfikatów systemu: " + ossl::takeErrorText());
    if (extraCaFile_ && X509_STORE_load_file(store.get(), extraCaFile_->c_str()) != 1)
        throw HttpError("Nie można wczytać zaufanych certyfikatów z pliku " + *extraCaFile_ +
                        " (SIDREL_CA_FILE): " + ossl::takeErrorText());
    ossl::takeErrorText();  // default locations that do not exist leave notes behind
    store_ = std::move(store);
}

void ServerCertificateValidation::install(SSL_CTX* context, Outcome& outcome) const
{
    // set1 adds a reference, so the context and this object share the store; prepare must have run
    // first or a null store is installed.
    SSL_CTX_set1_cert_store(context, store_.get());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // With SSL_VERIFY_PEER, a refusal from the callback aborts the handshake; outcome is passed by
    // address, so it must outlive the context's connections.
    SSL_CTX_set_cert_verify_callback(context, verifyServerCertificate, &outcome);
}

std::string describeCertificate(X509* certificate)
{
    return "Podmiot: " + nameText(X509_get_subject_name(certificate)) + "\n" +
           "Wystawca: " + nameText(X509_get_issuer_name(certificate)) + "\n" +
           "Numer seryjny: " + serialText(certificate) + "\n" +
           "Ważny od: " + localTimeText(X509_get0_notBefore(certificate)) + "\n" +
           "Ważny do: " + localTimeText(X509_get0_notAfter(certificate)) + "\n" +
           "Odcisk palca: " + thumbprintText(certificate);
}

}  // namespace sidrel

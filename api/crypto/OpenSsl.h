#pragma once

#include "base/Visibility.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Owning pointers for OpenSSL's C types: UniquePtr<X509> frees with X509_free.
namespace sidrel::ossl {

template <class T>
struct Deleter;

#define SIDREL_OPENSSL_DELETER(Type, freeFunction)                                 \
    template <>                                                                    \
    struct Deleter<Type> {                                                         \
        void operator()(Type* object) const noexcept { freeFunction(object); }     \
    }

// ASN1_INTEGER, ASN1_OCTET_STRING, ASN1_TIME and the other strings are one type.
SIDREL_OPENSSL_DELETER(ASN1_STRING, ASN1_STRING_free);
SIDREL_OPENSSL_DELETER(ASN1_OBJECT, ASN1_OBJECT_free);
SIDREL_OPENSSL_DELETER(ASN1_TYPE, ASN1_TYPE_free);
SIDREL_OPENSSL_DELETER(BIGNUM, BN_free);
SIDREL_OPENSSL_DELETER(BIO, BIO_free_all);
SIDREL_OPENSSL_DELETER(CMS_ContentInfo, CMS_ContentInfo_free);
SIDREL_OPENSSL_DELETER(EVP_MD_CTX, EVP_MD_CTX_free);
SIDREL_OPENSSL_DELETER(EVP_PKEY, EVP_PKEY_free);
SIDREL_OPENSSL_DELETER(EVP_PKEY_CTX, EVP_PKEY_CTX_free);
SIDREL_OPENSSL_DELETER(EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free);
SIDREL_OPENSSL_DELETER(GENERAL_NAMES, GENERAL_NAMES_free);
SIDREL_OPENSSL_DELETER(SSL_CTX, SSL_CTX_free);
SIDREL_OPENSSL_DELETER(X509, X509_free);
SIDREL_OPENSSL_DELETER(X509_EXTENSION, X509_EXTENSION_free);
SIDREL_OPENSSL_DELETER(X509_NAME, X509_NAME_free);
SIDREL_OPENSSL_DELETER(X509_STORE, X509_STORE_free);
SIDREL_OPENSSL_DELETER(X509_STORE_CTX, X509_STORE_CTX_free);

#undef SIDREL_OPENSSL_DELETER

// STACK_OF(X509) owning its certificates.
struct X509StackDeleter {
    void operator()(STACK_OF(X509) * stack) const noexcept { sk_X509_pop_free(stack, X509_free); }
};
using X509Stack = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

template <class T>
using UniquePtr = std::unique_ptr<T, Deleter<T>>;

// Drains OpenSSL's error queue of this thread into one readable line
// ("" when the queue is empty).
SIDREL_CXX_API std::string takeErrorText();

// Throws sidrel::Error with `context` and the drained error queue.
[[noreturn]] SIDREL_CXX_API void throwLastError(const std::string& context);

// The dotted text of an object identifier ("" for null).
SIDREL_CXX_API std::string oidText(const ASN1_OBJECT* object);

// A memory BIO reading `data` (which must outlive it).
SIDREL_CXX_API UniquePtr<BIO> readOnlyBio(const void* data, std::size_t size);

// Everything written to a memory BIO.
SIDREL_CXX_API std::string bioContents(BIO* bio);

}  // namespace sidrel::ossl

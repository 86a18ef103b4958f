/*
 * Helpers shared by the OpenSSL wrappers: turning the thread's error queue into text or an
 * exception, printing object identifiers, and moving bytes in and out of memory BIOs.
 */
#include "crypto/OpenSsl.h"

#include "base/Error.h"

#include <openssl/err.h>

#include <climits>

namespace sidrel::ossl {

std::string takeErrorText()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        // Each entry is cut to what fits in the 256-byte buffer.
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

void throwLastError(const std::string& context)
{
    const std::string detail = takeErrorText();
    throw Error(detail.empty() ? context : context + " (" + detail + ")");
}

std::string oidText(const ASN1_OBJECT* object)
{
    if (!object)
        return {};
    char buffer[128];
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    if (length < 0)
        return {};
    // OBJ_obj2txt returns the full length even when it truncates; e.g. 150 means a second call
    // into a 151-byte string, after which the trailing NUL is dropped.
    if (static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    OBJ_obj2txt(text.data(), length + 1, object, 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

UniquePtr<BIO> readOnlyBio(const void* data, std::size_t size)
{
    // BIO_new_mem_buf takes an int length.
    if (size > static_cast<std::size_t>(INT_MAX))
        throw ArgumentError("Dane są zbyt duże.");
    UniquePtr<BIO> bio(BIO_new_mem_buf(data, static_cast<int>(size)));
    if (!bio)
        throwLastError("Nie można utworzyć bufora BIO w pamięci");
    return bio;
}

std::string bioContents(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data is not NUL-terminated, so the returned length bounds the copy.
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace sidrel::ossl

/*
 * Builds the certificate list once, when the store is constructed. Only the current user's "My"
 * store is filled: first from the soft store folder, then from the tokens of each PKCS#11 module,
 * in module order. The two static helpers read the environment afresh at every call.
 */
#include "crypto/CertificateStore.h"

#include "base/UserFolders.h"
#include "crypto/Pkcs11TokenCertificates.h"
#include "crypto/SoftStoreFolder.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#ifndef SIDREL_P11KIT_PROXY_MODULE
// The default module name, used unless the build defines another.
#define SIDREL_P11KIT_PROXY_MODULE "p11-kit-proxy.so"
#endif

namespace sidrel {
namespace {

// Case is folded for ASCII letters only. The four-iterator std::equal also requires equal lengths,
// so "my" and "MY" match "My" but "Myx" does not.
bool equalsIgnoringCase(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](unsigned char a, unsigned char b) {
        return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == (b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    });
}

}  // namespace

CertificateStore::CertificateStore(std::string_view name, StoreLocation location)
    : name_(name), location_(location)
{
    if (location != StoreLocation::CurrentUser || !equalsIgnoringCase(name, kPersonal))
        return;
    // Token certificates are appended after the folder's certificates, keeping module order.
    certificates_ = SoftStoreFolder::list(softStoreFolder());
    for (const std::string& module : pkcs11ModulePaths()) {
        std::vector<Certificate> onTokens = Pkcs11TokenCertificates::list(module);
        std::move(onTokens.begin(), onTokens.end(), std::back_inserter(certificates_));
    }
}

std::filesystem::path CertificateStore::softStoreFolder()
{
    const std::filesystem::path data = UserFolders::dataHome();
    // An empty data home gives an empty path rather than a relative "Tolmek/..." path.
    return data.empty() ? data : data / "Tolmek" / "Certificates" / "My";
}

std::vector<std::string> CertificateStore::pkcs11ModulePaths()
{
    // Unset and empty differ: unset gives the default module, while an empty value gives no
    // modules. Empty segments are skipped, so "a.so::b.so:" gives a.so and b.so.
    const char* configured = std::getenv("SIDREL_PKCS11_MODULES");
    if (!configured)
        return {SIDREL_P11KIT_PROXY_MODULE};
    std::vector<std::string> paths;
    std::string_view rest = configured;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view path = rest.substr(0, colon);
        if (!path.empty())
            paths.emplace_back(path);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return paths;
}

}  // namespace sidrel

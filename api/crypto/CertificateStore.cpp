#include "crypto/CertificateStore.h"

#include "crypto/Pkcs11TokenCertificates.h"
#include "crypto/SoftStoreFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#ifndef SIDREL_P11KIT_PROXY_MODULE
#define SIDREL_P11KIT_PROXY_MODULE "p11-kit-proxy.so"
#endif

namespace sidrel {
namespace {

bool equalsIgnoringCase(std::string_view left, std::string_view right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](unsigned char a, unsigned char b) {
        return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == (b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    });
}

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

CertificateStore::CertificateStore(std::string_view name, StoreLocation location)
    : name_(name), location_(location)
{
    if (location != StoreLocation::CurrentUser || !equalsIgnoringCase(name, kPersonal))
        return;
    certificates_ = SoftStoreFolder::list(softStoreFolder());
    for (const std::string& module : pkcs11ModulePaths()) {
        std::vector<Certificate> onTokens = Pkcs11TokenCertificates::list(module);
        std::move(onTokens.begin(), onTokens.end(), std::back_inserter(certificates_));
    }
}

std::filesystem::path CertificateStore::softStoreFolder()
{
    std::filesystem::path data;
    if (const char* configured = std::getenv("XDG_DATA_HOME"); configured && *configured)
        data = configured;
    if (!data.is_absolute()) {
        const std::filesystem::path home = homeFolder();
        if (home.empty())
            return {};
        data = home / ".local" / "share";
    }
    return data / "Tolmek" / "Certificates" / "My";
}

std::vector<std::string> CertificateStore::pkcs11ModulePaths()
{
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

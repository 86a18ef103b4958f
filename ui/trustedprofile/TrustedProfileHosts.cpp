#include "trustedprofile/TrustedProfileHosts.h"

#include "base/Error.h"
#include "net/HttpsOrigin.h"
#include "trustedprofile/ServiceAddresses.h"

#include <array>
#include <cstdlib>

namespace sidrel::ui::TrustedProfile {
namespace {

// The current hosts of the real services, one row per origin.
struct DefaultHost {
    HostKind kind;
    std::string_view origin;
    // Whose it is.
    std::string_view service;
};

constexpr std::array<DefaultHost, 16> kDefaultHosts{{
    {HostKind::ServiceHost, sidrel::TrustedProfile::ServiceAddresses::kDefaultOrigin,
     "gov.pl: the online signer of documents with the Trusted Profile"},
    {HostKind::AccountHost, "https://pz.gov.pl", "Profil Zaufany: login, registration, reminders, preview"},
    {HostKind::LoginNodeHost, "https://login.gov.pl", "Węzeł Krajowy, the national login node"},
    {HostKind::EidProviderHost, "https://mojeid.pl", "mojeID of Krajowa Izba Rozliczeniowa"},
    {HostKind::EidLoginOrigins, "https://www.ipko.pl", "PKO Bank Polski"},
    {HostKind::EidLoginOrigins, "https://inteligo.pl", "Inteligo"},
    {HostKind::EidLoginOrigins, "https://www.pekao24.pl", "Bank Pekao"},
    {HostKind::EidLoginOrigins, "https://www.centrum24.pl", "Santander Bank Polska"},
    {HostKind::EidLoginOrigins, "https://online.mbank.pl", "mBank"},
    {HostKind::EidLoginOrigins, "https://login.ingbank.pl", "ING Bank Śląski"},
    {HostKind::EidLoginOrigins, "https://www.bankmillennium.pl", "Bank Millennium"},
    {HostKind::EidLoginOrigins, "https://ca24.credit-agricole.pl", "Credit Agricole"},
    {HostKind::EidLoginOrigins, "https://system.aliorbank.pl", "Alior Bank"},
    {HostKind::EidLoginOrigins, "https://goonline.bnpparibas.pl", "BNP Paribas"},
    {HostKind::EidLoginOrigins, "https://www.envelo.pl", "Envelo of Poczta Polska"},
    {HostKind::EidLoginOrigins, "https://eid.gov.pl", "e-dowód, the electronic identity card"},
}};

struct KindSetting {
    HostKind kind;
    std::string_view variable;
    std::string_view subject;
};

constexpr std::array<KindSetting, 5> kSettings{{
    {HostKind::ServiceHost, sidrel::TrustedProfile::ServiceAddresses::kOriginVariable,
     "Adres usługi Profilu Zaufanego"},
    {HostKind::AccountHost, "SIDREL_TP_ACCOUNT_HOST", "Adres stron konta Profilu Zaufanego"},
    {HostKind::LoginNodeHost, "SIDREL_TP_LOGIN_NODE_HOST", "Adres węzła krajowego logowania"},
    {HostKind::EidProviderHost, "SIDREL_TP_EID_PROVIDER_HOST", "Adres dostawcy tożsamości elektronicznej"},
    {HostKind::EidLoginOrigins, "SIDREL_TP_EID_LOGIN_ORIGINS", "Adres strony logowania dostawcy tożsamości"},
}};

const KindSetting& settingOf(HostKind kind)
{
    for (const KindSetting& setting : kSettings)
        if (setting.kind == kind)
            return setting;
    throw ArgumentError("Nieznany rodzaj hosta Profilu Zaufanego.");
}

std::string* singleHost(TrustedProfileHosts& hosts, HostKind kind)
{
    switch (kind) {
    case HostKind::ServiceHost:
        return &hosts.ServiceHost;
    case HostKind::AccountHost:
        return &hosts.AccountHost;
    case HostKind::LoginNodeHost:
        return &hosts.LoginNodeHost;
    case HostKind::EidProviderHost:
        return &hosts.EidProviderHost;
    case HostKind::EidLoginOrigins:
        break;
    }
    return nullptr;
}

std::string_view overrideOf(HostKind kind)
{
    const char* value = std::getenv(std::string(settingOf(kind).variable).c_str());
    return value ? std::string_view(value) : std::string_view();
}

std::vector<std::string> originList(std::string_view text, const KindSetting& setting, std::string_view example)
{
    std::vector<std::string> origins;
    constexpr std::string_view separators = " \t\n,";
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(separators);
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const std::size_t end = text.find_first_of(separators);
        origins.push_back(httpsOrigin(text.substr(0, end), setting.subject, example));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    if (origins.empty())
        throw UriFormatError(std::string(setting.variable) + " nie zawiera żadnego adresu.");
    return origins;
}

}  // namespace

std::string_view TrustedProfileHosts::environmentVariable(HostKind kind) noexcept
{
    for (const KindSetting& setting : kSettings)
        if (setting.kind == kind)
            return setting.variable;
    return {};
}

TrustedProfileHosts TrustedProfileHosts::defaults()
{
    TrustedProfileHosts hosts;
    for (const DefaultHost& host : kDefaultHosts) {
        if (std::string* single = singleHost(hosts, host.kind))
            *single = host.origin;
        else
            hosts.EidLoginOrigins.emplace_back(host.origin);
    }
    return hosts;
}

TrustedProfileHosts TrustedProfileHosts::fromEnvironment()
{
    TrustedProfileHosts hosts = defaults();
    // The service client's own reading, so that both always name one host.
    hosts.ServiceHost = sidrel::TrustedProfile::ServiceAddresses::fromEnvironment().origin;
    for (const KindSetting& setting : kSettings) {
        if (setting.kind == HostKind::ServiceHost)
            continue;
        const std::string_view value = overrideOf(setting.kind);
        if (value.empty())
            continue;
        if (std::string* single = singleHost(hosts, setting.kind))
            *single = httpsOrigin(value, setting.subject, *single);
        else
            hosts.EidLoginOrigins = originList(value, setting, hosts.EidLoginOrigins.front());
    }
    return hosts;
}

}  // namespace sidrel::ui::TrustedProfile

/*
 * Holds the https origins on which each kind of Trusted Profile host lives. defaults() fills them
 * from a built-in table, grouping its rows by kind in kSettings order and passing each group
 * through setOrigins, which demands exactly one origin for every kind except the e-ID login
 * origins. fromEnvironment() starts from those defaults and takes the service host from the
 * service client's own environment reading. It then replaces every other kind whose variable is
 * set and non-empty with the origins parsed from that variable. Each parsed origin goes through
 * httpsOrigin, given the kind's subject and its current default as an example.
 */
#include "trustedprofile/TrustedProfileHosts.h"

#include "base/Error.h"
#include "net/HttpsOrigin.h"
#include "trustedprofile/ServiceAddresses.h"

#include <algorithm>
#include <cstdlib>

namespace sidrel::ui::TrustedProfile {
namespace {

using sidrel::TrustedProfile::ServiceAddresses;

// The current hosts of the real services, one row per origin.
struct DefaultHost {
    HostKind kind;
    std::string_view origin;
    // Whose it is.
    std::string_view service;
};

// defaults() gathers these rows by kind. Every kind except EidLoginOrigins must have exactly one
// row here, otherwise setOrigins throws ArgumentError while the defaults are being built.
constexpr DefaultHost kDefaultHosts[] = {
    {HostKind::ServiceHost, ServiceAddresses::kDefaultOrigin, "gov.pl, the online signer of the Trusted Profile"},
    {HostKind::AccountHost, "https://pz.gov.pl", "Profil Zaufany: login, registration, reminders, preview"},
    {HostKind::LoginNodeHost, "https://login.gov.pl", "Węzeł Krajowy, the national login node"},
    {HostKind::EidProviderHost, "https://mojeid.pl", "mojeID of Krajowa Izba Rozliczeniowa, the banks' broker"},
    {HostKind::EidLoginOrigins, "https://www.ipko.pl", "PKO Bank Polski"},
    {HostKind::EidLoginOrigins, "https://inteligo.pl", "Inteligo"},
    {HostKind::EidLoginOrigins, "https://www.pekao24.pl", "Bank Pekao"},
    {HostKind::EidLoginOrigins, "https://www.centrum24.pl", "Santander Bank Polska"},
    {HostKind::EidLoginOrigins, "https://online.mbank.pl", "mBank"},
    {HostKind::EidLoginOrigins, "https://login.ingbank.pl", "ING Bank Śląski"},
    {HostKind::EidLoginOrigins, "https://www.bankmillennium.pl", "Bank Millennium"},
    {HostKind::EidLoginOrigins, "https://ca24.credit-agricole.pl", "Credit Agricole Bank Polska"},
    {HostKind::EidLoginOrigins, "https://system.aliorbank.pl", "Alior Bank"},
    {HostKind::EidLoginOrigins, "https://goonline.bnpparibas.pl", "BNP Paribas Bank Polska"},
    {HostKind::EidLoginOrigins, "https://www.envelo.pl", "Envelo of Poczta Polska"},
    {HostKind::EidLoginOrigins, "https://edowod.gov.pl", "e-dowód, the identity card with its electronic layer"},
};

// The variable that overrides each kind, and what its origins are called in
// the message that refuses a wrong one.
struct KindSetting {
    HostKind kind;
    const char* variable;
    std::string_view subject;
};

// One row per HostKind, visited in this order by defaults() and fromEnvironment(). A kind missing
// from this table keeps an empty value, and environmentVariable returns no variable for it.
constexpr KindSetting kSettings[] = {
    {HostKind::ServiceHost, ServiceAddresses::kOriginVariable, "Adres usługi Profilu Zaufanego"},
    {HostKind::AccountHost, "SIDREL_TP_ACCOUNT_HOST", "Adres stron konta Profilu Zaufanego"},
    {HostKind::LoginNodeHost, "SIDREL_TP_LOGIN_NODE_HOST", "Adres węzła krajowego logowania"},
    {HostKind::EidProviderHost, "SIDREL_TP_EID_PROVIDER_HOST", "Adres dostawcy tożsamości elektronicznej"},
    {HostKind::EidLoginOrigins, "SIDREL_TP_EID_LOGIN_ORIGINS", "Adres strony logowania dostawcy tożsamości"},
};

// The origins of a list separated by blanks or commas, at least one.
std::vector<std::string> originList(std::string_view text, const KindSetting& setting, std::string_view example)
{
    std::vector<std::string> origins;
    constexpr std::string_view separators = " \t\n,";
    for (std::size_t start = text.find_first_not_of(separators); start != std::string_view::npos;
         start = text.find_first_not_of(separators, start)) {
        // find_first_of returns npos for the last token; min turns that into the text's end, so
        // the substring length stays correct.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        origins.push_back(httpsOrigin(text.substr(start, end - start), setting.subject, example));
        start = end;
    }
    // Reached when the variable held nothing but separators, since fromEnvironment already skips a
    // variable that is empty.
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
    // A kind without a row in kSettings yields an empty view.
    return {};
}

std::vector<std::string> TrustedProfileHosts::origins(HostKind kind) const
{
    switch (kind) {
    case HostKind::ServiceHost:
        return {ServiceHost};
    case HostKind::AccountHost:
        return {AccountHost};
    case HostKind::LoginNodeHost:
        return {LoginNodeHost};
    case HostKind::EidProviderHost:
        return {EidProviderHost};
    case HostKind::EidLoginOrigins:
        return EidLoginOrigins;
    }
    // Reached only for a value outside the enumerators, which yields no origins.
    return {};
}

void TrustedProfileHosts::setOrigins(HostKind kind, std::vector<std::string> origins)
{
    if (kind == HostKind::EidLoginOrigins) {
        EidLoginOrigins = std::move(origins);
        return;
    }
    // The count is checked before any field is chosen, so a wrong count leaves every field
    // unchanged.
    if (origins.size() != 1)
        throw ArgumentError("Ten rodzaj hosta Profilu Zaufanego ma dokładnie jeden adres.");
    // EidProviderHost is the final branch of this chain, so it also receives any kind not named
    // before it.
    std::string& single = kind == HostKind::ServiceHost     ? ServiceHost
                          : kind == HostKind::AccountHost   ? AccountHost
                          : kind == HostKind::LoginNodeHost ? LoginNodeHost
                                                            : EidProviderHost;
    single = std::move(origins.front());
}

TrustedProfileHosts TrustedProfileHosts::defaults()
{
    TrustedProfileHosts hosts;
    for (const KindSetting& setting : kSettings) {
        std::vector<std::string> origins;
        for (const DefaultHost& host : kDefaultHosts)
            if (host.kind == setting.kind)
                origins.emplace_back(host.origin);
        hosts.setOrigins(setting.kind, std::move(origins));
    }
    return hosts;
}

TrustedProfileHosts TrustedProfileHosts::fromEnvironment()
{
    // Starting from the defaults means a kind whose variable is unset or empty keeps its built-in
    // origins.
    TrustedProfileHosts hosts = defaults();
    for (const KindSetting& setting : kSettings) {
        if (setting.kind == HostKind::ServiceHost) {
            // The service client's own reading, so that both always name one host.
            hosts.ServiceHost = ServiceAddresses::fromEnvironment().origin;
            continue;
        }
        const char* value = std::getenv(setting.variable);
        // An empty variable counts as unset, not as an empty list, so it never reaches the "no
        // address" error.
        if (!value || !*value)
            continue;
        // The example is the first origin the kind holds at this point, which is its built-in
        // default.
        std::vector<std::string> origins = originList(value, setting, hosts.origins(setting.kind).front());
        // Single-origin kinds are checked here so that the message names the variable. Without
        // this check, setOrigins would throw its generic ArgumentError instead.
        if (setting.kind != HostKind::EidLoginOrigins && origins.size() != 1)
            throw UriFormatError(std::string(setting.variable) + " zawiera więcej niż jeden adres.");
        // The parsed list replaces the kind's origins entirely; for the e-ID login origins it is
        // not merged with the built-in list.
        hosts.setOrigins(setting.kind, std::move(origins));
    }
    return hosts;
}

}  // namespace sidrel::ui::TrustedProfile

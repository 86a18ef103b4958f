#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sidrel::ui::TrustedProfile {

// The five kinds of host on which the Trusted Profile pages live.
enum class HostKind {
    // The online signing service, the host the service client talks to.
    ServiceHost,
    // The Trusted Profile's own login, registration and preview pages.
    AccountHost,
    // The national login node with its single-sign-on page.
    LoginNodeHost,
    // The private e-ID provider with its SAML single-sign-on page.
    EidProviderHost,
    // The login services of the banks, the postal operator and the e-ID
    // card, each matched by origin only.
    EidLoginOrigins,
};

// The origins (https, host, optional port; no trailing "/") of every host
// kind. The real services by default; each kind can be pointed elsewhere
// through the environment, so that tests and staging use their own hosts.
struct TrustedProfileHosts {
    std::string ServiceHost;
    std::string AccountHost;
    std::string LoginNodeHost;
    std::string EidProviderHost;
    std::vector<std::string> EidLoginOrigins;

    // The environment variable that overrides a kind. The service host's is
    // the service client's own; the e-ID login origins take a list separated
    // by spaces or commas.
    static std::string_view environmentVariable(HostKind kind) noexcept;

    // The origins of `kind`: one, but for the e-ID login origins.
    std::vector<std::string> origins(HostKind kind) const;
    // Throws ArgumentError when a kind of one origin is given another number.
    void setOrigins(HostKind kind, std::vector<std::string> origins);

    // The current hosts of the real services.
    static TrustedProfileHosts defaults();
    // The defaults with the override of every kind whose variable is set and
    // not empty, read now. Throws UriFormatError for an override that is not
    // an https origin.
    static TrustedProfileHosts fromEnvironment();
};

}  // namespace sidrel::ui::TrustedProfile

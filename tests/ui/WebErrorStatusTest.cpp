// What the Trusted Profile dialog's status line says after a failed
// navigation, from the browser's network error to the user's text.
#include "browser/WebErrorStatus.h"
#include "trustedprofile/StatusLineTexts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace sidrel::ui {
namespace {

struct FailedNavigation {
    std::string_view name;
    int netError;  // as Chromium reports it
    WebErrorStatus status;
    std::string_view text;
};

void PrintTo(const FailedNavigation& c, std::ostream* out)
{
    *out << c.name;
}

// One row per status the user can meet, each from a code Chromium really
// reports for it; then the codes no status stands for.
const FailedNavigation kFailedNavigations[] = {
    {"CertificateForAnotherName", -200, WebErrorStatus::CertificateNameMismatch,
     "Certyfikat zdalnego systemu ma inną nazwę niż sam system! Kontynuowanie jest niebezpieczne!"},
    {"ExpiredCertificate", -201, WebErrorStatus::CertificateExpired,
     "Certyfikat zdalnego systemu jest przeterminowany! Kontynuowanie jest niebezpieczne!"},
    {"CertificateWithErrors", -203, WebErrorStatus::CertificateContainsErrors,
     "Certyfikat zdalnego systemu zawiera błąd! Kontynuowanie jest niebezpieczne!"},
    {"RevokedCertificate", -206, WebErrorStatus::CertificateRevoked,
     "Certyfikat zdalnego systemu został odwołany! Kontynuowanie jest niebezpieczne!"},
    {"CertificateOfAnUnknownCa", -202, WebErrorStatus::CertificateInvalid,
     "Certyfikat zdalnego systemu nie jest poprawny! Kontynuowanie jest niebezpieczne!"},
    {"CertificateErrorWithoutAStatusOfItsOwn", -299, WebErrorStatus::CertificateInvalid,
     "Certyfikat zdalnego systemu nie jest poprawny! Kontynuowanie jest niebezpieczne!"},
    {"AddressUnreachable", -109, WebErrorStatus::ServerUnreachable, "Zdalny system jest nie dostępny!"},
    {"ConnectionTimedOut", -118, WebErrorStatus::Timeout, "Przekroczony został czas oczekiwania na zdalny system!"},
    {"EmptyResponse", -324, WebErrorStatus::InvalidHttpResponse,
     "Zdalny system odpowiedział z niezrozumiały sposób!"},
    {"ConnectionAborted", -103, WebErrorStatus::ConnectionAborted,
     "Połączenie ze zdalnym systemem zostało przerwane!"},
    {"ConnectionReset", -101, WebErrorStatus::ConnectionReset, "Połączenie ze zdalnym systemem zostało zerwane!"},
    {"InternetDisconnected", -106, WebErrorStatus::Disconnected, "Nastąpiło rozłączenie ze zdalnym systemem!"},
    {"ConnectionRefused", -102, WebErrorStatus::CannotConnect, "Nie można się połączyć ze zdalnym systemem!"},
    {"NameNotResolved", -105, WebErrorStatus::HostNameNotResolved, "Nazwa zdalnego systemu jest nierozpoznawalna!"},
    {"Aborted", -3, WebErrorStatus::OperationCanceled, "Komunikacja ze zdalnym systemem została przerwana!"},
    {"TooManyRedirects", -310, WebErrorStatus::RedirectFailed,
     "Przekierowanie do innego zdalnego systemu nie powiodło się!"},
    {"Failed", -2, WebErrorStatus::UnexpectedError,
     "Podczas komunikacji ze zdalnym systemem wystąpił niespodziewany błąd!"},
    {"CacheMiss", -400, WebErrorStatus::Unknown, "W przeglądarce internetowej wystąpił nieznany błąd (0)!"},
    {"NoError", 0, WebErrorStatus::Unknown, "W przeglądarce internetowej wystąpił nieznany błąd (0)!"},
};

class FailedNavigationTest : public testing::TestWithParam<FailedNavigation> {};

TEST_P(FailedNavigationTest, ShowsTheTextOfItsStatus)
{
    const FailedNavigation& c = GetParam();
    const WebErrorStatus status = webErrorStatusOfNetError(c.netError);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(TrustedProfile::errorStatusText(status).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedNavigationTest, testing::ValuesIn(kFailedNavigations),
                         [](const testing::TestParamInfo<FailedNavigation>& instance) {
                             return std::string(instance.param.name);
                         });

TEST(ErrorStatusTextTest, AStatusWithoutATextOfItsOwnIsToldByItsNumber)
{
    EXPECT_EQ(TrustedProfile::errorStatusText(static_cast<WebErrorStatus>(42)).toStdString(),
              "W przeglądarce internetowej wystąpił nieznany błąd (42)!");
}

}  // namespace
}  // namespace sidrel::ui

/*
 * Maps a page kind, or a failed navigation's status, to the Polish text shown in the Trusted
 * Profile dialog's status line. Most page kinds get a fixed hint. AboutBlank clears the line, and
 * Unknown shows the address itself. Errors get a fixed message, and each certificate error also
 * carries a warning that continuing is dangerous. Any status without its own case, Unknown
 * included, gets a generic message that carries the status's number.
 */
#include "trustedprofile/StatusLineTexts.h"

namespace sidrel::ui::TrustedProfile {

QString pageStatusText(WebPageStage page, const QUrl& source)
{
    switch (page) {
    case WebPageStage::AboutBlank: return {};
    // FullyEncoded gives the address as it goes over the wire, so non-ASCII characters and
    // reserved bytes appear percent-escaped rather than decoded.
    case WebPageStage::Unknown: return source.toString(QUrl::FullyEncoded);
    case WebPageStage::SelectFilePage: return QStringLiteral("Wskaż właściwy plik, który ma być podpisany ...");
    // Uploading and sending share one text, since both are the step of handing the file to the
    // portal.
    case WebPageStage::UploadFilePage:
    case WebPageStage::SendToSignPage: return QStringLiteral("Wysyłanie do portalu pliku do podpisania ...");
    case WebPageStage::SingleSignOnPage:
        return QStringLiteral("Trwa process logowanie do portalu, proszę czekać ...");
    case WebPageStage::LoginPage: return QStringLiteral("Wprowadź swoje dane i zaloguj się do portalu ...");
    case WebPageStage::PreviewFilePage:
        return QStringLiteral("Podgląd podpisanego pliku, zweryfikuj dane i podpisz ...");
    case WebPageStage::SignSuccessPage: return QStringLiteral("Podpisane pliku powiodło się, proszę czekać ...");
    case WebPageStage::DownloadFilePage: return QStringLiteral("Proces podpisywania zakończył się ...");
    case WebPageStage::ThridPartyLoginPage:
        return QStringLiteral("Dokończ logowanie i wróć do portalu profilu zaufanego ...");
    case WebPageStage::TrustedProfileRegister:
        return QStringLiteral("Zarejestruj swój profil zaufany i wróć do logowania ...");
    case WebPageStage::TrustedProfileLoginRemainers:
        return QStringLiteral("Kiedy odzyskasz nazwę użytkownika wróć do logowania ...");
    case WebPageStage::TrustedProfilePasswordReset:
        return QStringLiteral("Kiedy już zmienisz hasło wróć do logowania ...");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // status line is then left empty, as for about:blank.
    return {};
}

QString errorStatusText(WebErrorStatus status)
{
    // The leading space lets this be appended directly to a sentence. It is added to the five
    // certificate errors only, never to the connection or protocol errors.
    const QString dangerous = QStringLiteral(" Kontynuowanie jest niebezpieczne!");
    switch (status) {
    case WebErrorStatus::CertificateNameMismatch:
        return QStringLiteral("Certyfikat zdalnego systemu ma inną nazwę niż sam system!") + dangerous;
    case WebErrorStatus::CertificateExpired:
        return QStringLiteral("Certyfikat zdalnego systemu jest przeterminowany!") + dangerous;
    case WebErrorStatus::CertificateContainsErrors:
        return QStringLiteral("Certyfikat zdalnego systemu zawiera błąd!") + dangerous;
    case WebErrorStatus::CertificateRevoked:
        return QStringLiteral("Certyfikat zdalnego systemu został odwołany!") + dangerous;
    case WebErrorStatus::CertificateInvalid:
        return QStringLiteral("Certyfikat zdalnego systemu nie jest poprawny!") + dangerous;
    case WebErrorStatus::ServerUnreachable: return QStringLiteral("Zdalny system jest nie dostępny!");
    case WebErrorStatus::Timeout: return QStringLiteral("Przekroczony został czas oczekiwania na zdalny system!");
    case WebErrorStatus::InvalidHttpResponse:
        return QStringLiteral("Zdalny system odpowiedział z niezrozumiały sposób!");
    case WebErrorStatus::ConnectionAborted:
        return QStringLiteral("Połączenie ze zdalnym systemem zostało przerwane!");
    case WebErrorStatus::ConnectionReset: return QStringLiteral("Połączenie ze zdalnym systemem zostało zerwane!");
    case WebErrorStatus::Disconnected: return QStringLiteral("Nastąpiło rozłączenie ze zdalnym systemem!");
    case WebErrorStatus::CannotConnect: return QStringLiteral("Nie można się połączyć ze zdalnym systemem!");
    case WebErrorStatus::HostNameNotResolved: return QStringLiteral("Nazwa zdalnego systemu jest nierozpoznawalna!");
    case WebErrorStatus::OperationCanceled:
        return QStringLiteral("Komunikacja ze zdalnym systemem została przerwana!");
    case WebErrorStatus::RedirectFailed:
        return QStringLiteral("Przekierowanie do innego zdalnego systemu nie powiodło się!");
    case WebErrorStatus::UnexpectedError:
        return QStringLiteral("Podczas komunikacji ze zdalnym systemem wystąpił niespodziewany błąd!");
    // Unknown leaves the switch on purpose so that it shares the generic message below with values
    // that have no case.
    case WebErrorStatus::Unknown: break;
    }
    // The status's underlying integer goes into the parentheses, so an unrecognised status can
    // still be told apart in the dialog.
    return QStringLiteral("W przeglądarce internetowej wystąpił nieznany błąd (%1)!").arg(static_cast<int>(status));
}

}  // namespace sidrel::ui::TrustedProfile

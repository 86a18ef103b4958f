/*
 * Builds the Polish user messages for failed signing. SignerException carries either a given
 * message or a fixed default, with an optional inner cause. SigningException builds its own
 * message with MakeMessage, which picks a reason from the failure's type and code. It then frames
 * that reason with the fixed list of likely causes and a technical line holding the failure's
 * short type name and expanded message.
 */
#include "signing/SignerException.h"

#include "base/ExceptionExtensions.h"
#include "kit/KitError.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace sidrel {
namespace {

constexpr std::string_view kUnknownReason = "Bliżej nieznany powód wystąpienia błędu";
constexpr std::string_view kNoKeyAccess = "Nie ma dostępu do kluczy wymaganych do wykonania podpisu";

constexpr std::string_view kPossibleReason =
    "Prawdopodobnie przyczyny:\n"
    "- nośnik z podpisem nie jest prawidłowo podpięty do komputera,\n"
    "- oprogramowanie* nie jest uruchomione,\n"
    "- oprogramowanie* nie jest prawidłowo zainstalowane,\n"
    "- oprogramowanie* wymaga dodatkowych czynności przed podpisaniem,\n"
    "- oprogramowanie* wymaga połączenia ze swoim systemem.\n"
    "\n"
    "* dotyczy oprogramowania producenta/wydawcy certyfikatu/podpisu "
    "(może być konieczne skorzystanie z jego wsparcia technicznego).";

// Upper-case hexadecimal without leading zeros; a negative code as its
// 32-bit two's complement, the way Windows error codes are read.
std::string hex(std::int32_t value)
{
    // Eight characters hold the largest 32-bit value, FFFFFFFF, so to_chars always has room and
    // result.ptr marks the end of the digits.
    std::array<char, 8> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::uint32_t>(value), 16);
    std::string text(digits.data(), result.ptr);
    // to_chars writes lower-case digits; they are raised here so that 26 reads as "1A".
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string kitReason(const kit::ESecureBlackboxError& error, const std::exception_ptr& failure)
{
    // For example, an hresult of -1 and an errorCode of 26 give "..., HR:0xFFFFFFFF, EC:0x1A, ET:"
    // followed by the failure's full type name and a period.
    return error.message() + ", HR:0x" + hex(error.hresult()) + ", EC:0x" + hex(error.errorCode()) +
           ", ET:" + fullTypeName(failure) + ".";
}

}  // namespace

SignerException::SignerException() : Error("Podpisywanie nie powiodło się.") {}

SignerException::SignerException(std::string message) : Error(std::move(message)) {}

SignerException::SignerException(std::string message, std::exception_ptr cause)
    : Error(std::move(message), std::move(cause))
{
}

SigningException::SigningException(std::exception_ptr cause) : SignerException(MakeMessage(cause), cause) {}

std::string_view SigningException::GetPossibleReason() noexcept
{
    return kPossibleReason;
}

std::string SigningException::MakeMessage(const std::exception_ptr& failure)
{
    std::string reason(kUnknownReason);
    // The tests run in this order. A bad or undefined key set, or a PDF public-key handler error,
    // gives the no-key-access reason. A cancel returns the bare message. Any other CryptoError
    // gives its own message. A kit error gives its message with codes. Anything else keeps the
    // unknown reason.
    const auto* crypto = exceptionAs<CryptoError>(failure);
    if ((crypto && (crypto->code() == CryptoError::kBadKeyset || crypto->code() == CryptoError::kKeysetNotDefined)) ||
        exceptionAs<kit::EElPDFPublicKeySecurityHandlerError>(failure)) {
        reason = kNoKeyAccess;
    } else if (crypto && crypto->code() == CryptoError::kCancelledByUser) {
        // The user cancelled at the card's prompt: no frame, no list of causes.
        return crypto->message();
    } else if (crypto) {
        reason = crypto->message();
    } else if (const auto* kitError = exceptionAs<kit::ESecureBlackboxError>(failure)) {
        reason = kitReason(*kitError, failure);
    }

    std::string message = "Próba podpisania zakończyła się niepowodzeniem!\n\nSzczegóły:\n";
    message += reason;
    message += "\n\n\n";
    message += kPossibleReason;
    message += "\n\nInformacja techniczna:\n";
    message += shortTypeName(failure);
    message += ' ';
    message += messageExpanded(failure);
    return message;
}

}  // namespace sidrel

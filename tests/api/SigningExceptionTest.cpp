/*
 * Checks how SigningException turns a failure held in a std::exception_ptr into its user message.
 * The message frames a chosen reason and a technical line with fixed Polish text, except after a
 * cancelled card prompt, where the failure's own message comes back alone. The reason depends on
 * the failure: key-access failures share one text, other CryptoError values use their own message,
 * kit errors add hex codes and their full type name, and anything else gets the unknown-reason
 * text. The technical line is the short type name, a space, and the message with any inner
 * failures appended.
 */
#include "signing/SignerException.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "kit/KitError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sidrel {
namespace {

// The expectations compare whole strings, so these texts must match the library's texts exactly,
// character for character.
const std::string kFrameHead = "Próba podpisania zakończyła się niepowodzeniem!\n\nSzczegóły:\n";
const std::string kPossibleReason =
    "Prawdopodobnie przyczyny:\n- nośnik z podpisem nie jest prawidłowo podpięty do komputera,\n- "
    "oprogramowanie* nie jest uruchomione,\n- oprogramowanie* nie jest prawidłowo zainstalowane,\n- "
    "oprogramowanie* wymaga dodatkowych czynności przed podpisaniem,\n- oprogramowanie* wymaga połączenia ze "
    "swoim systemem.\n\n* dotyczy oprogramowania producenta/wydawcy certyfikatu/podpisu (może być konieczne "
    "skorzystanie z jego wsparcia technicznego).";
// The one reason shared by every key-access failure, whatever its message.
const std::string kNoKeyAccess = "Nie ma dostępu do kluczy wymaganych do wykonania podpisu";
// The reason used when a failure matches none of the recognised kinds.
const std::string kUnknown = "Bliżej nieznany powód wystąpienia błędu";

// Builds the framed message: head, reason, three line breaks, the possible-reason block, then the
// technical heading and text.
std::string frame(const std::string& reason, const std::string& technical)
{
    return kFrameHead + reason + "\n\n\n" + kPossibleReason + "\n\nInformacja techniczna:\n" + technical;
}

// Constructs E from the forwarded arguments and wraps it as an exception_ptr, the form MakeMessage
// receives for a caught failure.
template <class E, class... Args>
std::exception_ptr failure(Args&&... args)
{
    return std::make_exception_ptr(E(std::forward<Args>(args)...));
}

TEST(SigningExceptionTest, PossibleReasonIsTheFixedText)
{
    EXPECT_EQ(SigningException::GetPossibleReason(), kPossibleReason);
}

TEST(SigningExceptionTest, KeyAccessFailuresShareOneReason)
{
    // kBadKeyset and kKeysetNotDefined have different messages but get the same reason; only the
    // technical line differs.
    const auto badKeyset = failure<CryptoError>("Keyset does not exist", CryptoError::kBadKeyset);
    EXPECT_EQ(SigningException::MakeMessage(badKeyset),
              frame(kNoKeyAccess, "CryptoError Keyset does not exist"));

    const auto notDefined = failure<CryptoError>("Key set not defined", CryptoError::kKeysetNotDefined);
    EXPECT_EQ(SigningException::MakeMessage(notDefined),
              frame(kNoKeyAccess, "CryptoError Key set not defined"));

    // No cryptographic failure, yet the same reason; it wins over the kit format.
    const auto handler =
        failure<kit::EElPDFPublicKeySecurityHandlerError>("Private key not found", -2146893802, 0x2001);
    EXPECT_EQ(SigningException::MakeMessage(handler),
              frame(kNoKeyAccess, "EElPDFPublicKeySecurityHandlerError Private key not found"));
}

TEST(SigningExceptionTest, CancelledAtTheCardPromptGivesTheFailuresOwnMessageAlone)
{
    const auto cancelled =
        failure<CryptoError>("The action was cancelled by the user.", CryptoError::kCancelledByUser);
    // No frame at all: the message is exactly the failure's text, both from MakeMessage and from
    // the constructed exception.
    EXPECT_EQ(SigningException::MakeMessage(cancelled), "The action was cancelled by the user.");
    EXPECT_EQ(SigningException(cancelled).message(), "The action was cancelled by the user.");
}

TEST(SigningExceptionTest, OtherCryptographicFailureGivesItsMessageAsReason)
{
    const auto inner = failure<Error>("card removed");
    // The inner failure shows only in the technical line, chained after "\n---> "; the reason is
    // the outer message alone.
    const auto crypto = failure<CryptoError>("Provider failed", CryptoError::kFailure, inner);
    EXPECT_EQ(SigningException::MakeMessage(crypto),
              frame("Provider failed", "CryptoError Provider failed\n---> card removed"));
}

TEST(SigningExceptionTest, KitErrorIsFormattedWithItsCodesAndFullClassName)
{
    const auto kitError = failure<kit::ESecureBlackboxError>("Signing failed", -2146893802, 0x1F4A);
    // The first code is printed as 32-bit two's complement: -2146893802 + 2^32 = 2148073494 =
    // 0x80090016; the second is printed as given, and ET uses the namespace-qualified class name.
    EXPECT_EQ(SigningException::MakeMessage(kitError),
              frame("Signing failed, HR:0x80090016, EC:0x1F4A, ET:sidrel::kit::ESecureBlackboxError.",
                    "ESecureBlackboxError Signing failed"));

    // Zero prints as 0x0 with no padding, and -1 as 0xFFFFFFFF, so negative codes are not shown
    // with a minus sign.
    const auto zeros = failure<kit::ESecureBlackboxError>("X", 0, -1);
    EXPECT_EQ(SigningException::MakeMessage(zeros),
              frame("X, HR:0x0, EC:0xFFFFFFFF, ET:sidrel::kit::ESecureBlackboxError.", "ESecureBlackboxError X"));
}

TEST(SigningExceptionTest, AnythingElseGetsTheUnknownReason)
{
    const auto signer = failure<SignerException>("Brak certyfikatu");
    EXPECT_EQ(SigningException::MakeMessage(signer), frame(kUnknown, "SignerException Brak certyfikatu"));

    const auto standard = failure<std::runtime_error>("boom");
    EXPECT_EQ(SigningException::MakeMessage(standard), frame(kUnknown, "runtime_error boom"));

    // A null pointer still yields a framed message; its technical text is just the separating
    // space, with an empty type name and message.
    EXPECT_EQ(SigningException::MakeMessage(nullptr), frame(kUnknown, " "));
}

TEST(SigningExceptionTest, KeepsTheCauseAsItsInnerFailure)
{
    const auto cause = failure<CryptoError>("Keyset does not exist", CryptoError::kBadKeyset);
    try {
        // Thrown as SigningException and caught as SignerException, which shows the first derives
        // from the second.
        throw SigningException(cause);
    } catch (const SignerException& e) {
        EXPECT_EQ(e.inner(), cause);
        EXPECT_EQ(e.message(), SigningException::MakeMessage(cause));
        EXPECT_EQ(shortTypeName(std::current_exception()), "SigningException");
        // The expanded message appends the inner failure's plain message, not its type-prefixed
        // technical form.
        EXPECT_EQ(messageExpanded(std::current_exception()), e.message() + "\n---> Keyset does not exist");
    }
}

TEST(SignerExceptionTest, ConstructorsKeepMessageAndCause)
{
    const auto cause = failure<Error>("low");
    const SignerException withCause("Nie można podpisać", cause);
    EXPECT_EQ(withCause.message(), "Nie można podpisać");
    EXPECT_EQ(withCause.inner(), cause);
    EXPECT_EQ(SignerException("tekst").inner(), nullptr);
    // A default-constructed SignerException still carries some non-empty message.
    EXPECT_FALSE(SignerException().message().empty());
}

}  // namespace
}  // namespace sidrel

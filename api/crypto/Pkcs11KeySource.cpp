/*
 * Opens the private key of a certificate held on a PKCS#11 token through libp11. open loads the
 * module, finds the slot whose token reports the stored identity, logs in, finds the key by its id
 * and wraps it with the module and the certificate's public key in a Pkcs11SigningKey. Each
 * signature installs a ContextLogin on the libp11 context for its duration, so that readPin can
 * ask for a context-specific PIN and record a cancellation, a refused PIN or an exception. After
 * signing, those records decide the error, and a successful signature is still checked against the
 * certificate's public key.
 */
#include "crypto/Pkcs11KeySource.h"

#include "base/Error.h"
#include "crypto/DigestSigning.h"
#include "crypto/PinPrompt.h"
#include "crypto/Pkcs11Module.h"

#include <openssl/err.h>
#include <openssl/ui.h>

#include <algorithm>

namespace sidrel {
namespace {

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

std::string quoted(const std::string& label)
{
    return "„" + label + "”";
}

// The state of one signature with a key that may ask for its PIN again
// (the context-specific login), shared with the UI method's reader.
struct ContextLogin {
    std::string tokenLabel;
    // cancelled is set when the prompt gives no PIN, refused when UI_set_result rejects the PIN it
    // gave.
    bool cancelled = false;
    bool refused = false;
    std::exception_ptr failure;
};

// The reader of the UI method that libp11 runs for the context-specific
// login: the PIN comes from the PIN prompt.
int readPin(UI* ui, UI_STRING* item)
{
    const UI_string_types type = UI_get_string_type(item);
    // Info, error and other non-input items need no answer and count as handled.
    if (type != UIT_PROMPT && type != UIT_VERIFY)
        return 1;
    auto* login = static_cast<ContextLogin*>(UI_get0_user_data(ui));
    // Without user data, as outside a ContextLoginScope, the read fails instead of prompting.
    if (!login)
        return 0;
    try {
        const std::optional<SecretText> pin = PinPrompt::ask({PinRequest::Kind::Pin, login->tokenLabel, false});
        if (!pin) {
            login->cancelled = true;
            return -1;
        }
        // Copied into libp11's buffer, which it wipes after the login.
        if (UI_set_result(ui, item, pin->c_str()) != 0) {
            // libp11 takes PINs of 4 to 32 characters.
            login->refused = true;
            return 0;
        }
        return 1;
    } catch (...) {
        // Nothing may unwind through libp11's C frames.
        login->failure = std::current_exception();
        return -1;
    }
}

UI_METHOD* pinPromptMethod()
{
    // Created once on first use and shared by every context; if creation fails, the null method is
    // passed on.
    static const std::unique_ptr<UI_METHOD, decltype(&UI_destroy_method)> method = [] {
        std::unique_ptr<UI_METHOD, decltype(&UI_destroy_method)> created(UI_create_method("Sidrel PIN prompt"),
                                                                         &UI_destroy_method);
        if (created)
            UI_method_set_reader(created.get(), readPin);
        return created;
    }();
    return method.get();
}

// Points libp11's context-specific login at one signature's state for the
// object's lifetime.
class ContextLoginScope {
public:
    ContextLoginScope(PKCS11_CTX* context, ContextLogin& login) : context_(context)
    {
        PKCS11_set_ui_method(context_, pinPromptMethod(), &login);
    }
    // Clearing the user data keeps libp11 from reaching the stack-held ContextLogin after the
    // signature.
    ~ContextLoginScope() { PKCS11_set_ui_method(context_, pinPromptMethod(), nullptr); }
    ContextLoginScope(const ContextLoginScope&) = delete;
    ContextLoginScope& operator=(const ContextLoginScope&) = delete;

private:
    PKCS11_CTX* context_;
};

class Pkcs11SigningKey final : public SigningKey {
public:
    Pkcs11SigningKey(std::shared_ptr<Pkcs11Module> module, ossl::UniquePtr<EVP_PKEY> key,
                     ossl::UniquePtr<EVP_PKEY> certificateKey, std::string tokenLabel)
        : module_(std::move(module)), key_(std::move(key)), certificateKey_(std::move(certificateKey)),
          tokenLabel_(std::move(tokenLabel))
    {
    }

    // Algorithm and size come from the certificate's key, not from the token's key handle.
    KeyAlgorithm algorithm() const override { return DigestSigning::algorithmOf(certificateKey_.get()); }
    int bits() const override { return EVP_PKEY_get_bits(certificateKey_.get()); }

    std::vector<std::uint8_t> signDigest(DigestAlgorithm digest, std::span<const std::uint8_t> hash) const override
    {
        ContextLogin login;
        login.tokenLabel = tokenLabel_;
        std::optional<std::vector<std::uint8_t>> signature;
        {
            ContextLoginScope scope(module_->context(), login);
            // Emptied first so the queue after trySign holds only what this signature left.
            ERR_clear_error();
            signature = DigestSigning::trySign(key_.get(), digest, hash);
        }
        // Checked in this order: a prompt exception, then cancellation, then a refused PIN, then a
        // plain failure; each of the first three clears the queue so its text does not mix in.
        if (login.failure) {
            ERR_clear_error();
            std::rethrow_exception(login.failure);
        }
        if (login.cancelled) {
            ERR_clear_error();
            throw PinPrompt::cancelled();
        }
        const std::string action = "Podpisanie kluczem z tokenu " + quoted(tokenLabel_) + " nie powiodło się";
        if (login.refused) {
            ERR_clear_error();
            throw pkcs11Error(action, Pkcs11Result::kPinLenRange);
        }
        if (!signature)
            throw pkcs11Error(action);
        // A token key that signs but is not the certificate's key is caught here by checking with
        // the certificate's public key.
        if (!DigestSigning::verify(certificateKey_.get(), digest, hash, *signature))
            throw CryptoError("Klucz prywatny z tokenu " + quoted(tokenLabel_) + " nie pasuje do certyfikatu.",
                              CryptoError::kBadKeyset);
        return std::move(*signature);
    }

private:
    // Released in reverse order: the key before the module and its slots.
    std::shared_ptr<Pkcs11Module> module_;
    ossl::UniquePtr<EVP_PKEY> key_;
    ossl::UniquePtr<EVP_PKEY> certificateKey_;
    std::string tokenLabel_;
};

void logIn(PKCS11_SLOT& slot, const std::string& tokenLabel)
{
    const PKCS11_TOKEN& token = *slot.token;
    // Tokens without a login and slots already logged in go straight through.
    if (!token.loginRequired)
        return;
    int loggedIn = 0;
    if (PKCS11_is_logged_in(&slot, 0, &loggedIn) == 0 && loggedIn)
        return;
    ERR_clear_error();
    const std::string action = "Logowanie do tokenu " + quoted(tokenLabel) + " nie powiodło się";
    // A locked PIN fails at once, without prompting.
    if (token.userPinLocked)
        throw pkcs11Error(action, Pkcs11Result::kPinLocked);
    if (token.secureLogin) {
        // The reader's own keypad asks for the PIN.
        if (PKCS11_login(&slot, 0, nullptr) != 0)
            throw pkcs11Error(action);
        return;
    }
    const std::optional<SecretText> pin = PinPrompt::ask({PinRequest::Kind::Pin, tokenLabel, false});
    if (!pin)
        throw PinPrompt::cancelled();
    // libp11 keeps a copy for logging in again while the module is loaded
    // and wipes it when the module goes with the signing key.
    if (PKCS11_login(&slot, 0, pin->c_str()) != 0)
        throw pkcs11Error(action);
}

}  // namespace

Pkcs11TokenIdentity Pkcs11TokenIdentity::of(const PKCS11_TOKEN& token)
{
    // Null strings become empty so identities compare with ==.
    return {text(token.label), text(token.manufacturer), text(token.model), text(token.serialnr)};
}

Pkcs11KeySource::Pkcs11KeySource(std::string modulePath, Pkcs11TokenIdentity token, std::vector<std::uint8_t> keyId,
                                 ossl::UniquePtr<EVP_PKEY> certificateKey)
    : modulePath_(std::move(modulePath)), token_(std::move(token)), keyId_(std::move(keyId)),
      certificateKey_(std::move(certificateKey))
{
}

std::string Pkcs11KeySource::describe() const
{
    return "token " + quoted(token_.label);
}

std::unique_ptr<SigningKey> Pkcs11KeySource::open() const
{
    const std::string token = quoted(token_.label);
    // Called only for its throw: a certificate key that is neither RSA nor EC fails before the
    // module is loaded.
    DigestSigning::algorithmOf(certificateKey_.get());
    auto module = Pkcs11Module::load(modulePath_);
    if (!module)
        throw CryptoError("Nie można wczytać modułu PKCS#11 " + modulePath_ + " tokenu " + token + ".",
                          CryptoError::kBadKeyset);
    const std::vector<PKCS11_SLOT*> ready = module->tokenSlots();
    // The first slot whose token matches all four identity fields is used.
    const auto slot = std::find_if(ready.begin(), ready.end(), [&](const PKCS11_SLOT* candidate) {
        return Pkcs11TokenIdentity::of(*candidate->token) == token_;
    });
    if (slot == ready.end())
        throw CryptoError("Token " + token + " nie jest podłączony.", CryptoError::kBadKeyset);

    logIn(**slot, token_.label);

    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    if (PKCS11_enumerate_keys((*slot)->token, &keys, &count) != 0)
        throw pkcs11Error("Nie można odczytać kluczy tokenu " + token);
    const PKCS11_KEY* const end = keys + count;
    // The four-iterator std::equal also requires equal lengths, so an id that is only a prefix of
    // keyId_ does not match.
    PKCS11_KEY* const found = std::find_if(keys, keys + count, [&](const PKCS11_KEY& key) {
        return std::equal(key.id, key.id + key.id_len, keyId_.begin(), keyId_.end());
    });
    if (found == end)
        throw CryptoError("Klucza prywatnego certyfikatu nie ma na tokenie " + token + ".", CryptoError::kBadKeyset);

    ossl::UniquePtr<EVP_PKEY> key(PKCS11_get_private_key(found));
    if (!key)
        throw pkcs11Error("Nie można użyć klucza prywatnego z tokenu " + token);
    // Only the key type is checked here; whether the key pair matches is checked at each
    // signature.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_get_base_id(certificateKey_.get()))
        throw CryptoError("Klucz prywatny z tokenu " + token + " nie pasuje do certyfikatu.", CryptoError::kBadKeyset);
    // The extra reference is for the UniquePtr handed to the signing key, so this source and the
    // key each free their own.
    EVP_PKEY_up_ref(certificateKey_.get());
    // The module moves into the signing key, keeping it loaded as long as the key is used.
    return std::make_unique<Pkcs11SigningKey>(std::move(module), std::move(key),
                                              ossl::UniquePtr<EVP_PKEY>(certificateKey_.get()), token_.label);
}

}  // namespace sidrel

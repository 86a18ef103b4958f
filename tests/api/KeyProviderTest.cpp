/*
 * Tests signing with keys found by CertificateStore: plain and passphrase-protected PEM keys from
 * a folder, and keys on a SoftHSM token, one of which needs a context-specific login for each use.
 * Each signature is checked independently with OpenSSL against the certificate's public key. A
 * ScriptedPinPrompt supplies answers in order and records every request's kind, target and retry
 * flag, so the tests can assert how often and for what the user is asked. Failure cases check
 * CryptoError codes, parts of the message, and that no scripted secret appears in any message.
 */
#include "base/Error.h"
#include "crypto/CertificateStore.h"
#include "crypto/DigestSigning.h"
#include "crypto/PinPrompt.h"
#include "signing/SignerException.h"
#include "support/ScriptedPinPrompt.h"
#include "support/StoreEnvironment.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sidrel {
namespace {

using test::KeyType;
using test::SoftHsmToken;
using test::TestCertificate;

using Answers = test::ScriptedPinPrompt::Answers;
using ScriptedPrompt = test::ScriptedPinPrompt;

// The secrets of these tests; FailuresCarryTheKeyProviderCodes checks that none of them is echoed
// in an error message.
constexpr const char* kPassphrase = "zażółć gęślą jaźń 7";
constexpr const char* kWrongPin = "735102";
constexpr const char* kWrongPassphrase = "nie to hasło";

const test::TestCa& testCa()
{
    // A function-local static, so one CA is created on first use and shared by every test in the
    // process.
    static const test::TestCa ca("Sidrel Key Test CA");
    return ca;
}

TestCertificate signingCertificate(const std::string& name, KeyType keyType)
{
    test::CertificateRequest request;
    // Every certificate has the same subject layout and differs only in name and key type, so
    // tests tell them apart by friendly name rather than subject.
    request.subject = {{"C", "PL"}, {"CN", name}, {"serialNumber", "PNOPL-80010112345"}};
    request.keyType = keyType;
    return testCa().issue(request);
}

constexpr std::string_view kMessage = "Dokument do podpisu";

std::vector<std::uint8_t> digestOf(DigestAlgorithm digest)
{
    // The buffer is sized for the largest digest and then trimmed to the length EVP_Digest
    // reports, for example 32 bytes for SHA-256.
    std::vector<std::uint8_t> hash(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(kMessage.data(), kMessage.size(), hash.data(), &length, DigestSigning::digestMethod(digest), nullptr);
    hash.resize(length);
    return hash;
}

// Checks the signature of the message as a verifier would: with OpenSSL,
// over the message itself, with the certificate's public key (PKCS#1 v1.5
// with its DigestInfo for RSA, DER-encoded ECDSA for EC).
bool verifiesAgainstCertificate(const Certificate& certificate, DigestAlgorithm digest,
                                const std::vector<std::uint8_t>& signature)
{
    ossl::UniquePtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
    // Verification hashes the message itself, so it only succeeds if signDigest signed exactly the
    // digest produced by digestOf with the same algorithm.
    return EVP_DigestVerifyInit(context.get(), nullptr, DigestSigning::digestMethod(digest), nullptr, certificate.PublicKey()) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(kMessage.data()), kMessage.size()) == 1;
}

// The store of these tests: in the folder an RSA certificate with a plain
// key and an EC one with an encrypted key; on the token an RSA and an EC
// certificate with their keys and an RSA one whose key needs a login for
// every use.
class KeyProviderTest : public ::testing::Test {
protected:
    KeyProviderTest()
    {
        environment.write("jan-rsa.crt", softRsa.certificatePem());
        environment.write("jan-rsa.key", softRsa.privateKeyPem());
        environment.write("jan-ec.crt", softEc.certificatePem());
        environment.write("jan-ec.key", softEc.privateKeyPem(kPassphrase));
        const SoftHsmToken& token = environment.token();
        // Certificate and key are paired by the same label and id. Token entries are listed under
        // the label, while folder entries are listed under the file stem, as in "jan-rsa".
        token.addCertificate(tokenRsa, "Piotr RSA", "01");
        token.addKey(tokenRsa, "Piotr RSA", "01");
        token.addCertificate(tokenEc, "Piotr EC", "02");
        token.addKey(tokenEc, "Piotr EC", "02");
        token.addCertificate(tokenAlways, "Piotr zawsze PIN", "03");
        // The extra true argument marks this key as the one that needs a login for every use.
        token.addKey(tokenAlways, "Piotr zawsze PIN", "03", true);
        // The store is created only after every file and token object exists.
        store.emplace();
    }

    Certificate listedCertificate(const std::string& friendlyName) const
    {
        for (const Certificate& certificate : store->Certificates())
            if (certificate.FriendlyName() == friendlyName)
                return certificate;
        // A missing name records a failure and returns an empty certificate so the rest of the
        // test still runs.
        ADD_FAILURE() << friendlyName << " is not listed";
        return {};
    }

    // Opens the certificate's key and signs the message's digest.
    std::vector<std::uint8_t> sign(const std::string& friendlyName,
                                   DigestAlgorithm digest = DigestAlgorithm::Sha256) const
    {
        const Certificate certificate = listedCertificate(friendlyName);
        // A logic_error rather than a CryptoError, so the failure tests' catch blocks cannot
        // mistake a missing listing for a key-provider error.
        if (!certificate.PrivateKeyExists())
            throw std::logic_error(friendlyName + " has no key");
        // Opening the key and signing is where prompts are made, so callers set up a
        // ScriptedPrompt first.
        return certificate.PrivateKey()->open()->signDigest(digest, digestOf(digest));
    }

    test::StoreEnvironment environment;
    TestCertificate softRsa = signingCertificate("Jan Kowalski", KeyType::Rsa);
    TestCertificate softEc = signingCertificate("Jan Kowalski", KeyType::Ec);
    TestCertificate tokenRsa = signingCertificate("Piotr Nowak", KeyType::Rsa);
    TestCertificate tokenEc = signingCertificate("Piotr Nowak", KeyType::Ec);
    TestCertificate tokenAlways = signingCertificate("Piotr Nowak", KeyType::Rsa);
    std::optional<CertificateStore> store;
};

struct SigningCase {
    const char* friendlyName;
    DigestAlgorithm digest;
    Answers answers;
    KeyAlgorithm algorithm;
    std::vector<PinRequest::Kind> expectedPrompts;
};

TEST_F(KeyProviderTest, SignsWithEachKindOfKey)
{
    using Kind = PinRequest::Kind;
    // Folder keys are listed by file name and token keys by label. The plain key expects no
    // prompt, the encrypted one a passphrase, and token keys a PIN.
    const SigningCase cases[] = {
        {"jan-rsa", DigestAlgorithm::Sha256, {}, KeyAlgorithm::Rsa, {}},
        {"jan-ec", DigestAlgorithm::Sha384, {kPassphrase}, KeyAlgorithm::Ec, {Kind::Passphrase}},
        {"Piotr RSA", DigestAlgorithm::Sha512, {SoftHsmToken::kUserPin}, KeyAlgorithm::Rsa, {Kind::Pin}},
        {"Piotr EC", DigestAlgorithm::Sha256, {SoftHsmToken::kUserPin}, KeyAlgorithm::Ec, {Kind::Pin}},
        {"Piotr EC", DigestAlgorithm::Sha1, {SoftHsmToken::kUserPin}, KeyAlgorithm::Ec, {Kind::Pin}},
        // The login, then the context-specific login of the key.
        {"Piotr zawsze PIN",
         DigestAlgorithm::Sha256,
         {SoftHsmToken::kUserPin, SoftHsmToken::kUserPin},
         KeyAlgorithm::Rsa,
         {Kind::Pin, Kind::Pin}},
    };
    for (const SigningCase& signing : cases) {
        SCOPED_TRACE(signing.friendlyName);
        // A new prompt for each case, so every case starts with its own answers and an empty
        // request list.
        ScriptedPrompt prompt(signing.answers);
        const Certificate certificate = listedCertificate(signing.friendlyName);
        ASSERT_TRUE(certificate.PrivateKeyExists());

        const auto key = certificate.PrivateKey()->open();
        const auto signature = key->signDigest(signing.digest, digestOf(signing.digest));

        EXPECT_TRUE(verifiesAgainstCertificate(certificate, signing.digest, signature));
        EXPECT_EQ(key->algorithm(), signing.algorithm);
        // The opened key must report the same size as the certificate's public key.
        EXPECT_EQ(key->bits(), EVP_PKEY_get_bits(certificate.PublicKey()));
        ASSERT_EQ(prompt.requests.size(), signing.expectedPrompts.size());
        for (std::size_t index = 0; index < prompt.requests.size(); ++index) {
            EXPECT_EQ(prompt.requests[index].kind, signing.expectedPrompts[index]);
            // Every scripted answer is right, so no request is marked as a retry.
            EXPECT_FALSE(prompt.requests[index].retry);
        }
    }
}

TEST_F(KeyProviderTest, PromptsNameTheTokenOrTheKeyFile)
{
    // Answers are consumed in order across both signatures: the token PIN first, then the key
    // file's passphrase.
    ScriptedPrompt prompt({SoftHsmToken::kUserPin, kPassphrase});
    sign("Piotr RSA");
    sign("jan-ec");

    ASSERT_EQ(prompt.requests.size(), 2u);
    // Token prompts name the token's label, and file prompts name the key file.
    EXPECT_EQ(prompt.requests[0].target, environment.token().label());
    EXPECT_EQ(prompt.requests[1].target, "jan-ec.key");
}

TEST_F(KeyProviderTest, KeyThatNeedsALoginForEveryUseAsksAtEverySignature)
{
    // Two signatures ask three times: one token login plus one context-specific login for each
    // signature.
    ScriptedPrompt prompt({SoftHsmToken::kUserPin, SoftHsmToken::kUserPin, SoftHsmToken::kUserPin});
    const Certificate certificate = listedCertificate("Piotr zawsze PIN");
    const auto key = certificate.PrivateKey()->open();
    const auto hash = digestOf(DigestAlgorithm::Sha256);

    EXPECT_TRUE(verifiesAgainstCertificate(certificate, DigestAlgorithm::Sha256,
                                           key->signDigest(DigestAlgorithm::Sha256, hash)));
    EXPECT_TRUE(verifiesAgainstCertificate(certificate, DigestAlgorithm::Sha256,
                                           key->signDigest(DigestAlgorithm::Sha256, hash)));
    EXPECT_EQ(prompt.requests.size(), 3u);
}

// Listing loads and unloads the same module; an open key must not lose its
// token (an unload finalizes the module for the whole process).
TEST_F(KeyProviderTest, ListingWhileATokenKeyIsOpenLeavesTheKeyWorking)
{
    ScriptedPrompt prompt({SoftHsmToken::kUserPin});
    const Certificate certificate = listedCertificate("Piotr RSA");
    const auto key = certificate.PrivateKey()->open();

    // A second store is built and destroyed within this expression. The key opened earlier must
    // still sign afterwards, without another prompt.
    EXPECT_EQ(CertificateStore().Certificates().size(), store->Certificates().size());

    const auto hash = digestOf(DigestAlgorithm::Sha256);
    EXPECT_TRUE(verifiesAgainstCertificate(certificate, DigestAlgorithm::Sha256,
                                           key->signDigest(DigestAlgorithm::Sha256, hash)));
    EXPECT_EQ(prompt.requests.size(), 1u);
}

TEST_F(KeyProviderTest, WrongPassphraseIsAskedAgain)
{
    // The first answer is wrong, so a second request follows with retry set.
    ScriptedPrompt prompt({kWrongPassphrase, kPassphrase});
    const auto signature = sign("jan-ec");

    EXPECT_TRUE(verifiesAgainstCertificate(listedCertificate("jan-ec"), DigestAlgorithm::Sha256, signature));
    ASSERT_EQ(prompt.requests.size(), 2u);
    EXPECT_FALSE(prompt.requests[0].retry);
    EXPECT_TRUE(prompt.requests[1].retry);
}

struct FailureCase {
    const char* what;
    const char* friendlyName;
    std::optional<Answers> answers;  // none: no prompt registered
    std::uint32_t code;
    std::string messagePart;
    std::size_t prompts;
};

TEST_F(KeyProviderTest, FailuresCarryTheKeyProviderCodes)
{
    const std::string cancelled = "Operacja została anulowana przez użytkownika.";
    // A nullopt answer cancels the prompt. A wrong token PIN fails at once after one request,
    // while a wrong passphrase is asked up to three times and then fails even though a fourth,
    // correct answer is scripted.
    const FailureCase cases[] = {
        {"PIN prompt cancelled", "Piotr RSA", Answers{std::nullopt}, CryptoError::kCancelledByUser, cancelled, 1},
        {"no PIN prompt", "Piotr EC", std::nullopt, CryptoError::kCancelledByUser, cancelled, 0},
        {"wrong PIN, not asked again", "Piotr EC", Answers{kWrongPin}, CryptoError::kWrongPin, "PIN incorrect", 1},
        {"context-specific login cancelled",
         "Piotr zawsze PIN",
         Answers{SoftHsmToken::kUserPin, std::nullopt},
         CryptoError::kCancelledByUser,
         cancelled,
         2},
        {"wrong PIN at the context-specific login",
         "Piotr zawsze PIN",
         Answers{SoftHsmToken::kUserPin, kWrongPin},
         CryptoError::kWrongPin,
         "PIN incorrect",
         2},
        {"PIN too short for the context-specific login",
         "Piotr zawsze PIN",
         Answers{SoftHsmToken::kUserPin, "12"},
         CryptoError::kWrongPin,
         "PIN len range",
         2},
        {"passphrase prompt cancelled", "jan-ec", Answers{std::nullopt}, CryptoError::kCancelledByUser, cancelled, 1},
        {"no passphrase prompt", "jan-ec", std::nullopt, CryptoError::kCancelledByUser, cancelled, 0},
        {"three wrong passphrases",
         "jan-ec",
         Answers{kWrongPassphrase, kWrongPassphrase, kWrongPassphrase, kPassphrase},
         CryptoError::kWrongPin,
         "nieprawidłowe hasło do klucza prywatnego",
         3},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        // Left empty when answers is nullopt, so those cases run with no prompt registered at all.
        std::optional<ScriptedPrompt> prompt;
        if (failure.answers)
            prompt.emplace(*failure.answers);
        try {
            sign(failure.friendlyName);
            ADD_FAILURE() << "signed";
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.code(), failure.code) << error.message();
            EXPECT_NE(error.message().find(failure.messagePart), std::string::npos) << error.message();
            // No PIN or passphrase used by the tests may appear in the error message.
            for (const char* secret : {SoftHsmToken::kUserPin, kWrongPin, kPassphrase, kWrongPassphrase})
                EXPECT_EQ(error.message().find(secret), std::string::npos) << error.message();
        }
        // Counts requests even when signing threw, which shows how many times each failure path
        // asked.
        EXPECT_EQ(prompt ? prompt->requests.size() : 0u, failure.prompts);
    }
    // The wrong PINs left the token usable.
    ScriptedPrompt prompt({SoftHsmToken::kUserPin});
    EXPECT_TRUE(verifiesAgainstCertificate(listedCertificate("Piotr EC"), DigestAlgorithm::Sha256, sign("Piotr EC")));
}

TEST_F(KeyProviderTest, CancelledPromptGivesItsOwnMessageAlone)
{
    // No prompt is registered, so the signing is cancelled. MakeMessage must return only the
    // cancellation text, with nothing added.
    try {
        sign("Piotr RSA");
        FAIL() << "signed";
    } catch (const CryptoError&) {
        EXPECT_EQ(SigningException::MakeMessage(std::current_exception()),
                  "Operacja została anulowana przez użytkownika.");
    }
}

// Listing notes where a key is; when it is gone by the time of signing, the
// failure is the key provider's "no key".
TEST_F(KeyProviderTest, KeyThatDisappearedAfterListingIsNoKey)
{
    ScriptedPrompt prompt({SoftHsmToken::kUserPin, SoftHsmToken::kUserPin});
    const struct {
        const char* friendlyName;
        std::function<void()> removeKey;
    } cases[] = {
        {"jan-rsa", [&] { std::filesystem::remove(environment.folder() / "jan-rsa.key"); }},
        {"Piotr EC", [&] { environment.token().removePrivateKey("02"); }},
    };
    // The store was built in the constructor, so the certificate is still listed. Only its key
    // vanishes between listing and signing.
    for (const auto& [friendlyName, removeKey] : cases) {
        SCOPED_TRACE(friendlyName);
        removeKey();
        try {
            sign(friendlyName);
            ADD_FAILURE() << "signed";
        } catch (const CryptoError& error) {
            // A file key and a token key both report kBadKeyset when missing, and MakeMessage
            // turns that into the no-access message.
            EXPECT_EQ(error.code(), CryptoError::kBadKeyset) << error.message();
            EXPECT_NE(SigningException::MakeMessage(std::current_exception())
                          .find("Nie ma dostępu do kluczy wymaganych do wykonania podpisu"),
                      std::string::npos);
        }
    }
}

TEST_F(KeyProviderTest, KeyFileOfAnotherCertificateIsNoKey)
{
    // The file now holds a valid key of another certificate, so it is found but rejected as a
    // mismatch.
    environment.write("jan-rsa.key", signingCertificate("Ktoś Inny", KeyType::Rsa).privateKeyPem());
    try {
        sign("jan-rsa");
        FAIL() << "signed";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::kBadKeyset);
        EXPECT_NE(error.message().find("nie pasuje do certyfikatu"), std::string::npos) << error.message();
    }
}

TEST_F(KeyProviderTest, KeyFileThatHoldsNoKeyIsNoKey)
{
    // No prompt is registered, yet the code is kBadKeyset rather than a cancellation, so text that
    // is not a key is rejected without asking for a passphrase.
    environment.write("jan-rsa.key", "to nie jest klucz");
    try {
        sign("jan-rsa");
        FAIL() << "signed";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::kBadKeyset) << error.message();
    }
}

}  // namespace
}  // namespace sidrel

/*
 * These tests check CertificateStore, which lists certificates from a per-user folder of
 * certificate files followed by those on PKCS#11 tokens, reached through the modules named in
 * SIDREL_PKCS11_MODULES (by default the p11-kit proxy). StoreEnvironment supplies the folder and a
 * SoftHSM token, and the fixture fills both before each test. Every listing is flattened by
 * listed() into friendly name, thumbprint and key presence, and compared in order. Other tests
 * cover which store names and locations hold certificates, how the folder path is derived from
 * XDG_DATA_HOME and HOME, and how the module list is split.
 */
#include "crypto/CertificateStore.h"

#include "crypto/PinPrompt.h"
#include "support/ScopedEnvironment.h"
#include "support/StoreEnvironment.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sidrel {
namespace {

using test::KeyType;
using test::StoreEnvironment;
using test::TestCertificate;

const test::TestCa& testCa()
{
    // A function-local static, so one CA is created on first use and every certificate in the
    // process shares its issuer.
    static const test::TestCa ca("Sidrel Test CA");
    return ca;
}

// The subject carries a serialNumber attribute next to the common name.
TestCertificate signingCertificate(const std::string& name, const std::string& serialNumber, KeyType keyType)
{
    test::CertificateRequest request;
    request.subject = {{"C", "PL"}, {"CN", name}, {"serialNumber", serialNumber}};
    request.keyType = keyType;
    return testCa().issue(request);
}

// The three properties a listing is compared on; the defaulted == compares all of them.
struct Listed {
    std::string friendlyName;
    std::string thumbprint;
    bool hasKey;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& listed)
{
    return out << listed.friendlyName << (listed.hasKey ? " (key) " : " ") << listed.thumbprint;
}

// PrivateKeyExists is queried for every entry, so any PIN prompt during key detection would be
// counted by the first test.
std::vector<Listed> listed(const CertificateStore& store)
{
    std::vector<Listed> result;
    for (const Certificate& certificate : store.Certificates())
        result.push_back({certificate.FriendlyName(), certificate.Thumbprint(), certificate.PrivateKeyExists()});
    return result;
}

// A store with certificates in both places: in the folder a PEM certificate
// with its key, a DER one with an encrypted key, one without a key, one
// with an upper-case extension, and files that are no certificates; on the
// token an RSA and an EC certificate with their keys and one without.
class CertificateStoreTest : public ::testing::Test {
protected:
    // Only four folder entries are expected to list. An extension matches regardless of case, and
    // a key file with the same base name gives the certificate a key, even when that key is
    // encrypted. A corrupt PEM, an empty file, a .txt file holding a valid certificate, a lone key
    // and a directory with a certificate extension are all skipped.
    CertificateStoreTest()
    {
        environment.write("a-jan.crt", jan.certificatePem());
        environment.write("a-jan.key", jan.privateKeyPem());
        environment.write("b-anna.cer", anna.certificateDer());
        environment.write("b-anna.key", anna.privateKeyPem("hasło do klucza"));
        environment.write("c-bez-klucza.pem", withoutKey.certificatePem());
        environment.write("Z-wielkie.CER", upperCase.certificatePem());
        environment.write("d-uszkodzony.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
        environment.write("e-pusty.pem", "");
        environment.write("notatki.txt", jan.certificatePem());
        environment.write("f-sam-klucz.key", jan.privateKeyPem());
        std::filesystem::create_directory(environment.folder() / "katalog.crt");

        // Written out of CKA_ID order: the listing orders by it.
        environment.token().addCertificate(tokenEc, "Piotr EC", "02");
        // Each key shares its certificate's CKA_ID, which is how a token certificate is expected
        // to count as having a key.
        environment.token().addKey(tokenEc, "Piotr EC", "02");
        environment.token().addCertificate(tokenCa, "Centrum bez klucza", "03");
        environment.token().addCertificate(tokenRsa, "Piotr RSA", "01");
        environment.token().addKey(tokenRsa, "Piotr RSA", "01");
    }

    std::vector<Listed> softStore() const
    {
        // Ordered by file name, with "Z-wielkie" first because upper-case letters sort before
        // lower-case in byte order. The friendly name is the file name without its extension.
        return {{"Z-wielkie", upperCase.thumbprint(), false},
                {"a-jan", jan.thumbprint(), true},
                {"b-anna", anna.thumbprint(), true},
                {"c-bez-klucza", withoutKey.thumbprint(), false}};
    }

    std::vector<Listed> tokenStore() const
    {
        // Ordered by CKA_ID 01, 02, 03 although the objects were written as 02, 03, 01; names are
        // the token labels.
        return {{"Piotr RSA", tokenRsa.thumbprint(), true},
                {"Piotr EC", tokenEc.thumbprint(), true},
                {"Centrum bez klucza", tokenCa.thumbprint(), false}};
    }

    std::vector<Listed> wholeStore() const
    {
        // Folder entries come first, then the token's.
        std::vector<Listed> all = softStore();
        const std::vector<Listed> onToken = tokenStore();
        all.insert(all.end(), onToken.begin(), onToken.end());
        return all;
    }

    StoreEnvironment environment;
    TestCertificate jan = signingCertificate("Jan Kowalski", "PNOPL-80010112345", KeyType::Rsa);
    TestCertificate anna = signingCertificate("Anna Nowak", "PNOPL-85020254321", KeyType::Ec);
    TestCertificate withoutKey = signingCertificate("Ewa Bez Klucza", "PNOPL-90030398765", KeyType::Ec);
    TestCertificate upperCase = signingCertificate("Zenon Wielki", "PNOPL-70040411111", KeyType::Ec);
    TestCertificate tokenRsa = signingCertificate("Piotr Tokenowy", "PNOPL-75050522222", KeyType::Rsa);
    // Same subject as tokenRsa but a different key, so the two are told apart only by thumbprint.
    TestCertificate tokenEc = signingCertificate("Piotr Tokenowy", "PNOPL-75050522222", KeyType::Ec);
    TestCertificate tokenCa = signingCertificate("Centrum Testowe", "PNOPL-60060633333", KeyType::Ec);
};

TEST_F(CertificateStoreTest, ListsTheFolderThenTheTokensWithNamesAndKeysWithoutAskingForAPin)
{
    int prompts = 0;
    // The callback answers with the user PIN, so a prompt would not break the listing; only the
    // counter reveals it.
    PinPrompt::Registration prompt([&](const PinRequest&) {
        ++prompts;
        return std::optional<SecretText>(std::in_place, test::SoftHsmToken::kUserPin);
    });

    const CertificateStore store;

    EXPECT_EQ(listed(store), wholeStore());
    EXPECT_EQ(prompts, 0);
    // A default-constructed store is the personal store of the current user.
    EXPECT_EQ(store.Name(), "My");
    EXPECT_EQ(store.Location(), StoreLocation::CurrentUser);
}

TEST_F(CertificateStoreTest, ListsInTheSameOrderEveryTime)
{
    // A new store is built each time, so the order must come from sorting and not from one cached
    // scan.
    const std::vector<Listed> first = listed(CertificateStore());
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(listed(CertificateStore()), first);
}

TEST_F(CertificateStoreTest, ModuleListChoosesTheTokens)
{
    // Missing paths and non-module files are skipped, and empty entries are ignored. An empty
    // variable means no modules at all, unlike an unset one, which falls back to the proxy.
    const std::string token = test::SoftHsmToken::modulePath();
    const struct {
        std::string modules;
        std::vector<Listed> expected;
    } cases[] = {
        {"/nonexistent/module.so:" + token + ":/etc/hostname", wholeStore()},
        {":" + token + ":", wholeStore()},
        {"", softStore()},
        {"/nonexistent/module.so", softStore()},
    };
    for (const auto& [modules, expected] : cases) {
        SCOPED_TRACE(modules);
        const test::ScopedEnvironment configured("SIDREL_PKCS11_MODULES", modules);
        EXPECT_EQ(listed(CertificateStore()), expected);
    }
}

TEST_F(CertificateStoreTest, FolderThatCannotBeReadIsLeftOut)
{
    // Permission bits do not stop root, so the check would be meaningless there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a folder whatever its mode";
    std::filesystem::permissions(environment.folder(), std::filesystem::perms::none);
    const std::vector<Listed> withoutFolder = listed(CertificateStore());
    // Mode is restored before the check so that the environment can still remove the folder
    // afterwards.
    std::filesystem::permissions(environment.folder(), std::filesystem::perms::owner_all);

    EXPECT_EQ(withoutFolder, tokenStore());
}

TEST_F(CertificateStoreTest, MissingFolderIsLeftOut)
{
    // A missing folder leaves only the token entries and raises no error.
    std::filesystem::remove_all(environment.folder());
    EXPECT_EQ(listed(CertificateStore()), tokenStore());
}

TEST_F(CertificateStoreTest, OnlyThePersonalStoreOfTheCurrentUserHoldsCertificates)
{
    // The store name is matched without regard to case, while Name() returns it as given.
    EXPECT_EQ(listed(CertificateStore("my", StoreLocation::CurrentUser)), wholeStore());
    const struct {
        const char* name;
        StoreLocation location;
    } emptyStores[] = {
        {"My", StoreLocation::LocalMachine},
        {"Root", StoreLocation::CurrentUser},
        {"CA", StoreLocation::CurrentUser},
        {"", StoreLocation::CurrentUser},
    };
    for (const auto& [name, location] : emptyStores) {
        SCOPED_TRACE(name);
        const CertificateStore store(name, location);
        EXPECT_TRUE(store.Certificates().empty());
        EXPECT_EQ(store.Name(), name);
    }
}

TEST(CertificateStoreLocationTest, FolderFollowsXdgDataHomeElseTheHomeFolder)
{
    const test::TempDir home;
    const test::ScopedEnvironment homeVariable("HOME", home.path().string());
    // The fallback used when XDG_DATA_HOME is unset, empty or relative.
    const std::filesystem::path underHome = home / ".local/share/Tolmek/Certificates/My";
    const struct {
        std::optional<std::string> dataHome;
        std::filesystem::path expected;
    } cases[] = {
        {"/srv/dane", "/srv/dane/Tolmek/Certificates/My"},
        {std::nullopt, underHome},
        {"", underHome},
        {"wzgledna/sciezka", underHome},
    };
    for (const auto& [dataHome, expected] : cases) {
        SCOPED_TRACE(dataHome.value_or("(unset)"));
        const test::ScopedEnvironment variable("XDG_DATA_HOME", dataHome);
        // Only an absolute XDG_DATA_HOME is used as the base of the folder path.
        EXPECT_EQ(CertificateStore::softStoreFolder(), expected);
    }
}

TEST(CertificateStoreLocationTest, FolderUnderTheHomeFolderIsListed)
{
    const test::TempDir home;
    const test::ScopedEnvironment homeVariable("HOME", home.path().string());
    // With XDG_DATA_HOME unset and no modules, the folder under HOME is the only source.
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", std::nullopt);
    const test::ScopedEnvironment modules("SIDREL_PKCS11_MODULES", "");
    const TestCertificate certificate = signingCertificate("Jan Domowy", "PNOPL-80010154321", KeyType::Ec);
    home.write(".local/share/Tolmek/Certificates/My/jan.crt", certificate.certificatePem());

    const CertificateStore store;

    ASSERT_EQ(store.Certificates().size(), 1u);
    EXPECT_EQ(store.Certificates()[0].Thumbprint(), certificate.thumbprint());
    // No matching key file was written, so the single entry has no key.
    EXPECT_FALSE(store.Certificates()[0].PrivateKeyExists());
}

TEST(CertificateStoreModulesTest, ModuleListIsSplitAtColonsAndDefaultsToTheP11KitProxy)
{
    {
        const test::ScopedEnvironment modules("SIDREL_PKCS11_MODULES", std::nullopt);
        // Unset yields exactly one default, the p11-kit proxy.
        const std::vector<std::string> defaults = CertificateStore::pkcs11ModulePaths();
        ASSERT_EQ(defaults.size(), 1u);
        EXPECT_EQ(std::filesystem::path(defaults[0]).filename(), "p11-kit-proxy.so");
    }
    const test::ScopedEnvironment modules("SIDREL_PKCS11_MODULES", "/a/one.so::/b/two.so:");
    // Empty pieces from doubled or trailing colons are dropped.
    EXPECT_EQ(CertificateStore::pkcs11ModulePaths(), (std::vector<std::string>{"/a/one.so", "/b/two.so"}));
}

// Through p11-kit's proxy, which loads SoftHSM as p11-kit is configured to;
// SoftHSM reads the test token's configuration from SOFTHSM2_CONF.
TEST_F(CertificateStoreTest, DefaultModuleReachesTheTokensThroughP11Kit)
{
    // Unset, so the default proxy path is used.
    const test::ScopedEnvironment modules("SIDREL_PKCS11_MODULES", std::nullopt);
    const std::string proxy = CertificateStore::pkcs11ModulePaths().front();
    if (!std::filesystem::exists(proxy) || !std::filesystem::exists("/usr/share/p11-kit/modules/softhsm2.module"))
        GTEST_SKIP() << "p11-kit's proxy does not reach SoftHSM here";

    const std::vector<Listed> all = listed(CertificateStore());

    const std::vector<Listed> expected = wholeStore();
    // The proxy may reach other tokens configured on the host, so only the leading entries, the
    // folder followed by the test token, are compared.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<Listed>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

}  // namespace
}  // namespace sidrel

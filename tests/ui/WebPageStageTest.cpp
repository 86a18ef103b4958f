// The page model: every address entry, the matching rules and the hosts
// that tests and staging put in place of the real services.
#include "trustedprofile/WebPageStageExtension.h"

#include "base/Error.h"
#include "support/ScopedEnvironment.h"
#include "trustedprofile/ServiceAddresses.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::ui::TrustedProfile {
namespace {

struct Classification {
    std::string_view name;
    std::string_view address;
    WebPageStage stage;
};

void PrintTo(const Classification& test, std::ostream* out)
{
    *out << test.address;
}

QUrl url(std::string_view text)
{
    return QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

const WebPageStageExtension& realServices()
{
    static const WebPageStageExtension model(TrustedProfileHosts::defaults());
    return model;
}

class WebPageStageClassificationTest : public testing::TestWithParam<Classification> {};

TEST_P(WebPageStageClassificationTest, GivesTheKindOfTheAddress)
{
    const QUrl address = url(GetParam().address);
    EXPECT_EQ(enumName(realServices().GetWebPageStage(address)), enumName(GetParam().stage));
    // One kind at most: no address matches entries of two kinds.
    int matching = 0;
    for (const auto& member : enumMembers<WebPageStage>())
        matching += realServices().Compare(member.value, address) ? 1 : 0;
    EXPECT_EQ(matching, GetParam().stage == WebPageStage::Unknown ? 0 : 1);
}

using enum WebPageStage;

INSTANTIATE_TEST_SUITE_P(
    Entries, WebPageStageClassificationTest,
    testing::Values(
        Classification{"AboutBlank", "about:blank", AboutBlank},
        Classification{"SelectFile", "https://www.gov.pl/nforms/signer/signDocument", SelectFilePage},
        Classification{"UploadFile", "https://www.gov.pl/uslugi/signer/upload", UploadFilePage},
        Classification{"SendToSign", "https://www.gov.pl/uslugi/pages/pz/sign/send", SendToSignPage},
        Classification{"SingleSignOnEidProvider", "https://mojeid.pl/wb-frontend/SAML/SingleSignOnService",
                       SingleSignOnPage},
        Classification{"SingleSignOnAccount", "https://pz.gov.pl/dt/SingleSignOnService", SingleSignOnPage},
        Classification{"SingleSignOnLoginNode", "https://login.gov.pl/login/SingleSignOnService", SingleSignOnPage},
        Classification{"Login", "https://pz.gov.pl/dt/login/login", LoginPage},
        Classification{"PreviewFile", "https://pz.gov.pl/pz/pages/documentPreview", PreviewFilePage},
        Classification{"SignSuccess", "https://www.gov.pl/nforms/pages/pz/sign/success", SignSuccessPage},
        Classification{"DownloadFile", "https://www.gov.pl/uslugi/signer/download", DownloadFilePage},
        Classification{"PkoBankPolski", "https://www.ipko.pl/", ThridPartyLoginPage},
        Classification{"Inteligo", "https://inteligo.pl/secure/igo2", ThridPartyLoginPage},
        Classification{"Pekao", "https://www.pekao24.pl/logowanie", ThridPartyLoginPage},
        Classification{"Santander", "https://www.centrum24.pl/centrum24-web/login", ThridPartyLoginPage},
        Classification{"MBank", "https://online.mbank.pl/pl/Login", ThridPartyLoginPage},
        Classification{"Ing", "https://login.ingbank.pl/mojeing/app/", ThridPartyLoginPage},
        Classification{"Millennium", "https://www.bankmillennium.pl/osobiste2/Retail/Login/MulticodeRequest",
                       ThridPartyLoginPage},
        Classification{"CreditAgricole", "https://ca24.credit-agricole.pl/", ThridPartyLoginPage},
        Classification{"Alior", "https://system.aliorbank.pl/sign-in", ThridPartyLoginPage},
        Classification{"BnpParibas", "https://goonline.bnpparibas.pl/", ThridPartyLoginPage},
        Classification{"Envelo", "https://www.envelo.pl/logowanie", ThridPartyLoginPage},
        Classification{"EidCard", "https://edowod.gov.pl/", ThridPartyLoginPage},
        Classification{"Register", "https://pz.gov.pl/pz/register", TrustedProfileRegister},
        Classification{"RegisterMainPage", "https://pz.gov.pl/pz/registerMainPage", TrustedProfileRegister},
        Classification{"RegisterByXidp", "https://pz.gov.pl/pz/registerByXidp", TrustedProfileRegister},
        Classification{"RegisterByXidpOnLoginPages", "https://pz.gov.pl/dt/registerByXidp", TrustedProfileRegister},
        Classification{"LoginReminder", "https://pz.gov.pl/dt/loginReminder", TrustedProfileLoginRemainers},
        Classification{"PasswordReset", "https://pz.gov.pl/dt/passwordReset", TrustedProfilePasswordReset}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rules, WebPageStageClassificationTest,
    testing::Values(
        // What lies outside the compared components never prevents a match.
        Classification{"QueryAndFragment",
                       "https://www.gov.pl/nforms/signer/signDocument?documentId=12&lang=pl#podpis", SelectFilePage},
        Classification{"UserInformation", "https://jan:haslo@www.gov.pl/uslugi/signer/download", DownloadFilePage},
        Classification{"AboutBlankWithFragment", "about:blank#top", AboutBlank},
        Classification{"AnyPathOnAnEidOrigin", "https://online.mbank.pl/a/b/c?x=1", ThridPartyLoginPage},
        // Letter case, default ports and escapes of plain characters do not count.
        Classification{"Capitals", "HTTPS://WWW.GOV.PL/USLUGI/SIGNER/DOWNLOAD", DownloadFilePage},
        Classification{"ExplicitDefaultPort", "https://www.gov.pl:443/uslugi/signer/download", DownloadFilePage},
        Classification{"EscapedLetters", "https://www.gov.pl/uslugi/signer/%64%6F%77%6E%6C%6F%61%64", DownloadFilePage},
        Classification{"EscapedLettersInCapitals", "https://pz.gov.pl/DT/LOGIN/%4C%4F%47%49%4E", LoginPage},
        Classification{"CapitalsOnAnEidOrigin", "https://WWW.IPKO.PL:443/", ThridPartyLoginPage},
        // Everything else is another page.
        Classification{"SlashAppended", "https://www.gov.pl/uslugi/signer/download/", Unknown},
        Classification{"PlainHttp", "http://www.gov.pl/uslugi/signer/download", Unknown},
        Classification{"AnotherPort", "https://www.gov.pl:8443/uslugi/signer/download", Unknown},
        Classification{"EscapedSlash", "https://www.gov.pl/uslugi/signer%2Fdownload", Unknown},
        Classification{"PathPrefix", "https://www.gov.pl/uslugi/signer", Unknown},
        Classification{"PageOnAnotherKindOfHost", "https://pz.gov.pl/uslugi/signer/download", Unknown},
        Classification{"EidOriginOnAnotherPort", "https://www.ipko.pl:8443/", Unknown},
        Classification{"EidOriginSubDomain", "https://secure.www.ipko.pl/", Unknown},
        Classification{"EidOriginParentDomain", "https://ipko.pl/", Unknown},
        Classification{"EidOriginOverHttp", "http://www.ipko.pl/", Unknown},
        Classification{"ServiceHostRoot", "https://www.gov.pl/", Unknown},
        Classification{"AnotherSite", "https://www.example.com/nforms/signer/signDocument", Unknown},
        Classification{"AnotherAboutPage", "about:srcdoc", Unknown},
        Classification{"FileAddress", "file:///uslugi/signer/download", Unknown},
        Classification{"RelativeAddress", "/uslugi/signer/download", Unknown},
        Classification{"Empty", "", Unknown}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WebPageStageTest, EveryKindHasItsEntriesInDeclarationOrder)
{
    std::size_t entries = 0;
    for (const auto& member : enumMembers<WebPageStage>())
        entries += realServices().GetAttributes(member.value).size();
    // Every kind one entry, but three single-sign-on pages, twelve e-ID
    // login origins and four registration pages.
    EXPECT_EQ(entries, 14u + 2u + 11u + 3u);

    const auto unknown = realServices().GetAttributes(WebPageStage::Unknown);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_FALSE(unknown.front().Value);
    EXPECT_EQ(unknown.front().Compare, UriComponents::All);
    EXPECT_FALSE(unknown.front().matches(QUrl()));

    for (const StageUrlAttribute& origin : realServices().GetAttributes(WebPageStage::ThridPartyLoginPage))
        EXPECT_EQ(origin.Compare, UriComponents::Origin) << origin.Value->toString().toStdString();
    EXPECT_EQ(realServices().GetAttributes(WebPageStage::LoginPage).front().Compare, UriComponents::OriginAndPath);
    EXPECT_TRUE(realServices().GetAttributes(static_cast<WebPageStage>(14)).empty());
    EXPECT_TRUE(realServices().GetAttributes(static_cast<WebPageStage>(-1)).empty());
}

TEST(WebPageStageTest, UrlIsTheAddressOfAKindWithOneEntry)
{
    EXPECT_EQ(realServices().Url(WebPageStage::SelectFilePage).toString().toStdString(),
              "https://www.gov.pl/nforms/signer/signDocument");
    EXPECT_EQ(realServices().Url(WebPageStage::LoginPage).toString().toStdString(), "https://pz.gov.pl/dt/login/login");
    for (const WebPageStage severalOrNone : {WebPageStage::Unknown, WebPageStage::SingleSignOnPage,
                                             WebPageStage::ThridPartyLoginPage, WebPageStage::TrustedProfileRegister})
        EXPECT_THROW(realServices().Url(severalOrNone), InvalidOperationError) << enumName(severalOrNone);
}

TEST(WebPageStageTest, ComparesCharactersOutsideAsciiByUnicodeCaseFolding)
{
    TrustedProfileHosts hosts = TrustedProfileHosts::defaults();
    hosts.EidLoginOrigins = {"https://żółw.example"};
    const WebPageStageExtension model(hosts);
    EXPECT_EQ(model.GetWebPageStage(url("https://ŻÓŁW.example/")), WebPageStage::ThridPartyLoginPage);

    const auto samePath = [](std::string_view left, std::string_view right) {
        return sameComponents(url(left), url(right), UriComponents::Path);
    };
    EXPECT_TRUE(samePath("https://a/%C5%BC%C3%B3%C5%82w", "https://a/żółw"));
    EXPECT_TRUE(samePath("https://a/%C5%BB%C3%93%C5%81W", "https://a/żółw"));
    EXPECT_TRUE(samePath("https://a/%2f", "https://a/%2F"));
    EXPECT_FALSE(samePath("https://a/%2F", "https://a//"));
    // Escaped bytes that are no character equal only the same bytes.
    EXPECT_TRUE(samePath("https://a/%FF", "https://a/%ff"));
    EXPECT_FALSE(samePath("https://a/%FF", "https://a/%FE"));
    EXPECT_FALSE(samePath("https://a/%FF", "https://a/\xEF\xBF\xBD"));
}

// Test origins carry ports: their entries compare them.
TEST(WebPageStageTest, HostsWithPortsCompareThem)
{
    TrustedProfileHosts hosts;
    hosts.ServiceHost = "https://127.0.0.1:8443";
    hosts.AccountHost = "https://localhost:8444";
    hosts.LoginNodeHost = "https://login.test:8445";
    hosts.EidProviderHost = "https://eid.test";
    hosts.EidLoginOrigins = {"https://bank.test:9443", "https://poczta.test"};
    const WebPageStageExtension model(hosts);

    EXPECT_EQ(model.GetWebPageStage(url("https://127.0.0.1:8443/uslugi/signer/download")), DownloadFilePage);
    EXPECT_EQ(model.GetWebPageStage(url("https://127.0.0.1/uslugi/signer/download")), Unknown);
    EXPECT_EQ(model.GetWebPageStage(url("https://127.0.0.1:8444/uslugi/signer/download")), Unknown);
    EXPECT_EQ(model.GetWebPageStage(url("https://localhost:8444/dt/login/login")), LoginPage);
    EXPECT_EQ(model.GetWebPageStage(url("https://login.test:8445/login/SingleSignOnService")), SingleSignOnPage);
    EXPECT_EQ(model.GetWebPageStage(url("https://eid.test:443/wb-frontend/SAML/SingleSignOnService")),
              SingleSignOnPage);
    EXPECT_EQ(model.GetWebPageStage(url("https://bank.test:9443/login")), ThridPartyLoginPage);
    EXPECT_EQ(model.GetWebPageStage(url("https://bank.test/login")), Unknown);
    EXPECT_EQ(model.GetWebPageStage(url("https://poczta.test/")), ThridPartyLoginPage);
    EXPECT_EQ(model.GetWebPageStage(url("https://www.gov.pl/uslugi/signer/download")), Unknown);
    EXPECT_EQ(model.Url(SelectFilePage).toString().toStdString(), "https://127.0.0.1:8443/nforms/signer/signDocument");
    EXPECT_EQ(model.GetAttributes(ThridPartyLoginPage).size(), 2u);
}

// Each kind of host follows its own variable; the service host follows the
// service client's.
class TrustedProfileHostsTest : public testing::Test {
protected:
    static constexpr HostKind kKinds[] = {HostKind::ServiceHost, HostKind::AccountHost, HostKind::LoginNodeHost,
                                          HostKind::EidProviderHost, HostKind::EidLoginOrigins};

    TrustedProfileHostsTest()
    {
        for (const HostKind kind : kKinds)
            set(kind, std::nullopt);
    }

    void set(HostKind kind, const std::optional<std::string>& value)
    {
        environment_.push_back(
            std::make_unique<test::ScopedEnvironment>(std::string(TrustedProfileHosts::environmentVariable(kind)), value));
    }

private:
    std::vector<std::unique_ptr<test::ScopedEnvironment>> environment_;
};

TEST_F(TrustedProfileHostsTest, RealServicesWithoutOverrides)
{
    set(HostKind::AccountHost, "");
    const TrustedProfileHosts hosts = TrustedProfileHosts::fromEnvironment();
    const TrustedProfileHosts real = TrustedProfileHosts::defaults();
    EXPECT_EQ(hosts.ServiceHost, "https://www.gov.pl");
    EXPECT_EQ(hosts.ServiceHost, real.ServiceHost);
    EXPECT_EQ(hosts.AccountHost, real.AccountHost);
    EXPECT_EQ(hosts.LoginNodeHost, real.LoginNodeHost);
    EXPECT_EQ(hosts.EidProviderHost, real.EidProviderHost);
    EXPECT_EQ(hosts.EidLoginOrigins, real.EidLoginOrigins);
    EXPECT_EQ(real.EidLoginOrigins.size(), 12u);
}

TEST_F(TrustedProfileHostsTest, OverridesReplaceTheirKindOnly)
{
    set(HostKind::ServiceHost, "https://127.0.0.1:8443/");
    set(HostKind::LoginNodeHost, "https://login.test:8445");
    set(HostKind::EidLoginOrigins, " https://bank.test:9443,https://poczta.test  https://eid.test, ");
    const TrustedProfileHosts hosts = TrustedProfileHosts::fromEnvironment();
    EXPECT_EQ(hosts.ServiceHost, "https://127.0.0.1:8443");
    EXPECT_EQ(hosts.AccountHost, TrustedProfileHosts::defaults().AccountHost);
    EXPECT_EQ(hosts.LoginNodeHost, "https://login.test:8445");
    EXPECT_EQ(hosts.EidProviderHost, TrustedProfileHosts::defaults().EidProviderHost);
    EXPECT_EQ(hosts.EidLoginOrigins,
              (std::vector<std::string>{"https://bank.test:9443", "https://poczta.test", "https://eid.test"}));

    // The page the dialog opens first is on the host the client uploads to.
    const WebPageStageExtension model = WebPageStageExtension::fromEnvironment();
    EXPECT_EQ(model.Url(WebPageStage::SelectFilePage).toString().toStdString(),
              sidrel::TrustedProfile::ServiceAddresses::fromEnvironment().origin + "/nforms/signer/signDocument");
    EXPECT_EQ(model.GetWebPageStage(url("https://poczta.test/zaloguj")), WebPageStage::ThridPartyLoginPage);
}

TEST_F(TrustedProfileHostsTest, RefusesAnOverrideThatIsNoHttpsOrigin)
{
    for (const HostKind kind : kKinds) {
        for (const char* wrong : {"http://host.test", "https://host.test/path", "https://host.test?a=1",
                                  "https://user@host.test", "https://host.test#top", "host.test", "https://"}) {
            set(kind, wrong);
            EXPECT_THROW(TrustedProfileHosts::fromEnvironment(), UriFormatError)
                << TrustedProfileHosts::environmentVariable(kind) << "=" << wrong;
            EXPECT_THROW(WebPageStageExtension::fromEnvironment(), UriFormatError);
            set(kind, std::nullopt);
        }
    }
    set(HostKind::AccountHost, "https://a.test https://b.test");
    EXPECT_THROW(TrustedProfileHosts::fromEnvironment(), UriFormatError);
    set(HostKind::AccountHost, std::nullopt);
    set(HostKind::EidLoginOrigins, " , ");
    EXPECT_THROW(TrustedProfileHosts::fromEnvironment(), UriFormatError);
    set(HostKind::EidLoginOrigins, "https://bank.test http://poczta.test");
    EXPECT_THROW(TrustedProfileHosts::fromEnvironment(), UriFormatError);
}

}  // namespace
}  // namespace sidrel::ui::TrustedProfile

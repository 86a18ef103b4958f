/*
 * Classifies a browser address into a WebPageStage. A static table of rows, each a path on a host
 * kind or a fixed address, is expanded with a TrustedProfileHosts into concrete StageUrlAttribute
 * entries. The constructor builds one entry list per enumerator, indexed by the enumerator's
 * value. GetWebPageStage tries the stages in the enum table's order, returns the first stage with
 * a matching entry, and falls back to Unknown. Url gives the address of a stage only when it has
 * exactly one real entry.
 */
#include "trustedprofile/WebPageStageExtension.h"

#include "base/Error.h"

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::ui::TrustedProfile {
namespace {

// One address entry: a path on a kind of host, a whole fixed address (no
// host kind), or the empty entry (neither).
struct EntryRow {
    WebPageStage stage;
    std::optional<HostKind> host;
    std::string_view pathOrAddress;
    UriComponents compare;
};

using enum WebPageStage;
using enum HostKind;
constexpr UriComponents kPage = UriComponents::OriginAndPath;

// Every entry, in the order of declaration of the kinds.
constexpr EntryRow kEntries[] = {
    {AboutBlank, std::nullopt, "about:blank", kPage},
    {Unknown, std::nullopt, "", UriComponents::All},
    {SelectFilePage, ServiceHost, "/nforms/signer/signDocument", kPage},
    {UploadFilePage, ServiceHost, "/uslugi/signer/upload", kPage},
    {SendToSignPage, ServiceHost, "/uslugi/pages/pz/sign/send", kPage},
    {SingleSignOnPage, EidProviderHost, "/wb-frontend/SAML/SingleSignOnService", kPage},
    {SingleSignOnPage, AccountHost, "/dt/SingleSignOnService", kPage},
    {SingleSignOnPage, LoginNodeHost, "/login/SingleSignOnService", kPage},
    {LoginPage, AccountHost, "/dt/login/login", kPage},
    {PreviewFilePage, AccountHost, "/pz/pages/documentPreview", kPage},
    {SignSuccessPage, ServiceHost, "/nforms/pages/pz/sign/success", kPage},
    {DownloadFilePage, ServiceHost, "/uslugi/signer/download", kPage},
    // Any page of each e-ID login origin: one entry per origin.
    {ThridPartyLoginPage, EidLoginOrigins, "", UriComponents::Origin},
    {TrustedProfileRegister, AccountHost, "/pz/register", kPage},
    {TrustedProfileRegister, AccountHost, "/pz/registerMainPage", kPage},
    {TrustedProfileRegister, AccountHost, "/pz/registerByXidp", kPage},
    {TrustedProfileRegister, AccountHost, "/dt/registerByXidp", kPage},
    {TrustedProfileLoginRemainers, AccountHost, "/dt/loginReminder", kPage},
    {TrustedProfilePasswordReset, AccountHost, "/dt/passwordReset", kPage},
};

// Rows of each stage must stay together, in declaration order, so the table reads in
// classification order. The static_assert makes a misplaced row a compile error.
constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 1; i < std::size(kEntries); ++i)
        if (kEntries[i].stage < kEntries[i - 1].stage)
            return false;
    return true;
}
static_assert(inDeclarationOrder());

}  // namespace

WebPageStageExtension::WebPageStageExtension(const TrustedProfileHosts& hosts)
    : hosts_(hosts), entries_(enumMembers<WebPageStage>().size())
{
    for (const EntryRow& row : kEntries) {
        // at() throws std::out_of_range if a row's stage is beyond the number of lists, which is
        // sized from the enum table.
        auto& entries = entries_.at(static_cast<std::size_t>(row.stage));
        // A fixed address such as about:blank is parsed as it stands; the StageUrlAttribute
        // constructor throws UriFormatError if it is not absolute.
        if (!row.host) {
            // Unknown's row produces the empty entry, which never matches, so Unknown is only ever
            // returned as the fallback.
            if (row.pathOrAddress.empty())
                entries.emplace_back();
            else
                entries.emplace_back(row.pathOrAddress, row.compare);
            continue;
        }
        // Each origin of the row's host kind gets its own entry, the origin joined with the path,
        // for example the service origin followed by "/uslugi/signer/upload". EidLoginOrigins,
        // with an empty path, gives one origin-only entry per configured origin.
        for (const std::string& origin : hosts_.origins(*row.host))
            entries.emplace_back(origin + std::string(row.pathOrAddress), row.compare);
    }
}

WebPageStageExtension WebPageStageExtension::fromEnvironment()
{
    return WebPageStageExtension(TrustedProfileHosts::fromEnvironment());
}

WebPageStage WebPageStageExtension::GetWebPageStage(const QUrl& address) const
{
    // The first match wins, so an address matched by entries of two stages is classified as the
    // earlier stage.
    for (const auto& member : enumMembers<WebPageStage>())
        if (Compare(member.value, address))
            return member.value;
    return WebPageStage::Unknown;
}

bool WebPageStageExtension::Compare(WebPageStage member, const QUrl& address) const
{
    for (const StageUrlAttribute& entry : GetAttributes(member))
        if (entry.matches(address))
            return true;
    return false;
}

QUrl WebPageStageExtension::Url(WebPageStage member) const
{
    const auto entries = GetAttributes(member);
    // A stage with several entries, such as SingleSignOnPage with its three, or with only the
    // empty entry, like Unknown, has no single address.
    if (entries.size() != 1 || !entries.front().Value)
        throw InvalidOperationError("Rodzaj strony " + enumNameOrNumber(member) + " nie ma jednego adresu.");
    return *entries.front().Value;
}

std::span<const StageUrlAttribute> WebPageStageExtension::GetAttributes(WebPageStage member) const
{
    const auto index = static_cast<std::size_t>(member);
    // Values cast from integers outside the enum get no entries, so Compare is false for them and
    // Url throws.
    if (member < WebPageStage::AboutBlank || index >= entries_.size())
        return {};
    return entries_[index];
}

}  // namespace sidrel::ui::TrustedProfile

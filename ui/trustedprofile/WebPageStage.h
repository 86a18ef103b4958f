#pragma once

#include "base/EnumTable.h"

#include <cstdint>

namespace sidrel::ui::TrustedProfile {

// The kinds of page the Trusted Profile dialog tells apart. The order of
// declaration is the order of classification: an address belongs to the
// first kind one of whose address entries it matches.
enum class WebPageStage : std::int32_t {
    AboutBlank = 0,
    Unknown = 1,
    SelectFilePage = 2,
    UploadFilePage = 3,
    SendToSignPage = 4,
    SingleSignOnPage = 5,
    LoginPage = 6,
    PreviewFilePage = 7,
    SignSuccessPage = 8,
    DownloadFilePage = 9,
    ThridPartyLoginPage = 10,
    TrustedProfileRegister = 11,
    TrustedProfileLoginRemainers = 12,
    TrustedProfilePasswordReset = 13,
};

}  // namespace sidrel::ui::TrustedProfile

namespace sidrel {

template <>
struct EnumTable<ui::TrustedProfile::WebPageStage> {
    using E = ui::TrustedProfile::WebPageStage;
    static constexpr EnumMember<E> members[] = {
        {E::AboutBlank, "AboutBlank"},
        {E::Unknown, "Unknown"},
        {E::SelectFilePage, "SelectFilePage"},
        {E::UploadFilePage, "UploadFilePage"},
        {E::SendToSignPage, "SendToSignPage"},
        {E::SingleSignOnPage, "SingleSignOnPage"},
        {E::LoginPage, "LoginPage"},
        {E::PreviewFilePage, "PreviewFilePage"},
        {E::SignSuccessPage, "SignSuccessPage"},
        {E::DownloadFilePage, "DownloadFilePage"},
        {E::ThridPartyLoginPage, "ThridPartyLoginPage"},
        {E::TrustedProfileRegister, "TrustedProfileRegister"},
        {E::TrustedProfileLoginRemainers, "TrustedProfileLoginRemainers"},
        {E::TrustedProfilePasswordReset, "TrustedProfilePasswordReset"},
    };
};

}  // namespace sidrel

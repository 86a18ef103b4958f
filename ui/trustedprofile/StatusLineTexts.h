#pragma once

#include "browser/WebErrorStatus.h"
#include "trustedprofile/WebPageStage.h"

#include <QString>
#include <QUrl>

namespace sidrel::ui::TrustedProfile {

// The Trusted Profile dialog's status line after a completed navigation to
// a page of kind `page`; for an Unknown page it is the full address the
// browser shows (`source`).
QString pageStatusText(WebPageStage page, const QUrl& source);

// The status line after a failed navigation.
QString errorStatusText(WebErrorStatus status);

}  // namespace sidrel::ui::TrustedProfile

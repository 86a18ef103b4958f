#pragma once

#include "base/Visibility.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace sidrel {

// A culture's short date pattern as Sidrel writes dates, the way the host's
// systems do: a lone day or month field (d, M, or L for a month standing
// alone) gets its second digit, and a two-digit year becomes `fullYear`
// ("y" in an ICU pattern, "yyyy" in a Qt format). Polish "d.MM.y" becomes
// "dd.MM.y". Text between apostrophes stays as it is. The letters mean the
// same in ICU patterns and in Qt formats.
SIDREL_CXX_API std::u16string shortDatePattern(std::u16string_view pattern, std::u16string_view fullYear);

// ICU's short date pattern of `locale` so widened; empty when ICU has none.
icu::UnicodeString shortDatePattern(const icu::Locale& locale);

}  // namespace sidrel

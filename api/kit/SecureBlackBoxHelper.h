#pragma once

#include "base/Visibility.h"

namespace sidrel {

// One-time start-up of the PDF layer, run before every reading of a
// document. The layer (qpdf for reading, OpenSSL for CMS, libxml2) needs
// nothing from it but the parser's global set-up; the flag records that it
// ran and is never cleared.
class SIDREL_CXX_API SecureBlackBoxHelper {
public:
    static void InitializeSigning();
    static bool SigningInitialized() noexcept;
};

}  // namespace sidrel

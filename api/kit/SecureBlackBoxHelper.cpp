#include "kit/SecureBlackBoxHelper.h"

#include <libxml/parser.h>

namespace sidrel {
namespace {

bool signingInitialized = false;

}  // namespace

void SecureBlackBoxHelper::InitializeSigning()
{
    if (signingInitialized)
        return;
    // libxml2's globals are set up once, before any parser runs.
    xmlInitParser();
    signingInitialized = true;
}

bool SecureBlackBoxHelper::SigningInitialized() noexcept
{
    return signingInitialized;
}

}  // namespace sidrel

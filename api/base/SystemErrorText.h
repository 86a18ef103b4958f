#pragma once

#include "base/Visibility.h"

#include <string>

namespace sidrel {

// What an errno value means, in Polish for the errors a user can meet with
// files and folders, else the system's own text (which follows the
// process's C locale, as the host left it). No final period.
SIDREL_CXX_API std::string systemErrorText(int error);

}  // namespace sidrel

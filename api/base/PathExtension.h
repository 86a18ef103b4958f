#pragma once

#include "base/Visibility.h"

#include <string_view>

namespace sidrel::PathExtension {

// True when both names denote one file. Relative names are taken from the
// current directory. When both files exist, they are one file when they
// have the same device and inode (so hard links and symbolic links to a
// file count as that file); otherwise the absolute, lexically normal paths
// are compared, with symbolic links of the existing folders on the way
// resolved. Letter case counts, as it does in Linux file names. An empty
// name denotes no file. Problems reading the file system only make it fall
// back to the path comparison.
SIDREL_CXX_API bool Compare(std::string_view first, std::string_view second);

}  // namespace sidrel::PathExtension

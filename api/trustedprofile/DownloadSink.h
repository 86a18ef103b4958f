#pragma once

#include "base/Visibility.h"

#include <cstddef>

namespace sidrel::TrustedProfile {

// Where the service client writes the signed document: the signing core's
// output. The client calls reset() before the first piece of a download
// and again when a download breaks off or is refused, write() with each
// piece as it arrives, checkWhole() once the download has ended, and
// markKept() once the whole document is in.
class SIDREL_CXX_API DownloadSink {
public:
    virtual ~DownloadSink() = default;

    // Drops everything written so far.
    virtual void reset() = 0;
    virtual void write(const char* data, std::size_t size) = 0;
    // Throws HttpError when what was written is not a whole document: the
    // transfer ended well, but the service sent only part of one.
    virtual void checkWhole() = 0;
    // The output holds a complete document and must outlive the signing.
    virtual void markKept() = 0;
};

}  // namespace sidrel::TrustedProfile

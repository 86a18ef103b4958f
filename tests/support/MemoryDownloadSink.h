#pragma once

#include "base/Error.h"
#include "trustedprofile/DownloadSink.h"

#include <algorithm>
#include <optional>
#include <string>

namespace sidrel::test {

// An output in memory that remembers whether it was marked as kept.
class MemoryDownloadSink : public TrustedProfile::DownloadSink {
public:
    void reset() override
    {
        content.clear();
        ++resets;
    }
    void write(const char* data, std::size_t size) override
    {
        content.append(data, size);
        largest = std::max(largest, content.size());
    }
    void checkWhole() override
    {
        checked = content;
        if (!refusal.empty())
            throw HttpError(refusal);
    }
    void markKept() override { kept = true; }

    std::string content;
    int resets = 0;
    // The most it ever held.
    std::size_t largest = 0;
    // What it held when it was checked.
    std::optional<std::string> checked;
    // When set, checkWhole() refuses the document with this text.
    std::string refusal;
    bool kept = false;
};

}  // namespace sidrel::test

#pragma once

#include "signing/SignerCoreBase.h"

#include <memory>
#include <utility>

namespace sidrel::ui {

// Disposes of a signing core before deleting it, so that an output file no
// signing completed does not outlive a dialog whose construction failed
// after its core was made. A failure of that disposal is dropped: whoever
// wants to hear of it disposes of the core first.
struct SignerCoreDisposal {
    void operator()(SignerCoreBase* core) const noexcept
    {
        try {
            core->Dispose();
        } catch (...) {
        }
        std::default_delete<SignerCoreBase>()(core);
    }
};

// The signing core a dialog owns.
template <class Core>
using OwnedSignerCore = std::unique_ptr<Core, SignerCoreDisposal>;

template <class Core, class... Arguments>
OwnedSignerCore<Core> makeSignerCore(Arguments&&... arguments)
{
    return OwnedSignerCore<Core>(std::make_unique<Core>(std::forward<Arguments>(arguments)...).release());
}

}  // namespace sidrel::ui

/*
 * Built on the first call of instance(); the language makes that happen only once.
 */
#include "native/ProcessState.h"

namespace sidrel {

ProcessState& ProcessState::instance()
{
    static ProcessState state;
    return state;
}

}  // namespace sidrel

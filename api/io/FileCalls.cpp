#include "io/FileCalls.h"

#include <atomic>
#include <unistd.h>

namespace sidrel {
namespace {

constexpr FileCalls kSystem{::write, ::fsync, ::close};

constinit std::atomic<const FileCalls*> inForce{&kSystem};

}  // namespace

FileCalls FileCalls::system() noexcept
{
    return kSystem;
}

const FileCalls& FileCalls::current() noexcept
{
    return *inForce.load();
}

FileCalls::Override::Override(const FileCalls& calls) : previous_(inForce.load()), calls_(calls)
{
    inForce.store(&calls_);
}

FileCalls::Override::~Override()
{
    inForce.store(previous_);
}

}  // namespace sidrel

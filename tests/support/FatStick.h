#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sidrel::test {

// A FAT file system, as on a USB stick, mounted through FUSE (fusefat) in a
// folder while the object lives. FAT keeps no Unix modes or owners, and
// cannot make unnamed files.
class FatStick {
public:
    // Why no stick can be mounted on this machine; empty when one can.
    static std::string whyUnusable();

    // Makes an image of `size` bytes in `folder` and mounts it at
    // `folder`/pendrive; a missing program or a failed mount is a
    // std::runtime_error.
    explicit FatStick(const std::filesystem::path& folder, std::uintmax_t size = 16 * 1024 * 1024);
    // Unmounts; the image stays in `folder`.
    ~FatStick();
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    // Where the stick is mounted.
    const std::filesystem::path& path() const noexcept { return mountPoint_; }

private:
    std::filesystem::path mountPoint_;
};

}  // namespace sidrel::test

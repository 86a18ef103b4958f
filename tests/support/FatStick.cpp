/*
 * Creates an empty image file, formats it with mkfs.vfat, mounts it with fusefat and unmounts it
 * on destruction. A failing external program becomes a std::runtime_error that names the package
 * providing it. whyUnusable checks only that /dev/fuse can be opened for reading and writing.
 */
#include "support/FatStick.h"

#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace sidrel::test {
namespace {

namespace fs = std::filesystem;

// mkfs.vfat lives in the administrator's folders, which a user's PATH may
// lack.
std::string program(const std::string& name)
{
    // Returns the first executable copy in /usr/sbin or /sbin; otherwise it returns the bare name,
    // which runProcess then searches in PATH.
    for (const char* folder : {"/usr/sbin/", "/sbin/"})
        if (::access((folder + name).c_str(), X_OK) == 0)
            return folder + name;
    return name;
}

void run(const std::vector<std::string>& arguments, const char* package)
{
    const ProcessResult result = runProcess(arguments);
    if (result.exitCode != 0)
        throw std::runtime_error(arguments[0] + " failed (package " + package + "): " + result.output);
}

// A mounted folder lies on a different device from its parent. A stat failure on either counts as
// not mounted.
bool isMountPoint(const fs::path& path)
{
    struct stat inside {};
    struct stat above {};
    return ::stat(path.c_str(), &inside) == 0 && ::stat(path.parent_path().c_str(), &above) == 0 &&
           inside.st_dev != above.st_dev;
}

}  // namespace

std::string FatStick::whyUnusable()
{
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return std::string("FUSE is not usable here: /dev/fuse: ") + std::strerror(errno);
    ::close(fuse);
    return {};
}

FatStick::FatStick(const fs::path& folder, std::uintmax_t size) : mountPoint_(folder / "pendrive")
{
    const fs::path image = folder / "pendrive.img";
    // Creates or truncates the image to zero bytes. resize_file then extends it with zeros to
    // size, 16 MiB by default.
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, size);
    run({program("mkfs.vfat"), image.string()}, "dosfstools");
    fs::create_directory(mountPoint_);
    run({"fusefat", "-o", "rw+", image.string(), mountPoint_.string()}, "fusefat");
    // The zero exit status of fusefat is not relied on alone; the device comparison confirms the
    // mount.
    if (!isMountPoint(mountPoint_))
        throw std::runtime_error("fusefat left " + mountPoint_.string() + " unmounted");
}

FatStick::~FatStick()
{
    // Lazily when busy: the folder is removed with the test's own. Root
    // needs no fusermount, which only fuse (not fuse3) installs.
    if (::geteuid() == 0) {
        // When the plain unmount fails, for example because files are still open, MNT_DETACH
        // detaches the mount lazily.
        if (::umount2(mountPoint_.c_str(), 0) != 0)
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
    } else if (runProcess({"fusermount", "-u", mountPoint_.string()}).exitCode != 0) {
        // -z is the lazy form for the non-root case, used only after a normal unmount fails.
        runProcess({"fusermount", "-u", "-z", mountPoint_.string()});
    }
}

}  // namespace sidrel::test

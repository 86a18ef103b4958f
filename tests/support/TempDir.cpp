#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace sidrel::test {
namespace {

// The folders of this process still in use. A death test's child ends
// with exit(), which runs no destructor of the test's objects: the folders
// it made are removed at exit instead. A child made by fork() inherits the
// list but removes only what it made itself.
struct LiveFolders {
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, pid_t>> folders;

    static LiveFolders& instance()
    {
        // Never destroyed: other objects may end after the exit handlers.
        static LiveFolders* const live = [] {
            auto* made = new LiveFolders;
            std::atexit([] { instance().removeOwn(); });
            return made;
        }();
        return *live;
    }

    void add(const std::filesystem::path& folder)
    {
        const std::lock_guard lock(mutex);
        folders.emplace_back(folder, ::getpid());
    }

    void forget(const std::filesystem::path& folder)
    {
        const std::lock_guard lock(mutex);
        std::erase_if(folders, [&](const auto& entry) { return entry.first == folder; });
    }

    void removeOwn()
    {
        const std::lock_guard lock(mutex);
        for (const auto& [folder, owner] : folders) {
            std::error_code ignored;
            if (owner == ::getpid())
                std::filesystem::remove_all(folder, ignored);
        }
        folders.clear();
    }
};

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sidrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    LiveFolders::instance().add(path_);
}

TempDir::~TempDir()
{
    LiveFolders::instance().forget(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view content) const
{
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace sidrel::test

#include "native/HostMemory.h"

#include "base/CodePage.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace sidrel::hostmemory {
namespace {

// Both heaps are malloc; each block carries the heap it came from, so that
// freeing with the wrong function is caught instead of corrupting memory.
constexpr std::uint32_t kTaskTag = 0x5441534B;   // "TASK"
constexpr std::uint32_t kLocalTag = 0x4C4F434C;  // "LOCL"
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size, std::uint32_t tag, bool zeroed) noexcept
{
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    void* raw = zeroed ? std::calloc(1, size + kHeader) : std::malloc(size + kHeader);
    if (!raw)
        return nullptr;
    std::memcpy(raw, &tag, sizeof tag);
    return static_cast<char*>(raw) + kHeader;
}

void release(void* block, std::uint32_t tag) noexcept
{
    if (!block)
        return;
    void* raw = static_cast<char*>(block) - kHeader;
    std::uint32_t actual = 0;
    std::memcpy(&actual, raw, sizeof actual);
    if (actual != tag)
        std::abort();  // a block of the other heap, or not ours at all
    const std::uint32_t freed = 0;
    std::memcpy(raw, &freed, sizeof freed);
    std::free(raw);
}

}  // namespace

void* taskAlloc(std::size_t size) noexcept
{
    return allocate(size, kTaskTag, false);
}

void taskFree(void* block) noexcept
{
    release(block, kTaskTag);
}

void* localAlloc(std::size_t size, bool zeroed) noexcept
{
    return allocate(size, kLocalTag, zeroed);
}

void localFree(void* block) noexcept
{
    release(block, kLocalTag);
}

char* ansiString(std::string_view utf8) noexcept
{
    try {
        const std::string ansi = CodePage::ansi().fromUtf8(utf8);
        auto* block = static_cast<char*>(taskAlloc(ansi.size() + 1));
        if (block) {
            std::memcpy(block, ansi.data(), ansi.size());
            block[ansi.size()] = '\0';
        }
        return block;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::string> fromAnsi(const char* text)
{
    if (!text)
        return std::nullopt;
    return CodePage::ansi().toUtf8(text);
}

}  // namespace sidrel::hostmemory

/*
 * Damages an SQLite store file in place for tests, always writing through the existing path rather
 * than removing the file. One function replaces all content with repeated text lines. The other
 * reads the page size from the header, fills every byte after the first page with a fixed byte and
 * adds one to the header's file change counter. Both throw std::runtime_error when the stream
 * fails.
 */
#include "DamagedStore.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace sidrel::test {
namespace {

// Offsets of the database header.
constexpr std::streamoff kPageSizeOffset = 16;
constexpr std::streamoff kChangeCounterOffset = 24;

// Reads `count` bytes as an unsigned number, most significant first; e.g. bytes 0x10 0x00 give
// 4096. More than 4 bytes would overflow.
std::uint32_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

}  // namespace

void overwriteWithOtherBytes(const std::filesystem::path& store)
{
    std::string text;
    for (int line = 0; line < 300; ++line)
        text += "To nie jest baza danych rejestru.\n";
    // trunc empties the existing file instead of replacing it, so the inode stays.
    std::ofstream out(store, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot overwrite " + store.string());
}

void damagePagesAfterTheFirst(const std::filesystem::path& store)
{
    std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
    // 28 bytes cover both fields read here: the 2-byte page size at 16 and the 4-byte change
    // counter at 24.
    unsigned char header[28] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint32_t pageSizeField = bigEndian(header + kPageSizeOffset, 2);
    // Two bytes cannot hold 65536, so the header stores 1 for it; e.g. field 1 gives 65536, field
    // 4096 gives 4096.
    const std::uintmax_t pageSize = pageSizeField == 1 ? 65'536 : pageSizeField;
    const std::uintmax_t size = std::filesystem::file_size(store);
    // A failed read, a page size under 512, or a file shorter than two pages (8192 bytes for
    // 4096-byte pages) leaves no later page to damage.
    if (!file || pageSize < 512 || size < 2 * pageSize)
        throw std::runtime_error(store.string() + " has no page after the first");
    file.seekp(static_cast<std::streamoff>(pageSize));
    // Writes exactly size - pageSize bytes, so the file length is unchanged and only the first
    // page keeps its bytes.
    file << std::string(static_cast<std::size_t>(size - pageSize), '\x5A');
    // Wraps to 0 past 2^32 - 1.
    const std::uint32_t counter = bigEndian(header + kChangeCounterOffset, 4) + 1;
    const char moved[4] = {static_cast<char>(counter >> 24), static_cast<char>(counter >> 16),
                           static_cast<char>(counter >> 8), static_cast<char>(counter)};
    file.seekp(kChangeCounterOffset);
    file.write(moved, sizeof moved);
    if (!file)
        throw std::runtime_error("cannot damage " + store.string());
}

}  // namespace sidrel::test

#include "registry/SqliteHeader.h"

#include <algorithm>
#include <array>

namespace sidrel::ui::sqlite {
namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero, 16 bytes
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kSchemaFormatOffset = 44;

// The highest of each that this SQLite knows: 2 is the write-ahead log.
constexpr int kKnownFileFormatVersion = 2;
constexpr int kKnownSchemaFormat = 4;

}  // namespace

bool Header::unreadable() const noexcept
{
    return readVersion > kKnownFileFormatVersion || schemaFormat > kKnownSchemaFormat;
}

bool Header::unwritable() const noexcept
{
    return writeVersion > kKnownFileFormatVersion;
}

std::optional<Header> Header::of(sqlite3* connection)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    std::array<unsigned char, kHeaderSize> bytes{};
    if (file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK)
        return std::nullopt;
    Header header;
    header.sqlite = std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin(), [](char magic, unsigned char byte) {
        return static_cast<unsigned char>(magic) == byte;
    });
    header.writeVersion = bytes[kWriteVersionOffset];
    header.readVersion = bytes[kReadVersionOffset];
    // A four-byte number, of which SQLite reads the lowest byte only.
    header.schemaFormat = bytes[kSchemaFormatOffset + 3];
    return header;
}

}  // namespace sidrel::ui::sqlite

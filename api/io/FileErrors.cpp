/*
 * Turns an errno from opening or creating a file into the platform's exception, with the quoted
 * path in the message.
 */
#include "io/FileErrors.h"

#include "base/Error.h"
#include "base/SystemErrorText.h"

#include <cerrno>

namespace sidrel {

void throwOpenError(int error, const std::string& path, bool creating)
{
    const std::string quoted = "'" + path + "'";
    switch (error) {
    // When creating, the file itself need not exist, so ENOENT means a folder on the way is
    // missing.
    case ENOENT:
        if (creating)
            throw IoError("Nie znaleziono części ścieżki " + quoted + ".");
        throw FileNotFoundError("Nie znaleziono pliku " + quoted + ".");
    case ENOTDIR:
        throw IoError("Nie znaleziono części ścieżki " + quoted + ".");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        throw IoError("Brak dostępu do ścieżki " + quoted + ".");
    default:
        throw IoError("Nie można otworzyć " + quoted + ": " + systemErrorText(error) + ".");
    }
}

}  // namespace sidrel

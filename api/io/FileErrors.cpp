#include "io/FileErrors.h"

#include "base/Error.h"

#include <cerrno>
#include <cstring>

namespace sidrel {

void throwOpenError(int error, const std::string& path, bool creating)
{
    const std::string quoted = "'" + path + "'";
    switch (error) {
    case ENOENT:
        if (creating)
            throw IoError("Could not find a part of the path " + quoted + ".");
        throw FileNotFoundError("Could not find file " + quoted + ".");
    case ENOTDIR:
        throw IoError("Could not find a part of the path " + quoted + ".");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        throw IoError("Access to the path " + quoted + " is denied.");
    default:
        throw IoError(std::string(std::strerror(error)) + " : " + quoted);
    }
}

}  // namespace sidrel

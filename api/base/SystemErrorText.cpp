/*
 * Maps file-related errno values to fixed Polish texts and leaves every other value to strerror.
 */
#include "base/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace sidrel {

std::string systemErrorText(int error)
{
    switch (error) {
    case ENOENT: return "nie ma takiego pliku ani folderu";
    case ENOTDIR: return "część ścieżki nie jest folderem";
    case EISDIR: return "to jest folder";
    case EEXIST: return "taki plik już istnieje";
    // Both permission errors get the one text about missing permissions.
    case EACCES:
    case EPERM: return "brak uprawnień";
    case EROFS: return "system plików jest tylko do odczytu";
    case ENOSPC: return "brak miejsca na dysku";
    case EDQUOT: return "przekroczono przydział miejsca na dysku";
    case ENAMETOOLONG: return "nazwa jest zbyt długa";
    case ELOOP: return "zbyt wiele dowiązań symbolicznych w ścieżce";
    // The per-process and system-wide limits on open files share one text.
    case EMFILE:
    case ENFILE: return "otwarto zbyt wiele plików";
    case EBUSY: return "plik jest w użyciu";
    case EIO: return "błąd wejścia-wyjścia";
    default: return std::strerror(error);
    }
}

}  // namespace sidrel

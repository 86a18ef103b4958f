#pragma once

#include "base/Error.h"
#include "base/Visibility.h"

namespace sidrel::ui {

// A registry operation that failed: the database cannot be opened or
// written, the key was deleted, or a write through a read-only key.
class SIDREL_CXX_API RegistryError : public Error {
public:
    using Error::Error;
};

// SQLite reports the database as malformed, or as no database at all.
class SIDREL_CXX_API RegistryDamagedError : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// SQLite refuses to write a database file that its path no longer names:
// another program moved, deleted or replaced it.
class SIDREL_CXX_API RegistryMovedError : public RegistryError {
public:
    using RegistryError::RegistryError;
};

}  // namespace sidrel::ui

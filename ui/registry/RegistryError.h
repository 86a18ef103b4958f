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

// The file that the connection holds is no longer the hive's store:
// another program moved, deleted or replaced it (SQLite refuses to write a
// file that its path no longer names), or emptied it (its tables are gone).
class SIDREL_CXX_API RegistryStoreLostError : public RegistryError {
public:
    using RegistryError::RegistryError;
};

}  // namespace sidrel::ui

#pragma once

#include "registry/RegistryKey.h"
#include "registry/Sqlite.h"

#include <memory>

namespace sidrel::ui {

// Makes the operations that follow, on any key of one hive, a single
// transaction until commit(): another process sees all of them or none,
// and a failure (or a missing commit) undoes them all. Write takes the
// hive's write lock at once, so a read-modify-write cannot interleave with
// another process's; Read sees one consistent state. Transactions nest (an
// inner one is a savepoint), but a Write must not be opened inside a Read.
class RegistryTransaction {
public:
    using Mode = sqlite::Transaction::Mode;

    RegistryTransaction(const RegistryKey& key, Mode mode);

    void commit() { transaction_.commit(); }

private:
    std::shared_ptr<RegistryHive> hive_;
    sqlite::Transaction transaction_;
};

}  // namespace sidrel::ui

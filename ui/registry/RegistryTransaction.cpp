/*
 * Holds the key's hive by shared pointer so its connection outlives the transaction.
 */
#include "registry/RegistryTransaction.h"

#include "registry/RegistryHive.h"

namespace sidrel::ui {

RegistryTransaction::RegistryTransaction(const RegistryKey& key, Mode mode)
    : hive_(key.hive()), transaction_(hive_->connection(), mode)
{
}

}  // namespace sidrel::ui

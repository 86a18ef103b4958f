/*
 * Stores a list of records as numbered subkeys of one key. Each subkey is named by a ten-digit,
 * zero-padded decimal number, and the `NextRecord` value holds the next number. Each store
 * operation wraps several key calls in one `RegistryTransaction`, inside the hive's `recovering`.
 * While a transaction is open, the key calls' own `recovering` leaves a damaged-file failure to
 * this outer call, which retries the whole operation. `nextNumber` takes the larger of the highest
 * existing record number plus one and the counter.
 */
#include "registry/RegistryRecordStore.h"

#include "registry/RegistryHive.h"
#include "registry/RegistryTransaction.h"

#include <algorithm>
#include <charconv>

namespace sidrel::ui {
namespace {

constexpr std::size_t kNameDigits = 10;

// The ten-digit name of a record number, so that name order is number
// order.
std::string recordName(std::uint64_t number)
{
    // 24 characters hold any `uint64_t`, which has at most 20 digits. For example, 42 becomes
    // "0000000042".
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    std::string name(digits, end);
    if (name.size() < kNameDigits)
        name.insert(0, kNameDigits - name.size(), '0');
    return name;
}

// The number a record name stands for; 0 for a name of another kind.
std::uint64_t recordNumber(const std::string& name)
{
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // Only a name made entirely of digits counts. For example, "0000000042" gives 42, while "abc"
    // or a number too large for 64 bits gives 0, and 0 + 1 never raises `next` above its start of
    // 1.
    return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

RegistryRecordStore::RegistryRecordStore(RegistryKey key) : key_(std::move(key))
{
}

void RegistryRecordStore::forEach(const Reader& read) const
{
    key_.hive()->recovering([&] {
        RegistryTransaction transaction(key_, RegistryTransaction::Mode::Read);
        for (const std::string& name : key_.GetSubKeyNames())
            if (const auto recordKey = key_.OpenSubKey(name))
                read(name, *recordKey);
        transaction.commit();
    });
}

std::uint64_t RegistryRecordStore::nextNumber() const
{
    // Past every record there is, whatever the counter says (a key edited
    // by hand or copied from elsewhere).
    std::uint64_t next = 1;
    for (const std::string& name : key_.GetSubKeyNames())
        next = std::max(next, recordNumber(name) + 1);
    const auto counter = key_.GetValue(kNextRecordValueName);
    // For example, records 0000000003 and 0000000007 with `NextRecord` 5 give 8; with `NextRecord`
    // 12 they give 12. A counter of another kind is ignored.
    if (counter && counter->kind() == RegistryValueKind::QWord)
        next = std::max(next, counter->asQWord());
    return next;
}

std::string RegistryRecordStore::add(const Writer& write) const
{
    return key_.hive()->recovering([&] {
        RegistryTransaction transaction(key_, RegistryTransaction::Mode::Write);
        // The number is chosen inside the write transaction, so two processes cannot hand out the
        // same number.
        const std::uint64_t number = nextNumber();
        std::string name = recordName(number);
        write(key_.CreateSubKey(name));
        // The counter moves past the number just used, so a number whose record was later deleted
        // is not handed out again.
        key_.SetValue(kNextRecordValueName, RegistryValue::qword(number + 1));
        transaction.commit();
        return name;
    });
}

void RegistryRecordStore::save(const std::string& name, const Writer& write) const
{
    key_.hive()->recovering([&] {
        RegistryTransaction transaction(key_, RegistryTransaction::Mode::Write);
        write(key_.CreateSubKey(name));
        transaction.commit();
    });
}

void RegistryRecordStore::remove(const std::string& name) const
{
    // A single key call, with its own transaction and recovery; an already missing record is
    // ignored.
    key_.DeleteSubKeyTree(name, false);
}

}  // namespace sidrel::ui

#pragma once

#include "base/Visibility.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace sidrel::schemes {

class RecordClass;

// Base of every record class of the parameter tree and of the metrics texts.
// A record's members are described once, by its RecordClass; reading,
// writing, comparing and property paths all go through that description.
class SIDREL_CXX_API Record {
public:
    virtual ~Record() = default;
    virtual const RecordClass& recordClass() const = 0;
    virtual std::unique_ptr<Record> clone() const = 0;

protected:
    Record() = default;
    Record(const Record&) = default;
    Record& operator=(const Record&) = default;
};

// Implements the two virtual members for a concrete class T that derives
// (directly or through Base) from Record. T provides `static const
// RecordClass& describe()`.
template <class T, class Base = Record>
class RecordOf : public Base {
public:
    const RecordClass& recordClass() const override { return T::describe(); }
    std::unique_ptr<Record> clone() const override
    {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// An optional child record, owned by value: copying the owner copies the
// child. The child may be of a class derived from T.
template <class T>
class Child {
public:
    Child() = default;
    Child(std::nullptr_t) {}
    explicit Child(std::unique_ptr<T> record) : record_(std::move(record)) {}
    Child(const Child& other) : record_(copyOf(other.record_)) {}
    Child& operator=(const Child& other)
    {
        if (this != &other)
            record_ = copyOf(other.record_);
        return *this;
    }
    Child(Child&&) noexcept = default;
    Child& operator=(Child&&) noexcept = default;

    // Replaces the child with a new record of class U (T by default).
    template <class U = T, class... Args>
    U& emplace(Args&&... args)
    {
        auto record = std::make_unique<U>(std::forward<Args>(args)...);
        U& result = *record;
        record_ = std::move(record);
        return result;
    }
    void reset(std::unique_ptr<T> record = nullptr) noexcept { record_ = std::move(record); }

    T* get() const noexcept { return record_.get(); }
    T* operator->() const noexcept { return record_.get(); }
    T& operator*() const noexcept { return *record_; }
    explicit operator bool() const noexcept { return record_ != nullptr; }

private:
    static std::unique_ptr<T> copyOf(const std::unique_ptr<T>& record)
    {
        if (!record)
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(record->clone().release()));
    }

    std::unique_ptr<T> record_;
};

}  // namespace sidrel::schemes

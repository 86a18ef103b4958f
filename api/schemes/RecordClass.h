#pragma once

#include "base/Visibility.h"
#include "schemes/Record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel::schemes {

class XmlRecordReader;
class XmlRecordWriter;
class RecordClass;

// The value type under which a property path reaches a member.
enum class PathValueType { Text, Integer, Boolean };

// One member of a record class: how it is written to and read from XML,
// compared, and reached by property paths.
class SIDREL_CXX_API MemberDescriptor {
public:
    explicit MemberDescriptor(std::string name) : name_(std::move(name)) {}
    virtual ~MemberDescriptor() = default;
    MemberDescriptor(const MemberDescriptor&) = delete;
    MemberDescriptor& operator=(const MemberDescriptor&) = delete;

    const std::string& name() const noexcept { return name_; }

    // --- XML form
    // Whether an element of this local name belongs to the member.
    virtual bool answersTo(std::string_view localName) const { return localName == name_; }
    // Every element adds an entry, instead of only the first one counting.
    virtual bool repeatable() const { return false; }
    // Writes the member's element(s) when its omission rule lets it.
    virtual void write(const Record& owner, XmlRecordWriter& out) const = 0;
    // Reads the element the reader stands on and leaves the reader on the
    // element's last node.
    virtual void read(Record& owner, XmlRecordReader& in) const = 0;

    // --- Comparison of two records of one class
    virtual bool equal(const Record& a, const Record& b) const = 0;

    // --- Property paths
    // The value type of a simple member, or none for records and lists.
    virtual std::optional<PathValueType> valueType() const { return std::nullopt; }
    virtual bool isRecord() const { return false; }
    // List members are addressed by [index].
    virtual bool isList() const { return false; }
    virtual std::size_t count(const Record&) const { return 0; }
    // The child record at `index` (0 for a single child); null when absent.
    virtual Record* child(Record&, std::size_t /*index*/) const { return nullptr; }
    // The classes a child of this member may have (declared first).
    virtual std::vector<const RecordClass*> childClasses() const { return {}; }

    // Value access for simple members and for entries of value lists.
    virtual std::optional<std::string> getText(const Record&, std::size_t) const;
    virtual void setText(Record&, std::size_t, std::optional<std::string>) const;
    virtual std::int32_t getInteger(const Record&, std::size_t) const;
    virtual void setInteger(Record&, std::size_t, std::int32_t) const;
    virtual bool getBoolean(const Record&, std::size_t) const;
    virtual void setBoolean(Record&, std::size_t, bool) const;

private:
    std::string name_;
};

// The description of one record class: its members in XML order.
class SIDREL_CXX_API RecordClass {
public:
    using Factory = std::function<std::unique_ptr<Record>()>;

    RecordClass(std::string name, Factory factory, std::vector<std::unique_ptr<MemberDescriptor>> members);
    ~RecordClass();
    RecordClass(const RecordClass&) = delete;
    RecordClass& operator=(const RecordClass&) = delete;

    // The class name, as xsi:type and choice elements name it.
    const std::string& name() const noexcept { return name_; }
    std::unique_ptr<Record> create() const { return factory_(); }
    std::span<const std::unique_ptr<MemberDescriptor>> members() const noexcept { return members_; }

    // The member that reads an element of this local name, or null.
    const MemberDescriptor* memberForElement(std::string_view localName) const;
    // The member of this name (flags included), or null.
    const MemberDescriptor* member(std::string_view name) const;

private:
    std::string name_;
    Factory factory_;
    std::vector<std::unique_ptr<MemberDescriptor>> members_;
};

// Two records are equal when they are of one class and every member is.
SIDREL_CXX_API bool equalRecords(const Record* a, const Record* b);

}  // namespace sidrel::schemes

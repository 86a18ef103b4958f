/*
 * Gives member descriptors default value accessors that reject every call, looks members up by
 * element name or by name, and compares two records member by member through their shared class
 * description.
 */
#include "schemes/RecordClass.h"

#include "base/Error.h"

namespace sidrel::schemes {
namespace {

[[noreturn]] void notOfType(const MemberDescriptor& member, const char* type)
{
    throw InvalidOperationError("Element " + member.name() + " nie ma wartości typu " + type + ".");
}

}  // namespace

// A descriptor that does not override an accessor throws InvalidOperationError naming itself and
// the requested type, so asking a member for the wrong kind of value fails.
std::optional<std::string> MemberDescriptor::getText(const Record&, std::size_t) const
{
    notOfType(*this, "text");
}

void MemberDescriptor::setText(Record&, std::size_t, std::optional<std::string>) const
{
    notOfType(*this, "text");
}

std::int32_t MemberDescriptor::getInteger(const Record&, std::size_t) const
{
    notOfType(*this, "integer");
}

void MemberDescriptor::setInteger(Record&, std::size_t, std::int32_t) const
{
    notOfType(*this, "integer");
}

bool MemberDescriptor::getBoolean(const Record&, std::size_t) const
{
    notOfType(*this, "boolean");
}

void MemberDescriptor::setBoolean(Record&, std::size_t, bool) const
{
    notOfType(*this, "boolean");
}

RecordClass::RecordClass(std::string name, Factory factory, std::vector<std::unique_ptr<MemberDescriptor>> members)
    : name_(std::move(name)), factory_(std::move(factory)), members_(std::move(members))
{
}

RecordClass::~RecordClass() = default;

// Returns the first member, in declaration order, whose answersTo accepts the name; a member may
// answer to more than one name.
const MemberDescriptor* RecordClass::memberForElement(std::string_view localName) const
{
    for (const auto& member : members_)
        if (member->answersTo(localName))
            return member.get();
    return nullptr;
}

const MemberDescriptor* RecordClass::member(std::string_view name) const
{
    for (const auto& member : members_)
        if (member->name() == name)
            return member.get();
    return nullptr;
}

// Two nulls are equal and one null alone is not. Classes are compared by address, which holds
// because each describe() returns one static, non-copyable RecordClass.
bool equalRecords(const Record* a, const Record* b)
{
    if (!a || !b)
        return a == b;
    const RecordClass& recordClass = a->recordClass();
    if (&recordClass != &b->recordClass())
        return false;
    for (const auto& member : recordClass.members())
        if (!member->equal(*a, *b))
            return false;
    return true;
}

}  // namespace sidrel::schemes

/*
 * Implements property-path access to records. A path such as "A.B[2].C" is split into segments and
 * walked from the root record through child and list members by their descriptors. It must end at
 * a value member whose path type matches the requested one. Setting returns false, and getting
 * returns std::nullopt, 0 or false, when the path passes through an absent child or reaches an
 * index past a list's end. Malformed paths, unknown names and type mismatches throw ArgumentError,
 * and listing collects the paths of every path-typed value in the present records.
 */
#include "schemes/ObjectExtensions.h"

#include "base/Error.h"

#include <charconv>

namespace sidrel::schemes {
namespace {

struct Segment {
    std::string_view name;
    std::optional<std::size_t> index;
};

// Every path error is an ArgumentError quoting the whole path, followed by the reason.
[[noreturn]] void badPath(std::string_view path, const std::string& why)
{
    throw ArgumentError("Ścieżka parametru \"" + std::string(path) + "\" " + why);
}

// Example: "A.B[2].C" gives {A}, {B, index 2} and {C}. A segment may carry one index, given in
// digits only and closed by ']' as its last character; an empty name, as in "A..B" or "[1]", is
// rejected.
std::vector<Segment> parsePath(std::string_view path)
{
    std::vector<Segment> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        Segment segment;
        if (const std::size_t bracket = part.find('['); bracket != std::string_view::npos) {
            // For "B[" the length wraps to npos, so digits is empty and the path is rejected; for
            // "B[x]" from_chars fails.
            const std::string_view digits = part.substr(bracket + 1, part.size() - bracket - 2);
            std::size_t index = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (part.back() != ']' || digits.empty() || error != std::errc() || end != digits.data() + digits.size())
                badPath(path, "ma błędny indeks listy.");
            segment.index = index;
            part = part.substr(0, bracket);
        }
        if (part.empty())
            badPath(path, "jest błędna.");
        segment.name = part;
        segments.push_back(segment);
        if (dot == std::string_view::npos)
            return segments;
        start = dot + 1;
    }
}

// Names the requested type in the message for a path that ends at a member of another type.
const char* typeName(PathValueType type)
{
    switch (type) {
    case PathValueType::Text: return "tekstowego";
    case PathValueType::Integer: return "liczbowego";
    case PathValueType::Boolean: return "logicznego";
    }
    return "";
}

// The member a path ends at, and the record that holds it (null when the
// path passes through an absent record or past the end of a list).
struct Target {
    Record* owner = nullptr;
    const MemberDescriptor* member = nullptr;
    std::optional<std::size_t> index;
};

// Used once the walk has left the present records. A member may belong to any candidate class,
// such as a choice's alternatives or a child's derived classes, and the first class that has it
// wins.
const MemberDescriptor* findMember(const std::vector<const RecordClass*>& classes, std::string_view name)
{
    for (const RecordClass* recordClass : classes)
        if (const MemberDescriptor* member = recordClass->member(name))
            return member;
    return nullptr;
}

// Tracks both the current record and its candidate classes. Once current is null the walk goes on
// by classes alone, so the rest of the path is still checked for names, indexes and type.
Target resolve(Record& root, std::string_view path, PathValueType type)
{
    const std::vector<Segment> segments = parsePath(path);
    Record* current = &root;
    std::vector<const RecordClass*> classes{&root.recordClass()};
    for (std::size_t i = 0;; ++i) {
        const Segment& segment = segments[i];
        const MemberDescriptor* member =
            current ? current->recordClass().member(segment.name) : findMember(classes, segment.name);
        if (!member)
            badPath(path, "wskazuje nieistniejący element (" + std::string(segment.name) + ").");
        // An index is required on list members and forbidden on all others.
        if (member->isList() != segment.index.has_value())
            badPath(path, member->isList() ? "wymaga indeksu listy po " + member->name() + "."
                                           : "podaje indeks po " + member->name() + ", który nie jest listą.");
        const bool last = i + 1 == segments.size();
        if (last) {
            // Members without a path type never match, so doubles and bytes are unreachable.
            if (member->valueType() != type)
                badPath(path, "nie wskazuje parametru " + std::string(typeName(type)) + ".");
            Target target{current, member, segment.index};
            // An index at or past count() marks the target absent, so get returns a default and
            // set returns false rather than growing the list.
            if (current && segment.index && *segment.index >= member->count(*current))
                target.owner = nullptr;
            return target;
        }
        if (!member->isRecord())
            badPath(path, "prowadzi przez " + member->name() + ", który nie jest rekordem.");
        classes = member->childClasses();
        // An absent child or an out-of-range record-list index yields null here; value_or(0)
        // serves single children, which ignore the index.
        current = current ? member->child(*current, segment.index.value_or(0)) : nullptr;
    }
}

// Recurses only into children and entries that exist, so absent records give no paths. Members
// without a path type are skipped, and type, when given, keeps only matching members.
void listPaths(const Record& record, const std::string& prefix, const std::optional<PathValueType>& type,
               std::vector<std::string>& paths)
{
    auto& mutableRecord = const_cast<Record&>(record);  // child() is shared by readers and writers
    for (const auto& member : record.recordClass().members()) {
        const std::string name = prefix + member->name();
        if (member->isRecord()) {
            if (member->isList()) {
                for (std::size_t i = 0, n = member->count(record); i < n; ++i)
                    listPaths(*member->child(mutableRecord, i), name + "[" + std::to_string(i) + "].", type, paths);
            } else if (const Record* child = member->child(mutableRecord, 0)) {
                listPaths(*child, name + ".", type, paths);
            }
            continue;
        }
        const auto valueType = member->valueType();
        if (!valueType || (type && *type != *valueType))
            continue;
        if (member->isList()) {
            for (std::size_t i = 0, n = member->count(record); i < n; ++i)
                paths.push_back(name + "[" + std::to_string(i) + "]");
        } else {
            paths.push_back(name);
        }
    }
}

// Relies on PathValue holding text, integer and boolean in that order, matching the get_if
// branches in SetPropertyValueByPath.
PathValueType typeOf(const PathValue& value)
{
    switch (value.index()) {
    case 0: return PathValueType::Text;
    case 1: return PathValueType::Integer;
    default: return PathValueType::Boolean;
    }
}

}  // namespace

bool ObjectExtensions::SetPropertyValueByPath(Record& root, std::string_view path, PathValue value)
{
    // The value's own type picks the required member type.
    const Target target = resolve(root, path, typeOf(value));
    // A set on an absent target changes nothing and returns false. The member's setter may still
    // throw, e.g. for an enumeration number that is not a member.
    if (!target.owner)
        return false;
    const std::size_t index = target.index.value_or(0);
    if (auto* text = std::get_if<std::optional<std::string>>(&value))
        target.member->setText(*target.owner, index, std::move(*text));
    else if (const auto* integer = std::get_if<std::int32_t>(&value))
        target.member->setInteger(*target.owner, index, *integer);
    else
        target.member->setBoolean(*target.owner, index, std::get<bool>(value));
    return true;
}

PathValue ObjectExtensions::GetPropertyValueByPath(const Record& root, std::string_view path, PathValueType type)
{
    // The const_cast lets Get share resolve() with Set; only getters are called on the result.
    const Target target = resolve(const_cast<Record&>(root), path, type);
    const std::size_t index = target.index.value_or(0);
    switch (type) {
    case PathValueType::Text:
        return target.owner ? target.member->getText(*target.owner, index) : std::nullopt;
    case PathValueType::Integer:
        return target.owner ? target.member->getInteger(*target.owner, index) : 0;
    case PathValueType::Boolean:
        break;
    }
    return target.owner ? target.member->getBoolean(*target.owner, index) : false;
}

// Paths come in member order, depth first, with list indexes spelled out, e.g. "Items[0].Name".
std::vector<std::string> ObjectExtensions::GetPropertiesPath(const Record& root, std::optional<PathValueType> type)
{
    std::vector<std::string> paths;
    listPaths(root, "", type, paths);
    return paths;
}

}  // namespace sidrel::schemes

/*
 * Defines the member descriptors a RecordClass is made of, and the builder that lists them. Each
 * descriptor reaches one field of its owner through a pointer to member and does three jobs:
 * writing the field's element, reading it back, and comparing the field between two records. Its
 * path accessors (valueType, the get and set pairs, child, count, childClasses) let
 * ObjectExtensions reach fields by name. Simple values take their text form from a Form struct
 * picked by the builder method, and lists take each entry's form from an Entry struct.
 * RecordClassBuilder reads default values from one default-made T, so T must be
 * default-constructible.
 */
#pragma once

#include "base/Base64.h"
#include "base/EnumTable.h"
#include "base/Error.h"
#include "schemes/RecordClass.h"
#include "schemes/XmlRecordReader.h"
#include "schemes/XmlRecordWriter.h"
#include "schemes/XmlValueForms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The kinds of member a record class is described with. Each kind knows its
// XML form, its comparison and how property paths reach it; the record
// classes only list their members (see RecordClassBuilder).
namespace sidrel::schemes {

// When a member's element is left out of the written document.
enum class Omit {
    Never,          // always written
    WhenDefault,    // left out while the value equals the class's construction value
    WhenAbsent,     // left out while the value is absent
    UnlessFlagged,  // written only while its `...Specified` flag is set
};

namespace members {

// Unchecked downcast: a descriptor must only be given records of Owner, or of a class derived from
// Owner.
template <class Owner>
Owner& as(Record& record)
{
    return static_cast<Owner&>(record);
}

template <class Owner>
const Owner& as(const Record& record)
{
    return static_cast<const Owner&>(record);
}

// A simple value member: Value Owner::*, written as the text of one element.
// Form supplies the text form: `static std::string format(const Value&)`
// and `static std::optional<Value> parse(std::string_view)`.
template <class Owner, class Value, class Form>
class SimpleMember : public MemberDescriptor {
public:
    // defaultValue is the field's value in the builder's prototype and is consulted only under
    // Omit::WhenDefault; when flag is non-null, read() also sets it.
    SimpleMember(std::string name, Value Owner::*member, Omit omit, Value defaultValue, bool Owner::*flag)
        : MemberDescriptor(std::move(name)), member_(member), omit_(omit), default_(std::move(defaultValue)),
          flag_(flag)
    {
    }

    void write(const Record& owner, XmlRecordWriter& out) const override
    {
        const Owner& o = as<Owner>(owner);
        const Value& value = o.*member_;
        // This check compiles only for optional-typed fields such as text and bytes.
        // Omit::WhenAbsent has no branch of its own and relies on it, so a non-optional field
        // under WhenAbsent is always written.
        if constexpr (requires { value.has_value(); }) {
            if (!value.has_value())
                return;  // an absent value has no element, whatever the rule
        }
        // Example: a boolean under the default rule whose prototype value is false is left out
        // while false and written as "true" once set.
        if (omit_ == Omit::WhenDefault && Form::same(value, default_))
            return;
        // The flagged... builder methods pair this rule with their flag; the other builder methods
        // pass a null flag.
        if (omit_ == Omit::UnlessFlagged && !(o.*flag_))
            return;
        // Forms whose text never needs escaping (numbers, booleans, base64, enum names) use
        // plainValueElement; text goes through valueElement.
        if constexpr (Form::kPlainText)
            out.plainValueElement(name(), Form::format(value));
        else
            out.valueElement(name(), Form::format(value));
    }

    // On a bad text, failValue gets a message naming the form's type, e.g. "The string 'x' is not
    // a valid Int32 value.". A good read stores the value and, for a flagged member, sets the
    // flag, so a value read from XML is written out again.
    void read(Record& owner, XmlRecordReader& in) const override
    {
        const std::string text = in.readText();
        auto value = Form::parse(text);
        if (!value)
            in.failValue("The string '" + text + "' is not a valid " + Form::typeName() + " value.");
        Owner& o = as<Owner>(owner);
        o.*member_ = std::move(*value);
        if (flag_)
            o.*flag_ = true;
    }

    // Uses the form's own equality, so two NaN doubles count as equal.
    bool equal(const Record& a, const Record& b) const override
    {
        return Form::same(as<Owner>(a).*member_, as<Owner>(b).*member_);
    }

    // Null for forms no path can reach: doubles, bytes, numeric enumerations, and integers other
    // than std::int32_t. Path resolution rejects such members, and path listing skips them.
    std::optional<PathValueType> valueType() const override { return Form::pathType(); }

    // The index is ignored for a single value; forms without kPathInteger fall back to
    // MemberDescriptor's behaviour.
    std::int32_t getInteger(const Record& owner, std::size_t index) const override
    {
        if constexpr (Form::kPathInteger)
            return Form::toInteger(as<Owner>(owner).*member_);
        else
            return MemberDescriptor::getInteger(owner, index);
    }
    // fromInteger fails only for an enumeration given a number that is not a member. The
    // ArgumentError then lists every member name with its number.
    void setInteger(Record& owner, std::size_t index, std::int32_t value) const override
    {
        if constexpr (Form::kPathInteger) {
            auto converted = Form::fromInteger(value);
            if (!converted)
                throw ArgumentError("The value " + std::to_string(value) + " is not a value of " + name() + " (" +
                                    Form::valueList() + ").");
            as<Owner>(owner).*member_ = std::move(*converted);
        } else
            MemberDescriptor::setInteger(owner, index, value);
    }
    // Only bool fields answer boolean get and set; any other value type defers to
    // MemberDescriptor.
    bool getBoolean(const Record& owner, std::size_t index) const override
    {
        if constexpr (std::is_same_v<Value, bool>)
            return as<Owner>(owner).*member_;
        else
            return MemberDescriptor::getBoolean(owner, index);
    }
    void setBoolean(Record& owner, std::size_t index, bool value) const override
    {
        if constexpr (std::is_same_v<Value, bool>)
            as<Owner>(owner).*member_ = value;
        else
            MemberDescriptor::setBoolean(owner, index, value);
    }
    // Only std::optional<std::string> fields answer text access. An absent value reads back as
    // std::nullopt, and setting std::nullopt makes the field absent, so it is no longer written.
    std::optional<std::string> getText(const Record& owner, std::size_t index) const override
    {
        if constexpr (std::is_same_v<Value, std::optional<std::string>>)
            return as<Owner>(owner).*member_;
        else
            return MemberDescriptor::getText(owner, index);
    }
    void setText(Record& owner, std::size_t index, std::optional<std::string> value) const override
    {
        if constexpr (std::is_same_v<Value, std::optional<std::string>>)
            as<Owner>(owner).*member_ = std::move(value);
        else
            MemberDescriptor::setText(owner, index, std::move(value));
    }

private:
    Value Owner::*member_;
    Omit omit_;
    // Copied from the prototype at build time; the reference value for Omit::WhenDefault.
    Value default_;
    // Null unless the member was built by a flagged... builder method or given a flag.
    bool Owner::*flag_;
};

// A text that is absent or present (possibly empty).
struct TextForm {
    // Escaped on write because the text can hold any characters.
    static constexpr bool kPlainText = false;
    using Value = std::optional<std::string>;
    static constexpr bool kPathInteger = false;
    static std::string typeName() { return "String"; }
    static std::optional<PathValueType> pathType() { return PathValueType::Text; }
    static bool same(const Value& a, const Value& b) { return a == b; }
    // An absent value formats as empty, but write() returns before reaching this for an absent
    // value.
    static std::string format(const Value& value) { return value.value_or(std::string()); }
    // Never fails: an empty element reads as a present empty string, not as absent.
    static std::optional<Value> parse(std::string_view text) { return Value(std::string(text)); }
};

struct BooleanForm {
    static constexpr bool kPlainText = true;  // never needs escaping
    static constexpr bool kPathInteger = false;
    static std::string typeName() { return "Boolean"; }
    static std::optional<PathValueType> pathType() { return PathValueType::Boolean; }
    static bool same(bool a, bool b) { return a == b; }
    static std::string format(bool value) { return value ? "true" : "false"; }
    static std::optional<bool> parse(std::string_view text) { return parseXmlBoolean(text); }
};

template <class Int>
struct IntegerForm {
    static constexpr bool kPlainText = true;  // never needs escaping
    // Only std::int32_t integers are reachable by property paths; other widths still read and
    // write XML but have no path type.
    static constexpr bool kPathInteger = std::is_same_v<Int, std::int32_t>;
    static std::string typeName()
    {
        // Example: std::int64_t gives "Int64" and std::uint16_t gives "UInt16"; the name appears
        // in parse-error messages.
        return (std::is_signed_v<Int> ? "Int" : "UInt") + std::to_string(sizeof(Int) * 8);
    }
    static std::optional<PathValueType> pathType()
    {
        if constexpr (kPathInteger)
            return PathValueType::Integer;
        else
            return std::nullopt;
    }
    static bool same(Int a, Int b) { return a == b; }
    static std::string format(Int value) { return std::to_string(value); }
    static std::optional<Int> parse(std::string_view text) { return parseXmlInteger<Int>(text); }
    // Reached only when kPathInteger holds, so Int is std::int32_t and both casts keep the value
    // unchanged.
    static std::int32_t toInteger(Int value) { return static_cast<std::int32_t>(value); }
    static std::optional<Int> fromInteger(std::int32_t value) { return static_cast<Int>(value); }
    static std::string valueList() { return typeName(); }
};

struct DoubleForm {
    static constexpr bool kPlainText = true;  // never needs escaping
    static constexpr bool kPathInteger = false;
    static std::string typeName() { return "Double"; }
    static std::optional<PathValueType> pathType() { return std::nullopt; }
    // NaN never equals itself, so without the isnan case a NaN field would never match a NaN
    // default or a NaN in another record.
    static bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    static std::string format(double value) { return formatXmlDouble(value); }
    static std::optional<double> parse(std::string_view text) { return parseXmlDouble(text); }
};

// An enumeration written by member name, exactly as declared. A property
// path sets it by number, to member values only, so that every value has a
// name to be written with.
template <class E>
struct EnumNameForm {
    static constexpr bool kPlainText = true;  // member names and numbers need no escaping
    using Underlying = std::underlying_type_t<E>;
    static constexpr bool kPathInteger = true;
    static std::string typeName() { return "enumeration"; }
    static std::optional<PathValueType> pathType() { return PathValueType::Integer; }
    static bool same(E a, E b) { return a == b; }
    static std::string format(E value) { return enumNameOrNumber(value); }
    static std::optional<E> parse(std::string_view text) { return enumFromName<E>(text); }
    static std::int32_t toInteger(E value) { return static_cast<std::int32_t>(value); }
    static std::optional<E> fromInteger(std::int32_t value)
    {
        // Rejecting non-members keeps every stored value nameable by format();
        // SimpleMember::setInteger turns the rejection into an ArgumentError.
        if (!isEnumMember(static_cast<E>(value)))
            return std::nullopt;
        return static_cast<E>(value);
    }
    // "Enveloped 0, Enveloping 1"
    static std::string valueList()
    {
        // Pairs each member name with its number, separating pairs with a comma after the first.
        std::string list;
        for (const auto& member : enumMembers<E>())
            list += (list.empty() ? "" : ", ") + std::string(member.name) + " " +
                    std::to_string(static_cast<std::int32_t>(member.value));
        return list;
    }
};

// An enumeration written as its decimal value; only member values read.
template <class E>
struct EnumNumberForm {
    static constexpr bool kPlainText = true;  // never needs escaping
    using Underlying = std::underlying_type_t<E>;
    static constexpr bool kPathInteger = false;
    static std::string typeName() { return "enumeration"; }
    static std::optional<PathValueType> pathType() { return std::nullopt; }
    static bool same(E a, E b) { return a == b; }
    // The unary plus turns the underlying value into an arithmetic type of at least int before it
    // is formatted.
    static std::string format(E value) { return std::to_string(+static_cast<Underlying>(value)); }
    static std::optional<E> parse(std::string_view text)
    {
        const auto number = parseXmlInteger<Underlying>(text);
        // A text that is not a number of the underlying type fails, and so does a number that is
        // no member of the enumeration.
        if (!number || !isEnumMember(static_cast<E>(*number)))
            return std::nullopt;
        return static_cast<E>(*number);
    }
};

struct BytesForm {
    static constexpr bool kPlainText = true;  // never needs escaping
    using Value = std::optional<std::vector<std::uint8_t>>;
    static constexpr bool kPathInteger = false;
    static std::string typeName() { return "base64Binary"; }
    static std::optional<PathValueType> pathType() { return std::nullopt; }
    static bool same(const Value& a, const Value& b) { return a == b; }
    // An absent value would format as empty, but write() never reaches this for it; a base64
    // decode failure makes parse fail.
    static std::string format(const Value& value) { return value ? base64Encode(*value) : std::string(); }
    static std::optional<Value> parse(std::string_view text)
    {
        auto bytes = base64Decode(text);
        if (!bytes)
            return std::nullopt;
        return Value(std::move(*bytes));
    }
};

// A `...Specified` flag: a boolean reached by property paths, never an element.
template <class Owner>
class FlagMember : public MemberDescriptor {
public:
    // The builder names it after the value member with "Specified" appended.
    FlagMember(std::string name, bool Owner::*flag) : MemberDescriptor(std::move(name)), flag_(flag) {}

    // Refusing every element name keeps the flag out of XML reading; the paired value member's
    // read() sets it, and write() emits nothing.
    bool answersTo(std::string_view) const override { return false; }
    void write(const Record&, XmlRecordWriter&) const override {}
    void read(Record&, XmlRecordReader& in) const override { in.skipElement(); }
    bool equal(const Record& a, const Record& b) const override
    {
        return as<Owner>(a).*flag_ == as<Owner>(b).*flag_;
    }
    // As a boolean path member it is listed and set like any boolean field; clearing it stops the
    // paired value from being written.
    std::optional<PathValueType> valueType() const override { return PathValueType::Boolean; }
    bool getBoolean(const Record& owner, std::size_t) const override { return as<Owner>(owner).*flag_; }
    void setBoolean(Record& owner, std::size_t, bool value) const override { as<Owner>(owner).*flag_ = value; }

private:
    bool Owner::*flag_;
};

// An optional child record, written when present. Its element may name a
// derived class with xsi:type.
template <class Owner, class T>
class ChildMember : public MemberDescriptor {
public:
    using ClassOf = const RecordClass& (*)();

    // derived lists the describe() functions of classes derived from T that may appear under
    // xsi:type; T itself is always accepted.
    ChildMember(std::string name, Child<T> Owner::*member, std::vector<ClassOf> derived)
        : MemberDescriptor(std::move(name)), member_(member), derived_(std::move(derived))
    {
    }

    void write(const Record& owner, XmlRecordWriter& out) const override
    {
        const Child<T>& child = as<Owner>(owner).*member_;
        if (!child)
            return;
        const RecordClass& actual = child->recordClass();
        std::string attributes;
        // Class identity is compared by address; each describe() returns one static RecordClass,
        // so only a derived class gets an xsi:type attribute naming it.
        if (&actual != &T::describe())
            attributes = " xsi:type=\"" + actual.name() + "\"";
        out.startElement(name(), attributes);
        // Writes the members of the actual class, so a derived record's extra members are
        // included.
        for (const auto& member : actual.members())
            member->write(*child, out);
        out.endElement();
    }

    void read(Record& owner, XmlRecordReader& in) const override
    {
        const RecordClass* recordClass = &T::describe();
        // Without xsi:type the declared class T is used. With it, the name must match T or a
        // listed derived class; all candidates are scanned, so a later duplicate name wins.
        if (const auto type = in.xsiType()) {
            recordClass = nullptr;
            for (const RecordClass* candidate : childClasses())
                if (candidate->name() == *type)
                    recordClass = candidate;
            if (!recordClass)
                in.failValue("The specified type was not recognized: name='" + *type + "'.");
        }
        // create() default-constructs the chosen class. Storing it as T requires every listed
        // derived class to derive from T.
        auto record = recordClass->create();
        in.readMembers(*record);
        (as<Owner>(owner).*member_).reset(std::unique_ptr<T>(static_cast<T*>(record.release())));
    }

    // Compares the two children, present or absent, through equalRecords.
    bool equal(const Record& a, const Record& b) const override
    {
        return equalRecords((as<Owner>(a).*member_).get(), (as<Owner>(b).*member_).get());
    }

    bool isRecord() const override { return true; }
    // The index is ignored because the child is a single record; it is null while absent, and path
    // resolution then goes on by class alone.
    Record* child(Record& owner, std::size_t) const override { return (as<Owner>(owner).*member_).get(); }
    std::vector<const RecordClass*> childClasses() const override
    {
        std::vector<const RecordClass*> classes{&T::describe()};
        for (ClassOf derived : derived_)
            classes.push_back(&derived());
        return classes;
    }

private:
    Child<T> Owner::*member_;
    std::vector<ClassOf> derived_;
};

// A child record whose element name tells its class (one of several
// alternatives derived from T).
template <class Owner, class T>
class ChoiceMember : public MemberDescriptor {
public:
    using ClassOf = const RecordClass& (*)();

    // alternatives lists the describe() functions of the possible classes; each class name is also
    // its element name.
    ChoiceMember(std::string name, Child<T> Owner::*member, std::vector<ClassOf> alternatives)
        : MemberDescriptor(std::move(name)), member_(member), alternatives_(std::move(alternatives))
    {
    }

    // Claims any element whose local name is one of the alternatives' class names, so one member
    // answers to several element names.
    bool answersTo(std::string_view localName) const override { return alternativeFor(localName) != nullptr; }

    void write(const Record& owner, XmlRecordWriter& out) const override
    {
        const Child<T>& child = as<Owner>(owner).*member_;
        if (!child)
            return;
        const RecordClass& actual = child->recordClass();
        // The element takes the actual class's name and carries no xsi:type; the name alone tells
        // the class on reading.
        out.startElement(actual.name());
        for (const auto& member : actual.members())
            member->write(*child, out);
        out.endElement();
    }

    void read(Record& owner, XmlRecordReader& in) const override
    {
        // Looks up the class by the element's local name, with the same match answersTo uses.
        auto record = alternativeFor(in.localName())->create();
        in.readMembers(*record);
        (as<Owner>(owner).*member_).reset(std::unique_ptr<T>(static_cast<T*>(record.release())));
    }

    bool equal(const Record& a, const Record& b) const override
    {
        return equalRecords((as<Owner>(a).*member_).get(), (as<Owner>(b).*member_).get());
    }

    bool isRecord() const override { return true; }
    Record* child(Record& owner, std::size_t) const override { return (as<Owner>(owner).*member_).get(); }
    // Every alternative is offered to path resolution while the child is absent, so a path may
    // name a member of any of them.
    std::vector<const RecordClass*> childClasses() const override
    {
        std::vector<const RecordClass*> classes;
        for (ClassOf alternative : alternatives_)
            classes.push_back(&alternative());
        return classes;
    }

private:
    // Calls each describe() function again on every lookup; the first class whose name matches
    // wins.
    const RecordClass* alternativeFor(std::string_view localName) const
    {
        for (ClassOf alternative : alternatives_)
            if (alternative().name() == localName)
                return &alternative();
        return nullptr;
    }

    Child<T> Owner::*member_;
    std::vector<ClassOf> alternatives_;
};

// What the two list kinds share: a list is either one element per entry
// with no wrapper (`itemName` empty; an absent or empty list writes nothing
// and every element adds an entry), or one wrapper element holding an
// `itemName` element per entry. Entry supplies how one entry is read and
// written.
template <class Owner, class T, class Entry>
class ListMember : public MemberDescriptor {
public:
    // An empty itemName, the default, gives the unwrapped form.
    ListMember(std::string name, std::optional<std::vector<T>> Owner::*member, std::string itemName = {})
        : MemberDescriptor(std::move(name)), member_(member), itemName_(std::move(itemName))
    {
    }

    // True only for unwrapped lists, whose entries are separate sibling elements.
    bool repeatable() const override { return itemName_.empty(); }

    void write(const Record& owner, XmlRecordWriter& out) const override
    {
        const auto& list = as<Owner>(owner).*member_;
        // An absent list writes nothing in either form. A present empty wrapped list still writes
        // its empty wrapper, while an empty unwrapped list writes nothing.
        if (!list)
            return;
        if (!itemName_.empty())
            out.startElement(name());
        for (const T& entry : *list)
            Entry::write(out, itemName_.empty() ? name() : itemName_, entry);
        if (!itemName_.empty())
            out.endElement();
    }

    void read(Record& owner, XmlRecordReader& in) const override
    {
        auto& list = as<Owner>(owner).*member_;
        // Unwrapped: each call reads one element and appends it, creating the list on the first
        // call, so three elements give three entries.
        if (itemName_.empty()) {
            if (!list)
                list.emplace();
            list->push_back(Entry::read(in));
            return;
        }
        // Wrapped: one call reads the whole wrapper and replaces any earlier list. Children with
        // other names are skipped, and an empty wrapper gives a present empty list.
        std::vector<T> entries;
        in.forEachChildElement([&](std::string_view localName) {
            if (localName == itemName_)
                entries.push_back(Entry::read(in));
            else
                in.skipElement();
        });
        list = std::move(entries);
    }

    bool equal(const Record& a, const Record& b) const override
    {
        const auto& x = as<Owner>(a).*member_;
        const auto& y = as<Owner>(b).*member_;
        // An absent list and a present empty one differ. Otherwise the four-iterator std::equal
        // also requires equal lengths.
        if (x.has_value() != y.has_value())
            return false;
        if (!x)
            return true;
        return std::equal(x->begin(), x->end(), y->begin(), y->end(), Entry::same);
    }

    bool isList() const override { return true; }
    std::size_t count(const Record& owner) const override
    {
        const auto& list = as<Owner>(owner).*member_;
        // An absent list counts as empty, so every index is past its end.
        return list ? list->size() : 0;
    }

protected:
    // Assumes the list is present; path access reaches these only after resolve() has found the
    // index below count().
    std::vector<T>& entries(Record& owner) const { return *(as<Owner>(owner).*member_); }
    const std::vector<T>& entries(const Record& owner) const { return *(as<Owner>(owner).*member_); }

private:
    std::optional<std::vector<T>> Owner::*member_;
    std::string itemName_;
};

// A record as a list entry.
template <class T>
struct RecordEntry {
    // Writes the members of T's own class, since entries are stored by value as T.
    static void write(XmlRecordWriter& out, const std::string& name, const T& entry)
    {
        out.startElement(name);
        for (const auto& member : T::describe().members())
            member->write(entry, out);
        out.endElement();
    }
    // Each entry is default-constructed and then filled, so members missing from the element keep
    // their construction values.
    static T read(XmlRecordReader& in)
    {
        T entry;
        in.readMembers(entry);
        return entry;
    }
    // Entries compare the same way child records do, through equalRecords.
    static bool same(const T& a, const T& b) { return equalRecords(&a, &b); }
};

// An integer as a list entry.
template <class Int>
struct IntegerEntry {
    static void write(XmlRecordWriter& out, const std::string& name, Int value)
    {
        // Integers need no escaping; the unary plus makes a character-sized Int print as a number.
        out.plainValueElement(name, std::to_string(+value));
    }
    // Uses the same error text as a single integer member.
    static Int read(XmlRecordReader& in)
    {
        const std::string text = in.readText();
        const auto value = parseXmlInteger<Int>(text);
        if (!value)
            in.failValue("The string '" + text + "' is not a valid " + IntegerForm<Int>::typeName() + " value.");
        return *value;
    }
    static bool same(Int a, Int b) { return a == b; }
};

// A list of records; property paths reach each entry's members.
template <class Owner, class T>
class RecordListMember : public ListMember<Owner, T, RecordEntry<T>> {
public:
    using ListMember<Owner, T, RecordEntry<T>>::ListMember;

    bool isRecord() const override { return true; }
    // Returns null for an index at or past the end, which resolve() treats as an absent record.
    Record* child(Record& owner, std::size_t index) const override
    {
        return index < this->count(owner) ? &this->entries(owner)[index] : nullptr;
    }
    // Only T's class: list entries are stored as T and cannot be of a derived class.
    std::vector<const RecordClass*> childClasses() const override { return {&T::describe()}; }
};

// A list of integers; property paths reach each entry as an integer.
template <class Owner, class Int>
class IntegerListMember : public ListMember<Owner, Int, IntegerEntry<Int>> {
public:
    using ListMember<Owner, Int, IntegerEntry<Int>>::ListMember;

    std::optional<PathValueType> valueType() const override { return PathValueType::Integer; }
    // No range check; path access calls this only with an index below count().
    std::int32_t getInteger(const Record& owner, std::size_t index) const override
    {
        return static_cast<std::int32_t>(this->entries(owner)[index]);
    }
    void setInteger(Record& owner, std::size_t index, std::int32_t value) const override
    {
        // Rejects numbers outside Int's range, e.g. 300 for std::uint8_t, instead of letting the
        // cast change the value.
        if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max())
            throw ArgumentError("The value " + std::to_string(value) + " does not fit " + this->name() + ".");
        this->entries(owner)[index] = static_cast<Int>(value);
    }
};

}  // namespace members

// Lists the members of record class T in XML order. Construction values
// (what the WhenDefault rule compares with) are read from a default-made T.
template <class T>
class RecordClassBuilder {
public:
    // Calls chain by reference, and build() takes the collected members.
    explicit RecordClassBuilder(std::string className) : name_(std::move(className)) {}

    template <class Owner>
    RecordClassBuilder& text(std::string name, std::optional<std::string> Owner::*member, Omit omit = Omit::WhenAbsent)
    {
        return simple<members::TextForm>(std::move(name), member, omit, nullptr);
    }

    template <class Owner>
    RecordClassBuilder& boolean(std::string name, bool Owner::*member, Omit omit = Omit::WhenDefault)
    {
        return simple<members::BooleanForm>(std::move(name), member, omit, nullptr);
    }

    template <class Owner, class Int>
    RecordClassBuilder& integer(std::string name, Int Owner::*member, Omit omit = Omit::WhenDefault)
    {
        return simple<members::IntegerForm<Int>>(std::move(name), member, omit, nullptr);
    }

    // A number written only while `flag` is set; the flag is a path member
    // named after it with "Specified" appended.
    template <class Owner, class Int>
    RecordClassBuilder& flaggedInteger(std::string name, Int Owner::*member, bool Owner::*flag)
    {
        // Adds two members in order, the value and then its flag. name is copied here because the
        // flag's name is built from it afterwards.
        simple<members::IntegerForm<Int>>(name, member, Omit::UnlessFlagged, flag);
        return addFlag(std::move(name), flag);
    }

    template <class Owner>
    RecordClassBuilder& real(std::string name, double Owner::*member)
    {
        // Doubles are always written; real() offers no other rule.
        return simple<members::DoubleForm>(std::move(name), member, Omit::Never, nullptr);
    }

    template <class Owner>
    RecordClassBuilder& flaggedReal(std::string name, double Owner::*member, bool Owner::*flag)
    {
        simple<members::DoubleForm>(name, member, Omit::UnlessFlagged, flag);
        return addFlag(std::move(name), flag);
    }

    template <class Owner, class E>
    RecordClassBuilder& enumeration(std::string name, E Owner::*member, Omit omit = Omit::WhenDefault)
    {
        return simple<members::EnumNameForm<E>>(std::move(name), member, omit, nullptr);
    }

    template <class Owner, class E>
    RecordClassBuilder& flaggedEnumeration(std::string name, E Owner::*member, bool Owner::*flag)
    {
        simple<members::EnumNameForm<E>>(name, member, Omit::UnlessFlagged, flag);
        return addFlag(std::move(name), flag);
    }

    // An enumeration written as its number; other numbers do not read.
    template <class Owner, class E>
    RecordClassBuilder& numericEnumeration(std::string name, E Owner::*member)
    {
        // Always written; reading accepts only member values, as EnumNumberForm::parse.
        return simple<members::EnumNumberForm<E>>(std::move(name), member, Omit::Never, nullptr);
    }

    template <class Owner>
    RecordClassBuilder& bytes(std::string name, std::optional<std::vector<std::uint8_t>> Owner::*member)
    {
        // WhenAbsent: a present empty byte array still writes an empty element.
        return simple<members::BytesForm>(std::move(name), member, Omit::WhenAbsent, nullptr);
    }

    template <class Owner, class C>
    RecordClassBuilder& child(std::string name, Child<C> Owner::*member,
                              std::vector<const RecordClass& (*)()> derived = {})
    {
        // The child is written only while present, under this member's name.
        return add(std::make_unique<members::ChildMember<Owner, C>>(std::move(name), member, std::move(derived)));
    }

    template <class Owner, class C>
    RecordClassBuilder& choice(std::string name, Child<C> Owner::*member,
                               std::vector<const RecordClass& (*)()> alternatives)
    {
        // The member's own name is not used as an element name; each alternative's class name is.
        return add(
            std::make_unique<members::ChoiceMember<Owner, C>>(std::move(name), member, std::move(alternatives)));
    }

    template <class Owner, class C>
    RecordClassBuilder& each(std::string name, std::optional<std::vector<C>> Owner::*member)
    {
        // Integral element types become integer lists reachable by path; any other type is taken
        // as a record type with a describe().
        if constexpr (std::is_integral_v<C>)
            return add(std::make_unique<members::IntegerListMember<Owner, C>>(std::move(name), member, ""));
        else
            return add(std::make_unique<members::RecordListMember<Owner, C>>(std::move(name), member));
    }

    // A list in one wrapper element holding an `itemName` element per entry.
    template <class Owner, class C>
    RecordClassBuilder& wrapped(std::string name, std::optional<std::vector<C>> Owner::*member, std::string itemName)
    {
        if constexpr (std::is_integral_v<C>)
            return add(std::make_unique<members::IntegerListMember<Owner, C>>(std::move(name), member,
                                                                             std::move(itemName)));
        else
            return add(std::make_unique<members::RecordListMember<Owner, C>>(std::move(name), member,
                                                                            std::move(itemName)));
    }

    RecordClass build()
    {
        // The class's create function default-constructs T; the collected members are moved into
        // the RecordClass.
        return RecordClass(std::move(name_), [] { return std::unique_ptr<Record>(std::make_unique<T>()); },
                           std::move(members_));
    }

private:
    // One default-made T per builder type, created on first use; it supplies every member's
    // default value.
    static const T& prototype()
    {
        static const T instance{};
        return instance;
    }

    template <class Form, class Owner, class Value>
    RecordClassBuilder& simple(std::string name, Value Owner::*member, Omit omit, std::type_identity_t<bool Owner::*> flag)
    {
        const Owner& prototypeOwner = prototype();
        return add(std::make_unique<members::SimpleMember<Owner, Value, Form>>(std::move(name), member, omit,
                                                                               prototypeOwner.*member, flag));
    }

    template <class Owner>
    RecordClassBuilder& addFlag(std::string name, bool Owner::*flag)
    {
        // The flag member follows its value member in the list, named e.g. "CountSpecified" for
        // "Count".
        return add(std::make_unique<members::FlagMember<Owner>>(std::move(name) + "Specified", flag));
    }

    RecordClassBuilder& add(std::unique_ptr<MemberDescriptor> member)
    {
        members_.push_back(std::move(member));
        return *this;
    }

    std::string name_;
    std::vector<std::unique_ptr<MemberDescriptor>> members_;
};

}  // namespace sidrel::schemes

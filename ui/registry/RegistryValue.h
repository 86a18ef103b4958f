#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sidrel::ui {

// The types of registry values, with their Windows numbers.
enum class RegistryValueKind : std::uint32_t {
    None = 0,          // REG_NONE: bytes without a meaning
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    DWord = 4,         // REG_DWORD
    MultiString = 7,   // REG_MULTI_SZ
    QWord = 11,        // REG_QWORD
};

// One typed registry value. The accessors throw RegistryError when the
// value is of another type.
class RegistryValue {
public:
    using Bytes = std::vector<std::uint8_t>;

    static RegistryValue dword(std::uint32_t value) { return {RegistryValueKind::DWord, value}; }
    static RegistryValue qword(std::uint64_t value) { return {RegistryValueKind::QWord, value}; }
    static RegistryValue string(std::string text) { return {RegistryValueKind::String, std::move(text)}; }
    static RegistryValue expandString(std::string text) { return {RegistryValueKind::ExpandString, std::move(text)}; }
    static RegistryValue multiString(std::vector<std::string> texts)
    {
        return {RegistryValueKind::MultiString, std::move(texts)};
    }
    static RegistryValue binary(Bytes bytes) { return {RegistryValueKind::Binary, std::move(bytes)}; }
    static RegistryValue none(Bytes bytes = {}) { return {RegistryValueKind::None, std::move(bytes)}; }

    RegistryValueKind kind() const noexcept { return kind_; }

    std::uint32_t asDWord() const;
    std::uint64_t asQWord() const;
    // REG_SZ and REG_EXPAND_SZ (unexpanded).
    const std::string& asString() const;
    const std::vector<std::string>& asMultiString() const;
    // REG_BINARY and REG_NONE.
    const Bytes& asBytes() const;

    bool operator==(const RegistryValue&) const = default;

    // The stored form: DWORD and QWORD as integers, strings as text, the
    // rest as bytes (a multi-string as its strings each closed by a NUL).
    using Stored = std::variant<std::int64_t, std::string, Bytes>;
    Stored stored() const;
    static RegistryValue fromStored(RegistryValueKind kind, const Stored& stored);

private:
    using Data = std::variant<std::uint32_t, std::uint64_t, std::string, std::vector<std::string>, Bytes>;
    RegistryValue(RegistryValueKind kind, Data data) : kind_(kind), data_(std::move(data)) {}

    RegistryValueKind kind_;
    Data data_;
};

}  // namespace sidrel::ui

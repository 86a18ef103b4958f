/*
 * Converts a RegistryValue between its typed form and the three-way Stored form kept in the
 * database, and backs the typed accessors. Each kind maps to one Stored alternative in stored(),
 * and fromStored() reads that form back, refusing an alternative that cannot carry the kind.
 */
#include "registry/RegistryValue.h"

#include "registry/RegistryError.h"

#include <utility>

namespace sidrel::ui {
namespace {

// Both a Data and a Stored variant pass through here, so the variant type is deduced; a mismatch
// throws, naming the wanted Windows type.
template <class T>
const T& expect(const auto& data, const char* wanted)
{
    if (const T* value = std::get_if<T>(&data))
        return *value;
    throw RegistryError(std::string("Wartość rejestru nie jest typu ") + wanted + ".");
}

}  // namespace

std::uint32_t RegistryValue::asDWord() const
{
    return expect<std::uint32_t>(data_, "REG_DWORD");
}

std::uint64_t RegistryValue::asQWord() const
{
    return expect<std::uint64_t>(data_, "REG_QWORD");
}

const std::string& RegistryValue::asString() const
{
    return expect<std::string>(data_, "REG_SZ");
}

const std::vector<std::string>& RegistryValue::asMultiString() const
{
    return expect<std::vector<std::string>>(data_, "REG_MULTI_SZ");
}

const RegistryValue::Bytes& RegistryValue::asBytes() const
{
    return expect<Bytes>(data_, "REG_BINARY");
}

RegistryValue::Stored RegistryValue::stored() const
{
    switch (kind_) {
    case RegistryValueKind::DWord: return static_cast<std::int64_t>(asDWord());
    // For example, 0xFFFFFFFFFFFFFFFF is stored as -1, and fromStored casts it back to the same
    // unsigned value.
    case RegistryValueKind::QWord: return static_cast<std::int64_t>(asQWord());  // bit pattern kept
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString: return asString();
    case RegistryValueKind::MultiString: {
        Bytes bytes;
        for (const std::string& text : asMultiString()) {
            // A NUL inside a text would split it into two texts when read back, so it is refused.
            if (text.find('\0') != std::string::npos)
                throw RegistryError("Tekst wartości REG_MULTI_SZ nie może zawierać znaku NUL.");
            bytes.insert(bytes.end(), text.begin(), text.end());
            // Each text ends with its own NUL: {"a", "b"} becomes a\0b\0, and an empty list
            // becomes no bytes at all.
            bytes.push_back(0);
        }
        return bytes;
    }
    case RegistryValueKind::Binary:
    case RegistryValueKind::None: return asBytes();
    }
    throw RegistryError("Nieznany typ wartości rejestru.");
}

RegistryValue RegistryValue::fromStored(RegistryValueKind kind, const Stored& stored)
{
    const auto bytes = [&]() -> Bytes {
        // String and byte kinds accept either a blob or a text, since both carry the same bytes.
        if (const auto* data = std::get_if<Bytes>(&stored))
            return *data;
        if (const auto* text = std::get_if<std::string>(&stored))
            return Bytes(text->begin(), text->end());
        throw RegistryError("Zapisana wartość rejestru nie zgadza się ze swoim typem.");
    };
    switch (kind) {
    case RegistryValueKind::DWord:
        return dword(static_cast<std::uint32_t>(expect<std::int64_t>(stored, "REG_DWORD")));
    case RegistryValueKind::QWord:
        return qword(static_cast<std::uint64_t>(expect<std::int64_t>(stored, "REG_QWORD")));
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString: {
        const Bytes data = bytes();
        return {kind, std::string(data.begin(), data.end())};
    }
    case RegistryValueKind::MultiString: {
        std::vector<std::string> texts;
        std::string current;
        // Each NUL closes one text, so a\0\0 gives {"a", ""}.
        for (const std::uint8_t byte : bytes()) {
            if (byte == 0)
                texts.push_back(std::exchange(current, {}));
            else
                current.push_back(static_cast<char>(byte));
        }
        // A last text without a closing NUL is kept rather than dropped.
        if (!current.empty())
            texts.push_back(std::move(current));
        return multiString(std::move(texts));
    }
    case RegistryValueKind::Binary:
    case RegistryValueKind::None: return {kind, bytes()};
    }
    // Reached for a kind number outside the enumerators, such as one read from the database.
    throw RegistryError("Nieznany typ wartości rejestru " + std::to_string(static_cast<std::uint32_t>(kind)) + ".");
}

}  // namespace sidrel::ui

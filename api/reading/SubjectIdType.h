/*
 * Kinds of signer identifier with their display descriptions. Also holds the ETSI prefixes that
 * DecodeSerialNumber compares with the first three letters of a serial-number piece.
 */
#pragma once

#include "base/EnumTable.h"

#include <cstdint>
#include <string_view>

namespace sidrel {

// The kind of a signer's identifier.
enum class SubjectIdType : std::int32_t {
    // Brak is the kind for an unclassified identifier. Its description is empty, which is why its
    // ToString starts with ", ".
    Brak = 0,
    DowodOsobisty = 1,
    PESEL = 2,
    Paszport = 3,
    NIP = 4,
};

template <>
struct EnumTable<SubjectIdType> {
    static constexpr EnumMember<SubjectIdType> members[] = {
        {SubjectIdType::Brak, "Brak", ""},
        {SubjectIdType::DowodOsobisty, "DowodOsobisty", "Dowód osobisty"},
        {SubjectIdType::PESEL, "PESEL", "PESEL"},
        {SubjectIdType::Paszport, "Paszport", "Paszport"},
        {SubjectIdType::NIP, "NIP", "NIP"},
    };
};

// The ETSI semantics-identifier prefix of each kind that has one.
struct SubjectIdTypePrefix {
    SubjectIdType type;
    std::string_view prefix;
};

// Brak has no prefix, so a serial-number piece never decodes to it. DecodeSerialNumber stops at
// the first matching row.
inline constexpr SubjectIdTypePrefix subjectIdTypePrefixes[] = {
    {SubjectIdType::DowodOsobisty, "IDC"},
    {SubjectIdType::PESEL, "PNO"},
    {SubjectIdType::Paszport, "PAS"},
    {SubjectIdType::NIP, "TIN"},
};

}  // namespace sidrel

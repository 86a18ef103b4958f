/*
 * Turns the space-separated identifiers of a serial number into display texts: a piece made of
 * five capitals, a hyphen and letters or digits, whose first three letters name a known kind,
 * yields "<description>, <letters 4-5>:<rest>", and every other piece is skipped.
 */
#include "pdf/SerialNumberDisplayTexts.h"

#include <string_view>

namespace sidrel {
namespace {

struct IdentifierKind {
    std::string_view prefix;
    std::string_view description;
};

constexpr IdentifierKind kKinds[] = {
    {"IDC", "Dowód osobisty"},
    {"PNO", "PESEL"},
    {"PAS", "Paszport"},
    {"TIN", "NIP"},
};

bool isCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

// ^[A-Z]{5}-[A-Z0-9]+$
bool isSemanticsIdentifier(std::string_view piece)
{
    // Seven characters at least: five capitals, the hyphen and one character of value.
    if (piece.size() < 7 || piece[5] != '-')
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (!isCapital(piece[i]))
            return false;
    for (std::size_t i = 6; i < piece.size(); ++i)
        if (!isCapital(piece[i]) && !(piece[i] >= '0' && piece[i] <= '9'))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> decodeSerialNumberDisplayTexts(const std::optional<std::string>& serialNumber)
{
    std::vector<std::string> texts;
    if (!serialNumber)
        return texts;
    std::string_view rest(*serialNumber);
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view piece = rest.substr(0, blank);
        // The split is on single blanks, so two blanks in a row leave an empty piece, which fails
        // the check.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (!isSemanticsIdentifier(piece))
            continue;
        for (const auto& kind : kKinds) {
            if (piece.substr(0, 3) != kind.prefix)
                continue;
            // Example: PNOPL-123 gives "PESEL, PL:123".
            texts.push_back(std::string(kind.description) + ", " + std::string(piece.substr(3, 2)) + ":" +
                            std::string(piece.substr(6)));
            break;
        }
    }
    return texts;
}

}  // namespace sidrel

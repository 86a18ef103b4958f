/*
 * Reads typed amounts into exact decimals and writes decimals back as text, both by fixed Polish
 * rules that never consult QLocale. readDecimalInput strips the sign and checks each character. It
 * then picks the decimal separator from the counts of commas and points and checks the integer
 * part's grouping with readIntegerDigits. Finally it rebuilds a plain "-digits.digits" text for
 * Decimal::tryParse. decimalText goes the other way, starting from Decimal::toString with a point,
 * regrouping the integer digits and writing a comma.
 */
#include "controls/DecimalText.h"

#include <algorithm>
#include <string>

namespace sidrel::ui {
namespace {

using State = DecimalInput::State;

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kNarrowNoBreakSpace(0x202F);
constexpr QChar kMinusSign(0x2212);

bool isBlank(QChar c)
{
    return c == u' ' || c == kNoBreakSpace || c == kNarrowNoBreakSpace;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isMark(QChar c)
{
    return c == u',' || c == u'.';
}

// Digits, or digits grouped by `isGrouping` characters: a first group of
// one to three digits, then groups of three. A short last group is
// unfinished when nothing follows it.
State readIntegerDigits(QStringView text, bool nothingFollows, const auto& isGrouping)
{
    // Ungrouped digits are acceptable whatever their number.
    if (std::none_of(text.begin(), text.end(), isGrouping))
        return State::Acceptable;
    qsizetype groupStart = 0;
    // The loop runs one past the end, so the last group is checked as if a separator stood there.
    // For "1 234", the group "1" closes at 1 and the group "234" closes at 5.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !isGrouping(text[at]))
            continue;
        const qsizetype size = at - groupStart;
        if (groupStart == 0 ? size < 1 || size > 3 : size != 3)
            return at == text.size() && size < 3 && nothingFollows ? State::Unfinished : State::Invalid;
        groupStart = at + 1;
    }
    return State::Acceptable;
}

}  // namespace

DecimalInput readDecimalInput(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {State::Blank, Decimal()};
    QStringView body(trimmed);
    bool negative = false;
    // Only one sign is taken: in "--1" the second '-' fails the character check below.
    if (body.front() == u'-' || body.front() == u'+' || body.front() == kMinusSign) {
        negative = body.front() != u'+';
        body = body.mid(1);
    }

    qsizetype commas = 0, points = 0, blanks = 0, lastMark = -1;
    for (qsizetype at = 0; at < body.size(); ++at) {
        const QChar c = body[at];
        if (isMark(c)) {
            (c == u',' ? commas : points) += 1;
            lastMark = at;
        } else if (isBlank(c)) {
            ++blanks;
        } else if (!isDigit(c)) {
            return {State::Invalid, std::nullopt};
        }
    }

    // Where the decimal separator stands (-1: none) and which mark groups.
    qsizetype decimal = -1;
    QChar groupingMark;
    // In "1.234,56" the last mark, a comma, occurs once, so it separates the decimals and the
    // points group. In "1,234.5,6" the last mark, a comma, occurs twice, so the text is invalid.
    if (commas > 0 && points > 0) {
        const QChar last = body[lastMark];
        if ((last == u',' ? commas : points) != 1)
            return {State::Invalid, std::nullopt};
        decimal = lastMark;
        groupingMark = last == u',' ? u'.' : u',';
    } else if (commas + points == 1) {
        decimal = lastMark;
    } else if (commas + points > 1) {
        groupingMark = commas > 0 ? u',' : u'.';
    }
    // Blanks and a grouping mark never mix: "1 234.567.890" is invalid. Blanks with one decimal
    // mark, as in "1 234,5", pass.
    if (!groupingMark.isNull() && blanks > 0)
        return {State::Invalid, std::nullopt};

    const QStringView integer = decimal < 0 ? body : body.first(decimal);
    const QStringView fraction = decimal < 0 ? QStringView() : body.mid(decimal + 1);
    // A blank after the separator, as in "1,2 5", makes the text invalid.
    for (const QChar c : fraction)
        if (!isDigit(c))
            return {State::Invalid, std::nullopt};
    // A sign or a lone mark, "-" or ",", can still grow into an amount.
    if (integer.isEmpty() && fraction.isEmpty())
        return {State::Unfinished, std::nullopt};
    if (!integer.isEmpty()) {
        // Without a grouping mark, groupingMark is the null QChar, which the text never holds, so
        // only blanks group.
        const auto isGrouping = [&](QChar c) { return isBlank(c) || c == groupingMark; };
        // Something follows only when there is a separator: "1 23," is invalid because the integer
        // part is already closed.
        const State grouping = readIntegerDigits(integer, decimal < 0, isGrouping);
        if (grouping != State::Acceptable)
            return {grouping, std::nullopt};
    }

    // For example, "-1 234,50" becomes "-1234.50", with significantFractionDigits 1 because the
    // last nonzero fraction digit is the first.
    std::string plain = negative ? "-" : "";
    for (const QChar c : integer)
        if (isDigit(c))
            plain.push_back(static_cast<char>(c.unicode()));
    plain.push_back('.');
    int significantFractionDigits = 0;
    for (qsizetype at = 0; at < fraction.size(); ++at) {
        plain.push_back(static_cast<char>(fraction[at].unicode()));
        if (fraction[at] != u'0')
            significantFractionDigits = static_cast<int>(at) + 1;
    }
    const auto value = Decimal::tryParse(plain);
    // Beyond the range, or a fraction digit that would be rounded away.
    if (!value || value->scale() < significantFractionDigits)
        return {State::Invalid, std::nullopt};
    return {State::Acceptable, value};
}

QString decimalText(const Decimal& value, int minimumFractionDigits)
{
    // Starting from text with a point keeps formatting as locale-free as reading.
    const std::string plain = value.toString('.');
    const std::size_t point = plain.find('.');
    // Skips a leading '-', so the sign is never counted among the grouped digits.
    const std::size_t integerStart = value.isNegative() ? 1 : 0;
    const std::string integer = plain.substr(integerStart, point == std::string::npos ? std::string::npos
                                                                                        : point - integerStart);
    std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    // Trailing zeros go only down to the minimum, then zeros pad up to it. With minimum 2,
    // 1234.5000 gives "50" and 0.123 keeps "123".
    while (fraction.size() > static_cast<std::size_t>(minimumFractionDigits) && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.size() < static_cast<std::size_t>(minimumFractionDigits))
        fraction.append(static_cast<std::size_t>(minimumFractionDigits) - fraction.size(), '0');

    QString text;
    if (value.isNegative())
        text += u'-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A no-break space goes before each digit that has a multiple of three digits left after
        // it: "1234567" gives "1 234 567", while "123" gets none.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            text += kNoBreakSpace;
        text += QChar(integer[i]);
    }
    // With minimumFractionDigits 0 and a whole value, the fraction is empty and no comma is
    // written.
    if (!fraction.empty()) {
        text += u',';
        text += QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return text;
}

}  // namespace sidrel::ui

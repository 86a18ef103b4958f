#include "controls/DecimalText.h"

#include <string>

namespace sidrel::ui {
namespace {

bool isGroupingBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The culture's separators as single characters; a null character when a
// separator is not a single one.
QChar single(const QString& text)
{
    return text.size() == 1 ? text.front() : QChar();
}

}  // namespace

DecimalInput readDecimalInput(const QString& text, const QLocale& locale)
{
    using State = DecimalInput::State;
    const QChar group = single(locale.groupSeparator());
    const QChar point = single(locale.decimalPoint());
    const auto isSeparator = [&](QChar c) {
        return c == point || ((c == u',' || c == u'.') && c != group);
    };

    const QString trimmed = text.trimmed();
    std::string normalized;
    qsizetype at = 0;
    if (at < trimmed.size() && (trimmed[at] == u'-' || trimmed[at] == u'+' || trimmed[at] == QChar(0x2212))) {
        normalized.push_back(trimmed[at] == u'+' ? '+' : '-');
        ++at;
    }
    bool separatorSeen = false;
    int digits = 0;
    // Up to the last fraction digit that is not 0.
    int fractionDigits = 0;
    int fractionSeen = 0;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        if (c >= u'0' && c <= u'9') {
            normalized.push_back(static_cast<char>(c.unicode()));
            ++digits;
            if (separatorSeen) {
                ++fractionSeen;
                if (c != u'0')
                    fractionDigits = fractionSeen;
            }
        } else if (isSeparator(c) && !separatorSeen) {
            separatorSeen = true;
            normalized.push_back('.');
        } else if ((isGroupingBlank(c) || c == group) && !separatorSeen) {
            continue;
        } else {
            return {State::Invalid, std::nullopt};
        }
    }
    if (digits == 0)
        return {State::Intermediate, std::nullopt};
    const auto value = Decimal::tryParse(normalized);
    // Beyond the range, or a fraction digit that would be rounded away
    // (trailing zeros may go: they change nothing).
    if (!value || value->scale() < fractionDigits)
        return {State::Invalid, std::nullopt};
    return {State::Acceptable, value};
}

QString decimalText(const Decimal& value, const QLocale& locale, int minimumFractionDigits)
{
    const std::string plain = value.toString('.');
    const std::size_t point = plain.find('.');
    const std::size_t integerStart = value.isNegative() ? 1 : 0;
    const std::string integer = plain.substr(integerStart, point == std::string::npos ? std::string::npos
                                                                                        : point - integerStart);
    std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    while (fraction.size() > static_cast<std::size_t>(minimumFractionDigits) && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.size() < static_cast<std::size_t>(minimumFractionDigits))
        fraction.append(static_cast<std::size_t>(minimumFractionDigits) - fraction.size(), '0');

    QString text;
    if (value.isNegative())
        text += locale.negativeSign();
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            text += locale.groupSeparator();
        text += QChar(integer[i]);
    }
    if (!fraction.empty()) {
        text += locale.decimalPoint();
        text += QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return text;
}

}  // namespace sidrel::ui

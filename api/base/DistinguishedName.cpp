/*
 * Parses a distinguished name's text into an ordered list of attributes, each with its type, value
 * and RDN index, then caches the first value of several well-known types. The anonymous Parser
 * walks the text once with a single position. parse splits the text into pieces at '=' and at
 * separators, and readValue picks the quoted or unquoted reader for each value. The unquoted
 * reader resolves backslash escapes and hands #hex text to decodeEncodedValue. The constructor's
 * find calls rely on the parse having run first in the initializer list.
 */
#include "base/DistinguishedName.h"

#include "base/AsciiText.h"

#include "base/Hex.h"
#include "base/NameAttributes.h"
#include "base/Utf8.h"

namespace sidrel {
namespace {

// ',' and ';' end an RDN and '+' joins attributes inside one; parse keeps the separator it last
// saw to decide whether the next attribute starts a new RDN.
bool isSeparator(char c) noexcept
{
    return c == ',' || c == ';' || c == '+';
}

// Characters that RFC 4514 lets a backslash escape.
bool isEscapable(char c) noexcept
{
    return std::string_view(" \"#+,;<=>\\").find(c) != std::string_view::npos;
}

// The text of a BER-encoded string value written as #hex; absent when the
// hex is not one whole string of a character-string type.
std::optional<std::string> decodeEncodedValue(std::string_view hex)
{
    // At least a tag byte and a length byte (four hex digits) and whole pairs are required, so an
    // odd count such as "0C0" is refused before any pair is read.
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    const auto tag = static_cast<unsigned char>(bytes[0]);
    std::size_t length = static_cast<unsigned char>(bytes[1]);
    std::size_t offset = 2;
    // Long form sets the high bit, and its low bits give how many length bytes follow, at most
    // four; e.g. "0C8103..." has one length byte, so the length is 3 and the content starts at
    // offset 3.
    if (length & 0x80) {
        const std::size_t lengthBytes = length & 0x7F;
        if (lengthBytes == 0 || lengthBytes > 4 || bytes.size() < 2 + lengthBytes)
            return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            length = length * 256 + static_cast<unsigned char>(bytes[2 + i]);
        offset += lengthBytes;
    }
    // The content must fill the rest exactly, so trailing bytes or a short value both fail; e.g.
    // "0C024869" has tag 0x0C, length 2 and two content bytes, which passes.
    if (bytes.size() - offset != length)
        return std::nullopt;
    const std::string_view content = std::string_view(bytes).substr(offset);

    std::string text;
    switch (tag) {
    case 0x0C:  // UTF8String
        if (!isValidUtf8(content))
            return std::nullopt;
        return std::string(content);
    case 0x12:  // NumericString
    case 0x13:  // PrintableString
    case 0x16:  // IA5String
    case 0x1A:  // VisibleString
        for (const char c : content)
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
        return std::string(content);
    case 0x14:  // TeletexString, read as Latin-1 like the rest of the world does
        for (const char c : content)
            appendUtf8(text, static_cast<unsigned char>(c));
        return text;
    case 0x1E:  // BMPString, UTF-16 big-endian
        if (content.size() % 2 != 0)
            return std::nullopt;
        for (std::size_t i = 0; i < content.size(); i += 2) {
            // Each two bytes form one big-endian unit. A high surrogate followed by a low one is
            // joined into one code point and the second unit is skipped, e.g. D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            char32_t unit = static_cast<char32_t>(static_cast<unsigned char>(content[i]) << 8 |
                                                  static_cast<unsigned char>(content[i + 1]));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < content.size()) {
                const char32_t next = static_cast<char32_t>(static_cast<unsigned char>(content[i + 2]) << 8 |
                                                            static_cast<unsigned char>(content[i + 3]));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(text, unit);
        }
        return text;
    default:
        return std::nullopt;
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Reads pieces left to right until the text ends. A piece with '=' becomes an attribute whose
    // type is the trimmed text before '=', mapped to its dotted OID when known. An empty type
    // still has its value read, but the value is dropped. The RDN index grows for each new
    // attribute unless the separator before it was '+': "CN=a+SN=b,C=PL" gives indexes 0, 0, 1.
    std::vector<DistinguishedName::Attribute> parse()
    {
        std::vector<DistinguishedName::Attribute> attributes;
        std::size_t rdn = 0;
        char separatorBefore = '\0';  // the separator that ended the previous piece
        std::size_t separatorPosition = 0;
        while (true) {
            skipBlanks();
            if (position_ >= text_.size())
                break;
            const std::size_t pieceStart = position_;
            std::size_t end = pieceStart;
            while (end < text_.size() && text_[end] != '=' && !isSeparator(text_[end]))
                ++end;

            if (end < text_.size() && text_[end] == '=') {
                const std::string_view type = ascii::trim(text_.substr(pieceStart, end - pieceStart));
                position_ = end + 1;
                std::string value = readValue();
                if (!type.empty()) {
                    if (!attributes.empty() && separatorBefore != '+')
                        ++rdn;
                    attributes.push_back({NameAttributes::oidOf(type).value_or(std::string(type)),
                                          std::move(value), rdn});
                }
            } else {
                // No "=": the piece belongs to the value before it.
                position_ = end;
                // The piece is appended to the last value together with the separator before it.
                // In "O=Firma, S.A., C=PL" the piece " S.A." adds ", S.A.", giving "Firma, S.A.".
                // A first piece without '=' has no value to join and is dropped.
                if (!attributes.empty() && separatorBefore != '\0')
                    attributes.back().value +=
                        std::string(ascii::trim(text_.substr(separatorPosition, end - separatorPosition)));
            }

            if (position_ >= text_.size())
                break;
            // Recorded before stepping past it, so the next round knows both which separator ended
            // this piece and where it stands.
            separatorBefore = text_[position_];
            separatorPosition = position_;
            ++position_;
        }
        return attributes;
    }

private:
    void skipBlanks() noexcept
    {
        while (position_ < text_.size() && ascii::isBlank(text_[position_]))
            ++position_;
    }

    // One value; leaves the position at the separator after it or at the end.
    std::string readValue()
    {
        skipBlanks();
        if (position_ < text_.size() && text_[position_] == '"') {
            std::string value = readQuoted();
            // Whatever follows the closing quote up to the separator is dropped.
            while (position_ < text_.size() && !isSeparator(text_[position_]))
                ++position_;
            return value;
        }
        const std::size_t start = position_;
        std::string value = readUnquoted();
        // Only an unquoted value that begins with '#' is tried as an encoding. The hex comes from
        // the raw text, not the unescaped value, and when it does not decode, the value is kept as
        // read, '#' included.
        if (!value.empty() && text_[start] == '#') {
            const std::string_view written = ascii::trim(text_.substr(start + 1, position_ - start - 1));
            if (auto decoded = decodeEncodedValue(written))
                return *decoded;
        }
        return value;
    }

    // A value in double quotes, "" standing for one quote. The quotes keep
    // separators, blanks and backslashes as they are.
    std::string readQuoted()
    {
        std::string value;
        ++position_;
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '"') {
                // A doubled quote adds one quote and reading goes on. A single quote closes the
                // value and is stepped over, leaving readValue to skip to the separator.
                if (position_ + 1 < text_.size() && text_[position_ + 1] == '"') {
                    value += '"';
                    position_ += 2;
                    continue;
                }
                ++position_;
                break;
            }
            value += c;
            ++position_;
        }
        return value;
    }

    bool hexPairAt(std::size_t index) const noexcept
    {
        // Needs a backslash and two hex digits, all three inside the text, so "\2" at the very end
        // is no pair.
        return index + 2 < text_.size() && text_[index] == '\\' && hexDigitValue(text_[index + 1]) >= 0 &&
               hexDigitValue(text_[index + 2]) >= 0;
    }

    // An unquoted value with RFC 4514 escapes. A backslash that escapes
    // nothing stands for itself (Windows texts do not escape), and so do hex
    // pairs that do not spell UTF-8 text. Blanks at the end are dropped
    // unless escaped.
    std::string readUnquoted()
    {
        std::string value;
        std::size_t kept = 0;  // length that trailing-blank removal must not cut into
        while (position_ < text_.size() && !isSeparator(text_[position_])) {
            const char c = text_[position_];
            if (c != '\\') {
                value += c;
                ++position_;
                continue;
            }
            if (hexPairAt(position_)) {
                std::string bytes;
                std::size_t next = position_;
                // Consecutive pairs are gathered so that a multi-byte character such as \C3\B3 is
                // checked as a whole. When the bytes are not valid UTF-8, e.g. a lone \DE, the
                // escapes are kept exactly as written.
                while (hexPairAt(next)) {
                    bytes += static_cast<char>(hexDigitValue(text_[next + 1]) * 16 + hexDigitValue(text_[next + 2]));
                    next += 3;
                }
                value += isValidUtf8(bytes) ? bytes : std::string(text_.substr(position_, next - position_));
                position_ = next;
                kept = value.size();
            } else if (position_ + 1 < text_.size() && isEscapable(text_[position_ + 1])) {
                value += text_[position_ + 1];
                position_ += 2;
                kept = value.size();
            } else {
                value += '\\';
                ++position_;
            }
        }
        // Only unescaped blanks after the last escape are removed: "Jan  " becomes "Jan". Leading
        // blanks were already skipped by readValue.
        while (value.size() > kept && ascii::isBlank(value.back()))
            value.pop_back();
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

// No member function changes attributes_ after construction, so the cached fields filled here stay
// in step with it.
DistinguishedName::DistinguishedName(std::string_view text) : attributes_(Parser(text).parse())
{
    name_ = find(NameAttributes::kName);
    commonName_ = find(NameAttributes::kCommonName);
    givenName_ = find(NameAttributes::kGivenName);
    surname_ = find(NameAttributes::kSurname);
    initials_ = find(NameAttributes::kInitials);
    serialNumber_ = find(NameAttributes::kSerialNumber);
    organizationIdentifier_ = find(NameAttributes::kOrganizationIdentifier);
}

std::optional<std::string> DistinguishedName::find(std::string_view oid) const
{
    // A linear scan in text order, so with a repeated type such as two OU values the first one
    // wins; types compare exactly, letter case included.
    for (const auto& attribute : attributes_)
        if (attribute.type == oid)
            return attribute.value;
    return std::nullopt;
}

}  // namespace sidrel

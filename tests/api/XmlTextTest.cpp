/*
 * Checks xmltext::firstUnfit and xmltext::requireFit against one table of texts. Each row gives a
 * text and, when XML 1.0 cannot hold it, the label under which the first bad character must be
 * reported. firstUnfit must return that label, or nullopt when the text fits. requireFit must
 * either accept the text or throw ArgumentError, whose message puts the same label after the given
 * parameter name.
 */
#include "xml/XmlText.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sidrel {
namespace {

// What XML 1.0 holds, at the edges of each range of its characters.
TEST(XmlTextTest, FindsTheFirstCharacterAnXmlDocumentCannotHold)
{
    const struct {
        const char* name;
        std::string text;
        // Either a code point as "U+" and four upper-case hex digits, or, for bytes that are not
        // valid UTF-8, the lead byte of the broken sequence as "bajt 0xNN". For example,
        // "ab\xE2\x82" reports 0xE2, not the cut-off 0x82.
        std::optional<std::string> unfit;
    } cases[] = {
        {"empty", "", std::nullopt},
        {"tab, line feed, carriage return", "a\tb\nc\rd", std::nullopt},
        {"Polish letters", "Zażółć gęślą jaźń", std::nullopt},
        {"delete and the C1 controls", "\x7F\xC2\x80\xC2\x9F", std::nullopt},
        {"last before the surrogates", "\xED\x9F\xBF", std::nullopt},
        {"first private use", "\xEE\x80\x80", std::nullopt},
        {"replacement character", "\xEF\xBF\xBD", std::nullopt},
        {"beyond the basic plane", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", std::nullopt},
        {"null", std::string("a\0b", 3), "U+0000"},
        {"start of heading", "Faktura\x01", "U+0001"},
        {"vertical tab", "a\vb", "U+000B"},
        {"unit separator, the first of two", "\x1F\x01", "U+001F"},
        {"U+FFFE", "\xEF\xBF\xBE", "U+FFFE"},
        {"U+FFFF", "x\xEF\xBF\xBF", "U+FFFF"},
        {"a byte that starts nothing", "urn:\xFF", "bajt 0xFF"},
        {"an encoded surrogate", "\xED\xA0\x80", "bajt 0xED"},
        {"an overlong null", "\xC0\x80", "bajt 0xC0"},
        {"a sequence cut short", "ab\xE2\x82", "bajt 0xE2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first bad character is reported: the unit-separator row also holds U+0001 after
        // it, yet expects U+001F.
        EXPECT_EQ(xmltext::firstUnfit(c.text), c.unfit);
        if (c.unfit) {
            try {
                xmltext::requireFit(c.text, "Parametr X.Y");
                ADD_FAILURE() << "accepted";
            } catch (const ArgumentError& e) {
                EXPECT_EQ(e.message(), "Parametr X.Y zawiera znak niedozwolony w dokumencie XML (" + *c.unfit + ")!");
            }
        } else {
            // A fitting text must pass silently, including the empty one.
            EXPECT_NO_THROW(xmltext::requireFit(c.text, "Parametr X.Y"));
        }
    }
}

}  // namespace
}  // namespace sidrel

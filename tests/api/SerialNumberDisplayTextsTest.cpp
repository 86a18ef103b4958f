#include "pdf/SerialNumberDisplayTexts.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

TEST(SerialNumberDisplayTextsTest, DecodesEtsiSemanticsIdentifiers)
{
    const struct {
        std::optional<std::string> serialNumber;
        std::vector<std::string> texts;
    } cases[] = {
        {"PNOPL-12345678901", {"PESEL, PL:12345678901"}},
        {"TINPL-1234567890", {"NIP, PL:1234567890"}},
        {"IDCPL-ABC123456 PNOPL-12345678901", {"Dowód osobisty, PL:ABC123456", "PESEL, PL:12345678901"}},
        {"PASDE-C01X00T47", {"Paszport, DE:C01X00T47"}},
        {"VATPL-1234567890", {}},
        {"pnopl-12345678901", {}},
        {"12345678901", {}},
        {"PNOPL-", {}},
        {"PNOPL-123 45", {"PESEL, PL:123"}},
        {"  PNOPL-1  ", {"PESEL, PL:1"}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeSerialNumberDisplayTexts(c.serialNumber), c.texts) << c.serialNumber.value_or("(absent)");
}

}  // namespace
}  // namespace sidrel

#include "crypto/SecretText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace sidrel {
namespace {

constexpr std::string_view kPin = "73915846";

// Whether the bytes of `object` itself hold the PIN anywhere.
template <class T>
bool holdsThePin(const T& object)
{
    return std::string_view(reinterpret_cast<const char*>(&object), sizeof object).find(kPin) != std::string_view::npos;
}

// The PIN leaves nothing behind where it was: not in a secret it moved
// out of, not in one that has ended.
TEST(SecretTextTest, NoCopyOutlivesItsHolder)
{
    std::optional<SecretText> typed(std::in_place, kPin);
    ASSERT_TRUE(holdsThePin(typed));

    std::optional<SecretText> handedOn(std::in_place, std::move(*typed));
    EXPECT_EQ(handedOn->view(), kPin);
    EXPECT_FALSE(holdsThePin(typed)) << "moved out of, yet kept";

    std::optional<SecretText> used(std::in_place);
    *used = std::move(*handedOn);
    EXPECT_EQ(std::string_view(used->c_str()), kPin);
    EXPECT_FALSE(holdsThePin(handedOn)) << "assigned away, yet kept";

    used.reset();
    EXPECT_FALSE(holdsThePin(used)) << "ended, yet kept";
}

}  // namespace
}  // namespace sidrel

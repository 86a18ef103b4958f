/*
 * Checks that the PKCS#11 module loader shares one loaded SoftHSM module, and that pkcs11Error
 * maps PKCS#11 return values to CryptoError codes and messages.
 */
#include "crypto/Pkcs11Module.h"

#include "support/SoftHsmToken.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

using test::SoftHsmToken;

TEST(Pkcs11ModuleTest, OneLoadedModuleIsSharedWhileItIsHeld)
{
    const SoftHsmToken token;
    // Both loads name the same path, so while first holds the module the second load must return
    // the same pointer.
    const auto first = Pkcs11Module::load(SoftHsmToken::modulePath());
    const auto second = Pkcs11Module::load(SoftHsmToken::modulePath());

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // A missing path and a file that is no loadable module both give nullptr rather than throwing.
    EXPECT_EQ(Pkcs11Module::load("/nonexistent/module.so"), nullptr);
    EXPECT_EQ(Pkcs11Module::load("/etc/hostname"), nullptr);
}

TEST(Pkcs11ModuleTest, ReturnValuesGiveKeyProviderCodesWithTheModulesText)
{
    const SoftHsmToken token;
    // libp11 registers the texts of the return values with its first context.
    const auto module = Pkcs11Module::load(SoftHsmToken::modulePath());
    // 0x30 has a registered text but no code of its own, so it falls to kFailure; a vendor value
    // with no text is shown in hex after CKR.
    const struct {
        unsigned long result;
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {Pkcs11Result::kPinIncorrect, CryptoError::kWrongPin, "PIN incorrect"},
        {Pkcs11Result::kPinInvalid, CryptoError::kWrongPin, "PIN invalid"},
        {Pkcs11Result::kPinLenRange, CryptoError::kWrongPin, "PIN len range"},
        {Pkcs11Result::kPinLocked, CryptoError::kPinBlocked, "PIN locked"},
        {Pkcs11Result::kFunctionCanceled, CryptoError::kCancelledByUser, "Function canceled"},
        {Pkcs11Result::kKeyHandleInvalid, CryptoError::kBadKeyset, "Key handle invalid"},
        {Pkcs11Result::kDeviceRemoved, CryptoError::kBadKeyset, "Device removed"},
        {0x30, CryptoError::kFailure, "Device error"},
        {0x8000ABCD, CryptoError::kFailure, "CKR 0x8000ABCD"},
    };
    for (const auto& [result, code, text] : cases) {
        SCOPED_TRACE(text);
        // The message is the caller's text, then the return value's text in parentheses and a full
        // stop.
        const CryptoError error = pkcs11Error("Logowanie nie powiodło się", result);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.message(), std::string("Logowanie nie powiodło się (") + text + ").");
    }
}

}  // namespace
}  // namespace sidrel

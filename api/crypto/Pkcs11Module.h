#pragma once

#include "base/Error.h"

#include <libp11.h>

#include <memory>
#include <string>
#include <vector>

namespace sidrel {

// A PKCS#11 module loaded through libp11, with its slots. Unloading a
// module finalizes it for the whole process, and releasing a slot list
// closes every session on those slots (logging the token out), so everyone
// who uses the same module path at the same time shares one loaded module
// and one slot list; both go when the last of them lets go. Used on the
// calling thread only.
class Pkcs11Module {
public:
    // Null when the module does not load, does not initialise or cannot
    // list its slots; nothing is printed or kept of the reason. A module
    // that is loaded already comes with the slot list it had: libp11
    // 0.4.12 cannot update a slot list in use, so a token put in meanwhile
    // shows once every user has let go.
    static std::shared_ptr<Pkcs11Module> load(const std::string& path);

    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

    PKCS11_CTX* context() const noexcept { return context_; }
    const std::string& path() const noexcept { return path_; }

    // The slots, in the module's order, that hold a token ready to be read:
    // present and initialised. (libp11 0.4.12 waits for ever for a session
    // on a token that refuses one, as an uninitialised token does.)
    std::vector<PKCS11_SLOT*> tokenSlots() const;

private:
    Pkcs11Module(std::string path, void* library, PKCS11_CTX* context) noexcept;

    std::string path_;
    void* library_;
    PKCS11_CTX* context_;
    PKCS11_SLOT* slots_ = nullptr;
    unsigned int slotCount_ = 0;
};

// Selected PKCS#11 return values (CKR_*).
namespace Pkcs11Result {
inline constexpr unsigned long kFunctionCanceled = 0x50;
inline constexpr unsigned long kKeyHandleInvalid = 0x60;
inline constexpr unsigned long kObjectHandleInvalid = 0x82;
inline constexpr unsigned long kPinIncorrect = 0xA0;
inline constexpr unsigned long kPinInvalid = 0xA1;
inline constexpr unsigned long kPinLenRange = 0xA2;
inline constexpr unsigned long kPinLocked = 0xA4;
inline constexpr unsigned long kDeviceRemoved = 0x32;
inline constexpr unsigned long kTokenNotPresent = 0xE0;
}  // namespace Pkcs11Result

// The failure of a PKCS#11 operation as a CryptoError: `action` (Polish,
// without a full stop), then the module's own text of the return value in
// parentheses. The code follows the return value: a wrong PIN 0x8010006B, a
// locked PIN 0x8010006C, cancelled on the reader's keypad 0x8010006E, a
// key or token that is gone 0x80090016, anything else E_FAIL.
CryptoError pkcs11Error(const std::string& action, unsigned long result);
// The same for the failure that libp11 left in OpenSSL's error queue (which
// is drained); E_FAIL with libp11's text when no PKCS#11 value is there.
CryptoError pkcs11Error(const std::string& action);

}  // namespace sidrel

/*
 * Shares one loaded PKCS#11 module per path. load() returns a live module from a process-wide map
 * of weak pointers. Otherwise it opens the library, loads a libp11 context, enumerates the slots
 * and registers the result, and the destructor undoes those steps in reverse and drops the map
 * entry. The helpers turn a PKCS#11 return value into a CryptoError code and a text, which
 * pkcs11Error() joins, taking the value from OpenSSL's error queue when none is given.
 */
#include "crypto/Pkcs11Module.h"

#include <openssl/err.h>

#include <dlfcn.h>

#include <cstdio>
#include <map>

namespace sidrel {
namespace {

// The entries are weak, so the map alone never keeps a module loaded.
std::map<std::string, std::weak_ptr<Pkcs11Module>>& loadedModules()
{
    static std::map<std::string, std::weak_ptr<Pkcs11Module>> modules;
    return modules;
}

// The three PIN errors all give kWrongPin; a bad handle, a removed device or a missing token give
// kBadKeyset.
std::uint32_t codeOf(unsigned long result)
{
    switch (result) {
    case Pkcs11Result::kPinIncorrect:
    case Pkcs11Result::kPinInvalid:
    case Pkcs11Result::kPinLenRange:
        return CryptoError::kWrongPin;
    case Pkcs11Result::kPinLocked:
        return CryptoError::kPinBlocked;
    case Pkcs11Result::kFunctionCanceled:
        return CryptoError::kCancelledByUser;
    case Pkcs11Result::kKeyHandleInvalid:
    case Pkcs11Result::kObjectHandleInvalid:
    case Pkcs11Result::kDeviceRemoved:
    case Pkcs11Result::kTokenNotPresent:
        return CryptoError::kBadKeyset;
    default:
        return CryptoError::kFailure;
    }
}

// The packed OpenSSL error of libp11's PKCS#11 library with `reason`
// (ERR_PACK without its C casts).
unsigned long packedError(int library, unsigned long reason)
{
    return ((static_cast<unsigned long>(library) & ERR_LIB_MASK) << ERR_LIB_OFFSET) | (reason & ERR_REASON_MASK);
}

std::string resultText(unsigned long result)
{
    // A value libp11 has no text for.
    if (result == Pkcs11Result::kPinLenRange)
        return "PIN len range";
    // When neither libp11 nor OpenSSL has a text, the hex form is used: 0x1234 gives "CKR 0x1234".
    if (const char* text = ERR_reason_error_string(packedError(ERR_get_CKR_code(), result)))
        return text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "CKR 0x%lX", result);
    return buffer;
}

}  // namespace

Pkcs11Module::Pkcs11Module(std::string path, void* library, PKCS11_CTX* context) noexcept
    : path_(std::move(path)), library_(library), context_(context)
{
}

Pkcs11Module::~Pkcs11Module()
{
    // Slots are released while their context is still loaded; the library handle taken in load()
    // is closed last.
    if (slots_)
        PKCS11_release_all_slots(context_, slots_, slotCount_);
    PKCS11_CTX_unload(context_);
    PKCS11_CTX_free(context_);
    dlclose(library_);
    ERR_clear_error();
    auto& modules = loadedModules();
    // The entry is erased only once its weak pointer has expired, so an entry for a live module is
    // kept.
    if (const auto found = modules.find(path_); found != modules.end() && found->second.expired())
        modules.erase(found);
}

std::shared_ptr<Pkcs11Module> Pkcs11Module::load(const std::string& path)
{
    auto& modules = loadedModules();
    if (const auto found = modules.find(path); found != modules.end())
        if (auto module = found->second.lock())
            return module;

    // Tried here first because libp11 prints the loader's complaint.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return nullptr;
    PKCS11_CTX* context = PKCS11_CTX_new();
    if (!context || PKCS11_CTX_load(context, path.c_str()) != 0) {
        if (context)
            PKCS11_CTX_free(context);
        dlclose(library);
        ERR_clear_error();
        return nullptr;
    }
    std::shared_ptr<Pkcs11Module> module(new Pkcs11Module(path, library, context));
    // On failure this pointer is the only owner, so returning destroys the module and frees its
    // context and library. slots_ is still null then, so no slot is released.
    if (PKCS11_enumerate_slots(context, &module->slots_, &module->slotCount_) != 0) {
        ERR_clear_error();
        return nullptr;
    }
    modules[path] = module;
    return module;
}

std::vector<PKCS11_SLOT*> Pkcs11Module::tokenSlots() const
{
    std::vector<PKCS11_SLOT*> ready;
    for (unsigned int index = 0; index < slotCount_; ++index)
        if (slots_[index].token && slots_[index].token->initialized)
            ready.push_back(&slots_[index]);
    return ready;
}

CryptoError pkcs11Error(const std::string& action, unsigned long result)
{
    return CryptoError(action + " (" + resultText(result) + ").", codeOf(result));
}

// The first queued entry from libp11's PKCS#11 library supplies the return value. Without one, the
// first other entry that has a reason text is quoted.
CryptoError pkcs11Error(const std::string& action)
{
    const int pkcs11Library = ERR_get_CKR_code();
    unsigned long result = 0;
    bool fromModule = false;
    std::string libraryText;
    while (const unsigned long error = ERR_get_error()) {
        if (!fromModule && ERR_GET_LIB(error) == pkcs11Library) {
            result = static_cast<unsigned long>(ERR_GET_REASON(error));
            fromModule = true;
        } else if (libraryText.empty()) {
            if (const char* text = ERR_reason_error_string(error))
                libraryText = text;
        }
    }
    if (fromModule)
        return pkcs11Error(action, result);
    return CryptoError(action + (libraryText.empty() ? "." : " (" + libraryText + ")."), CryptoError::kFailure);
}

}  // namespace sidrel

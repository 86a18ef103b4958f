/*
 * Both Sign forms go through route(). route() clears the session output, takes the SignType's
 * factory from a process-wide table, builds the dialog with the settings key, places it over the
 * owner, and runs it while a PIN prompt registration is alive. The dialog is disposed of on every
 * path. setDialogFactory swaps one slot of the table. settingKey opens the per-user key lazily and
 * keeps it once it has opened.
 */
#include "hub/SignerHub.h"

#include "authorizingdata/SignerForm.h"
#include "base/EnumTable.h"
#include "base/Error.h"
#include "forms/DialogBase.h"
#include "forms/PinPromptDialog.h"
#include "qualified/SignerForm.h"
#include "registry/TolmekRegistry.h"
#include "trustedprofile/SignerForm.h"

#include <array>
#include <optional>

namespace sidrel::ui {
namespace {

// Slots of the ways of signing that have a dialog, by SignType value.
std::array<SigningDialogFactory, 4>& factories()
{
    // Filled once, on first use, by a function-local static; the one index left unassigned holds
    // an empty factory.
    static std::array<SigningDialogFactory, 4> table = [] {
        std::array<SigningDialogFactory, 4> ways;
        ways[static_cast<std::size_t>(SignType::PodpisKwalifikowany)] = QualifiedSignature::Forms::SignerForm::factory();
        ways[static_cast<std::size_t>(SignType::ProfilZaufany)] = TrustedProfile::Forms::SignerForm::factory();
        ways[static_cast<std::size_t>(SignType::DaneAutoryzujace)] = AuthorizingData::Forms::SignerForm::factory();
        return ways;
    }();
    return table;
}

bool hasSlot(SignType signType)
{
    // Values outside these enumerators, such as a cast integer, fall through to false, so no such
    // value ever indexes the table.
    switch (signType) {
    case SignType::PodpisKwalifikowany:
    case SignType::ProfilZaufany:
    case SignType::DaneAutoryzujace: return true;
    case SignType::Nieznany: return false;
    }
    return false;
}

// The common road of both forms; `construct` builds the dialog from the
// factory of the chosen way.
template <class Construct>
bool route(const NativeHandle& owner, SignType signType, Parameters& parameters, Construct construct)
{
    // Runs before any check, so even a refused SignType leaves the session output cleared.
    parameters.ClearSessionOutput();
    if (!hasSlot(signType))
        return false;
    const SigningDialogFactory& factory = factories()[static_cast<std::size_t>(signType)];
    // A slot emptied through setDialogFactory, or holding only one of the two forms, counts as
    // empty here.
    if (!factory)
        throw NotSupportedError("Podpis typu \"" + std::string(enumDescription(signType)) +
                                "\" nie jest obsługiwany.");
    try {
        // If construction throws, there is no dialog to dispose of; the failure goes straight to
        // the outer catch.
        const std::unique_ptr<DialogBase> dialog =
            construct(factory, std::optional<RegistryKey>(SignerHub::settingKey()));
        int result = QDialog::Rejected;
        try {
            owner.applyTo(*dialog);
            // Alive only for the duration of the dialog's run, and released on any exit.
            const PinPromptDialog::Registration pinPrompt;
            result = dialog->run();
        } catch (...) {
            // The failure of the showing is what the caller gets.
            try {
                // A failing disposal is dropped so that the showing's own exception is the one
                // rethrown.
                dialog->Dispose();
            } catch (...) {
            }
            throw;
        }
        // On the normal path a throwing Dispose propagates, and the dialog's result is lost.
        dialog->Dispose();
        return result == QDialog::Accepted;
    } catch (const InvocationError& failure) {
        // A deferred step's failure counts as itself.
        if (failure.inner())
            std::rethrow_exception(failure.inner());
        throw;
    }
}

}  // namespace

const RegistryKey& SignerHub::settingKey()
{
    // A registry that cannot be opened now may be mended by the next call.
    static std::optional<RegistryKey> opened;
    // If CurrentUserKey throws, opened stays empty, which is what lets a later call retry.
    if (!opened)
        opened = TolmekRegistry::CurrentUserKey(TolmekRegistry::kSidrelComponentCodeId);
    return *opened;
}

bool SignerHub::Sign(const NativeHandle& owner, SignType signType, Parameters& parameters,
                     const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType)
{
    return route(owner, signType, parameters, [&](const SigningDialogFactory& factory, const auto& key) {
        return factory.file(key, parameters, fileNameToSign, fileNameSigned, contentType);
    });
}

bool SignerHub::Sign(const NativeHandle& owner, SignType signType, Parameters& parameters, Stream& streamToSign,
                     Stream& streamSigned, const std::string& attachmentFileName, ContentType contentType)
{
    return route(owner, signType, parameters, [&](const SigningDialogFactory& factory, const auto& key) {
        return factory.stream(key, parameters, streamToSign, streamSigned, attachmentFileName, contentType);
    });
}

SigningDialogFactory SignerHub::setDialogFactory(SignType signType, SigningDialogFactory factory)
{
    if (!hasSlot(signType))
        throw ArgumentError("Ten rodzaj podpisu nie ma miejsca na swoje okno.");
    // The old factory is handed back to the caller.
    return std::exchange(factories()[static_cast<std::size_t>(signType)], std::move(factory));
}

}  // namespace sidrel::ui

/*
 * Adapts the two C signing calls to SignerHub. Each one converts the host's ANSI strings and
 * integer codes and runs the signing inside the UI export frame. A false result becomes NotDone
 * and a thrown failure becomes the frame's result code. The buffer variant copies the host's input
 * into a memory stream and, on success, returns the signed bytes in a block from
 * hostmemory::localAlloc. Both out-slots are written after the frame returns, so they are also set
 * when the call fails.
 */
#include "exports/SigningExports.h"

#include "base/Error.h"
#include "exports/NativeHandle.h"
#include "exports/UiExportFrame.h"
#include "hub/SignerHub.h"
#include "io/MemoryStream.h"
#include "native/HostMemory.h"
#include "native/ProcessState.h"

#include <cstring>
#include <limits>
#include <new>

namespace sidrel::ui::SigningExports {
namespace {

using hostmemory::fromAnsi;

// The parameters held by the process-wide state, passed by reference to every signing call.
Parameters& currentParameters()
{
    return ProcessState::instance().parameters();
}

}  // namespace

std::int32_t PodpiszPlik(std::int32_t UchwytOkna, std::int32_t TypPodpisu, const char* NazwaPlikuDoPodpisania,
                         const char* NazwaPlikuPodpisanego, std::int32_t TypZawartosci) noexcept
{
    return exportframe::status([&] {
        const NativeHandle owner(UchwytOkna);
        // A name that fromAnsi cannot give becomes an empty string, and SignerHub decides what to
        // make of it.
        const bool signedFile = SignerHub::Sign(
            owner, static_cast<SignType>(TypPodpisu), currentParameters(),
            fromAnsi(NazwaPlikuDoPodpisania).value_or(std::string()),
            fromAnsi(NazwaPlikuPodpisanego).value_or(std::string()), static_cast<ContentType>(TypZawartosci));
        return signedFile ? ResultCode::Done : ResultCode::NotDone;
    });
}

std::int32_t PodpiszBufor(std::int32_t UchwytOkna, std::int32_t TypPodpisu, const unsigned char* BuforDoPodpisania,
                          std::int32_t RozmiarDoPodpisania, unsigned char** BuforPodpisany,
                          std::int32_t* RozmiarPodpisany, const char* NazwaPlikuZalacznika,
                          std::int32_t TypZawartosci) noexcept
{
    // Handed to the host only with the result 1.
    unsigned char* block = nullptr;
    std::int32_t blockSize = 0;
    const std::int32_t result = exportframe::status([&] {
        // Without both slots a signed document could not be handed over:
        // refuse before the user signs anything.
        if (!BuforPodpisany)
            throw ArgumentNullError("BuforPodpisany");
        if (!RozmiarPodpisany)
            throw ArgumentNullError("RozmiarPodpisany");
        if (!BuforDoPodpisania)
            throw ArgumentNullError("BuforDoPodpisania");
        // A size of zero passes this check, and the stream to sign is then empty.
        if (RozmiarDoPodpisania < 0)
            throw ArgumentError("RozmiarDoPodpisania nie może być ujemny.");

        // The host's bytes are copied: it may free its buffer at once.
        MemoryStream streamToSign(
            std::string(reinterpret_cast<const char*>(BuforDoPodpisania), static_cast<std::size_t>(RozmiarDoPodpisania)));
        MemoryStream streamSigned;
        const NativeHandle owner(UchwytOkna);
        if (!SignerHub::Sign(owner, static_cast<SignType>(TypPodpisu), currentParameters(), streamToSign,
                             streamSigned, fromAnsi(NazwaPlikuZalacznika).value_or(std::string()),
                             static_cast<ContentType>(TypZawartosci)))
            return ResultCode::NotDone;

        const std::string& output = streamSigned.buffer();
        // The size must fit the int32 that RozmiarPodpisany receives, so an oversized result is
        // refused here rather than truncated by the cast.
        if (output.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw Error("Podpisany dokument jest większy, niż może podać RozmiarPodpisany.");
        // The block for the host comes from hostmemory::localAlloc; a null return becomes
        // bad_alloc, which the frame maps to a result code.
        void* memory = hostmemory::localAlloc(output.size(), false);
        if (!memory)
            throw std::bad_alloc();
        std::memcpy(memory, output.data(), output.size());
        // block and blockSize are set only after the copy succeeds, so a throw at any earlier step
        // leaves them at null and 0.
        block = static_cast<unsigned char*>(memory);
        blockSize = static_cast<std::int32_t>(output.size());
        return ResultCode::Done;
    });
    // These writes happen outside the frame, so each slot that exists still receives null and 0 on
    // failure, including when only the other slot was null.
    if (BuforPodpisany)
        *BuforPodpisany = block;
    if (RozmiarPodpisany)
        *RozmiarPodpisany = blockSize;
    return result;
}

}  // namespace sidrel::ui::SigningExports

#pragma once

#include "base/Visibility.h"
#include "io/StagedOutputFile.h"
#include "io/Stream.h"
#include "reading/SignaturesInfo.h"
#include "reading/SignaturesReader.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel {

// The base of the signing cores. Construction settles the content type,
// tests the names, reads the whole input into memory with the signatures it
// already carries and, for files, prepares the output, in that order, so a
// failed construction leaves no output file behind.
//
// A file output is written to a file of its own, readable by its owner
// only, in the output's folder and put in its place only when a subclass
// completes it (see StagedOutputFile): nothing appears or changes under the
// output name before that, so an existing file keeps its content for good
// when the signing does not complete, and a crashed host leaves no output
// behind. A symbolic link leads to the file that gets the document.
// Disposal removes only the unfinished document.
//
// Names are UTF-8 text; an absent name (std::nullopt) or stream (null) is
// an ArgumentNullError before any other test.
class SIDREL_CXX_API SignerCoreBase {
public:
    SignerCoreBase(const SignerCoreBase&) = delete;
    SignerCoreBase& operator=(const SignerCoreBase&) = delete;
    // Without an explicit Dispose no output is deleted; the files the core
    // opened are closed with it, and an unfinished document goes with them.
    virtual ~SignerCoreBase();

    // Closes the files of the file form and discards the output unless it
    // was completed. Runs once; later calls do nothing. A failure to delete
    // passes to the caller.
    void Dispose();

    const SignaturesInfo& Signatures() const noexcept { return streamToSign_->Signatures(); }
    sidrel::ContentType ContentType() const noexcept { return contentType_; }
    // The last component of the input file name or of the attachment name
    // ('/' and '\' both separate).
    const std::string& AttachmentFileName() const noexcept { return attachmentFileName_; }

    static sidrel::ContentType DetectContentType(std::optional<std::string_view> fileName);
    static std::string BuildSignedFileName(std::optional<std::string_view> fileName);

protected:
    // Stream form. The caller keeps both streams and closes them; the
    // content type must be a member and agree with the attachment name's
    // extension (Nieznany asks for detection from it).
    SignerCoreBase(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                   std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType);
    // File form. An empty output name asks for the default name; a content
    // type given explicitly is taken as it is.
    SignerCoreBase(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                   std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType);

    // The disposal step: with `disposing` it closes what the core owns and
    // discards the marked output; either way the core counts as disposed
    // afterwards.
    virtual void Dispose(bool disposing);

    // The parameter tree passed in (the process's own tree, not a copy).
    Parameters& parameters() const noexcept { return parameters_; }
    // The input: the in-memory copy, positioned at 0 after construction.
    SignaturesReader& streamToSign() const noexcept { return *streamToSign_; }
    // The output: the document being written, or the caller's stream.
    Stream& streamSigned() const noexcept { return *streamSigned_; }

    // The delete-on-failure mark: the output name, whose unfinished
    // document disposal discards; absent in the stream form, empty once the
    // output is complete.
    const std::optional<std::string>& fileNameToDelete() const noexcept { return fileNameToDelete_; }
    // Called by a subclass once the whole signed document is in the output:
    // a file output is synced and put in its place, then the mark is
    // cleared. A failure (a write error the device reports only now) leaves
    // the mark, the output file as it was and an empty output for another
    // attempt; the caller's stream of the stream form is flushed.
    void completeOutput();

private:
    Parameters& parameters_;
    sidrel::ContentType contentType_;
    std::unique_ptr<SignaturesReader> streamToSign_;
    std::unique_ptr<StagedOutputFile> ownedOutput_;
    Stream* streamSigned_ = nullptr;
    bool streamsOwner_ = false;
    std::optional<std::string> fileNameToDelete_;
    std::string attachmentFileName_;
    bool isDisposed_ = false;
};

}  // namespace sidrel

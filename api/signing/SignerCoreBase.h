#pragma once

#include "base/Visibility.h"
#include "io/FileStream.h"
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
// already carries and, for files, creates the output file, in that order,
// so a failed construction leaves no output file behind. An output file
// that no completed signing was written to is deleted at disposal.
//
// Names are UTF-8 text; an absent name (std::nullopt) or stream (null) is
// an ArgumentNullError before any other test.
class SIDREL_CXX_API SignerCoreBase {
public:
    SignerCoreBase(const SignerCoreBase&) = delete;
    SignerCoreBase& operator=(const SignerCoreBase&) = delete;
    // Without an explicit Dispose nothing is deleted; the files the core
    // opened are closed with it.
    virtual ~SignerCoreBase();

    // Closes the files of the file form and deletes the output file unless
    // it was marked complete. Runs once; later calls do nothing. A failure
    // to delete passes to the caller.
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
    // deletes the marked output file; either way the core counts as
    // disposed afterwards.
    virtual void Dispose(bool disposing);

    // The parameter tree passed in (the process's own tree, not a copy).
    Parameters& parameters() const noexcept { return parameters_; }
    // The input: the in-memory copy, positioned at 0 after construction.
    SignaturesReader& streamToSign() const noexcept { return *streamToSign_; }
    // The output: the file the core created, or the caller's stream.
    Stream& streamSigned() const noexcept { return *streamSigned_; }

    // The delete-on-failure mark: the output file to delete at disposal;
    // absent in the stream form. A subclass sets it to empty text once the
    // signed document is complete.
    const std::optional<std::string>& fileNameToDelete() const noexcept { return fileNameToDelete_; }
    void setFileNameToDelete(std::optional<std::string> name) { fileNameToDelete_ = std::move(name); }

private:
    Parameters& parameters_;
    sidrel::ContentType contentType_;
    std::unique_ptr<SignaturesReader> streamToSign_;
    std::unique_ptr<FileStream> ownedOutput_;
    Stream* streamSigned_ = nullptr;
    bool streamsOwner_ = false;
    std::optional<std::string> fileNameToDelete_;
    std::string attachmentFileName_;
    bool isDisposed_ = false;
};

}  // namespace sidrel

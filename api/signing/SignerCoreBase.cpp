/*
 * Implements the construction and disposal of the signing cores. Both constructors check their
 * arguments, settle the content type and then load the input through SignaturesReader. The file
 * form also stages the output in a StagedOutputFile and records its name as the delete-on-failure
 * mark. completeOutput commits the staged file or flushes the caller's stream, then clears the
 * mark, after which disposal discards nothing. The destructor runs only the non-disposing step, so
 * only an explicit Dispose closes the input and discards an unfinished output.
 */
#include "signing/SignerCoreBase.h"

#include "base/AsciiText.h"
#include "base/EnumTable.h"
#include "base/Error.h"
#include "base/PathExtension.h"
#include "base/SystemErrorText.h"
#include "signing/SignedFileNames.h"
#include "signing/SignerException.h"

#include <sys/stat.h>

namespace sidrel {
namespace {

std::string lastComponent(std::string_view name)
{
    const auto separator = name.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? name : name.substr(separator + 1));
}

// A file the input can be read from: it exists and is no folder, device
// or pipe.
bool regularFileExists(const std::string& name)
{
    struct stat status {};
    // stat follows symbolic links, and S_ISREG refuses folders, devices and pipes.
    return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

SignerCoreBase::SignerCoreBase(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                               std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
    : parameters_(parameters), contentType_(contentType)
{
    if (!streamToSign)
        throw ArgumentNullError("streamToSign");
    if (!streamSigned)
        throw ArgumentNullError("streamSigned");
    if (!attachmentFileName)
        throw ArgumentNullError("attachmentFileName");

    // An integer outside the enum is refused before detection could replace it.
    if (!isEnumMember(contentType_))
        throw ArgumentError("Nierozpoznawalny typ zawartości " + enumNameOrNumber(contentType_) + "!");
    // The attachment name is examined even when a type is given, so that a type disagreeing with
    // the extension is refused below. A missing or unknown extension on an explicit type also
    // disagrees.
    const sidrel::ContentType attachmentType = DetectContentType(attachmentFileName);
    if (contentType_ == sidrel::ContentType::Nieznany) {
        contentType_ = attachmentType;
        if (contentType_ == sidrel::ContentType::Nieznany)
            throw ArgumentError("Nierozpoznawalny typ zawartości " + enumNameOrNumber(contentType_) + "!");
    }
    if (contentType_ != attachmentType)
        throw ArgumentError("Podany typ zawartości " + enumNameOrNumber(contentType_) +
                            " jest niezgodny z typem pliku załącznika " + std::string(*attachmentFileName) + "!");

    streamToSign_ = std::make_unique<SignaturesReader>(*streamToSign, contentType_);
    streamSigned_ = streamSigned;
    // Only the part after the last '/' or '\' is kept: "dir/sub\f.xml" gives "f.xml".
    attachmentFileName_ = lastComponent(*attachmentFileName);
}

SignerCoreBase::SignerCoreBase(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                               std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
    : parameters_(parameters), contentType_(contentType)
{
    if (!fileNameToSign)
        throw ArgumentNullError("fileNameToSign");
    if (!fileNameSigned)
        throw ArgumentNullError("fileNameSigned");

    const std::string inputName(*fileNameToSign);
    // A name of only white space is refused before the disk is consulted.
    if (ascii::isAllWhiteSpace(inputName))
        throw ArgumentError("Nazwa pliku do podpisania musi zostać podana!");
    if (!regularFileExists(inputName))
        throw FileNotFoundError("Plik do podpisania " + inputName + " nie istnieje!");
    std::string outputName(*fileNameSigned);
    // Only an empty output name asks for the default; a name of spaces is used as written.
    if (outputName.empty())
        outputName = BuildSignedFileName(inputName);
    // The test comes after the default name is built, so a default equal to the input is refused
    // as well.
    if (PathExtension::Compare(inputName, outputName))
        throw SignerException("Nazwa pliku do podpisania \"" + inputName +
                              "\" musi być inna od nazwy pliku podpisanego \"" + outputName + "\"!");
    // Unlike the stream form, an explicit type here is not compared with the extension.
    if (contentType_ == sidrel::ContentType::Nieznany) {
        contentType_ = DetectContentType(inputName);
        if (contentType_ == sidrel::ContentType::Nieznany)
            throw ArgumentError("Nierozpoznawalny typ pliku " + inputName + "!");
    }

    fileNameToDelete_ = outputName;
    {
        // The input file is closed at the end of this block, once SignaturesReader has read its
        // content.
        FileStream input = FileStream::OpenRead(inputName);
        streamToSign_ = std::make_unique<SignaturesReader>(input, contentType_);
    }
    // The output is staged only after the input has been read, so a failure reading it leaves no
    // output file.
    ownedOutput_ = std::make_unique<StagedOutputFile>(outputName);
    streamSigned_ = &ownedOutput_->stream();
    streamsOwner_ = true;
    attachmentFileName_ = lastComponent(inputName);
}

SignerCoreBase::~SignerCoreBase()
{
    try {
        // Disposal without `disposing` only marks the core disposed; it closes nothing and
        // discards nothing.
        Dispose(false);
    } catch (...) {
        // Destruction never throws; without disposal nothing is deleted.
    }
}

void SignerCoreBase::Dispose()
{
    Dispose(true);
}

void SignerCoreBase::Dispose(bool disposing)
{
    if (isDisposed_)
        return;
    if (disposing) {
        // Only the file form owns its streams; the caller's streams of the stream form are never
        // closed here.
        if (streamsOwner_)
            streamToSign_->Close();
        // An absent mark (stream form) or an empty one (output completed) keeps the output.
        if (fileNameToDelete_ && !fileNameToDelete_->empty())
            ownedOutput_->discard();
    }
    isDisposed_ = true;
}

void SignerCoreBase::completeOutput()
{
    if (ownedOutput_)
        ownedOutput_->commit();
    else
        streamSigned_->Flush();
    // The mark is cleared only after the commit or flush returns. A throw leaves it set, so
    // Dispose still discards the output.
    if (fileNameToDelete_)
        fileNameToDelete_->clear();
}

ContentType SignerCoreBase::DetectContentType(std::optional<std::string_view> fileName)
{
    return detectContentType(fileName);
}

std::string SignerCoreBase::BuildSignedFileName(std::optional<std::string_view> fileName)
{
    return buildSignedFileName(fileName);
}

}  // namespace sidrel

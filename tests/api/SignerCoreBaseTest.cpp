#include "signing/SignerCoreBase.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "io/FileCalls.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "native/ResultCode.h"
#include "signing/SignerException.h"
#include "support/ChildProcess.h"
#include "support/FailingFileCalls.h"
#include "support/FatStick.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TestPki.h"
#include "support/XadesTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sidrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The smallest core: what a signer does with the base.
class TestCore final : public SignerCoreBase {
public:
    TestCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
             std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
        : SignerCoreBase(parameters, streamToSign, streamSigned, attachmentFileName, contentType)
    {
    }
    TestCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
             std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
        : SignerCoreBase(parameters, fileNameToSign, fileNameSigned, contentType)
    {
    }

    // Copies the input to the output, then patches and appends as a PDF
    // signer does, and marks the output complete.
    void sign()
    {
        streamToSign().SetPosition(0);
        streamToSign().CopyTo(streamSigned());
        streamSigned().SetPosition(0);
        const std::string written = streamSigned().ReadToEnd();
        streamSigned().Write("<!-- signed -->");
        streamSigned().SetPosition(0);
        streamSigned().Write(written.substr(0, 1));
        completeOutput();
    }

    using SignerCoreBase::completeOutput;
    using SignerCoreBase::fileNameToDelete;
    using SignerCoreBase::parameters;
    using SignerCoreBase::streamSigned;
    using SignerCoreBase::streamToSign;
};

const std::string kXml = "<Deklaracja>" +
                         test::authorizingDataXml("NIP", "5260250274", "Jan", "Kowalski", "1980-05-06", "1") +
                         "</Deklaracja>";

const std::string& signedPdf()
{
    static const std::string pdf = [] {
        test::TestCa ca;
        test::CertificateRequest request;
        request.keyType = test::KeyType::Ec;
        request.subject = {{"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}};
        const test::TestCertificate signer = ca.issue(request);
        test::TestPdf::Signature signature;
        signature.signer = &signer;
        return test::TestPdf::addSignature(test::TestPdf::create(), signature);
    }();
    return pdf;
}

class SignerCoreBaseTest : public testing::Test {
protected:
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::string write(const char* name, const std::string& content) const { return dir_.write(name, content).string(); }

    TempDir dir_;
    Parameters parameters_;
};

enum class Kind { Argument, ArgumentNull, FileNotFound, Io, Signer };

bool isOfKind(const std::exception_ptr& failure, Kind kind)
{
    switch (kind) {
    case Kind::Argument:
        return exceptionAs<ArgumentError>(failure) && !exceptionAs<ArgumentNullError>(failure);
    case Kind::ArgumentNull:
        return exceptionAs<ArgumentNullError>(failure) != nullptr;
    case Kind::FileNotFound:
        return exceptionAs<FileNotFoundError>(failure) != nullptr;
    case Kind::Io:
        return exceptionAs<IoError>(failure) && !exceptionAs<FileNotFoundError>(failure);
    case Kind::Signer:
        return exceptionAs<SignerException>(failure) != nullptr;
    }
    return false;
}

struct FailureCase {
    const char* name;
    std::function<void(const TempDir&, Parameters&)> construct;
    std::function<std::string(const TempDir&)> message;  // empty: not compared
    Kind kind;
    std::int32_t code;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

class ConstructionFailureTest : public testing::TestWithParam<FailureCase> {
protected:
    TempDir dir_;
    Parameters parameters_;
};

// As the signing exports do: construct, catch, map to the result code.
TEST_P(ConstructionFailureTest, GivesItsMessageKindAndResultCode)
{
    const FailureCase& c = GetParam();
    dir_.write("faktura.xml", kXml);
    dir_.write("skan.tif", "II*\0");
    dir_.write("wynik.xml", "previous content");
    std::exception_ptr failure;
    try {
        c.construct(dir_, parameters_);
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the construction did not fail";
    EXPECT_TRUE(isOfKind(failure, c.kind)) << fullTypeName(failure) << ": " << messageOf(failure);
    if (c.message) {
        EXPECT_EQ(messageOf(failure), c.message(dir_));
    }
    EXPECT_EQ(ExceptionToReturnCode(failure), c.code);
    // Nothing was created, and an existing output file is untouched.
    EXPECT_FALSE(fs::exists(dir_ / "faktura.signed.xml"));
    EXPECT_EQ(test::readFile(dir_ / "wynik.xml"), "previous content");
}

void streamForm(const std::string& content, std::optional<std::string_view> attachment, ContentType type,
                Parameters& parameters)
{
    MemoryStream input(content);
    MemoryStream output;
    TestCore core(parameters, &input, &output, attachment, type);
}

void fileForm(const TempDir& dir, const std::string& input, std::optional<std::string> output, ContentType type,
              Parameters& parameters)
{
    const std::string inputPath = input.empty() || input.find_first_not_of(' ') == std::string::npos
                                      ? input
                                      : (dir / input).string();
    std::optional<std::string> outputPath = output;
    if (output && !output->empty())
        outputPath = (dir / *output).string();
    TestCore core(parameters, inputPath,
                  outputPath ? std::optional<std::string_view>(*outputPath) : std::optional<std::string_view>(), type);
}

const std::string kScanFailure = "Podczas analizowania podpisywanej treści napotkano problem!";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConstructionFailureTest,
    testing::Values(
        FailureCase{"StreamContentTypeNoMember",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "faktura.xml", static_cast<ContentType>(7), p); },
                    [](const TempDir&) { return std::string("Nierozpoznawalny typ zawartości 7!"); }, Kind::Argument,
                    ResultCode::BladInny},
        FailureCase{"StreamContentTypeUndetectable",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "plik.txt", ContentType::Nieznany, p); },
                    [](const TempDir&) { return std::string("Nierozpoznawalny typ zawartości Nieznany!"); },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"StreamContentTypeMismatch",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "faktura.xml", ContentType::Pdf, p); },
                    [](const TempDir&) {
                        return std::string("Podany typ zawartości Pdf jest niezgodny z typem pliku załącznika faktura.xml!");
                    },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"StreamAttachmentWithoutExtension",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "dokument", ContentType::Xml, p); },
                    [](const TempDir&) {
                        return std::string("Podany typ zawartości Xml jest niezgodny z typem pliku załącznika dokument!");
                    },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"StreamAttachmentNameAsPassed",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "C:\\Dane\\skan.pdf", ContentType::Xml, p); },
                    [](const TempDir&) {
                        return std::string(
                            "Podany typ zawartości Xml jest niezgodny z typem pliku załącznika C:\\Dane\\skan.pdf!");
                    },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"StreamNoMemberComesBeforeMismatch",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "plik.txt", static_cast<ContentType>(-1), p); },
                    [](const TempDir&) { return std::string("Nierozpoznawalny typ zawartości -1!"); }, Kind::Argument,
                    ResultCode::BladInny},
        FailureCase{"StreamReadingFails",
                    [](const TempDir&, Parameters& p) { streamForm("<a>", "faktura.xml", ContentType::Nieznany, p); },
                    [](const TempDir&) { return kScanFailure; }, Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"StreamPdfThatIsNoPdf",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, "skan.PAdES", ContentType::Pdf, p); },
                    [](const TempDir&) { return kScanFailure; }, Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"StreamNullInput",
                    [](const TempDir&, Parameters& p) {
                        MemoryStream output;
                        TestCore core(p, nullptr, &output, "faktura.xml", ContentType::Xml);
                    },
                    nullptr, Kind::ArgumentNull, ResultCode::BladInny},
        FailureCase{"StreamNullOutput",
                    [](const TempDir&, Parameters& p) {
                        MemoryStream input(kXml);
                        TestCore core(p, &input, nullptr, "faktura.xml", ContentType::Xml);
                    },
                    nullptr, Kind::ArgumentNull, ResultCode::BladInny},
        FailureCase{"StreamNullAttachmentName",
                    [](const TempDir&, Parameters& p) { streamForm(kXml, std::nullopt, ContentType::Xml, p); }, nullptr,
                    Kind::ArgumentNull, ResultCode::BladInny},
        FailureCase{"FileNameEmpty", [](const TempDir& d, Parameters& p) { fileForm(d, "", "", ContentType::Xml, p); },
                    [](const TempDir&) { return std::string("Nazwa pliku do podpisania musi zostać podana!"); },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"FileNameBlank",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "   ", "", static_cast<ContentType>(9), p); },
                    [](const TempDir&) { return std::string("Nazwa pliku do podpisania musi zostać podana!"); },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"FileMissing",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "brak.xml", "brak.xml", ContentType::Xml, p); },
                    [](const TempDir& d) { return "Plik do podpisania " + (d / "brak.xml").string() + " nie istnieje!"; },
                    Kind::FileNotFound, ResultCode::BladInny},
        FailureCase{"FileIsAFolder",
                    [](const TempDir& d, Parameters& p) {
                        fs::create_directory(d / "folder.xml");
                        fileForm(d, "folder.xml", "", ContentType::Xml, p);
                    },
                    [](const TempDir& d) {
                        return "Plik do podpisania " + (d / "folder.xml").string() + " nie istnieje!";
                    },
                    Kind::FileNotFound, ResultCode::BladInny},
        FailureCase{"FileSameAsOutput",
                    [](const TempDir& d, Parameters& p) {
                        fileForm(d, "faktura.xml", "faktura.xml", ContentType::Nieznany, p);
                    },
                    [](const TempDir& d) {
                        const std::string name = (d / "faktura.xml").string();
                        return "Nazwa pliku do podpisania \"" + name + "\" musi być inna od nazwy pliku podpisanego \"" +
                               name + "\"!";
                    },
                    Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"FileSameAsOutputSpelledOtherwise",
                    [](const TempDir& d, Parameters& p) {
                        const std::string input = (d / "faktura.xml").string();
                        const std::string output = (d / "." / "faktura.xml").string();
                        TestCore core(p, input, output, ContentType::Xml);
                    },
                    nullptr, Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"FileSameComesBeforeUnknownType",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "skan.tif", "skan.tif", ContentType::Nieznany, p); },
                    nullptr, Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"FileTypeUndetectable",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "skan.tif", "", ContentType::Nieznany, p); },
                    [](const TempDir& d) { return "Nierozpoznawalny typ pliku " + (d / "skan.tif").string() + "!"; },
                    Kind::Argument, ResultCode::BladInny},
        FailureCase{"FilePdfStatedForXml",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "faktura.xml", "wynik.xml", ContentType::Pdf, p); },
                    [](const TempDir&) { return kScanFailure; }, Kind::Signer, ResultCode::BladPodpisywania},
        FailureCase{"FileOutputFolderMissing",
                    [](const TempDir& d, Parameters& p) {
                        fileForm(d, "faktura.xml", "brak/wynik.xml", ContentType::Xml, p);
                    },
                    nullptr, Kind::Io, ResultCode::BladInny},
        FailureCase{"FileOutputIsAFolder",
                    [](const TempDir& d, Parameters& p) {
                        fs::create_directory(d / "katalog");
                        fileForm(d, "faktura.xml", "katalog", ContentType::Xml, p);
                    },
                    nullptr, Kind::Io, ResultCode::BladInny},
        // A name ending in a slash names a folder, as the system reads it:
        // neither an earlier file nor a new one of that name is the output.
        FailureCase{"FileOutputEndsInASlash",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "faktura.xml", "wynik.xml/", ContentType::Xml, p); },
                    nullptr, Kind::Io, ResultCode::BladInny},
        FailureCase{"FileNewOutputEndsInASlash",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "faktura.xml", "nowy.xml/", ContentType::Xml, p); },
                    nullptr, Kind::Io, ResultCode::BladInny},
        FailureCase{"FileNullInput",
                    [](const TempDir&, Parameters& p) { TestCore core(p, std::nullopt, "", ContentType::Xml); }, nullptr,
                    Kind::ArgumentNull, ResultCode::BladInny},
        FailureCase{"FileNullOutput",
                    [](const TempDir& d, Parameters& p) { fileForm(d, "faktura.xml", std::nullopt, ContentType::Xml, p); },
                    nullptr, Kind::ArgumentNull, ResultCode::BladInny}),
    [](const testing::TestParamInfo<FailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SignerCoreBaseTest, StreamFormDetectsTheContentTypeAndReadsFromTheCurrentPosition)
{
    MemoryStream input("XXXX" + kXml);
    input.SetPosition(4);
    MemoryStream output;
    TestCore core(parameters_, &input, &output, "C:\\Dane/faktura.xml", ContentType::Nieznany);
    EXPECT_EQ(core.ContentType(), ContentType::Xml);
    EXPECT_EQ(core.AttachmentFileName(), "faktura.xml");
    EXPECT_EQ(core.Signatures().Count(), 1u);
    EXPECT_EQ(core.streamToSign().Position(), 0);
    EXPECT_EQ(core.streamToSign().ReadToEnd(), kXml);
    EXPECT_EQ(&core.streamSigned(), &output);
    EXPECT_EQ(&core.parameters(), &parameters_);
    EXPECT_FALSE(core.fileNameToDelete().has_value());
}

TEST_F(SignerCoreBaseTest, StreamFormDisposalLeavesTheCallersStreamsOpen)
{
    std::string buffer;
    MemoryStream input(kXml);
    MemoryStream output(&buffer);
    {
        TestCore core(parameters_, &input, &output, "faktura.xml", ContentType::Xml);
        core.sign();
        core.Dispose();
        core.Dispose();
    }
    EXPECT_TRUE(input.CanRead());
    EXPECT_TRUE(output.CanWrite());
    output.Seek(0, SeekOrigin::End);
    output.Write(" more");
    EXPECT_EQ(buffer, kXml + "<!-- signed --> more");
    // An incomplete signing deletes nothing in the stream form either.
    MemoryStream secondOutput;
    input.SetPosition(0);
    TestCore core(parameters_, &input, &secondOutput, "faktura.xml", ContentType::Xml);
    core.Dispose();
    EXPECT_TRUE(secondOutput.CanWrite());
}

TEST_F(SignerCoreBaseTest, FileFormTakesTheDefaultOutputNameAndLeavesTheInput)
{
    const std::string input = write("faktura.xml", kXml);
    TestCore core(parameters_, input, "", ContentType::Nieznany);
    const std::string output = path("faktura.signed.xml");
    EXPECT_FALSE(fs::exists(output)) << "the name came before the document";
    EXPECT_EQ(core.fileNameToDelete(), output);
    EXPECT_EQ(core.ContentType(), ContentType::Xml);
    EXPECT_EQ(core.AttachmentFileName(), "faktura.xml");
    EXPECT_EQ(core.Signatures().Count(), 1u);
    EXPECT_EQ(test::readFile(input), kXml);
    core.Dispose();
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(test::readFile(input), kXml);
}


TEST_F(SignerCoreBaseTest, FileFormKeepsACompletedOutput)
{
    const std::string input = write("faktura.xml", kXml);
    TestCore core(parameters_, input, "", ContentType::Xml);
    core.sign();
    EXPECT_EQ(core.fileNameToDelete(), "");
    core.Dispose();
    core.Dispose();
    EXPECT_EQ(test::readFile(path("faktura.signed.xml")), kXml + "<!-- signed -->");
    EXPECT_THROW(core.streamSigned().Write("x"), InvalidOperationError);
    EXPECT_THROW(core.streamToSign().Position(), InvalidOperationError);
    EXPECT_EQ(core.Signatures().Count(), 1u);
}


TEST_F(SignerCoreBaseTest, FileFormTakesAnExplicitContentTypeWhateverTheExtension)
{
    const std::string input = write("skan.dat", signedPdf());
    TestCore core(parameters_, input, "", ContentType::Pdf);
    EXPECT_EQ(core.ContentType(), ContentType::Pdf);
    ASSERT_EQ(core.Signatures().Count(), 1u);
    EXPECT_EQ(core.Signatures()[0].Subject(), "Jan Kowalski");
    EXPECT_EQ(core.fileNameToDelete(), path("skan.signed.dat"));

    TestCore unknown(parameters_, input, path("inny.dat"), static_cast<ContentType>(7));
    EXPECT_EQ(unknown.ContentType(), static_cast<ContentType>(7));
    EXPECT_TRUE(unknown.Signatures().empty());
    unknown.Dispose();
    core.Dispose();
}

TEST_F(SignerCoreBaseTest, FileFormOutputIsReadWrite)
{
    const std::string input = write("umowa.pdf", signedPdf());
    TestCore core(parameters_, input, "", ContentType::Nieznany);
    core.streamSigned().Write(signedPdf());
    core.streamSigned().SetLength(10);
    core.streamSigned().SetPosition(0);
    EXPECT_EQ(core.streamSigned().ReadToEnd(), signedPdf().substr(0, 10));
    core.completeOutput();
    core.Dispose();
    EXPECT_EQ(test::readFile(path("umowa.signed.pdf")), signedPdf().substr(0, 10));
}

// ---- what happens to the file of the output name ----

// What identifies a directory entry and what it holds.
struct Entry {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t represents = 0;  // the device a device node stands for
    uid_t owner = 0;
    gid_t group = 0;
    std::string linkText;  // symbolic links
    std::string content;   // regular files

    friend bool operator==(const Entry&, const Entry&) = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "inode " << e.inode << ", mode " << std::oct << e.mode << std::dec << ", link '" << e.linkText
               << "', content '" << e.content << "'";
}

std::optional<Entry> entryAt(const fs::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    Entry entry{status.st_dev, status.st_ino, status.st_mode, status.st_rdev, status.st_uid, status.st_gid, {}, {}};
    if (S_ISLNK(status.st_mode))
        entry.linkText = fs::read_symlink(path).string();
    if (S_ISREG(status.st_mode))
        entry.content = test::readFile(path);
    return entry;
}

// Every entry under `folder`, however deep.
std::map<fs::path, std::optional<Entry>> entriesUnder(const fs::path& folder)
{
    std::map<fs::path, std::optional<Entry>> all;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        all[item.path()] = entryAt(item.path());
    return all;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// How a signing that does not complete ends.
enum class End { Cancel, Failure };

const char* endName(End end)
{
    return end == End::Cancel ? "Cancel" : "Failure";
}

void PrintTo(End end, std::ostream* out)
{
    *out << endName(end);
}

// The signing of a core that does not complete, then its disposal: a
// cancelled dialog disposes at once, a failed signing after its writes
// broke off on a full device.
void endUncompleted(TestCore& core, End end)
{
    if (end == End::Failure) {
        const test::FailingFileCalls full(test::FileFault::NoSpaceHalfway);
        EXPECT_THROW(core.sign(), IoError);
    }
    core.Dispose();
}

// A node of the file system that the core did not make.
struct ForeignNode {
    const char* name;
    bool needsRoot;
    void (*make)(const fs::path& path);
};

void makeFifo(const fs::path& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
}

// A copy of /dev/null: what a device of the machine would be.
void makeNullDeviceCopy(const fs::path& path)
{
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
}

void makeOtherFile(const fs::path& path)
{
    std::ofstream(path) << "plik kogoś innego";
}

void PrintTo(const ForeignNode& node, std::ostream* out)
{
    *out << node.name;
}

const ForeignNode kFifo{"Fifo", false, makeFifo};
const ForeignNode kNullDeviceCopy{"NullDeviceCopy", true, makeNullDeviceCopy};
const ForeignNode kOtherFile{"OtherFile", false, makeOtherFile};

class NodeNamedAsOutputTest : public SignerCoreBaseTest, public testing::WithParamInterface<ForeignNode> {};

// Nothing but a regular file can take the signed document; a device or a
// pipe is neither written nor removed.
TEST_P(NodeNamedAsOutputTest, IsRefusedAndSurvives)
{
    const ForeignNode& node = GetParam();
    if (node.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const std::string input = write("faktura.xml", kXml);
    const fs::path output = dir_ / "wynik.xml";
    node.make(output);
    const std::optional<Entry> before = entryAt(output);
    ASSERT_TRUE(before);

    std::exception_ptr failure;
    try {
        TestCore core(parameters_, input, output.string(), ContentType::Xml);
        core.Dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "accepted as the output";
    EXPECT_TRUE(exceptionAs<IoError>(failure)) << fullTypeName(failure);
    EXPECT_EQ(ExceptionToReturnCode(failure), ResultCode::BladInny);
    EXPECT_NE(messageOf(failure).find(output.string()), std::string::npos) << messageOf(failure);
    EXPECT_EQ(entryAt(output), before);
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeNamedAsOutputTest, testing::Values(kFifo, kNullDeviceCopy),
                         [](const testing::TestParamInfo<ForeignNode>& caseInfo) { return std::string(caseInfo.param.name); });

class NodeReplacingOutputTest : public SignerCoreBaseTest,
                                public testing::WithParamInterface<std::tuple<ForeignNode, End>> {};

// Only the file the core created itself is ever removed: whatever took its
// name meanwhile stays.
TEST_P(NodeReplacingOutputTest, SurvivesTheDisposalOfAnUncompletedSigning)
{
    const auto& [node, end] = GetParam();
    if (node.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const std::string input = write("faktura.xml", kXml);
    const fs::path output = dir_ / "wynik.xml";
    TestCore core(parameters_, input, output.string(), ContentType::Xml);
    fs::remove(output);
    node.make(output);
    const std::optional<Entry> before = entryAt(output);
    ASSERT_TRUE(before);

    endUncompleted(core, end);
    EXPECT_EQ(entryAt(output), before);
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeReplacingOutputTest,
                         testing::Combine(testing::Values(kFifo, kNullDeviceCopy, kOtherFile),
                                          testing::Values(End::Cancel, End::Failure)),
                         [](const auto& caseInfo) {
                             return std::string(std::get<0>(caseInfo.param).name) + endName(std::get<1>(caseInfo.param));
                         });

// An output name given as a symbolic link (or a chain of them) to a file
// that holds an earlier document, mode 0640.
struct LinkedOutput {
    const char* name;
    // Makes the links in `dir` to `target` and returns the output name.
    fs::path (*link)(const TempDir& dir, const fs::path& target);
};

const LinkedOutput kLinkedOutputs[] = {
    {"AbsoluteLink",
     [](const TempDir& dir, const fs::path& target) {
         fs::create_symlink(target, dir / "wynik.pdf");
         return dir / "wynik.pdf";
     }},
    {"RelativeLinkFromAnotherFolder",
     [](const TempDir& dir, const fs::path& target) {
         fs::create_directory(dir / "skroty");
         fs::create_symlink(fs::path("..") / "archiwum" / target.filename(), dir / "skroty" / "wynik.pdf");
         return dir / "skroty" / "wynik.pdf";
     }},
    {"ChainOfLinks",
     [](const TempDir& dir, const fs::path& target) {
         fs::create_symlink(fs::path("archiwum") / target.filename(), dir / "posredni.pdf");
         fs::create_symlink("posredni.pdf", dir / "wynik.pdf");
         return dir / "wynik.pdf";
     }},
};

void PrintTo(const LinkedOutput& output, std::ostream* out)
{
    *out << output.name;
}

class LinkedOutputTest : public SignerCoreBaseTest, public testing::WithParamInterface<LinkedOutput> {
protected:
    LinkedOutputTest()
    {
        fs::create_directory(dir_ / "archiwum");
        target_ = dir_.write("archiwum/umowa-podpisana.pdf", earlier_);
        fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        output_ = GetParam().link(dir_, target_);
    }

    // Every entry of the folders involved, the links and the target.
    std::map<fs::path, std::optional<Entry>> entries() const { return entriesUnder(dir_.path()); }

    const std::string earlier_ = signedPdf() + "% wcześniejszy dokument\n";
    fs::path target_;
    fs::path output_;
};

TEST_P(LinkedOutputTest, TheLinkedFileKeepsItsBytesWhenTheSigningDoesNotComplete)
{
    const std::string input = write("umowa.pdf", signedPdf());
    for (const End end : {End::Cancel, End::Failure}) {
        SCOPED_TRACE(endName(end));
        const auto before = entries();
        TestCore core(parameters_, input, output_.string(), ContentType::Pdf);
        endUncompleted(core, end);
        EXPECT_EQ(entries(), before);
    }
}

TEST_P(LinkedOutputTest, TheLinkedFileGetsTheSignedDocumentAndTheLinksStay)
{
    const std::string input = write("umowa.pdf", signedPdf());
    auto before = entries();
    TestCore core(parameters_, input, output_.string(), ContentType::Pdf);
    core.sign();
    core.Dispose();
    auto after = entries();
    // Only the linked file changed: its content, and no more.
    ASSERT_TRUE(after[target_]);
    EXPECT_EQ(after[target_]->content, signedPdf() + "<!-- signed -->");
    EXPECT_EQ(after[target_]->mode, before[target_]->mode);
    EXPECT_EQ(after[target_]->owner, before[target_]->owner);
    after.erase(target_);
    before.erase(target_);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedOutputTest, testing::ValuesIn(kLinkedOutputs),
                         [](const testing::TestParamInfo<LinkedOutput>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// ---- links of other users in a shared folder ----

// Not the test's own user.
constexpr uid_t kOtherUser = 12345;

void giveTo(const fs::path& path, uid_t owner)
{
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path << ": " << std::strerror(errno);
}

// A folder of `owner` in `dir` with `mode`: 01777 is a shared folder such
// as /tmp.
fs::path makeFolder(const TempDir& dir, const char* name, mode_t mode, uid_t owner)
{
    const fs::path folder = dir / name;
    fs::create_directory(folder);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0) << std::strerror(errno);
    giveTo(folder, owner);
    return folder;
}

fs::path linkOf(uid_t owner, const fs::path& text, const fs::path& at)
{
    fs::create_symlink(text, at);
    giveTo(at, owner);
    return at;
}

// The one link under `dir` that another user owns.
fs::path otherUsersLinkUnder(const fs::path& dir)
{
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat status {};
        if (entry.is_symlink() && ::lstat(entry.path().c_str(), &status) == 0 && status.st_uid == kOtherUser)
            return entry.path();
    }
    throw std::logic_error("no link of another user");
}

// An output name that leads through a link to a file of the signer's, its
// private key here; whether the link is followed as the system follows
// links in shared folders.
struct LinkInFolder {
    const char* name;
    // Makes the folders and links in `dir` and returns the output name.
    fs::path (*link)(const TempDir& dir, const fs::path& key);
    bool followed;
};

void PrintTo(const LinkInFolder& link, std::ostream* out)
{
    *out << link.name;
}

const LinkInFolder kLinksInFolders[] = {
    {"OtherUsersInSharedFolder",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(kOtherUser, key, makeFolder(dir, "tmp", 01777, geteuid()) / "faktura.signed.xml");
     },
     false},
    {"OtherUsersAsSecondLinkOfAChain",
     [](const TempDir& dir, const fs::path& key) {
         const fs::path planted =
             linkOf(kOtherUser, key, makeFolder(dir, "tmp", 01777, geteuid()) / "faktura.signed.xml");
         return linkOf(geteuid(), planted, dir / "wynik.xml");
     },
     false},
    {"OwnInSharedFolder",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(geteuid(), key, makeFolder(dir, "tmp", 01777, geteuid()) / "faktura.signed.xml");
     },
     true},
    {"SharedFolderOwnersInItsFolder",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(kOtherUser, key, makeFolder(dir, "tmp", 01777, kOtherUser) / "faktura.signed.xml");
     },
     true},
    {"OtherUsersInFolderWritableByAllNotSticky",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(kOtherUser, key, makeFolder(dir, "wszyscy", 0777, geteuid()) / "faktura.signed.xml");
     },
     true},
    {"OtherUsersInStickyFolderOfAGroup",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(kOtherUser, key, makeFolder(dir, "zespol", 01775, geteuid()) / "faktura.signed.xml");
     },
     true},
    // The same rule holds for a link that stands for a folder on the way.
    {"OtherUsersAsAFolderOnTheWay",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(kOtherUser, key.parent_path(), makeFolder(dir, "tmp", 01777, geteuid()) / "podpisane") /
                key.filename();
     },
     false},
    {"OtherUsersAsAFolderInAnOwnLinksText",
     [](const TempDir& dir, const fs::path& key) {
         const fs::path planted =
             linkOf(kOtherUser, key.parent_path(), makeFolder(dir, "tmp", 01777, geteuid()) / "podpisane");
         return linkOf(geteuid(), planted / key.filename(), dir / "wynik.xml");
     },
     false},
    {"OwnAsAFolderOnTheWay",
     [](const TempDir& dir, const fs::path& key) {
         return linkOf(geteuid(), key.parent_path(), makeFolder(dir, "tmp", 01777, geteuid()) / "podpisane") /
                key.filename();
     },
     true},
};

class LinkInFolderTest : public SignerCoreBaseTest, public testing::WithParamInterface<LinkInFolder> {};

// Another user may plant a link in /tmp under the name the signer will
// sign into; whatever the system's own protection is set to, such a link
// is not followed and the file it leads to keeps its bytes.
TEST_P(LinkInFolderTest, IsFollowedAsTheSystemFollowsLinksInSharedFolders)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const LinkInFolder& link = GetParam();
    const std::string input = write("faktura.xml", kXml);
    const fs::path key = write("klucz.pem", "-----BEGIN PRIVATE KEY-----\nklucz podpisującego\n");
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path output = link.link(dir_, key);
    const std::optional<Entry> keyBefore = entryAt(key);
    const auto before = entriesUnder(dir_.path());

    std::exception_ptr failure;
    try {
        TestCore core(parameters_, input, output.string(), ContentType::Xml);
        core.sign();
        core.Dispose();
    } catch (...) {
        failure = std::current_exception();
    }

    if (link.followed) {
        ASSERT_FALSE(failure) << messageOf(failure);
        const std::optional<Entry> keyAfter = entryAt(key);
        ASSERT_TRUE(keyAfter);
        EXPECT_EQ(keyAfter->content, kXml + "<!-- signed -->");
        EXPECT_EQ(keyAfter->mode, keyBefore->mode);
        return;
    }
    ASSERT_TRUE(failure) << "the link was followed";
    EXPECT_TRUE(exceptionAs<IoError>(failure)) << fullTypeName(failure);
    EXPECT_EQ(ExceptionToReturnCode(failure), ResultCode::BladInny);
    // Named with the link refused, wherever it stands.
    EXPECT_NE(messageOf(failure).find(output.string()), std::string::npos) << messageOf(failure);
    const fs::path planted = otherUsersLinkUnder(dir_.path());
    EXPECT_NE(messageOf(failure).find(planted == output ? " jest dowiązaniem symbolicznym innego użytkownika "
                                                        : " prowadzi przez dowiązanie symboliczne " +
                                                              planted.string() + " innego użytkownika "),
              std::string::npos)
        << messageOf(failure);
    EXPECT_EQ(entriesUnder(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkInFolderTest, testing::ValuesIn(kLinksInFolders),
                         [](const testing::TestParamInfo<LinkInFolder>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

TEST_F(SignerCoreBaseTest, FileFormLeavesAnExistingOutputAsItWasUntilTheSigningCompletes)
{
    const std::string input = write("faktura.xml", kXml);
    const fs::path output = dir_.write("wynik.xml", "previous content");
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(output.c_str(), 4321, 4322), 0);
    }
    for (const End end : {End::Cancel, End::Failure}) {
        SCOPED_TRACE(endName(end));
        const std::optional<Entry> before = entryAt(output);
        TestCore core(parameters_, input, output.string(), ContentType::Xml);
        EXPECT_EQ(entryAt(output), before);
        endUncompleted(core, end);
        EXPECT_EQ(entryAt(output), before);
        EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
    }
    const std::optional<Entry> before = entryAt(output);
    TestCore core(parameters_, input, output.string(), ContentType::Xml);
    core.sign();
    core.Dispose();
    const std::optional<Entry> after = entryAt(output);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->content, kXml + "<!-- signed -->");
    EXPECT_EQ(after->mode, before->mode);
    EXPECT_EQ(after->owner, before->owner);
    EXPECT_EQ(after->group, before->group);
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

TEST_F(SignerCoreBaseTest, AnExistingOutputThatMayNotBeWrittenIsRefusedAndKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const std::string input = write("faktura.xml", kXml);
    const fs::path output = dir_.write("wynik.xml", "tylko do odczytu");
    fs::permissions(output, fs::perms::owner_read);
    EXPECT_THROW(TestCore(parameters_, input, output.string(), ContentType::Xml), IoError);
    EXPECT_EQ(test::readFile(output), "tylko do odczytu");
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

// ---- a file of another user in a shared folder ----

// An unprivileged user with no file of its own in the test's folders.
constexpr uid_t kSigner = 65534;

// Runs `work` in a child process that has become the unprivileged `user`
// (which needs root) and returns what it returns.
std::string asUser(uid_t user, const std::function<std::string()>& work)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    const bool ran = test::runForked(1, [&](int) {
        ::close(ends[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            throw std::runtime_error(std::strerror(errno));
        const std::string result = work();
        if (::write(ends[1], result.data(), result.size()) != static_cast<ssize_t>(result.size()))
            throw std::runtime_error(std::strerror(errno));
    });
    ::close(ends[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    return ran ? result : "the child failed: " + result;
}

// An existing output, mode 0666, in a sticky folder writable by all such
// as /tmp: whose it is, whose the folder is, and whether the signer has
// the power to replace anyone's file there (root's CAP_FOWNER).
struct SharedFolderOutput {
    const char* name;
    uid_t fileOwner;
    uid_t folderOwner;
    bool signerIsRoot;
    bool refused;
};

void PrintTo(const SharedFolderOutput& output, std::ostream* out)
{
    *out << output.name;
}

const SharedFolderOutput kSharedFolderOutputs[] = {
    {"OtherUsersFile", kOtherUser, 0, false, true},
    {"OwnFile", kSigner, 0, false, false},
    {"OtherUsersFileInOwnFolder", kOtherUser, kSigner, false, false},
    {"OtherUsersFileSignedByRoot", kOtherUser, 0, true, false},
};

class SharedFolderOutputTest : public SignerCoreBaseTest, public testing::WithParamInterface<SharedFolderOutput> {};

// Whether the process has CAP_FOWNER in its effective set, as root has
// unless a container took it away.
bool hasFileOwnersPower()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("CapEff:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> 3 & 1) != 0;  // CAP_FOWNER is 3
    return false;
}

// The system lets only the file's owner, the folder's owner or a process
// with CAP_FOWNER replace a file in a sticky folder. An output the signer
// could write but never replace is refused before the user signs (the PIN,
// the portal), and left as it was.
TEST_P(SharedFolderOutputTest, IsRefusedBeforeTheSigningWhenItCannotBeReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as other users needs root";
    const SharedFolderOutput& c = GetParam();
    if (c.signerIsRoot && !hasFileOwnersPower())
        GTEST_SKIP() << "root here lacks CAP_FOWNER";
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path input = dir_.write("faktura.xml", kXml);
    fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    const fs::path folder = makeFolder(dir_, "tmp", 01777, c.folderOwner);
    const fs::path output = dir_.write("tmp/wynik.xml", "dokument innego użytkownika");
    ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
    giveTo(output, c.fileOwner);
    const auto before = entriesUnder(folder);

    // "signed", or where it failed, its result code, kind and message.
    const auto sign = [&]() -> std::string {
        std::string stage = "construction";
        try {
            TestCore core(parameters_, input.string(), output.string(), ContentType::Xml);
            stage = "signing";
            core.sign();
            core.Dispose();
            return "signed";
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            return stage + " " + std::to_string(ExceptionToReturnCode(failure)) + " " +
                   (isOfKind(failure, Kind::Io) ? "IoError" : fullTypeName(failure)) + ": " + messageOf(failure);
        }
    };
    const std::string outcome = c.signerIsRoot ? sign() : asUser(kSigner, sign);

    if (!c.refused) {
        EXPECT_EQ(outcome, "signed");
        EXPECT_EQ(test::readFile(output), kXml + "<!-- signed -->");
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"wynik.xml"}));
        return;
    }
    EXPECT_EQ(outcome.rfind("construction -10 IoError: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(output.string()), std::string::npos) << outcome;
    EXPECT_EQ(entriesUnder(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SharedFolderOutputTest, testing::ValuesIn(kSharedFolderOutputs),
                         [](const testing::TestParamInfo<SharedFolderOutput>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// ---- the document while it is written ----

// Where the document waits until it is complete: an unnamed file where the
// file system can make one, else a hidden file beside the output.
enum class Staging { Unnamed, Named };

const char* stagingName(Staging staging)
{
    return staging == Staging::Unnamed ? "Unnamed" : "Named";
}

void PrintTo(Staging staging, std::ostream* out)
{
    *out << stagingName(staging);
}

// The umask of a user whose new files others may read, for the test's
// lifetime.
class ReadableByOthersUmask {
public:
    ReadableByOthersUmask() : previous_(::umask(022)) {}
    ~ReadableByOthersUmask() { ::umask(previous_); }
    ReadableByOthersUmask(const ReadableByOthersUmask&) = delete;
    ReadableByOthersUmask& operator=(const ReadableByOthersUmask&) = delete;

private:
    mode_t previous_;
};

// The folder's names other than `known`: what the core keeps beside them.
std::set<std::string> namesBeside(const fs::path& folder, const std::set<std::string>& known)
{
    std::set<std::string> others;
    for (const std::string& name : namesIn(folder))
        if (!known.contains(name))
            others.insert(name);
    return others;
}

class StagingTest : public SignerCoreBaseTest {
protected:
    explicit StagingTest(Staging staging)
    {
        if (staging == Staging::Named)
            withoutUnnamedFiles_.emplace(test::FileFault::NoUnnamedFiles);
    }

    const fs::path output_ = dir_ / "wynik.xml";
    const std::string input_ = write("faktura.xml", kXml);

private:
    std::optional<test::FailingFileCalls> withoutUnnamedFiles_;
};

class DocumentWhileWrittenTest : public StagingTest, public testing::WithParamInterface<Staging> {
protected:
    DocumentWhileWrittenTest() : StagingTest(GetParam()) {}
};

TEST_P(DocumentWhileWrittenTest, TheOutputNameAppearsOnlyWithTheCompleteDocument)
{
    TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
    core.streamSigned().Write(kXml);
    EXPECT_FALSE(entryAt(output_)) << "the name came before the document";
    core.streamSigned().SetLength(0);
    core.sign();
    EXPECT_EQ(test::readFile(output_), kXml + "<!-- signed -->");
    core.Dispose();
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

// Another user may read nothing of the document until it is complete; then
// a new file gets the mode any new file of the user gets, and an earlier
// one keeps its own.
TEST_P(DocumentWhileWrittenTest, IsReadableByItsOwnerOnlyUntilComplete)
{
    const ReadableByOthersUmask umask;
    for (const bool earlierFile : {false, true}) {
        SCOPED_TRACE(earlierFile ? "over an earlier file" : "new file");
        if (earlierFile) {
            dir_.write("wynik.xml", "poprzedni dokument");
            fs::permissions(output_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
        core.streamSigned().Write(kXml);
        struct stat written {};
        ASSERT_EQ(::fstat(dynamic_cast<FileStream&>(core.streamSigned()).descriptor(), &written), 0);
        EXPECT_EQ(written.st_mode & 0777, 0600u) << std::oct << written.st_mode;
        for (const std::string& name : namesBeside(dir_.path(), {"faktura.xml", "wynik.xml"}))
            EXPECT_EQ(entryAt(dir_ / name)->mode & 0777, 0600u) << name << ": " << std::oct << entryAt(dir_ / name)->mode;
        core.streamSigned().SetLength(0);
        core.sign();
        EXPECT_EQ(entryAt(output_)->mode & 07777, earlierFile ? 0640u : 0644u) << std::oct << entryAt(output_)->mode;
        core.Dispose();
        fs::remove(output_);
    }
}

// The user named the output; a file that another program put there while
// the dialog was open is replaced as an earlier file is.
TEST_P(DocumentWhileWrittenTest, AFileThatTookTheNameMeanwhileIsReplacedKeepingItsMode)
{
    TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
    dir_.write("wynik.xml", "plik innego programu");
    fs::permissions(output_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    core.sign();
    core.Dispose();
    EXPECT_EQ(test::readFile(output_), kXml + "<!-- signed -->");
    EXPECT_EQ(entryAt(output_)->mode & 07777, 0640u) << std::oct << entryAt(output_)->mode;
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Staging, DocumentWhileWrittenTest, testing::Values(Staging::Unnamed, Staging::Named),
                         [](const testing::TestParamInfo<Staging>& caseInfo) { return stagingName(caseInfo.param); });

// What the output's folder held when the document was to take the output's
// name, which the file system then refused (another user's file in a
// sticky folder, say).
std::map<fs::path, std::optional<Entry>> heldAtReplacement;

int refuseReplacing(const char*, const char* to)
{
    heldAtReplacement = entriesUnder(fs::path(to).parent_path());
    errno = EPERM;
    return -1;
}

// The complete document takes the output's name by a rename: from its
// hidden file, or from a hidden name given to the unnamed file to replace
// an earlier one. Each case with a new output or over an earlier one.
class DocumentOnItsWayTest : public StagingTest, public testing::WithParamInterface<std::tuple<Staging, bool>> {
protected:
    DocumentOnItsWayTest() : StagingTest(std::get<0>(GetParam())) {}
};

// Until the document has the output's name, no name of it is readable by
// others, whatever mode the output gets then.
TEST_P(DocumentOnItsWayTest, HasNoNameOthersMayReadBeforeItIsInPlace)
{
    const ReadableByOthersUmask umask;
    const bool earlierFile = std::get<1>(GetParam());
    if (earlierFile) {
        dir_.write("wynik.xml", "poprzedni dokument");
        fs::permissions(output_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    }
    const std::optional<Entry> before = entryAt(output_);
    TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
    FileCalls refusing = FileCalls::system();
    refusing.rename = refuseReplacing;
    {
        heldAtReplacement.clear();
        const FileCalls::Override override(refusing);
        EXPECT_THROW(core.sign(), IoError);
    }
    std::set<std::string> besides;
    for (const auto& [path, entry] : heldAtReplacement) {
        const std::string name = path.filename().string();
        if (name == "faktura.xml" || name == "wynik.xml")
            continue;
        besides.insert(name);
        EXPECT_EQ(entry->mode & 077, 0u) << name << ": " << std::oct << entry->mode;
    }
    EXPECT_EQ(besides.size(), 1u) << "the document's hidden name";
    EXPECT_EQ(entryAt(output_), before);

    core.Dispose();
    EXPECT_EQ(namesBeside(dir_.path(), {"faktura.xml", "wynik.xml"}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Renames, DocumentOnItsWayTest,
                         testing::Values(std::tuple(Staging::Named, false), std::tuple(Staging::Named, true),
                                         std::tuple(Staging::Unnamed, true)),
                         [](const auto& caseInfo) {
                             return std::string(stagingName(std::get<0>(caseInfo.param))) +
                                    (std::get<1>(caseInfo.param) ? "OverAnEarlierFile" : "NewFile");
                         });

// ---- what another user may do while the dialog is open ----

const std::string kKey = "-----BEGIN PRIVATE KEY-----\nklucz podpisującego\n";

// The signer's file that a planted link leads to, and how many were planted.
fs::path plantedLinksTarget;
int plantedLinks = 0;

// Another user puts a link at the output's name just before the document
// takes it.
int plantLinkThenRename(const char* from, const char* to)
{
    ++plantedLinks;
    ::unlink(to);
    if (::symlink(plantedLinksTarget.c_str(), to) != 0)
        return -1;
    return ::rename(from, to);
}

// Each staging with a new output or over an earlier one, and the signer's
// key beside it.
class PlantedLinkTest : public StagingTest, public testing::WithParamInterface<std::tuple<Staging, bool>> {
protected:
    PlantedLinkTest() : StagingTest(std::get<0>(GetParam()))
    {
        fs::permissions(key_, fs::perms::owner_read | fs::perms::owner_write);
        if (std::get<1>(GetParam()))
            dir_.write("wynik.xml", "poprzedni dokument");
    }

    const fs::path key_ = dir_.write("klucz.pem", kKey);
};

std::string plantedLinkCase(const testing::TestParamInfo<std::tuple<Staging, bool>>& caseInfo)
{
    return std::string(stagingName(std::get<0>(caseInfo.param))) +
           (std::get<1>(caseInfo.param) ? "OverAnEarlierFile" : "NewFile");
}

// A link that takes the output's name after the construction is never
// followed: the commit refuses a name that is no longer a regular file.
TEST_P(PlantedLinkTest, AfterTheConstructionIsNotFollowed)
{
    TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
    fs::remove(output_);
    fs::create_symlink(key_, output_);
    EXPECT_THROW(core.sign(), IoError);
    core.Dispose();
    EXPECT_EQ(test::readFile(key_), kKey);
    EXPECT_EQ(fs::read_symlink(output_), key_);
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "klucz.pem", "wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlantedLinkTest,
                         testing::Combine(testing::Values(Staging::Unnamed, Staging::Named), testing::Bool()),
                         plantedLinkCase);

class LinkPlantedAtTheRenameTest : public PlantedLinkTest {};

// One that takes it at the last moment is replaced itself: a rename never
// follows a link at its new name.
TEST_P(LinkPlantedAtTheRenameTest, IsReplacedItself)
{
    TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
    plantedLinksTarget = key_;
    plantedLinks = 0;
    FileCalls planting = FileCalls::system();
    planting.rename = plantLinkThenRename;
    {
        const FileCalls::Override override(planting);
        core.sign();
    }
    core.Dispose();
    EXPECT_EQ(plantedLinks, 1);
    EXPECT_EQ(test::readFile(key_), kKey);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(output_)));
    EXPECT_EQ(test::readFile(output_), kXml + "<!-- signed -->");
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml", "klucz.pem", "wynik.xml"}));
}

// An unnamed document takes a free name by a link, which never replaces one.
INSTANTIATE_TEST_SUITE_P(Outputs, LinkPlantedAtTheRenameTest,
                         testing::Values(std::tuple(Staging::Named, false), std::tuple(Staging::Named, true),
                                         std::tuple(Staging::Unnamed, true)),
                         plantedLinkCase);

// A hard link of the signer's key under the output's name in /tmp: the name
// gets the document as a new file with the key's private mode, and the key
// keeps its bytes.
TEST_F(SignerCoreBaseTest, AHardLinkOfTheSignersFileAsOutputLeavesThatFileAsItWas)
{
    const std::string input = write("faktura.xml", kXml);
    const fs::path key = write("klucz.pem", kKey);
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path shared = dir_ / "tmp";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path output = shared / "faktura.signed.xml";
    fs::create_hard_link(key, output);

    TestCore core(parameters_, input, output.string(), ContentType::Xml);
    core.sign();
    core.Dispose();
    EXPECT_EQ(test::readFile(key), kKey);
    EXPECT_EQ(test::readFile(output), kXml + "<!-- signed -->");
    EXPECT_EQ(entryAt(output)->mode & 07777, 0600u) << std::oct << entryAt(output)->mode;
    EXPECT_EQ(fs::hard_link_count(key), 1u);
}

// A folder whose default ACL says what its new files get, in setfacl's
// words.
struct DefaultAcl {
    const char* name;
    const char* entries;
};

void PrintTo(const DefaultAcl& acl, std::ostream* out)
{
    *out << acl.name;
}

const DefaultAcl kDefaultAcls[] = {
    {"GroupAndOthersNothing", "u::rw,g::-,o::-"},
    {"NamedUserReads", "u:12345:r"},
};

// A file's access ACL as the file system keeps it; none for a file whose
// mode says it all.
std::optional<std::string> accessAclOf(const fs::path& path)
{
    std::string value(1024, '\0');
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

class DefaultAclTest : public StagingTest, public testing::WithParamInterface<std::tuple<DefaultAcl, Staging>> {
protected:
    DefaultAclTest() : StagingTest(std::get<1>(GetParam())) {}
};

// A new output gets what any new file the user makes in its folder gets:
// there the folder's default ACL, not the umask, decides.
TEST_P(DefaultAclTest, ANewOutputGetsWhatAnyNewFileOfTheFolderGets)
{
    const ReadableByOthersUmask umask;
    const fs::path folder = dir_ / "akta";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const test::ProcessResult set =
        test::runProcess({"setfacl", "-d", "-m", std::get<0>(GetParam()).entries, folder.string()});
    ASSERT_NE(set.exitCode, -1) << "setfacl (package acl) did not run";
    if (set.exitCode != 0)
        GTEST_SKIP() << "the file system keeps no ACL: " << set.output;
    const fs::path any = folder / "inny.xml";
    const int made = ::open(any.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(made, 0) << std::strerror(errno);
    ::close(made);

    const fs::path output = folder / "wynik.xml";
    TestCore core(parameters_, input_, output.string(), ContentType::Xml);
    // While written, the ACL's mask and other entries follow the document's
    // 0600: no entry the folder names reads it yet.
    struct stat written {};
    ASSERT_EQ(::fstat(dynamic_cast<FileStream&>(core.streamSigned()).descriptor(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u) << std::oct << written.st_mode;
    core.sign();
    core.Dispose();
    ASSERT_EQ(test::readFile(output), kXml + "<!-- signed -->");
    EXPECT_EQ(entryAt(output)->mode & 07777, entryAt(any)->mode & 07777)
        << std::oct << entryAt(output)->mode << " instead of " << entryAt(any)->mode;
    EXPECT_EQ(accessAclOf(output), accessAclOf(any));
}

INSTANTIATE_TEST_SUITE_P(Folders, DefaultAclTest,
                         testing::Combine(testing::ValuesIn(kDefaultAcls),
                                          testing::Values(Staging::Unnamed, Staging::Named)),
                         [](const auto& caseInfo) {
                             return std::string(std::get<0>(caseInfo.param).name) +
                                    stagingName(std::get<1>(caseInfo.param));
                         });

// A FAT stick or a network share keeps no Unix mode or owner: the signing
// completes all the same, the file getting what the file system gives.
class FatStickOutputTest : public SignerCoreBaseTest, public testing::WithParamInterface<bool> {};

TEST_P(FatStickOutputTest, TheSigningCompletes)
{
    if (const std::string why = test::FatStick::whyUnusable(); !why.empty())
        GTEST_SKIP() << why;
    const bool earlierFile = GetParam();
    const std::string input = write("faktura.xml", kXml);
    const test::FatStick stick(dir_.path());
    const fs::path output = stick.path() / "wynik.xml";
    if (earlierFile)
        std::ofstream(output) << "poprzedni dokument";

    TestCore core(parameters_, input, output.string(), ContentType::Xml);
    EXPECT_EQ(namesBeside(stick.path(), {"wynik.xml"}).size(), 1u) << "FAT makes no unnamed files: a hidden one";
    // Written in one go: fusefat stores zeros for what is appended to a file
    // after a read of it, a fault of its own that the kernel's vfat lacks.
    core.streamSigned().Write(kXml + "<!-- signed -->");
    core.completeOutput();
    core.Dispose();
    EXPECT_EQ(test::readFile(output), kXml + "<!-- signed -->");
    EXPECT_EQ(namesIn(stick.path()), (std::set<std::string>{"wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FatStickOutputTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& caseInfo) {
                             return caseInfo.param ? "OverAnEarlierFile" : "NewFile";
                         });

// How a stick fails a signing: it fills up (fusefat then says EPERM), or
// reports a write error when the document is synced.
struct StickFailure {
    const char* name;
    std::uintmax_t size;
    std::optional<test::FileFault> fault;
    std::size_t documentSize;
};

void PrintTo(const StickFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

const StickFailure kStickFailures[] = {
    {"Full", 256 * 1024, std::nullopt, 512 * 1024},
    {"SyncReportsIo", 16 * 1024 * 1024, test::FileFault::SyncReportsIo, 4096},
};

class FailingFatStickTest : public SignerCoreBaseTest, public testing::WithParamInterface<StickFailure> {};

// The signing fails with the stick's error, the earlier output stays as it
// was and no hidden file is left.
TEST_P(FailingFatStickTest, KeepsTheEarlierOutputAndLeavesNothing)
{
    if (const std::string why = test::FatStick::whyUnusable(); !why.empty())
        GTEST_SKIP() << why;
    const StickFailure& c = GetParam();
    const std::string input = write("faktura.xml", kXml);
    const test::FatStick stick(dir_.path(), c.size);
    const fs::path output = stick.path() / "wynik.xml";
    std::ofstream(output) << "poprzedni dokument";

    TestCore core(parameters_, input, output.string(), ContentType::Xml);
    std::optional<test::FailingFileCalls> fault;
    if (c.fault)
        fault.emplace(*c.fault);
    EXPECT_THROW(
        {
            core.streamSigned().Write(std::string(c.documentSize, 'x'));
            core.completeOutput();
        },
        IoError);
    fault.reset();
    core.Dispose();
    EXPECT_EQ(test::readFile(output), "poprzedni dokument");
    EXPECT_EQ(namesIn(stick.path()), (std::set<std::string>{"wynik.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Sticks, FailingFatStickTest, testing::ValuesIn(kStickFailures),
                         [](const testing::TestParamInfo<StickFailure>& caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// A host killed while its dialog is open (the PIN prompt, the download of a
// Trusted Profile document) leaves no output and, once another signing has
// used the folder, no hidden file either.
class InterruptedSigningTest : public StagingTest, public testing::WithParamInterface<std::tuple<Staging, int>> {
protected:
    InterruptedSigningTest() : StagingTest(std::get<0>(GetParam())) {}
};

TEST_P(InterruptedSigningTest, LeavesNoOutputAndNoHiddenFile)
{
    const auto& [staging, signal] = GetParam();
    {
        // Half of the document written when the host is stopped.
        test::KillableChild host([this](const std::function<void()>& ready) {
            TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
            core.streamSigned().Write(kXml.substr(0, kXml.size() / 2));
            ready();
        });
        ASSERT_TRUE(host.waitUntilReady());
        EXPECT_FALSE(entryAt(output_)) << "the name came before the document";
        ASSERT_TRUE(host.killWith(signal));
    }
    EXPECT_FALSE(entryAt(output_));
    if (staging == Staging::Unnamed) {
        EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml"}));
    }

    TestCore later(parameters_, input_, output_.string(), ContentType::Xml);
    later.Dispose();
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, InterruptedSigningTest,
                         testing::Combine(testing::Values(Staging::Unnamed, Staging::Named),
                                          testing::Values(SIGKILL, SIGTERM)),
                         [](const auto& caseInfo) {
                             return std::string(stagingName(std::get<0>(caseInfo.param))) +
                                    (std::get<1>(caseInfo.param) == SIGKILL ? "Killed" : "Terminated");
                         });

class HiddenFileTest : public StagingTest {
protected:
    HiddenFileTest() : StagingTest(Staging::Named) {}

    // The hidden files beside the input and the output.
    std::set<std::string> hidden() const { return namesBeside(dir_.path(), {"faktura.xml", "wynik.xml"}); }
};

// A later signing removes the hidden file of a crashed one, and nothing
// else: not the file of a signing still running, not one of another user,
// another output or a link.
TEST_F(HiddenFileTest, ALaterSigningRemovesOnlyThoseOfCrashedSignings)
{
    TestCore running(parameters_, input_, output_.string(), ContentType::Xml);
    const std::set<std::string> ofRunning = hidden();
    ASSERT_EQ(ofRunning.size(), 1u);
    {
        test::KillableChild host([this](const std::function<void()>& ready) {
            TestCore core(parameters_, input_, output_.string(), ContentType::Xml);
            ready();
        });
        ASSERT_TRUE(host.waitUntilReady());
        ASSERT_TRUE(host.killWith(SIGKILL));
    }
    ASSERT_EQ(hidden().size(), 2u) << "no hidden file of the crashed signing";

    // Names of the same scheme that are no crashed signing's of this user.
    const std::string sample = *ofRunning.begin();
    const auto named = [&](std::string_view otherDigits) {
        std::string name = sample;
        const auto digits = name.find(".wynik.xml.") + std::string_view(".wynik.xml.").size();
        return name.replace(digits, otherDigits.size(), otherDigits);
    };
    dir_.write("cel.txt", "cel linku");
    fs::create_symlink("cel.txt", dir_ / named("1111111111111111"));
    std::string ofOtherOutput = named("2222222222222222");
    ofOtherOutput.replace(1, 5, "inny1");
    dir_.write(ofOtherOutput, "inny wynik");
    std::set<std::string> foreign{"cel.txt", named("1111111111111111"), ofOtherOutput};
    if (geteuid() == 0) {
        const fs::path ofOtherUser = dir_.write(named("3333333333333333"), "inny użytkownik");
        ASSERT_EQ(::chown(ofOtherUser.c_str(), 4321, 4321), 0);
        foreign.insert(ofOtherUser.filename().string());
    }

    const std::set<std::string> before = hidden();
    TestCore later(parameters_, input_, output_.string(), ContentType::Xml);
    std::set<std::string> kept;
    std::ranges::set_intersection(before, hidden(), std::inserter(kept, kept.end()));
    std::set<std::string> expected = foreign;
    expected.insert(sample);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(hidden().size(), expected.size() + 1) << "the later signing's own";

    running.sign();
    EXPECT_EQ(test::readFile(output_), kXml + "<!-- signed -->");
    later.Dispose();
    running.Dispose();
    EXPECT_EQ(hidden(), foreign);
}

TEST_F(HiddenFileTest, DisposalFailsWhenItCannotBeRemovedAndTriesAgain)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from any folder";
    TestCore core(parameters_, input_, "", ContentType::Xml);
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(core.Dispose(), IoError);
    fs::permissions(dir_.path(), fs::perms::owner_all);
    core.Dispose();
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"faktura.xml"}));
}

TEST(SignerCoreBaseStaticTest, NamesFilesAsTheVocabularyDoes)
{
    EXPECT_EQ(SignerCoreBase::DetectContentType("skan.PADES"), ContentType::Pdf);
    EXPECT_EQ(SignerCoreBase::DetectContentType("umowa.docx"), ContentType::Xml);
    EXPECT_EQ(SignerCoreBase::BuildSignedFileName("C:\\Dane\\faktura.xml"), "C:\\Dane\\faktura.signed.xml");
    EXPECT_THROW(SignerCoreBase::BuildSignedFileName(std::nullopt), ArgumentNullError);
}

}  // namespace
}  // namespace sidrel

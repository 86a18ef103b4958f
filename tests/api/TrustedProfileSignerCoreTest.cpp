#include "trustedprofile/TrustedProfileSignerCore.h"

#include "base/Error.h"
#include "io/MemoryStream.h"
#include "support/LocalServerPki.h"
#include "support/PdfSamples.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TrustedProfileServiceStub.h"
#include "trustedprofile/UploadForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>

namespace sidrel::TrustedProfile {
namespace {

namespace fs = std::filesystem;
using test::ScriptedReply;
using Stub = test::TrustedProfileServiceStub;

const std::string kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura>Zażółć</Faktura>\n";

enum class Form { File, Stream };

std::ostream& operator<<(std::ostream& out, Form form)
{
    return out << (form == Form::File ? "file form" : "stream form");
}

// What the caller's output stream holds before the core writes to it: the
// download goes after it.
const std::string kCallersBytes = "bajty wywołującego|";

// A document a round signs: the input with its names and type, and the
// signed document the service sends back.
struct Sample {
    const char* name;
    // As the core is given it (the file form takes any value).
    ContentType type;
    std::string input;
    const char* fileName;
    const char* outputName;
    const char* attachmentName;
    std::string signedDocument;
};

const Sample& xmlSample()
{
    static const Sample sample{"Xml",
                               ContentType::Nieznany,
                               kDocument,
                               "faktura 1.xml",
                               "faktura 1.signed.xml",
                               "C:\\Dane\\żółw.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura>Zażółć<Podpis Id=\"p1\">"
                               "<Podpisujacy>JAN KOWALSKI</Podpisujacy><Wartosc>" +
                                   std::string(120, 'A') + "</Wartosc></Podpis></Faktura>\n"};
    return sample;
}

const Sample& pdfSample()
{
    static const Sample sample{"Pdf",         ContentType::Pdf,  test::classicPdf(),
                               "umowa 1.pdf", "umowa 1.signed.pdf", "C:\\Dane\\umowa.pdf",
                               test::classicPdf(2)};
    return sample;
}

// A PDF that readers open only by reconstructing it, as some programs
// write them, and the service's signature appended to it as it is. The
// signature is small beside the document, so half of the signed file
// lies inside the document sent.
const Sample& pdfOpenedOnlyByRecoverySample()
{
    static const Sample sample = [] {
        const std::string input = test::pdfOpenedOnlyByRecovery(12);
        test::TestPdf::Signature signature;
        signature.contentsCapacity = 16;
        return Sample{"PdfOpenedOnlyByRecovery", ContentType::Pdf,  input,
                      "skan 1.pdf",              "skan 1.signed.pdf", "C:\\Dane\\skan.pdf",
                      test::TestPdf::addSignature(input, signature)};
    }();
    return sample;
}

// A type the core does not know, which only the file form takes.
const Sample& unknownTypeSample()
{
    static const Sample sample{"UnknownType", static_cast<ContentType>(7), "dane do podpisania",
                               "dane.bin",    "dane.signed.bin",          nullptr,
                               "podpisane dane, których typu nikt nie zna"};
    return sample;
}

// The core in either form against the local service stub, with what its
// output holds. A file output may exist before the signing.
class StubbedCore {
public:
    explicit StubbedCore(Form form, const Sample& sample = xmlSample(),
                         std::optional<std::string> existingOutput = std::nullopt)
        : form_(form), sample_(sample)
    {
        ScriptedReply document;
        document.headers = {{"Content-Type", "application/octet-stream"}};
        document.body = sample.signedDocument;
        service_.reply(Stub::kDownloadPath, document);
        if (form == Form::File) {
            outputPath_ = folder_ / sample.outputName;
            if (existingOutput)
                folder_.write(sample.outputName, *existingOutput);
            core_ = std::make_unique<SignerCore>(parameters_, folder_.write(sample.fileName, sample.input).string(),
                                                 outputPath_.string(), sample.type);
        } else {
            input_ = std::make_unique<MemoryStream>(sample.input);
            buffer_ = kCallersBytes;
            output_ = std::make_unique<MemoryStream>(&buffer_);
            output_->SetPosition(static_cast<std::int64_t>(buffer_.size()));
            core_ = std::make_unique<SignerCore>(parameters_, input_.get(), output_.get(), sample.attachmentName,
                                                 sample.type == ContentType::Nieznany ? ContentType::Xml : sample.type);
        }
    }

    SignerCore& core() { return *core_; }
    Stub& service() { return service_; }
    bool fileForm() const { return form_ == Form::File; }
    const fs::path& outputPath() const { return outputPath_; }
    std::string expectedAttachment() const { return fileForm() ? "faktura 1.xml" : "żółw.xml"; }

    // The bytes the core wrote to the output (absent: no output file).
    std::optional<std::string> written() const
    {
        if (!fileForm()) {
            EXPECT_EQ(buffer_.compare(0, kCallersBytes.size(), kCallersBytes), 0) << "the caller's bytes changed";
            return buffer_.substr(std::min(buffer_.size(), kCallersBytes.size()));
        }
        if (!fs::exists(outputPath_))
            return std::nullopt;
        return test::readFile(outputPath_);
    }

    // Whether the output holds nothing of a document: no file (a file
    // output appears only once complete), or no bytes after the caller's.
    bool nothingWritten() const { return fileForm() ? !fs::exists(outputPath_) : written() == ""; }

    // Disposes of the core and says whether the downloaded document
    // survived it.
    bool disposeKeepsDocument()
    {
        core_->Dispose();
        return written() == sample_.signedDocument;
    }

private:
    Form form_;
    const Sample& sample_;
    test::TempDir folder_;
    test::ScopedEnvironment trust_{"SIDREL_CA_FILE", folder_.write("ca.pem", test::LocalServerPki::shared().ca.certificate().certificatePem())};
    Stub service_{test::LocalServerPki::shared().server};
    test::ScopedEnvironment host_{"SIDREL_TP_SERVICE_HOST", service_.origin()};
    Parameters parameters_;
    fs::path outputPath_;
    std::string buffer_;
    std::unique_ptr<MemoryStream> input_;
    std::unique_ptr<MemoryStream> output_;
    std::unique_ptr<SignerCore> core_;
};

std::string formName(Form form)
{
    return form == Form::File ? "File" : "Stream";
}

class TrustedProfileSignerCoreTest : public ::testing::TestWithParam<Form> {
protected:
    StubbedCore stubbed_{GetParam()};
};

TEST_P(TrustedProfileSignerCoreTest, FullRoundWritesTheSignedDocumentAndKeepsIt)
{
    SignerCore& core = stubbed_.core();
    EXPECT_EQ(core.UserAgent(), "Tolmek Client ePUAP API");
    EXPECT_EQ(core.CommunicationTimeout(), 10000);
    EXPECT_EQ(core.SessionCookies(), nullptr);
    EXPECT_EQ(core.AttachmentFileName(), stubbed_.expectedAttachment());

    ASSERT_TRUE(core.SendFile()) << core.SendFileMessage().value_or("");
    EXPECT_EQ(core.SendFileMessage(), "");
    EXPECT_NE(core.SessionCookies(), nullptr);
    EXPECT_TRUE(stubbed_.nothingWritten());
    ASSERT_TRUE(core.ReceiveFile()) << core.ReceiveFileMessage().value_or("");
    EXPECT_EQ(core.ReceiveFileMessage(), "");
    EXPECT_EQ(stubbed_.written(), xmlSample().signedDocument);
    EXPECT_TRUE(stubbed_.disposeKeepsDocument());
}

TEST_P(TrustedProfileSignerCoreTest, UploadCarriesTheAttachmentNameAndTheWholeInput)
{
    ASSERT_TRUE(stubbed_.core().SendFile());
    const std::vector<test::ReceivedRequest> requests = stubbed_.service().requests();
    ASSERT_GE(requests.size(), 2u);
    const test::ReceivedRequest& upload = requests[1];
    ASSERT_EQ(upload.path(), Stub::kUploadPath);
    const std::string escaped = stubbed_.fileForm() ? "faktura%201.xml" : "%C5%BC%C3%B3%C5%82w.xml";
    const std::string part = "Content-Disposition: form-data; name=file; filename=" + escaped +
                             "; filename*=utf-8''" + UploadForm::escapeExtendedValue(escaped) + "\r\n\r\n" +
                             kDocument + "\r\n";
    EXPECT_NE(upload.body.find(part), std::string::npos) << upload.body;
}

INSTANTIATE_TEST_SUITE_P(Forms, TrustedProfileSignerCoreTest, ::testing::Values(Form::File, Form::Stream),
                         [](const auto& testInfo) { return formName(testInfo.param); });

// A round that does not end with the document.
struct Breakdown {
    const char* name;
    const char* path;
    std::function<ScriptedReply()> reply;
    bool refusedAtSend;  // else at receive
    bool raises;         // HttpError rather than false
};

const Breakdown kBreakdowns[] = {
    {"UploadRefused", Stub::kUploadPath, [] { return ScriptedReply::json(R"({"status":"FAIL"})"); }, true, false},
    {"BadSignature", Stub::kValidateSignedPath, [] { return ScriptedReply::json(R"([{"Valid":false}])"); }, false,
     false},
    {"DownloadNoContent", Stub::kDownloadPath, [] { return ScriptedReply::withStatus(204); }, false, false},
    {"Upload500", Stub::kUploadPath, [] { return ScriptedReply::withStatus(500); }, true, true},
    {"Download404", Stub::kDownloadPath, [] { return ScriptedReply::withStatus(404); }, false, true},
    {"DownloadBrokenOff", Stub::kDownloadPath,
     [] {
         ScriptedReply broken;
         broken.body = Stub::signedDocument();
         broken.truncateBody = true;
         return broken;
     },
     false, true},
};

class TrustedProfileBreakdownTest : public ::testing::TestWithParam<std::tuple<Form, const Breakdown*>> {
protected:
    StubbedCore stubbed_{std::get<0>(GetParam())};
    const Breakdown& breakdown_ = *std::get<1>(GetParam());
};

TEST_P(TrustedProfileBreakdownTest, RefusalOrNetworkFailureLeavesTheOutputUnkept)
{
    SignerCore& core = stubbed_.core();
    stubbed_.service().reply(breakdown_.path, breakdown_.reply());
    const auto round = [&] {
        if (!core.SendFile())
            return false;
        EXPECT_FALSE(breakdown_.refusedAtSend) << "SendFile passed";
        return core.ReceiveFile();
    };
    if (breakdown_.raises) {
        EXPECT_THROW(round(), HttpError);
    } else {
        EXPECT_FALSE(round());
        const auto& message = breakdown_.refusedAtSend ? core.SendFileMessage() : core.ReceiveFileMessage();
        EXPECT_NE(message.value_or(""), "");
    }
    // Nothing of a document is left in the output, and disposal deletes
    // an output file.
    EXPECT_TRUE(stubbed_.nothingWritten());
    EXPECT_FALSE(stubbed_.disposeKeepsDocument());
    if (stubbed_.fileForm()) {
        EXPECT_FALSE(fs::exists(stubbed_.outputPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Breakdowns, TrustedProfileBreakdownTest,
                         ::testing::Combine(::testing::Values(Form::File, Form::Stream),
                                            ::testing::Values(&kBreakdowns[0], &kBreakdowns[1], &kBreakdowns[2],
                                                              &kBreakdowns[3], &kBreakdowns[4], &kBreakdowns[5])),
                         [](const auto& testInfo) {
                             return formName(std::get<0>(testInfo.param)) + std::get<1>(testInfo.param)->name;
                         });

// How the service ends the download, and whether the core keeps it. A
// download whose end is not shown is refused whatever the type; one that
// ends well but holds only part of a document is refused where the type
// tells that.
struct DownloadEnd {
    const char* name;
    // The download's reply, given the whole signed document.
    ScriptedReply (*reply)(const std::string& document);
    bool endNotShown;
    bool partOfADocument;

    friend std::ostream& operator<<(std::ostream& out, const DownloadEnd& c) { return out << c.name; }
};

ScriptedReply untilClose(std::string body, bool closeNotify)
{
    ScriptedReply reply;
    reply.body = std::move(body);
    reply.untilClose = true;
    reply.closeNotify = closeNotify;
    return reply;
}

ScriptedReply withLength(std::string body)
{
    ScriptedReply reply;
    reply.body = std::move(body);
    return reply;
}

const DownloadEnd kDownloadEnds[] = {
    {"UntilCloseNotify", [](const std::string& document) { return untilClose(document, true); }, false, false},
    // A line cut after 100 bytes.
    {"CutAfter100Bytes", [](const std::string& document) { return untilClose(document.substr(0, 100), false); },
     true, true},
    {"WholeWithoutCloseNotify", [](const std::string& document) { return untilClose(document, false); }, true,
     false},
    // A service that sends half a document and says that was all.
    {"HalfWithCloseNotify",
     [](const std::string& document) { return untilClose(document.substr(0, document.size() / 2), true); }, false,
     true},
    {"HalfWithItsLength",
     [](const std::string& document) { return withLength(document.substr(0, document.size() / 2)); }, false, true},
    {"WithoutItsLastLine",
     [](const std::string& document) { return withLength(document.substr(0, document.size() - 7)); }, false, true},
    {"HalfWithAnEndMarkerAdded",
     [](const std::string& document) { return withLength(document.substr(0, document.size() / 2) + "\n%%EOF\n"); },
     false, true},
};

using DownloadEndParam = std::tuple<Form, const Sample*, const DownloadEnd*>;

std::vector<DownloadEndParam> downloadEndParams()
{
    std::vector<DownloadEndParam> params;
    for (const DownloadEnd& end : kDownloadEnds) {
        for (const Sample* sample :
             {&xmlSample(), &pdfSample(), &pdfOpenedOnlyByRecoverySample(), &unknownTypeSample()})
            for (const Form form : {Form::File, Form::Stream})
                if (form == Form::File || sample->attachmentName)
                    params.emplace_back(form, sample, &end);
    }
    return params;
}

class TrustedProfileDownloadEndTest : public ::testing::TestWithParam<DownloadEndParam> {
protected:
    Form form_ = std::get<0>(GetParam());
    const Sample& sample_ = *std::get<1>(GetParam());
    const DownloadEnd& end_ = *std::get<2>(GetParam());
    const std::string earlier_ = "wcześniej podpisany dokument\n";
    StubbedCore stubbed_{form_, sample_, earlier_};
};

TEST_P(TrustedProfileDownloadEndTest, KeepsOnlyAWholeDocumentWhoseEndIsShown)
{
    const bool typeKnown = &sample_ != &unknownTypeSample();
    const bool refused = end_.endNotShown || (end_.partOfADocument && typeKnown);
    const ScriptedReply reply = end_.reply(sample_.signedDocument);
    stubbed_.service().reply(Stub::kDownloadPath, reply);
    SignerCore& core = stubbed_.core();
    ASSERT_TRUE(core.SendFile()) << core.SendFileMessage().value_or("");
    if (!refused) {
        ASSERT_TRUE(core.ReceiveFile()) << core.ReceiveFileMessage().value_or("");
        core.Dispose();
        EXPECT_EQ(stubbed_.written(), reply.body);
        return;
    }
    try {
        core.ReceiveFile();
        ADD_FAILURE() << "the download was kept";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message().rfind(end_.endNotShown ? "Odpowiedź serwera zdalnego 127.0.0.1 urwała się przed końcem"
                                                     : "Pobrany podpisany dokument jest niekompletny: ",
                                    0),
                  0u)
            << e.message();
    }
    EXPECT_EQ(core.ReceiveFileMessage(), "");
    // The file output is the earlier document, before and after disposal;
    // the caller's stream holds nothing after its own bytes.
    const std::string before = stubbed_.fileForm() ? earlier_ : "";
    EXPECT_EQ(stubbed_.written(), before);
    core.Dispose();
    EXPECT_EQ(stubbed_.written(), before);
}

INSTANTIATE_TEST_SUITE_P(Downloads, TrustedProfileDownloadEndTest, ::testing::ValuesIn(downloadEndParams()),
                         [](const auto& testInfo) {
                             return formName(std::get<0>(testInfo.param)) + std::get<1>(testInfo.param)->name +
                                    std::get<2>(testInfo.param)->name;
                         });

}  // namespace
}  // namespace sidrel::TrustedProfile

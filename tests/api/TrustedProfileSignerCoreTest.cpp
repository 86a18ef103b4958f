#include "trustedprofile/TrustedProfileSignerCore.h"

#include "base/Error.h"
#include "io/MemoryStream.h"
#include "support/LocalServerPki.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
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

// The core in either form against the local service stub, with what its
// output holds.
class StubbedCore {
public:
    explicit StubbedCore(Form form) : form_(form)
    {
        if (form == Form::File) {
            outputPath_ = folder_ / "faktura 1.signed.xml";
            core_ = std::make_unique<SignerCore>(parameters_, folder_.write("faktura 1.xml", kDocument).string(),
                                                 outputPath_.string(), ContentType::Nieznany);
        } else {
            input_ = std::make_unique<MemoryStream>(kDocument);
            buffer_ = kCallersBytes;
            output_ = std::make_unique<MemoryStream>(&buffer_);
            output_->SetPosition(static_cast<std::int64_t>(buffer_.size()));
            core_ = std::make_unique<SignerCore>(parameters_, input_.get(), output_.get(), "C:\\Dane\\żółw.xml",
                                                 ContentType::Xml);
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
        return written() == Stub::signedDocument();
    }

private:
    Form form_;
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
    EXPECT_EQ(stubbed_.written(), Stub::signedDocument());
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

}  // namespace
}  // namespace sidrel::TrustedProfile

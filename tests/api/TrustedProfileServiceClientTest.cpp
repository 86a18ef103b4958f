/*
 * Tests ServiceClient against a local HTTPS stub of the signing service. SendFile makes three
 * requests: open the session page, upload the document as a multipart form, and validate the
 * upload. ReceiveFile makes three more: validate the signed file, fetch its address, and download
 * it into the sink. Each call returns a verdict and sets its message property, "" on success or
 * refusal text otherwise. Network, JSON, URI and cancel failures throw and leave the message "".
 * The fixture builds the client lazily, after the environment points it at the stub and the test
 * CA, so a test can first script the stub's replies or change the attachment name.
 */
#include "base/Error.h"
#include "net/JsonReply.h"
#include "support/LocalServerPki.h"
#include "support/MemoryDownloadSink.h"
#include "support/ScopedEnvironment.h"
#include "support/SteppedTransferWait.h"
#include "support/TempDir.h"
#include "support/TrustedProfileServiceStub.h"
#include "trustedprofile/ServiceClient.h"
#include "trustedprofile/UploadForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace sidrel::TrustedProfile {
namespace {

using test::ReceivedRequest;
using test::ScriptedReply;
using Stub = test::TrustedProfileServiceStub;
using namespace std::chrono_literals;

// The CRLF and the non-ASCII letters let the upload body show the document is sent byte for byte.
const std::string kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Faktura>żółw</Faktura>";

// The public call a parametrised case drives.
enum class Call { SendFile, ReceiveFile };

class ServiceClientTest : public ::testing::Test {
protected:

    // The client is built on first use, so a test can set attachmentName_ or reset client_
    // beforehand; after a reset the next call builds a fresh client with no session.
    ServiceClient& client()
    {
        if (!client_)
            client_ = std::make_unique<ServiceClient>(kDocument, attachmentName_, output_);
        return *client_;
    }

    // Runs SendFile, or a successful SendFile and then ReceiveFile.
    bool run(Call call)
    {
        if (call == Call::SendFile)
            return client().SendFile();
        // ReceiveFile needs a successful SendFile first, so a failed SendFile throws here instead
        // of being mistaken for the step under test.
        if (!client().SendFile())
            throw std::runtime_error("SendFile failed: " + client().SendFileMessage().value_or("?"));
        return client().ReceiveFile();
    }

    const std::optional<std::string>& messageOf(Call call)
    {
        // Each message stays nullopt until its call has run.
        return call == Call::SendFile ? client().SendFileMessage() : client().ReceiveFileMessage();
    }

    // The stub's origin, the base of every expected Referer.
    std::string origin() const { return service_.origin(); }

    // Checks that the request is the given step exactly as the client must
    // send it: method, address, and no header but the expected ones.
    void expectStep(const ReceivedRequest& request, int step, const std::string& cookies = "")
    {
        struct Expected {
            const char* method;
            std::string target;
            const char* accept;
            std::string referer;
        };
        // The session start and steps 4 to 6 carry the download page as Referer; the upload and
        // its validation carry the signer form.
        const std::string downloadPage = origin() + "/uslugi/signer/download";
        const std::string signerPage = origin() + "/nforms/signer/upload?xFormsAppName=SIGNER";
        const Expected steps[] = {
            {"GET", std::string(Stub::kInitializePath) + "?xFormsAppName=SIGNER&xFormsOrigin=EXTERNAL", "*/*",
             downloadPage},
            {"POST", Stub::kUploadPath, "application/json", signerPage},
            {"GET", Stub::kValidatePath, "application/json", signerPage},
            {"GET", Stub::kValidateSignedPath, "application/json", downloadPage},
            {"GET", Stub::kAddressPath, "application/json", downloadPage},
            {"GET", Stub::kDownloadPath, "*/*", downloadPage},
        };
        // Steps count from 1, so step 1 is steps[0]; a step outside 1 to 6 would read past the
        // array.
        const Expected& expected = steps[step - 1];
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(request.method, expected.method);
        EXPECT_EQ(request.target, expected.target);
        EXPECT_EQ(request.version, "HTTP/1.1");
        // Header names are compared lower-case and in any order. A Cookie header is expected only
        // when cookies are given, and only the upload adds its body's type and length.
        std::vector<std::string> names = {"host", "user-agent", "accept", "referer", "connection"};
        if (!cookies.empty())
            names.push_back("cookie");
        if (step == 2)
            names.insert(names.end(), {"content-type", "content-length"});
        EXPECT_THAT(request.headerNames(), ::testing::UnorderedElementsAreArray(names));
        // Host carries the port because the stub does not listen on the default HTTPS port.
        EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(service_.server().port()));
        EXPECT_EQ(request.header("User-Agent"), "Tolmek Client ePUAP API");
        EXPECT_EQ(request.header("Accept"), expected.accept);
        EXPECT_EQ(request.header("Referer"), expected.referer);
        EXPECT_EQ(request.header("Connection"), "close");
        if (!cookies.empty()) {
            EXPECT_EQ(request.header("Cookie"), cookies);
        }
        // Every step but the upload sends no body.
        if (step != 2) {
            EXPECT_EQ(request.body, "");
        }
    }

    // The boundary of an upload, checked to be the local time in ticks.
    static std::string boundaryOf(const ReceivedRequest& upload)
    {
        const std::string contentType = upload.header("Content-Type").value_or("");
        std::smatch match;
        // The whole Content-Type must match. Group 1 is the boundary with its leading "--", which
        // the body uses; group 2 is its hex digits.
        if (!std::regex_match(contentType, match, std::regex("multipart/form-data; boundary=(--([0-9a-f]+))"))) {
            ADD_FAILURE() << "Content-Type " << contentType;
            return {};
        }
        // The hex digits are read as a tick count and must lie within 600'000'000 ticks of
        // UploadForm::localTicks for the present moment.
        const std::int64_t ticks = std::stoll(match[2].str(), nullptr, 16);
        const std::int64_t now = UploadForm::localTicks(std::chrono::system_clock::now());
        EXPECT_LT(std::llabs(now - ticks), 600'000'000) << "boundary is not the local time";
        // No leading zero, so the ticks are written without padding.
        EXPECT_NE(match[2].str().front(), '0');
        return match[1].str();
    }

    // The shared test PKI: its CA signs the stub's server certificate.
    const test::LocalServerPki& pki_ = test::LocalServerPki::shared();
    test::TempDir folder_;
    // Members are built in declaration order. The CA file is written into folder_ before trust_
    // points SIDREL_CA_FILE at it, and service_ exists before host_ reads its origin; both
    // variables are set before client() builds a client.
    test::ScopedEnvironment trust_{"SIDREL_CA_FILE", folder_.write("ca.pem", pki_.ca.certificate().certificatePem())};
    Stub service_{pki_.server};
    test::ScopedEnvironment host_{"SIDREL_TP_SERVICE_HOST", service_.origin()};
    // Receives the download; kept tells whether the client let it keep the content.
    test::MemoryDownloadSink output_;
    std::string attachmentName_ = "faktura 1.xml";
    // Null until client() first runs, and again after each reset.
    std::unique_ptr<ServiceClient> client_;
};


TEST_F(ServiceClientTest, StartsWithNoSessionAndTheDefaultSettings)
{
    EXPECT_EQ(client().UserAgent(), "Tolmek Client ePUAP API");
    // The default time-out, in the units setCommunicationTimeout takes.
    EXPECT_EQ(client().CommunicationTimeout(), 10000);
    EXPECT_EQ(client().SessionCookies(), nullptr);
    EXPECT_EQ(client().SendFileMessage(), std::nullopt);
    EXPECT_EQ(client().ReceiveFileMessage(), std::nullopt);
    // -1 is accepted while -2 throws ArgumentError.
    client().setCommunicationTimeout(-1);
    EXPECT_EQ(client().CommunicationTimeout(), -1);
    EXPECT_THROW(client().setCommunicationTimeout(-2), ArgumentError);
    // Building the client and reading its settings send no request.
    EXPECT_TRUE(service_.requests().empty());
}

TEST(ServiceAddressesTest, GovernmentPortalUnlessTheEnvironmentNamesAnotherOrigin)
{
    {
        // With the variable unset, the addresses are the public portal's; the session page lies on
        // another path than the REST ones.
        test::ScopedEnvironment unset("SIDREL_TP_SERVICE_HOST", std::nullopt);
        const ServiceAddresses real = ServiceAddresses::fromEnvironment();
        EXPECT_EQ(real.InitializeUrl,
                  "https://www.gov.pl/praca-i-biznes/podpisz-dokument-elektronicznie-wykorzystaj-podpis-zaufany/"
                  "usluga-online/signer/upload?xFormsAppName=SIGNER&xFormsOrigin=EXTERNAL");
        EXPECT_EQ(real.UploadFileUrl, "https://www.gov.pl/nforms/rest/signer/file");
        EXPECT_EQ(real.ValidateFileUrl, "https://www.gov.pl/nforms/rest/signer/file/validateDocument");
        EXPECT_EQ(real.ValidateSignedFileUrl, "https://www.gov.pl/nforms/rest/signer/file/validateSignedDocument");
        EXPECT_EQ(real.GetFileAddressUrl, "https://www.gov.pl/nforms/rest/signer/file/random");
        EXPECT_EQ(real.FormsAppSignerPageUrl, "https://www.gov.pl/nforms/signer/upload?xFormsAppName=SIGNER");
        EXPECT_EQ(real.DownloadFilePageUrl, "https://www.gov.pl/uslugi/signer/download");
    }
    {
        // A trailing slash on the origin is dropped instead of doubling the path's slash.
        test::ScopedEnvironment staging("SIDREL_TP_SERVICE_HOST", "https://staging.example:8443/");
        EXPECT_EQ(ServiceAddresses::fromEnvironment().UploadFileUrl,
                  "https://staging.example:8443/nforms/rest/signer/file");
    }
    // An origin that is not https, carries a path, query, user info or fragment, or lacks a
    // scheme, is refused both by fromEnvironment and by the client's constructor.
    for (const char* wrong : {"http://www.gov.pl", "https://www.gov.pl/nforms", "www.gov.pl", "https://a?b=1",
                              "https://jan@www.gov.pl", "https://www.gov.pl#top"}) {
        test::ScopedEnvironment bad("SIDREL_TP_SERVICE_HOST", wrong);
        EXPECT_THROW(ServiceAddresses::fromEnvironment(), UriFormatError) << wrong;
        test::MemoryDownloadSink output;
        EXPECT_THROW(ServiceClient(kDocument, "a.xml", output), UriFormatError) << wrong;
    }
}

TEST_F(ServiceClientTest, SignsADocumentThroughTheSixRequests)
{
    ASSERT_TRUE(client().SendFile()) << *client().SendFileMessage();
    // After a success the message is "" instead of nullopt, while ReceiveFile's stays nullopt
    // until it is called.
    EXPECT_EQ(client().SendFileMessage(), "");
    EXPECT_EQ(client().ReceiveFileMessage(), std::nullopt);
    // Nothing is kept before ReceiveFile has downloaded.
    EXPECT_FALSE(output_.kept);
    ASSERT_TRUE(client().ReceiveFile()) << *client().ReceiveFileMessage();
    EXPECT_EQ(client().ReceiveFileMessage(), "");
    EXPECT_EQ(output_.content, Stub::signedDocument());
    EXPECT_TRUE(output_.kept);

    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 6u);
    // With no cookie scripted, every request matches its step and carries no Cookie header.
    for (int step = 1; step <= 6; ++step)
        expectStep(requests[static_cast<std::size_t>(step - 1)], step);
}

TEST_F(ServiceClientTest, UploadsTheDocumentAsOneFilePartNamedByEscapedAttachmentName)
{
    struct Case {
        const char* attachment;
        const char* escaped;
        const char* extended;
    };
    // The filename parameter is the percent-escaped UTF-8 name, and filename* escapes that escaped
    // form once more: "faktura 1.xml" becomes "faktura%201.xml", then each % becomes %25, giving
    // "faktura%25201.xml".
    for (const Case& c : {Case{"faktura 1.xml", "faktura%201.xml", "faktura%25201.xml"},
                          Case{"żółw.pdf", "%C5%BC%C3%B3%C5%82w.pdf", "%25C5%25BC%25C3%25B3%25C5%2582w.pdf"}}) {
        // Each case starts with no recorded requests and a new client, so it sees exactly steps 1
        // to 3.
        service_.server().clearRequests();
        attachmentName_ = c.attachment;
        client_.reset();
        ASSERT_TRUE(client().SendFile());
        const auto requests = service_.requests();
        ASSERT_EQ(requests.size(), 3u);
        const ReceivedRequest& upload = requests[1];
        expectStep(upload, 2);
        const std::string boundary = boundaryOf(upload);
        // A single part: its disposition line, a blank line, the document, then the closing
        // boundary, each line ended by CRLF.
        EXPECT_EQ(upload.body, "--" + boundary + "\r\n" +
                                   "Content-Disposition: form-data; name=file; filename=" + c.escaped +
                                   "; filename*=utf-8''" + c.extended + "\r\n" +
                                   "\r\n" + kDocument + "\r\n" +
                                   "--" + boundary + "--\r\n");
        // Content-Length is the body's byte count, non-ASCII letters counted by their UTF-8 bytes.
        EXPECT_EQ(upload.header("Content-Length"), std::to_string(upload.body.size()));
    }
}

// An unexpected status below 400 makes the step refuse with its first line
// and "{name} {reason}", and no later step runs.
struct StatusCase {
    const char* name;
    const char* path;
    int status;
    const char* reason;
    Call call;
    // Requests the stub must have received, the refused one included.
    std::size_t requests;
    // The step's refusal prefix, a newline, then the status name and reason.
    const char* message;

    friend std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << c.name; }
};

// Reuses the fixture with one StatusCase per instance.
class RefusedStatusTest : public ServiceClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RefusedStatusTest, RefusesWithTheStatusText)
{
    const StatusCase& c = GetParam();
    ScriptedReply reply = ScriptedReply::withStatus(c.status, c.reason);
    // Even with an HTML type, the refusal of a 300 reply names its status, not its content type.
    if (c.status == 300)
        reply.header("Content-Type", "text/html");
    service_.reply(c.path, reply);
    EXPECT_FALSE(run(c.call));
    EXPECT_EQ(messageOf(c.call), c.message);
    EXPECT_EQ(service_.requests().size(), c.requests);
    // A refusal at any step keeps nothing in the sink.
    EXPECT_FALSE(output_.kept);
}

// A status is written by its name, such as NoContent; a code without a name, 299, is written as
// its number, and an empty reason leaves a trailing space. A 204 or a 304 to the upload's
// validation is refused here.
INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedStatusTest,
    ::testing::Values(
        StatusCase{"Step1NoContent", Stub::kInitializePath, 204, "Nic tu nie ma", Call::SendFile, 1,
                   "Rozpoczęcie sesji wysyłania pliku do podpisania, nie powiodło się!\nNoContent Nic tu nie ma"},
        StatusCase{"Step1MultipleChoices", Stub::kInitializePath, 300, "Multiple Choices", Call::SendFile, 1,
                   "Rozpoczęcie sesji wysyłania pliku do podpisania, nie powiodło się!\n"
                   "MultipleChoices Multiple Choices"},
        StatusCase{"Step2Accepted", Stub::kUploadPath, 202, "Accepted", Call::SendFile, 2,
                   "Wysyłanie pliku do podpisania, nie powiodło się!\nAccepted Accepted"},
        StatusCase{"Step2NoContent", Stub::kUploadPath, 204, "No Content", Call::SendFile, 2,
                   "Wysyłanie pliku do podpisania, nie powiodło się!\nNoContent No Content"},
        StatusCase{"Step3PartialContent", Stub::kValidatePath, 206, "Partial Content", Call::SendFile, 3,
                   "Walidacja wysłanego pliku do podpisania, nie powiodło się!\nPartialContent Partial Content"},
        StatusCase{"Step3NotModified", Stub::kValidatePath, 304, "Not Modified", Call::SendFile, 3,
                   "Walidacja wysłanego pliku do podpisania, nie powiodło się!\nNotModified Not Modified"},
        StatusCase{"Step4NonAuthoritative", Stub::kValidateSignedPath, 203, "Non-Authoritative Information",
                   Call::ReceiveFile, 4,
                   "Walidacja podpisanego pliku nie powiodła się!\n"
                   "NonAuthoritativeInformation Non-Authoritative Information"},
        StatusCase{"Step5Created", Stub::kAddressPath, 201, "Created", Call::ReceiveFile, 5,
                   "Pobieranie adresu podpisanego pliku nie powiodło się!!\nCreated Created"},
        StatusCase{"Step6CodeWithoutName", Stub::kDownloadPath, 299, "Dziwne", Call::ReceiveFile, 6,
                   "Pobieranie podpisanego pliku nie powiodło się!\n299 Dziwne"},
        StatusCase{"Step6EmptyReason", Stub::kDownloadPath, 204, "", Call::ReceiveFile, 6,
                   "Pobieranie podpisanego pliku nie powiodło się!\nNoContent "}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, ValidationOfTheUploadAcceptsOkAsWellAsNoContent)
{
    // A plain 200 to the upload's validation passes too, like the stub's own reply to that step.
    service_.reply(Stub::kValidatePath, ScriptedReply::withStatus(200));
    EXPECT_TRUE(client().SendFile());
}

// A step of the client: the path of its request and the call that makes it.
struct StepCase {
    const char* name;
    // The request path the stub matches for that step.
    const char* path;
    Call call;

    friend std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }
};

// A status of 400 or more at any step is a network failure; the message
// property of that call stays "".
class NetworkFailureTest : public ServiceClientTest, public ::testing::WithParamInterface<StepCase> {};

// Each status of 400 or more is raised as HttpError carrying the status, not returned as a
// refusal.
TEST_P(NetworkFailureTest, StatusOf400OrMoreIsRaised)
{
    const StepCase& c = GetParam();
    // A client error and a server error both throw; the client is reset before each, so the
    // message read afterwards belongs to the failed call.
    for (const int status : {404, 500}) {
        service_.reply(c.path, ScriptedReply::withStatus(status));
        client_.reset();
        try {
            run(c.call);
            // Reached only when run returned instead of throwing.
            ADD_FAILURE() << status << " did not raise";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.status(), status);
        }
        EXPECT_EQ(messageOf(c.call), "");
        EXPECT_FALSE(output_.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, NetworkFailureTest,
                         ::testing::Values(StepCase{"InitializeSession", Stub::kInitializePath, Call::SendFile},
                                           StepCase{"UploadFile", Stub::kUploadPath, Call::SendFile},
                                           StepCase{"ValidateUploadedFile", Stub::kValidatePath, Call::SendFile},
                                           StepCase{"ValidateSignedFile", Stub::kValidateSignedPath,
                                                       Call::ReceiveFile},
                                           StepCase{"GetFileAddress", Stub::kAddressPath, Call::ReceiveFile},
                                           StepCase{"DownloadFile", Stub::kDownloadPath, Call::ReceiveFile}),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

// A JSON reply that the client understands: its verdict and message.
struct ReplyCase {
    const char* name;
    const char* path;
    const char* contentType;  // nullptr: no Content-Type header
    const char* body;
    Call call;
    // The verdict run must return.
    bool accepted;
    const char* message;

    friend std::ostream& operator<<(std::ostream& out, const ReplyCase& c) { return out << c.name; }
};

class JsonReplyTest : public ServiceClientTest, public ::testing::WithParamInterface<ReplyCase> {};

// Only the body and the content type are set, on an otherwise default scripted reply.
TEST_P(JsonReplyTest, DecidesByTheReply)
{
    const ReplyCase& c = GetParam();
    ScriptedReply reply;
    reply.body = c.body;
    if (c.contentType)
        reply.header("Content-Type", c.contentType);
    service_.reply(c.path, reply);
    EXPECT_EQ(run(c.call), c.accepted);
    EXPECT_EQ(messageOf(c.call), c.message);
}

// The plain JSON type used by most cases.
constexpr const char* kJson = "application/json";
// The step's prefix alone: the whole message when the body holds no JSON object.
constexpr const char* kUploadFailed = "Wysyłanie pliku do podpisania, nie powiodło się!\n";
// A signature item that passes, mixed with bad ones in a later test.
constexpr const char* kGood =
    R"({"PESEL":"44051401359","FirstName":"Jan","LastName":"Kowalski","SignatureDate":"2026-12-16 10:00:00",)"
    R"("SignatureType":"Podpis zaufany","VeryficationResult":"Podpis prawidłowy","Valid":true,"PZ":true})";

// The type must be JSON, ignoring case and parameters; an HTML type or none is refused by naming
// the type in brackets, empty when missing. At validation an empty array succeeds, while an object
// in its place refuses with no detail. The address step refuses an empty, missing or non-object
// "random" alike.
INSTANTIATE_TEST_SUITE_P(
    Replies, JsonReplyTest,
    ::testing::Values(
        ReplyCase{"UploadOkInMixedCase", Stub::kUploadPath, "application/JSON; charset=utf-8",
                  R"({"status":"oK","id":7})", Call::SendFile, true, ""},
        ReplyCase{"UploadFileTypeRefused", Stub::kUploadPath, kJson,
                  R"({"status":"FAIL","jquery-upload-filetype-not-valid":"NOT_VALID_FILE_TYPE"})", Call::SendFile,
                  false, "Wysyłanie pliku do podpisania, nie powiodło się!\nPliku/danych tego typu nie można podpisać!"},
        ReplyCase{"UploadFileTypeInLowerCaseIsNoFileTypeRefusal", Stub::kUploadPath, kJson,
                  R"({"status":"FAIL","jquery-upload-filetype-not-valid":"not_valid_file_type"})", Call::SendFile,
                  false, "Wysyłanie pliku do podpisania, nie powiodło się!\nCoś poszło nie tak [FAIL]!"},
        ReplyCase{"UploadEmptyStatus", Stub::kUploadPath, kJson, R"({"status":""})", Call::SendFile, false,
                  "Wysyłanie pliku do podpisania, nie powiodło się!\nCoś poszło nie tak!"},
        ReplyCase{"UploadMissingStatus", Stub::kUploadPath, kJson, R"({"message":"OK"})", Call::SendFile, false,
                  "Wysyłanie pliku do podpisania, nie powiodło się!\nCoś poszło nie tak!"},
        ReplyCase{"UploadFail", Stub::kUploadPath, kJson, R"({"status":"FAIL"})", Call::SendFile, false,
                  "Wysyłanie pliku do podpisania, nie powiodło się!\nCoś poszło nie tak [FAIL]!"},
        ReplyCase{"UploadNoObject", Stub::kUploadPath, kJson, "null", Call::SendFile, false, kUploadFailed},
        ReplyCase{"UploadEmptyBody", Stub::kUploadPath, kJson, "", Call::SendFile, false, kUploadFailed},
        ReplyCase{"UploadHtml", Stub::kUploadPath, "text/html; charset=UTF-8", R"({"status":"OK"})", Call::SendFile,
                  false,
                  "Wysyłanie pliku do podpisania, nie powiodło się!\n"
                  "Zdalny system zwrócił odpowiedź złego typu (text/html; charset=UTF-8)."},
        ReplyCase{"UploadWithoutType", Stub::kUploadPath, nullptr, R"({"status":"OK"})", Call::SendFile, false,
                  "Wysyłanie pliku do podpisania, nie powiodło się!\nZdalny system zwrócił odpowiedź złego typu ()."},
        ReplyCase{"ValidationEmptyArray", Stub::kValidateSignedPath, kJson, "[]", Call::ReceiveFile, true, ""},
        ReplyCase{"ValidationNoArray", Stub::kValidateSignedPath, kJson, R"({"Valid":true})", Call::ReceiveFile,
                  false, "Walidacja podpisanego pliku nie powiodła się!\n"},
        ReplyCase{"ValidationHtml", Stub::kValidateSignedPath, "text/html; charset=iso-8859-2", "[]",
                  Call::ReceiveFile, false,
                  "Walidacja podpisanego pliku nie powiodła się!\n"
                  "Zdalny system zwrócił odpowiedź złego typu (text/html; charset=iso-8859-2)."},
        ReplyCase{"AddressEmpty", Stub::kAddressPath, kJson, R"({"random":""})", Call::ReceiveFile, false,
                  "Pobieranie adresu podpisanego pliku nie powiodło się!\n"
                  "System zdalny zamiast adresu podpisanego pliku, nic nie zwrócił!"},
        ReplyCase{"AddressMissing", Stub::kAddressPath, kJson, R"({"url":"https://a/b"})", Call::ReceiveFile, false,
                  "Pobieranie adresu podpisanego pliku nie powiodło się!\n"
                  "System zdalny zamiast adresu podpisanego pliku, nic nie zwrócił!"},
        ReplyCase{"AddressNoObject", Stub::kAddressPath, kJson, "null", Call::ReceiveFile, false,
                  "Pobieranie adresu podpisanego pliku nie powiodło się!\n"
                  "System zdalny zamiast adresu podpisanego pliku, nic nie zwrócił!"},
        ReplyCase{"AddressHtml", Stub::kAddressPath, "text/html; charset=UTF-8", R"({"random":"https://a/b"})",
                  Call::ReceiveFile, false,
                  "Pobieranie adresu podpisanego pliku nie powiodło się!\n"
                  "Zdalny system zwrócił odpowiedź złego typu (text/html; charset=UTF-8)."}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, ListsEveryBadSignatureOfTheValidation)
{
    const std::string bad1 = R"({"PESEL":"1","FirstName":"Anna","LastName":"Nowak","Valid":false,)"
                             R"("SignatureType":"Podpis osobisty","SignatureDate":"2026-12-01",)"
                             R"("VeryficationResult":"Podpis nieważny"})";
    const std::string bad2 = R"({"Valid":true,"NotRecognized":true,"PadesSign":true})";
    // The good item in the middle is left out, and the bad ones are numbered among the bad alone:
    // the third item becomes Podpis(2). Each text follows "Podpis(n), " and the texts are joined
    // by newlines.
    service_.reply(Stub::kValidateSignedPath, ScriptedReply::json("[" + bad1 + "," + kGood + "," + bad2 + "]"));
    EXPECT_FALSE(run(Call::ReceiveFile));
    EXPECT_EQ(client().ReceiveFileMessage(),
              "Walidacja podpisanego pliku nie powiodła się!\n"
              "Podpis(1), PESEL:1, Imię:Anna, Nazwisko:Nowak,\n"
              "Typ:Podpis osobisty(prawidłowy,podtyp XAdES,)\n"
              "Podpisano dnia 2026-12-01,\n"
              "Rezultat weryfikacji:Podpis nieważny.\n"
              "Podpis(2), PESEL:BRAK, Imię:BRAK, Nazwisko:BRAK,\n"
              "Typ:(prawidłowy,podtyp PAdES,, podpis nie rozpoznany)\n"
              "Podpisano dnia ,\n"
              "Rezultat weryfikacji:.");
    // The refusal at step 4 ends the call before the address request.
    EXPECT_EQ(service_.requests().size(), 4u);
}

TEST_F(ServiceClientTest, ReplyBodyThatIsNotJsonIsTheReadersFailure)
{
    struct Case {
        const char* path;
        Call call;
        const char* goodBody;
    };
    // Each case spoils one step's reply; the address case comes last.
    for (const Case& c : {Case{Stub::kUploadPath, Call::SendFile, R"({"status":"OK"})"},
                          Case{Stub::kValidateSignedPath, Call::ReceiveFile, "[]"},
                          Case{Stub::kAddressPath, Call::ReceiveFile, nullptr}}) {
        client_.reset();
        // The reply claims JSON but holds HTML, so the reader throws JsonReadError instead of the
        // step returning a refusal.
        service_.reply(c.path, ScriptedReply::json("<html><body>Błąd</body></html>"));
        EXPECT_THROW(run(c.call), JsonReadError) << c.path;
        EXPECT_EQ(messageOf(c.call), "") << c.path;
        // The good reply is put back, because the next case's ReceiveFile runs SendFile's steps
        // again; the last case needs none.
        if (c.goodBody)
            service_.reply(c.path, ScriptedReply::json(c.goodBody));
    }
}

TEST_F(ServiceClientTest, DownloadAddressMustBeAbsolute)
{
    // A path without scheme or host is not resolved against the service; it throws UriFormatError
    // after five requests, before any download.
    service_.reply(Stub::kAddressPath, ScriptedReply::json(R"({"random":"/nforms/signer/file/podpisany.xml"})"));
    EXPECT_THROW(run(Call::ReceiveFile), UriFormatError);
    EXPECT_EQ(client().ReceiveFileMessage(), "");
    EXPECT_EQ(service_.requests().size(), 5u);
    EXPECT_FALSE(output_.kept);
}

// The client speaks HTTPS only: a download address or a redirect of any
// step to another scheme is a network failure, and nothing (the document,
// the session cookie) goes to that address.
struct SchemeCase {
    const char* name;
    // The step that names the other address, by its download address
    // (kAddressPath) or by a 307 redirect.
    const char* path;
    // "{plain}" stands for a plain HTTP server's origin, "{port}" for its port.
    const char* address;
    // False for an address that is not absolute at all: a URI format failure.
    bool networkFailure = true;

    friend std::ostream& operator<<(std::ostream& out, const SchemeCase& c) { return out << c.name; }
};

class OtherSchemeTest : public ServiceClientTest, public ::testing::WithParamInterface<SchemeCase> {};

// Each case checks that a step leaving the service's https address fails and sends nothing to the
// other address.
TEST_P(OtherSchemeTest, IsANetworkFailureThatSendsNothingThere)
{
    const SchemeCase& c = GetParam();
    // A second server that answers anything with an OK upload reply; it must receive no request at
    // all.
    test::HttpsTestServer plain([](const ReceivedRequest&) { return ScriptedReply::json(R"({"status":"OK"})"); });
    std::string address = std::regex_replace(c.address, std::regex("\\{plain\\}"), plain.origin());
    // Fills the case's placeholders with the second server's origin and port.
    address = std::regex_replace(address, std::regex("\\{port\\}"), std::to_string(plain.port()));
    ScriptedReply page = ScriptedReply::withStatus(200);
    // A session cookie here would show if the redirect or the address carried it elsewhere.
    page.header("Set-Cookie", "JSESSIONID=abc123; Path=/");
    service_.reply(Stub::kInitializePath, page);
    // The address step names the other address in its reply, and every other step redirects to it
    // with 307.
    if (std::string(c.path) == Stub::kAddressPath)
        service_.reply(c.path, ScriptedReply::json(R"({"random":")" + address + R"("})"));
    else
        service_.reply(c.path, ScriptedReply::redirect(307, address));
    // Among these paths, only the upload belongs to SendFile.
    const Call call = std::string(c.path) == Stub::kUploadPath ? Call::SendFile : Call::ReceiveFile;
    // Most cases throw HttpError; the file case is marked for UriFormatError instead.
    if (c.networkFailure)
        EXPECT_THROW(run(call), HttpError);
    else
        EXPECT_THROW(run(call), UriFormatError);
    EXPECT_EQ(messageOf(call), "");
    EXPECT_TRUE(plain.requests().empty());
    // Nothing from the other server reaches the sink.
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OtherSchemeTest,
    ::testing::Values(SchemeCase{"UploadRedirectedToPlainHttp", Stub::kUploadPath, "{plain}/nforms/rest/signer/file"},
                      SchemeCase{"ValidationRedirectedToPlainHttp", Stub::kValidateSignedPath,
                                 "{plain}/nforms/rest/signer/file/validateSignedDocument"},
                      SchemeCase{"DownloadRedirectedToPlainHttp", Stub::kDownloadPath, "{plain}/podpisany.xml"},
                      SchemeCase{"DownloadAddressOfPlainHttp", Stub::kAddressPath, "{plain}/podpisany.xml"},
                      SchemeCase{"DownloadAddressOfAFile", Stub::kAddressPath, "file://localhost/etc/passwd", false},
                      SchemeCase{"DownloadAddressOfFtp", Stub::kAddressPath, "ftp://127.0.0.1:{port}/podpisany.xml"},
                      SchemeCase{"DownloadAddressOfGopher", Stub::kAddressPath,
                                 "gopher://127.0.0.1:{port}/podpisany.xml"}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, DownloadAddressMayNameAnotherHost)
{
    // The reply is built at each request so it can name the running server's port under the host
    // name localhost.
    service_.reply(Stub::kAddressPath, [this](const ReceivedRequest&) {
        return ScriptedReply::json(R"({"random":")" + service_.server().origin("localhost") + Stub::kDownloadPath +
                                   R"("})");
    });
    EXPECT_TRUE(run(Call::ReceiveFile));
    // Host follows the download address's host name, not the service's.
    EXPECT_EQ(service_.requests().back().header("Host"), "localhost:" + std::to_string(service_.server().port()));
    EXPECT_EQ(output_.content, Stub::signedDocument());
}

TEST_F(ServiceClientTest, SessionCookiesGoWithEveryLaterRequestThatMatches)
{
    ScriptedReply page = ScriptedReply::withStatus(200);
    // The cookie with another Domain is not stored, so the jar ends with three: two from the page
    // and one added by hand.
    page.header("Set-Cookie", "JSESSIONID=abc123; Path=/; Secure; HttpOnly");
    page.header("Set-Cookie", "nforms=x1; Path=/nforms/rest");
    page.header("Set-Cookie", "obcy=1; Domain=example.com; Path=/");
    service_.reply(Stub::kInitializePath, page);
    ASSERT_TRUE(client().SendFile());
    // The browser's cookies join the jar before the download.
    client().SessionCookies()->add("przegladarka", "tak", "127.0.0.1", "/");
    ASSERT_TRUE(client().ReceiveFile());

    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 6u);
    expectStep(requests[0], 1);
    // The cookie with the longer path comes first. nforms=x1 goes only to paths under
    // /nforms/rest, so the download at step 6 lacks it.
    expectStep(requests[1], 2, "nforms=x1; JSESSIONID=abc123");
    expectStep(requests[2], 3, "nforms=x1; JSESSIONID=abc123");
    // The hand-added cookie joins the requests from step 4 on.
    expectStep(requests[3], 4, "nforms=x1; JSESSIONID=abc123; przegladarka=tak");
    expectStep(requests[4], 5, "nforms=x1; JSESSIONID=abc123; przegladarka=tak");
    expectStep(requests[5], 6, "JSESSIONID=abc123; przegladarka=tak");
    EXPECT_EQ(client().SessionCookies()->all().size(), 3u);
}

TEST_F(ServiceClientTest, EachSendFileStartsWithAnEmptyJar)
{
    ScriptedReply page = ScriptedReply::withStatus(200);
    page.header("Set-Cookie", "JSESSIONID=pierwsza; Path=/");
    service_.reply(Stub::kInitializePath, page);
    ASSERT_TRUE(client().SendFile());
    const CookieJar* first = client().SessionCookies();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->all().size(), 1u);

    // The second session page sets no cookie.
    service_.reply(Stub::kInitializePath, ScriptedReply::withStatus(200));
    service_.server().clearRequests();
    // A cookie added to the old jar must not reach the next SendFile's requests.
    client().SessionCookies()->add("stary", "1", "127.0.0.1", "/");
    ASSERT_TRUE(client().SendFile());
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int step = 1; step <= 3; ++step)
        expectStep(requests[static_cast<std::size_t>(step - 1)], step);
    // After the second SendFile the jar is empty, which is why no step above carried a Cookie
    // header.
    EXPECT_TRUE(client().SessionCookies()->all().empty());
}

TEST_F(ServiceClientTest, CookiesSetAlongARedirectAreKept)
{
    service_.reply(Stub::kInitializePath, [](const ReceivedRequest& request) {
        // The first request is redirected with a cookie. The redirected request carries it and
        // keeps step 1's Referer, and the final page's cookie joins it for the upload.
        if (request.query() != "krok=2")
            return ScriptedReply::redirect(302, std::string(Stub::kInitializePath) + "?krok=2")
                .header("Set-Cookie", "przekierowanie=1; Path=/");
        return ScriptedReply::withStatus(200).header("Set-Cookie", "strona=2; Path=/");
    });
    ASSERT_TRUE(client().SendFile());
    const auto requests = service_.requests();
    // The redirect adds one request to SendFile's three.
    ASSERT_EQ(requests.size(), 4u);
    expectStep(requests[0], 1);
    EXPECT_EQ(requests[1].target, std::string(Stub::kInitializePath) + "?krok=2");
    EXPECT_EQ(requests[1].header("Cookie"), "przekierowanie=1");
    EXPECT_EQ(requests[1].header("Referer"), origin() + "/uslugi/signer/download");
    expectStep(requests[2], 2, "przekierowanie=1; strona=2");
}

TEST_F(ServiceClientTest, ARequestWithoutReplyHeadersInTimeFails)
{
    ScriptedReply late = ScriptedReply::withStatus(200);
    // Headers held back far past the 300 time-out; the call must fail well before the 5 s delay
    // ends.
    late.delayBeforeHeaders = 5s;
    service_.reply(Stub::kInitializePath, late);
    client().setCommunicationTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client().SendFile(), HttpError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // A time-out is a failure, not a refusal, so the message stays "".
    EXPECT_EQ(client().SendFileMessage(), "");
}

// A reply whose body stops coming after its headers fails the step once no
// byte came for the communication time-out, and leaves no output.
class StalledReplyTest : public ServiceClientTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StalledReplyTest, FailsOnceNothingCameForTheTimeOut)
{
    const StepCase& c = GetParam();
    // Only the chosen step's body is held back, for far longer than the time-out.
    service_.changeReply(c.path, [](ScriptedReply& reply) { reply.delayBeforeBody = 60s; });
    // Long enough for every reply's headers on a loaded machine.
    client().setCommunicationTimeout(2000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run(c.call), HttpError);
    EXPECT_EQ(messageOf(c.call), "");
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
    // Long before the server would have gone on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// Steps that do not read their body are left out here;
// AStepThatDoesNotReadItsReplyBodyNeverWaitsForIt covers them.
INSTANTIATE_TEST_SUITE_P(Steps, StalledReplyTest,
                         ::testing::Values(StepCase{"UploadFile", Stub::kUploadPath, Call::SendFile},
                                           StepCase{"ValidateSignedFile", Stub::kValidateSignedPath,
                                                    Call::ReceiveFile},
                                           StepCase{"GetFileAddress", Stub::kAddressPath, Call::ReceiveFile},
                                           StepCase{"DownloadFile", Stub::kDownloadPath, Call::ReceiveFile}),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, AStepThatDoesNotReadItsReplyBodyNeverWaitsForIt)
{
    // The session page and the upload's validation both hold their bodies back 60 s; a full run
    // under 20 s shows neither step reads its body.
    for (const char* path : {Stub::kInitializePath, Stub::kValidatePath})
        service_.changeReply(path, [](ScriptedReply& reply) { reply.delayBeforeBody = 60s; });
    client().setCommunicationTimeout(2000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(Call::ReceiveFile));
    EXPECT_EQ(output_.content, Stub::signedDocument());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// The service's JSON replies are small: one longer than the bound is
// refused by the reader, one of exactly the bound is read.
class JsonReplyLimitTest : public ServiceClientTest, public ::testing::WithParamInterface<StepCase> {};

// Each step that reads a JSON body is tried at the bound and one byte past it.
TEST_P(JsonReplyLimitTest, ReadsTheBoundAndRefusesOneByteMore)
{
    const StepCase& c = GetParam();
    // extra 0 pads the body to exactly kJsonReplyLimit bytes, extra 1 to one byte more.
    for (const std::size_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        client_.reset();
        // A fresh client and sink each round, so kept reflects this round only.
        output_ = test::MemoryDownloadSink();
        // Blanks after the JSON value leave its meaning alone.
        service_.changeReply(c.path,
                             [extra](ScriptedReply& reply) { reply.body.resize(kJsonReplyLimit + extra, ' '); });
        if (extra == 0) {
            EXPECT_TRUE(run(c.call));
            continue;
        }
        try {
            run(c.call);
            ADD_FAILURE() << "the reply was read";
        } catch (const JsonReadError& e) {
            // The reader's message states the bound in bytes.
            EXPECT_EQ(e.message(), "Odpowiedź JSON zdalnego systemu jest dłuższa niż 1048576 bajtów.");
        }
        EXPECT_EQ(messageOf(c.call), "");
        EXPECT_FALSE(output_.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, JsonReplyLimitTest,
                         ::testing::Values(StepCase{"UploadFile", Stub::kUploadPath, Call::SendFile},
                                           StepCase{"ValidateSignedFile", Stub::kValidateSignedPath,
                                                     Call::ReceiveFile},
                                           StepCase{"GetFileAddress", Stub::kAddressPath, Call::ReceiveFile}),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, ADownloadSlowerThanTheTimeOutIsCopiedAsItArrives)
{
    ScriptedReply slow;
    // 64 KiB plus a marker, sent in four pieces 800 ms apart: three pauses take 2.4 s, past the
    // 2000 time-out, while no single gap reaches it. So the time-out bounds each wait for data,
    // not the whole download.
    slow.body = std::string(64 * 1024, 'x') + "koniec";
    slow.bodyPieces = 4;
    // Generous for a loaded machine: the headers must come within the
    // time-out, the body takes longer than it.
    slow.pauseBetweenPieces = 800ms;
    service_.reply(Stub::kDownloadPath, slow);
    client().setCommunicationTimeout(2000);
    EXPECT_TRUE(run(Call::ReceiveFile));
    EXPECT_EQ(output_.content, slow.body);
    EXPECT_TRUE(output_.kept);
    EXPECT_EQ(output_.resets, 1);
}

// A request that the caller's waiter cancels while the service keeps it
// waiting ends the call at once with the cancel failure: no message, no
// output, and no later request.
struct CancelCase {
    const char* name;
    const char* path;
    Call call;
    // The service stalls after the first half of the reply's body, not
    // before its headers.
    bool halfWay;

    friend std::ostream& operator<<(std::ostream& out, const CancelCase& c) { return out << c.name; }
};

class CancelledRequestTest : public ServiceClientTest, public ::testing::WithParamInterface<CancelCase> {};

// Each case stalls one step's reply, and the waiter cancels the transfer while the service is
// still stalling.
TEST_P(CancelledRequestTest, EndsTheCallWithoutMessageOrOutput)
{
    const CancelCase& c = GetParam();
    // halfWay sends the first of two pieces and then pauses 60 s; any other case holds the headers
    // back 60 s.
    service_.changeReply(c.path, [&c](ScriptedReply& reply) {
        if (c.halfWay) {
            reply.bodyPieces = 2;
            reply.pauseBetweenPieces = 60s;
        } else {
            reply.delayBeforeHeaders = 60s;
        }
    });
    // Without the waiter nothing would end the wait early.
    client().setCommunicationTimeout(-1);
    // The waiter drives the transfer with a condition that holds until the sink has some bytes, or
    // until the stub has recorded the step's request, so the cancel falls inside the stall.
    client().setTransferWaiter([&](HttpTransfer& transfer) {
        return test::advanceUntilDone(transfer, [&] {
            return c.halfWay ? output_.content.empty() : service_.requestsFor(c.path).empty();
        });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run(c.call), TransferCancelledError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(messageOf(c.call), "");
    // Even the half that arrived is removed from the sink.
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
    // The cancelled step's request is the last one made.
    EXPECT_EQ(service_.requests().back().path(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CancelledRequestTest,
    ::testing::Values(CancelCase{"InitializeSession", Stub::kInitializePath, Call::SendFile, false},
                      CancelCase{"UploadFile", Stub::kUploadPath, Call::SendFile, false},
                      CancelCase{"ValidateUploadedFile", Stub::kValidatePath, Call::SendFile, false},
                      CancelCase{"ValidateSignedFile", Stub::kValidateSignedPath, Call::ReceiveFile, false},
                      CancelCase{"GetFileAddress", Stub::kAddressPath, Call::ReceiveFile, false},
                      CancelCase{"DownloadFile", Stub::kDownloadPath, Call::ReceiveFile, false},
                      CancelCase{"DownloadFileHalfWay", Stub::kDownloadPath, Call::ReceiveFile, true}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// The signed document is its upload plus what signing adds: a download past
// twice the upload and 8 MiB is refused before more than that is written,
// and nothing of it is kept.
struct DownloadSizeCase {
    const char* name;
    // The download's reply, given the limit.
    ScriptedReply (*reply)(std::size_t limit);
    bool accepted;
    // Refused on its declared length, before a byte is written.
    bool refusedAtOnce;

    friend std::ostream& operator<<(std::ostream& out, const DownloadSizeCase& c) { return out << c.name; }
};

class DownloadSizeTest : public ServiceClientTest, public ::testing::WithParamInterface<DownloadSizeCase> {};

// Each case scripts the download against the same limit.
TEST_P(DownloadSizeTest, RefusesADocumentPastTheLimit)
{
    const DownloadSizeCase& c = GetParam();
    // Twice the document's byte size plus 8 << 20 bytes, matching the sum in the refusal message.
    const std::size_t limit = 2 * kDocument.size() + (8 << 20);
    service_.reply(Stub::kDownloadPath, c.reply(limit));

    EXPECT_EQ(run(Call::ReceiveFile), c.accepted);
    EXPECT_EQ(output_.kept, c.accepted);
    // largest is the most the sink ever held, which must never pass the limit.
    EXPECT_LE(output_.largest, limit);
    if (c.accepted) {
        EXPECT_EQ(output_.content.size(), limit);
        return;
    }
    EXPECT_EQ(output_.content.size(), 0u);
    EXPECT_EQ(client().ReceiveFileMessage(),
              "Pobieranie podpisanego pliku nie powiodło się!\nPodpisany dokument przekracza dopuszczalny rozmiar " +
                  std::to_string(limit) + " bajtów (dwukrotność rozmiaru wysłanego dokumentu i 8 MiB na podpis).");
    if (c.refusedAtOnce) {
        // A length declared past the limit is refused before anything is written.
        EXPECT_EQ(output_.largest, 0u);
    }
}

// A reply of size bytes of 'x', typed as an octet stream.
ScriptedReply documentOf(std::size_t size)
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/octet-stream"}};
    reply.body.assign(size, 'x');
    return reply;
}

// DeclaringTwoGibibytes sends 1024 bytes but declares 2 GiB. The chunked cases repeat the body in
// chunks: once, ending exactly at the limit, and 4096 times 64 KiB with no declared end, so the
// client must count bytes and stop by itself.
INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadSizeTest,
    ::testing::Values(
        DownloadSizeCase{"ExactlyTheLimit", [](std::size_t limit) { return documentOf(limit); }, true, false},
        DownloadSizeCase{"OneByteMore", [](std::size_t limit) { return documentOf(limit + 1); }, false, true},
        DownloadSizeCase{"DeclaringTwoGibibytes",
                         [](std::size_t) {
                             ScriptedReply reply = documentOf(1024);
                             reply.declaredLength = std::uint64_t{2} << 30;
                             return reply;
                         },
                         false, true},
        DownloadSizeCase{"ChunkedUpToTheLimit",
                         [](std::size_t limit) {
                             ScriptedReply reply = documentOf(limit);
                             reply.chunkedRepeats = 1;
                             return reply;
                         },
                         true, false},
        DownloadSizeCase{"ChunkedWithoutEnd",
                         [](std::size_t) {
                             // At most 256 MiB, should the client never stop.
                             ScriptedReply reply = documentOf(64 << 10);
                             reply.chunkedRepeats = 4096;
                             return reply;
                         },
                         false, false}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(ServiceClientTest, ABrokenDownloadLeavesTheOutputEmptyAndNotKept)
{
    ScriptedReply broken;
    broken.body = "<Faktura>pocz";
    // The body ends short of what the reply promises, so the transfer fails and what came is
    // dropped.
    broken.truncateBody = true;
    service_.reply(Stub::kDownloadPath, broken);
    EXPECT_THROW(run(Call::ReceiveFile), HttpError);
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
    EXPECT_EQ(client().ReceiveFileMessage(), "");
}

// The output has the last word on whether the download is a whole
// document: it is asked once the transfer has ended well, and a refusal
// leaves nothing of the document behind.
TEST_F(ServiceClientTest, ADownloadTheOutputRefusesAsNotWholeIsNotKept)
{
    // The sink refuses with this text, which the client raises as an HttpError with the same
    // message.
    output_.refusal = "Pobrany podpisany dokument jest niekompletny.";
    try {
        run(Call::ReceiveFile);
        ADD_FAILURE() << "the download was kept";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(), output_.refusal);
    }
    // checked holds what the sink was asked to judge: the whole signed document.
    EXPECT_EQ(output_.checked, Stub::signedDocument());
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
    EXPECT_EQ(client().ReceiveFileMessage(), "");
}

// A reply cut without a TLS close_notify, its body having neither a length
// nor chunks: a step that reads its body fails as on any broken
// connection, before half a JSON reply or half a document is taken for a
// whole one; a step that does not read its body goes on.
struct CutReplyCase {
    const char* name;
    const char* path;
    Call call;
    bool readsBody;

    friend std::ostream& operator<<(std::ostream& out, const CutReplyCase& c) { return out << c.name; }
};

class CutReplyTest : public ServiceClientTest, public ::testing::WithParamInterface<CutReplyCase> {};

TEST_P(CutReplyTest, IsANetworkFailureWhereTheBodyIsRead)
{
    const CutReplyCase& c = GetParam();
    service_.changeReply(c.path, [](ScriptedReply& reply) {
        // Half the body, with neither length nor chunks, ended by closing the connection without
        // close_notify.
        reply.body.resize(reply.body.size() / 2);
        reply.untilClose = true;
        reply.closeNotify = false;
    });
    // The session page and the upload's validation do not read their bodies, so the cut leaves
    // them successful.
    if (!c.readsBody) {
        EXPECT_TRUE(run(c.call)) << messageOf(c.call).value_or("");
        return;
    }
    try {
        run(c.call);
        ADD_FAILURE() << "the cut reply was taken";
    } catch (const HttpError& e) {
        // The message names the host whose reply was cut.
        EXPECT_EQ(e.message(), "Odpowiedź serwera zdalnego 127.0.0.1 urwała się przed końcem: nie podała swojej "
                               "długości, a połączenie zostało zamknięte bez potwierdzenia TLS (close_notify).");
    }
    EXPECT_EQ(messageOf(c.call), "");
    EXPECT_EQ(output_.content, "");
    EXPECT_FALSE(output_.kept);
    // The failure comes at the cut step, with no later request.
    EXPECT_EQ(service_.requests().back().path(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CutReplyTest,
    ::testing::Values(CutReplyCase{"InitializeSession", Stub::kInitializePath, Call::SendFile, false},
                      CutReplyCase{"UploadFile", Stub::kUploadPath, Call::SendFile, true},
                      CutReplyCase{"ValidateUploadedFile", Stub::kValidatePath, Call::SendFile, false},
                      CutReplyCase{"ValidateSignedFile", Stub::kValidateSignedPath, Call::ReceiveFile, true},
                      CutReplyCase{"GetFileAddress", Stub::kAddressPath, Call::ReceiveFile, true},
                      CutReplyCase{"DownloadFile", Stub::kDownloadPath, Call::ReceiveFile, true}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace sidrel::TrustedProfile

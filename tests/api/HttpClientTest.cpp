/*
 * Drives HttpClient against local HTTPS test servers to pin down its transport rules. These cover
 * the server certificate checks and their Polish messages, extra CAs trusted only through
 * SIDREL_CA_FILE, the resolve list, the exact request headers, status and time-out failures,
 * cancelling or driving a transfer through a waiter, HTTPS-only redirects, cookies across
 * redirects, and when a body counts as whole. The Pki is built once per suite and shared. Each
 * fixture writes the CA certificate into its own temporary folder and points SIDREL_CA_FILE at it
 * for the test's lifetime. fetch collects the final body through a bodyFor receiver and returns it
 * with the reply.
 */
#include "base/Error.h"
#include "net/HttpClient.h"
#include "support/HttpsTestServer.h"
#include "support/LocalServerPki.h"
#include "support/ScopedEnvironment.h"
#include "support/SteppedTransferWait.h"
#include "support/TempDir.h"
#include "support/TestPki.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <regex>

namespace sidrel {
namespace {

using test::ReceivedRequest;
using test::ScriptedReply;
using namespace std::chrono_literals;

// A trusted test CA and the server certificates the tests need, made once.
struct Pki {
    // Certificates issued by ca are trusted through SIDREL_CA_FILE; those issued by stranger are
    // not.
    test::TestCa ca{"Sidrel Test CA"};
    test::TestCa stranger{"Unknown CA"};
    test::TestCertificate good = test::issueServerCertificate(ca, {"localhost"}, {"127.0.0.1"});
    test::TestCertificate wrongName = test::issueServerCertificate(ca, {"inny.example"}, {});
    test::TestCertificate unknownCa = test::issueServerCertificate(stranger, {"localhost"}, {"127.0.0.1"});
    // Fails on both name and chain, to show which fault is reported first.
    test::TestCertificate both = test::issueServerCertificate(stranger, {"inny.example"}, {});
    // Valid from 48 hours ago until 24 hours ago, so it has already expired.
    test::TestCertificate expired = test::issueServerCertificate(ca, {"localhost"}, {"127.0.0.1"}, -48h, -24h);
    // Carries only a name that is reached through the resolve list.
    test::TestCertificate testHost = test::issueServerCertificate(ca, {"portal.sidrel.test"}, {});

};

class HttpClientTest : public ::testing::Test {
protected:
    // Certificates are issued once for the whole suite; every test reaches them through pki_.
    static void SetUpTestSuite() { pki_ = std::make_unique<Pki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    // A GET with a fixed user agent and accept value and a 5 s time-out; tests change the fields
    // they need.
    HttpRequest get(const std::string& url) const
    {
        HttpRequest request;
        request.url = url;
        request.userAgent = "Sidrel test";
        request.accept = "*/*";
        request.timeout = 5000ms;
        return request;
    }

    // Sends `request` and gathers the body of the final reply.
    std::pair<HttpReply, std::string> fetch(HttpRequest request, CookieJar* jar = nullptr)
    {
        // bodyFor is asked for a receiver for the final reply, and this one appends each piece.
        // body outlives send, so the captured reference stays valid.
        std::string body;
        request.bodyFor = [&body](const HttpReply&) -> HttpRequest::BodyReceiver {
            return [&body](std::string_view piece) { body.append(piece); };
        };
        HttpClient client;
        HttpReply reply = client.send(request, jar);
        return {std::move(reply), std::move(body)};
    }

    static std::unique_ptr<Pki> pki_;
    test::TempDir folder_;
    // Declared after folder_, and members initialise in declaration order, so the folder exists
    // when the CA file is written and the variable is set. The variable is restored when the
    // fixture ends.
    test::ScopedEnvironment trust_{"SIDREL_CA_FILE", folder_.write("ca.pem", pki_->ca.certificate().certificatePem())};
};

std::unique_ptr<Pki> HttpClientTest::pki_;

// A plain 200 reply with a short text body, used wherever the content does not matter.
ScriptedReply hello()
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "text/plain"}};
    reply.body = "witaj";
    return reply;
}

// Which server certificate is refused, and with which text.
struct CertificateCase {
    const char* name;
    // A pointer to a Pki member, so cases can name a certificate before the suite's Pki exists.
    test::TestCertificate Pki::*certificate;
    const char* host;
    // "" when the certificate passes.
    const char* failure;

    // Prints the case name in gtest failure output.
    friend std::ostream& operator<<(std::ostream& out, const CertificateCase& c) { return out << c.name; }
};

class ServerCertificateTest : public HttpClientTest, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(ServerCertificateTest, RefusesWithTheFirstFaultThatApplies)
{
    const CertificateCase& c = GetParam();
    const test::TestCertificate& certificate = (*pki_).*c.certificate;
    test::HttpsTestServer server(certificate, [](const ReceivedRequest&) { return hello(); });
    const std::string url = server.origin(c.host) + "/";
    // An empty failure text means the connection must succeed, and the reply must carry the server
    // certificate in DER.
    if (std::string(c.failure).empty()) {
        const auto [reply, body] = fetch(get(url));
        EXPECT_EQ(body, "witaj");
        EXPECT_EQ(reply.serverCertificateDer, certificate.certificateDer());
        return;
    }
    try {
        fetch(get(url));
        FAIL() << "the certificate was accepted";
    } catch (const HttpError& e) {
        // The message is a fixed prefix, the host as given, the fault text and then the
        // certificate description.
        EXPECT_EQ(e.message(), std::string("Certyfikat serwera zdalnego ") + c.host + c.failure +
                                   describeCertificate(certificate.x509()));
    }
    // A refused certificate stops the client before any request reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

// The expired certificate and the one from the unknown CA get the same chain message. Each
// instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ServerCertificateTest,
    ::testing::Values(
        CertificateCase{"RightIpAddress", &Pki::good, "127.0.0.1", ""},
        CertificateCase{"RightHostName", &Pki::good, "localhost", ""},
        CertificateCase{"WrongName", &Pki::wrongName, "127.0.0.1", " posiada niezgodną nazwę!\n"},
        CertificateCase{"UnknownCa", &Pki::unknownCa, "127.0.0.1", " posiada błąd w łańcuchu zależności!\n"},
        CertificateCase{"Expired", &Pki::expired, "127.0.0.1", " posiada błąd w łańcuchu zależności!\n"},
        // The name is reported before the chain.
        CertificateCase{"WrongNameAndUnknownCa", &Pki::both, "127.0.0.1", " posiada niezgodną nazwę!\n"}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(HttpClientTest, CertificateDescriptionNamesEachPartUnderItsLabel)
{
    test::CertificateRequest request;
    request.subject = {{"C", "PL"}, {"O", "Sidrel Tests"}, {"CN", "Żółta Sp. z o.o."}};
    request.keyType = test::KeyType::Ec;
    // The serial bytes 0x01 0xAB are shown as the upper-case hex 01AB.
    request.serial = std::vector<unsigned char>{0x01, 0xAB};
    const auto certificate = pki_->ca.issue(request);

    const std::string description = describeCertificate(certificate.x509());
    // The validity dates vary from run to run, so they are matched by a date-and-time pattern.
    const std::string date = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    // The subject is printed CN, O, C, the reverse of the order it was given in.
    EXPECT_TRUE(std::regex_match(description,
                                 std::regex("Podmiot: CN=Żółta Sp\\. z o\\.o\\., O=Sidrel Tests, C=PL\n"
                                            "Wystawca: CN=Sidrel Test CA, O=Sidrel Tests, C=PL\n"
                                            "Numer seryjny: 01AB\n"
                                            "Ważny od: " + date + "\nWażny do: " + date + "\n"
                                            "Odcisk palca: " + certificate.thumbprint())))
        << description;
}

TEST_F(HttpClientTest, TrustsTheExtraCasOnlyThroughTheEnvironment)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return hello(); });
    {
        // With SIDREL_CA_FILE unset, or naming a missing file, the test CA is not trusted. Once
        // the fixture's value is back, the same request passes.
        test::ScopedEnvironment noExtraCas("SIDREL_CA_FILE", std::nullopt);
        EXPECT_THROW(fetch(get(server.origin() + "/")), HttpError);
    }
    {
        test::ScopedEnvironment missingFile("SIDREL_CA_FILE", (folder_ / "brak.pem").string());
        EXPECT_THROW(fetch(get(server.origin() + "/")), HttpError);
    }
    EXPECT_EQ(fetch(get(server.origin() + "/")).second, "witaj");
}

TEST_F(HttpClientTest, AHostOfTheResolveListIsReachedAtItsAddress)
{
    test::HttpsTestServer server(pki_->testHost, [](const ReceivedRequest&) { return hello(); });
    HttpRequest request = get(server.origin("portal.sidrel.test") + "/");
    // The host:port:address entry sends the connection to 127.0.0.1. The URL, the certificate name
    // check and the Host header keep the test host name.
    request.resolve = {"portal.sidrel.test:" + std::to_string(server.port()) + ":127.0.0.1"};
    const auto [reply, body] = fetch(request);
    EXPECT_EQ(body, "witaj");
    EXPECT_EQ(reply.serverCertificateDer, pki_->testHost.certificateDer());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Host"), "portal.sidrel.test:" + std::to_string(server.port()));
}

TEST_F(HttpClientTest, ARedirectNotFollowedIsTheReply)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) {
        return ScriptedReply::redirect(302, "/indziej");
    });
    HttpRequest request = get(server.origin() + "/");
    // With redirects off, the 302 comes back as the reply, and nothing more is requested.
    request.followRedirects = false;
    const auto [reply, body] = fetch(request);
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/indziej");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClientTest, SendsExactlyTheRequestHeaders)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return hello(); });
    HttpRequest request = get(server.origin() + "/a/b?x=1&y=%C5%BC");
    request.accept = "application/json";
    request.referer = "https://example.gov.pl/strona?q=1";
    const auto [reply, body] = fetch(request);

    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest received = server.requests().front();
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.target, "/a/b?x=1&y=%C5%BC");
    EXPECT_EQ(received.version, "HTTP/1.1");
    // Only these five headers go out, so nothing else is added to a GET sent without a jar.
    EXPECT_THAT(received.headerNames(),
                ::testing::UnorderedElementsAre("host", "user-agent", "accept", "referer", "connection"));
    EXPECT_EQ(received.header("User-Agent"), "Sidrel test");
    EXPECT_EQ(received.header("Accept"), "application/json");
    EXPECT_EQ(received.header("Referer"), "https://example.gov.pl/strona?q=1");
    EXPECT_EQ(received.header("Connection"), "close");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.reasonPhrase, "OK");
    // Header lookup on the reply ignores case.
    EXPECT_EQ(reply.header("content-type"), "text/plain");
    EXPECT_EQ(body, "witaj");
}

TEST_F(HttpClientTest, StatusOf400OrMoreIsANetworkFailureWithoutReadingTheBody)
{
    // Every status tried from 400 up throws an HttpError carrying the status and the reason
    // phrase. bodyFor is never asked, so the error body is not read.
    for (const int status : {400, 404, 500, 503}) {
        test::HttpsTestServer server(pki_->good, [status](const ReceivedRequest&) {
            ScriptedReply reply = ScriptedReply::withStatus(status, "Zle");
            reply.body = "treść błędu";
            return reply;
        });
        HttpRequest request = get(server.origin() + "/");
        bool bodyAsked = false;
        request.bodyFor = [&](const HttpReply&) -> HttpRequest::BodyReceiver {
            bodyAsked = true;
            return {};
        };
        try {
            HttpClient().send(request, nullptr);
            ADD_FAILURE() << status << " was accepted";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_EQ(e.message(), "Serwer zdalny zwrócił błąd: (" + std::to_string(status) + ") Zle.");
        }
        EXPECT_FALSE(bodyAsked);
    }
}

TEST_F(HttpClientTest, NoServerIsANetworkFailure)
{
    std::uint16_t port;
    {
        // Once the server is destroyed its port is closed, so the connection fails with HttpError.
        test::HttpsTestServer gone(pki_->good, [](const ReceivedRequest&) { return hello(); });
        port = gone.port();
    }
    EXPECT_THROW(fetch(get("https://127.0.0.1:" + std::to_string(port) + "/")), HttpError);
}

TEST_F(HttpClientTest, TimeOutCoversTheWaitForTheReplyHeaders)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) {
        ScriptedReply reply = hello();
        // Headers delayed 5 s against a 300 ms time-out show that the time-out bounds the wait for
        // them.
        reply.delayBeforeHeaders = 5s;
        return reply;
    });
    HttpRequest request = get(server.origin() + "/");
    request.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(fetch(request), HttpError);
    // Well before the server would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(HttpClientTest, TimeOutCoversTheUpload)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return hello(); });
    // The server holds off reading the request body, so the upload stalls once the socket buffers
    // are full.
    server.setDelayBeforeBody(5s);
    // Larger than what the socket buffers take while the server does not read.
    const std::string document(64 << 20, 'x');
    HttpRequest request = get(server.origin() + "/");
    request.method = "POST";
    request.body = document;
    request.contentType = "application/octet-stream";
    request.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(fetch(request), HttpError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(HttpClientTest, AServerThatHangsUpDuringTheUploadIsANetworkFailure)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return ScriptedReply::withStatus(413); });
    // The server answers 413 and stops taking the body at a cut-off of 1000.
    server.setBodyCutOff(1000);
    const std::string document(64 << 20, 'x');
    HttpRequest request = get(server.origin() + "/");
    request.method = "POST";
    request.body = document;
    request.contentType = "application/octet-stream";
    // Whether the refusal or the broken connection comes first, the process lives on: no SIGPIPE.
    EXPECT_THROW(fetch(request), HttpError);
}

// A reply whose body comes in `pieces` with `pause` between them.
ScriptedReply slowBody(int pieces, std::chrono::milliseconds pause)
{
    // 8000 bytes, 4000 'a' then 4000 'b', so a lost or reordered piece shows in the comparison.
    ScriptedReply reply = hello();
    reply.body = std::string(4000, 'a') + std::string(4000, 'b');
    reply.bodyPieces = pieces;
    reply.pauseBetweenPieces = pause;
    return reply;
}

TEST_F(HttpClientTest, ABodySlowerThanTheTimeOutStillArrivesWhole)
{
    // Generous for a loaded machine: the headers must come within the
    // time-out, the body takes longer than it.
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return slowBody(4, 800ms); });
    HttpRequest request = get(server.origin() + "/");
    request.timeout = 2000ms;
    EXPECT_EQ(fetch(request).second, std::string(4000, 'a') + std::string(4000, 'b'));
}

// A waiter that drives the transfer from its own loop can cancel it
// wherever the server keeps it waiting, and the request ends at once.
TEST_F(HttpClientTest, TheWaiterCanCancelARequestWhereverItWaits)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds beforeHeaders;
        std::chrono::milliseconds beforeBody;
        // The server does not read the request body.
        bool stalledUpload;
    };
    // Larger than what the socket buffers take while the server does not read.
    const std::string document(64 << 20, 'x');
    // Each case stalls the transfer in a different place for 60 s: before the headers, after them,
    // or while the server does not read the upload.
    for (const Case& c : {Case{"BeforeTheHeaders", 60s, 0ms, false}, Case{"AfterTheHeaders", 0ms, 60s, false},
                          Case{"DuringTheUpload", 0ms, 0ms, true}}) {
        test::HttpsTestServer server(pki_->good, [c](const ReceivedRequest&) {
            ScriptedReply reply = hello();
            reply.delayBeforeHeaders = c.beforeHeaders;
            reply.delayBeforeBody = c.beforeBody;
            return reply;
        });
        HttpRequest request = get(server.origin() + "/");
        if (c.stalledUpload) {
            server.setDelayBeforeBody(60s);
            request.method = "POST";
            request.body = document;
            request.contentType = "application/octet-stream";
        }
        // Only the waiter ends the wait.
        request.timeout = std::chrono::milliseconds(-1);
        int turns = 0;
        // The waiter advances the transfer until advanceUntilDone's predicate turns false, on its
        // 25th call. The client then throws TransferCancelledError.
        request.waitFor = [&turns](HttpTransfer& transfer) {
            return test::advanceUntilDone(transfer, [&turns] { return ++turns < 25; });
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(fetch(request), TransferCancelledError) << c.name;
        // Exactly 25 calls show that the transfer ran until the waiter stopped it.
        EXPECT_EQ(turns, 25) << c.name;
        // Long before the server would have gone on.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << c.name;
    }
}

// What a waiter that lets the transfer go on gets: the reply, whether it
// drove the transfer to its end or left the rest to the client.
TEST_F(HttpClientTest, AWaiterThatLetsTheRequestGoOnGetsTheReply)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) { return slowBody(2, 300ms); });
    for (const bool drives : {true, false}) {
        HttpRequest request = get(server.origin() + "/");
        int waits = 0;
        bool ended = false;
        // waitFor is called once per request, and returning true lets the request go on. A driving
        // waiter runs the transfer to its end, where advance returns false; otherwise the client
        // finishes it.
        request.waitFor = [&](HttpTransfer& transfer) {
            ++waits;
            if (!drives)
                return true;
            test::advanceUntilDone(transfer);
            ended = !transfer.advance();
            return true;
        };
        EXPECT_EQ(fetch(request).second, std::string(4000, 'a') + std::string(4000, 'b')) << drives;
        EXPECT_EQ(waits, 1) << drives;
        EXPECT_EQ(ended, drives) << drives;
    }
}

// A transfer that a waiter drives fails as one the client waits on itself:
// the same failure, with the same text, once the waiter has returned; a
// server that stalls times out while the waiter keeps advancing.
TEST_F(HttpClientTest, ADrivenTransferFailsAsABlockingOneDoes)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        // The text of the failure; none: whatever the blocking client says.
        const char* failure;
    };
    // Three ways a reply fails: headers that never come, a body that stalls after its first piece,
    // and a body cut short.
    ScriptedReply noHeaders = hello();
    noHeaders.delayBeforeHeaders = 60s;
    ScriptedReply stalledBody = slowBody(2, 60s);
    ScriptedReply truncated = hello();
    truncated.truncateBody = true;
    for (const Case& c : {Case{"NoHeaders", noHeaders, "Upłynął limit czasu operacji (127.0.0.1)."},
                          Case{"BodyStops", stalledBody,
                               "Upłynął limit czasu operacji (127.0.0.1): odpowiedź przestała napływać."},
                          Case{"BodyCutShort", truncated, nullptr}}) {
        test::HttpsTestServer server(pki_->good, [&c](const ReceivedRequest&) { return c.reply; });
        std::vector<std::string> failures;
        for (const bool driven : {false, true}) {
            HttpRequest request = get(server.origin() + "/");
            // Long enough for the headers on a loaded machine.
            request.timeout = 2000ms;
            if (driven)
                request.waitFor = [](HttpTransfer& transfer) { return test::advanceUntilDone(transfer); };
            try {
                fetch(request);
                failures.emplace_back("(none)");
            } catch (const HttpError& e) {
                failures.push_back(e.message());
            }
        }
        // Index 0 holds the blocking run and 1 the driven one, and both must fail with the same
        // text.
        EXPECT_EQ(failures[1], failures[0]) << c.name;
        // Where a case gives no text, this comparison always holds, and only the match with the
        // blocking run counts.
        EXPECT_EQ(failures[0], c.failure ? c.failure : failures[0]) << c.name;
        EXPECT_NE(failures[0], "(none)") << c.name;
    }
}

// A reply that stops coming fails once no byte arrived for the time-out,
// wherever it stops; its headers came in time.
TEST_F(HttpClientTest, AReplyThatStopsComingFailsAfterTheTimeOutWithoutAByte)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds beforeBody;
        std::chrono::milliseconds betweenPieces;
    };
    // Both cases stall 60 s after the headers, either before the body or after its first 4000
    // bytes. With 2000 ms the request must fail long before that.
    for (const Case& c : {Case{"AfterTheHeaders", 60s, 0ms}, Case{"HalfWayThroughTheBody", 0ms, 60s}}) {
        test::HttpsTestServer server(pki_->good, [c](const ReceivedRequest&) {
            ScriptedReply reply = hello();
            reply.body = std::string(8000, 'a');
            reply.bodyPieces = 2;
            reply.delayBeforeBody = c.beforeBody;
            reply.pauseBetweenPieces = c.betweenPieces;
            return reply;
        });
        HttpRequest request = get(server.origin() + "/");
        // Long enough for the headers on a loaded machine.
        request.timeout = 2000ms;
        const auto start = std::chrono::steady_clock::now();
        try {
            fetch(request);
            ADD_FAILURE() << c.name << ": the reply was taken as whole";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.message(), "Upłynął limit czasu operacji (127.0.0.1): odpowiedź przestała napływać.")
                << c.name;
        }
        // Long before the server would have gone on.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.name;
    }
}

// The client speaks HTTPS only: an address of any other scheme, given or
// reached by a redirect, is refused before anything goes to it, so neither
// the request body nor a cookie leaves unencrypted.
struct SchemeCase {
    const char* name;
    // 0: the address is the request's own; else the status redirecting to it.
    int redirect;
    // "{plain}" stands for the origin of a plain HTTP server.
    const char* address;

    friend std::ostream& operator<<(std::ostream& out, const SchemeCase& c) { return out << c.name; }
};

class SchemeTest : public HttpClientTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(SchemeTest, RefusesEverySchemeButHttps)
{
    const SchemeCase& c = GetParam();
    // A server made without a certificate serves plain HTTP; no request may reach it.
    test::HttpsTestServer plain([](const ReceivedRequest&) { return hello(); });
    // Fills in the placeholder with the plain server's origin, whose port is known only now.
    const std::string address =
        std::regex_replace(c.address, std::regex("\\{plain\\}"), plain.origin());
    test::HttpsTestServer secure(pki_->good, [&](const ReceivedRequest&) {
        return ScriptedReply::redirect(c.redirect, address);
    });
    CookieJar jar;
    jar.add("sesja", "tajna", "127.0.0.1", "/");
    // Without a redirect, the request goes straight to the refused address.
    HttpRequest request = get(c.redirect ? secure.origin() + "/wyslij" : address);
    request.method = "POST";
    request.body = "poufny dokument";
    request.contentType = "text/plain";
    try {
        fetch(request, &jar);
        ADD_FAILURE() << "the request was sent";
    } catch (const HttpError& e) {
        EXPECT_THAT(e.message(), ::testing::HasSubstr(address));
        // The error names the refused address and carries the redirect status, or 0 for a direct
        // address.
        EXPECT_EQ(e.status(), c.redirect);
    }
    // With a redirect, only the first HTTPS request was made.
    EXPECT_EQ(secure.requests().size(), c.redirect ? 1u : 0u);
    EXPECT_TRUE(plain.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SchemeTest,
    ::testing::Values(SchemeCase{"PlainHttp", 0, "{plain}/wyslij"},
                      SchemeCase{"TemporaryRedirectToPlainHttp", 307, "{plain}/wyslij"},
                      SchemeCase{"PermanentRedirectToPlainHttp", 308, "{plain}/wyslij"},
                      SchemeCase{"FoundToPlainHttp", 302, "{plain}/wyslij"},
                      SchemeCase{"RedirectToFtp", 302, "ftp://127.0.0.1:21/wyslij"},
                      SchemeCase{"RedirectToAFile", 301, "file:///etc/passwd"}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(HttpClientTest, FollowsRedirectsThroughTheCookieJar)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest& request) {
        if (request.path() == "/start")
            return ScriptedReply::redirect(302, "/dalej?krok=2").header("Set-Cookie", "etap=1; Path=/");
        if (request.path() == "/dalej")
            return ScriptedReply::redirect(301, "https://localhost:" + request.header("Host")->substr(10) + "/koniec")
                .header("Set-Cookie", "drugi=2; Path=/dalej");
        return hello().header("Set-Cookie", "koniec=3");
    });
    CookieJar jar;
    HttpRequest request = get(server.origin() + "/start");
    request.referer = "https://127.0.0.1/strona";
    const auto [reply, body] = fetch(request, &jar);

    EXPECT_EQ(body, "witaj");
    // reply.uri is the address of the final hop.
    EXPECT_EQ(reply.uri->text(), server.origin("localhost") + "/koniec");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
    EXPECT_EQ(requests[1].target, "/dalej?krok=2");
    // The cookie set with the first redirect goes with the second request.
    EXPECT_EQ(requests[1].header("Cookie"), "etap=1");
    // A host-only cookie of 127.0.0.1 does not go to localhost.
    EXPECT_EQ(requests[2].header("Cookie"), std::nullopt);
    // The referer, user agent and Connection header stay the same on every hop.
    for (const auto& received : requests) {
        EXPECT_EQ(received.header("Referer"), "https://127.0.0.1/strona");
        EXPECT_EQ(received.header("User-Agent"), "Sidrel test");
        EXPECT_EQ(received.header("Connection"), "close");
    }
    // All three cookies end up in the jar, including drugi with Path=/dalej and koniec from the
    // last reply.
    EXPECT_EQ(jar.all().size(), 3u);
}

TEST_F(HttpClientTest, RedirectsChangeAPostIntoAGetExceptTemporaryAndPermanentOnes)
{
    // 301, 302 and 303 turn the POST into a GET without a body or Content-Type; 307 and 308 resend
    // it as it was.
    for (const int status : {301, 302, 303, 307, 308}) {
        test::HttpsTestServer server(pki_->good, [status](const ReceivedRequest& request) {
            return request.path() == "/wyslij" ? ScriptedReply::redirect(status, "/wynik") : hello();
        });
        HttpRequest request = get(server.origin() + "/wyslij");
        request.method = "POST";
        request.body = "dane";
        request.contentType = "text/plain";
        fetch(request);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        const bool keeps = status == 307 || status == 308;
        EXPECT_EQ(requests[1].method, keeps ? "POST" : "GET") << status;
        EXPECT_EQ(requests[1].body, keeps ? "dane" : "") << status;
        EXPECT_EQ(requests[1].header("Content-Type").has_value(), keeps) << status;
    }
}

TEST_F(HttpClientTest, FollowsAtMostTwentyRedirects)
{
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest& request) {
        const int hop = std::stoi(request.path().substr(1));
        // Each /n redirects to /n+1 until 21. From /1 that is 20 redirects and succeeds; from /0
        // it is 21 and fails.
        return hop < 21 ? ScriptedReply::redirect(302, "/" + std::to_string(hop + 1)) : hello();
    });
    EXPECT_EQ(fetch(get(server.origin() + "/1")).second, "witaj");
    EXPECT_THROW(fetch(get(server.origin() + "/0")), HttpError);
}

// How a reply shows where its body ends, and what the client makes of it.
// A body read until the connection ends is whole only when the server
// ended the connection with a TLS close_notify: a cut line, or a server
// that crashed, ends it the same way without one.
struct BodyEndCase {
    const char* name;
    // Called to build the reply each time the server answers.
    ScriptedReply (*reply)();
    // What the client hands over; absent: the request fails.
    std::optional<std::string> body;
    // The failure's text, where the client words it itself.
    const char* failure = nullptr;

    friend std::ostream& operator<<(std::ostream& out, const BodyEndCase& c) { return out << c.name; }
};

// 10 + 80 + 11 = 101 bytes, so a body cut to a declared length of 10 shows in the comparison.
const std::string kDocumentBody = "<Dokument>" + std::string(80, 'z') + "</Dokument>";

ScriptedReply documentReply()
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/octet-stream"}};
    reply.body = kDocumentBody;
    return reply;
}

// The failure text for a body without a declared length whose connection ends without
// close_notify.
constexpr const char* kCutReply =
    "Odpowiedź serwera zdalnego 127.0.0.1 urwała się przed końcem: nie podała swojej długości, "
    "a połączenie zostało zamknięte bez potwierdzenia TLS (close_notify).";

class BodyEndTest : public HttpClientTest, public ::testing::WithParamInterface<BodyEndCase> {};

TEST_P(BodyEndTest, ABodyIsWholeOnlyWhereItsEndIsShown)
{
    const BodyEndCase& c = GetParam();
    test::HttpsTestServer server(pki_->good, [&c](const ReceivedRequest&) { return c.reply(); });
    try {
        const std::string body = fetch(get(server.origin() + "/dokument")).second;
        // Comparing the optional with the body fails when the case expected a failure.
        EXPECT_EQ(c.body, body) << "the body was taken as whole";
    } catch (const HttpError& e) {
        // A case with a body expects success, so any throw is a failure, and its message is
        // printed.
        EXPECT_FALSE(c.body) << e.message();
        if (c.failure) {
            EXPECT_EQ(e.message(), c.failure);
        }
    }
}

// Where a length or the chunked coding shows the end, a missing close_notify does not matter. Only
// a body read until close needs it.
INSTANTIATE_TEST_SUITE_P(
    Replies, BodyEndTest,
    ::testing::Values(
        BodyEndCase{"LengthMet", [] { return documentReply(); }, kDocumentBody},
        BodyEndCase{"LengthMetWithoutCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.closeNotify = false;
                        return reply;
                    },
                    kDocumentBody},
        BodyEndCase{"LengthShort",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.truncateBody = true;
                        return reply;
                    },
                    std::nullopt},
        BodyEndCase{"LengthShortWithoutCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.truncateBody = true;
                        reply.closeNotify = false;
                        return reply;
                    },
                    std::nullopt},
        // The bytes past the declared length are no part of the body.
        BodyEndCase{"LengthExceeded",
                    [] {
                        ScriptedReply reply = documentReply();
                        // 101 bytes are sent with a declared length of 10, and the client keeps
                        // the first 10.
                        reply.declaredLength = 10;
                        return reply;
                    },
                    kDocumentBody.substr(0, 10)},
        BodyEndCase{"Chunked",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.chunkedRepeats = 1;
                        return reply;
                    },
                    kDocumentBody},
        BodyEndCase{"ChunkedWithoutCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.chunkedRepeats = 1;
                        reply.closeNotify = false;
                        return reply;
                    },
                    kDocumentBody},
        // The chunked coding overrides a Content-Length.
        BodyEndCase{"ChunkedWithALength",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.chunkedRepeats = 1;
                        reply.header("Content-Length", "10");
                        return reply;
                    },
                    kDocumentBody},
        // A close_notify in the middle of a chunked body ends it unfinished.
        BodyEndCase{"ChunkedWithoutLastChunk",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.chunkedRepeats = 1;
                        reply.withoutLastChunk = true;
                        return reply;
                    },
                    std::nullopt},
        BodyEndCase{"ChunkedWithoutLastChunkNorCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.chunkedRepeats = 1;
                        reply.withoutLastChunk = true;
                        reply.closeNotify = false;
                        return reply;
                    },
                    std::nullopt},
        BodyEndCase{"UntilCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.untilClose = true;
                        return reply;
                    },
                    kDocumentBody},
        BodyEndCase{"UntilCloseWithoutCloseNotify",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.untilClose = true;
                        reply.closeNotify = false;
                        return reply;
                    },
                    std::nullopt, kCutReply},
        // A length too large to read is no length: the body runs until close.
        BodyEndCase{"UntilCloseWithAnOverflowingLength",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.untilClose = true;
                        reply.closeNotify = false;
                        reply.header("Content-Length", "99999999999999999999999");
                        return reply;
                    },
                    std::nullopt, kCutReply},
        // A Content-Length does not count beside a transfer coding other than chunked.
        BodyEndCase{"UntilCloseWithALengthBesideAnotherCoding",
                    [] {
                        ScriptedReply reply = documentReply();
                        reply.closeNotify = false;
                        reply.header("Transfer-Encoding", "identity");
                        return reply;
                    },
                    std::nullopt, kCutReply}),
    [](const auto& parameter) { return std::string(parameter.param.name); });

// A reply whose body is not read needs no proof of its end, whatever its
// connection's end.
TEST_F(HttpClientTest, AReplyWithoutABodyToReadNeedsNoProofOfItsEnd)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool followRedirects;
        long status;
    };
    // A redirect whose body runs until close and ends without close_notify would fail if read as a
    // body, yet it is never read.
    ScriptedReply cutRedirect = ScriptedReply::redirect(302, "/koniec");
    cutRedirect.body = kDocumentBody;
    cutRedirect.untilClose = true;
    cutRedirect.closeNotify = false;
    ScriptedReply noContent = ScriptedReply::withStatus(204);
    noContent.closeNotify = false;
    ScriptedReply notModified = ScriptedReply::withStatus(304);
    notModified.closeNotify = false;
    // 204 and 304 carry no body, and a followed redirect's body is dropped in favour of the next
    // hop.
    for (const Case& c : {Case{"RedirectNotFollowed", cutRedirect, false, 302},
                          Case{"RedirectFollowed", cutRedirect, true, 200},
                          Case{"NoContent", noContent, true, 204}, Case{"NotModified", notModified, true, 304}}) {
        test::HttpsTestServer server(pki_->good, [&c](const ReceivedRequest& request) {
            return request.path() == "/koniec" ? hello() : c.reply;
        });
        HttpRequest request = get(server.origin() + "/");
        request.followRedirects = c.followRedirects;
        try {
            EXPECT_EQ(fetch(request).first.status, c.status) << c.name;
        } catch (const HttpError& e) {
            ADD_FAILURE() << c.name << ": " << e.message();
        }
    }
}

TEST_F(HttpClientTest, AFinalRedirectStatusWithoutLocationIsTheReply)
{
    // A 302 without Location cannot be followed, so it comes back as the reply with its reason
    // phrase.
    test::HttpsTestServer server(pki_->good, [](const ReceivedRequest&) {
        return ScriptedReply::withStatus(302, "Gdzies indziej");
    });
    const auto [reply, body] = fetch(get(server.origin() + "/"));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.reasonPhrase, "Gdzies indziej");
}

}  // namespace
}  // namespace sidrel

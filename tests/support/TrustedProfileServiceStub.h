#pragma once

#include "support/HttpsTestServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace sidrel::test {

// A stand-in for the Trusted Profile service on 127.0.0.1. Out of the box
// it answers the six requests of a signing with success: the start page,
// an accepted upload, a checked document (204), one good signature, the
// address of the signed document on the same server, and the document.
// A test replaces the reply for any path and reads what the server got.
class TrustedProfileServiceStub {
public:
    static constexpr const char* kInitializePath =
        "/praca-i-biznes/podpisz-dokument-elektronicznie-wykorzystaj-podpis-zaufany/usluga-online/signer/upload";
    static constexpr const char* kUploadPath = "/nforms/rest/signer/file";
    static constexpr const char* kValidatePath = "/nforms/rest/signer/file/validateDocument";
    static constexpr const char* kValidateSignedPath = "/nforms/rest/signer/file/validateSignedDocument";
    static constexpr const char* kAddressPath = "/nforms/rest/signer/file/random";
    static constexpr const char* kDownloadPath = "/nforms/signer/file/podpisany.xml";

    explicit TrustedProfileServiceStub(const TestCertificate& certificate);

    // Every later request for `path` gets this reply.
    void reply(const std::string& path, ScriptedReply reply);
    void reply(const std::string& path, HttpsTestServer::Handler handler);
    // Every later reply for `path` is the one it would have been, changed by `change`.
    void changeReply(const std::string& path, std::function<void(ScriptedReply&)> change);

    std::string origin() const { return server_.origin(); }
    HttpsTestServer& server() noexcept { return server_; }
    std::vector<ReceivedRequest> requests() const { return server_.requests(); }

    // What the default download serves.
    static std::string signedDocument();

private:
    ScriptedReply answer(const ReceivedRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, HttpsTestServer::Handler> handlers_;
    HttpsTestServer server_;
};

}  // namespace sidrel::test

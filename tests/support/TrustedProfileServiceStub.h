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

    // The portal's pages, at the paths the browser dialog knows them by.
    static constexpr const char* kSelectFilePagePath = "/nforms/signer/signDocument";
    static constexpr const char* kLoginPagePath = "/dt/login/login";
    static constexpr const char* kPreviewPagePath = "/pz/pages/documentPreview";
    static constexpr const char* kSuccessPagePath = "/nforms/pages/pz/sign/success";
    static constexpr const char* kDownloadPagePath = "/uslugi/signer/download";
    // The cookie of the service session that the start page opens, and the
    // one the success page sets (HttpOnly, so that only the browser's
    // cookie store shows it), as "name=value". The values are unlike
    // anything else, so that a search for them finds only the cookies.
    static constexpr const char* kSessionCookie = "JSESSIONID=sesja-7c3e91f0a25d";
    static constexpr const char* kPortalCookie = "podpisano=tak-5b08d2e6f41c";

    explicit TrustedProfileServiceStub(const TestCertificate& certificate);

    // Adds the portal to the service, on the same origin: the start page
    // opens the session cookie, and select file, login, preview, success
    // and download pages follow each other by themselves.
    void addPortal();
    // A portal page titled `title` that moves on to `next` (an address or
    // a path) once it has loaded; with no `next` it stays. `body` goes
    // into the page's body.
    static ScriptedReply portalPage(const std::string& title, const std::string& next = {},
                                    const std::string& body = {});

    // Every later request for `path` gets this reply.
    void reply(const std::string& path, ScriptedReply reply);
    void reply(const std::string& path, HttpsTestServer::Handler handler);
    // Every later reply for `path` is the one it would have been, changed by `change`.
    void changeReply(const std::string& path, std::function<void(ScriptedReply&)> change);

    std::string origin() const { return server_.origin(); }
    HttpsTestServer& server() noexcept { return server_; }
    std::vector<ReceivedRequest> requests() const { return server_.requests(); }
    // The requests received for `path` so far.
    std::vector<ReceivedRequest> requestsFor(const std::string& path) const;

    // What the default download serves.
    static std::string signedDocument();

private:
    ScriptedReply answer(const ReceivedRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, HttpsTestServer::Handler> handlers_;
    HttpsTestServer server_;
};

}  // namespace sidrel::test

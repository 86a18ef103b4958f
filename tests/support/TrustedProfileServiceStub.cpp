/*
 * Fakes the service over an HttpsTestServer whose every request goes to `answer`, which looks up a
 * handler by path in a mutex-guarded map. The constructor registers successful default replies,
 * and `addPortal` adds chained HTML pages. A test can replace a handler with `reply` or wrap it
 * with `changeReply`, then inspect the requests the server recorded.
 */
#include "support/TrustedProfileServiceStub.h"

namespace sidrel::test {

TrustedProfileServiceStub::TrustedProfileServiceStub(const TestCertificate& certificate)
    : server_(certificate, [this](const ReceivedRequest& request) { return answer(request); })
{
    ScriptedReply page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = "<html><body>Podpisz dokument</body></html>";
    reply(kInitializePath, page);
    reply(kUploadPath, ScriptedReply::json(R"({"status":"OK"})"));
    reply(kValidatePath, ScriptedReply::withStatus(204));
    reply(kValidateSignedPath, ScriptedReply::json(
                                   R"([{"PESEL":"44051401359","FirstName":"JAN","LastName":"KOWALSKI",)"
                                   R"("SignatureDate":"2026-12-16 12:00:00","InvalidSignatureType":false,)"
                                   R"("SignatureType":"Podpis zaufany","VeryficationResult":"Podpis prawidłowy",)"
                                   R"("Valid":true,"PZ":true,"NotRecognized":false,"SignerDocumentType":false,)"
                                   R"("PadesSign":false}])"));
    // A handler rather than a fixed reply, so the JSON gives the download path as an absolute
    // address on this server's origin.
    reply(kAddressPath, [this](const ReceivedRequest&) {
        return ScriptedReply::json(R"({"random":")" + origin() + kDownloadPath + R"("})");
    });
    ScriptedReply document;
    document.headers = {{"Content-Type", "application/octet-stream"}};
    document.body = signedDocument();
    reply(kDownloadPath, document);
}

void TrustedProfileServiceStub::addPortal()
{
    // Replaces the default start page with one that also sets the session cookie.
    ScriptedReply start;
    start.headers = {{"Content-Type", "text/html; charset=utf-8"},
                     {"Set-Cookie", std::string(kSessionCookie) + "; Path=/; Secure; HttpOnly"}};
    start.body = "<html><body>Podpisz dokument</body></html>";
    reply(kInitializePath, start);
    reply(kSelectFilePagePath, portalPage("Wybierz dokument", kLoginPagePath));
    reply(kLoginPagePath, portalPage("Logowanie", kPreviewPagePath));
    reply(kPreviewPagePath, portalPage("Podgląd dokumentu", kSuccessPagePath));
    // Each page refreshes to the next; the success page also sets the portal cookie, and the
    // download page has no next, so the chain stops there.
    reply(kSuccessPagePath, portalPage("Dokument podpisany", kDownloadPagePath)
                                .header("Set-Cookie", std::string(kPortalCookie) + "; Path=/; Secure; HttpOnly"));
    reply(kDownloadPagePath, portalPage("Pobierz dokument"));
}

ScriptedReply TrustedProfileServiceStub::portalPage(const std::string& title, const std::string& next,
                                                    const std::string& body)
{
    ScriptedReply page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    page.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>";
    // The refresh tag, with zero delay, is added only when there is a page to move on to.
    if (!next.empty())
        page.body += "<meta http-equiv=\"refresh\" content=\"0; url=" + next + "\">";
    page.body += "<style>body{font-family:sans-serif;margin:0}"
                 "h1{background:#1b4f9c;color:#fff;margin:0 0 16px;padding:16px 24px;font-size:22px}"
                 "main{padding:0 24px}</style></head><body><h1>" +
                 title + "</h1><main>" + body + "</main></body></html>\n";
    return page;
}

std::vector<ReceivedRequest> TrustedProfileServiceStub::requestsFor(const std::string& path) const
{
    std::vector<ReceivedRequest> found;
    // server_.requests() returns copies, so matching requests can be moved out; they keep the
    // server's order.
    for (ReceivedRequest& request : server_.requests())
        if (request.path() == path)
            found.push_back(std::move(request));
    return found;
}

void TrustedProfileServiceStub::reply(const std::string& path, ScriptedReply reply)
{
    // The reply is captured by value, and each request gets its own copy of it.
    this->reply(path, [reply](const ReceivedRequest&) { return reply; });
}

void TrustedProfileServiceStub::reply(const std::string& path, HttpsTestServer::Handler handler)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier handler for the path.
    handlers_[path] = std::move(handler);
}

void TrustedProfileServiceStub::changeReply(const std::string& path, std::function<void(ScriptedReply&)> change)
{
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range when the path has no handler yet.
    HttpsTestServer::Handler& handler = handlers_.at(path);
    // The old handler moves into the new closure, so repeated changes stack and run in the order
    // they were added.
    handler = [before = std::move(handler), change = std::move(change)](const ReceivedRequest& request) {
        ScriptedReply reply = before(request);
        change(reply);
        return reply;
    };
}

std::string TrustedProfileServiceStub::signedDocument()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Podpisano/></Faktura>\n";
}

ScriptedReply TrustedProfileServiceStub::answer(const ReceivedRequest& request)
{
    // The handler is copied under the lock and called after it is released, so a handler may call
    // reply or changeReply without deadlocking on the non-recursive mutex; unknown paths get 404.
    HttpsTestServer::Handler handler;
    {
        std::lock_guard lock(mutex_);
        const auto found = handlers_.find(request.path());
        if (found == handlers_.end())
            return ScriptedReply::withStatus(404);
        handler = found->second;
    }
    return handler(request);
}

}  // namespace sidrel::test

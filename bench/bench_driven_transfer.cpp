// What driving a transfer from the event loop costs: 32 MiB downloaded and
// uploaded over HTTPS from the local test server, by the client waiting on
// its own (blocking) and by the event-loop waiter of the UI, whose timer
// moves the transfer on every few milliseconds. Prints the throughput of
// each, their ratio, and the longest the waiter held the event loop in one
// move (how long the window's input may wait).
#include "browser/EventLoopTransferWaiter.h"
#include "net/HttpClient.h"
#include "support/HttpsTestServer.h"
#include "support/LocalServerPki.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace sidrel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSize = 32 << 20;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times every move of the transfer it passes on.
class TimedTransfer : public HttpTransfer {
public:
    TimedTransfer(HttpTransfer& transfer, double& longest) : transfer_(transfer), longest_(longest) {}

    bool advance() override
    {
        const auto start = Clock::now();
        const bool running = transfer_.advance();
        longest_ = std::max(longest_, milliseconds(Clock::now() - start));
        return running;
    }

private:
    HttpTransfer& transfer_;
    double& longest_;
};

// One transfer of kSize bytes (down, or up when `upload` is set); its time in milliseconds.
double transfer(const std::string& url, const std::string& payload, bool upload, bool driven, double& longestMove)
{
    HttpRequest request;
    request.url = url;
    request.userAgent = "Sidrel bench";
    request.accept = "*/*";
    std::size_t received = 0;
    if (upload) {
        request.method = "POST";
        request.body = payload;
        request.contentType = "application/octet-stream";
    } else {
        request.bodyFor = [&received](const HttpReply&) -> HttpRequest::BodyReceiver {
            return [&received](std::string_view piece) { received += piece.size(); };
        };
    }
    const ui::EventLoopTransferWaiter waiter([] { return false; });
    if (driven)
        request.waitFor = [&](HttpTransfer& exchange) {
            TimedTransfer timed(exchange, longestMove);
            return waiter(timed);
        };
    HttpClient client;
    const auto start = Clock::now();
    client.send(request, nullptr);
    const double elapsed = milliseconds(Clock::now() - start);
    if (!upload && received != kSize)
        throw std::runtime_error("the download came short");
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    QCoreApplication application(argc, argv);
    const test::LocalServerPki& pki = test::LocalServerPki::shared();
    const test::TempDir folder;
    const test::ScopedEnvironment trust("SIDREL_CA_FILE",
                                        folder.write("ca.pem", pki.ca.certificate().certificatePem()).string());
    const std::string payload(kSize, 'x');
    test::HttpsTestServer server(pki.server, [&payload](const test::ReceivedRequest& request) {
        test::ScriptedReply reply;
        reply.headers = {{"Content-Type", "application/octet-stream"}};
        if (request.method == "GET")
            reply.body = payload;
        return reply;
    });
    const std::string url = server.origin() + "/";

    for (const bool upload : {false, true}) {
        std::vector<double> blocking;
        std::vector<double> driven;
        double longestMove = 0;
        double ignored = 0;
        transfer(url, payload, upload, false, ignored);
        for (int i = 0; i < rounds; ++i) {
            blocking.push_back(transfer(url, payload, upload, false, ignored));
            driven.push_back(transfer(url, payload, upload, true, longestMove));
        }
        const double mebibytes = static_cast<double>(kSize) / (1 << 20);
        const auto interval = static_cast<long long>(ui::EventLoopTransferWaiter::kInterval.count());
        std::printf("%s of %.0f MiB, median of %d: blocking %.0f ms (%.0f MiB/s), driven every %lld ms %.0f ms "
                    "(%.0f MiB/s); ratio %.2f; longest move %.2f ms\n",
                    upload ? "upload" : "download", mebibytes, rounds, median(blocking),
                    mebibytes * 1000 / median(blocking), interval, median(driven), mebibytes * 1000 / median(driven),
                    median(driven) / median(blocking), longestMove);
    }
    return 0;
}

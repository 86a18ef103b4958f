// How soon a waiting request of the Trusted Profile client can be ended,
// and what driving it from a caller's loop costs. The caller's waiter moves
// a request the service stalls on every 5 ms: how long one move holds the
// caller's loop bounds the time from a closed window to the end of the
// transfer (the target is well under a second), and the time from the
// waiter's "stop" to the call's end is the abort itself. Then full signing
// rounds (six HTTPS requests) driven by such a waiter, against the same
// rounds with the client waiting on its own.
#include "base/Error.h"
#include "support/LocalServerPki.h"
#include "support/MemoryDownloadSink.h"
#include "support/ScopedEnvironment.h"
#include "support/SteppedTransferWait.h"
#include "support/TempDir.h"
#include "support/TrustedProfileServiceStub.h"
#include "trustedprofile/ServiceClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sidrel;
using namespace std::chrono_literals;
using Stub = test::TrustedProfileServiceStub;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Signing rounds driven by a waiter that lets every request go on, or
// left to the client; the mean time of a round in milliseconds.
double signingRounds(const std::string& document, int rounds, bool driven)
{
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        test::MemoryDownloadSink output;
        TrustedProfile::ServiceClient client(document, "faktura 1.xml", output);
        if (driven)
            client.setTransferWaiter([](HttpTransfer& transfer) { return test::advanceUntilDone(transfer); });
        if (!client.SendFile() || !client.ReceiveFile() || !output.kept)
            throw std::runtime_error("a signing round failed");
    }
    return milliseconds(Clock::now() - start) / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int kRounds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 20;
    const test::LocalServerPki& pki = test::LocalServerPki::shared();
    const test::TempDir folder;
    const test::ScopedEnvironment trust("SIDREL_CA_FILE",
                                        folder.write("ca.pem", pki.ca.certificate().certificatePem()).string());
    Stub service(pki.server);
    const test::ScopedEnvironment host("SIDREL_TP_SERVICE_HOST", service.origin());
    const std::string document = "<?xml version=\"1.0\"?><Faktura>" + std::string(32 * 1024, 'x') + "</Faktura>";

    // The download stalls after its first byte.
    service.changeReply(Stub::kDownloadPath, [](test::ScriptedReply& reply) {
        reply.bodyPieces = 2;
        reply.pauseBetweenPieces = 60s;
    });
    std::vector<double> moves;
    std::vector<double> aborts;
    for (int i = 0; i < kRounds; ++i) {
        test::MemoryDownloadSink output;
        TrustedProfile::ServiceClient client(document, "faktura 1.xml", output);
        if (!client.SendFile())
            throw std::runtime_error("the upload failed");
        // Fifteen moves once the first byte is in, then stop.
        Clock::time_point stopped{};
        client.setTransferWaiter([&](HttpTransfer& transfer) {
            int calls = 0;
            for (;;) {
                const auto start = Clock::now();
                // The requests before the download go on to their end.
                if (!transfer.advance())
                    return true;
                if (!output.content.empty()) {
                    moves.push_back(milliseconds(Clock::now() - start));
                    if (++calls == 15)
                        break;
                }
                std::this_thread::sleep_for(5ms);
            }
            stopped = Clock::now();
            return false;
        });
        try {
            client.ReceiveFile();
            throw std::runtime_error("the stalled download was not ended");
        } catch (const TransferCancelledError&) {
            aborts.push_back(milliseconds(Clock::now() - stopped));
        }
    }
    std::sort(moves.begin(), moves.end());
    std::printf("stalled download, %d rounds: one move of the transfer takes %.3f ms (median), %.3f ms at most\n",
                kRounds, median(moves), moves.back());
    std::printf("from the waiter's stop to the end of the call: median %.2f ms, max %.2f ms\n", median(aborts),
                *std::max_element(aborts.begin(), aborts.end()));

    Stub plain(pki.server);
    const test::ScopedEnvironment plainHost("SIDREL_TP_SERVICE_HOST", plain.origin());
    signingRounds(document, 5, false);
    const double bare = signingRounds(document, kRounds * 5, false);
    const double driven = signingRounds(document, kRounds * 5, true);
    std::printf("signing round: %.2f ms with the client waiting, %.2f ms driven every 5 ms; ratio %.2f\n", bare, driven,
                driven / bare);
    return 0;
}

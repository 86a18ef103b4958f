// How soon a waiting request of the Trusted Profile client can be ended,
// and what keeping a caller's window alive costs. A request the service
// stalls runs the wait hook between polls: the gaps between its calls bound
// the time from a closed window to the end of the transfer (the target is
// well under a second); the time from the hook's "stop" to the call's end
// is the abort itself. Then full signing rounds (six HTTPS requests) with a
// hook that lets everything go on, against the same rounds without one.
#include "base/Error.h"
#include "support/LocalServerPki.h"
#include "support/MemoryDownloadSink.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TrustedProfileServiceStub.h"
#include "trustedprofile/ServiceClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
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

// Signing rounds with or without a hook that lets every request go on; the
// mean time of a round in milliseconds.
double signingRounds(const std::string& document, int rounds, bool withHook)
{
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        test::MemoryDownloadSink output;
        TrustedProfile::ServiceClient client(document, "faktura 1.xml", output);
        if (withHook)
            client.setWhileWaiting([] { return true; });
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
    std::vector<double> gaps;
    std::vector<double> aborts;
    for (int i = 0; i < kRounds; ++i) {
        test::MemoryDownloadSink output;
        TrustedProfile::ServiceClient client(document, "faktura 1.xml", output);
        if (!client.SendFile())
            throw std::runtime_error("the upload failed");
        // Fifteen gaps once the first byte is in, then stop.
        std::optional<Clock::time_point> last;
        Clock::time_point stopped{};
        int calls = 0;
        client.setWhileWaiting([&] {
            const auto now = Clock::now();
            if (output.content.empty())
                return true;
            if (last)
                gaps.push_back(milliseconds(now - *last));
            last = now;
            if (++calls <= 15)
                return true;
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
    std::sort(gaps.begin(), gaps.end());
    std::printf("stalled download, %d rounds: hook called every %.1f ms (median), %.1f ms at most; slice %lld ms\n",
                kRounds, median(gaps), gaps.back(), static_cast<long long>(HttpRequest::kWaitSlice.count()));
    std::printf("from the hook's stop to the end of the call: median %.2f ms, max %.2f ms\n", median(aborts),
                *std::max_element(aborts.begin(), aborts.end()));

    Stub plain(pki.server);
    const test::ScopedEnvironment plainHost("SIDREL_TP_SERVICE_HOST", plain.origin());
    signingRounds(document, 5, false);
    const double bare = signingRounds(document, kRounds * 5, false);
    const double hooked = signingRounds(document, kRounds * 5, true);
    std::printf("signing round: %.2f ms without a hook, %.2f ms with one; ratio %.2f\n", bare, hooked, hooked / bare);
    return 0;
}

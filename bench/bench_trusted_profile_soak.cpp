// Soak run of the Trusted Profile service client: 200 signing rounds
// (SendFile and ReceiveFile, six HTTPS requests) against the local service
// stub. Prints the time per round, the ratio to the same six requests made
// with bare libcurl, and whether open descriptors or resident memory grew.
#include "net/CurlHandles.h"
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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sidrel;
using Stub = test::TrustedProfileServiceStub;
using Clock = std::chrono::steady_clock;

// Runs before the descriptor and memory baselines are read, so whatever the first rounds set up
// once and then keep counts in "before" and not as growth.
constexpr int kWarmUpRounds = 50;

// Counts the entries of /proc/self/fd, so this works only where procfs exists. The iterator's own
// open directory is counted the same way in both readings and cancels out in the comparison.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The value after the "VmRSS:" label is in kilobytes; std::stol skips the leading blanks and stops
// at " kB". Returns -1 when the file cannot be read or has no such line.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A fresh client and sink for each round, so everything the client holds is released when the call
// returns. A failed step or an output that was not kept throws and ends the run.
void signOnce(const std::string& document)
{
    test::MemoryDownloadSink output;
    TrustedProfile::ServiceClient client(document, "faktura 1.xml", output);
    if (!client.SendFile() || !client.ReceiveFile() || !output.kept)
        throw std::runtime_error("a signing round failed");
}

// libcurl write callback that drops each body chunk. Returning size * count reports the whole
// chunk as taken; a smaller value would make libcurl end the transfer with a write error.
std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// The same six requests with bare libcurl, trusting the test CA alone.
void bareOnce(const std::string& origin, const std::string& caFile, const std::string& document)
{
    // Only the initialize path carries a query string; the other five are the stub's paths as they
    // stand.
    const std::string paths[] = {std::string(Stub::kInitializePath) + "?xFormsAppName=SIGNER&xFormsOrigin=EXTERNAL",
                                 Stub::kUploadPath,       Stub::kValidatePath, Stub::kValidateSignedPath,
                                 Stub::kAddressPath,      Stub::kDownloadPath};
    for (const std::string& path : paths) {
        // A new easy handle for each request, with no share handle, so each request opens its own
        // connection and TLS session.
        curl::Easy easy(curl_easy_init());
        const std::string url = origin + path;
        curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, discard);
        if (path == Stub::kUploadPath) {
            // Only the upload sends a body, as a POST. CURLOPT_POSTFIELDS does not copy the data,
            // so document must outlive curl_easy_perform. The explicit size keeps libcurl from
            // using strlen on the body.
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, document.data());
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(document.size()));
        }
        // Only transport failures throw: without CURLOPT_FAILONERROR, an HTTP error status still
        // returns CURLE_OK.
        if (curl_easy_perform(easy.get()) != CURLE_OK)
            throw std::runtime_error("a bare request failed");
    }
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // 200 rounds unless the command line asks for another number.
    const int kRounds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 200;
    const test::LocalServerPki& pki = test::LocalServerPki::shared();
    const test::TempDir folder;
    const std::string caFile = folder.write("ca.pem", pki.ca.certificate().certificatePem()).string();
    const test::ScopedEnvironment trust("SIDREL_CA_FILE", caFile);
    Stub service(pki.server);
    const test::ScopedEnvironment host("SIDREL_TP_SERVICE_HOST", service.origin());
    const std::string document = "<?xml version=\"1.0\"?><Faktura>" + std::string(32 * 1024, 'x') + "</Faktura>";

    for (int i = 0; i < kWarmUpRounds; ++i)
        signOnce(document);
    // Clears the stub's record of the warm-up requests before the baseline, so that memory does
    // not sit in "before" and then drop away.
    service.server().clearRequests();
    const std::size_t descriptorsBefore = openDescriptors();
    const long residentBefore = residentKilobytes();

    std::vector<double> rounds;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        signOnce(document);
        rounds.push_back(millisecondsSince(start));
        // Clears at i = 49, 99, 149 and 199 with the default 200 rounds, so the last clear comes
        // right before the "after" readings.
        if (i % 50 == 49)
            service.server().clearRequests();  // the stub's own record is not the client's memory
    }
    const std::size_t descriptorsAfter = openDescriptors();
    const long residentAfter = residentKilobytes();

    const auto bareStart = Clock::now();
    // A quarter as many bare rounds, so 50 for the default 200. kRounds is at least 4, so the
    // divisor kRounds / 4 is never zero.
    for (int i = 0; i < kRounds / 4; ++i)
        bareOnce(service.origin(), caFile, document);
    const double bareRound = millisecondsSince(bareStart) / (kRounds / 4);

    // Sorting makes rounds[kRounds / 2] the median (the upper middle one for an even count) and
    // rounds.back() the slowest round.
    std::sort(rounds.begin(), rounds.end());
    double total = 0;
    for (const double round : rounds)
        total += round;
    const double mean = total / kRounds;
    std::printf("rounds: %d (after %d warm-up rounds), 6 HTTPS requests each\n", kRounds, kWarmUpRounds);
    std::printf("time per round: mean %.2f ms, median %.2f ms, max %.2f ms\n", mean, rounds[static_cast<std::size_t>(kRounds / 2)],
                rounds.back());
    std::printf("bare libcurl, same requests: %.2f ms per round; ratio %.2f\n", bareRound, mean / bareRound);
    std::printf("open descriptors: %zu before, %zu after\n", descriptorsBefore, descriptorsAfter);
    std::printf("resident memory: %ld kB before, %ld kB after (%+ld kB)\n", residentBefore, residentAfter,
                residentAfter - residentBefore);
    // Growth means one more open descriptor, or more than 2048 kB of resident memory. If both
    // readings were -1, the difference is 0 and counts as no growth. The exit code lets a script
    // fail on growth.
    const bool leaked = descriptorsAfter > descriptorsBefore || residentAfter - residentBefore > 2048;
    std::printf("%s\n", leaked ? "GROWTH: descriptors or memory grew" : "no growth");
    return leaked ? 1 : 0;
}

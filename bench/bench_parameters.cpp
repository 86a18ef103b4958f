// UstawParametry and PodajParametry of the largest built-in set against a
// bare libxml2 parse and a bare libxml2 write of the same text. Prints the
// time per call and the ratios (goal: reading within 2x of the bare parse).
#include "base/CodePage.h"
#include "schemes/Defaults.h"
#include "xml/LibXml.h"

#include <sidrel/sig_api.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Median-free but steady: the best of several rounds of many calls.
double microsecondsPerCall(const std::function<void()>& call)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 7;
    constexpr int kCalls = 50;
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            call();
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count() / kCalls);
    }
    return best;
}

}  // namespace

int main()
{
    const std::string utf8(*sidrel::Defaults::Parameters("ParametryTarnel"));
    const std::string ansi = sidrel::CodePage::ansi().fromUtf8(utf8);

    const double read = microsecondsPerCall([&] {
        if (UstawParametry(ansi.c_str()) != 1)
            std::abort();
    });
    const double write = microsecondsPerCall([] { CoTaskMemFree(PodajParametry()); });

    const double bareParse = microsecondsPerCall([&] {
        sidrel::libxml::Doc doc(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                              sidrel::libxml::kSafeParseOptions));
        if (!doc)
            std::abort();
    });
    sidrel::libxml::Doc doc(
        xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", sidrel::libxml::kSafeParseOptions));
    const double bareWrite = microsecondsPerCall([&] {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc.get(), &text, &size);
        xmlFree(text);
    });

    std::printf("document: ParametryTarnel, %zu bytes\n", utf8.size());
    std::printf("UstawParametry   %9.1f us   bare libxml2 parse %9.1f us   ratio %.2f (goal <= 2)\n", read, bareParse,
                read / bareParse);
    std::printf("PodajParametry   %9.1f us   bare libxml2 write %9.1f us   ratio %.2f\n", write, bareWrite,
                write / bareWrite);
    return 0;
}

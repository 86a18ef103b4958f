// UstawParametry and PodajParametry of the largest built-in set against a
// bare libxml2 parse and a bare libxml2 write of the same text. Prints the
// time per call and the ratios (goal: reading within 2x of the bare parse).
// Then a large document whose list entries are followed by repeated
// elements (each repeat skipped after the list), read once, against the
// bare parse of it: reading stays in proportion to the size.
#include "base/CodePage.h"
#include "schemes/Defaults.h"
#include "schemes/Parameters.h"
#include "xml/LibXml.h"

#include <sidrel/sig_api.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Median-free but steady: the best of several rounds of many calls.
double microsecondsPerCall(const std::function<void()>& call, int rounds = 7, int calls = 50)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count() / calls);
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

    // 16.6 MB: half list entries, half repeats of a member already read.
    std::string large = "<Parameters xmlns=\"" + std::string(sidrel::kParametersNamespace) + "\"><PAdES><Widget>";
    constexpr int kEntries = 245'000;
    for (int i = 0; i < kEntries; ++i)
        large += "<PagesToPlaceOn>1</PagesToPlaceOn>";
    large += "<Height>38</Height>";
    while (large.size() < 16'600'000)
        large += "<Height>39</Height>";
    large += "</Widget></PAdES></Parameters>";
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    const sidrel::Parameters parameters = sidrel::Parameters::Deserialize(large);
    const std::chrono::duration<double> readLarge = Steady::now() - start;
    if (parameters.PAdES->Widget->PagesToPlaceOn->size() != static_cast<std::size_t>(kEntries))
        std::abort();
    const double bareLarge = microsecondsPerCall([&] {
        sidrel::libxml::Doc largeDoc(xmlReadMemory(large.data(), static_cast<int>(large.size()), nullptr, "UTF-8",
                                                   sidrel::libxml::kSafeParseOptions));
        if (!largeDoc)
            std::abort();
    }, 1, 1) / 1e6;
    std::printf("large document: %zu bytes, %d list entries then repeated elements\n", large.size(), kEntries);
    std::printf("Deserialize      %9.3f s    bare libxml2 parse %9.3f s    ratio %.2f\n", readLarge.count(),
                bareLarge, readLarge.count() / bareLarge);
    return 0;
}

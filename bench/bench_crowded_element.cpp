// The refusal of an element crowded with attributes (1 MB: 100 000 of
// them) or namespace declarations (2.5 MB: 100 000), as the reading of
// existing signatures meets it at the start of a signing and as the tree
// of a document to sign or of parameters meets it, against a bare libxml2
// parse of an ordinary document of the same size. Prints the times
// and ratios (goal: the refusal within 2x of the bare parse; libxml2 alone
// takes minutes over the crowded element). Then the reading of the ordinary
// document against the same parse, for what the count costs a document
// that passes.
#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"
#include "base/Error.h"
#include "signing/SignerException.h"
#include "xml/DocumentBytes.h"
#include "xml/LibXml.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int kCount = 100'000;

double bestMilliseconds(const std::function<void()>& call, int rounds = 3)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        call();
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Elements of one attribute each, up to `size` bytes.
std::string ordinaryDocument(std::size_t size)
{
    std::string text = "<r>";
    while (text.size() + 16 < size)
        text += "<e a=\"1\"/>";
    return text + "</r>";
}

// True when the reading of existing signatures refuses the document.
bool refused(const std::string& document)
{
    try {
        sidrel::MemoryStream input(document);
        sidrel::SignaturesReader reader(input, sidrel::ContentType::Xml);
        return false;
    } catch (const sidrel::SignerException&) {
        return true;
    }
}

// True when the tree of the document (the XAdES signer's, the parameters')
// is refused.
bool treeRefused(const std::string& document)
{
    try {
        sidrel::libxml::readDocument(document);
        return false;
    } catch (const sidrel::XmlFormatError&) {
        return true;
    }
}

double bareParse(const std::string& document)
{
    return bestMilliseconds([&] {
        sidrel::libxml::Doc doc(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                              sidrel::libxml::kSafeParseOptions));
        if (!doc)
            std::abort();
    });
}

void measure(const char* what, const std::string& crowded)
{
    if (!refused(crowded) || !treeRefused(crowded))
        std::abort();
    const double scan = bestMilliseconds([&] { refused(crowded); });
    const double tree = bestMilliseconds([&] { treeRefused(crowded); });
    const double parse = bareParse(ordinaryDocument(crowded.size()));
    std::printf("%s, %zu bytes: refused by the signatures reading in %.1f ms, by the tree in %.1f ms; bare parse "
                "of an ordinary document as large %.1f ms; ratios %.2f and %.2f (goal <= 2)\n",
                what, crowded.size(), scan, tree, parse, scan / parse, tree / parse);
}

}  // namespace

int main()
{
    std::string attributes = "<r";
    std::string declarations = "<r";
    for (int i = 0; i < kCount; ++i) {
        attributes += " a" + std::to_string(i) + "=\"1\"";
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    }
    measure("attributes", attributes + "/>");
    measure("namespace declarations", declarations + "/>");

    const std::string ordinary = ordinaryDocument(50u << 20);
    if (refused(ordinary))
        std::abort();
    const double reading = bestMilliseconds([&] { refused(ordinary); });
    const double parse = bareParse(ordinary);
    std::printf("ordinary document, %zu bytes: signatures read in %.1f ms; bare parse %.1f ms; ratio %.2f\n",
                ordinary.size(), reading, parse, reading / parse);
}

// Appending authorizing data to a 20 MB tax declaration (Sign of the
// authorizing-data core, file form) against a bare libxml2 parse of the
// same bytes and a save of the tree to a file. The core is made before the
// clock starts: its construction reads the input once and is measured by
// bench_core_construction. The two run in alternating rounds; prints the
// best and the median time of each and their ratios (goal: <= 1.3).
#include "authorizingdata/AuthorizingDataSignerCore.h"
#include "support/TempDir.h"
#include "xml/LibXml.h"

#include <libxml/xmlsave.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sidrel;

constexpr std::size_t kDocumentSize = 20u << 20;
constexpr int kRounds = 9;

// A declaration with its annex: a header, the taxpayer and many detail
// rows with attributes, Polish text and comments.
std::string makeDeclaration()
{
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/2023/12/13/13064/\" "
        "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/\">\n"
        "  <Naglowek>\n    <KodFormularza kodPodatku=\"PIT\" kodSystemowy=\"PIT-37 (30)\" "
        "rodzajZobowiazania=\"Z\" wersjaSchemy=\"1-0E\">PIT-37</KodFormularza>\n"
        "    <WariantFormularza>30</WariantFormularza>\n    <Rok>2023</Rok>\n  </Naglowek>\n"
        "  <Podmiot1 rola=\"Podatnik\">\n    <OsobaFizyczna>\n      <etd:PESEL>44051401458</etd:PESEL>\n"
        "      <etd:ImiePierwsze>ŁUKASZ</etd:ImiePierwsze>\n      <etd:Nazwisko>GĘŚLĄ-ŻÓŁĆ</etd:Nazwisko>\n"
        "    </OsobaFizyczna>\n  </Podmiot1>\n  <Zalaczniki>\n";
    document.reserve(kDocumentSize + 4096);
    for (int number = 1; document.size() < kDocumentSize; ++number) {
        const std::string n = std::to_string(number);
        document += "    <Pozycja lp=\"" + n + "\" rodzaj=\"PIT/IP\">\n"
                    "      <Platnik etd:NIP=\"5260250274\">"
                    "Przedsiębiorstwo Handlowe Zażółć Gęślą sp. z o.o.</Platnik>\n"
                    "      <Adres>ul. Świętokrzyska " + n + ", 00-001 Łódź</Adres>\n"
                    "      <Przychod>" + n + ".00</Przychod><Koszty>" + std::to_string(number / 5) + ".00</Koszty>\n"
                    "      <!-- pozycja " + n + " -->\n    </Pozycja>\n";
    }
    document += "  </Zalaczniki>\n  <Pouczenia>1</Pouczenia>\n</Deklaracja>\n";
    return document;
}

double secondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

double best(const std::vector<double>& seconds)
{
    return *std::min_element(seconds.begin(), seconds.end());
}

double median(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

}  // namespace

int main()
{
    const test::TempDir folder;
    const std::string document = makeDeclaration();
    const auto input = folder.write("deklaracja.xml", document);
    const auto output = folder / "deklaracja.signed.xml";
    const auto bareOutput = folder / "deklaracja.libxml2.xml";

    AuthorizingData::DataRecord record;
    record.setIdentyfikator("5260250274");
    record.setPierwszeImie("Łukasz");
    record.setNazwisko("Gęślą-Żółć");
    record.setDataUrodzenia(DateTime(1980, 5, 6));
    record.setKwota(Decimal::parse("10.50"));
    record.Validate();

    Parameters parameters;
    AuthorizingData::SignerCore core(parameters, input.string(), output.string());
    // Every call rewrites the whole output, so the rounds can share a core.
    const auto sign = [&] {
        if (!core.Sign(record))
            fail("Sign returned false");
    };
    const auto parseAndSave = [&] {
        const libxml::Doc parsed(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                               libxml::kSafeParseOptions));
        if (!parsed)
            fail("libxml2 cannot parse the document");
        xmlSaveCtxt* save = xmlSaveToFilename(bareOutput.c_str(), "UTF-8", 0);
        if (!save || xmlSaveDoc(save, parsed.get()) < 0 || xmlSaveClose(save) < 0)
            fail("libxml2 cannot save the document");
    };
    // A round of each, not counted, lets the heap grow to its size. Then
    // alternating rounds share the machine's moods fairly.
    sign();
    parseAndSave();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(secondsOf(sign));
        theirs.push_back(secondsOf(parseAndSave));
    }
    core.Dispose();

    const std::string signedDocument = test::readFile(output);
    if (signedDocument.size() <= document.size() ||
        signedDocument.compare(0, document.rfind("</Deklaracja>"), document, 0, document.rfind("</Deklaracja>")) != 0)
        fail("the signed document is not the declaration with the element appended");

    std::printf("document: %zu bytes, %d alternating rounds\n", document.size(), kRounds);
    std::printf("best:   Sign %8.1f ms   libxml2 parse and save %8.1f ms   ratio %.2f (goal <= 1.3)\n",
                best(ours) * 1e3, best(theirs) * 1e3, best(ours) / best(theirs));
    std::printf("median: Sign %8.1f ms   libxml2 parse and save %8.1f ms   ratio %.2f (goal <= 1.3)\n",
                median(ours) * 1e3, median(theirs) * 1e3, median(ours) / median(theirs));
    return 0;
}

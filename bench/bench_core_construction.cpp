// Constructing a signing core (file form) over a 50 MB XML with an
// enveloped signature and over a 50 MB PDF with three signatures, against a
// bare libxml2 parse and a bare qpdf open of the same files. Each
// measurement runs in a fresh child process, so its peak resident memory
// (VmHWM) is its own. Prints the time ratios (goal: within 1.5x of the bare
// parse or open) and the peak memory against the file size (goal: below 3x).
#include "io/FileStream.h"
#include "signing/SignerCoreBase.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"
#include "support/TestPki.h"
#include "support/XadesTemplate.h"
#include "xml/LibXml.h"

// Must be defined before the first qpdf header to take effect. It selects how qpdf exposes its
// PointerHolder compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Passed to posix_spawn so each child runs with this process's environment.
extern char** environ;

namespace {

// 50 << 20 is 52,428,800 bytes. Both generators add content until the size reaches this, so each
// file ends a little larger.
constexpr std::size_t kTargetSize = 50u << 20;
constexpr int kRuns = 3;

// Exists only to be constructed. The core measurement times this constructor plus the signature
// count and Dispose, with ContentType::Nieznany as given.
class BenchCore final : public sidrel::SignerCoreBase {
public:
    BenchCore(sidrel::Parameters& parameters, const std::string& input, const std::string& output)
        : SignerCoreBase(parameters, input, output, sidrel::ContentType::Nieznany)
    {
    }
};

// The bare baselines read the file as the core does.
std::string readWholeFile(const std::string& path)
{
    return sidrel::FileStream::OpenRead(path).ReadToEnd();
}

// Returns the number after a /proc/self/status field that starts a line; rfind at position 0 is a
// prefix test. For "VmHWM:   123456 kB" it yields 123456. It yields 0 when the field is absent.
long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

// One measurement in this process: the operation's time and the peak.
int measure(const std::string& mode, const std::string& path)
{
    // Resident memory before the operation, so report can separate the process's own footprint
    // from what the operation added.
    const long baseline = statusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    // What counts depends on the mode: signatures found, 1 for a non-empty read or a parsed tree,
    // reader steps, or AcroForm fields.
    std::size_t found = 0;
    if (mode == "core") {
        sidrel::Parameters parameters;
        BenchCore core(parameters, path, path + ".signed");
        found = core.Signatures().Count();
        // Called inside the timed region, so teardown counts toward the core's time.
        core.Dispose();
    } else if (mode == "read") {
        found = readWholeFile(path).size() > 0;
    } else if (mode == "libxml2-tree") {
        const std::string bytes = readWholeFile(path);
        sidrel::libxml::Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                              sidrel::libxml::kSafeParseOptions));
        found = doc ? 1 : 0;
    } else if (mode == "libxml2-reader") {
        const std::string bytes = readWholeFile(path);
        sidrel::libxml::TextReader reader(xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                             nullptr, sidrel::libxml::kSafeParseOptions));
        int status = 0;
        // Counts successful steps; the loop ends on 0 at the end of input or on -1 for an error.
        while ((status = xmlTextReaderRead(reader.get())) == 1)
            ++found;
    } else if (mode == "qpdf-memory") {
        const std::string bytes = readWholeFile(path);
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("bench", bytes.data(), bytes.size());
        // Counts the entries of /AcroForm /Fields, which should be the three signature fields the
        // generator adds.
        found = document.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayNItems();
    } else if (mode == "qpdf-file") {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads the file itself here, unlike qpdf-memory, which parses bytes already read
        // into memory.
        document.processFile(path.c_str());
        found = document.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayNItems();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // One line of four values (milliseconds, peak kB, baseline kB, count) that run parses from the
    // pipe. The peak is read after the clock stops.
    std::printf("%.3f %ld %ld %zu\n", elapsed.count(), statusKilobytes("VmHWM:"), baseline, found);
    return 0;
}

struct Result {
    // Starts far above any real time, so the first run always replaces it.
    double milliseconds = 1e300;
    long peakKilobytes = 0;
    long baselineKilobytes = 0;
    std::size_t found = 0;
};

// The best time of a few runs, each in a child process.
Result run(const std::string& self, const std::string& mode, const std::string& path)
{
    // Each run spawns this program with --measure and reads the child's stdout through a pipe. The
    // run with the lowest time is kept whole, peak included; peaks are not minimised separately.
    Result best;
    for (int i = 0; i < kRuns; ++i) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::string flag = "--measure";
        std::vector<char*> arguments = {const_cast<char*>(self.c_str()), flag.data(), const_cast<char*>(mode.c_str()),
                                        const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its write end, or read would never see end of file after the child
        // exits.
        close(pipeEnds[1]);
        std::string output;
        char buffer[256];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        // The exit status is not inspected; only a parsable line decides success.
        waitpid(child, &status, 0);
        Result result;
        // Anything other than four parsed fields prints the child's output and ends the whole
        // benchmark with status 1.
        if (std::sscanf(output.c_str(), "%lf %ld %ld %zu", &result.milliseconds, &result.peakKilobytes,
                        &result.baselineKilobytes, &result.found) != 4) {
            std::fprintf(stderr, "%s failed: %s\n", mode.c_str(), output.c_str());
            std::exit(1);
        }
        if (result.milliseconds < best.milliseconds)
            best = result;
    }
    return best;
}

std::string bigXml()
{
    // Rows are added until the target size, then a template signature with a certificate from the
    // test CA is appended before the closing tag. This gives the core one signature to find.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura xmlns=\"urn:bench:faktura\">\n";
    xml.reserve(kTargetSize + 4096);
    char row[256];
    for (std::size_t i = 0; xml.size() < kTargetSize; ++i) {
        // Each row stays well below the 256-byte buffer even with two large indices.
        std::snprintf(row, sizeof row,
                      "  <Wiersz nr=\"%zu\"><Nazwa>Towar numer %zu, zażółć gęślą jaźń</Nazwa><Ilosc>1.00</Ilosc>"
                      "<Cena>10.50</Cena></Wiersz>\n",
                      i, i);
        xml += row;
    }
    sidrel::test::TestCa ca;
    sidrel::test::CertificateRequest request;
    request.subject = {{"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}};
    sidrel::test::XadesTemplate signature;
    signature.certificates = {ca.issue(request).certificateDer()};
    return xml + signature.toXml() + "\n</Faktura>\n";
}

std::string bigPdf()
{
    sidrel::test::TestCa ca;
    std::string pdf = sidrel::test::TestPdf::create(1, kTargetSize);
    // Each pass returns a new PDF with one more field, Signature1 to Signature3, each signed by
    // its own certificate. The signer pointer is used only within the same pass.
    for (int i = 1; i <= 3; ++i) {
        sidrel::test::CertificateRequest request;
        request.subject = {{"CN", "Podpisujacy " + std::to_string(i)}, {"serialNumber", "PNOPL-1234567890" + std::to_string(i)}};
        const sidrel::test::TestCertificate signer = ca.issue(request);
        sidrel::test::TestPdf::Signature signature;
        signature.fieldName = "Signature" + std::to_string(i);
        signature.signer = &signer;
        pdf = sidrel::test::TestPdf::addSignature(pdf, signature);
    }
    return pdf;
}

void report(const char* what, const std::string& self, const std::string& path, const std::vector<std::string>& bareModes)
{
    // The file size in MiB, found by opening at the end and reading the position.
    const double megabytes = static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg()) / (1 << 20);
    const Result core = run(self, "core", path);
    std::printf("%s, %.1f MB, %zu signature(s) found\n", what, megabytes, core.found);
    // Prints the peak both as a multiple of the file size and, after subtracting the baseline, as
    // the part the operation itself added.
    std::printf("  %-16s %9.1f ms  peak %7.1f MB (%.2fx the file; %.2fx above the process's own %.1f MB)\n", "core",
                core.milliseconds, core.peakKilobytes / 1024.0, core.peakKilobytes / 1024.0 / megabytes,
                (core.peakKilobytes - core.baselineKilobytes) / 1024.0 / megabytes, core.baselineKilobytes / 1024.0);
    for (const std::string& mode : bareModes) {
        const Result bare = run(self, mode, path);
        // Ratios of core to bare for time and for peak memory; a value of 1 means equal.
        std::printf("  %-16s %9.1f ms  peak %7.1f MB (%.2fx the file)   time ratio core/bare %.2f, peak ratio %.2f\n",
                    mode.c_str(), bare.milliseconds, bare.peakKilobytes / 1024.0, bare.peakKilobytes / 1024.0 / megabytes,
                    core.milliseconds / bare.milliseconds,
                    static_cast<double>(core.peakKilobytes) / static_cast<double>(bare.peakKilobytes));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The child form. Four arguments with --measure run a single measurement and return.
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return measure(argv[2], argv[3]);

    const std::string self = "/proc/self/exe";
    std::string selfPath(4096, '\0');
    // readlink writes no terminating NUL, so the string is resized to the returned length. A
    // failure ends the program with status 1.
    const ssize_t length = readlink(self.c_str(), selfPath.data(), selfPath.size());
    if (length <= 0)
        return 1;
    selfPath.resize(static_cast<std::size_t>(length));

    const sidrel::test::TempDir dir;
    const std::string xml = dir.write("faktura.xml", bigXml()).string();
    const std::string pdf = dir.write("umowa.pdf", bigPdf()).string();

    // XML is compared with a libxml2 tree parse, a libxml2 reader pass and a plain read; the PDF
    // with qpdf from memory, qpdf from file and a plain read.
    report("XML", selfPath, xml, {"libxml2-tree", "libxml2-reader", "read"});
    report("PDF", selfPath, pdf, {"qpdf-memory", "qpdf-file", "read"});
    return 0;
}

// Signing a 20 MB, 500-page PDF (one incremental update with the widget of
// ParametryTarnel) against qpdf rewriting the same file, in time and in peak
// memory. Prints both and the ratios (goals: faster than the rewrite, peak
// memory of the signing under 3x the file size).
#include "crypto/Certificate.h"
#include "crypto/EvpSigningKey.h"
#include "crypto/SigningKey.h"
#include "pdf/PdfSigner.h"
#include "schemes/Defaults.h"
#include "schemes/Parameters.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sidrel::ossl::UniquePtr;

constexpr int kPages = 500;
// Together these set the image side in largePdf: floor(sqrt(20 MiB / 500)) = floor(sqrt(41943.04))
// = 204, so each page carries 41 616 image bytes.
constexpr std::size_t kTargetSize = 20u * 1024 * 1024;

UniquePtr<X509> selfSigned(EVP_PKEY* key)
{
    // Version value 2 is X.509 v3. Serial 1, issuer equal to subject, valid for one hour from now
    // and signed by its own key with SHA-256.
    UniquePtr<X509> certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Jan Kowalski"), -1,
                               -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_sign(certificate.get(), key, EVP_sha256());
    return certificate;
}

// 500 pages, each with a text and an uncompressible grey image, written
// with a classic table: about 20 MB.
std::string largePdf()
{
    const std::size_t imageSide = static_cast<std::size_t>(std::sqrt(static_cast<double>(kTargetSize) / kPages));
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Reserves the target plus a tenth so that appending 500 images does not keep reallocating.
    out.reserve(kTargetSize + kTargetSize / 10);
    std::vector<std::size_t> offsets;
    // Objects are numbered from 1 in call order, and each offset goes in the next slot, so
    // offsets[n - 1] belongs to object n. A stream wrapper is written when there is data or the
    // head has /Length.
    const auto put = [&](const std::string& head, const std::string& data = {}) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + head;
        if (!data.empty() || head.find("/Length") != std::string::npos)
            out += "\nstream\n" + data + "\nendstream";
        out += "\nendobj\n";
        return static_cast<int>(offsets.size());
    };
    put("<< /Type /Catalog /Pages 2 0 R >>");
    // A placeholder, so that object 2 exists when each page names it as /Parent.
    put("null");  // the page tree, written last
    const int font = put("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    std::string pixels(imageSide * imageSide, '\0');
    for (int page = 1; page <= kPages; ++page) {
        // Fresh random bytes on every page keep the images from compressing, so the file really
        // reaches about 20 MB.
        RAND_bytes(reinterpret_cast<unsigned char*>(pixels.data()), static_cast<int>(pixels.size()));
        const int image = put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(imageSide) + " /Height " +
                                  std::to_string(imageSide) +
                                  " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
                                  std::to_string(pixels.size()) + " >>",
                              pixels);
        // Draws the image as a 400 x 400 square at (97, 300), then the page label in 24-point
        // Helvetica.
        const std::string content = "q 400 0 0 400 97 300 cm /Im1 Do Q BT /F1 24 Tf 72 760 Td (Strona " +
                                    std::to_string(page) + ") Tj ET";
        const int contents = put("<< /Length " + std::to_string(content.size()) + " >>", content);
        kids += std::to_string(put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " +
                                   std::to_string(font) + " 0 R >> /XObject << /Im1 " + std::to_string(image) +
                                   " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>")) +
                " 0 R ";
    }
    // Points the xref entry of object 2 at the real page tree appended next. The null placeholder
    // stays in the file, but no entry refers to it.
    offsets[1] = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>\nendobj\n";
    const std::size_t xref = out.size();
    // Entry 0 is the free head and each object adds one more, so the count is offsets.size() + 1.
    // Every entry is exactly 20 bytes including CR LF, and fits the 24-byte buffer with its
    // terminator.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string smallPdf()
{
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
    std::string out = "%PDF-1.4\n";
    std::string table = "xref\n0 4\n0000000000 65535 f\r\n";
    for (int i = 0; i < 3; ++i) {
        char entry[24];
        // Each object's offset is taken before the object is appended, so entry i + 1 points at
        // the start of "i+1 0 obj".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", out.size());
        table += entry;
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    return out + table + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string readFile(const fs::path& path)
{
    // Sized from the file system first, then filled in one read.
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double seconds(const std::function<void()>& work)
{
    double best = 1e300;
    // The best of three rounds, so a slow first run (cold cache, page faults) does not count.
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    // The second field of statm is the resident size in pages, converted here to kilobytes.
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// Runs `work` in a child process and returns how far its peak resident
// memory rose above what it had before, in kilobytes.
long peakKilobytes(const std::function<void()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    // The child measures its own memory and sends back one long through the pipe. _exit leaves
    // without running destructors or atexit handlers.
    if (child == 0) {
        close(pipeEnds[0]);
        const long before = residentKilobytes();
        work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in kilobytes on Linux, which matches residentKilobytes.
        const long rise = usage.ru_maxrss - before;
        (void)!write(pipeEnds[1], &rise, sizeof rise);
        _exit(0);
    }
    close(pipeEnds[1]);
    // It stays at -1 when the child writes nothing, for example when it dies during work.
    long rise = -1;
    (void)!read(pipeEnds[0], &rise, sizeof rise);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return rise;
}

}  // namespace

int main()
{
    // The process id in the name keeps concurrent runs from sharing files.
    const fs::path folder = fs::temp_directory_path() / ("sidrel-bench-pdf-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path input = folder / "in.pdf";
    const fs::path signedFile = folder / "signed.pdf";
    const fs::path rewritten = folder / "rewritten.pdf";
    writeFile(input, largePdf());
    const auto size = static_cast<double>(fs::file_size(input));

    UniquePtr<EVP_PKEY> key(EVP_RSA_gen(2048));
    const sidrel::Certificate certificate(selfSigned(key.get()));
    const auto signingKey = sidrel::EvpSigningKey::sharing(key.get());
    const sidrel::Parameters parameters =
        sidrel::Parameters::Deserialize(*sidrel::Defaults::Parameters("ParametryTarnel"));
    const sidrel::pdf::PdfSigner signer(certificate, signingKey);

    // Reading the input and writing the result are both included, as they are in the qpdf rewrite
    // it is compared with.
    const auto signFile = [&] { writeFile(signedFile, signer.sign(readFile(input), *parameters.PAdES)); };
    const auto rewriteFile = [&] {
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processFile(input.c_str());
        QPDFWriter writer(qpdf, rewritten.c_str());
        writer.write();
    };

    // Memory first: each child must start without memory that earlier runs
    // freed but the allocator kept. One small signing beforehand brings in
    // the code and locale data that any signing touches, so that the
    // children measure what the document costs.
    (void)signer.sign(smallPdf(), *parameters.PAdES);
    const long signingPeak = peakKilobytes(signFile);
    const long rewritingPeak = peakKilobytes(rewriteFile);
    // Timed in the parent after the memory runs, best of three each.
    const double signing = seconds(signFile);
    const double rewriting = seconds(rewriteFile);
    // The growth in file size is the number of bytes the signing appended.
    const double update = static_cast<double>(fs::file_size(signedFile)) - size;

    std::printf("document: %d pages, %.1f MB; the update adds %.0f bytes\n", kPages, size / 1048576, update);
    std::printf("sign (read, sign, write)  %8.3f s   qpdf rewrite %8.3f s   ratio %.3f (goal < 1)\n", signing,
                rewriting, signing / rewriting);
    // The peak in kilobytes * 1024 / file bytes gives the multiple of the file size; for example,
    // a 60 MB peak over a 20 MB file prints 3.00x.
    std::printf("peak memory: sign %7.1f MB = %.2fx the file (goal < 3)   qpdf rewrite %7.1f MB = %.2fx\n",
                static_cast<double>(signingPeak) / 1024, static_cast<double>(signingPeak) * 1024 / size,
                static_cast<double>(rewritingPeak) / 1024, static_cast<double>(rewritingPeak) * 1024 / size);
    // Removes the input, the signed file and the rewritten file together with the folder.
    fs::remove_all(folder);
    return 0;
}

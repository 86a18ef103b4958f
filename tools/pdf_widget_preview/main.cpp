// pdf_widget_preview: signs a document with the widget of a built-in
// parameter set (or the default widget) using a throw-away certificate, and
// renders the signature's page with pdftoppm.
//
//   pdf_widget_preview SET OUTPUT.png [INPUT.pdf] [--dpi N] [--page N]
//
// SET is a built-in set name (ParametryTarnel, ParametryBrivo,
// ParametryTolmek) or "default". Without INPUT a blank A4 page is signed.
// The signed document is written next to the picture (OUTPUT.pdf).
#include "crypto/Certificate.h"
#include "crypto/EvpSigningKey.h"
#include "crypto/SigningKey.h"
#include "pdf/PdfSigner.h"
#include "schemes/Defaults.h"
#include "schemes/Parameters.h"

#include <openssl/rsa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sidrel::ossl::UniquePtr;

// A self-signed certificate of a Polish signer with a PESEL identifier.
UniquePtr<X509> throwAwayCertificate(EVP_PKEY* key)
{
    // Builds a certificate that is signed with the same key it certifies, so no CA is needed.
    UniquePtr<X509> certificate(X509_new());
    // The version field counts from zero, so 2 makes this an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 0x5AD3E1);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // The entries are added as UTF-8, a length of -1 means the value is read up to its NUL, and a
    // location of -1 appends each entry at the end of the name.
    const auto add = [name](const char* field, const char* value) {
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1,
                                   0);
    };
    add("C", "PL");
    add("CN", "Małgorzata Żółkiewska-Łęcka");
    add("serialNumber", "PNOPL-12345678901");
    // An issuer equal to the subject makes the certificate self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // Valid from an hour ago for 365 days, so it is already valid when the document is signed.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24 * 365);
    X509_set_pubkey(certificate.get(), key);
    X509_sign(certificate.get(), key, EVP_sha256());
    return certificate;
}

// Builds a minimal one-page PDF: a catalog, a page tree and one empty page, numbered 1 to 3 in the
// order they are put, followed by a cross-reference table and a trailer.
std::string blankPage()
{
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto put = [&](const std::string& body) {
        // The offset is taken before the object is appended, so offsets[n-1] is where object n
        // starts. After the push, size() is the object's number.
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    put("<< /Type /Catalog /Pages 2 0 R >>");
    put("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // 595 by 842 points is A4.
    put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    const std::size_t xref = out.size();
    // "0 4" covers the free entry 0 plus the three objects. Every entry is exactly 20 bytes,
    // ending in CRLF.
    out += "xref\n0 4\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Ten digits, a space, five digits, a space, "n" and CRLF make 20 characters; the 24-byte
        // buffer also has room for the NUL.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        out += entry;
    }
    // startxref gives the byte offset of the "xref" keyword, which was recorded before the table
    // was written.
    return out + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program found on PATH and waits for it. A child whose exec fails exits with 127. The
// function returns the exit code, or -1 if the child did not exit normally.
int run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // exec needs the argument list to end with a null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> positional;
        int dpi = 144;
        int page = 0;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            // A flag is only taken when a value follows it; a trailing "--dpi" becomes a
            // positional argument. A non-numeric value makes stoi throw, which ends in exit code
            // 1.
            if (argument == "--dpi" && i + 1 < argc)
                dpi = std::stoi(argv[++i]);
            else if (argument == "--page" && i + 1 < argc)
                page = std::stoi(argv[++i]);
            else
                positional.push_back(argument);
        }
        if (positional.size() < 2) {
            std::fprintf(stderr, "usage: pdf_widget_preview SET OUTPUT.png [INPUT.pdf] [--dpi N] [--page N]\n");
            return 2;
        }
        // For "default" the parameters stay default-constructed.
        sidrel::Parameters parameters;
        if (positional[0] != "default") {
            const auto text = sidrel::Defaults::Parameters(positional[0]);
            if (!text)
                throw std::runtime_error("no built-in set " + positional[0]);
            parameters = sidrel::Parameters::Deserialize(*text);
        }
        // The page index here counts from 0; pdftoppm counts from 1, hence page + 1 below.
        parameters.PAdES->Signature->Page = page;
        const std::string input = positional.size() > 2 ? readAll(positional[2]) : blankPage();

        // The same 2048-bit RSA key signs the certificate and the document.
        UniquePtr<EVP_PKEY> key(EVP_RSA_gen(2048));
        sidrel::Certificate certificate(throwAwayCertificate(key.get()));
        const auto signingKey = sidrel::EvpSigningKey::sharing(key.get());
        const std::string signedPdf = sidrel::pdf::PdfSigner(certificate, signingKey).sign(input, *parameters.PAdES);

        std::filesystem::path png = positional[1];
        // The signed PDF goes next to the picture, with the PNG's extension swapped for ".pdf".
        const std::filesystem::path pdf = std::filesystem::path(png).replace_extension(".pdf");
        std::ofstream(pdf, std::ios::binary).write(signedPdf.data(), static_cast<std::streamsize>(signedPdf.size()));
        const std::string pageNumber = std::to_string(page + 1);
        // pdftoppm appends ".png" to the output root itself, so the extension is stripped.
        // -singlefile keeps it from adding a page number. replace_extension changes `png` in
        // place, which is why the original argument is printed below.
        const int status = run({"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", pageNumber, "-l", pageNumber,
                                "-singlefile", pdf.string(), png.replace_extension().string()});
        if (status != 0)
            throw std::runtime_error("pdftoppm failed");
        std::printf("%s\n%s\n", pdf.c_str(), positional[1].c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdf_widget_preview: %s\n", e.what());
        return 1;
    }
}

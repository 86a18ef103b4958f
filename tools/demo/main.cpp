// The demo host: signs a sample XML invoice and a sample PDF contract with
// a demo certificate through the UI library, as a host application does,
// then shows what the signature reader finds in the signed documents.
//
// Everything it makes lives in a new folder under the temporary folder: the
// soft certificate store (XDG_DATA_HOME), the per-user settings
// (XDG_CONFIG_HOME), the documents and their signed copies. The host names
// its certificate in the session input, so the dialog signs without a
// click; without a display it runs on Qt's offscreen platform.
#include "DemoPki.h"
#include "SampleDocuments.h"

#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"

#include <sidrel/sig_ui.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using sidrel::demo::DemoCertificate;

// The first parameter is set before signing, so the dialog picks the certificate with that
// thumbprint. The second is read after signing to show which certificate was used.
constexpr const char* kAutoSelect = "Session.Input.QualifiedSignature.AutoSelectCertificate";
constexpr const char* kSignedUsing = "Session.Output.QualifiedSignature.SignedUsingCertificate";

// Deleter for strings returned by the libraries, used with unique_ptr so that every return path
// releases them.
struct TaskMemFree {
    void operator()(char* text) const noexcept { CoTaskMemFree(text); }
};

// Every string the libraries return belongs to the caller.
std::string take(char* returned)
{
    const std::unique_ptr<char, TaskMemFree> owned(returned);
    // A null return gives "(brak)". Otherwise the text is copied into the std::string before owned
    // frees it.
    return owned ? owned.get() : "(brak)";
}

int step(const std::string& what, int result)
{
    // The call text is padded to 70 columns. A negative result also prints the library's last
    // error message. The result is returned unchanged so callers can still test it.
    std::printf("  %-70s -> %d", what.c_str(), result);
    if (result < 0)
        std::printf("  (%s)", take(OstatniKomunikatBledu()).c_str());
    std::printf("\n");
    return result;
}

fs::path makeWorkFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the folder
    // with owner-only access, so afterwards pattern holds the final path.
    std::string pattern = (fs::temp_directory_path() / "sidrel-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder under " + fs::temp_directory_path().string());
    return pattern;
}

void writeFile(const fs::path& path, const std::string& content)
{
    // Parent folders are created first, so deep paths work inside a fresh work folder. A file that
    // could not be opened also fails the flush test.
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string timeText(const std::optional<sidrel::DateTime>& time)
{
    if (!time)
        return "-";
    // An absent time prints "-". Otherwise the 19-character pattern for a four-digit year fits the
    // 32-byte buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->year(), time->month(), time->day(),
                  time->hour(), time->minute(), time->second());
    return text;
}

// What the signature reader finds in a signed document.
void describeSignatures(const std::string& document, sidrel::ContentType type)
{
    sidrel::MemoryStream stream(document);
    // The caller supplies the content type; the reader is not asked to detect it.
    const sidrel::SignaturesReader reader(stream, type);
    std::printf("    the reader finds %zu signature(s):\n", reader.Signatures().Count());
    for (const sidrel::SignatureInfo& signature : reader.Signatures())
        std::printf("      %s | %s | %s %s | signed %s\n", signature.TypeText().c_str(),
                    signature.Subject().value_or("-").c_str(), signature.IdType().value_or("-").c_str(),
                    signature.IdFull().value_or("-").c_str(), timeText(signature.SigningTime()).c_str());
}

// What an independent checker (xmlsec1, pdfsig) says of a signed file,
// when it is installed.
void showChecker(const std::string& tool, const std::string& arguments, const fs::path& file)
{
    // command -v exits non-zero when the tool is not on PATH, so a missing checker is skipped
    // without output.
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
        return;
    // 2>&1 merges stderr into the pipe, so the tool's complaints appear with its normal output.
    const std::string command = tool + " " + arguments + " '" + file.string() + "' 2>&1";
    const std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    if (!output)
        return;
    std::printf("    %s says:\n", tool.c_str());
    char line[512];
    // fgets reads at most 511 bytes at a time, so a longer line prints as several pieces, each
    // with its own indent.
    while (std::fgets(line, sizeof line, output.get()))
        std::printf("      %s", line);
}

void check(const fs::path& signedFile, sidrel::ContentType type, const fs::path& caFile)
{
    // pdfsig gets only the file. For XML, xmlsec1 trusts the demo CA file and is told which Id
    // attributes the signature and signed-properties elements use, so that it can resolve
    // references to them.
    if (type == sidrel::ContentType::Pdf) {
        showChecker("pdfsig", "", signedFile);
        return;
    }
    showChecker("xmlsec1",
                "--verify --trusted-pem '" + caFile.string() +
                    "' --id-attr:Id http://www.w3.org/2000/09/xmldsig#:Signature"
                    " --id-attr:Id http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                signedFile);
}

// Signs `document` through PodpiszPlik with the default output name; true
// when it was signed.
bool signFile(const fs::path& document, sidrel::ContentType type, const fs::path& caFile)
{
    // Only a result of exactly 1 counts as signed; any other value returns false before the signed
    // copy is looked for.
    const int result = step("PodpiszPlik(\"" + document.filename().string() + "\")",
                            PodpiszPlik(0, PodpisKwalifikowany, document.c_str(), "", ZawartoscNieznana));
    if (result != 1)
        return false;
    // The library is asked for the name it gave the signed copy of this document.
    const fs::path signedFile = take(NazwaPlikuPodpisanego(document.c_str()));
    std::printf("    signed file: %s\n", signedFile.c_str());
    std::printf("    signed with: %s\n", take(PodajParametrString(kSignedUsing)).c_str());
    const std::string signedDocument = readFile(signedFile);
    describeSignatures(signedDocument, type);
    check(signedFile, type, caFile);
    return true;
}

// Signs `document` in memory through PodpiszBufor; true when it was signed.
bool signBuffer(const std::string& document, const char* attachmentName, const fs::path& keepAs,
                const fs::path& caFile)
{
    // block and size are the out-parameters through which PodpiszBufor returns the signed bytes.
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    const int result = step(std::string("PodpiszBufor(") + std::to_string(document.size()) + " bytes, \"" +
                                attachmentName + "\")",
                            PodpiszBufor(0, PodpisKwalifikowany, reinterpret_cast<const unsigned char*>(document.data()),
                                         static_cast<std::int32_t>(document.size()), &block, &size, attachmentName,
                                         ZawartoscNieznana));
    if (result != 1)
        return false;
    // The block comes from LocalAlloc and goes back with LocalFree.
    const std::string signedDocument(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
    // The bytes are already copied into signedDocument, so freeing the block here leaves the rest
    // of the function unaffected.
    LocalFree(block);
    writeFile(keepAs, signedDocument);
    std::printf("    %d signed bytes, kept as %s\n", size, keepAs.c_str());
    // The only buffer signed here is the invoice, so the result is read and checked as XML.
    describeSignatures(signedDocument, sidrel::ContentType::Xml);
    check(keepAs, sidrel::ContentType::Xml, caFile);
    return true;
}

int run()
{
    const fs::path work = makeWorkFolder();
    // These variables are set before any library call, so the soft store, the per-user settings
    // and a fallback runtime folder all land under work.
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("SIDREL_PKCS11_MODULES", "", 1);  // only the soft store, no smart cards
    // A private runtime folder is made only when the session has none. Its permissions are
    // owner-only, as Qt expects of XDG_RUNTIME_DIR.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        fs::create_directories(work / "runtime");
        fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    }
    const bool headless = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (headless)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::printf("Sidrel demo in %s%s\n\n", work.c_str(), headless ? " (no display: offscreen dialogs)" : "");

    std::printf("A demo CA issues a signing certificate into the soft store:\n");
    const sidrel::demo::DemoPki pki;
    const DemoCertificate signer = pki.issueSigner("Jan", "Kowalski", "44051401458");
    // The certificate and its key go as two files into the store folder under XDG_DATA_HOME, where
    // the soft store looks for them.
    const fs::path store = work / "data" / "Tolmek" / "Certificates" / "My";
    writeFile(store / "jan_kowalski.crt", signer.certificatePem);
    writeFile(store / "jan_kowalski.key", signer.privateKeyPem);
    const fs::path caFile = work / "demo-ca.crt";
    // The CA goes to a file of its own, which xmlsec1 later receives through --trusted-pem.
    writeFile(caFile, pki.caCertificatePem());
    std::printf("  %s\n  thumbprint %s\n\n", (store / "jan_kowalski.crt").c_str(), signer.thumbprint.c_str());

    std::printf("Parameters, through the UI library's forwards:\n");
    // The results of these three calls are only printed; signing goes ahead even if one of them
    // fails.
    step("UstawParametryZZestawu(\"ParametryTolmek\")", UstawParametryZZestawu("ParametryTolmek"));
    step("UstawParametrString(\"PAdES.Signature.Location\", \"Warszawa\")",
         UstawParametrString("PAdES.Signature.Location", "Warszawa"));
    step(std::string("UstawParametrString(\"") + kAutoSelect + "\", thumbprint)",
         UstawParametrString(kAutoSelect, signer.thumbprint.c_str()));

    const fs::path documents = work / "documents";
    const fs::path invoice = documents / "faktura.xml";
    const fs::path contract = documents / "umowa.pdf";
    writeFile(invoice, sidrel::demo::sampleInvoiceXml());
    writeFile(contract, sidrel::demo::sampleContractPdf());

    std::printf("\nSigning (the dialog picks the host's certificate by itself):\n");
    // &= on a bool does not short-circuit, so all three signings are attempted even after a
    // failure, and allSigned stays true only if each one succeeds.
    bool allSigned = signFile(invoice, sidrel::ContentType::Xml, caFile);
    allSigned &= signFile(contract, sidrel::ContentType::Pdf, caFile);
    allSigned &= signBuffer(sidrel::demo::sampleInvoiceXml(), "faktura.xml", documents / "faktura.bufor.xml", caFile);

    std::printf("\n%s\nThe files stay in %s (the demo CA is demo-ca.crt there).\n",
                allSigned ? "Every document was signed." : "Not every document was signed.", work.c_str());
    // The exit status is 0 only when all three documents were signed.
    return allSigned ? 0 : 1;
}

}  // namespace

int main()
{
    try {
        // Exceptions from folder creation, file writing or the PKI end the demo with a message on
        // stderr and status 1.
        return run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "sidrel_demo: %s\n", failure.what());
        return 1;
    }
}

// Enveloped XAdES signing of a 20 MB XML document against `xmlsec1 --sign`
// of the same document with the same soft RSA key (a plain XML-DSig
// template, run as a child process). Both sides read the input file and
// write the signed file. Prints the best time of several rounds and the
// ratio (goal: <= 1, not slower than xmlsec1).
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"
#include "support/XmlSecVerify.h"
#include "xmlsig/XadesSigner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace sidrel;

// 20u << 20 is 20 × 1,048,576 = 20,971,520 bytes. makeDocument stops adding records only once this
// size is reached, so the document ends slightly above it.
constexpr std::size_t kDocumentSize = 20u << 20;
// Each side runs this many times and only its fastest run is kept.
constexpr int kRounds = 5;

// A tax-register-like document: a header and many invoice records, with
// namespaces on the root, attributes and Polish text.
std::string makeDocument()
{
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2022/02/17/02171/\" "
        "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2021/06/08/eD/DefinicjeTypy/\">\n"
        "  <Naglowek><KodFormularza kodSystemowy=\"JPK_FA (4)\" wersjaSchemy=\"1-0\">JPK_FA</KodFormularza>"
        "<CelZlozenia>1</CelZlozenia><DataWytworzeniaJPK>2024-01-31T12:00:00</DataWytworzeniaJPK></Naglowek>\n";
    // The loop overshoots kDocumentSize by at most one record plus the closing tag, which fits in
    // the extra 4096 bytes, so the string never reallocates while it grows.
    document.reserve(kDocumentSize + 4096);
    // The size is checked before each record, and numbering starts at 1. The amounts use integer
    // division: number 10 gives P_14_1 = 10 * 23 / 100 = 2 and P_15 = 12.
    for (int number = 1; document.size() < kDocumentSize; ++number) {
        const std::string n = std::to_string(number);
        document += "  <Faktura typ=\"G\">\n    <KodWaluty>PLN</KodWaluty>\n    <P_1>2024-01-15</P_1>\n"
                    "    <P_2A>FV/" + n + "/2024</P_2A>\n"
                    "    <P_3A>Przedsiębiorstwo Handlowe Zażółć Gęślą sp. z o.o.</P_3A>\n"
                    "    <P_3B>ul. Świętokrzyska " + n + ", 00-001 Łódź</P_3B>\n"
                    "    <etd:NIP>5260250274</etd:NIP>\n"
                    "    <P_13_1>" + n + ".00</P_13_1><P_14_1>" + std::to_string(number * 23 / 100) + ".00</P_14_1>\n"
                    "    <P_15>" + std::to_string(number + number * 23 / 100) + ".00</P_15>\n"
                    "    <!-- pozycja " + n + " -->\n  </Faktura>\n";
    }
    document += "</JPK>\n";
    return document;
}

// The same document with an enveloped XML-DSig template for xmlsec1:
// RSA-SHA256, SHA-256 reference over the whole document, the certificate
// in KeyInfo.
std::string makeTemplate(const std::string& document)
{
    // DigestValue, SignatureValue and X509Data are left empty for xmlsec1 to fill. URI="" with the
    // enveloped-signature transform digests the whole document minus the Signature element.
    const std::string signature =
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
        "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
        "<ds:Reference URI=\"\"><ds:Transforms>"
        "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></ds:Transforms>"
        "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/></ds:Reference>"
        "</ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data/></ds:KeyInfo></ds:Signature>";
    std::string result = document;
    // Placing the signature before the root's closing tag makes it the last child of JPK, which is
    // what makes it enveloped.
    result.insert(result.rfind("</JPK>"), signature);
    return result;
}

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    // Binary mode writes the bytes unchanged. A failed write ends the process, so no time is
    // reported for a partial file.
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The minimum of kRounds runs discards runs slowed by other load. 1e300 starts above any real
// time, so the first run always becomes the best.
double bestSeconds(const std::function<void()>& run)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

}  // namespace

int main()
{
    // A fresh CA and RSA certificate for each run. The same key signs in-process through
    // TestSigningKey and is written as PEM for xmlsec1.
    const test::TestCa ca;
    test::CertificateRequest request;
    request.keyType = test::KeyType::Rsa;
    const test::TestCertificate signer = ca.issue(request);
    const test::TestSigningKey key(signer.key());

    const test::TempDir folder;
    const std::string document = makeDocument();
    const auto input = folder.write("input.xml", document);
    const auto templateFile = folder.write("template.xml", makeTemplate(document));
    const auto keyFile = folder.write("key.pem", signer.privateKeyPem());
    const auto certificateFile = folder.write("certificate.pem", signer.certificatePem());
    const auto ours = folder / "signed-sidrel.xml";
    const auto theirs = folder / "signed-xmlsec1.xml";

    XAdESParameters parameters;
    parameters.Signature.emplace().Format = XAdESSignatureFormat::Enveloped;
    const XadesSigner xadesSigner(Certificate::fromPem(signer.certificatePem()), key);
    // The timed work includes reading input.xml and writing the signed file, the same file work
    // xmlsec1 does.
    const double sidrel = bestSeconds([&] { writeFile(ours, xadesSigner.sign(test::readFile(input), parameters)); });

    // --privkey-pem takes the key file and certificate file joined by a comma. Because xmlsec1
    // runs as a child process, its start-up time is part of its measured time.
    const std::vector<std::string> command = {SIDREL_XMLSEC1, "--sign", "--privkey-pem",
                                              keyFile.string() + "," + certificateFile.string(), "--output",
                                              theirs.string(), templateFile.string()};
    const double xmlsec1 = bestSeconds([&] {
        const test::ProcessResult result = test::runProcess(command);
        // A failing xmlsec1 stops the benchmark with its output, rather than timing a run that
        // signed nothing.
        if (result.exitCode != 0) {
            std::fprintf(stderr, "xmlsec1 failed:\n%s\n", result.output.c_str());
            std::exit(1);
        }
    });

    // A fast signer is worth nothing if its signature does not verify.
    const std::string signedDocument = test::readFile(ours);
    // The +4 skips the five characters Id=" minus one, leaving idStart on the S of "Signature-".
    // The Id then runs up to the next double quote.
    const std::size_t idStart = signedDocument.find("Id=\"Signature-") + 4;
    const std::string signatureId = signedDocument.substr(idStart, signedDocument.find('"', idStart) - idStart);
    // Verifies the signature with that Id through xmlsec against the test CA, written to its own
    // file.
    const test::ProcessResult verified =
        test::verifyWithXmlSec(ours, folder.write("ca.pem", ca.certificate().certificatePem()), signatureId);
    if (verified.exitCode != 0) {
        std::fprintf(stderr, "the signed document does not verify:\n%s\n", verified.output.c_str());
        return 1;
    }

    std::printf("document: %zu bytes, enveloped, RSA-2048, SHA-256, best of %d\n", document.size(), kRounds);
    std::printf("XadesSigner   %8.1f ms   xmlsec1 --sign %8.1f ms   ratio %.2f (goal <= 1)\n", sidrel * 1e3,
                xmlsec1 * 1e3, sidrel / xmlsec1);
    return 0;
}

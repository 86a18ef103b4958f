#pragma once

#include <string>
#include <vector>

// PDF documents made at test time: small files written here with a classic
// cross-reference table, and their variants rewritten by the qpdf command.
namespace sidrel::test {

// Writes numbered objects and a classic cross-reference table.
class PdfFileBuilder {
public:
    explicit PdfFileBuilder(std::string version = "1.4");

    // A new object (numbered from 1) with this body.
    int add(std::string body);
    int reserve();
    void set(int number, std::string body);
    // A stream object's body.
    static std::string stream(const std::string& entries, const std::string& data);

    // The file with /Root and /Info (0: none) and a fixed /ID.
    std::string write(int root, int info = 0) const;

private:
    std::string version_;
    std::vector<std::string> bodies_;
};

// A PDF 1.4 file with a classic table and `pages` pages of 595 × 842
// points, each with a line of text.
std::string classicPdf(int pages = 1);

// The file rewritten by the qpdf command with these options (for example
// "--object-streams=generate", "--linearize", "--encrypt ..."). Throws when
// qpdf fails.
std::string rewriteWithQpdf(const std::string& pdf, const std::vector<std::string>& options);

// PDF 1.7 with object streams and a cross-reference stream.
std::string objectStreamPdf(int pages = 1);

// A hybrid-reference file: a classic table whose trailer has /XRefStm
// pointing at a cross-reference stream for an object kept in an object
// stream.
std::string hybridPdf();

// One page with a text field; the AcroForm is an indirect object or direct
// in the catalog.
std::string acroFormPdf(bool directAcroForm);

// Two pages that inherit /Resources, /MediaBox and /Rotate 90 from /Pages.
std::string inheritedRotatedPdf();

// Two pages that share one indirect /Annots array holding a link.
std::string sharedAnnotsPdf();

// One page whose indirect /Annots array lists itself besides a link.
std::string annotsLoopPdf();

// The classic sample whose trailer names an earlier section where there is
// none, as a program that updated a file and lost its earlier part writes
// it: readers open it only by reconstructing its structure.
std::string pdfOpenedOnlyByRecovery(int pages = 1);

// Encrypted with AES-256 and an empty user password.
std::string encryptedPdf();

// `pdf` encrypted by the qpdf command with `userPassword` (empty: the
// document opens without one), an owner password and `options` such as
// {"256"} or {"128", "--use-aes=n"}.
std::string encryptedPdf(const std::string& pdf, const std::string& userPassword,
                         const std::vector<std::string>& options);

// A file encrypted by qpdf whose encryption dictionary names a security
// handler ("/Nieznany") or a revision (9) that no reader knows.
std::string withUnknownSecurityHandler(std::string encrypted);
std::string withUnknownRevision(std::string encrypted);

}  // namespace sidrel::test

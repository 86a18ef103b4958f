/*
 * Builds small PDF files for tests as text: PdfFileBuilder numbers objects in the order they are
 * added, lets a number be reserved with a null body and filled in later so objects can refer to
 * each other, and writes a classic cross-reference table from the offsets it records. The sample
 * functions use it for plain, form, inherited-attribute and annotation cases, write a hybrid file
 * by hand, and pass files through qpdf for object streams and encryption. The damaging helpers
 * replace text of equal length or add a trailer key, leaving the earlier objects' offsets as they
 * were.
 */
#include "support/PdfSamples.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace sidrel::test {
namespace {

std::string pageContent(int number)
{
    // The text uses the font resource F1, which every page drawing this content has to supply
    // through its resources.
    return "BT /F1 24 Tf 72 720 Td (Strona " + std::to_string(number) + ") Tj ET\n0 0 1 RG 72 700 m 523 700 l S\n";
}

const char* const kId = "/ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";

// Replaces the one occurrence of `from` by the text of the same length `to`,
// so that every offset of the file stays right.
std::string replacedInPlace(std::string file, std::string_view from, std::string_view to)
{
    // Throws when from is missing, occurs twice, or differs in length from to.
    const std::size_t at = file.find(from);
    if (at == std::string::npos || from.size() != to.size() || file.find(from, at + 1) != std::string::npos)
        throw std::runtime_error("no single " + std::string(from) + " to replace");
    file.replace(at, from.size(), to);
    return file;
}

}  // namespace

PdfFileBuilder::PdfFileBuilder(std::string version) : version_(std::move(version)) {}

int PdfFileBuilder::add(std::string body)
{
    bodies_.push_back(std::move(body));
    // Object numbers start at 1, so a new object's number is the count after adding it: the first
    // add gives 1.
    return static_cast<int>(bodies_.size());
}

int PdfFileBuilder::reserve()
{
    // The null body holds the number until set replaces it, so objects that point at each other
    // can be filled in any order.
    return add("null");
}

void PdfFileBuilder::set(int number, std::string body)
{
    // at() throws std::out_of_range for number 0 or a number never handed out.
    bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body);
}

std::string PdfFileBuilder::stream(const std::string& entries, const std::string& data)
{
    // /Length counts only data; the newline after stream and the one before endstream are not part
    // of it.
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string PdfFileBuilder::write(int root, int info) const
{
    std::string out = "%PDF-" + version_ + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        // Each offset is taken before the object's header line, the byte its xref entry points to.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 heads the free list, so the table and /Size count one more than the objects: three
    // objects give "0 4".
    out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Each entry is exactly 20 bytes (10 digits, space, 5 digits, space, n, CR LF), which fits
        // in 24 with the terminating zero.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " + std::to_string(root) + " 0 R";
    // An info of 0 leaves /Info out of the trailer.
    if (info)
        out += " /Info " + std::to_string(info) + " 0 R";
    // startxref gives the byte where the xref keyword starts.
    out += std::string(" ") + kId + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string classicPdf(int pages)
{
    PdfFileBuilder file;
    // Catalog and tree are reserved as 1 and 2 because their bodies need numbers made later; two
    // pages give font 3, contents 4 and 6, pages 5 and 7, and info 8.
    const int catalog = file.reserve();
    const int tree = file.reserve();
    const int font = file.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    // With zero pages the tree has empty /Kids and /Count 0.
    for (int page = 1; page <= pages; ++page) {
        const int content = file.add(PdfFileBuilder::stream("", pageContent(page)));
        const int pageObject =
            file.add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 595 842] /Resources "
                     "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) +
                     " 0 R >>");
        kids += std::to_string(pageObject) + " 0 R ";
    }
    file.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    const int info = file.add("<< /Producer (Sidrel tests) /Title (Pr\\363bka) >>");
    return file.write(catalog, info);
}

std::string rewriteWithQpdf(const std::string& pdf, const std::vector<std::string>& options)
{
    TempDir folder;
    const auto input = folder.write("in.pdf", pdf);
    const auto output = folder / "out.pdf";
    // SIDREL_QPDF names the qpdf program; the options come before the input and output paths.
    std::vector<std::string> arguments{SIDREL_QPDF};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(input.string());
    arguments.push_back(output.string());
    const ProcessResult result = runProcess(arguments);
    // Any exit code other than 0 or 3 throws with the program's output.
    if (result.exitCode != 0 && result.exitCode != 3)
        throw std::runtime_error("qpdf failed: " + result.output);
    return readFile(output);
}

std::string objectStreamPdf(int pages)
{
    // The classic file is repacked into object streams, with a header version of at least 1.7.
    return rewriteWithQpdf(classicPdf(pages), {"--object-streams=generate", "--min-version=1.7"});
}

std::string hybridPdf()
{
    // Objects 1..5 are classic; object 6 (the font) lives in the object
    // stream 7, which only the cross-reference stream 8 lists.
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    // Indexed by object number; slot 0 is unused and slot 6 stays 0 because object 6 is never
    // written as a top-level object.
    std::vector<std::size_t> offsets(9, 0);
    const auto put = [&](int number, const std::string& body) {
        offsets[static_cast<std::size_t>(number)] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    put(1, "<< /Type /Catalog /Pages 2 0 R >>");
    put(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    put(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 6 0 R >> >> "
           "/Contents 4 0 R >>");
    put(4, PdfFileBuilder::stream("", pageContent(1)));
    put(5, "<< /Producer (hybrid) >>");
    const std::string member = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string header = "6 0 ";
    // /First is the length of the header naming object 6 and its offset, 4 bytes here, so the font
    // starts right after it.
    put(7, PdfFileBuilder::stream("/Type /ObjStm /N 1 /First " + std::to_string(header.size()), header + member));
    std::string entries;
    entries += std::string("\x02\x00\x00\x00\x07\x00\x00", 7);  // object 6: in stream 7 at index 0
    // /W [1 4 2] makes each entry 1 + 4 + 2 = 7 bytes, the length of the one entry written, and
    // /Index [6 1] makes it describe object 6 alone.
    put(8, PdfFileBuilder::stream("/Type /XRef /Size 9 /W [1 4 2] /Index [6 1]", entries));
    const std::size_t xref = out.size();
    out += "xref\n0 9\n0000000000 65535 f\r\n";
    for (int number = 1; number <= 8; ++number) {
        char entry[24];
        // The classic table marks object 6 free with generation 1, so that table alone gives no
        // location for the font.
        if (number == 6)
            std::snprintf(entry, sizeof entry, "%010d %05d f\r\n", 0, 1);
        else
            std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[static_cast<std::size_t>(number)]);
        out += entry;
    }
    // /XRefStm holds the offset of object 8, the cross-reference stream that locates the font.
    out += "trailer\n<< /Size 9 /Root 1 0 R /Info 5 0 R /XRefStm " + std::to_string(offsets[8]) + " " + kId +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string acroFormPdf(bool directAcroForm)
{
    PdfFileBuilder file;
    // The page is reserved too: the field's /P needs the page number while the page's /Annots
    // needs the field number.
    const int catalog = file.reserve();
    const int tree = file.reserve();
    const int page = file.reserve();
    const int font = file.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = file.add(PdfFileBuilder::stream("", pageContent(1)));
    const int appearance = file.add(PdfFileBuilder::stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 " + std::to_string(font) +
            " 0 R >> >>",
        "/Tx BMC BT /F1 12 Tf 2 5 Td (Jan) Tj ET EMC"));
    const int field = file.add("<< /FT /Tx /T (Imie) /V (Jan) /Type /Annot /Subtype /Widget /Rect [72 600 272 620] "
                               "/P " + std::to_string(page) + " 0 R /F 4 /DA (/F1 12 Tf 0 g) /AP << /N " +
                               std::to_string(appearance) + " 0 R >> >>");
    file.set(page, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 595 842] /Resources "
                   "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) +
                   " 0 R /Annots [" + std::to_string(field) + " 0 R] >>");
    file.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const std::string form = "<< /Fields [" + std::to_string(field) + " 0 R] /DA (/F1 12 Tf 0 g) /DR << /Font << /F1 " +
                             std::to_string(font) + " 0 R >> >> /NeedAppearances false >>";
    // The same form dictionary goes either inline in the catalog or into an object of its own,
    // referred to by number.
    if (directAcroForm) {
        file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R /AcroForm " + form + " >>");
    } else {
        const int acroForm = file.add(form);
        file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R /AcroForm " +
                              std::to_string(acroForm) + " 0 R >>");
    }
    return file.write(catalog);
}

std::string inheritedRotatedPdf()
{
    PdfFileBuilder file;
    const int catalog = file.reserve();
    const int tree = file.reserve();
    const int font = file.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    for (int page = 1; page <= 2; ++page) {
        const int content = file.add(PdfFileBuilder::stream("", pageContent(page)));
        // The pages carry only /Parent and /Contents; media box, rotation and font resource sit on
        // the tree node, so the pages get them only by inheritance.
        kids += std::to_string(file.add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /Contents " +
                                        std::to_string(content) + " 0 R >>")) +
                " 0 R ";
    }
    file.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 /Rotate 90 /MediaBox [0 0 595 842] /Resources "
                   "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>");
    file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    return file.write(catalog);
}

std::string sharedAnnotsPdf()
{
    PdfFileBuilder file;
    const int catalog = file.reserve();
    const int tree = file.reserve();
    // One annotations array object is referenced by both pages, so the same link annotation
    // belongs to two pages.
    const int annots = file.reserve();
    const int link = file.add("<< /Type /Annot /Subtype /Link /Rect [72 72 144 96] /Border [0 0 1] >>");
    file.set(annots, "[" + std::to_string(link) + " 0 R]");
    std::string kids;
    for (int page = 1; page <= 2; ++page) {
        // The content fills a rectangle and uses no font, so these pages carry no /Resources.
        const int content = file.add(PdfFileBuilder::stream("", "0 0 1 rg 72 72 72 24 re f\n"));
        kids += std::to_string(file.add("<< /Type /Page /Parent " + std::to_string(tree) +
                                        " 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(content) +
                                        " 0 R /Annots " + std::to_string(annots) + " 0 R >>")) +
                " 0 R ";
    }
    file.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
    file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    return file.write(catalog);
}

std::string annotsLoopPdf()
{
    PdfFileBuilder file;
    const int catalog = file.reserve();
    const int tree = file.reserve();
    const int annots = file.reserve();
    const int link = file.add("<< /Type /Annot /Subtype /Link /Rect [72 72 144 96] /Border [0 0 1] >>");
    // The array lists itself after the link, so following its entries by reference leads back to
    // the array.
    file.set(annots, "[" + std::to_string(link) + " 0 R " + std::to_string(annots) + " 0 R]");
    const int content = file.add(PdfFileBuilder::stream("", pageContent(1)));
    const int font = file.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int page = file.add("<< /Type /Page /Parent " + std::to_string(tree) +
                              " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + std::to_string(font) +
                              " 0 R >> >> /Contents " + std::to_string(content) + " 0 R /Annots " +
                              std::to_string(annots) + " 0 R >>");
    file.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    file.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    return file.write(catalog);
}

std::string pdfOpenedOnlyByRecovery(int pages)
{
    std::string pdf = classicPdf(pages);
    // rfind finds the trailer's /Root, the last in the file; /Prev 17 names a byte near the start
    // where no cross-reference section begins, so the trailer chain cannot be followed.
    pdf.insert(pdf.rfind("/Root "), "/Prev 17 ");
    return pdf;
}

std::string encryptedPdf()
{
    return encryptedPdf(classicPdf(1), "", {"256"});
}

std::string encryptedPdf(const std::string& pdf, const std::string& userPassword,
                         const std::vector<std::string>& options)
{
    // qpdf writes the weak RC4 only when told before the encryption.
    std::vector<std::string> arguments{"--allow-weak-crypto", "--encrypt", userPassword, "owner"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The -- closes the encryption options; rewriteWithQpdf then appends the input and output
    // paths after it.
    arguments.push_back("--");
    return rewriteWithQpdf(pdf, arguments);
}

std::string withUnknownSecurityHandler(std::string encrypted)
{
    // Throws unless the file holds exactly one /Filter /Standard.
    return replacedInPlace(std::move(encrypted), "/Filter /Standard", "/Filter /Nieznany");
}

std::string withUnknownRevision(std::string encrypted)
{
    // Throws unless the file holds exactly one /R 6, so it suits only files whose encryption
    // dictionary states that revision once.
    return replacedInPlace(std::move(encrypted), "/R 6", "/R 9");
}

}  // namespace sidrel::test

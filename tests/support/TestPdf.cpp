/*
 * Builds test PDFs and signs them. create makes a fresh document with qpdf's library. addSignature
 * appends an incremental update to a PDF: a signature dictionary, a signature field widget, and a
 * rewritten catalog and first page. It then fills in /ByteRange and embeds a detached CMS
 * signature made with OpenSSL. The string helpers turn bytes and UTF-8 into PDF literal, hex and
 * text strings, and assemblePdf lays out numbered objects behind a classic cross-reference table.
 */
#include "support/TestPdf.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <openssl/cms.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

namespace sidrel::test {
namespace {

std::string hexOf(std::string_view bytes)
{
    // Each byte becomes two upper-case digits, high nibble first: 0x3A gives "3A".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::string objectHeader(int number, int generation)
{
    // For example "5 0 obj" and a newline.
    return std::to_string(number) + " " + std::to_string(generation) + " obj\n";
}

// For example "12 0 R".
std::string reference(QPDFObjGen id)
{
    return std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " R";
}

// A dictionary's entries as object text, leaving out `skip`.
std::string entriesWithout(QPDFObjectHandle dictionary, const std::string& skip)
{
    // unparse writes each value in PDF syntax, so indirect values stay references such as "3 0 R".
    // Every entry ends in a space so the caller can append more keys directly.
    std::string text;
    for (const std::string& key : dictionary.getKeys())
        if (key != skip)
            text += key + " " + dictionary.getKey(key).unparse() + " ";
    return text;
}

// The items of an array (or of nothing) as object text.
std::string itemsOf(QPDFObjectHandle array)
{
    std::string text;
    // A null or non-array value yields empty text, so the caller's new list holds only the items
    // it adds.
    if (array.isArray())
        for (QPDFObjectHandle item : array.aitems())
            text += item.unparse() + " ";
    return text;
}

std::size_t lastStartXref(std::string_view pdf)
{
    // The last startxref belongs to the newest section, which /Prev must point at.
    const auto keyword = pdf.rfind("startxref");
    if (keyword == std::string_view::npos)
        throw std::runtime_error("no startxref");
    // Skips the nine-letter keyword. stoul skips the newline that follows and reads the offset's
    // digits, looking at no more than 32 characters.
    return std::stoul(std::string(pdf.substr(keyword + 9, 32)));
}

std::string signedCms(std::string_view data, const TestPdf::Signature& signature)
{
    ossl::X509Stack extra(sk_X509_new_null());
    for (const TestCertificate* certificate : signature.extraCertificates) {
        X509_up_ref(certificate->x509());
        sk_X509_push(extra.get(), certificate->x509());
    }
    ossl::UniquePtr<BIO> input(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    // CMS_DETACHED keeps the PDF bytes out of the message, CMS_BINARY signs them without
    // line-ending conversion, and CMS_NOSMIMECAP leaves out the SMIMECapabilities attribute.
    unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP;
    // With CMS_USE_KEYID the signer is named by subject key identifier instead of issuer and
    // serial number.
    if (signature.signerByKeyId)
        flags |= CMS_USE_KEYID;
    // CMS_NOCERTS leaves the signer's certificate out of the message; the extra certificates are
    // still included.
    if (signature.withoutSignerCertificate)
        flags |= CMS_NOCERTS;
    ossl::UniquePtr<CMS_ContentInfo> cms;
    // With no signer and CMS_PARTIAL, the message carries only certificates and no SignerInfo.
    if (signature.certificatesOnly)
        cms.reset(CMS_sign(nullptr, nullptr, extra.get(), nullptr, CMS_PARTIAL | CMS_DETACHED));
    else
        cms.reset(CMS_sign(signature.signer->x509(), signature.signer->key(), extra.get(), input.get(), flags));
    if (!cms)
        throw std::runtime_error("CMS_sign failed: " + ossl::takeErrorText());
    unsigned char* der = nullptr;
    // Given a null pointer, i2d allocates the DER buffer; it is copied out and then released with
    // OPENSSL_free.
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        throw std::runtime_error("i2d_CMS_ContentInfo failed");
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

}  // namespace

std::string pdfLiteralString(std::string_view bytes)
{
    // Only parentheses and backslashes are escaped; every other byte is copied as it is, so "a(b"
    // becomes "(a\(b)".
    std::string text = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + ")";
}

std::string pdfHexString(std::string_view bytes)
{
    return "<" + hexOf(bytes) + ">";
}

std::string pdfTextString(std::string_view utf8)
{
    // Any byte outside printable ASCII switches the whole string to UTF-16BE hex.
    bool ascii = true;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            ascii = false;
    if (ascii)
        return pdfLiteralString(utf8);
    // UTF-8 to UTF-16BE with its byte-order mark.
    std::string utf16 = "\xFE\xFF";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t code = 0;
        std::size_t length = 1;
        // The lead byte gives the sequence length: 110xxxxx means two bytes, 1110xxxx three,
        // anything else four. Each continuation byte adds six bits, so C5 82 gives (0x05 << 6) |
        // 0x02 = U+0142.
        if (lead < 0x80) {
            code = lead;
        } else if ((lead >> 5) == 0x6) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead >> 4) == 0xE) {
            code = lead & 0x0F;
            length = 3;
        } else {
            code = lead & 0x07;
            length = 4;
        }
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        auto unit = [&utf16](char32_t value) {
            utf16 += static_cast<char>(value >> 8);
            utf16 += static_cast<char>(value & 0xFF);
        };
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    return pdfHexString(utf16);
}

std::string assemblePdf(const std::vector<std::string>& objects, std::string_view trailerExtra)
{
    // The comment line's bytes above 0x7F mark the file as binary, as the PDF convention asks.
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    // objects[i] becomes object i + 1, and /Root is fixed at 1 0 R, so objects[0] must be the
    // catalog.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += objectHeader(static_cast<int>(i + 1), 0) + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // One subsection from 0 with /Size entries; entry 0 heads the free list with generation 65535.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation and "n", with a
        // space before the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // trailerExtra is pasted inside the trailer dictionary, for example an /Info reference.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + std::string(trailerExtra) +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string TestPdf::create(int pages, std::size_t imageBytes)
{
    QPDF document;
    document.emptyPDF();
    QPDFPageDocumentHelper pagesHelper(document);
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle page = document.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
        // Only the first page gets the image, and only when imageBytes is above zero.
        if (i == 0 && imageBytes > 0) {
            constexpr std::size_t kWidth = 1000;
            // Rows are 1000 one-byte grey pixels, rounded up: imageBytes 2500 gives height 3 and
            // 3000 bytes. The row width is a multiple of 8, so the 8-byte loop fills every byte.
            const std::size_t height = (imageBytes + kWidth - 1) / kWidth;
            std::string pixels(kWidth * height, '\0');
            // The fixed seed makes the pixels, and so the file, the same on every run.
            std::mt19937_64 random(42);
            for (std::size_t k = 0; k + 8 <= pixels.size(); k += 8) {
                const std::uint64_t value = random();
                std::memcpy(pixels.data() + k, &value, 8);
            }
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&document, pixels);
            image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " +
                                                      std::to_string(kWidth) + " /Height " + std::to_string(height) +
                                                      " /ColorSpace /DeviceGray /BitsPerComponent 8 >>"));
            page.getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
            page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
            // The cm matrix scales the unit image square to 595 × 842, so the image covers the
            // page.
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&document, "q 595 0 0 842 0 0 cm /Im0 Do Q\n"));
        }
        pagesHelper.addPage(page, false);
    }
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // Uncompressed streams, no object streams and a deterministic /ID give a classic
    // cross-reference table and the same bytes for the same input.
    writer.setCompressStreams(false);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setDeterministicID(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string TestPdf::addSignature(std::string_view pdf, const Signature& signature)
{
    QPDF document;
    document.setSuppressWarnings(true);
    // qpdf only parses the input to learn its object numbers and entries. The update is text
    // appended to the original bytes, which stay unchanged.
    document.processMemoryFile("base", pdf.data(), pdf.size());
    QPDFObjectHandle trailer = document.getTrailer();
    QPDFObjectHandle root = document.getRoot();
    QPDFObjectHandle page = QPDFPageDocumentHelper(document).getAllPages().at(0).getObjectHandle();
    // /Size is one past the highest object number, so Size and Size + 1 are free for the two new
    // objects.
    const int firstNew = trailer.getKey("/Size").getIntValueAsInt();
    const int signatureNumber = firstNew;
    const int fieldNumber = firstNew + 1;

    // The capacity counts bytes; the hex string in /Contents takes twice as many digits.
    const std::size_t capacity = signature.contents ? signature.contents->size() : signature.contentsCapacity;
    std::string signatureDictionary = "<< /Type /Sig /Filter /Adobe.PPKLite ";
    if (!signature.subFilter.empty())
        signatureDictionary += "/SubFilter /" + signature.subFilter + " ";
    if (signature.reason)
        signatureDictionary += "/Reason " + *signature.reason + " ";
    if (signature.signingTime)
        signatureDictionary += "/M " + *signature.signingTime + " ";
    if (signature.cert)
        signatureDictionary += "/Cert " + *signature.cert + " ";
    // The zero placeholders have the same width as the real values written later. With a capacity
    // of 8192, /Contents holds 16384 zeros.
    signatureDictionary += "/ByteRange [0 0000000000 0000000000 0000000000] /Contents <" +
                           (signature.contents ? hexOf(*signature.contents) : std::string(capacity * 2, '0')) + "> >>";

    // The field and its widget annotation are one object. Its zero /Rect makes it invisible, and
    // /F 132 sets the Print (4) and Locked (128) flags.
    const std::string field = "<< /FT /Sig /T " + pdfTextString(signature.fieldName) + " /V " +
                              std::to_string(signatureNumber) + " 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
                              "/F 132 /P " + reference(page.getObjGen()) + " >>";
    const std::string fieldReference = std::to_string(fieldNumber) + " 0 R";
    QPDFObjectHandle form = root.getKey("/AcroForm");
    // The catalog is rewritten whole: every key but /AcroForm is copied, and the new /AcroForm
    // lists the existing fields plus the new one. /SigFlags 3 sets SignaturesExist and AppendOnly.
    const std::string catalog = "<< " + entriesWithout(root, "/AcroForm") + "/AcroForm << /Fields [ " +
                                itemsOf(form.isDictionary() ? form.getKey("/Fields") : QPDFObjectHandle::newNull()) +
                                fieldReference + " ] /SigFlags 3 >> >>";
    // The first page is rewritten with its earlier annotations followed by the new widget.
    const std::string pageText =
        "<< " + entriesWithout(page, "/Annots") + "/Annots [ " + itemsOf(page.getKey("/Annots")) + fieldReference + " ] >>";

    struct Update {
        QPDFObjGen id;
        std::string body;
    };
    // The signature dictionary comes first, so offsets[0] is where the /Contents and /ByteRange
    // searches below begin. The catalog and the page keep their old numbers and generations.
    const std::vector<Update> updates = {
        {QPDFObjGen(signatureNumber, 0), signatureDictionary},
        {QPDFObjGen(fieldNumber, 0), field},
        {root.getObjGen(), catalog},
        {page.getObjGen(), pageText},
    };
    // The newline ensures the first new object header starts on its own line.
    std::string result(pdf);
    if (result.empty() || result.back() != '\n')
        result += '\n';
    std::vector<std::size_t> offsets;
    for (const Update& update : updates) {
        offsets.push_back(result.size());
        result += objectHeader(update.id.getObj(), update.id.getGen()) + update.body + "\nendobj\n";
    }
    const std::size_t xref = result.size();
    result += "xref\n";
    // Each object gets its own one-entry subsection ("n 1"), since the four numbers are not
    // contiguous.
    for (std::size_t i = 0; i < updates.size(); ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%d 1\n%010zu %05d n \n", updates[i].id.getObj(), offsets[i],
                      updates[i].id.getGen());
        result += entry;
    }
    // /Prev chains this section to the input's newest cross-reference section, and /Info is
    // carried over when it is an indirect reference.
    result += "trailer\n<< /Size " + std::to_string(fieldNumber + 1) + " /Root " + reference(root.getObjGen()) +
              (trailer.getKey("/Info").isIndirect() ? " /Info " + reference(trailer.getKey("/Info").getObjGen()) : "") +
              " /Prev " + std::to_string(lastStartXref(pdf)) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    // The byte range leaves out the /Contents string, delimiters included.
    const std::size_t contentsStart = result.find("/Contents <", offsets[0]) + 10;
    // contentsStart is the '<' (find plus the ten characters of "/Contents "), and contentsEnd is
    // one past the '>'. With '<' at 1000 and a capacity of 4, the digits fill 1001–1008, '>' sits
    // at 1009 and the end is 1010.
    const std::size_t contentsEnd = contentsStart + 2 * capacity + 2;
    // Adding 12 lands just after "/ByteRange [", on the first placeholder "0".
    const std::size_t rangeAt = result.find("/ByteRange [", offsets[0]) + 12;
    char range[64];
    // The result has 34 characters, as long as the placeholder, so overwriting it moves no byte
    // and the offsets in the new table stay right. The third length runs from contentsEnd to the
    // end of the file.
    std::snprintf(range, sizeof range, "0 %010zu %010zu %010zu", contentsStart, contentsEnd,
                  result.size() - contentsEnd);
    result.replace(rangeAt, std::char_traits<char>::length(range), range);

    // A fixed contents value is left as given; otherwise a signature is made only when there is a
    // signer or certificatesOnly is set.
    if (!signature.contents && (signature.signer || signature.certificatesOnly)) {
        // The signed bytes are everything except the /Contents string and its delimiters, exactly
        // the two ranges in /ByteRange.
        const std::string signedData = result.substr(0, contentsStart) + result.substr(contentsEnd);
        const std::string hex = hexOf(signedCms(signedData, signature));
        if (hex.size() > 2 * capacity)
            throw std::runtime_error("the CMS message is larger than the reserved /Contents");
        // The hex is written just after '<', and the zeros after it remain as padding when the
        // message is shorter than the capacity.
        result.replace(contentsStart + 1, hex.size(), hex);
    }
    return result;
}

}  // namespace sidrel::test

/*
 * Signs a PDF by appending one incremental update to the caller's byte string. The constructor
 * opens the bytes with qpdf and finds the last cross-reference section, and pages() reads the page
 * tree once on demand. AddSignature allows a single pending signature, which Close(true) commits.
 * commit writes the signature dictionary with fixed-width placeholders plus the widget, annotation
 * and form objects, and appends the update. writeSignatureValue then fills in the byte range and
 * the hex CMS in place.
 */
#include "pdf/PdfDocument.h"

#include "base/Error.h"
#include "kit/KitError.h"
#include "pdf/IncrementalUpdate.h"
#include "pdf/PadesSignedData.h"
#include "pdf/PdfOpening.h"
#include "pdf/PdfSyntax.h"
#include "pdf/WidgetRenderer.h"
#include "pdf/XrefSection.h"

#include <qpdf/QPDF.hh>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace sidrel::pdf {
namespace {

// Each byte-range number goes into a field of exactly kByteRangeField asterisks, so filling it
// never shifts a byte of the file; ten digits cover any offset below 10^10.
constexpr std::string_view kByteRangePlaceholder = "/ByteRange [0 ********** ********** **********]";
constexpr std::size_t kByteRangeField = 10;
constexpr std::string_view kContentsKey = "/Contents <";
// Room left beyond the largest signature the certificate and key can make.
constexpr std::size_t kContentsSlack = 32;

std::string ref(int object, int generation = 0)
{
    return IncrementalUpdate::reference(object, generation);
}

// A dictionary's text with some entries replaced or added (values as text).
std::string dictionaryWith(QPDFObjectHandle dictionary, const std::map<std::string, std::string>& replacements)
{
    // Keys found in replacements are skipped and then re-added after the kept entries, so callers
    // must pass values already written in PDF syntax.
    std::string body = "<<";
    for (const std::string& key : dictionary.getKeys()) {
        if (replacements.count(key) != 0)
            continue;
        body += " " + QPDFObjectHandle::newName(key).unparse() + " " + dictionary.getKey(key).unparse();
    }
    for (const auto& [key, value] : replacements)
        body += " " + key + " " + value;
    return body + " >>";
}

// The items of an array as text; a lone dictionary counts as one item.
std::string itemsOf(QPDFObjectHandle value)
{
    std::string items;
    // Anything other than an array or a dictionary, including a missing key, gives no items.
    if (value.isArray()) {
        for (QPDFObjectHandle item : value.getArrayAsVector())
            items += (items.empty() ? "" : " ") + item.unparse();
    } else if (value.isDictionary()) {
        items = value.unparse();
    }
    return items;
}

void sha256Update(EVP_MD_CTX* context, std::string_view data)
{
    if (EVP_DigestUpdate(context, data.data(), data.size()) != 1)
        ossl::throwLastError("Nie można obliczyć skrótu SHA-256");
}


// Contents gets 2 * contentsSize zero hex digits, room for contentsSize bytes of DER; digits the
// signature does not use stay zero.
std::string signatureDictionary(const PdfSignature& signature, std::size_t contentsSize)
{
    const bool unicode = signature.widgetProps().SaveStringsInUnicodeEncoding;
    std::string dictionary = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /M " +
                             utcDate(signature.SigningTime);
    const auto text = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            dictionary += std::string(" /") + key + " " + textString(*value, unicode);
    };
    text("Name", signature.AuthorName);
    text("Reason", signature.Reason);
    text("Location", signature.Location);
    text("ContactInfo", signature.ContactInfo);
    // Placeholders of fixed width, filled in once the file is complete.
    return dictionary + " " + std::string(kByteRangePlaceholder) + " " + std::string(kContentsKey) +
           std::string(2 * contentsSize, '0') + "> >>";
}

// "Signature" and the first number no top-level field of the form uses.
std::string freeFieldName(QPDFObjectHandle fields)
{
    std::set<std::string> names;
    if (fields.isArray())
        for (QPDFObjectHandle field : fields.getArrayAsVector())
            if (field.isDictionary() && field.getKey("/T").isString())
                names.insert(field.getKey("/T").getUTF8Value());
    // With fields named Signature1 and Signature2 the result is Signature3; only top-level /T
    // strings are compared.
    for (int n = 1;; ++n)
        if (names.count("Signature" + std::to_string(n)) == 0)
            return "Signature" + std::to_string(n);
}

// Adds the widgets to their pages' /Annots: a new version of the page's own
// array object, or of the page when its array is direct, missing or shared
// with other pages.
void addToAnnots(IncrementalUpdate& update, const std::vector<PdfPage>& pages,
                 const std::vector<std::pair<std::size_t, int>>& widgets)
{
    // Counts the pages that point to each indirect /Annots array. A shared array must not be
    // extended, or the widget would appear on every page that shares it.
    std::map<QPDFObjGen, int> annotsUsers;
    for (const PdfPage& page : pages) {
        QPDFObjectHandle pageObject = page.dictionary;  // a copy: qpdf's accessors are not const
        QPDFObjectHandle annots = pageObject.getKey("/Annots");
        if (annots.isIndirect())
            ++annotsUsers[annots.getObjGen()];
    }
    std::map<std::size_t, std::string> added;
    for (const auto& [pageIndex, annotation] : widgets) {
        // Groups widgets by page, so each page gets one new array holding all its widgets in the
        // given order.
        std::string& list = added[pageIndex];
        list += (list.empty() ? "" : " ") + ref(annotation);
    }
    for (const auto& [pageIndex, list] : added) {
        QPDFObjectHandle page = pages[pageIndex].dictionary;
        QPDFObjectHandle annots = page.getKey("/Annots");
        std::string items = itemsOf(annots);
        items += (items.empty() ? "" : " ") + list;
        // The array object itself is rewritten only when this page is its sole user. Otherwise the
        // page gets an inline array, which also covers a direct or missing /Annots.
        if (annots.isIndirect() && annots.isArray() && annotsUsers[annots.getObjGen()] == 1)
            update.setObject(annots.getObjectID(), annots.getGeneration(), "[" + items + "]");
        else
            update.setObject(page.getObjectID(), page.getGeneration(),
                             dictionaryWith(page, {{"/Annots", "[" + items + "]"}}));
    }
}

// Adds the field to the AcroForm (made when missing), marking signatures
// present and the file append-only. An indirect AcroForm gets a new
// version; a direct or missing one a new version of the catalog.
void addToForm(IncrementalUpdate& update, QPDFObjectHandle catalog, int field)
{
    QPDFObjectHandle acroForm = catalog.getKey("/AcroForm");
    if (!acroForm.isDictionary()) {
        const int form = update.newObject();
        // SigFlags 3 sets both SignaturesExist (1) and AppendOnly (2).
        update.setObject(form, 0, "<< /Fields [" + ref(field) + "] /SigFlags 3 >>");
        update.setObject(catalog.getObjectID(), catalog.getGeneration(),
                         dictionaryWith(catalog, {{"/AcroForm", ref(form)}}));
        return;
    }
    QPDFObjectHandle fields = acroForm.getKey("/Fields");
    // The new field goes after the existing ones; a /Fields that is not an array is replaced by
    // one holding only the new field.
    const std::string items = (fields.isArray() ? itemsOf(fields) + " " : std::string()) + ref(field);
    const std::string form = dictionaryWith(acroForm, {{"/Fields", "[" + items + "]"}, {"/SigFlags", "3"}});
    if (acroForm.isIndirect())
        update.setObject(acroForm.getObjectID(), acroForm.getGeneration(), form);
    else
        update.setObject(catalog.getObjectID(), catalog.getGeneration(), dictionaryWith(catalog, {{"/AcroForm", form}}));
}

// /Root, /Info and /ID of the trailer, as they are.
std::string trailerEntries(QPDFObjectHandle trailer)
{
    std::string entries;
    // A key whose value is null is left out.
    for (const char* key : {"/Root", "/Info", "/ID"})
        if (trailer.hasKey(key) && !trailer.getKey(key).isNull())
            entries += std::string(" ") + key + " " + trailer.getKey(key).unparse();
    return entries;
}

// Fills the placeholders of the signature dictionary at `signatureStart`
// of the complete file: the byte range, then the signature over it.
void writeSignatureValue(std::string& bytes, std::size_t signatureStart, std::size_t contentsSize,
                         const PadesSignedData& signedData)
{
    const std::size_t byteRange = bytes.find(kByteRangePlaceholder, signatureStart);
    // contents points at the "<" of the hex string, since kContentsKey ends with that bracket.
    const std::size_t contents = bytes.find(kContentsKey, signatureStart) + kContentsKey.size() - 1;
    // afterContents lies just past the ">": the "<", then 2 * contentsSize digits, then the ">".
    const std::size_t afterContents = contents + 2 * contentsSize + 2;
    const std::size_t firstField = byteRange + std::string_view("/ByteRange [0 ").size();
    // The ranges are [0, contents) and [afterContents, end). For example, contents 1000 and
    // contentsSize 8000 give afterContents 1000 + 16000 + 2 = 17002.
    const std::size_t ranges[] = {contents, afterContents, bytes.size() - afterContents};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string value = std::to_string(ranges[i]);
        // Each number is written left-aligned and space-padded into its ten-character field; the
        // fields are one separating space apart.
        bytes.replace(firstField + i * (kByteRangeField + 1), kByteRangeField,
                      value + std::string(kByteRangeField - value.size(), ' '));
    }

    std::array<std::uint8_t, 32> digest{};
    ossl::UniquePtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        ossl::throwLastError("Nie można obliczyć skrótu SHA-256");
    // The hash is taken only after the byte range is written, because the range numbers lie inside
    // the hashed part.
    sha256Update(context.get(), std::string_view(bytes).substr(0, contents));
    sha256Update(context.get(), std::string_view(bytes).substr(afterContents));
    unsigned int digestSize = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digestSize) != 1)
        ossl::throwLastError("Nie można obliczyć skrótu SHA-256");

    const std::string der = signedData.sign(digest);
    // The size is checked before any hex digit is written. On a throw, commit cuts the file back
    // to its original length.
    if (der.size() > contentsSize)
        throw kit::ESecureBlackboxError("Podpis nie mieści się w miejscu zarezerwowanym dla niego.");
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < der.size(); ++i) {
        const auto byte = static_cast<unsigned char>(der[i]);
        // Writes uppercase hex, high nibble first, starting just after the "<".
        bytes[contents + 1 + 2 * i] = kHex[byte >> 4];
        bytes[contents + 2 + 2 * i] = kHex[byte & 15];
    }
}
}  // namespace

PdfDocument::PdfDocument(std::string& bytes) : bytes_(bytes), originalSize_(bytes.size()), qpdf_(std::make_unique<QPDF>())
{
    try {
        // A file that cannot be opened without a password is recorded as encrypted instead of
        // failing; pages() and commit then refuse it.
        if (!openUnlessEncrypted(*qpdf_, bytes_)) {
            encrypted_ = true;
            return;
        }
        encrypted_ = qpdf_->isEncrypted();
    } catch (const std::exception& e) {
        throw kit::ESecureBlackboxError(std::string("Nie można odczytać dokumentu jako PDF: ") + e.what());
    }
    // The kind and offset of the last section are kept for the update to chain to.
    const auto lastXref = lastXrefSection(bytes_);
    if (!lastXref)
        throw kit::ESecureBlackboxError(kDamagedXrefMessage);
    lastXref_ = *lastXref;
}

PdfDocument::~PdfDocument() = default;

const std::vector<PdfPage>& PdfDocument::pages()
{
    // The page tree is read once and cached; commit clears the cache when it releases qpdf.
    if (!pagesRead_) {
        if (!qpdf_)
            throw InvalidOperationError("Dokument został zamknięty.");
        if (encrypted_)
            throw InvalidOperationError("Dokument jest zaszyfrowany.");
        try {
            pages_ = readPageTree(qpdf_->getRoot());
        } catch (const std::exception& e) {
            throw kit::ESecureBlackboxError(std::string("Nie można odczytać drzewa stron: ") + e.what());
        }
        pagesRead_ = true;
    }
    return pages_;
}

int PdfDocument::PageInfoCount()
{
    return static_cast<int>(pages().size());
}

int PdfDocument::AddSignature()
{
    if (closed_)
        throw InvalidOperationError("Dokument został zamknięty.");
    // A second call throws, so signatures_ holds at most one entry.
    if (!signatures_.empty())
        throw InvalidOperationError("Jedna aktualizacja mieści jeden podpis.");
    signatures_.push_back(std::make_unique<PdfSignature>());
    return static_cast<int>(signatures_.size()) - 1;
}

PdfSignature& PdfDocument::Signatures(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= signatures_.size())
        throw ArgumentError("Brak podpisu " + std::to_string(index) + ".");
    return *signatures_[static_cast<std::size_t>(index)];
}

void PdfDocument::Close(bool save)
{
    if (closed_)
        return;
    // closed_ is set before commit, so a throwing commit still leaves the document closed and a
    // later Close does nothing.
    closed_ = true;
    // Close(false), or Close with no signature, only releases qpdf and leaves the bytes untouched.
    if (save && !signatures_.empty())
        commit(*signatures_.front());
    pages_.clear();
    qpdf_.reset();
}

void PdfDocument::commit(PdfSignature& signature)
{
    if (encrypted_)
        throw InvalidOperationError("Dokument jest zaszyfrowany.");
    if (!signature.key() || signature.certificate().isNull())
        throw InvalidOperationError("Podpis nie ma certyfikatu i klucza.");
    const std::vector<PdfPage>& allPages = pages();
    if (allPages.empty())
        throw kit::ESecureBlackboxError("Dokument nie ma stron.");
    const std::string_view original(bytes_.data(), originalSize_);

    // New objects never take a number the file used, freed ones included.
    QPDFObjectHandle trailer = qpdf_->getTrailer();
    int highest = 0;
    for (const auto& [objGen, entry] : qpdf_->getXRefTable())
        highest = std::max(highest, objGen.getObj());
    QPDFObjectHandle size = trailer.getKey("/Size");
    // For example, /Size 40 with object 45 in the table gives 46.
    const int oldSize = std::max(size.isInteger() ? size.getIntValueAsInt() : 0, highest + 1);
    IncrementalUpdate update(oldSize);

    const int signatureObject = update.newObject();
    const PadesSignedData signedData(signature.certificate(), *signature.key());
    // contentsSize is fixed before the dictionary is written, because its width sets every later
    // offset and writeSignatureValue must get the same value.
    const std::size_t contentsSize = signedData.maximumSize() + kContentsSlack;
    update.setObject(signatureObject, 0, signatureDictionary(signature, contentsSize));

    QPDFObjectHandle catalog = qpdf_->getRoot();
    QPDFObjectHandle acroForm = catalog.getKey("/AcroForm");
    const std::string fieldName =
        freeFieldName(acroForm.isDictionary() ? acroForm.getKey("/Fields") : QPDFObjectHandle::newNull());
    // Out-of-range page numbers are clamped: -1 signs page 0, and 99 on a three-page file signs
    // page 2.
    const auto signaturePage =
        static_cast<std::size_t>(std::clamp(signature.Page, 0, static_cast<int>(allPages.size()) - 1));
    QPDFObjectHandle needAppearances =
        acroForm.isDictionary() ? acroForm.getKey("/NeedAppearances") : QPDFObjectHandle::newNull();
    // Only a /NeedAppearances that is exactly true counts.
    const bool viewersRedrawFields = needAppearances.isBool() && needAppearances.getBoolValue();
    WidgetRenderer renderer(signature, update);
    const WidgetRenderer::Placement placement =
        renderer.render(allPages, signaturePage, fieldName, signatureObject, viewersRedrawFields);
    addToAnnots(update, allPages, placement.widgets);
    addToForm(update, catalog, placement.field);

    // The last original byte is passed for the update to follow; an empty file passes a line
    // break.
    const std::string tail = update.write(originalSize_, originalSize_ ? original.back() : '\n', lastXref_.kind,
                                          lastXref_.offset, trailerEntries(trailer), oldSize);

    // qpdf reads the original bytes, which may move when they grow.
    pages_.clear();
    pagesRead_ = false;
    qpdf_.reset();
    bytes_.reserve(originalSize_ + tail.size());
    bytes_ += tail;
    try {
        writeSignatureValue(bytes_, update.offsetOf(signatureObject), contentsSize, signedData);
    } catch (...) {
        // On any failure the appended update is cut off, restoring the caller's original bytes.
        // qpdf is already released, so the document cannot be read again.
        bytes_.resize(originalSize_);
        throw;
    }
}

}  // namespace sidrel::pdf

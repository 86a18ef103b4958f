/*
 * Provides the demo's two sample documents as byte strings that callers can write or sign
 * directly. One is a fixed XML invoice held as a UTF-8 raw string. The other is a one-page PDF
 * built object by object with qpdf and written to memory.
 */
#include "SampleDocuments.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace sidrel::demo {

std::string sampleInvoiceXml()
{
    // The raw string keeps the text byte for byte, including the non-ASCII UTF-8 characters and
    // the trailing newline.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Faktura xmlns="urn:sidrel:demo:faktura">
  <Numer>FV/7/2024</Numer>
  <DataWystawienia>2024-05-06</DataWystawienia>
  <Sprzedawca>Tolmek Sp. z o.o., ul. Żółkiewskiego 5, 00-950 Warszawa</Sprzedawca>
  <Nabywca>Jan Kowalski</Nabywca>
  <Pozycja nazwa="Usługa wdrożeniowa" ilosc="1" cena="1230.00"/>
  <DoZaplaty waluta="PLN">1512.90</DoZaplaty>
</Faktura>
)";
}

std::string sampleContractPdf()
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    // The content stream draws two lines of text in /F1; the resources dictionary below maps /F1
    // to the Helvetica font object.
    QPDFObjectHandle contents = QPDFObjectHandle::newStream(
        &pdf, "BT /F1 20 Tf 72 760 Td (Umowa nr 7/2024) Tj ET\n"
              "BT /F1 11 Tf 72 730 Td (Dokument przykladowy do podpisania w demonstracji Sidrel.) Tj ET\n");
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    page.replaceKey("/Contents", contents);
    page.replaceKey("/Resources", resources);
    // false means the page is appended after any existing pages; the document starts empty, so it
    // becomes the only page.
    QPDFPageDocumentHelper(pdf).addPage(page, false);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    // The writer's buffer is copied into the string, so the result outlives the writer.
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace sidrel::demo

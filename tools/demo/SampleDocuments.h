#pragma once

#include <string>

namespace sidrel::demo {

// A short invoice as an XML document (UTF-8).
std::string sampleInvoiceXml();

// A one-page PDF contract made with qpdf.
std::string sampleContractPdf();

}  // namespace sidrel::demo

#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <vector>

namespace sidrel::pdf {

// A page of a document as a signature widget needs it.
struct PdfPage {
    QPDFObjectHandle dictionary;  // the page object (indirect)
    // The visible area: the CropBox, else the MediaBox (inherited through
    // /Parent when the page has none), as llx, lly, urx, ury.
    std::array<double, 4> box{0, 0, 612, 792};
    // /Rotate (inherited likewise): 0, 90, 180 or 270, clockwise on screen.
    int rotate = 0;
};

// The pages in document order, walking /Kids from the catalog's /Pages. A
// node met twice (a loop) is not entered again; leaves that are not
// indirect objects cannot carry annotations and are left out.
std::vector<PdfPage> readPageTree(QPDFObjectHandle catalog);

}  // namespace sidrel::pdf

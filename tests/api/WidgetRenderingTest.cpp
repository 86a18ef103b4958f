#include "pdf/PdfSigner.h"

#include "schemes/Defaults.h"
#include "support/ChildProcess.h"
#include "support/PdfSamples.h"
#include "support/PngImage.h"
#include "support/ScopedCLocale.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

namespace sidrel::test {
namespace {

// Signs, renders the first page with pdftoppm and reads the picture back.
class WidgetRenderingTest : public ::testing::Test {
protected:
    WidgetRenderingTest()
        : signer_(TestCa::selfSigned(request())), certificate_(signer_.x509()), key_(signer_.key())
    {
    }

    static CertificateRequest request()
    {
        CertificateRequest r;
        r.subject = {{"C", "PL"}, {"CN", "Małgorzata Żółkiewska"}, {"serialNumber", "PNOPL-12345678901"}};
        return r;
    }

    PngImage render(const std::string& input, const PAdESParameters& parameters, int dpi)
    {
        return renderPage(pdf::PdfSigner(certificate_, key_).sign(input, parameters), dpi);
    }

    // The first page of `document` as pdftoppm draws it; what pdftoppm said
    // goes to rendererOutput_.
    PngImage renderPage(const std::string& document, int dpi)
    {
        const auto pdf = folder_.write("page.pdf", document);
        const auto base = folder_ / "page";
        const ProcessResult result = runProcess({SIDREL_PDFTOPPM, "-png", "-r", std::to_string(dpi), "-f", "1", "-l",
                                                 "1", "-singlefile", pdf.string(), base.string()});
        if (result.exitCode != 0)
            throw std::runtime_error("pdftoppm failed: " + result.output);
        rendererOutput_ = result.output;
        return PngImage::read(base.string() + ".png");
    }

    // Dark pixels of the texts on the light part of a built-in banner at 72 dpi.
    static int bannerTextPixels(const PngImage& page)
    {
        int textPixels = 0;
        for (int y = 754; y < 792; ++y)
            for (int x = 320; x < 440; ++x)
                textPixels += page.pixel(x, y)[0] < 100 ? 1 : 0;
        return textPixels;
    }

    static int darkness(const PngImage& image, int x0, int y0, int x1, int y1)
    {
        long total = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto* p = image.pixel(x, y);
                total += 765 - p[0] - p[1] - p[2];
            }
        return static_cast<int>(total / ((x1 - x0) * (y1 - y0)));
    }

    TestCertificate signer_;
    Certificate certificate_;
    TestSigningKey key_;
    TempDir folder_;
    std::string rendererOutput_;
};

TEST_F(WidgetRenderingTest, EachVisibleBuiltinSetDrawsItsBannerAndTexts)
{
    for (const char* name : {"ParametryTarnel", "ParametryBrivo", "ParametryTolmek"}) {
        SCOPED_TRACE(name);
        const Parameters parameters = Parameters::Deserialize(*Defaults::Parameters(name));
        // At 72 dpi a point is a pixel: the widget is x 300..550, y 754..792
        // from the top of the 842-point page.
        const PngImage page = render(classicPdf(1), *parameters.PAdES, 72);
        ASSERT_EQ(page.width, 595);
        const int area = 250 * 38;
        EXPECT_GT(page.countNonWhite(300, 754, 550, 792), area / 3);
        // Nothing is drawn around it.
        EXPECT_EQ(page.countNonWhite(280, 720, 570, 750) + page.countNonWhite(280, 796, 570, 820), 0);
        // The texts on the light part: dark pixels left of the ribbon.
        EXPECT_GT(bannerTextPixels(page), 150);
    }
}

// A host that follows its user's locale gets "6,5" from printf; the page's
// numbers must stay PDF syntax, or viewers draw the widget blank.
TEST_F(WidgetRenderingTest, APolishHostLocaleLeavesThePageSyntaxAlone)
{
    const ScopedCLocale polish("pl_PL.UTF-8");
    const Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    const std::string output = pdf::PdfSigner(certificate_, key_).sign(classicPdf(1), *parameters.PAdES);

    QPDF read;
    read.processMemoryFile("signed", output.data(), output.size());
    auto widgets = QPDFPageDocumentHelper(read).getAllPages().at(0).getAnnotations("/Widget");
    ASSERT_EQ(widgets.size(), 1u);
    const auto data = widgets[0].getAppearanceStream("/N").getStreamData(qpdf_dl_all);
    const std::string drawing(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    EXPECT_NE(drawing.find(" Tf"), std::string::npos);
    EXPECT_FALSE(std::regex_search(drawing, std::regex("[0-9],[0-9]"))) << drawing;

    const PngImage page = renderPage(output, 72);
    EXPECT_EQ(rendererOutput_.find("Syntax Error"), std::string::npos) << rendererOutput_;
    EXPECT_GT(bannerTextPixels(page), 150);
}

TEST_F(WidgetRenderingTest, MaskBitsOfOneAreTransparent)
{
    Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    const PngImage masked = render(classicPdf(1), *parameters.PAdES, 144);
    // 144 dpi: the widget is x 600..1100, y 1508..1584. The rounded corner
    // (mask bits 1) shows the white page; the ribbon (bits 0) is dark.
    EXPECT_LT(masked.countNonWhite(600, 1508, 602, 1510), 1);
    EXPECT_GT(darkness(masked, 1030, 1530, 1060, 1560), 300);

    parameters.PAdES->Widget->Background->MaskImage->ImageType = PDFImageType::MaskInverted;
    const PngImage inverted = render(classicPdf(1), *parameters.PAdES, 144);
    EXPECT_LT(darkness(inverted, 1030, 1530, 1060, 1560), 30) << "an inverted mask hides the ribbon";
}

TEST_F(WidgetRenderingTest, WidgetReadsUprightOnARotatedPage)
{
    const Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTolmek"));
    const PngImage page = render(inheritedRotatedPdf(), *parameters.PAdES, 72);
    ASSERT_EQ(page.width, 842) << "the page is shown turned";
    // At (300, 50) of the page as shown, 250 × 38: y 507..545 from the top.
    EXPECT_GT(page.countNonWhite(300, 507, 550, 545), 250 * 38 / 3);
    // The ribbon is on the right, the light part with the texts on the left.
    EXPECT_GT(darkness(page, 500, 512, 540, 540), darkness(page, 310, 512, 350, 540) + 100);
}

TEST_F(WidgetRenderingTest, DefaultWidgetWritesItsTexts)
{
    const Parameters parameters;
    const PngImage page = render(classicPdf(1), *parameters.PAdES, 72);
    // 200 × 60 at 36 points from the lower right corner: x 359..559, y 746..806.
    EXPECT_GT(page.countNonWhite(359, 746, 559, 806), 400);
}

// A form LibreOffice exported asks viewers to make its fields' appearances
// (/NeedAppearances true) and leaves them empty; poppler then draws every
// field widget itself, and a signature widget as an empty box. The signed
// form shows the signature, and its fields as they were.
TEST_F(WidgetRenderingTest, WidgetShowsOnALibreOfficeForm)
{
    const std::string form = readFile(std::filesystem::path(SIDREL_TEST_DATA_DIR) / "pdf/formularz-libreoffice.pdf");
    const Parameters parameters = Parameters::Deserialize(*Defaults::Parameters("ParametryTarnel"));
    const PngImage before = renderPage(form, 72);
    const PngImage page = render(form, *parameters.PAdES, 72);
    ASSERT_EQ(page.width, before.width);
    ASSERT_EQ(page.height, before.height);
    // The widget: x 300..550, y 754..792 from the top of the page.
    EXPECT_GT(page.countNonWhite(300, 754, 550, 792), 250 * 38 / 3);
    EXPECT_EQ(before.countNonWhite(300, 754, 550, 792), 0);
    // Everything else, the filled-in fields included, is drawn as before
    // (the page is not a whole number of points high: the widget's edge
    // rows are shared with the page around it).
    int changed = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (x >= 299 && x <= 550 && y >= 753 && y <= 792)
                continue;
            if (std::memcmp(page.pixel(x, y), before.pixel(x, y), 3) != 0)
                ++changed;
        }
    EXPECT_EQ(changed, 0);
    EXPECT_GT(before.countNonWhite(0, 0, page.width, 300), 1000) << "the fields are drawn";
}

}  // namespace
}  // namespace sidrel::test

// The built-in parameter sets as they lie in api/defaults, the texts that
// the library hands out unchanged.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace sidrel {
namespace {

constexpr const char* kNamespace = "https://kelo.pl/svn/Tolmek/Tools/Sidrel/Kelo.Tolmek.Nalo.SIG.API/Schemes";
constexpr int kBannerWidth = 2000;
constexpr int kBannerHeight = 308;

std::string readSet(const std::string& name)
{
    std::ifstream in(std::filesystem::path(SIDREL_DEFAULTS_DIR) / (name + ".xml"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DocDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct ContextDeleter {
    void operator()(xmlXPathContext* context) const noexcept { xmlXPathFreeContext(context); }
};
struct ObjectDeleter {
    void operator()(xmlXPathObject* object) const noexcept { xmlXPathFreeObject(object); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};

std::string textOf(xmlNode* node)
{
    const std::unique_ptr<xmlChar, XmlCharDeleter> content(xmlNodeGetContent(node));
    return content ? reinterpret_cast<const char*>(content.get()) : "";
}

const xmlChar* xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

std::string nameOf(const xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

// A parsed set with XPath queries in the parameters namespace (prefix p).
class SetDocument {
public:
    explicit SetDocument(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
    {
        if (!doc_)
            return;
        context_.reset(xmlXPathNewContext(doc_.get()));
        xmlXPathRegisterNs(context_.get(), xml("p"), xml(kNamespace));
    }

    bool wellFormed() const { return doc_ != nullptr; }
    xmlNode* root() const { return xmlDocGetRootElement(doc_.get()); }

    std::vector<xmlNode*> nodes(const std::string& path) const
    {
        const std::unique_ptr<xmlXPathObject, ObjectDeleter> result(
            xmlXPathEvalExpression(xml(path.c_str()), context_.get()));
        std::vector<xmlNode*> found;
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                found.push_back(result->nodesetval->nodeTab[i]);
        return found;
    }

    // The text of the single node at `path`; fails the test otherwise.
    std::string text(const std::string& path) const
    {
        const auto found = nodes(path);
        EXPECT_EQ(found.size(), 1u) << path;
        return found.empty() ? std::string() : textOf(found.front());
    }

    std::vector<std::string> childNames(const std::string& path) const
    {
        std::vector<std::string> names;
        for (xmlNode* node : nodes(path))
            for (xmlNode* child = node->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE)
                    names.push_back(nameOf(child));
        return names;
    }

private:
    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    std::unique_ptr<xmlXPathContext, ContextDeleter> context_;
};

std::vector<std::uint8_t> decodeBase64(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0 || text.size() % 4 != 0)
        return {};
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::uint8_t> pixels;  // rows of width * components bytes
};

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Holds no C++ objects between setjmp and a possible longjmp.
bool decompress(const std::vector<std::uint8_t>& jpeg, DecodedJpeg* out)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onJpegError;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->components = cinfo.output_components;
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * out->components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->pixels.data() +
                       static_cast<std::size_t>(cinfo.output_scanline) * out->width * out->components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---------------------------------------------------------------------------
// Every set: the text form.

class BuiltinSetFileTest : public testing::TestWithParam<const char*> {};

TEST_P(BuiltinSetFileTest, TextHasTheWritersLayout)
{
    const std::string text = readSet(GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Parameters "));
    EXPECT_TRUE(text.ends_with("</Parameters>"));

    std::size_t lines = 0;
    for (std::size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; ++pos, ++lines)
        ASSERT_TRUE(pos > 0 && text[pos - 1] == '\r') << "bare line feed at byte " << pos;
    EXPECT_GT(lines, 5u);

    // Every line after the declaration: an even indentation, then one element.
    std::istringstream stream(text);
    std::string line;
    std::getline(stream, line);
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto indent = line.find_first_not_of(' ');
        ASSERT_NE(indent, std::string::npos);
        EXPECT_EQ(indent % 2, 0u) << line.substr(0, 80);
        EXPECT_EQ(line[indent], '<') << line.substr(0, 80);
        EXPECT_EQ(line.find('\t'), std::string::npos);
    }
}

TEST_P(BuiltinSetFileTest, RootDeclaresTheParametersNamespaceAndSchemaLocation)
{
    const SetDocument doc(readSet(GetParam()));
    ASSERT_TRUE(doc.wellFormed()) << GetParam();
    xmlNode* root = doc.root();
    EXPECT_EQ(nameOf(root), "Parameters");
    ASSERT_NE(root->ns, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), kNamespace);
    EXPECT_EQ(root->ns->prefix, nullptr);

    const std::unique_ptr<xmlChar, XmlCharDeleter> location(
        xmlGetNsProp(root, xml("schemaLocation"), xml("http://www.w3.org/2001/XMLSchema-instance")));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(location.get())),
              std::string(kNamespace) + " ..\\Schemes\\Parameters.xsd");

    EXPECT_EQ(doc.childNames("/p:Parameters"), (std::vector<std::string>{"XAdES", "PAdES", "CAdES"}));
    EXPECT_TRUE(doc.nodes("//*[local-name()='Session']").empty());
    EXPECT_EQ(doc.nodes("//*[namespace-uri()!='" + std::string(kNamespace) + "']").size(), 0u);
    EXPECT_TRUE(doc.childNames("/p:Parameters/p:CAdES").empty());
}

INSTANTIATE_TEST_SUITE_P(AllSets, BuiltinSetFileTest,
                         testing::Values("ParametryTarnel", "ParametryBrivo", "ParametryTolmek",
                                         "ParametryTolmek_KSeF"));

// ---------------------------------------------------------------------------
// The three visible sets.

const std::string kWidget = "/p:Parameters/p:PAdES/p:Widget";

struct FontExpectation {
    const char* resourceName;
    const char* baseFont;
    const char* fontName;
    int maxWidth;
    std::map<int, int> telling;  // code to width
    std::map<std::string, std::string> descriptor;
};

std::map<int, int> tellingWidths(int notdef, int digit, int a, int m, int w, int i, int mm, int lslash, int oacute,
                                 int dotaccent)
{
    std::map<int, int> telling{{30, notdef}, {32, 288}, {'A', a},      {'M', m},        {'W', w},
                               {'i', i},     {'m', mm}, {163, lslash}, {211, oacute}, {255, dotaccent}};
    for (int code = '0'; code <= '9'; ++code)
        telling[code] = digit;
    return telling;
}

const FontExpectation kFonts[] = {
    {"font1", "Arial", "WATXKY+Arial", 1080, tellingWidths(792, 576, 648, 792, 1080, 216, 936, 576, 864, 360),
     {{"Ascent", "11"}, {"AvgWidth", "7"}, {"CapHeight", "8"}, {"Descent", "-3"}, {"Flags", "32"},
      {"FontBBoxX1", "-10"}, {"FontBBoxX2", "30"}, {"FontBBoxY1", "16"}, {"FontBBoxY2", "-5"},
      {"FontFamily", "Arial"}, {"FontName", "Arial"}, {"FontWeight", "400"}, {"ItalicAngle", "0"},
      {"Leading", "2"}, {"MaxWidth", "40"}, {"XHeight", "4"}}},
    {"font2", "Arial-Bold", "SUVPRN+Arial", 936, tellingWidths(720, 504, 648, 792, 936, 288, 864, 576, 720, 288),
     {{"Ascent", "9"}, {"AvgWidth", "6"}, {"CapHeight", "7"}, {"Descent", "-3"}, {"Flags", "32"},
      {"FontBBoxX1", "-8"}, {"FontBBoxX2", "26"}, {"FontBBoxY1", "14"}, {"FontBBoxY2", "-5"},
      {"FontFamily", "Arial"}, {"FontName", "Arial"}, {"FontWeight", "700"}, {"ItalicAngle", "0"},
      {"Leading", "3"}, {"MaxWidth", "34"}, {"XHeight", "3"}}},
};

const std::vector<std::pair<int, std::string>> kDifferences = {
    {143, "Zacute"}, {159, "zacute"}, {140, "Sacute"},  {156, "sacute"},  {202, "Eogonek"},    {234, "eogonek"},
    {198, "Cacute"}, {230, "cacute"}, {209, "Nacute"},  {241, "nacute"},  {211, "Oacute"},     {243, "oacute"},
    {163, "Lslash"}, {179, "lslash"}, {165, "Aogonek"}, {185, "aogonek"}, {175, "Zdotaccent"}, {191, "zdotaccent"},
};

class VisibleSetTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(doc.wellFormed()); }
    const SetDocument doc{readSet(GetParam())};
};

TEST_P(VisibleSetTest, SignatureParametersAndWidgetMembersInOrder)
{
    EXPECT_EQ(doc.childNames("/p:Parameters/p:XAdES/p:Signature"), std::vector<std::string>{"Format"});
    EXPECT_EQ(doc.text("/p:Parameters/p:XAdES/p:Signature/p:Format"), "Enveloped");
    EXPECT_EQ(doc.childNames("/p:Parameters/p:PAdES"), (std::vector<std::string>{"Signature", "Widget"}));
    EXPECT_TRUE(doc.childNames("/p:Parameters/p:PAdES/p:Signature").empty());

    EXPECT_EQ(doc.childNames(kWidget),
              (std::vector<std::string>{"AutoPos", "AutoSize", "AutoText", "Background", "BackgroundStyle", "Font",
                                        "Font", "CustomText", "CustomText", "CustomText", "Height", "HideDefaultText",
                                        "OffsetX", "OffsetY", "ShowOnAllPages", "ShowTimestamp", "Width"}));
    const std::map<std::string, std::string> simple{
        {"AutoPos", "false"},        {"AutoSize", "false"},      {"AutoText", "false"},
        {"BackgroundStyle", "Custom"}, {"Height", "38"},          {"HideDefaultText", "true"},
        {"OffsetX", "300"},          {"OffsetY", "50"},          {"ShowOnAllPages", "false"},
        {"ShowTimestamp", "false"},  {"Width", "250"}};
    for (const auto& [member, value] : simple)
        EXPECT_EQ(doc.text(kWidget + "/p:" + member), value) << member;
}

TEST_P(VisibleSetTest, CustomTextsPlaceTheThreeLines)
{
    const std::vector<std::vector<std::string>> expected = {
        {"font1", "1.7", "11", "Elektronicznie podpisane przez", "7", "48"},
        {"font2", "2.4", "15", "%SubjectCommonName%", "7", "27"},
        {"font1", "1.7", "11", "%SigningTime% UTC", "7", "8"},
    };
    const auto texts = doc.nodes(kWidget + "/p:CustomText");
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::vector<std::string> values;
        for (xmlNode* child = texts[i]->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                values.push_back(textOf(child));
        EXPECT_EQ(values, expected[i]) << "CustomText " << i;
    }
}

TEST_P(VisibleSetTest, FontsCarryTheirDescriptorsEncodingAndWidths)
{
    const auto fonts = doc.nodes(kWidget + "/p:Font/p:SimpleFont");
    ASSERT_EQ(fonts.size(), 2u);
    for (int f = 0; f < 2; ++f) {
        const FontExpectation& font = kFonts[f];
        const std::string at = kWidget + "/p:Font[" + std::to_string(f + 1) + "]/p:SimpleFont";
        SCOPED_TRACE(font.resourceName);
        EXPECT_EQ(doc.childNames(at), (std::vector<std::string>{"BaseFont", "ResourceName", "Subtype",
                                                                "EncodingObject", "FirstChar", "FontDescriptor",
                                                                "FontName", "LastChar", "Widths"}));
        EXPECT_EQ(doc.text(at + "/p:BaseFont"), font.baseFont);
        EXPECT_EQ(doc.text(at + "/p:ResourceName"), font.resourceName);
        EXPECT_EQ(doc.text(at + "/p:Subtype"), "TrueType");
        EXPECT_EQ(doc.text(at + "/p:FontName"), font.fontName);
        EXPECT_EQ(doc.text(at + "/p:FirstChar"), "30");
        EXPECT_EQ(doc.text(at + "/p:LastChar"), "255");

        EXPECT_EQ(doc.text(at + "/p:EncodingObject/p:BaseEncoding"), "WinAnsiEncoding");
        const auto differences = doc.nodes(at + "/p:EncodingObject/p:Differences");
        ASSERT_EQ(differences.size(), kDifferences.size());
        for (std::size_t i = 0; i < differences.size(); ++i) {
            EXPECT_EQ(doc.text(at + "/p:EncodingObject/p:Differences[" + std::to_string(i + 1) + "]/p:Code"),
                      std::to_string(kDifferences[i].first));
            EXPECT_EQ(doc.text(at + "/p:EncodingObject/p:Differences[" + std::to_string(i + 1) + "]/p:Name"),
                      kDifferences[i].second);
        }

        std::vector<std::string> descriptorOrder;
        for (const auto& name : doc.childNames(at + "/p:FontDescriptor")) {
            descriptorOrder.push_back(name);
            const auto expected = font.descriptor.find(name);
            ASSERT_NE(expected, font.descriptor.end()) << name;
            EXPECT_EQ(doc.text(at + "/p:FontDescriptor/p:" + name), expected->second) << name;
        }
        EXPECT_EQ(descriptorOrder.size(), font.descriptor.size());

        EXPECT_EQ(doc.childNames(at + "/p:Widths").size(), 226u);
        const auto widths = doc.nodes(at + "/p:Widths/p:int");
        ASSERT_EQ(widths.size(), 226u);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const int code = 30 + static_cast<int>(i);
            const int width = std::stoi(textOf(widths[i]));
            EXPECT_EQ(width % 72, 0) << "code " << code;
            EXPECT_GE(width, 216) << "code " << code;
            EXPECT_LE(width, font.maxWidth) << "code " << code;
            if (const auto telling = font.telling.find(code); telling != font.telling.end()) {
                EXPECT_EQ(width, telling->second) << "code " << code;
            }
        }
    }
}

TEST_P(VisibleSetTest, BackgroundIsA2000By308JpegLightWhereTheTextsGo)
{
    const std::string background = kWidget + "/p:Background";
    EXPECT_EQ(doc.childNames(background),
              (std::vector<std::string>{"Data", "Height", "ImageType", "MaskImage", "Width"}));
    EXPECT_EQ(doc.text(background + "/p:ImageType"), "JPEG");
    EXPECT_EQ(doc.text(background + "/p:Width"), "2000");
    EXPECT_EQ(doc.text(background + "/p:Height"), "308");

    DecodedJpeg jpeg;
    ASSERT_TRUE(decompress(decodeBase64(doc.text(background + "/p:Data")), &jpeg));
    EXPECT_EQ(jpeg.width, kBannerWidth);
    EXPECT_EQ(jpeg.height, kBannerHeight);
    ASSERT_EQ(jpeg.components, 3);

    // The texts are drawn in black over the left part: it must stay light.
    int darkest = 255;
    for (int y = 30; y < kBannerHeight - 30; ++y)
        for (int x = 30; x < 1100; ++x) {
            const std::uint8_t* p = &jpeg.pixels[(static_cast<std::size_t>(y) * kBannerWidth + x) * 3];
            darkest = std::min(darkest, (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        }
    EXPECT_GE(darkest, 200);
}

TEST_P(VisibleSetTest, MaskHidesTheRoundedCorners)
{
    const std::string mask = kWidget + "/p:Background/p:MaskImage";
    EXPECT_EQ(doc.childNames(mask), (std::vector<std::string>{"BitsPerComponent", "ColorSpaceType", "Data", "Height",
                                                              "ImageType", "Width"}));
    EXPECT_EQ(doc.text(mask + "/p:BitsPerComponent"), "1");
    EXPECT_EQ(doc.text(mask + "/p:ColorSpaceType"), "None");
    EXPECT_EQ(doc.text(mask + "/p:ImageType"), "Mask");
    EXPECT_EQ(doc.text(mask + "/p:Width"), "2000");
    EXPECT_EQ(doc.text(mask + "/p:Height"), "308");

    const auto bits = decodeBase64(doc.text(mask + "/p:Data"));
    constexpr int kRowBytes = kBannerWidth / 8;
    ASSERT_EQ(bits.size(), static_cast<std::size_t>(kRowBytes) * kBannerHeight);
    auto transparent = [&](int x, int y) { return (bits[y * kRowBytes + x / 8] & (0x80 >> (x % 8))) != 0; };
    for (const auto& [x, y] : {std::pair{0, 0}, {kBannerWidth - 1, 0}, {0, kBannerHeight - 1},
                               {kBannerWidth - 1, kBannerHeight - 1}})
        EXPECT_TRUE(transparent(x, y)) << x << "," << y;
    for (const auto& [x, y] : {std::pair{kBannerWidth / 2, 0}, {0, kBannerHeight / 2}, {1000, 150}, {60, 60}})
        EXPECT_FALSE(transparent(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Visible, VisibleSetTest,
                         testing::Values("ParametryTarnel", "ParametryBrivo", "ParametryTolmek"));

// The three visible sets hold the same settings and the same mask; only the
// background picture differs.
TEST(VisibleSetsTest, DifferOnlyInTheBackgroundPicture)
{
    std::vector<std::string> rest;
    std::vector<std::string> pictures;
    for (const char* name : {"ParametryTarnel", "ParametryBrivo", "ParametryTolmek"}) {
        std::string text = readSet(name);
        const auto start = text.find("<Data>");
        const auto end = text.find("</Data>", start);
        ASSERT_NE(end, std::string::npos) << name;
        pictures.push_back(text.substr(start, end - start));
        text.erase(start, end - start);
        rest.push_back(std::move(text));
    }
    EXPECT_EQ(rest[0], rest[1]);
    EXPECT_EQ(rest[0], rest[2]);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
}

TEST(KsefSetTest, EnvelopingXadesAndEmptyPades)
{
    const SetDocument doc(readSet("ParametryTolmek_KSeF"));
    ASSERT_TRUE(doc.wellFormed());
    const std::string signature = "/p:Parameters/p:XAdES/p:Signature";
    EXPECT_EQ(doc.childNames(signature), (std::vector<std::string>{"Format", "DataObjectFormat"}));
    EXPECT_EQ(doc.text(signature + "/p:Format"), "Enveloping");
    EXPECT_EQ(doc.childNames(signature + "/p:DataObjectFormat"),
              (std::vector<std::string>{"Description", "MimeType", "Encoding"}));
    EXPECT_EQ(doc.text(signature + "/p:DataObjectFormat/p:Description"), "Dokument w formacie xml [XML]");
    EXPECT_EQ(doc.text(signature + "/p:DataObjectFormat/p:MimeType"), "text/plain");
    EXPECT_EQ(doc.text(signature + "/p:DataObjectFormat/p:Encoding"), "http://www.w3.org/2000/09/xmldsig#base64");
    EXPECT_TRUE(doc.childNames("/p:Parameters/p:PAdES").empty());
    EXPECT_EQ(doc.nodes("/p:Parameters/p:PAdES").size(), 1u);
}

}  // namespace
}  // namespace sidrel

#include "authorizingdata/AuthorizingDataDocument.h"
#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"
#include "support/AuthorizingDataSamples.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"
#include "support/XmlSecVerify.h"
#include "xmlsig/XadesSigner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sidrel {
namespace {

namespace fs = std::filesystem;
using Format = XAdESSignatureFormat;

// XML that Debian packages ship, with document type declarations of each
// kind: the one copied into the test data always, the others where their
// packages are installed.
struct RealDocument {
    const char* name;
    fs::path path;
};

std::ostream& operator<<(std::ostream& out, const RealDocument& document)
{
    return out << document.name;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The document type declaration as the file writes it, found here without
// the library: up to "]>" when it has an internal subset, else up to ">".
std::string declarationOf(const std::string& xml)
{
    const std::size_t start = xml.find("<!DOCTYPE");
    const std::size_t close = xml.find('>', start);
    const std::size_t subset = xml.find('[', start);
    const std::size_t end = subset < close ? xml.find("]>", subset) + 2 : close + 1;
    return xml.substr(start, end - start);
}

// The Id of the signature the last signing added: the document element for
// the enveloping form, the last signature element for the enveloped one.
std::string newestSignatureId(const std::string& xml, Format format)
{
    const std::size_t element =
        format == Format::Enveloping ? xml.find("<ds:Signature ") : xml.rfind("<ds:Signature ");
    const std::size_t id = xml.find(" Id=\"", element) + 5;
    return xml.substr(id, xml.find('"', id) - id);
}

class RealXmlDocumentTest : public testing::TestWithParam<RealDocument> {
protected:
    static void SetUpTestSuite()
    {
        signer_ = &test::sharedCertificate({{"C", "PL"}, {"CN", "Jan Kowalski"}, {"serialNumber", "PNOPL-12345678901"}});
    }

    void SetUp() override
    {
        if (!fs::exists(GetParam().path))
            GTEST_SKIP() << GetParam().path << " is not installed";
        input_ = readFile(GetParam().path);
        ASSERT_NE(input_.find("<!DOCTYPE"), std::string::npos);
    }

    // The signatures the reading of a signing core lists.
    static SignaturesInfo read(const std::string& xml)
    {
        MemoryStream source(xml);
        return SignaturesReader(source, ContentType::Xml).Signatures();
    }

    std::string sign(const std::string& xml, Format format) const
    {
        XAdESParameters parameters;
        parameters.Signature.emplace().Format = format;
        const test::TestSigningKey key(signer_->key());
        return XadesSigner(certificate(), key).sign(xml, parameters);
    }

    void expectVerified(const std::string& xml, Format format)
    {
        const test::ProcessResult verified = test::verifyWithXmlSec(
            folder_.write("signed.xml", xml), folder_.write("ca.pem", test::sharedTestCa().certificate().certificatePem()),
            newestSignatureId(xml, format));
        EXPECT_EQ(verified.exitCode, 0) << verified.output;
    }

    static Certificate certificate() { return Certificate::fromDer(signer_->certificateDer()); }

    static const test::TestCertificate* signer_;
    std::string input_;
    test::TempDir folder_;
};

const test::TestCertificate* RealXmlDocumentTest::signer_ = nullptr;

// Read, signed in both forms and verified by xmlsec1, the declaration kept
// as written; then the enveloping result signed once more, enveloped, and
// both signatures listed.
TEST_P(RealXmlDocumentTest, IsSignedWithItsDocumentTypeKept)
{
    EXPECT_EQ(read(input_).Count(), 0u);
    for (const Format format : {Format::Enveloped, Format::Enveloping}) {
        SCOPED_TRACE(format == Format::Enveloped ? "enveloped" : "enveloping");
        const std::string output = sign(input_, format);
        EXPECT_NE(output.find(declarationOf(input_)), std::string::npos) << output.substr(0, 600);
        expectVerified(output, format);
        const SignaturesInfo signatures = read(output);
        ASSERT_EQ(signatures.Count(), 1u);
        EXPECT_TRUE(signatures.Contains(certificate()));
    }

    const std::string twice = sign(sign(input_, Format::Enveloping), Format::Enveloped);
    expectVerified(twice, Format::Enveloped);
    const SignaturesInfo signatures = read(twice);
    EXPECT_EQ(signatures.Count(), 2u);
    EXPECT_TRUE(signatures.Contains(certificate()));
}

TEST_P(RealXmlDocumentTest, GetsAuthorizingDataWithItsDocumentTypeKept)
{
    const std::string output = AuthorizingData::appendAuthorizingData(input_, test::janKowalskiRecord());
    EXPECT_NE(output.find(declarationOf(input_)), std::string::npos);
    const SignaturesInfo signatures = read(output);
    ASSERT_EQ(signatures.Count(), 1u);
    EXPECT_EQ(signatures[0].Type(), SignType::DaneAutoryzujace);
}

INSTANTIATE_TEST_SUITE_P(
    Debian, RealXmlDocumentTest,
    testing::Values(RealDocument{"FontconfigCopy", fs::path(SIDREL_TEST_DATA_DIR) / "xml/fonts.conf"},
                    RealDocument{"IsoCodes", "/usr/share/xml/iso-codes/iso_4217.xml"},
                    RealDocument{"XkbRules", "/usr/share/X11/xkb/rules/base.xml"},
                    RealDocument{"SharedMimeInfo", "/usr/share/mime/packages/freedesktop.org.xml"},
                    RealDocument{"PackageKitInterface", "/usr/share/dbus-1/interfaces/org.freedesktop.PackageKit.xml"}),
    [](const testing::TestParamInfo<RealDocument>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sidrel

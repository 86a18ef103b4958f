#include "pdf/PdfSigner.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "kit/KitError.h"
#include "schemes/Defaults.h"
#include "signing/SignerException.h"
#include "support/PdfSamples.h"
#include "support/PdfVerification.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TestSigningKey.h"

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sidrel::test {
namespace {

// One CA, one signer and one NSS database that trusts the CA, for the
// whole suite (certutil is slow).
struct SigningWorld {
    TestCa ca;
    TestCertificate signer;
    Certificate certificate;
    TestSigningKey key;
    NssTrustStore trust;

    SigningWorld()
        : ca("Sidrel Test CA", KeyType::Rsa),
          signer(ca.issue(signerRequest())),
          certificate(signer.x509()),
          key(signer.key()),
          trust(ca)
    {
    }

    static CertificateRequest signerRequest()
    {
        CertificateRequest request;
        request.subject = {{"C", "PL"}, {"O", "Firma Testowa"}, {"CN", "Łukasz Żółć"},
                           {"serialNumber", "PNOPL-12345678901"}};
        return request;
    }
};

Parameters builtinSet(const char* name)
{
    return Parameters::Deserialize(*Defaults::Parameters(name));
}

class PdfSignerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = std::make_unique<SigningWorld>(); }
    static void TearDownTestSuite() { world_.reset(); }

    static std::string sign(std::string_view input, const PAdESParameters& parameters)
    {
        return pdf::PdfSigner(world_->certificate, world_->key).sign(input, parameters);
    }

    // The output keeps the input as its first bytes, passes qpdf --check,
    // and pdfsig finds `count` valid signatures, the last over the whole
    // file.
    void expectSignedCopyOf(const std::string& input, const std::string& output, std::size_t count = 1)
    {
        ASSERT_GT(output.size(), input.size());
        EXPECT_EQ(output.compare(0, input.size(), input), 0) << "the input's bytes changed";
        const auto file = folder_.write("signed.pdf", output);
        const QpdfCheckResult check = qpdfCheck(file);
        EXPECT_TRUE(check.passed) << check.output;
        const PdfsigResult verified = pdfsig(file, world_->trust);
        ASSERT_EQ(verified.signatures.size(), count) << verified.output;
        for (std::size_t i = 0; i < count; ++i) {
            const PdfsigSignature& signature = verified.signatures[i];
            EXPECT_EQ(signature.validation, "Signature is Valid.") << verified.output;
            EXPECT_EQ(signature.certificateValidation, "Certificate is Trusted.") << verified.output;
            EXPECT_EQ(signature.signatureType, "ETSI.CAdES.detached") << verified.output;
            EXPECT_EQ(signature.totalDocumentSigned, i + 1 == count) << verified.output;
        }
    }

    static std::unique_ptr<SigningWorld> world_;
    TempDir folder_;
};

std::unique_ptr<SigningWorld> PdfSignerTest::world_;

struct InputCase {
    const char* name;
    std::function<std::string()> make;
    const char* builtinSet;
};

class PdfSignerInputTest : public PdfSignerTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(PdfSignerInputTest, AppendsOneVerifiableUpdate)
{
    const std::string input = GetParam().make();
    const Parameters parameters = builtinSet(GetParam().builtinSet);
    const std::string output = sign(input, *parameters.PAdES);
    expectSignedCopyOf(input, output);
}

const InputCase kInputs[] = {
    {"ClassicTable", [] { return classicPdf(1); }, "ParametryTarnel"},
    {"ObjectStreams", [] { return objectStreamPdf(2); }, "ParametryBrivo"},
    {"Hybrid", [] { return hybridPdf(); }, "ParametryTolmek"},
    {"Linearized", [] { return rewriteWithQpdf(classicPdf(3), {"--linearize"}); }, "ParametryTarnel"},
    {"IndirectAcroForm", [] { return acroFormPdf(false); }, "ParametryTarnel"},
    {"DirectAcroForm", [] { return acroFormPdf(true); }, "ParametryTarnel"},
    {"InheritedRotated", [] { return inheritedRotatedPdf(); }, "ParametryTarnel"},
    {"SharedAnnots", [] { return sharedAnnotsPdf(); }, "ParametryTarnel"},
    {"ThreePages", [] { return classicPdf(3); }, "ParametryTarnel"},
    {"HundredPagesDefaultWidget", [] { return classicPdf(100); }, "ParametryTolmek_KSeF"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, PdfSignerInputTest, ::testing::ValuesIn(kInputs),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace sidrel::test

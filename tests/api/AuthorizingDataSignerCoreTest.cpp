#include "authorizingdata/AuthorizingDataSignerCore.h"

#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "native/ResultCode.h"
#include "reading/SignaturesReader.h"
#include "signing/SignerException.h"
#include "support/FailingFileCalls.h"
#include "support/FailingOnceStream.h"
#include "support/AuthorizingDataSamples.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestPdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

namespace sidrel::AuthorizingData {
namespace {

namespace fs = std::filesystem;
using Schemes::ItemChoiceType;
using test::appendedAuthorizingData;
using test::AuthorizingDataText;
using test::insertedBeforeLastClosingTag;
using test::TempDir;

// A validated record of the texts.
std::unique_ptr<DataRecord> recordOf(const AuthorizingDataText& text)
{
    auto record = std::make_unique<DataRecord>();
    record->setIdentyfikator(text.identifier);
    record->setPierwszeImie(text.firstName);
    record->setNazwisko(text.surname);
    record->setDataUrodzenia(DateTime(std::stoi(text.birthDate.substr(0, 4)), std::stoi(text.birthDate.substr(5, 2)),
                                      std::stoi(text.birthDate.substr(8, 2))));
    record->setKwota(Decimal::parse(text.amount));
    record->Validate();
    return record;
}

AuthorizingDataText nipText()
{
    AuthorizingDataText text;
    text.identifier = "5260250274";
    text.firstName = "Łukasz";
    text.surname = "Gęślą-Żółć";
    return text;
}

AuthorizingDataText peselText()
{
    AuthorizingDataText text;
    text.identifierElement = "PESEL";
    text.identifier = "44051401458";
    text.birthDate = "1944-05-14";
    text.amount = "0";
    return text;
}

class AuthorizingDataSignerCoreTest : public testing::Test {
protected:
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // The failure of `run`, or null.
    static std::exception_ptr failureOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    const test::ScopedEnvironment locale_{"LC_ALL", "pl_PL.UTF-8"};
    TempDir dir_;
    Parameters parameters_;
};

TEST_F(AuthorizingDataSignerCoreTest, ConstructorsTakeTheirDefaults)
{
    dir_.write("deklaracja.xml", test::taxDeclaration());
    {
        SignerCore core(parameters_, path("deklaracja.xml"));
        EXPECT_EQ(core.ContentType(), ContentType::Xml);
        EXPECT_EQ(core.AttachmentFileName(), "deklaracja.xml");
        EXPECT_FALSE(fs::exists(dir_ / "deklaracja.signed.xml")) << "the name came before the document";
        ASSERT_TRUE(core.Sign(*recordOf(nipText())));
        core.Dispose();
        EXPECT_TRUE(fs::exists(dir_ / "deklaracja.signed.xml"));
    }
    MemoryStream input(test::taxDeclaration());
    MemoryStream output;
    SignerCore core(parameters_, &input, &output, "katalog/deklaracja.xml");
    EXPECT_EQ(core.ContentType(), ContentType::Xml);
    EXPECT_EQ(core.AttachmentFileName(), "deklaracja.xml");
    EXPECT_EQ(core.Signatures().Count(), 0u);
}

// ---- refusals ----

enum class Kind { Argument, Signer };

struct RefusalCase {
    const char* name;
    std::function<void(const TempDir&, Parameters&)> construct;
    Kind kind;
    std::string message;
    std::int32_t code;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.name;
}

class RefusalTest : public AuthorizingDataSignerCoreTest, public testing::WithParamInterface<RefusalCase> {};

const char* const kPdfRefusal = "Nieprawidłowy typ zawartości do podpisania - Dokument PDF!";

TEST_P(RefusalTest, RefusesAndLeavesNoOutputFile)
{
    const RefusalCase& c = GetParam();
    dir_.write("skan.pdf", test::TestPdf::create());
    dir_.write("deklaracja.xml", test::taxDeclaration());
    dir_.write("wynik.out", "earlier content");
    const std::exception_ptr failure = failureOf([&] { c.construct(dir_, parameters_); });
    ASSERT_TRUE(failure) << "the construction did not fail";
    if (c.kind == Kind::Argument)
        EXPECT_TRUE(exceptionAs<ArgumentError>(failure)) << fullTypeName(failure);
    else
        EXPECT_TRUE(exceptionAs<SignerException>(failure)) << fullTypeName(failure);
    EXPECT_EQ(messageOf(failure), c.message);
    EXPECT_EQ(ExceptionToReturnCode(failure), c.code);
    // An earlier file of the output name keeps what it held, and nothing
    // else is left behind: neither a new output file nor a derived name.
    EXPECT_EQ(test::readFile(dir_ / "wynik.out"), "earlier content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(
        RefusalCase{"PdfFileDetected",
                    [](const TempDir& d, Parameters& p) {
                        SignerCore core(p, (d / "skan.pdf").string(), (d / "nowy.out").string(),
                                        ContentType::Nieznany);
                    },
                    Kind::Argument, kPdfRefusal, -10},
        RefusalCase{"PdfFileStated",
                    [](const TempDir& d, Parameters& p) {
                        SignerCore core(p, (d / "skan.pdf").string(), (d / "wynik.out").string(), ContentType::Pdf);
                    },
                    Kind::Argument, kPdfRefusal, -10},
        RefusalCase{"PdfStreamDetected",
                    [](const TempDir&, Parameters& p) {
                        MemoryStream input(test::TestPdf::create());
                        MemoryStream output;
                        SignerCore core(p, &input, &output, "skan.pdf");
                    },
                    Kind::Argument, kPdfRefusal, -10},
        RefusalCase{"PdfStreamStated",
                    [](const TempDir&, Parameters& p) {
                        MemoryStream input(test::TestPdf::create());
                        MemoryStream output;
                        SignerCore core(p, &input, &output, "skan.pdf", ContentType::Pdf);
                    },
                    Kind::Argument, kPdfRefusal, -10},
        RefusalCase{"ContentTypeWithoutAMember",
                    [](const TempDir& d, Parameters& p) {
                        SignerCore core(p, (d / "deklaracja.xml").string(), (d / "nowy.out").string(),
                                        static_cast<ContentType>(7));
                    },
                    Kind::Argument, "Nieprawidłowy typ zawartości do podpisania - 7!", -10},
        // The base reads an XML file stated as PDF and fails first.
        RefusalCase{"XmlFileStatedAsPdf",
                    [](const TempDir& d, Parameters& p) {
                        SignerCore core(p, (d / "deklaracja.xml").string(), (d / "wynik.out").string(),
                                        ContentType::Pdf);
                    },
                    Kind::Signer, std::string(SignaturesReader::kScanFailureMessage), -5},
        // The file form states Xml by default, so a PDF fails the XML reading.
        RefusalCase{"PdfFileByDefault",
                    [](const TempDir& d, Parameters& p) {
                        SignerCore core(p, (d / "skan.pdf").string(), (d / "wynik.out").string());
                    },
                    Kind::Signer, std::string(SignaturesReader::kScanFailureMessage), -5}),
    [](const testing::TestParamInfo<RefusalCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(AuthorizingDataSignerCoreTest, TheStreamFormRefusalLeavesTheCallersStreamsAlone)
{
    MemoryStream input(test::TestPdf::create());
    MemoryStream output("kept");
    EXPECT_THROW({ SignerCore core(parameters_, &input, &output, "skan.pdf"); }, ArgumentError);
    EXPECT_TRUE(output.CanWrite());
    EXPECT_EQ(output.buffer(), "kept");
    EXPECT_TRUE(input.CanRead());
}

// ---- signing tax declarations ----

struct DeclarationCase {
    const char* name;
    std::string rootAttributes;
    std::string prefix;
};

std::ostream& operator<<(std::ostream& out, const DeclarationCase& c)
{
    return out << c.name;
}

class DeclarationTest : public AuthorizingDataSignerCoreTest, public testing::WithParamInterface<DeclarationCase> {};

// Signs with a NIP, then the result with a PESEL, each through a core of
// the file form; reads the result back through the signature reading.
TEST_P(DeclarationTest, AppendsOneElementPerSigningAndReadsBack)
{
    const DeclarationCase& c = GetParam();
    const std::string declaration = test::taxDeclaration(c.rootAttributes);
    dir_.write("deklaracja.xml", declaration);

    const auto signOnce = [&](const char* input, const char* output, const AuthorizingDataText& text) {
        SignerCore core(parameters_, path(input), path(output));
        EXPECT_TRUE(core.Sign(*recordOf(text)));
        core.Dispose();
        return core.Signatures().Count();
    };
    EXPECT_EQ(signOnce("deklaracja.xml", "raz.xml", nipText()), 0u);
    EXPECT_EQ(signOnce("raz.xml", "dwa.xml", peselText()), 1u);

    const std::string once = insertedBeforeLastClosingTag(declaration, appendedAuthorizingData(nipText(), c.prefix));
    const std::string twice = insertedBeforeLastClosingTag(once, appendedAuthorizingData(peselText(), c.prefix));
    EXPECT_EQ(test::readFile(dir_ / "raz.xml"), once);
    EXPECT_EQ(test::readFile(dir_ / "dwa.xml"), twice);

    MemoryStream signedDocument(twice);
    const SignaturesReader reader(signedDocument, ContentType::Xml);
    const SignaturesInfo& signatures = reader.Signatures();
    ASSERT_EQ(signatures.Count(), 2u);
    for (const SignatureInfo& entry : signatures)
        EXPECT_EQ(entry.Type(), SignType::DaneAutoryzujace);

    struct ContainsCase {
        const char* name;
        std::function<void(DataRecord&)> edit;
        bool contained;
    };
    const ContainsCase cases[] = {
        {"Same", [](DataRecord&) {}, true},
        {"OtherLetterCase",
         [](DataRecord& r) {
             r.setPierwszeImie("ŁUKASZ");
             r.setNazwisko("gęślą-żółć");
         },
         true},
        {"OtherAmount", [](DataRecord& r) { r.setKwota(Decimal::parse("99.99")); }, true},
        {"BirthDateWithATimeOfDay", [](DataRecord& r) { r.setDataUrodzenia(DateTime(1980, 5, 6, 18, 0, 0)); }, true},
        {"OtherBirthDate", [](DataRecord& r) { r.setDataUrodzenia(DateTime(1980, 5, 7)); }, false},
        {"TheNumberAsPesel", [](DataRecord& r) { r.setTypIndentyfikatora(ItemChoiceType::PESEL); }, false},
        {"OtherSurname", [](DataRecord& r) { r.setNazwisko("Gesla-Zolc"); }, false},
    };
    for (const ContainsCase& contains : cases) {
        SCOPED_TRACE(contains.name);
        const auto record = recordOf(nipText());
        contains.edit(*record);
        EXPECT_EQ(signatures.Contains(record->Convert()), contains.contained);
    }
    const auto pesel = recordOf(peselText());
    EXPECT_TRUE(signatures.Contains(pesel->Convert()));
    pesel->setTypIndentyfikatora(ItemChoiceType::NIP);
    EXPECT_FALSE(signatures.Contains(pesel->Convert()));
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclarationTest,
    testing::Values(DeclarationCase{"OwnDefaultNamespace", "", ""},
                    DeclarationCase{"SignatureNamespaceBoundToAPrefix",
                                    " xmlns:podp=\"" + std::string(test::kPodpisNamespace) + "\"", "podp"}),
    [](const testing::TestParamInfo<DeclarationCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(AuthorizingDataSignerCoreTest, TheStreamFormWritesWhereTheCallersStreamStands)
{
    const std::string declaration = test::taxDeclaration();
    // The input is read from its position on: the bytes before are not part.
    MemoryStream input("garbage" + declaration);
    input.SetPosition(7);
    std::string buffer = "HEADER";
    MemoryStream output(&buffer);
    output.SetPosition(6);

    SignerCore core(parameters_, &input, &output, "deklaracja.xml", ContentType::Xml);
    EXPECT_TRUE(core.Sign(*recordOf(nipText())));
    core.Dispose();
    EXPECT_EQ(buffer, "HEADER" + insertedBeforeLastClosingTag(declaration, appendedAuthorizingData(nipText())));
    EXPECT_TRUE(output.CanWrite());
    EXPECT_TRUE(input.CanRead());
}

// ---- failures ----

TEST_F(AuthorizingDataSignerCoreTest, AFailedSigningLeavesNoOutputFileAndANewAttemptMayComplete)
{
    const std::string declaration = test::taxDeclaration();
    dir_.write("deklaracja.xml", declaration);
    const auto unclassified = std::make_unique<DataRecord>(*recordOf(nipText()));
    ASSERT_EQ(static_cast<int>(unclassified->TypIndentyfikatora()), -1);

    {
        SignerCore core(parameters_, path("deklaracja.xml"));
        const std::exception_ptr failure = failureOf([&] { core.Sign(*unclassified); });
        ASSERT_TRUE(exceptionAs<InvalidOperationError>(failure)) << fullTypeName(failure);
        EXPECT_TRUE(innerOf(failure));
        core.Dispose();
        EXPECT_FALSE(fs::exists(dir_ / "deklaracja.signed.xml"));
    }
    {
        SignerCore core(parameters_, path("deklaracja.xml"));
        EXPECT_THROW(core.Sign(*unclassified), InvalidOperationError);
        EXPECT_TRUE(core.Sign(*recordOf(nipText())));
        core.Dispose();
        EXPECT_EQ(test::readFile(dir_ / "deklaracja.signed.xml"),
                  insertedBeforeLastClosingTag(declaration, appendedAuthorizingData(nipText())));
    }
}

TEST_F(AuthorizingDataSignerCoreTest, AnAttemptAfterAFailedSaveRewritesTheWholeOutput)
{
    const std::string declaration = test::taxDeclaration();
    MemoryStream input(declaration);
    std::string buffer = "HEAD";
    test::FailingOnceStream output(&buffer);
    output.SetPosition(4);
    SignerCore core(parameters_, &input, &output, "deklaracja.xml");

    // A record that cannot be written fails before the output is touched.
    EXPECT_THROW(core.Sign(DataRecord(*recordOf(nipText()))), InvalidOperationError);
    EXPECT_EQ(buffer, "HEAD");
    EXPECT_THROW(core.Sign(*recordOf(nipText())), IoError);
    EXPECT_GT(buffer.size(), 4u);
    EXPECT_TRUE(core.Sign(*recordOf(peselText())));
    EXPECT_EQ(buffer, "HEAD" + insertedBeforeLastClosingTag(declaration, appendedAuthorizingData(peselText())));
}

// A name holding a character that XML cannot carry is refused before
// anything reaches the output.
TEST_F(AuthorizingDataSignerCoreTest, ANameXmlCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* element;
        void (DataRecord::*set)(std::optional<std::string>);
        const char* value;
        const char* character;
    } cases[] = {
        {"ImiePierwsze", &DataRecord::setPierwszeImie, "Jan\x01", "U+0001"},
        {"Nazwisko", &DataRecord::setNazwisko, "Kowal\x1Bski", "U+001B"},
        {"Nazwisko", &DataRecord::setNazwisko, "Kowalski\xEF\xBF\xBE", "U+FFFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::unique_ptr<DataRecord> record = recordOf(nipText());
        ((*record).*c.set)(std::string(c.value));
        MemoryStream input(test::taxDeclaration());
        std::string buffer = "HEAD";
        MemoryStream output(&buffer);
        output.SetPosition(4);
        SignerCore core(parameters_, &input, &output, "deklaracja.xml");
        try {
            core.Sign(*record);
            ADD_FAILURE() << "signed";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), std::string("Element ") + c.element +
                                       " danych autoryzujących zawiera znak niedozwolony w dokumencie XML (" +
                                       c.character + ")!");
        }
        EXPECT_EQ(buffer, "HEAD");
    }
}

// A write error that the device reports only when the file is synced or
// closed fails the signing like any other: no output is reported as
// written, an earlier file of the output name stays as it was, and the next
// attempt writes the whole document.
class LateWriteErrorTest : public AuthorizingDataSignerCoreTest,
                           public testing::WithParamInterface<std::tuple<test::FileFault, bool>> {};

TEST_P(LateWriteErrorTest, FailsTheSigningAndLeavesNothingHalfWritten)
{
    const auto& [fault, outputExists] = GetParam();
    const std::string declaration = test::taxDeclaration();
    dir_.write("deklaracja.xml", declaration);
    const fs::path output = dir_ / "deklaracja.signed.xml";
    if (outputExists)
        dir_.write("deklaracja.signed.xml", "poprzednia deklaracja");
    const std::string signedDeclaration = insertedBeforeLastClosingTag(declaration, appendedAuthorizingData(nipText()));
    const auto failedSigning = [&](SignerCore& core) {
        const test::FailingFileCalls failing(fault);
        EXPECT_THROW(core.Sign(*recordOf(nipText())), IoError);
    };
    {
        SignerCore core(parameters_, path("deklaracja.xml"));
        failedSigning(core);
        core.Dispose();
        if (outputExists)
            EXPECT_EQ(test::readFile(output), "poprzednia deklaracja");
        else
            EXPECT_FALSE(fs::exists(output));
    }
    SignerCore core(parameters_, path("deklaracja.xml"));
    failedSigning(core);
    EXPECT_TRUE(core.Sign(*recordOf(nipText())));
    core.Dispose();
    EXPECT_EQ(test::readFile(output), signedDeclaration);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

std::string faultCaseName(const testing::TestParamInfo<std::tuple<test::FileFault, bool>>& caseInfo)
{
    const auto& [fault, outputExists] = caseInfo.param;
    return std::string(test::faultName(fault)) + (outputExists ? "OverAnEarlierFile" : "NewFile");
}

INSTANTIATE_TEST_SUITE_P(Faults, LateWriteErrorTest,
                         testing::Combine(testing::Values(test::FileFault::SyncReportsIo,
                                                          test::FileFault::SyncReportsQuota,
                                                          test::FileFault::CloseReportsIo),
                                          testing::Bool()),
                         faultCaseName);

}  // namespace
}  // namespace sidrel::AuthorizingData

// The qualified-signature dialog driven through the signing exports, over a
// real certificate store: a soft store folder and a SoftHSM token.
#include "qualified/SignerForm.h"

#include "classes/CertificateInfo.h"
#include "forms/AnchoredPanel.h"
#include "forms/PinPromptDialog.h"
#include "hub/SignerHub.h"
#include "io/MemoryStream.h"
#include "models/CertificateListModel.h"
#include "native/HostMemory.h"
#include "reading/SignaturesReader.h"

#include "UiTestSupport.h"
#include "support/PdfSamples.h"
#include "support/PdfVerification.h"
#include "support/StoreEnvironment.h"
#include "support/TempDir.h"
#include "support/XmlSecVerify.h"

#include <sidrel/sig_ui.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace sidrel::ui {
namespace {

using test::answerMessageBox;
using test::click;
using test::MessageBoxSeen;

using QualifiedSignature::Forms::SignerForm;

// These are session parameters read back through the exports: the certificate picked in the
// dialog, the one a signature was actually made with, and the host's thumbprint for automatic
// selection.
constexpr const char* kSelected = "Session.Output.QualifiedSignature.SelectedCertificate";
constexpr const char* kSignedUsing = "Session.Output.QualifiedSignature.SignedUsingCertificate";
constexpr const char* kAutoSelect = "Session.Input.QualifiedSignature.AutoSelectCertificate";
// Critical key usage with digital signature and non-repudiation gets a certificate listed as fit
// for signing. Swapping it for encipherment alone keeps a certificate off the list.
constexpr const char* kSigningUsage = "critical,digitalSignature,nonRepudiation";
// Compared whole, so any change to the confirmation text fails the test.
constexpr const char* kSignAgainQuestion =
    "Istnieje już podpis wykonany tym certyfikatem!\nCzy na pewno podpisać ponownie?";
// Well-formed XML used as input by most tests; a truncated variant later triggers the parse
// failure.
constexpr std::string_view kInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura><Numer>FV/7/2024</Numer><Kwota>123.45</Kwota></Faktura>\n";

const test::TestCa& ca()
{
    // A function-local static gives one CA for the whole run, made on first use. Every certificate
    // therefore chains to the root that the verifiers are later told to trust.
    static const test::TestCa authority("Sidrel Qualified Test CA");
    return authority;
}

test::TestCertificate issue(const std::string& commonName, const std::string& pesel,
                            const std::string& keyUsage = kSigningUsage,
                            std::chrono::seconds notAfter = std::chrono::hours(24 * 365))
{
    test::CertificateRequest request;
    // The common name is what the dialog lists as the signer.
    request.subject = {{"C", "PL"}, {"serialNumber", "PNOPL-" + pesel}, {"CN", commonName}};
    request.keyType = test::KeyType::Ec;
    request.keyUsage = keyUsage;
    // notAfter is an offset from now, and the window is always 400 days long. The default of 365
    // days gives a certificate valid since 35 days ago, and -120 days gives one that ended 120
    // days ago.
    request.notBefore = notAfter - std::chrono::hours(24 * 400);
    request.notAfter = notAfter;
    return ca().issue(request);
}

sidrel::Certificate certificateOf(const test::TestCertificate& issued)
{
    // Parsed from DER so that it compares equal with certificates read back out of signed
    // documents.
    return sidrel::Certificate::fromDer(issued.certificateDer());
}

// A string parameter through the exports; none when it is absent.
std::optional<std::string> parameter(const char* path)
{
    // The export hands over a block that the caller frees with CoTaskMemFree. The text is first
    // converted from the ANSI code page, and a failed conversion yields an empty string, not
    // nullopt.
    char* text = PodajParametrString(path);
    if (!text)
        return std::nullopt;
    std::string copy = hostmemory::fromAnsi(text).value_or("");
    CoTaskMemFree(text);
    return copy;
}

SignaturesInfo signaturesIn(const std::string& document, ContentType type = ContentType::Xml)
{
    // Reads from an in-memory copy of the bytes, so no file is needed; PDF callers pass their
    // content type.
    MemoryStream stream(document);
    return SignaturesReader(stream, type).Signatures();
}

std::uint32_t rankOf(const test::TestCertificate& issued)
{
    // The usage count of the certificate under the dialog's settings subkey. A completed signing
    // adds one, and a failed attempt adds nothing.
    return CertificateInfo::GetRanking(SignerHub::settingKey().CreateSubKey(SignerForm::kSubKeyName),
                                       certificateOf(issued));
}

// Signatures of `document` made with `certificate`.
std::size_t countSignedBy(const SignaturesInfo& signatures, const test::TestCertificate& issued)
{
    const sidrel::Certificate certificate = certificateOf(issued);
    std::size_t count = 0;
    for (const SignatureInfo& signature : signatures)
        for (const sidrel::Certificate& listed : signature.Certificates())
            if (listed == certificate) {
                ++count;
                // Stops at the first match, so a signature that lists the same certificate more
                // than once still counts once.
                break;
            }
    return count;
}

class SignerFormTest : public testing::Test {
protected:
    // How the key file beside the certificate is written: plain PEM, PEM encrypted with
    // kPassphrase, or not at all.
    enum class Key { Plain, Encrypted, None };
    // Holds a non-ASCII letter, which is why the prompt test inserts it rather than typing it.
    static constexpr const char* kPassphrase = "tajne hasło";

    void SetUp() override
    {
        test::application();
        // Each test starts from the same named parameter set; the export reports success as 1.
        ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek"), 1);
    }

    // A certificate in the soft store folder, with its key file as asked.
    test::TestCertificate addToSoftStore(const std::string& fileBase, const std::string& commonName,
                                         const std::string& pesel, Key key = Key::Plain,
                                         const std::string& keyUsage = kSigningUsage,
                                         std::chrono::seconds notAfter = std::chrono::hours(24 * 365))
    {
        test::TestCertificate issued = issue(commonName, pesel, keyUsage, notAfter);
        // The key file shares the certificate's base name, which is the file name the passphrase
        // prompt is expected to mention.
        store_.write(fileBase + ".crt", issued.certificatePem());
        if (key == Key::Plain)
            store_.write(fileBase + ".key", issued.privateKeyPem());
        else if (key == Key::Encrypted)
            store_.write(fileBase + ".key", issued.privateKeyPem(kPassphrase));
        return issued;
    }

    std::filesystem::path input(std::string_view content = kInvoice, std::string_view name = "faktura.xml") const
    {
        // Written anew on each call, so a test can feed an already signed document back in as
        // input.
        return files_.write(name, content);
    }
    // A path only; the tests check whether signing left a file there.
    std::filesystem::path output() const { return files_ / "faktura.podpisana.xml"; }

    // Signs `document` through PodpiszBufor with the automatic selection of
    // `signer`; the signed bytes.
    std::string signedBuffer(std::string_view document, const test::TestCertificate& signer)
    {
        // Automatic selection by thumbprint signs without touching the dialog. It is cleared at
        // the end so that later calls in the same test show the dialog again.
        EXPECT_EQ(UstawParametrString(kAutoSelect, signer.thumbprint().c_str()), 1);
        unsigned char* block = nullptr;
        std::int32_t size = 0;
        // Content type 0 leaves the type to the attachment name's extension; with no name, the
        // core refuses the buffer.
        const std::int32_t result =
            PodpiszBufor(0, 1, reinterpret_cast<const unsigned char*>(document.data()),
                         static_cast<std::int32_t>(document.size()), &block, &size, "faktura.xml", 0);
        EXPECT_EQ(result, 1) << test::lastErrorText();
        // Copied before LocalFree, since the caller owns the returned block and frees it right
        // after.
        std::string bytes(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
        LocalFree(block);
        EXPECT_EQ(UstawParametrString(kAutoSelect, ""), 1);
        return bytes;
    }

    // The soft store folder and SoftHSM token that the dialog lists certificates from.
    test::StoreEnvironment store_;
    // Folder for the test's input and output documents.
    test::TempDir files_;
};

TEST_F(SignerFormTest, SignsWithTheChosenCertificateAndClosesWithOk)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const std::uint32_t rankBefore = rankOf(jan);
    bool shown = false;
    // These checks run while the modal dialog is up; PodpiszPlik below returns only once the click
    // has finished the signing.
    test::whenShown<SignerForm>([&](SignerForm& form) {
        shown = true;
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(form.windowTitle(), "Wybierz certyfikat do podpisu");
        EXPECT_EQ(form.size(), QSize(784, 425));
        EXPECT_EQ(form.selectButton().text(), "Podpisz");
        // With unsigned input, the existing-signatures button shows a zero count and stays
        // disabled.
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (0)");
        EXPECT_FALSE(form.buttonSignatures().isEnabled());
        // The geometry is relative to the button panel, which the next check confirms is the
        // button's parent.
        EXPECT_EQ(form.buttonSignatures().geometry(), QRect(10, 13, 125, 25));
        EXPECT_EQ(form.buttonSignatures().parentWidget(), &form.buttonPanel());
        ASSERT_EQ(form.model().rowCount(), 1);
        EXPECT_EQ(form.model().row(0).ForWho(), "Jan Kowalski");
        EXPECT_FALSE(std::filesystem::exists(output())) << "the name came before the document";
        click(&form.selectButton());
    });
    ASSERT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 1) << test::lastErrorText();
    EXPECT_TRUE(shown);
    EXPECT_EQ(test::lastErrorText(), "");

    const std::string signedDocument = test::readFile(output());
    const SignaturesInfo signatures = signaturesIn(signedDocument);
    ASSERT_EQ(signatures.Count(), 1u);
    EXPECT_EQ(countSignedBy(signatures, jan), 1u);
    EXPECT_EQ(signatures[0].TypeText(), "Podpis kwalifikowany");
    std::smatch id;
    // The signature's Id lets xmlsec verify that exact signature against the test CA.
    ASSERT_TRUE(std::regex_search(signedDocument, id, std::regex("Id=\"(Signature-[0-9]+)\"")));
    const auto caFile = files_.write("ca.pem", ca().certificate().certificatePem());
    const test::ProcessResult verified = test::verifyWithXmlSec(output(), caFile, id[1]);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;

    EXPECT_EQ(parameter(kSelected), jan.thumbprint());
    EXPECT_EQ(parameter(kSignedUsing), jan.thumbprint());
    // One completed signing raises the ranking by exactly one.
    EXPECT_EQ(rankOf(jan), rankBefore + 1);
}

TEST_F(SignerFormTest, ClosingWithoutSigningLeavesNothing)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    // Three ways out without signing. Each must return 0 with no error text, since a cancel is not
    // a failure, and must leave neither an output file nor a session output.
    const std::pair<const char*, std::function<void(SignerForm&)>> ways[] = {
        {"Anuluj", [](SignerForm& form) { click(&form.cancelButton()); }},
        {"Esc", [](SignerForm& form) { QTest::keyClick(&form.grid(), Qt::Key_Escape); }},
        {"close box", [](SignerForm& form) { form.close(); }},
    };
    for (const auto& [name, close] : ways) {
        test::whenShown<SignerForm>(close);
        EXPECT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 0) << name;
        EXPECT_EQ(test::lastErrorText(), "") << name;
        EXPECT_FALSE(std::filesystem::exists(output())) << name;
        EXPECT_EQ(parameter(kSelected), std::nullopt) << name;
        EXPECT_EQ(parameter(kSignedUsing), std::nullopt) << name;
    }
}

TEST_F(SignerFormTest, AFailedAttemptIsShownAndCancellingThenRemovesTheOutput)
{
    // Listed as fit for signing, but without its key file.
    const test::TestCertificate keyless = addToSoftStore("bez_klucza", "Jan Bezkluczowy", "44051401458", Key::None);
    const std::uint32_t rankBefore = rankOf(keyless);
    MessageBoxSeen warning;
    test::whenShown<SignerForm>([&](SignerForm& form) {
        // The answer is armed before the click, since the warning appears inside the click.
        answerMessageBox(QMessageBox::Ok, &warning);
        click(&form.selectButton());
        EXPECT_TRUE(form.isVisible()) << "a failed attempt closed the dialog";
        EXPECT_FALSE(form.SignSuccess());
        // The pick is recorded even though signing failed. After the cancel it survives as the
        // selected certificate, while the signed-with output stays unset.
        EXPECT_EQ(form.parameters().Session->Output->QualifiedSignature->SelectedCertificate, keyless.thumbprint());
        EXPECT_FALSE(std::filesystem::exists(output())) << "a failed attempt named the output";
        click(&form.cancelButton());
    });
    EXPECT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 0);
    EXPECT_EQ(warning.title, "Uwaga!");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_TRUE(warning.text.startsWith("Próba podpisania zakończyła się niepowodzeniem!")) << warning.text.toStdString();
    EXPECT_EQ(warning.buttons.size(), 1);
    EXPECT_EQ(test::lastErrorText(), "");
    EXPECT_FALSE(std::filesystem::exists(output())) << "the unfinished output stayed";
    EXPECT_EQ(parameter(kSelected), keyless.thumbprint());
    EXPECT_EQ(parameter(kSignedUsing), std::nullopt);
    EXPECT_EQ(rankOf(keyless), rankBefore) << "a failed attempt was counted";
}

TEST_F(SignerFormTest, SigningAgainWithTheSameCertificateAsksFirst)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    // This certificate already has one signature, made through the buffer export, so the dialog
    // finds it in the next input.
    const std::string signedOnce = signedBuffer(kInvoice, jan);
    ASSERT_EQ(signaturesIn(signedOnce).Count(), 1u);

    MessageBoxSeen question;
    test::whenShown<SignerForm>([&](SignerForm& form) {
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (1)");
        EXPECT_TRUE(form.buttonSignatures().isEnabled());

        // No keeps the dialog open with nothing selected; Yes, armed for the second click, lets
        // the signing go on.
        answerMessageBox(QMessageBox::No, &question);
        click(&form.selectButton());
        EXPECT_TRUE(form.isVisible()) << "No closed the dialog";
        EXPECT_EQ(form.parameters().Session->Output->QualifiedSignature->SelectedCertificate, std::nullopt);

        answerMessageBox(QMessageBox::Yes);
        click(&form.selectButton());
    });
    // The once-signed document is the input, so the output carries two signatures by the same
    // certificate.
    ASSERT_EQ(PodpiszPlik(0, 1, input(signedOnce).c_str(), output().c_str(), 0), 1) << test::lastErrorText();
    EXPECT_EQ(question.title, "Pytanie");
    EXPECT_EQ(question.text, kSignAgainQuestion);
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(countSignedBy(signaturesIn(test::readFile(output())), jan), 2u);
    EXPECT_EQ(parameter(kSignedUsing), jan.thumbprint());

    // Another certificate signs without a question.
    const test::TestCertificate anna = addToSoftStore("anna", "Anna Nowak", "02070803628");
    // With automatic selection of a certificate that has no signature in the input, signing must
    // go ahead without any message box.
    ASSERT_EQ(UstawParametrString(kAutoSelect, anna.thumbprint().c_str()), 1);
    const test::NothingShown<QMessageBox> noneShown("a message box");
    ASSERT_EQ(PodpiszPlik(0, 1, input(signedOnce).c_str(), output().c_str(), 0), 1) << test::lastErrorText();
    EXPECT_EQ(countSignedBy(signaturesIn(test::readFile(output())), anna), 1u);
}

TEST_F(SignerFormTest, TheHostsCertificateSignsWithoutAClickEvenWhenOthersSortAboveIt)
{
    const test::TestCertificate adam = addToSoftStore("adam", "Adam Abacki", "44051401458");
    const test::TestCertificate zofia = addToSoftStore("zofia", "Zofia Żak", "02070803628");
    // Adam was picked before, so he leads the list.
    SignerHub::settingKey()
        .CreateSubKey(SignerForm::kSubKeyName)
        .CreateSubKey(CertificateInfo::kRankingKeyName)
        .SetValue(certificateOf(adam).SerialNumberText(), RegistryValue::dword(5));
    {
        Parameters parameters;
        MemoryStream in{std::string(kInvoice)}, out;
        // Built only to read the list order and never shown. The ranking of 5 stored under the
        // first certificate's serial number must put it at the top.
        const SignerForm probe(SignerHub::settingKey(), parameters, in, out, "faktura.xml", ContentType::Nieznany);
        ASSERT_EQ(probe.model().rowCount(), 2);
        ASSERT_EQ(probe.model().row(0).ForWho(), "Adam Abacki");
    }

    // Lower-cased, so the host's thumbprint must match regardless of case.
    std::string lowerCase = zofia.thumbprint();
    for (char& c : lowerCase)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(UstawParametrString(kAutoSelect, lowerCase.c_str()), 1);
    const test::NothingShown<QMessageBox> noneShown("a message box");
    ASSERT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 1) << test::lastErrorText();
    const SignaturesInfo signatures = signaturesIn(test::readFile(output()));
    EXPECT_EQ(countSignedBy(signatures, zofia), 1u);
    // The host's certificate is used even though the other one sits at the top of the list.
    EXPECT_EQ(countSignedBy(signatures, adam), 0u);
    EXPECT_EQ(parameter(kSelected), zofia.thumbprint());
    EXPECT_EQ(parameter(kSignedUsing), zofia.thumbprint());
}

TEST_F(SignerFormTest, AHostsCertificateThatIsNotListedLeavesTheDialogWaiting)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    addToSoftStore("anna", "Anna Nowak", "02070803628");
    // Two certificates are fit for signing, plus one with encipherment usage only and one that
    // expired 120 days ago; the last two must stay off the list.
    const test::TestCertificate encryption =
        addToSoftStore("szyfrowanie", "Adam Szyfrujący", "44051401458", Key::Plain, "critical,keyEncipherment");
    const test::TestCertificate expired = addToSoftStore("dawny", "Adam Dawny", "44051401458", Key::Plain,
                                                         kSigningUsage, -std::chrono::hours(24 * 120));
    // Forty 'A' characters have the length of a hex SHA-1 thumbprint yet match no certificate in
    // the store.
    const std::pair<const char*, std::string> cases[] = {
        {"not meant for signing", encryption.thumbprint()},
        {"expired long ago", expired.thumbprint()},
        {"not in the store", std::string(40, 'A')},
    };
    for (const auto& [name, thumbprint] : cases) {
        ASSERT_EQ(UstawParametrString(kAutoSelect, thumbprint.c_str()), 1);
        // name is copied in by an init-capture, because a lambda cannot capture a structured
        // binding before C++20.
        test::whenShown<SignerForm>([name = name](SignerForm& form) {
            // Past the automatic selection's turn.
            QTest::qWait(100);
            EXPECT_TRUE(form.isVisible()) << name;
            ASSERT_EQ(form.model().rowCount(), 2) << name;
            // Row 0 is highlighted, yet SelectedCertificate stays null: an unmatched host
            // thumbprint selects nothing and leaves the choice to the user.
            const QModelIndexList selected = form.grid().selectionModel()->selectedRows();
            ASSERT_EQ(selected.size(), 1) << name;
            EXPECT_EQ(selected.front().row(), 0) << name;
            EXPECT_TRUE(form.SelectedCertificate().isNull()) << name;
            click(&form.cancelButton());
        });
        EXPECT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 0) << name;
        EXPECT_EQ(parameter(kSelected), std::nullopt) << name;
    }
}

TEST_F(SignerFormTest, NoWayOfSigningShowsNothingAndRenewsTheSessionOutput)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const test::NothingShown<QDialog> noneShown("a dialog");
    // Signing types 0 and 4 stop before any dialog, returning 0 with no error text.
    for (const std::int32_t type : {0, 4}) {
        // A stale value is set first, so the call can be seen to clear it.
        ASSERT_EQ(UstawParametrString(kSelected, "AB12"), 1);
        EXPECT_EQ(PodpiszPlik(0, type, input().c_str(), output().c_str(), 0), 0) << type;
        EXPECT_EQ(test::lastErrorText(), "");
        EXPECT_EQ(parameter(kSelected), std::nullopt) << type;
        EXPECT_FALSE(std::filesystem::exists(output()));

        ASSERT_EQ(UstawParametrString(kSignedUsing, "AB12"), 1);
        // A non-null pointer and a non-zero size on entry let the checks prove that the call
        // resets both even when it signs nothing.
        unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
        std::int32_t size = 5;
        EXPECT_EQ(PodpiszBufor(0, type, reinterpret_cast<const unsigned char*>(kInvoice.data()),
                               static_cast<std::int32_t>(kInvoice.size()), &block, &size, "faktura.xml", 0),
                  0);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(parameter(kSignedUsing), std::nullopt) << type;
    }
}

// One row of argument errors for PodpiszBufor: its inputs, the expected return code and the start
// of the expected last error.
struct BufferCase {
    const char* name;
    const unsigned char* buffer;
    std::int32_t size;
    const char* attachment;
    std::int32_t contentType;
    std::int32_t code;
    const char* message;  // the start of the last error
};

TEST_F(SignerFormTest, PodpiszBuforFailsWithoutAnyBlock)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const auto* invoice = reinterpret_cast<const unsigned char*>(kInvoice.data());
    const auto invoiceSize = static_cast<std::int32_t>(kInvoice.size());
    constexpr std::string_view kBroken = "<Faktura><Numer>FV/7</Faktura>";
    // The code is -10 for bad arguments, for a type at odds with the name, or for no name to infer
    // from, and -5 for content that does not parse.
    const BufferCase cases[] = {
        {"NULL buffer", nullptr, 10, "faktura.xml", 0, -10, ""},
        {"negative size", invoice, -1, "faktura.xml", 0, -10, ""},
        {"not well-formed XML", reinterpret_cast<const unsigned char*>(kBroken.data()),
         static_cast<std::int32_t>(kBroken.size()), "faktura.xml", 0, -5,
         "Podczas analizowania podpisywanej treści napotkano problem!"},
        {"content type against the name", invoice, invoiceSize, "faktura.xml", 2, -10,
         "Podany typ zawartości Pdf jest niezgodny z typem pliku załącznika faktura.xml!"},
        {"no attachment name", invoice, invoiceSize, nullptr, 0, -10, "Nierozpoznawalny typ zawartości"},
    };
    // Guards the loop: none of these calls may open the signing dialog.
    const test::NothingShown<SignerForm> noneShown("the signing dialog");
    for (const BufferCase& c : cases) {
        unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
        std::int32_t size = 5;
        EXPECT_EQ(PodpiszBufor(0, 1, c.buffer, c.size, &block, &size, c.attachment, c.contentType), c.code) << c.name;
        EXPECT_EQ(block, nullptr) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        const std::string error = test::lastErrorText();
        EXPECT_FALSE(error.empty()) << c.name;
        // rfind at position 0 is a starts-with test. An empty prefix matches any text, which is
        // why non-emptiness is checked separately.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
    }
}

TEST_F(SignerFormTest, PodpiszBuforHandsOverTheSignedDocumentOrNothing)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    std::string document(kInvoice);

    // Cancelled: nothing handed over.
    test::whenShown<SignerForm>([](SignerForm& form) { click(&form.cancelButton()); });
    // A non-null pointer and a non-zero size on entry, so the cancel can be seen to reset both.
    unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
    std::int32_t size = 5;
    EXPECT_EQ(PodpiszBufor(0, 1, reinterpret_cast<const unsigned char*>(document.data()),
                           static_cast<std::int32_t>(document.size()), &block, &size, "faktura.xml", 0),
              0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(test::lastErrorText(), "");

    // Signed: a block of exactly the signed document, from LocalAlloc.
    test::whenShown<SignerForm>([](SignerForm& form) { click(&form.selectButton()); });
    // A path-qualified attachment name with content type 1 is accepted.
    ASSERT_EQ(PodpiszBufor(0, 1, reinterpret_cast<const unsigned char*>(document.data()),
                           static_cast<std::int32_t>(document.size()), &block, &size, "dane/faktura.xml", 1),
              1)
        << test::lastErrorText();
    ASSERT_NE(block, nullptr);
    // The signed document is longer than the input, because the signature has been added to it.
    ASSERT_GT(size, static_cast<std::int32_t>(document.size()));
    const std::string signedDocument(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
    // LocalFree returns null on success, which confirms that the block came from the local heap.
    EXPECT_EQ(LocalFree(block), nullptr);
    document.assign(document.size(), 'x');  // the host's buffer is not kept
    EXPECT_EQ(countSignedBy(signaturesIn(signedDocument), jan), 1u);
    EXPECT_EQ(parameter(kSignedUsing), jan.thumbprint());
}

// The pick is counted in the ranking once the document is signed: a store
// that cannot take it then neither fails the signing nor holds back its
// output.
TEST_F(SignerFormTest, ARankingThatCannotBeWrittenLeavesTheSigningDone)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    // One entry per signing export, each signing the same invoice and handing back the signed
    // text.
    const auto forms = test::bothSigningExports(1, input(), output(), std::string(kInvoice), "faktura.xml");
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // The previous entry's output is removed, so a file left from that round cannot pass for
        // this one.
        std::filesystem::remove(output());
        test::whenShown<SignerForm>([](SignerForm& dialog) {
            // Gone under the dialog's feet, as another program might do.
            SignerHub::settingKey().DeleteSubKeyTree(SignerForm::kSubKeyName);
            click(&dialog.selectButton());
        });
        const test::NothingShown<QMessageBox> noneShown("a message box");
        std::string signedDocument;
        EXPECT_EQ(form.sign(signedDocument), 1) << test::lastErrorText();
        EXPECT_EQ(test::lastErrorText(), "");
        // continue rather than an ASSERT, so the other export is still checked.
        if (signedDocument.empty()) {
            ADD_FAILURE() << "no signed document";
            continue;
        }
        EXPECT_EQ(countSignedBy(signaturesIn(signedDocument), jan), 1u);
        EXPECT_EQ(parameter(kSignedUsing), jan.thumbprint());
    }
}

TEST_F(SignerFormTest, APdfIsSignedThroughTheBuffer)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const std::string pdf = test::classicPdf(2);
    // Automatic selection, so no dialog interaction is needed.
    ASSERT_EQ(UstawParametrString(kAutoSelect, jan.thumbprint().c_str()), 1);
    unsigned char* block = nullptr;
    std::int32_t size = 0;
    ASSERT_EQ(PodpiszBufor(0, 1, reinterpret_cast<const unsigned char*>(pdf.data()),
                           static_cast<std::int32_t>(pdf.size()), &block, &size, "umowa.pdf", 0),
              1)
        << test::lastErrorText();
    const std::string signedPdf(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
    LocalFree(block);
    // The signature is appended incrementally, so the original bytes remain the prefix.
    EXPECT_EQ(signedPdf.substr(0, pdf.size()), pdf) << "the input's bytes changed";
    EXPECT_EQ(countSignedBy(signaturesIn(signedPdf, ContentType::Pdf), jan), 1u);

    const auto file = files_.write("umowa.podpisana.pdf", signedPdf);
    // Checked by outside tools: qpdf for the file structure, and pdfsig against an NSS store that
    // trusts the test CA.
    const test::QpdfCheckResult check = test::qpdfCheck(file);
    EXPECT_TRUE(check.passed) << check.output;
    const test::NssTrustStore trust(ca());
    const test::PdfsigResult verified = test::pdfsig(file, trust);
    ASSERT_FALSE(verified.signatures.empty()) << verified.output;
    EXPECT_EQ(verified.signatures.front().validation, "Signature is Valid.") << verified.output;
}

TEST_F(SignerFormTest, AnInputTheCoreRefusesShowsNothing)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const test::NothingShown<SignerForm> noneShown("the signing dialog");

    const auto broken = input("<Faktura><Numer>FV/7</Faktura>");
    // -5 comes before any dialog, and no output file is made.
    EXPECT_EQ(PodpiszPlik(0, 1, broken.c_str(), output().c_str(), 0), -5);
    EXPECT_EQ(test::lastErrorText().rfind("Podczas analizowania podpisywanej treści napotkano problem!", 0), 0u)
        << test::lastErrorText();
    EXPECT_FALSE(std::filesystem::exists(output()));

    const auto missing = files_ / "nie_ma.xml";
    // -10 for a missing input, with its path in the error text.
    EXPECT_EQ(PodpiszPlik(0, 1, missing.c_str(), output().c_str(), 0), -10);
    EXPECT_EQ(test::lastErrorText(), "Plik do podpisania " + missing.string() + " nie istnieje!");
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(SignerFormTest, AStoreThatCannotBeListedLeavesNoOutputFile)
{
    // The core has made the output file by the time the store is listed.
    const auto broken = []() -> std::vector<sidrel::Certificate> {
        // Throws as an unreachable store would; the lambda is passed to the constructor as the
        // certificate lister.
        throw CryptoError("Magazyn niedostępny", CryptoError::kFailure);
    };
    Parameters parameters;
    // The constructor itself throws. The output file made before listing must be gone once the
    // exception leaves it.
    EXPECT_THROW(SignerForm(std::nullopt, parameters, input().string(), output().string(), ContentType::Nieznany,
                            broken),
                 CryptoError);
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(SignerFormTest, ACancelledPromptIsShownAndTheNextAttemptSigns)
{
    // A smart card with its PIN, and a key file with its passphrase.
    const test::TestCertificate card = issue("Jan Kartowy", "44051401458");
    // The certificate and key go on the token under one label and id, so the key is found for the
    // certificate.
    store_.token().addCertificate(card, "Jan Kartowy", "01");
    store_.token().addKey(card, "Jan Kartowy", "01");
    const test::TestCertificate file = addToSoftStore("anna", "Anna Plikowa", "02070803628", Key::Encrypted);
    // For each case: the expected prompt title, a text the prompt must show, and the secret that
    // unlocks the key.
    const struct {
        const test::TestCertificate* certificate;
        const char* title;
        const char* mentions;
        const char* secret;
    } cases[] = {
        {&card, "Podaj PIN", "Sidrel Test", test::SoftHsmToken::kUserPin},
        {&file, "Podaj hasło", "anna.key", kPassphrase},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(UstawParametrString(kAutoSelect, c.certificate->thumbprint().c_str()), 1);
        // The automatic selection asks first: cancel, read the warning, then
        // press Podpisz once that attempt is over and give the secret.
        QString promptTitle, promptText;
        // The first prompt, raised by the automatic selection, is cancelled.
        test::whenShown<PinPromptDialog>([&](PinPromptDialog& prompt) {
            promptTitle = prompt.windowTitle();
            for (const QLabel* label : prompt.findChildren<QLabel*>())
                promptText += label->text();
            EXPECT_EQ(prompt.secretField().echoMode(), QLineEdit::Password);
            click(prompt.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
        });
        MessageBoxSeen warning;
        test::whenShown<QMessageBox>([&](QMessageBox& box) {
            warning.title = box.windowTitle();
            warning.text = box.text();
            // The warning's parent is the signing dialog, which stays open for a second attempt.
            SignerForm* form = qobject_cast<SignerForm*>(box.parentWidget());
            ASSERT_NE(form, nullptr);
            click(box.button(QMessageBox::Ok));
            // The timer is parented to the form, so it is dropped if the form goes first. The 100
            // ms delay lets the failed attempt end before the next prompt is armed and Podpisz is
            // pressed.
            QTimer::singleShot(100, form, [&c, form] {
                ASSERT_TRUE(form->isVisible()) << "a cancelled prompt closed the dialog";
                test::whenShown<PinPromptDialog>([&c](PinPromptDialog& prompt) {
                    // QTest types ASCII only; the passphrase is not.
                    prompt.secretField().insert(QString::fromUtf8(c.secret));
                    // Return accepts the prompt with the inserted secret.
                    QTest::keyClick(&prompt.secretField(), Qt::Key_Return);
                });
                click(&form->selectButton());
            });
        });
        ASSERT_EQ(PodpiszPlik(0, 1, input().c_str(), output().c_str(), 0), 1) << c.title << test::lastErrorText();
        EXPECT_EQ(promptTitle, c.title);
        // The prompt's labels must mention the expected text, which is the key file's name in the
        // passphrase case.
        EXPECT_TRUE(promptText.contains(QString::fromUtf8(c.mentions))) << promptText.toStdString();
        EXPECT_EQ(warning.title, "Uwaga!");
        EXPECT_EQ(warning.text, "Operacja została anulowana przez użytkownika.");
        EXPECT_EQ(countSignedBy(signaturesIn(test::readFile(output())), *c.certificate), 1u) << c.title;
        EXPECT_EQ(parameter(kSignedUsing), c.certificate->thumbprint());
    }
}

TEST_F(SignerFormTest, TheExistingSignaturesButtonListsThem)
{
    const test::TestCertificate jan = addToSoftStore("jan", "Jan Kowalski", "44051401458");
    const std::string signedOnce = signedBuffer(kInvoice, jan);
    std::vector<QStringList> rows;
    test::whenShown<SignerForm>([&](SignerForm& form) {
        ASSERT_TRUE(form.buttonSignatures().isEnabled());
        EXPECT_EQ(form.buttonSignatures().text(), "Istniejące podpisy (1)");
        // The rows are read while the dialog is up, before the cancel below ends it.
        rows = test::listedSignatures(form, form.buttonSignatures());
        click(&form.cancelButton());
    });
    EXPECT_EQ(PodpiszPlik(0, 1, input(signedOnce).c_str(), output().c_str(), 0), 0);
    ASSERT_EQ(rows.size(), 1u);
    const QStringList& row = rows[0];
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], "Jan Kowalski");
    EXPECT_EQ(row[1], "PESEL");
    EXPECT_EQ(row[2], "PL:44051401458");
    EXPECT_EQ(row[3], "Podpis kwalifikowany");
    // Only checked for presence, since its text depends on when the signing ran.
    EXPECT_FALSE(row[4].isEmpty());
}

TEST_F(SignerFormTest, DisposingLeavesNoOutputOfAnUnfinishedSigning)
{
    addToSoftStore("jan", "Jan Kowalski", "44051401458");
    Parameters parameters;
    // Constructed but never run, so the output that construction made is unfinished when the form
    // is disposed.
    SignerForm form(std::nullopt, parameters, input().string(), output().string(), ContentType::Nieznany);
    test::expectDisposalLeavesNoOutput(form, output());
}

}  // namespace
}  // namespace sidrel::ui

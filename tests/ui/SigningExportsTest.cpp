/*
 * Tests the exported signing calls PodpiszPlik and PodpiszBufor by swapping each SignType's dialog
 * factory in SignerHub for one that records its arguments and builds a TestSigningDialog. Each
 * test first tells test::whenShown what the shown dialog should do: press Podpisz, close, reject
 * or fail. It then calls an export and checks the return code, the output slots and
 * test::lastErrorText. The tests show that types 1, 2 and 3 reach PodpisKwalifikowany,
 * ProfilZaufany and DaneAutoryzujace. SetUp loads the ParametryTolmek set before any call, and
 * TearDown uses the live counter to check that no dialog outlived its test.
 */
#include "browser/BrowserRuntimeNotFoundError.h"
#include "crypto/PinPrompt.h"
#include "forms/DialogBase.h"
#include "forms/PinPromptDialog.h"
#include "hub/SignerHub.h"
#include "io/Stream.h"
#include "signing/SignerException.h"

#include "UiTestSupport.h"

#include <sidrel/sig_ui.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>


namespace sidrel::ui {
namespace {

// The first test sets this parameter to "AB12" before each call and expects null afterwards, which
// is how it sees that a call renewed the session output.
constexpr const char* kSelectedPath = "Session.Output.QualifiedSignature.SelectedCertificate";

// The dialog of a test: it "signs" by writing the document reversed when
// Podpisz is pressed, or does what the test tells it to.
class TestSigningDialog : public DialogBase {
public:
    // A null output, as the file factory passes, makes Podpisz only accept; the stream factory
    // passes its streams, so the dialog must not outlive them.
    TestSigningDialog(Stream* input, Stream* output)
        : signButton(new QPushButton(QStringLiteral("Podpisz"), this)), input_(input), output_(output)
    {
        // Paired with the decrement in the destructor, so the count is the number of test dialogs
        // alive across all tests.
        ++live;
        connect(signButton, &QPushButton::clicked, this, guardedSlot([this] {
                    if (output_) {
                        // Writing the whole input reversed lets a test check every byte of the
                        // output, embedded NULs included, against the document it passed.
                        const std::string document = input_->ReadToEnd();
                        output_->Write(std::string(document.rbegin(), document.rend()));
                    }
                    accept();
                }));
    }
    ~TestSigningDialog() override { --live; }

    // The failure is rethrown at once through guarded while the dialog is shown, unlike failLater,
    // which hands it to defer.
    void failNow(std::exception_ptr failure)
    {
        guarded([&] { std::rethrow_exception(failure); });
    }
    void failLater(std::exception_ptr failure)
    {
        // The exception_ptr is captured by value because the deferred lambda runs after this call
        // has returned.
        defer([failure] { std::rethrow_exception(failure); });
    }

    // Static and shared by every test, so a dialog leaked by one test is also seen by later
    // checks.
    static inline int live = 0;
    // Public so that tests can click it with QTest.
    QPushButton* signButton;

private:
    Stream* input_;
    Stream* output_;
};

// What the router handed to the factory.
struct Received {
    // Counted before any construction failure is thrown, so a failed build still counts as a call.
    int calls = 0;
    std::string fileNameToSign;
    std::string fileNameSigned;
    std::string attachmentFileName;
    std::int32_t contentType = -1;
    std::optional<std::string> settingKeyName;
};

// Puts a test dialog into a slot of the router while it lives.
class ScopedDialog {
public:
    // Both factory forms capture received by reference, so it must outlive this object; the
    // fixture's members do.
    ScopedDialog(SignType type, Received& received, std::exception_ptr constructionFailure = nullptr)
        : type_(type)
    {
        SigningDialogFactory factory;
        // The file form builds its dialog without streams, so a click on Podpisz writes no file.
        factory.file = [&received, constructionFailure](const std::optional<RegistryKey>& key, Parameters&,
                                                        const std::string& in, const std::string& out,
                                                        ContentType contentType) -> std::unique_ptr<DialogBase> {
            ++received.calls;
            received.fileNameToSign = in;
            received.fileNameSigned = out;
            received.contentType = static_cast<std::int32_t>(contentType);
            // Only the key's name is kept; no key leaves nullopt.
            received.settingKeyName = key ? std::optional(key->Name()) : std::nullopt;
            if (constructionFailure)
                std::rethrow_exception(constructionFailure);
            return std::make_unique<TestSigningDialog>(nullptr, nullptr);
        };
        factory.stream = [&received, constructionFailure](const std::optional<RegistryKey>& key, Parameters&,
                                                          Stream& in, Stream& out,
                                                          const std::string& attachment,
                                                          ContentType contentType) -> std::unique_ptr<DialogBase> {
            ++received.calls;
            received.attachmentFileName = attachment;
            received.contentType = static_cast<std::int32_t>(contentType);
            received.settingKeyName = key ? std::optional(key->Name()) : std::nullopt;
            if (constructionFailure)
                std::rethrow_exception(constructionFailure);
            return std::make_unique<TestSigningDialog>(&in, &out);
        };
        // setDialogFactory hands back the factory it replaced, which is kept for the destructor.
        previous_ = SignerHub::setDialogFactory(type, std::move(factory));
    }
    // Restores the replaced factory so the next test sees the router as it was.
    ~ScopedDialog() { SignerHub::setDialogFactory(type_, std::move(previous_)); }
    // Copying would restore the same slot twice, so it is deleted.
    ScopedDialog(const ScopedDialog&) = delete;
    ScopedDialog& operator=(const ScopedDialog&) = delete;

private:
    SignType type_;
    SigningDialogFactory previous_;
};

// The signed buffer and what the export wrote into its slots.
struct BufferResult {
    std::int32_t code;
    unsigned char* block;
    std::int32_t size;
};

// The slots start at 0x1234 and 77 so that every test also checks that the export overwrites both,
// on success and on failure alike.
BufferResult signBuffer(std::int32_t type, std::string_view document, const char* attachment = "faktura.xml",
                        std::int32_t contentType = 0)
{
    // Slots holding rubbish, as a host's uninitialised variables would.
    BufferResult result{0, reinterpret_cast<unsigned char*>(0x1234), 77};
    result.code = PodpiszBufor(0, type, reinterpret_cast<const unsigned char*>(document.data()),
                               static_cast<std::int32_t>(document.size()), &result.block, &result.size, attachment,
                               contentType);
    return result;
}

class SigningExportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::application();
        ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek"), 1);
    }
    // Each TestSigningDialog construction must be matched by a destruction within the test.
    void TearDown() override { EXPECT_EQ(TestSigningDialog::live, 0) << "a dialog was not disposed of"; }

    // One record per signing way, passed to the matching ScopedDialog.
    Received qualified_, trustedProfile_, authorizingData_;
};

// Types 0, 4, -1 and 100 reach none of the three ways: both forms return 0, leave no error text
// and zeroed slots, renew the session output and call no factory.
TEST_F(SigningExportsTest, NoWayOfSigningShowsNothingButRenewsTheSessionOutput)
{
    const ScopedDialog dialogs[] = {{SignType::PodpisKwalifikowany, qualified_},
                                    {SignType::ProfilZaufany, trustedProfile_},
                                    {SignType::DaneAutoryzujace, authorizingData_}};
    for (const std::int32_t type : {0, 4, -1, 100}) {
        // Set again before each call so that each call's renewal is seen on its own.
        ASSERT_EQ(UstawParametrString(kSelectedPath, "AB12"), 1);
        EXPECT_EQ(PodpiszPlik(0, type, "faktura.xml", nullptr, 0), 0) << type;
        EXPECT_EQ(test::lastErrorText(), "");
        EXPECT_EQ(PodajParametrString(kSelectedPath), nullptr) << "the session output was not renewed";

        ASSERT_EQ(UstawParametrString(kSelectedPath, "AB12"), 1);
        const BufferResult result = signBuffer(type, "<a/>");
        EXPECT_EQ(result.code, 0) << type;
        EXPECT_EQ(result.block, nullptr);
        EXPECT_EQ(result.size, 0);
        EXPECT_EQ(test::lastErrorText(), "");
        EXPECT_EQ(PodajParametrString(kSelectedPath), nullptr);
    }
    EXPECT_EQ(qualified_.calls + trustedProfile_.calls + authorizingData_.calls, 0);
}

// An empty factory for a known way gives -10 with a "nie jest obsługiwany" message, not the 0 of
// an unknown type.
TEST_F(SigningExportsTest, AWayWithoutItsDialogIsRefused)
{
    const SigningDialogFactory previous = SignerHub::setDialogFactory(SignType::ProfilZaufany, {});
    EXPECT_EQ(PodpiszPlik(0, 2, "faktura.xml", "", 0), -10);
    EXPECT_NE(test::lastErrorText().find("nie jest obsługiwany"), std::string::npos) << test::lastErrorText();
    // Restored by hand; EXPECT failures do not return early, so this always runs.
    SignerHub::setDialogFactory(SignType::ProfilZaufany, previous);
}

TEST_F(SigningExportsTest, ASignedBufferIsHandedOverFromTheLocalHeap)
{
    const ScopedDialog dialog(SignType::PodpisKwalifikowany, qualified_);
    test::whenShown<TestSigningDialog>([](TestSigningDialog& shown) {
        EXPECT_TRUE(shown.isModal());
        QTest::mouseClick(shown.signButton, Qt::LeftButton);
    });
    // The length 29 is given explicitly: 10 bytes of opening tag, one NUL, 7 of text and 11 of
    // closing tag, which a C string constructor would cut at the NUL.
    const std::string document("<dokument>\0binarny</dokument>", 29);
    const BufferResult result = signBuffer(1, document, "faktura.xml", 1);

    ASSERT_EQ(result.code, 1) << test::lastErrorText();
    ASSERT_EQ(result.size, static_cast<std::int32_t>(document.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.block), static_cast<std::size_t>(result.size)),
              std::string(document.rbegin(), document.rend()));
    // LocalFree returns null on success, which shows the export allocated the block on the local
    // heap and that the caller frees it that way.
    EXPECT_EQ(LocalFree(result.block), nullptr);
    EXPECT_EQ(qualified_.attachmentFileName, "faktura.xml");
    EXPECT_EQ(qualified_.contentType, 1);
    // The qualified-signature way reads its settings from this key.
    EXPECT_EQ(qualified_.settingKeyName, "HKEY_CURRENT_USER\\Software\\Kelo\\Tolmek\\Components\\14");
    EXPECT_EQ(test::lastErrorText(), "");
}

// Closing or rejecting the dialog yields 0 with nulled slots and no error text, in both forms.
TEST_F(SigningExportsTest, ClosingTheDialogSignsNothing)
{
    const ScopedDialog dialog(SignType::DaneAutoryzujace, authorizingData_);
    test::whenShown<TestSigningDialog>([](TestSigningDialog& shown) { shown.close(); });
    const BufferResult result = signBuffer(3, "<a/>");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.block, nullptr);
    EXPECT_EQ(result.size, 0);

    test::whenShown<TestSigningDialog>([](TestSigningDialog& shown) { shown.reject(); });
    EXPECT_EQ(PodpiszPlik(0, 3, "faktura.xml", nullptr, 0), 0);
    EXPECT_EQ(test::lastErrorText(), "");
}

// The file form hands on its path, a null output name as "" and content type 7 without checking
// them.
TEST_F(SigningExportsTest, TheFileFormPassesItsArgumentsOnUnchecked)
{
    const ScopedDialog dialog(SignType::PodpisKwalifikowany, qualified_);
    test::whenShown<TestSigningDialog>([](TestSigningDialog& shown) { shown.reject(); });
    EXPECT_EQ(PodpiszPlik(0, 1, "/dane/faktura.xml", nullptr, 7), 0);
    EXPECT_EQ(qualified_.fileNameToSign, "/dane/faktura.xml");
    EXPECT_EQ(qualified_.fileNameSigned, "");  // asks for the default name
    EXPECT_EQ(qualified_.contentType, 7);
}

struct FailureCase {
    const char* name;
    bool deferred;
    std::exception_ptr failure;
    std::int32_t code;
    const char* message;
};

// Each case runs through both forms and must give the same code and error text, with no dialog
// left alive. An aggregate holding a missing browser runtime reports the inner failure's message.
TEST_F(SigningExportsTest, FailuresOfTheDialogReachTheExportsByTheirOwnKind)
{
    const FailureCase cases[] = {
        {"runtime missing", false, std::make_exception_ptr(BrowserRuntimeNotFoundError("brak przeglądarki")), -4,
         "brak przeglądarki"},
        {"aggregate of runtime missing", false,
         std::make_exception_ptr(AggregateError(
             "kilka", {std::make_exception_ptr(BrowserRuntimeNotFoundError("brak przeglądarki"))})),
         -4, "brak przeglądarki"},
        {"deferred refusal", true, std::make_exception_ptr(SignerException("Odmowa podpisu")), -5, "Odmowa podpisu"},
        {"deferred HTTP failure", true, std::make_exception_ptr(HttpError("Brak połączenia")), -2, "Brak połączenia"},
        {"deferred runtime missing", true, std::make_exception_ptr(BrowserRuntimeNotFoundError("brak")), -4, "brak"},
        {"other failure", false, std::make_exception_ptr(std::runtime_error("inny")), -10, "inny"},
    };
    // One factory serves every iteration, so each run builds and disposes of its own dialog.
    const ScopedDialog dialog(SignType::ProfilZaufany, trustedProfile_);
    for (const FailureCase& c : cases) {
        for (const bool buffer : {false, true}) {
            test::whenShown<TestSigningDialog>([&c](TestSigningDialog& shown) {
                if (c.deferred)
                    shown.failLater(c.failure);
                else
                    shown.failNow(c.failure);
            });
            if (buffer) {
                const BufferResult result = signBuffer(2, "<a/>");
                EXPECT_EQ(result.code, c.code) << c.name;
                EXPECT_EQ(result.block, nullptr) << c.name;
                EXPECT_EQ(result.size, 0) << c.name;
            } else {
                EXPECT_EQ(PodpiszPlik(0, 2, "faktura.xml", nullptr, 0), c.code) << c.name;
            }
            EXPECT_EQ(test::lastErrorText(), c.message) << c.name;
            EXPECT_EQ(TestSigningDialog::live, 0) << c.name;
        }
    }
}

// A factory that throws gives the failure's own code and message, and no whenShown is set because
// no dialog appears.
TEST_F(SigningExportsTest, AFailureBuildingTheDialogShowsNothing)
{
    const ScopedDialog dialog(SignType::PodpisKwalifikowany, qualified_,
                              std::make_exception_ptr(SignerException("Nazwa pliku do podpisania musi być inna")));
    // Equal input and output names, as the injected failure's message describes.
    EXPECT_EQ(PodpiszPlik(0, 1, "faktura.xml", "faktura.xml", 0), -5);
    EXPECT_EQ(test::lastErrorText(), "Nazwa pliku do podpisania musi być inna");
    const BufferResult result = signBuffer(1, "<a/>");
    EXPECT_EQ(result.code, -5);
    EXPECT_EQ(result.block, nullptr);
    EXPECT_EQ(result.size, 0);
}

// Each unusable argument gives -10 with a message naming the parameter, nulls or zeroes whichever
// output slot is given, and builds no dialog.
TEST_F(SigningExportsTest, PodpiszBuforRefusesArgumentsItCannotUse)
{
    const ScopedDialog dialog(SignType::PodpisKwalifikowany, qualified_);
    const unsigned char document[] = "<a/>";
    unsigned char* block = reinterpret_cast<unsigned char*>(0x1234);
    std::int32_t size = 77;

    EXPECT_EQ(PodpiszBufor(0, 1, nullptr, 4, &block, &size, "a.xml", 0), -10);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(test::lastErrorText(), "Wartość parametru BuforDoPodpisania nie może być pusta (NULL).");

    block = reinterpret_cast<unsigned char*>(0x1234);
    size = 77;
    EXPECT_EQ(PodpiszBufor(0, 1, document, -1, &block, &size, "a.xml", 0), -10);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(test::lastErrorText(), "RozmiarDoPodpisania nie może być ujemny.");

    size = 77;
    // Without a block pointer the size slot is still reset to 0.
    EXPECT_EQ(PodpiszBufor(0, 1, document, 4, nullptr, &size, "a.xml", 0), -10);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(test::lastErrorText(), "Wartość parametru BuforPodpisany nie może być pusta (NULL).");
    block = reinterpret_cast<unsigned char*>(0x1234);
    // Without a size pointer the block slot is still reset to null.
    EXPECT_EQ(PodpiszBufor(0, 1, document, 4, &block, nullptr, "a.xml", 0), -10);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(test::lastErrorText(), "Wartość parametru RozmiarPodpisany nie może być pusta (NULL).");

    EXPECT_EQ(qualified_.calls, 0) << "a dialog was built for unusable arguments";
}

// While a signing dialog is open, PinPrompt::ask shows a PinPromptDialog with a masked field;
// Return gives the typed text, and reject gives no answer.
TEST_F(SigningExportsTest, WhileADialogIsOpenKeyProvidersAskThroughThePinDialog)
{
    const ScopedDialog dialog(SignType::PodpisKwalifikowany, qualified_);
    std::optional<std::string> typed;
    bool cancelled = false;
    test::whenShown<TestSigningDialog>([&](TestSigningDialog& shown) {
        // Registered before ask because ask does not return while the prompt is open.
        test::whenShown<PinPromptDialog>([](PinPromptDialog& prompt) {
            EXPECT_EQ(prompt.windowTitle(), "Podaj PIN");
            QTest::keyClicks(&prompt.secretField(), "1234");
            EXPECT_EQ(prompt.secretField().echoMode(), QLineEdit::Password);
            QTest::keyClick(&prompt.secretField(), Qt::Key_Return);
        });
        if (const auto answer = PinPrompt::ask({PinRequest::Kind::Pin, "SoftHSM", false}))
            typed = std::string(answer->view());
        test::whenShown<PinPromptDialog>([](PinPromptDialog& prompt) { prompt.reject(); });
        cancelled = !PinPrompt::ask({PinRequest::Kind::Pin, "SoftHSM", true});
        shown.reject();
    });
    EXPECT_EQ(PodpiszPlik(0, 1, "faktura.xml", nullptr, 0), 0);
    EXPECT_EQ(typed, "1234");
    EXPECT_TRUE(cancelled);

    // Outside a signing no dialog asks: the request counts as cancelled.
    const test::NothingShown<PinPromptDialog> noneShown("a PIN dialog");
    EXPECT_FALSE(PinPrompt::ask({PinRequest::Kind::Pin, "SoftHSM", false}));
}

}  // namespace
}  // namespace sidrel::ui

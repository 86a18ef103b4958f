// Saves a PNG of each dialog of the UI library with sample data.
#include "authorizingdata/AuthorizingDataSignerCore.h"
#include "authorizingdata/SignerForm.h"
#include "controls/DecimalBox.h"
#include "crypto/Certificate.h"
#include "crypto/CertificateStore.h"
#include "forms/CertificateDetailsDialog.h"
#include "forms/PinPromptDialog.h"
#include "forms/SelectCertificateForm.h"
#include "forms/SignaturesListForm.h"
#include "io/MemoryStream.h"
#include "qualified/SignerForm.h"
#include "browser/WebView2Extended.h"
#include "registry/RegistryHive.h"
#include "schemes/Parameters.h"
#include "startup/GuiApplication.h"
#include "support/AuthorizingDataSamples.h"
#include "support/BrowserTrust.h"
#include "support/EventLoopWait.h"
#include "support/LocalServerPki.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestPki.h"
#include "support/TrustedProfileServiceStub.h"
#include "trustedprofile/SignerForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono;
using sidrel::test::CertificateRequest;

// Stands for a key in a file; never opened here.
class SampleKeySource : public sidrel::KeySource {
public:
    // Throws if anything tries to sign with this key. The dialogs here only list it.
    std::unique_ptr<sidrel::SigningKey> open() const override { throw std::logic_error("sample only"); }
    // This text is what the dialogs show as the key's location.
    std::string describe() const override { return "plik jan_kowalski.key"; }
};

// Returns six certificates from one test CA, covering these cases: valid, about to expire,
// expired, encryption-only key usage, no private key, and a long name. Validity is set relative to
// now, so each case holds on any run.
std::vector<sidrel::Certificate> sampleStore()
{
    // Static, so the CA is created on the first call and kept for the rest of the program.
    static const sidrel::test::TestCa ca("Przykładowe Centrum Certyfikacji");
    const auto now = system_clock::now();
    const auto issue = [&](const std::string& name, system_clock::duration from, system_clock::duration to,
                           const std::string& keyUsage, bool withKey) {
        CertificateRequest request;
        request.subject = {{"C", "PL"}, {"serialNumber", "PNOPL-44051401458"}, {"CN", name}};
        request.keyType = sidrel::test::KeyType::Ec;
        // The request takes whole seconds.
        request.notBeforeAt = time_point_cast<seconds>(now + from);
        request.notAfterAt = time_point_cast<seconds>(now + to);
        request.keyUsage = keyUsage;
        sidrel::Certificate certificate = sidrel::Certificate::fromDer(ca.issue(request).certificateDer());
        // Only certificates issued with withKey get a key source; the one without stays keyless.
        if (withKey)
            certificate.setPrivateKey(std::make_shared<SampleKeySource>());
        return certificate;
    };
    // A critical nonRepudiation key usage marks a signing certificate; the fourth certificate uses
    // keyEncipherment instead.
    const std::string signing = "critical,nonRepudiation";
    return {
        issue("Jan Kowalski", -days(200), days(530), signing, true),
        issue("Jan Kowalski", -days(700), days(4), signing, true),
        issue("Anna Nowak", -days(400), -days(20), signing, true),
        issue("Jan Kowalski (szyfrowanie)", -days(100), days(300), "critical,keyEncipherment", true),
        issue("Zofia Wiśniewska", -days(50), days(680), signing, false),
        issue("Grzegorz Brzęczyszczykiewicz-Łękawski", -days(30), days(700), signing, true),
    };
}

std::vector<sidrel::ui::SignatureRow> sampleSignatures()
{
    // The third row has no time (nullopt), so the list also shows a row without a date.
    return {
        {"Jan Kowalski", "PESEL", "PL:44051401458", "Podpis kwalifikowany", sidrel::DateTime(2024, 3, 1, 10, 30, 0)},
        {"Anna Nowak", "PESEL", "PL:02070803628", "Profil zaufany", sidrel::DateTime(2024, 3, 2, 8, 5, 0)},
        {"Tolmek Sp. z o.o.", "NIP", "PL:5260250995", "Dane autoryzujące", std::nullopt},
    };
}

// A sample invoice that Anna Nowak has signed already, signed here through
// the qualified core with her certificate from a soft store made for it.
std::string invoiceSignedOnce()
{
    // Builds a file store in a temporary XDG_DATA_HOME, signs the invoice once with the qualified
    // core, and returns the signed bytes. The environment overrides last until the function
    // returns, so the store and the signing both see them.
    const std::string invoice = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Faktura><Numer>FV/7/2024</Numer><Kwota>1512.90</Kwota></Faktura>\n";
    // This static CA is a separate object from the one in sampleStore, even though it has the same
    // name.
    static const sidrel::test::TestCa ca("Przykładowe Centrum Certyfikacji");
    CertificateRequest request;
    request.subject = {{"C", "PL"}, {"serialNumber", "PNOPL-02070803628"}, {"CN", "Anna Nowak"}};
    request.keyType = sidrel::test::KeyType::Ec;
    request.keyUsage = "critical,nonRepudiation";
    const sidrel::test::TestCertificate anna = ca.issue(request);

    const sidrel::test::TempDir data;
    const sidrel::test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().string());
    // The module variable is set to an empty list, and the check below requires the store to list
    // exactly the one certificate written here.
    const sidrel::test::ScopedEnvironment modules("SIDREL_PKCS11_MODULES", "");
    data.write("Tolmek/Certificates/My/anna.crt", anna.certificatePem());
    data.write("Tolmek/Certificates/My/anna.key", anna.privateKeyPem());
    const sidrel::CertificateStore store;
    // Fails early if the written certificate and key were not picked up, instead of signing with
    // the wrong certificate or none.
    if (store.Certificates().size() != 1)
        throw std::runtime_error("the sample store lists no certificate");

    sidrel::Parameters parameters;
    sidrel::MemoryStream in(invoice), out;
    sidrel::QualifiedSignature::SignerCore core(parameters, &in, &out, "faktura.xml", sidrel::ContentType::Nieznany);
    if (!core.Sign(store.Certificates().front()))
        throw std::runtime_error("the sample invoice was not signed");
    // Dispose runs before the output buffer is read.
    core.Dispose();
    return out.buffer();
}

// The fields map one to one onto DataRecord's setters. kwota is text so that Decimal::parse reads
// it exactly, and daysAgo is counted back from now.
struct SampleRecord {
    const char* identyfikator;
    const char* pierwszeImie;
    const char* nazwisko;
    sidrel::DateTime dataUrodzenia;
    const char* kwota;
    std::uint32_t rank;
    int daysAgo;  // last used
};

std::shared_ptr<sidrel::AuthorizingData::DataRecord> recordOf(const SampleRecord& sample)
{
    auto record = std::make_shared<sidrel::AuthorizingData::DataRecord>();
    record->setIdentyfikator(sample.identyfikator);
    record->setPierwszeImie(sample.pierwszeImie);
    record->setNazwisko(sample.nazwisko);
    record->setDataUrodzenia(sample.dataUrodzenia);
    record->setKwota(sidrel::Decimal::parse(sample.kwota));
    // For example, daysAgo 30 gives a last use 30 days before now and a save date 430 days before
    // now.
    const sidrel::DateTime used = sidrel::DateTime::now() - std::chrono::days(sample.daysAgo);
    record->setDataZapisu(used - std::chrono::days(400));
    record->setDataUzycia(used);
    record->setRank(sample.rank);
    return record;
}

// A PIT-37 declaration that Jan Kowalski authorised already.
std::string declarationSignedOnce()
{
    // Signs the test tax declaration once with the authorizing-data core, using a record that is
    // validated first, and returns the output.
    sidrel::Parameters parameters;
    sidrel::MemoryStream in(sidrel::test::taxDeclaration()), out;
    sidrel::AuthorizingData::SignerCore core(parameters, &in, &out, "pit37.xml");
    const auto jan = recordOf({"44051401458", "Jan", "Kowalski", sidrel::DateTime(1944, 5, 14), "52000", 0, 0});
    jan->Validate();
    core.Sign(*jan);
    core.Dispose();
    return out.buffer();
}

bool save(QWidget& dialog, const QDir& folder, const char* name)
{
    // Showing the dialog and processing events lets it lay out and paint before grab renders it.
    dialog.show();
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    const bool saved = dialog.grab().save(path, "PNG");
    // Each file is reported, whether or not it was saved.
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    dialog.hide();
    return saved;
}

// True once the browser shows more than an empty white page.
bool pagePainted(QWidget& browser)
{
    // Checks every fourth pixel in both directions and stops at the first one that is not white.
    // For example, a 400 by 300 grab checks 100 by 75 = 7500 pixels.
    const QImage image = browser.grab().toImage();
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}

// The Trusted Profile dialog on the portal's select-file page, served by
// the tests' mock of the service on 127.0.0.1 and trusted by the browser
// through an NSS database in a home folder of its own.
bool saveTrustedProfile(const QDir& folder)
{
    // All state lives under one temporary root: the home folder with the browser's trust database,
    // the data folder, and the CA file.
    const sidrel::test::TempDir root;
    const sidrel::test::LocalServerPki& pki = sidrel::test::LocalServerPki::shared();
    sidrel::test::trustInBrowser(root.path() / "home", pki.ca.certificate());
    // HOME is pointed at the folder where trustInBrowser just placed the CA.
    const sidrel::test::ScopedEnvironment home("HOME", (root.path() / "home").string());
    const sidrel::test::ScopedEnvironment data("XDG_DATA_HOME", (root.path() / "data").string());
    // The path returned by root.write is the written PEM file.
    const sidrel::test::ScopedEnvironment trust("SIDREL_CA_FILE",
                                                root.write("ca.pem", pki.ca.certificate().certificatePem()).string());
    const sidrel::test::ScopedEnvironment flags(
        "QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --no-first-run");
    // The sandbox is turned off only when running as root (effective uid 0). Otherwise nullopt is
    // passed.
    const sidrel::test::ScopedEnvironment sandbox("QTWEBENGINE_DISABLE_SANDBOX",
                                                  geteuid() == 0 ? std::optional<std::string>("1") : std::nullopt);

    using Stub = sidrel::test::TrustedProfileServiceStub;
    Stub portal(pki.server);
    portal.addPortal();
    // The select-file page carries a heading, a file name and a button, so the screenshot shows
    // real content.
    portal.reply(Stub::kSelectFilePagePath,
                 Stub::portalPage("Podpisz dokument elektronicznie", {},
                                  "<p>Dokument do podpisania: <b>faktura.xml</b></p>"
                                  "<button style=\"font-size:16px;padding:8px 24px\">Podpisz podpisem zaufanym"
                                  "</button>"));
    // Both the service host and the account host point at the stub's origin.
    const sidrel::test::ScopedEnvironment service("SIDREL_TP_SERVICE_HOST", portal.origin());
    const sidrel::test::ScopedEnvironment account("SIDREL_TP_ACCOUNT_HOST", portal.origin());

    using sidrel::ui::TrustedProfile::BrowserStage;
    using sidrel::ui::TrustedProfile::WebPageStage;
    sidrel::Parameters parameters;
    sidrel::MemoryStream in(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura/>\n")), out;
    sidrel::ui::TrustedProfile::Forms::SignerForm dialog(std::nullopt, parameters, in, out, "faktura.xml",
                                                         sidrel::ContentType::Nieznany);
    // A normal window state lets the resize below take effect.
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(900, 560);
    dialog.show();
    // Waits until the dialog reports the select-file page and a successful navigation.
    const bool loaded = sidrel::test::waitFor([&] {
        return dialog.CurrentWebPage() == WebPageStage::SelectFilePage &&
               dialog.CurrentBrowserStage() == BrowserStage::NavigationSuccess;
    });
    // If loading times out, painting is not waited for and the screenshot counts as failed.
    const bool painted = loaded && sidrel::test::waitFor([&] { return pagePainted(dialog.browser()); });
    const QString path = folder.filePath(QStringLiteral("trusted_profile.png"));
    const bool saved = painted && dialog.grab().save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    // The dialog is rejected and disposed before the scoped environment and the stub go away.
    dialog.reject();
    dialog.Dispose();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage; 1 means a failed directory or a failed screenshot.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // The final 0 keeps a QT_QPA_PLATFORM the caller already set. Otherwise offscreen lets the
    // tool run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The application must exist before any widget is created.
    sidrel::ui::ensureApplication();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // One store serves the certificate list, the qualified dialog and the details dialog.
    const std::vector<sidrel::Certificate> store = sampleStore();
    // `ok &=` lets every screenshot run even after one fails, and the exit code still reports any
    // failure.
    bool ok = true;

    sidrel::ui::SelectCertificateForm select(std::nullopt, [&] { return store; });
    // Unchecking the box lists the certificates it would otherwise hide as unsuitable.
    select.hideUnsuitableBox().setChecked(false);
    ok &= save(select, folder, "select_certificate");

    {
        // The qualified dialog over an invoice with one signature.
        sidrel::Parameters parameters;
        // The input already carries one signature, so the dialog shows an existing signer.
        sidrel::MemoryStream in(invoiceSignedOnce()), out;
        sidrel::ui::QualifiedSignature::Forms::SignerForm qualified(
            std::nullopt, parameters, in, out, "faktura.xml", sidrel::ContentType::Nieznany, [&] { return store; });
        ok &= save(qualified, folder, "qualified_signature");
        qualified.Dispose();
    }

    {
        // The authorizing-data dialog with a history of earlier signings,
        // kept in a registry of its own.
        const sidrel::test::TempDir registry;
        // The registry is a SQLite file in a temporary folder, so the history written below goes
        // there.
        const auto hive = sidrel::ui::RegistryHive::open(registry / "registry.sqlite", "HKEY_CURRENT_USER");
        const sidrel::ui::RegistryKey component = hive->root().CreateSubKey("Software\\Kelo\\Tolmek\\Components\\14");
        sidrel::ui::AuthorizingData::DataRecordSource history(component.CreateSubKey("AuthorizingData\\History"));
        // Each record has its own rank and days since last use, which gives the history list
        // varied entries.
        for (const SampleRecord& sample : {
                 SampleRecord{"44051401458", "Jan", "Kowalski", sidrel::DateTime(1944, 5, 14), "52000", 4, 30},
                 SampleRecord{"5260250274", "Anna", "Nowak", sidrel::DateTime(1980, 5, 6), "1250.50", 2, 2},
                 SampleRecord{"02270803624", "Zofia", "Wiśniewska", sidrel::DateTime(2002, 7, 8), "3400", 0, 10},
                 SampleRecord{"7680002466", "Łukasz", "Gęślą-Żółć", sidrel::DateTime(1975, 11, 23), "128900.75", 0, 90},
             })
            history.Add(recordOf(sample));
        sidrel::Parameters parameters;
        sidrel::MemoryStream in(declarationSignedOnce()), out;
        sidrel::ui::AuthorizingData::Forms::SignerForm form(component, parameters, in, out, "pit37.xml");
        // The edits are filled with the values of the third sample record.
        form.editIdentyfikator().setText(QStringLiteral("02270803624"));
        form.editPierwszeImie().setText(QStringLiteral("Zofia"));
        form.editNazwisko().setText(QStringLiteral("Wiśniewska"));
        form.editKwota().setValue(sidrel::Decimal::parse("3400"));
        ok &= save(form, folder, "authorizing_data");
        form.Dispose();
    }

    // Shows the first certificate of the store, the valid signing one.
    sidrel::ui::CertificateDetailsDialog details(store.front());
    ok &= save(details, folder, "certificate_details");

    sidrel::ui::SignaturesListForm signatures(sampleSignatures());
    ok &= save(signatures, folder, "signatures_list");

    sidrel::ui::PinPromptDialog pin({sidrel::PinRequest::Kind::Pin, "SoftHSM Jan Kowalski", true});
    ok &= save(pin, folder, "pin_prompt");

    ok &= saveTrustedProfile(folder);

    return ok ? 0 : 1;
}

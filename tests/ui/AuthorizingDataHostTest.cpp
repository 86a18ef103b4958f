// A host signs a tax declaration with authorizing data through the export
// alone, and drives the dialog the library shows the way a user would:
// a timer of its own finds the active modal window and types into it.
#include "io/MemoryStream.h"
#include "reading/SignaturesReader.h"

#include "UiTestSupport.h"
#include "support/AuthorizingDataSamples.h"
#include "support/TempDir.h"

#include <sidrel/sig_ui.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

// What the host's timer saw of the dialog.
struct Seen {
    QString title;
    bool typed = false;
};

// Fills the dialog in front once it is up, then presses Podpisz.
void driveTheModalDialog(Seen& seen)
{
    // The timer is parented to the application because it must outlive this function and keep
    // polling while PodpiszPlik runs the dialog.
    auto* timer = new QTimer(qApp);
    // If no visible modal window appears within 20 seconds, the timer is deleted and the test
    // fails instead of polling forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, &seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) {
            if (std::chrono::steady_clock::now() > deadline) {
                timer->deleteLater();
                ADD_FAILURE() << "no modal dialog came up";
            }
            return;
        }
        // Stopped first so that no later tick types into the dialog a second time.
        timer->stop();
        timer->deleteLater();
        seen.title = dialog->windowTitle();
        // The amount is typed with a decimal comma, and the file read back below holds 1250.5.
        const std::pair<const char*, const char*> fields[] = {
            {"editIdentyfikator", "5260250274"},
            {"editPierwszeImie", "Anna"},
            {"editNazwisko", "Nowak"},
            {"editKwota", "1250,5"},
        };
        for (const auto& [name, text] : fields) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr) << name;
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        seen.typed = true;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Podpisz"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    timer->start(10);
}

TEST(AuthorizingDataHostTest, SignsADeclarationThroughPodpiszPlik)
{
    test::application();
    // Selects the named parameter set; the export returns 1 on success.
    ASSERT_EQ(UstawParametryZZestawu("ParametryTolmek"), 1);
    const test::TempDir files;
    const std::string declaration = test::taxDeclaration();
    const auto input = files.write("pit37.xml", declaration);
    const auto output = files / "pit37.signed.xml";

    Seen seen;
    driveTheModalDialog(seen);
    // The export returns after the dialog closes, by which time the timer must have filled the
    // dialog and pressed Podpisz.
    ASSERT_EQ(PodpiszPlik(0, 3, input.c_str(), "", 0), 1) << test::lastErrorText();
    EXPECT_EQ(seen.title, "Podaj dane autoryzujące do podpisu");
    EXPECT_TRUE(seen.typed);
    EXPECT_EQ(test::lastErrorText(), "");

    // The default name of the signed file.
    ASSERT_TRUE(std::filesystem::exists(output));
    MemoryStream signedDocument(test::readFile(output));
    const SignaturesInfo signatures = SignaturesReader(signedDocument, ContentType::Xml).Signatures();
    ASSERT_EQ(signatures.Count(), 1u);
    EXPECT_EQ(signatures[0].TypeText(), "Dane autoryzujące");
    EXPECT_EQ(signatures[0].Subject(), "Anna Nowak");
    EXPECT_EQ(signatures[0].IdType(), "NIP");
    EXPECT_EQ(signatures[0].IdFull(), "5260250274");

    // The exact expected bytes are the declaration with the authorizing data inserted before its
    // last closing tag. The birth date is 2000-01-01 because none was typed.
    const std::string element = test::appendedAuthorizingData({.identifierElement = "NIP",
                                                               .identifier = "5260250274",
                                                               .firstName = "Anna",
                                                               .surname = "Nowak",
                                                               .birthDate = "2000-01-01",
                                                               .amount = "1250.5"});
    EXPECT_EQ(test::readFile(output), test::insertedBeforeLastClosingTag(declaration, element));
}

}  // namespace
}  // namespace sidrel::ui

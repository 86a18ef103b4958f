#include "UiTestSupport.h"

#include "native/HostMemory.h"
#include "forms/DialogBase.h"
#include "forms/SignaturesListForm.h"
#include "startup/GuiApplication.h"
#include "support/TempDir.h"

#include <sidrel/sig_api.h>
#include <sidrel/sig_ui.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <stdexcept>

namespace sidrel::test {
namespace {

const TestCa& testCa()
{
    static const TestCa ca("Sidrel UI Test CA");
    return ca;
}

// A key that is there but is never opened in these tests.
class UnusedKeySource : public KeySource {
public:
    std::unique_ptr<SigningKey> open() const override { throw std::logic_error("not used in these tests"); }
    std::string describe() const override { return "plik testowy"; }
};

}  // namespace

void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void activate(QWidget& window)
{
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 20'000)) << "the window did not become active";
}

void typeInto(QWidget& control, const QString& text)
{
    control.setFocus();
    QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&control, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &control, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void answerMessageBox(QMessageBox::StandardButton answer, MessageBoxSeen* seen)
{
    answerMessageBoxes({{answer, seen}});
}

void answerMessageBoxes(std::vector<MessageBoxAnswer> answers)
{
    if (answers.empty())
        return;
    const MessageBoxAnswer first = answers.front();
    answers.erase(answers.begin());
    whenShown<QMessageBox>([first, rest = std::move(answers)](QMessageBox& box) {
        if (first.seen) {
            first.seen->title = box.windowTitle();
            first.seen->text = box.text();
            first.seen->icon = box.icon();
            for (QAbstractButton* button : box.buttons())
                first.seen->buttons << button->text();
        }
        // Waiting before this box closes, so it cannot take this box.
        answerMessageBoxes(rest);
        click(box.button(first.answer));
    });
}

std::vector<QStringList> listedSignatures(QWidget& dialog, QAbstractButton& button)
{
    std::vector<QStringList> rows;
    bool listed = false;
    whenShown<ui::SignaturesListForm>([&](ui::SignaturesListForm& list) {
        listed = true;
        EXPECT_TRUE(list.isModal());
        EXPECT_EQ(list.parentWidget(), &dialog);
        const QAbstractItemModel& model = *list.grid().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.index(row, column).data().toString();
            rows.push_back(cells);
        }
        click(&list.closeButton());
    });
    click(&button);
    EXPECT_TRUE(listed) << "no list";
    EXPECT_TRUE(dialog.isVisible()) << "closing the list closed the dialog";
    return rows;
}

void expectDisposalLeavesNoOutput(ui::DialogBase& dialog, const std::filesystem::path& output)
{
    EXPECT_FALSE(std::filesystem::exists(output)) << "the name came before the document";
    dialog.Dispose();
    for (const auto& entry : std::filesystem::directory_iterator(output.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(output.filename().string()), std::string::npos)
            << entry.path() << " stayed";
    std::ofstream(output) << "inny plik";
    dialog.Dispose();
    EXPECT_TRUE(std::filesystem::exists(output)) << "a second disposal deleted again";
}

std::string lastErrorText()
{
    char* text = OstatniKomunikatBledu();
    std::string copy = text ? hostmemory::fromAnsi(text).value_or("") : "(null)";
    CoTaskMemFree(text);
    return copy;
}

std::vector<SigningExport> bothSigningExports(std::int32_t signType, const std::filesystem::path& inputFile,
                                              const std::filesystem::path& outputFile, const std::string& document,
                                              const std::string& attachmentName)
{
    return {
        {"PodpiszPlik",
         [=](std::string& signedDocument) {
             const std::int32_t result = PodpiszPlik(0, signType, inputFile.c_str(), outputFile.c_str(), 0);
             if (std::filesystem::exists(outputFile))
                 signedDocument = readFile(outputFile);
             return result;
         }},
        {"PodpiszBufor",
         [=](std::string& signedDocument) {
             unsigned char* block = nullptr;
             std::int32_t size = 0;
             const std::int32_t result =
                 PodpiszBufor(0, signType, reinterpret_cast<const unsigned char*>(document.data()),
                              static_cast<std::int32_t>(document.size()), &block, &size, attachmentName.c_str(), 0);
             if (block)
                 signedDocument.assign(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
             LocalFree(block);
             return result;
         }},
    };
}

QApplication& application()
{
    return ui::ensureApplication();
}

sidrel::Certificate issueCertificate(const CertificateRequest& request, bool withPrivateKey)
{
    sidrel::Certificate certificate = sidrel::Certificate::fromDer(testCa().issue(request).certificateDer());
    if (withPrivateKey)
        certificate.setPrivateKey(std::make_shared<UnusedKeySource>());
    return certificate;
}

CertificateRequest signingRequest(const std::string& commonName, std::chrono::system_clock::time_point notBefore,
                                  std::chrono::system_clock::time_point notAfter)
{
    CertificateRequest request;
    request.subject = {{"C", "PL"}, {"CN", commonName}};
    request.keyType = KeyType::Ec;
    request.notBeforeAt = notBefore;
    request.notAfterAt = notAfter;
    return request;
}

}  // namespace sidrel::test

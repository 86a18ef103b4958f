#include "UiTestSupport.h"

#include "native/HostMemory.h"
#include "startup/GuiApplication.h"

#include <sidrel/sig_api.h>

#include <QAbstractButton>
#include <QTest>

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

std::string lastErrorText()
{
    char* text = OstatniKomunikatBledu();
    std::string copy = text ? hostmemory::fromAnsi(text).value_or("") : "(null)";
    CoTaskMemFree(text);
    return copy;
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

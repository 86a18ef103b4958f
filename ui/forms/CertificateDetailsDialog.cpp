/*
 * Builds the certificate dialog's caption and text rows once in the constructor, keeps them in
 * fields_, and lays them out as a read-only form with a Close button. Key usage bits are named
 * from a fixed table, in table order. Extended key usage OIDs are named from a local table first,
 * then from OpenSSL's long names, and otherwise shown as the bare OID. A row whose text holds a
 * line break or more than 80 characters gets a short multi-line box; every other row gets a
 * one-line field.
 */
#include "forms/CertificateDetailsDialog.h"

#include "forms/DesignFont.h"
#include "models/DateTimeText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <openssl/objects.h>

namespace sidrel::ui {
namespace {

struct KeyUsageName {
    KeyUsageFlags bit;
    const char* name;
};

// The order of this table is the order in which the names appear in the key usage text.
constexpr KeyUsageName kKeyUsageNames[] = {
    {KeyUsageFlags::DigitalSignature, "Podpis cyfrowy"},
    {KeyUsageFlags::NonRepudiation, "Niezaprzeczalność"},
    {KeyUsageFlags::KeyEncipherment, "Szyfrowanie klucza"},
    {KeyUsageFlags::DataEncipherment, "Szyfrowanie danych"},
    {KeyUsageFlags::KeyAgreement, "Uzgadnianie klucza"},
    {KeyUsageFlags::KeyCertSign, "Podpisywanie certyfikatów"},
    {KeyUsageFlags::CrlSign, "Podpisywanie listy CRL"},
    {KeyUsageFlags::EncipherOnly, "Tylko szyfrowanie"},
    {KeyUsageFlags::DecipherOnly, "Tylko odszyfrowywanie"},
};

// Purposes OpenSSL has no name for, or whose names read badly.
struct PurposeName {
    const char* oid;
    const char* name;
};

// This table is searched before OpenSSL, so an entry here wins over OpenSSL's long name for the
// same OID.
constexpr PurposeName kPurposeNames[] = {
    {"1.3.6.1.4.1.311.10.3.12", "Podpisywanie dokumentów"},
    {"1.3.6.1.5.5.7.3.3", "Podpisywanie kodu"},
    {"1.3.6.1.5.5.7.3.4", "Bezpieczna poczta e-mail"},
    {"1.3.6.1.5.5.7.3.2", "Uwierzytelnianie klienta"},
    {"1.3.6.1.5.5.7.3.1", "Uwierzytelnianie serwera"},
    {"1.3.6.1.5.5.7.3.8", "Znakowanie czasem"},
    {"1.3.6.1.5.5.7.3.9", "Podpisywanie odpowiedzi OCSP"},
};

// Returns an empty string when neither the table nor OpenSSL knows the OID, and the caller then
// shows the OID alone.
QString purposeName(const std::string& oid)
{
    for (const PurposeName& purpose : kPurposeNames)
        if (oid == purpose.oid)
            return QString::fromUtf8(purpose.name);
    // OBJ_txt2nid accepts the dotted form and gives NID_undef for an OID that OpenSSL does not
    // know.
    const int nid = OBJ_txt2nid(oid.c_str());
    if (nid != NID_undef)
        if (const char* name = OBJ_nid2ln(nid))
            return QString::fromUtf8(name);
    return {};
}

}  // namespace

QString CertificateDetailsDialog::keyUsageText(const sidrel::Certificate& certificate)
{
    const auto usage = certificate.KeyUsage();
    // A missing extension reads differently from an extension with no known bits set, which gives
    // (brak).
    if (!usage)
        return QStringLiteral("(brak rozszerzenia)");
    QStringList names;
    for (const KeyUsageName& entry : kKeyUsageNames)
        if (hasFlag(*usage, entry.bit))
            names << QString::fromUtf8(entry.name);
    return names.isEmpty() ? QStringLiteral("(brak)") : names.join(QStringLiteral(", "));
}

QString CertificateDetailsDialog::extendedKeyUsageText(const sidrel::Certificate& certificate)
{
    const auto purposes = certificate.ExtendedKeyUsages();
    // An empty list of purposes is shown as a missing extension.
    if (purposes.empty())
        return QStringLiteral("(brak rozszerzenia)");
    QStringList lines;
    for (const std::string& oid : purposes) {
        const QString name = purposeName(oid);
        // For example, 1.3.6.1.5.5.7.3.3 gives "Podpisywanie kodu (1.3.6.1.5.5.7.3.3)", and an OID
        // nobody can name appears on its own.
        lines << (name.isEmpty() ? QString::fromStdString(oid)
                                 : QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(oid)));
    }
    // Each purpose gets its own line, so two or more purposes put a newline in the text and that
    // row gets the multi-line box.
    return lines.join(QLatin1Char('\n'));
}

CertificateDetailsDialog::CertificateDetailsDialog(const sidrel::Certificate& certificate, QWidget* parent)
    : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Certyfikat"));
    // Only a title bar and a close button; the flags ask for no other window buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(designFont());
    setModal(true);

    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // This order is the order of the form's rows and of fields(). PrivateKey() is dereferenced
    // only after PrivateKeyExists() has said yes.
    fields_ = {
        {QStringLiteral("Wystawiony dla"), text(certificate.SubjectName())},
        {QStringLiteral("Wystawiony przez"), text(certificate.IssuerName())},
        {QStringLiteral("Numer seryjny"), text(certificate.SerialNumberText())},
        {QStringLiteral("Ważny od"), shortDateTimeText(certificate.NotBefore())},
        {QStringLiteral("Ważny do"), shortDateTimeText(certificate.NotAfter())},
        {QStringLiteral("Odcisk palca (SHA-1)"), text(certificate.Thumbprint())},
        {QStringLiteral("Użycie klucza"), keyUsageText(certificate)},
        {QStringLiteral("Rozszerzone użycie klucza"), extendedKeyUsageText(certificate)},
        {QStringLiteral("Nazwa przyjazna"), text(certificate.FriendlyName())},
        {QStringLiteral("Klucz prywatny"), certificate.PrivateKeyExists()
                                               ? QStringLiteral("jest: %1").arg(text(certificate.PrivateKey()->describe()))
                                               : QStringLiteral("brak")},
    };

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    for (const auto& [caption, value] : fields_) {
        // For example, a 90-character subject name, or an extended key usage text with two
        // purposes, gets the text box.
        if (value.contains(QLatin1Char('\n')) || value.size() > 80) {
            auto* field = new QPlainTextEdit(value, this);
            field->setReadOnly(true);
            // Room for four lines plus 12 pixels; longer text scrolls inside the box.
            field->setMaximumHeight(field->fontMetrics().lineSpacing() * 4 + 12);
            form->addRow(caption, field);
        } else {
            auto* field = new QLineEdit(value, this);
            field->setReadOnly(true);
            // Shows the start of a long value rather than its end.
            field->setCursorPosition(0);
            form->addRow(caption, field);
        }
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    // Close has the reject role in the button box, so it ends the dialog with Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed width of 560, with whatever height the form asks for.
    resize(560, sizeHint().height());
}

}  // namespace sidrel::ui

#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "authorizingdata/AuthorizingDataSignerCore.h"
#include "authorizingdata/DataRecordBinding.h"
#include "authorizingdata/DataRecordLayout.h"
#include "hub/SigningDialogFactory.h"
#include "io/Stream.h"
#include "registry/RegistryKey.h"
#include "schemes/Parameters.h"
#include "signing/ContentType.h"
#endif
#include "forms/DialogBase.h"
#include "forms/SigningCoreParts.h"

#include <memory>
#include <optional>
#include <string>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace sidrel::ui {

class DataRecordListModel;
class DecimalBox;

namespace AuthorizingData::Forms {

// The dialog of the authorizing-data way of signing: the user types the
// taxpayer's NIP or PESEL, names, date of birth and an amount, or takes them
// from the per-user history of earlier signings; Podpisz validates them,
// asks before signing a document that already carries the same data,
// appends the authorizing-data element, records the use in the history
// (a history that cannot be written then does not fail the signing) and
// closes with Accepted.
class SignerForm : public DialogBase {
    Q_OBJECT

public:
    using SignerCore = ::sidrel::AuthorizingData::SignerCore;
    using DataRecord = ::sidrel::AuthorizingData::DataRecord;

    // File form. `settingKey` is the component's per-user key; the dialog
    // keeps its history in its subkey "AuthorizingData\History" (made when
    // missing, before the core). The core's checks and the reading of the
    // input happen here, and their failures leave the constructor.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
               const std::string& fileNameToSign, const std::string& fileNameSigned = {},
               ContentType contentType = ContentType::Xml);
    // Stream form: the caller keeps both streams.
    SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters, Stream& streamToSign,
               Stream& streamSigned, const std::string& attachmentFileName,
               ContentType contentType = ContentType::Xml);
    ~SignerForm() override;

    static constexpr const char* kSubKeyName = "AuthorizingData";
    static constexpr const char* kHistoryKeyName = "History";

    SignerCore& signerCore() const noexcept { return *signerCore_; }
    // The parameters given; the dialog neither reads nor writes them.
    sidrel::Parameters& parameters() const noexcept { return parameters_; }
    // The result of the last Sign that returned; false until one did.
    bool SignSuccess() const noexcept { return signSuccess_; }
    // The record in the edit panel: a new one, a copy of a history entry,
    // or (after the edit column) a history entry itself.
    const std::shared_ptr<DataRecord>& Data() const noexcept { return binding_->record(); }
    // The history, sorted as loaded, with what this dialog added.
    DataRecordSource& history() const noexcept { return *historySource_; }

    QLineEdit& editIdentyfikator() const noexcept { return *editIdentyfikator_; }
    QLineEdit& editPierwszeImie() const noexcept { return *editPierwszeImie_; }
    QLineEdit& editNazwisko() const noexcept { return *editNazwisko_; }
    QDateEdit& editDataUrodzenia() const noexcept { return *editDataUrodzenia_; }
    DecimalBox& editKwota() const noexcept { return *editKwota_; }
    QTableView& viewHistory() const noexcept { return *viewHistory_; }
    DataRecordListModel& historyModel() const noexcept { return *historyModel_; }
    QPushButton& buttonSignatures() const noexcept { return *buttonSignatures_; }
    QPushButton& buttonSign() const noexcept { return *buttonSign_; }
    QPushButton& buttonCancel() const noexcept { return *buttonCancel_; }

    // How the signing router builds this dialog.
    static SigningDialogFactory factory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The edit panel's binding, then the core (which deletes an unfinished
    // output file).
    void disposeParts() override;

private:
    SignerForm(RegistryKey settingKey, sidrel::Parameters& parameters, signingcore::Owned<SignerCore> core);

    void build();
    void layOutEditPanel(QWidget& panel);
    void layOutHistory();
    void loadHistory();
    void edit(std::shared_ptr<DataRecord> record);
    void takeCopyOf(std::size_t row);
    void historyClicked(const QModelIndex& index);
    void historyDoubleClicked(const QModelIndex& index);
    // The grid's own mouse and keyboard handling, extended; true when the
    // event was taken.
    bool historyMouseEvent(QEvent& event);
    bool historyKeyboardEvent(QEvent& event);
    // Selects the current entry (else the first), so that a grid reached
    // by Tab shows which entry Enter and Delete act on.
    void showCurrentEntry();
    // The Delete key: asks first, as a key is pressed by mistake more easily
    // than a picture is clicked.
    void removeAfterQuestion(std::size_t row);
    void keepFrozenColumnsFirst();
    void fillBirthDateFromPesel(const QString& identifier);
    void sign();
    // Shows the first fault of what the edit panel holds in a warning;
    // true when there is none.
    bool validate(DataRecord& record);
    void recordUse();

    RegistryKey settingKey_;
    sidrel::Parameters& parameters_;
    signingcore::Owned<SignerCore> signerCore_;
    std::unique_ptr<DataRecordSource> historySource_;
    // Before the model so that the model, its listener, goes first.
    std::unique_ptr<DataRecordListModel> historyModel_;
    bool signSuccess_ = false;
    // The release that ends a double click the dialog handled itself.
    bool swallowRelease_ = false;

    QLineEdit* editIdentyfikator_ = nullptr;
    QLineEdit* editPierwszeImie_ = nullptr;
    QLineEdit* editNazwisko_ = nullptr;
    QDateEdit* editDataUrodzenia_ = nullptr;
    DecimalBox* editKwota_ = nullptr;
    QTableView* viewHistory_ = nullptr;
    QPushButton* buttonSignatures_ = nullptr;
    QPushButton* buttonSign_ = nullptr;
    QPushButton* buttonCancel_ = nullptr;
    std::unique_ptr<DataRecordBinding> binding_;
};

}  // namespace AuthorizingData::Forms
}  // namespace sidrel::ui

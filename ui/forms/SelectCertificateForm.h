#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "classes/CertificateStoreLister.h"
#include "crypto/Certificate.h"
#include "registry/RegistryKey.h"
#endif
#include "forms/DialogBase.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableView;

namespace sidrel::ui {

class AnchoredPanel;
class CertificateListModel;

// Lists the certificates of the user's store, the most suitable and most
// used first, shows why a certificate is unsuitable, and lets the user pick
// one. It never signs by itself: pressing Select raises ButtonSelectClick,
// whose handlers may cancel; an uncancelled select counts the pick below
// the dialog's registry key (where it can: a handler may have signed
// already) and closes the dialog with Accepted.
class SelectCertificateForm : public DialogBase {
    Q_OBJECT

public:
    // A handler of ButtonSelectClick; setting `cancel` keeps the dialog
    // open and counts nothing.
    using SelectHandler = std::function<void(bool& cancel)>;

    // Without a key every rank is 0 and nothing is stored. The store is
    // listed at once; a store that cannot be listed fails the construction.
    explicit SelectCertificateForm(std::optional<RegistryKey> settingKey = std::nullopt,
                                   CertificateStoreLister storeLister = personalStoreLister(),
                                   QWidget* parent = nullptr);
    ~SelectCertificateForm() override;

    QString ButtonSelectText() const;
    void setButtonSelectText(const QString& text);

    // The certificate of the row selected at the last press of Select; null
    // when there was none.
    const sidrel::Certificate& SelectedCertificate() const noexcept { return selectedCertificate_; }

    // ButtonSelectClick: handlers run in the order added.
    void addButtonSelectClickHandler(SelectHandler handler);

    // Rebuilds every row from the store (flags and ranks read again), with
    // both filters, sorted by Order; the first row becomes the selected one.
    void LoadCertificates();

    // Whether Esc closes the dialog (with Rejected); off by default.
    void setCancelOnEscape(bool cancel) noexcept { cancelOnEscape_ = cancel; }

    const std::optional<RegistryKey>& settingKey() const noexcept { return settingKey_; }

    // The parts, for dialogs built on this one.
    QTableView& grid() const noexcept { return *grid_; }
    CertificateListModel& model() const noexcept { return *model_; }
    QPushButton& selectButton() const noexcept { return *selectButton_; }
    QPushButton& cancelButton() const noexcept { return *cancelButton_; }
    QCheckBox& hideExpiredBox() const noexcept { return *hideExpired_; }
    QCheckBox& hideUnsuitableBox() const noexcept { return *hideUnsuitable_; }
    AnchoredPanel& buttonPanel() const noexcept { return *buttonPanel_; }

    // How long after its end a certificate stays listed while the first box
    // is ticked.
    static constexpr int kExpiredDaysShown = 90;

protected:
    // Selects the first row of the certificate with `thumbprint` (40
    // hexadecimal digits, any letter case) and, when it may be selected,
    // presses Select. False when there is no thumbprint or no such row.
    bool AutoSelectCertificate(const std::optional<std::string>& thumbprint);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pressSelect();
    void updateSelectButton();
    std::optional<int> selectedRow() const;
    void showCertificate(int row);

    std::optional<RegistryKey> settingKey_;
    CertificateStoreLister storeLister_;
    sidrel::Certificate selectedCertificate_;
    std::vector<SelectHandler> selectHandlers_;
    bool cancelOnEscape_ = false;

    CertificateListModel* model_;
    QTableView* grid_;
    AnchoredPanel* buttonPanel_;
    QPushButton* selectButton_;
    QPushButton* cancelButton_;
    QCheckBox* hideExpired_;
    QCheckBox* hideUnsuitable_;
};

}  // namespace sidrel::ui

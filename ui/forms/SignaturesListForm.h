#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "classes/SignatureRow.h"
#endif
#include "forms/DialogBase.h"

#include <vector>

class QPushButton;
class QTableView;

namespace sidrel {
class SignaturesInfo;
}  // namespace sidrel

namespace sidrel::ui {

class SignaturesListModel;

// The read-only list of the signatures already present in the document
// about to be signed, in document order. It changes nothing and always
// closes with Rejected, which its caller ignores.
class SignaturesListForm : public DialogBase {
    Q_OBJECT

public:
    // The signatures a signing core read from its input.
    explicit SignaturesListForm(const SignaturesInfo& signatures, QWidget* parent = nullptr);
    explicit SignaturesListForm(std::vector<SignatureRow> signatures, QWidget* parent = nullptr);
    ~SignaturesListForm() override;

    QTableView& grid() const noexcept { return *grid_; }
    QPushButton& closeButton() const noexcept { return *closeButton_; }

private:
    SignaturesListModel* model_;
    QTableView* grid_;
    QPushButton* closeButton_;
};

}  // namespace sidrel::ui

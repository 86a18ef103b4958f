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

    // Shows the list modally over `owner` and disposes of it when it closes.
    static void showOver(const SignaturesInfo& signatures, QWidget& owner);
    // The caption and state of a signing dialog's button that opens the
    // list: its design caption with the number of signatures ("Istniejące
    // podpisy (2)"), enabled only when there are some.
    static void showCount(QPushButton& button, const SignaturesInfo& signatures);

    QTableView& grid() const noexcept { return *grid_; }
    QPushButton& closeButton() const noexcept { return *closeButton_; }

private:
    SignaturesListModel* model_;
    QTableView* grid_;
    QPushButton* closeButton_;
};

}  // namespace sidrel::ui

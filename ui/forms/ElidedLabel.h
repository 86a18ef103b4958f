#pragma once

#include <QFrame>
#include <QString>

namespace sidrel::ui {

// A one-line text that is cut with an ellipsis where the label is too
// narrow for it.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const noexcept { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace sidrel::ui

#pragma once

#include <QLabel>
#include <QString>

namespace korvala {

// One line that ends in "…" when it does not fit, instead of being cut off; the full text stays
// in the tooltip. It never asks for more width than it is given.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString fullText_;
};

}  // namespace korvala

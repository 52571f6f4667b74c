#pragma once

#include <QFrame>
#include <QString>

class QPushButton;

namespace korvala {

// The bar pinned to the foot of a calculator tab on narrow layouts: the live result on the left
// (a small green label above the large value, a muted subtitle beside it), a "Detaya Git" button
// on the right that asks for the detailed summary.
class MobileLiveResultBar final : public QFrame {
    Q_OBJECT

public:
    explicit MobileLiveResultBar(QWidget* parent = nullptr);

    void setContent(const QString& label, const QString& value, const QString& subtitle);
    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    const QString& subtitle() const { return subtitle_; }
    QPushButton* detailsButton() const { return details_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void detailsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QFont labelFont() const;
    QFont valueFont() const;
    QFont subtitleFont() const;

    QString label_;
    QString value_;
    QString subtitle_;
    QPushButton* details_;
};

}  // namespace korvala

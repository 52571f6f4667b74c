#pragma once

#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QValidator>

class QPainter;

namespace korvala {

// Lets only 0-9, "." and "," through: other characters, typed or pasted, are dropped from the
// text rather than refusing the whole edit.
class CalculatorNumberValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// A number field of the calculators: the label floats small above the value, the unit stands in
// a box at the right end, the value is bold. Focus selects the whole value, so typing replaces
// it. The caller owns the value: it sets it with showText() and hears edits through edited().
class CalculatorNumberField final : public QLineEdit {
    Q_OBJECT

public:
    struct Config {
        QString label;
        QString suffix;
        bool dense = false;
    };

    explicit CalculatorNumberField(Config config, QWidget* parent = nullptr);

    const QString& label() const { return config_.label; }
    void setLabel(const QString& label);
    const QString& suffix() const { return config_.suffix; }
    void setSuffix(const QString& suffix);
    // Sets the text only when it differs, so a re-render during typing keeps the cursor.
    void showText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Every edit by the user, with the new text.
    void edited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int fieldHeight() const;
    QRect suffixBox() const;
    void updateMargins();
    void paintDecoration(QPainter& painter) const;

    Config config_;
    QPixmap decoration_;
    QString decorationKey_;
};

}  // namespace korvala

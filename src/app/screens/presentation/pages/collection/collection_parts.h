#pragma once

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "presentation/controllers/collection_form.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korvala {

class ElidedLabel;

// The customer's state: "Mevcut Borç" in red, "Alacak" or "Borç Yok" in green, with the
// balance without its sign. Narrower than 360 px, or with large text, the figure goes under
// the identity.
class CustomerSummaryCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int narrowWidth = 360;

    explicit CustomerSummaryCard(QWidget* parent = nullptr);
    void render(const CollectionForm& form);

    QLabel* stateLabel() const { return state_; }
    QLabel* amountLabel() const { return amount_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* phoneLabel() const { return phone_; }
    bool isStacked() const { return isStacked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void arrange();

    bool isDebtor_ = false;
    bool isStacked_ = false;
    QLabel* avatar_;
    ElidedLabel* name_;
    QLabel* phone_;
    QWidget* box_;
    QBoxLayout* boxLayout_;
    QLabel* state_;
    QLabel* amount_;
    QGridLayout* grid_;
};

// "1. Tahsilat Tutarı": the amount field (digits, "." and "," only), its clear button, the
// validation message and the quick fills of the debt.
class AmountInputField final : public QWidget {
    Q_OBJECT
public:
    explicit AmountInputField(QWidget* parent = nullptr);
    void render(const CollectionForm& form);
    void showMessage(const QString& message);

    QLineEdit* edit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* message() const { return message_; }
    const std::vector<QPushButton*>& quickFillButtons() const { return fillButtons_; }

signals:
    void amountEdited(const QString& text);
    void quickFillPressed(const CollectionForm::QuickFill& fill);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLineEdit* edit_;
    QToolButton* clear_;
    QLabel* message_;
    QWidget* fills_;
    QBoxLayout* wholeRow_;
    QBoxLayout* addRow_;
    std::vector<QPushButton*> fillButtons_;
    std::vector<CollectionForm::QuickFill> shownFills_;
};

// "Tahsilat Sonrası Durum" with the balance after: red past the debt, green settled, amber
// while some debt remains.
class BalancePreviewCard final : public QFrame {
    Q_OBJECT
public:
    explicit BalancePreviewCard(QWidget* parent = nullptr);
    void render(const CollectionForm::Preview& preview);

    QLabel* textLabel() const { return text_; }
    CollectionForm::PreviewTone tone() const { return tone_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QColor toneColor() const;

    CollectionForm::PreviewTone tone_ = CollectionForm::PreviewTone::settled;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
};

// One of the two payment methods: filled with its accent and a check mark while chosen, else
// plain with a thin border.
class MethodToggle final : public QPushButton {
    Q_OBJECT
public:
    MethodToggle(const QString& label, const QString& glyph, QColor accent, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString label_;
    const QString glyph_;
    const QColor accent_;
    bool isSelected_ = false;
};

}  // namespace korvala

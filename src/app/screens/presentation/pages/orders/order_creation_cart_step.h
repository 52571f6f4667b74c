#pragma once

#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/state/state_notifier.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvala {

struct ProductEntity;
class InlineQuantityField;
class OrderCreationView;

// One cart line: name, category and unit price, the stepper around the quantity field, the
// line total and the remove button; one row from 430 px, two below.
class OrderCartLineCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int oneRowWidth = 430;

    explicit OrderCartLineCard(QWidget* parent = nullptr);
    void setLine(const ProductEntity& product, double quantity);
    bool isOneRow() const { return isOneRow_; }

    QLabel* nameLabel() const { return name_; }
    QLabel* categoryLabel() const { return category_; }
    QLabel* priceLabel() const { return price_; }
    QLabel* totalLabel() const { return total_; }
    QToolButton* minusButton() const { return minus_; }
    QToolButton* plusButton() const { return plus_; }
    QToolButton* removeButton() const { return remove_; }
    InlineQuantityField* field() const { return field_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool isOneRow);

    QGridLayout* grid_ = nullptr;
    QWidget* stepper_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* category_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* total_ = nullptr;
    QToolButton* minus_ = nullptr;
    QToolButton* plus_ = nullptr;
    QToolButton* remove_ = nullptr;
    InlineQuantityField* field_ = nullptr;
    bool isOneRow_ = false;
    bool isArranged_ = false;
};

// The wizard's "Sepet" step: the cart's lines, the customer and delivery cards, the note, the
// discount and the totals. It keeps nothing of its own: every change goes through the wizard's
// cart rules and the step is drawn again from the state.
class OrderCreationCartStep final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 720;

    OrderCreationCartStep(OrderCreationView& wizard, QWidget* parent = nullptr);

    void render();
    // The lines are drawn only while the step is the wizard's current one: a revision of
    // hundreds of lines opens without building them.
    void setLinesShown(bool isShown);
    void askToEmptyCart();
    void openDeliveryDatePicker();
    void openDiscount();

    // For tests and the keyboard: the parts a user touches.
    QStackedWidget* pages() const { return pages_; }
    QWidget* emptyView() const { return emptyView_; }
    QPushButton* startButton() const { return start_; }
    QLabel* badgeLabel() const { return badge_; }
    QPushButton* emptyCartButton() const { return emptyCart_; }
    QMessageBox* emptyCartQuestion() const { return question_; }
    OrderCartLineCard* cardOf(const QString& productId) const;
    QLabel* customerName() const { return customerName_; }
    QLabel* customerPhone() const { return customerPhone_; }
    QPushButton* customerChange() const { return customerChange_; }
    QLabel* deliveryDate() const { return deliveryDate_; }
    QPushButton* deliveryChange() const { return deliveryChange_; }
    QDialog* datePicker() const { return datePicker_; }
    QCalendarWidget* calendar() const { return calendar_; }
    QPlainTextEdit* noteField() const { return note_; }
    QLabel* lineCountValue() const { return lineCount_; }
    QLabel* totalQuantityValue() const { return totalQuantity_; }
    QLabel* subtotalValue() const { return subtotal_; }
    QLabel* discountValue() const { return discount_; }
    QPushButton* discountButton() const { return discountButton_; }
    QLabel* totalValue() const { return total_; }
    bool isSideBySide() const { return isSideBySide_; }

    // "3" without a fraction, else two decimals: "2.50".
    static QString totalQuantityText(double quantity);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildEmptyView();
    QWidget* buildLinesColumn();
    QWidget* buildSummaryColumn();
    void arrange(bool isSideBySide);
    void renderLines();
    void renderSummary();
    OrderCartLineCard* makeCard(const QString& productId);
    void step(const QString& productId, bool isUp);
    void typed(const QString& productId, double quantity);
    void keepFocus(const QString& productId);

    OrderCreationView& wizard_;
    bool areLinesShown_ = false;
    bool areLinesStale_ = false;
    ListenerSubscription stateSubscription_;
    QStackedWidget* pages_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QPushButton* start_ = nullptr;
    QWidget* content_ = nullptr;
    QScrollArea* linesScroll_ = nullptr;
    QScrollArea* summaryScroll_ = nullptr;
    QVBoxLayout* linesHost_ = nullptr;
    QVBoxLayout* summaryHost_ = nullptr;
    QWidget* linesColumn_ = nullptr;
    QWidget* summaryColumn_ = nullptr;
    QLabel* badge_ = nullptr;
    QPushButton* emptyCart_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    std::map<QString, OrderCartLineCard*> cards_;
    QPointer<QMessageBox> question_;
    QLabel* customerName_ = nullptr;
    QLabel* customerPhone_ = nullptr;
    QPushButton* customerChange_ = nullptr;
    QWidget* deliveryCard_ = nullptr;
    QLabel* deliveryDate_ = nullptr;
    QPushButton* deliveryChange_ = nullptr;
    QPointer<QDialog> datePicker_;
    QPointer<QCalendarWidget> calendar_;
    QPlainTextEdit* note_ = nullptr;
    QLabel* lineCount_ = nullptr;
    QLabel* totalQuantity_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QWidget* discountRow_ = nullptr;
    QLabel* discount_ = nullptr;
    QPushButton* discountButton_ = nullptr;
    QLabel* total_ = nullptr;
    bool isSideBySide_ = false;
    bool isArranged_ = false;
};

}  // namespace korvala

#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <vector>

#include "presentation/controllers/customer_escrow_tab_notifier.h"

class QMenu;

namespace korvala {

enum class EscrowCardAction { whatsApp, receipt, labels, cut, giveBack };

// What the cards' model holds: the tab's cards of one section.
class EscrowCardModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    void setCards(std::vector<EscrowCard> cards);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const EscrowCard* cardAt(int row) const;

private:
    std::vector<EscrowCard> cards_;
};

// A painted button of a card, and the card's menu ("Parti İşlemleri").
struct EscrowCardButton {
    QRect rect;
    EscrowCardAction action = EscrowCardAction::receipt;
    QString text;
    bool isEnabled = true;
};
struct EscrowCardLayout {
    QRect card;
    QRect menu;
    std::vector<EscrowCardButton> buttons;
};
EscrowCardLayout escrowCardLayoutOf(const EscrowCard& card, const QRect& row, const QFont& font);

class EscrowCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Cards at their full height (the page's scroll view carries them). A press on a painted button
// asks for its action; on the menu mark, the card's menu; Enter opens a menu of every action
// the card offers.
class EscrowCardList final : public QListView {
    Q_OBJECT

public:
    explicit EscrowCardList(QWidget* parent = nullptr);
    EscrowCardModel* cardModel() const { return model_; }
    void setCards(std::vector<EscrowCard> cards);
    // The menu of the card at `row`: every action (`isFull`) or only the card's menu items.
    QMenu* openMenu(int row, const QPoint& globalPosition, bool isFull);
    QMenu* shownMenu() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void actionRequested(EscrowCardAction action, const EscrowCard& card);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitHeight();

    EscrowCardModel* model_;
    QPointer<QMenu> menu_;
};

}  // namespace korvala

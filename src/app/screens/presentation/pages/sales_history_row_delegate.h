#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <optional>

#include "domain/repositories/sale_entity.h"
#include "presentation/controllers/sales_history_view.h"

namespace korvala {

// Paints one history row as a card: status bar, icon, number, customer, time, amount, pill.
// A row is mostly the same few pictures and its own texts: the card with its bar and icon, and
// the pills, are drawn once per look and size and then copied; a row's texts are laid out once
// and kept until its sale, its customer's name or the width changes. Main thread.
class SalesHistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Fonts {
        QFont regular;
        QFont bold;
        QFont small;
        QFont struck;
        QStaticText cancelledTag;
        qreal cancelledTagWidth = 0;
        qreal smallHeight = 0;
        int regularAscent = 0;
        int boldAscent = 0;
        int smallAscent = 0;
    };
    // A row's texts with what they were made from.
    struct RowTexts {
        QString customer;
        double totalAmount = 0.0;
        Timestamp createdAt;
        QString paymentMethod;
        bool isCancelled = false;
        int cardWidth = 0;
        double refundedAmount = 0.0;
        QString refundState;
        QStaticText number;
        QStaticText customerLine;
        QStaticText time;
        QString amountText;
        QStaticText amount;
        QStaticText pill;
        // Once goods went back: the tag beside the number and the amount after the time.
        std::optional<QStaticText> refundTag;
        qreal refundTagWidth = 0;
        std::optional<QStaticText> refundLine;
        int timeWidth = 0;
        int numberWidth = 0;
        int amountWidth = 0;
        int pillWidth = 0;
        qreal pillTextWidth = 0;
        HistoryMethodGroup group = HistoryMethodGroup::other;
    };

    const Fonts& fontsFor(const QFont& base) const;
    const RowTexts& textsFor(const SaleEntity& sale, const QString& customer, bool isCancelled, int cardWidth,
                             int textLeft) const;
    const QPixmap& cardBase(HistoryRowStatus status, const QSize& card, const QBrush& base, qreal ratio) const;
    const QPixmap& pillBase(HistoryMethodGroup group, int width, qreal ratio) const;
    void paintSpinner(QPainter& painter, const QRect& card) const;

    mutable QFont fontsBase_;
    mutable std::optional<Fonts> fonts_;
    // Emptied with the fonts; the keys hold the look, the size and the pixel ratio.
    mutable QHash<QString, QPixmap> pictures_;
    // By sale id; emptied when it grows past a few screens of rows.
    mutable QHash<QString, RowTexts> texts_;
};

}  // namespace korvala

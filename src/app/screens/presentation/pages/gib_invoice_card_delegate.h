#pragma once

#include <QAbstractListModel>
#include <QRect>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "presentation/controllers/gib_invoices_page_notifier.h"

namespace korvala {

// The visible records of the invoices page, by their place in the notifier's list.
class GibInvoiceListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit GibInvoiceListModel(std::shared_ptr<GibInvoicesPageNotifier> notifier, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes the notifier's visible rows again.
    void refresh();
    const GibInvoiceRecord* recordAt(int row) const;
    const std::vector<int>& rows() const { return rows_; }

private:
    std::shared_ptr<GibInvoicesPageNotifier> notifier_;
    std::vector<int> rows_;
};

enum class GibCardAction { none, check, copyEttn, print, openPdf, sharePdf, whatsApp, cancel };

// Where the parts of one card sit inside its row.
struct GibCardGeometry {
    QRect card;
    QRect check;
    QRect title;
    QRect subtitle;
    QRect amount;
    QRect badges;
    QRect ettn;
    std::vector<std::pair<GibCardAction, QRect>> buttons;
};

// Paints one record as a card: the checkbox of a signable draft, recipient and details, the
// amount with its badges, the ETTN row and the action buttons; a click on a part answers
// through `activated`. Only the shown rows are ever laid out, so 500 records cost no more
// than the few on screen.
class GibInvoiceCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GibInvoiceCardDelegate(std::shared_ptr<GibInvoicesPageNotifier> notifier, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static GibCardGeometry geometry(const QRect& row, const GibInvoiceCardTexts& texts, const QFontMetrics& small);
    // The button labels in their order on the card.
    static QString actionLabel(GibCardAction action);
    static std::vector<GibCardAction> actionsOf(const GibInvoiceCardTexts& texts);

signals:
    void activated(int row, GibCardAction action);

private:
    std::shared_ptr<GibInvoicesPageNotifier> notifier_;
};

}  // namespace korvala

#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "presentation/controllers/customer_escrow_movement_view.h"

class QPushButton;
class QScrollArea;

namespace korvala {

class EscrowDocumentActions;

// The history's rows: a month header, then that month's lines.
class EscrowHistoryModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { isHeaderRole = Qt::UserRole + 1, isLastInMonthRole };

    using QAbstractListModel::QAbstractListModel;
    void setMonths(std::vector<escrow_history::MonthGroup> months);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // None for a header row.
    const escrow_history::MovementLine* lineAt(int row) const;
    const QString* headerAt(int row) const;

private:
    struct Row {
        int month = 0;
        // -1: the month's header.
        int line = -1;
    };
    std::vector<escrow_history::MonthGroup> months_;
    std::vector<Row> rows_;
};

// Paints a month header as small bold capitals, and a line as a row of the month's box: the
// kind's icon, title, time, detail and note, and on the right the kg, the amount and the
// balance chip.
class EscrowHistoryDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int headerHeight = 34;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool needsTwoTitleLines(const QFont& base, const QString& title, int rowWidth) const;

    // Shaping a title is most of a row's height; a history repeats a few hundred titles.
    mutable QFont measuredFont_;
    mutable QHash<QString, int> titleAdvances_;
};

// The month-grouped lines at their full height: the page's scroll view carries them. Enter or
// a press on a line asks for its detail.
class EscrowHistoryList final : public QListView {
    Q_OBJECT

public:
    explicit EscrowHistoryList(QWidget* parent = nullptr);
    EscrowHistoryModel* historyModel() const { return model_; }
    void setMonths(std::vector<escrow_history::MonthGroup> months);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void lineActivated(const CustomerEscrowMovementEntity& line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    EscrowHistoryModel* model_;
    int fittedWidth_ = -1;
};

// One history line as a document, with its reissue buttons. Documents open above it; only
// "Kapat" and Esc close it. Deletes itself when closed; opened with open().
class EscrowMovementDetailDialog final : public QDialog {
    Q_OBJECT

public:
    EscrowMovementDetailDialog(CustomerEscrowMovementEntity line, std::shared_ptr<EscrowDocumentActions> actions,
                               QWidget* parent);

    const escrow_history::MovementDetail& detail() const { return detail_; }
    QPushButton* button(const QString& text) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addButton(QLayout* row, const QString& text, const QString& color, const std::function<void()>& onPressed);

    const CustomerEscrowMovementEntity line_;
    const std::shared_ptr<EscrowDocumentActions> actions_;
    const escrow_history::MovementDetail detail_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace korvala

#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "domain/models/support_ticket.h"
#include "presentation/controllers/support_badges.h"
#include "presentation/widgets/korvala_status_badge.h"

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace korvala {

PosTone posToneOf(SupportBadgeTone tone);

// The ticket's status and priority as two small badges, 8 apart, wrapping when narrow.
QWidget* supportBadgeRow(const SupportTicket& ticket, QWidget* parent = nullptr);

// One ticket of the list with its two badges.
struct SupportTicketRow {
    SupportTicket ticket;
    SupportBadge status;
    SupportBadge priority;
};

// The shop's tickets as one painted column of cards: subject (one line, "…" when long), the
// two badges under it and a chevron. One widget for the whole list, so hundreds of tickets
// are shown and shown again without a widget each. Tab and Shift+Tab step through the cards
// as if each were its own stop, the arrows too; Enter, Space or a click opens one.
class SupportTicketList final : public QWidget {
public:
    static constexpr int spacing = 10;

    explicit SupportTicketList(std::function<void(const SupportTicket&)> onOpen, QWidget* parent = nullptr);
    void setTickets(const std::vector<SupportTicket>& tickets);
    const std::vector<SupportTicketRow>& rows() const { return rows_; }
    // The card with the keyboard's place, -1 when none.
    int currentRow() const { return current_; }
    QRect rowRect(int row) const;
    int rowAt(const QPoint& point) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    const QPixmap& cardPicture(bool isHovered, bool isFocused);
    void moveTo(int row);
    void paintRow(QPainter& painter, int row);
    void drawCard(QPainter& painter, int row, const QRect& card, bool isHovered, bool isFocused);

    const std::function<void(const SupportTicket&)> onOpen_;
    std::vector<SupportTicketRow> rows_;
    // Cards at rest as drawn, by row; none until drawn.
    std::vector<QPixmap> rowPictures_;
    int current_ = -1;
    int hovered_ = -1;
    // The card's outline in its four looks (hovered, focused), for one size.
    std::array<QPixmap, 4> pictures_;
    QSize pictureSize_;
    qreal pictureRatio_ = 0;
};

// The four priorities: one segmented row from `segmentsWidth`, else chips that wrap, the chosen
// one bold in the accent colour. Choosing reports the code.
class SupportPrioritySelector final : public QWidget {
public:
    static constexpr int segmentsWidth = 400;

    explicit SupportPrioritySelector(std::function<void(const QString&)> onChoose, QWidget* parent = nullptr);
    void setChosen(const QString& code);
    bool isSegmented() const { return isSegmented_; }
    std::vector<QAbstractButton*> buttons() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild(bool segmented);
    void style();

    const std::function<void(const QString&)> onChoose_;
    QButtonGroup* group_ = nullptr;
    QWidget* holder_ = nullptr;
    QString chosen_ = QStringLiteral("P3");
    bool isSegmented_ = true;
};

}  // namespace korvala

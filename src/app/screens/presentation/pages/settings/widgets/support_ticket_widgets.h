#pragma once

#include <QString>
#include <QWidget>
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

// One ticket of the list: subject (one line, "…" when long), the two badges under it and a
// chevron. Painted, not built of labels: a list of hundreds stays quick. Enter, Space or a
// click opens it.
class SupportTicketCard final : public QWidget {
public:
    SupportTicketCard(SupportTicket ticket, std::function<void(const SupportTicket&)> onOpen, QWidget* parent = nullptr);
    const SupportTicket& ticket() const { return ticket_; }
    const SupportBadge& statusBadge() const { return status_; }
    const SupportBadge& priorityBadge() const { return priority_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const SupportTicket ticket_;
    const SupportBadge status_;
    const SupportBadge priority_;
    const std::function<void(const SupportTicket&)> onOpen_;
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

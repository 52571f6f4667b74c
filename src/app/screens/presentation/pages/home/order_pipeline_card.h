#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"

class QLabel;
class QPushButton;

namespace korvala {
class ElidedLabel;
}

namespace korvala {

// One stage tile: its number of orders and where it leads.
struct PipelineTile {
    std::int64_t count = 0;
    QString label;
    QString route;
    QString status;
    bool operator==(const PipelineTile&) const = default;
};
// The four stages in their fixed order; the summary has already counted them.
std::vector<PipelineTile> pipelineTiles(const DashboardOrderSummary& summary);

// A stage tile: a tinted circle with the status icon and the count, the label under it.
class PipelineBadge final : public QWidget {
    Q_OBJECT
public:
    PipelineBadge(const QString& label, std::int64_t count, const QColor& colour, const QString& icon,
                  std::function<void()> onTap, QWidget* parent = nullptr);
    QLabel* countLabel() const { return count_; }
    ElidedLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QColor colour_;
    const std::function<void()> onTap_;
    QLabel* count_;
    ElidedLabel* label_;
};

// The home page's order stages: "Yeni", "Hazırlanıyor", "Hazır", "Teslim", each leading to the
// orders filtered by its stage; "Tümünü Gör" leads to all of them. Counts nothing itself.
class OrderPipelineCard final : public QWidget {
    Q_OBJECT
public:
    // `go` replaces the location (the router's go).
    OrderPipelineCard(const DashboardOrderSummary& summary, std::function<void(const QString& location)> go,
                      QWidget* parent = nullptr);
    const std::vector<PipelineBadge*>& badges() const { return badges_; }
    QPushButton* seeAllButton() const { return seeAll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PipelineBadge*> badges_;
    QPushButton* seeAll_;
};

}  // namespace korvala

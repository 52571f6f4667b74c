#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/reports/report_records.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/report_controller.h"

// The receivables tab's rules without a widget: risk, filters, order, colours and layout.
namespace korvala::receivables {

enum class RiskLevel { critical, overdue, current };
enum class Bucket { days0to30, days31to60, days61to90, over90 };
inline constexpr std::array<Bucket, 4> kBuckets{Bucket::days0to30, Bucket::days31to60, Bucket::days61to90,
                                                Bucket::over90};

// "Tümü", "30+ Gün Gecikmiş", "90+ Kritik", by index.
QStringList riskFilterLabels();
RiskLevel riskLevel(const DebtAgingRow& row);
QString riskCaption(RiskLevel level);
QColor riskColour(RiskLevel level, bool isDark);
QString bucketLabel(Bucket bucket);
QColor bucketColour(Bucket bucket, bool isDark);
MoneyCents bucketAmount(const DebtAgingRow& row, Bucket bucket);
MoneyCents bucketTotal(const AgingSummary& summary, Bucket bucket);
MoneyCents rowTotal(const DebtAgingRow& row);
MoneyCents summaryTotal(const AgingSummary& summary);
// Red once anyone owes past 90 days, else green.
QColor debtorPillColour(const AgingSummary& summary);

// The rows a search (already trimmed) and a filter index keep, in the given order. Names and
// the search are compared in the one Turkish fold, so "ışık" finds "IŞIK GIDA".
std::vector<DebtAgingRow> filterRows(const std::vector<DebtAgingRow>& rows, const QString& search, int filter);
// Most overdue first: the over-90 amount, then the total, both highest first.
std::vector<DebtAgingRow> sortRows(std::vector<DebtAgingRow> rows);

// Four tiles to a line from an inner width of 600, else two; 10 between them.
int tilesPerLine(int width);
int tileWidth(int width, int perLine);
// Two breakdown cells to a line from 340, else one; 8 between them.
int breakdownColumns(int width);
int breakdownCellWidth(int width, int columns);

struct EmptyText {
    QString title;
    QString text;
};
// What the list says when no row passes: nothing owed at all, or nothing matching.
EmptyText emptyText(bool hasAnyRow);

}  // namespace korvala::receivables

namespace korvala {

// The receivables tab's state: both report values, each followed on its own, the search and
// the risk filter. The values stay cached when the tab goes. Main thread.
class ReceivablesTabModel final : public QObject {
    Q_OBJECT

public:
    enum class Area { overview, accounts };

    explicit ReceivablesTabModel(ProviderContainer& container, QObject* parent = nullptr);

    const std::shared_ptr<const AgingSummaryValue>& summary() const { return summary_; }
    const std::shared_ptr<const DebtAgingValue>& rows() const { return rows_; }
    const QString& search() const { return search_; }
    int filter() const { return filter_; }
    // Kept without its surrounding spaces.
    void setSearch(const QString& text);
    void setFilter(int index);
    // The accounts shown now: filtered and sorted, from the last rows loaded.
    std::vector<DebtAgingRow> shownRows() const;
    bool hasAnyRow() const;

    // Pulled down: both values read again.
    void refresh();
    void retry(Area area);

signals:
    void areaChanged(ReceivablesTabModel::Area area);

private:
    ProviderContainer& container_;
    std::shared_ptr<const AgingSummaryValue> summary_;
    std::shared_ptr<const DebtAgingValue> rows_;
    QString search_;
    int filter_ = 0;
    ListenerSubscription summarySubscription_;
    ListenerSubscription rowsSubscription_;
};

}  // namespace korvala

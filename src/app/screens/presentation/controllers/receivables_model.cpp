/*
 * Prepares the receivables tab: sorts debts by age into risk levels, texts and colours, and
 * filters, orders and measures what is shown. The functions in the receivables namespace hold no
 * state. The model below them keeps the last summary and the last rows from two providers,
 * together with the search text and the filter index. Each change emits a signal for the area it
 * touches, and the shown rows are worked out anew whenever they are asked for.
 */
#include "presentation/controllers/receivables_model.h"

#include <algorithm>

#include "config/turkish_normalization.h"

namespace korvala::receivables {

namespace {
// The same in light and dark; the three colours below have a shade for each.
const QColor orange{0xF9, 0x73, 0x16};
QColor brandGreen(bool isDark) { return isDark ? QColor(0x47, 0xA1, 0x7F) : QColor(0x08, 0x6B, 0x48); }
QColor dangerRed(bool isDark) { return isDark ? QColor(0xD9, 0x82, 0x82) : QColor(0x99, 0x1B, 0x1B); }
QColor warningAmber(bool isDark) { return isDark ? QColor(0xD4, 0xA7, 0x54) : QColor(0x92, 0x40, 0x0E); }
// Includes the debts over 90 days, so the 30+ filter shows the critical customers as well.
bool isOverdue(const DebtAgingRow& row) {
    return row.days31to60.value() > 0 || row.days61to90.value() > 0 || row.over90Days.value() > 0;
}
}  // namespace

// The position of a label is the filter index that setFilter accepts and filterRows tests: 0 all,
// 1 overdue, 2 critical. A change of order or number must be made in all three places.
QStringList riskFilterLabels() {
    return {QStringLiteral("Tümü"), QStringLiteral("30+ Gün Gecikmiş"), QStringLiteral("90+ Kritik")};
}

// The oldest debt decides, whatever its size: 5000 in the first 30 days and 1 over 90 days is
// critical. The oldest bucket must therefore be tested first.
RiskLevel riskLevel(const DebtAgingRow& row) {
    if (row.over90Days.value() > 0) return RiskLevel::critical;
    if (row.days31to60.value() > 0 || row.days61to90.value() > 0) return RiskLevel::overdue;
    return RiskLevel::current;
}

QString riskCaption(RiskLevel level) {
    switch (level) {
        case RiskLevel::critical:
            return QStringLiteral("90+ gün kritik gecikme");
        case RiskLevel::overdue:
            return QStringLiteral("30+ gün gecikmiş bakiye");
        case RiskLevel::current:
            break;
    }
    // The mildest level leaves the switch and is answered here, so that every path returns a
    // value; riskColour does the same.
    return QStringLiteral("Vadesi geçmemiş (0–30 gün)");
}

QColor riskColour(RiskLevel level, bool isDark) {
    switch (level) {
        case RiskLevel::critical:
            return dangerRed(isDark);
        case RiskLevel::overdue:
            return orange;
        case RiskLevel::current:
            break;
    }
    return brandGreen(isDark);
}

QString bucketLabel(Bucket bucket) {
    switch (bucket) {
        case Bucket::days0to30:
            return QStringLiteral("0–30 gün");
        case Bucket::days31to60:
            return QStringLiteral("31–60 gün");
        case Bucket::days61to90:
            return QStringLiteral("61–90 gün");
        case Bucket::over90:
            break;
    }
    // For buckets the oldest one is the answer after the switch, here and in the three functions
    // that follow.
    return QStringLiteral("90+ gün");
}

QColor bucketColour(Bucket bucket, bool isDark) {
    switch (bucket) {
        case Bucket::days0to30:
            return brandGreen(isDark);
        case Bucket::days31to60:
            return warningAmber(isDark);
        case Bucket::days61to90:
            return orange;
        case Bucket::over90:
            break;
    }
    return dangerRed(isDark);
}

MoneyCents bucketAmount(const DebtAgingRow& row, Bucket bucket) {
    switch (bucket) {
        case Bucket::days0to30:
            return row.days0to30;
        case Bucket::days31to60:
            return row.days31to60;
        case Bucket::days61to90:
            return row.days61to90;
        case Bucket::over90:
            break;
    }
    return row.over90Days;
}

MoneyCents bucketTotal(const AgingSummary& summary, Bucket bucket) {
    switch (bucket) {
        case Bucket::days0to30:
            return summary.total0to30;
        case Bucket::days31to60:
            return summary.total31to60;
        case Bucket::days61to90:
            return summary.total61to90;
        case Bucket::over90:
            break;
    }
    return summary.totalOver90;
}

MoneyCents rowTotal(const DebtAgingRow& row) { return row.days0to30 + row.days31to60 + row.days61to90 + row.over90Days; }

MoneyCents summaryTotal(const AgingSummary& summary) {
    return summary.total0to30 + summary.total31to60 + summary.total61to90 + summary.totalOver90;
}

// Any amount over 90 days turns the pill red. It takes no theme, so both colours are fixed.
QColor debtorPillColour(const AgingSummary& summary) {
    return summary.totalOver90.value() > 0 ? QColor(0xDC, 0x26, 0x26) : QColor(0x11, 0x87, 0x5D);
}

// Search and filter must both match. An empty search keeps every name, and an index other than 1
// or 2 filters nothing by age.
std::vector<DebtAgingRow> filterRows(const std::vector<DebtAgingRow>& rows, const QString& search, int filter) {
    const QString folded = TurkishNormalization::normalizeTurkish(search);
    std::vector<DebtAgingRow> kept;
    for (const DebtAgingRow& row : rows) {
        // Both sides are normalized the same way, otherwise a folded search text would miss names
        // written with other letters.
        if (!folded.isEmpty() && !TurkishNormalization::normalizeTurkish(row.customerName).contains(folded)) continue;
        if (filter == 1 && !isOverdue(row)) continue;
        if (filter == 2 && row.over90Days.value() <= 0) continue;
        kept.push_back(row);
    }
    return kept;
}

// Debts over 90 days come first, the total only breaks ties: 100 over 90 days stands above 900
// that is not yet due. Full ties keep their incoming order, so rows do not jump between refreshes
// that deliver the same order.
std::vector<DebtAgingRow> sortRows(std::vector<DebtAgingRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const DebtAgingRow& a, const DebtAgingRow& b) {
        if (a.over90Days != b.over90Days) return a.over90Days > b.over90Days;
        return rowTotal(a) > rowTotal(b);
    });
    return rows;
}

int tilesPerLine(int width) { return width >= 600 ? 4 : 2; }
// Takes off the gaps of 10 between the tiles first: width 630 with four tiles is (630 - 30) / 4 =
// 150. The division rounds down, so a line does not overflow; a very small width gives 0 and not a
// negative size. perLine must not be 0.
int tileWidth(int width, int perLine) { return std::max(0, (width - 10 * (perLine - 1)) / perLine); }
int breakdownColumns(int width) { return width >= 340 ? 2 : 1; }
// Two columns share one gap of 8: width 348 gives 170 each.
int breakdownCellWidth(int width, int columns) { return columns == 2 ? std::max(0, (width - 8) / 2) : width; }

// Tells an empty ledger from a filter that hides every row, so the user is not sent to change
// filters when there is nothing to find.
EmptyText emptyText(bool hasAnyRow) {
    if (!hasAnyRow) return {QStringLiteral("Açık alacak yok"), QStringLiteral("Tüm müşteri bakiyeleri kapalı görünüyor.")};
    return {QStringLiteral("Filtreye uygun cari bulunamadı"),
            QStringLiteral("Farklı bir risk filtresi veya arama terimi deneyin.")};
}

}  // namespace korvala::receivables

namespace korvala {

ReceivablesTabModel::ReceivablesTabModel(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // Plain listening: the values stay cached when the tab goes.
    summarySubscription_ =
        container_.listen(agingSummaryProvider, [this](const std::shared_ptr<const AgingSummaryValue>& value) {
            summary_ = value;
            emit areaChanged(Area::overview);
        });
    rowsSubscription_ = container_.listen(debtAgingProvider, [this](const std::shared_ptr<const DebtAgingValue>& value) {
        rows_ = value;
        emit areaChanged(Area::accounts);
    });
    // The listeners store later values; these reads fill in the present ones. No signal is needed,
    // as nothing can be connected to the model while it is being constructed.
    summary_ = container_.read(agingSummaryProvider);
    rows_ = container_.read(debtAgingProvider);
}

void ReceivablesTabModel::setSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    // Compared after trimming, so a blank typed at the end does not redraw the accounts.
    if (trimmed == search_) return;
    search_ = trimmed;
    emit areaChanged(Area::accounts);
}

void ReceivablesTabModel::setFilter(int index) {
    // An index outside the three labels is ignored and the current filter stays.
    if (index < 0 || index > 2 || index == filter_) return;
    filter_ = index;
    emit areaChanged(Area::accounts);
}

// Gives an empty list until rows have arrived; hasAnyRow ignores search and filter and so tells
// the two empty cases apart.
std::vector<DebtAgingRow> ReceivablesTabModel::shownRows() const {
    if (!rows_ || !rows_->latest()) return {};
    return receivables::sortRows(receivables::filterRows(*rows_->latest(), search_, filter_));
}

bool ReceivablesTabModel::hasAnyRow() const { return rows_ && rows_->latest() && !rows_->latest()->empty(); }

void ReceivablesTabModel::refresh() {
    container_.invalidate(agingSummaryProvider);
    container_.invalidate(debtAgingProvider);
}

// Only the area asked for is loaded again. The casts give both branches the common base type,
// since the two providers have different types and the conditional needs one.
void ReceivablesTabModel::retry(Area area) {
    container_.invalidate(area == Area::overview ? static_cast<const ProviderBase&>(agingSummaryProvider)
                                                 : static_cast<const ProviderBase&>(debtAgingProvider));
}

}  // namespace korvala

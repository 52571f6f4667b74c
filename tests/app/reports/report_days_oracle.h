/*
 * Turns a period's report into plain text and gives a second way to compute the same text without
 * the stored day rows. A test reads the live repository with the first function, has the second
 * copy the shop file, drop the day tables there and read again, and compares the two strings. A
 * day row that missed a change then shows up as a line that differs.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <string>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_report_repository.h"
#include "platform/sqlite.h"

namespace korvala::testing {

// Every figure the sales tab shows for a period, a line each, so two reads compare whole.
inline std::string reportFiguresOf(SqliteReportRepository& reports, const DateRange& range) {
    // Money is written as whole cents, so no rounding for display can hide a difference of one
    // cent. The order of days, categories and products is part of the text and is compared as
    // well.
    QStringList lines;
    const ReportSummary summary = reports.getSummary(range);
    lines << QStringLiteral("summary revenue=%1 sales=%2 collected=%3 card=%4 cash=%5 debt=%6 basket=%7 new=%8")
                 .arg(summary.totalRevenue.value())
                 .arg(summary.totalSales)
                 .arg(summary.totalCollected.value())
                 .arg(summary.cardCollected.value())
                 .arg(summary.cashCollected.value())
                 .arg(summary.totalDebt.value())
                 .arg(summary.averageBasket.value())
                 .arg(summary.newCustomers);
    for (const DailyRevenue& day : reports.getDailyRevenue(range)) {
        lines << QStringLiteral("day %1 total=%2 count=%3 debt=%4")
                     .arg(day.date.toLocalIso().left(10))
                     .arg(day.totalAmount.value())
                     .arg(day.count)
                     .arg(day.debt.value());
    }
    for (const CategoryRevenue& category : reports.getCategoryRevenue(range)) {
        lines << QStringLiteral("category %1 total=%2 sales=%3 share=%4")
                     .arg(category.categoryName)
                     .arg(category.totalAmount.value())
                     .arg(category.count)
                     .arg(category.sharePercent, 0, 'f', 6);
    }
    for (const ProductPerformance& product : reports.getTopProducts(range, 10)) {
        // The call with three arguments fills %1 to %3 in one pass and leaves %4 to %6 for the
        // calls after it.
        lines << QStringLiteral("product %1 %2 [%3] quantity=%4 revenue=%5 average=%6")
                     .arg(product.productId, product.productName, product.category)
                     .arg(product.quantitySold, 0, 'f', 6)
                     .arg(product.revenue.value())
                     .arg(product.averagePrice.value());
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The same figures summed from every sale, order and ledger row: a copy of the file at
// `copyPath` without its day rows, read there.
inline std::string reportFiguresSummedInFull(SqliteConnection& shop, const QString& copyPath, const DateRange& range,
                                             const Clock& clock) {
    // SQLite refuses VACUUM inside a transaction, so the shop must have none open, and it refuses
    // a target file that already holds data, so the copy is removed at the end to free the path
    // for the next call.
    shop.execute(QStringLiteral("VACUUM INTO ?"), {copyPath});
    SqliteConnection copy(copyPath);
    for (const char* table : {"report_days", "report_day_products", "report_day_categories", "report_days_dirty", "report_days_dirty_products"}) {
        copy.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    // A publisher of its own keeps the copy's gateway apart from the shop's events.
    EventPublisher events;
    DbGatewayImpl gateway(copy, events);
    SqliteReportRepository full(gateway, clock);
    std::string figures = reportFiguresOf(full, range);
    // The figures are already held as text, so the copy can be closed, and it is closed before its
    // file is deleted.
    copy.close();
    QFile::remove(copyPath);
    return figures;
}

}  // namespace korvala::testing

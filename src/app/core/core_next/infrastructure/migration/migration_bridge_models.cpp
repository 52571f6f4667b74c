/*
 * Builds the one-line Turkish text forms of the two discrepancy records and of the run report.
 * Each function reads only the fields of its own object and changes nothing, so the calls need no
 * order. Amounts are printed as whole kuruş, without conversion to lira.
 */
#include "core_next/infrastructure/migration/migration_bridge_models.h"

namespace korvala {

// For customer c1 with 5000 authoritative and 4500 stale the text ends in "Fark: -500)": the
// stored difference is printed, not worked out again here.
QString CustomerDiscrepancy::toString() const {
    // Appended, not chained arg(): an id holding "%2" would itself be substituted.
    return QStringLiteral("CustomerDiscrepancy(ID: ") + customerId + QStringLiteral(", Yetkili: ") +
           QString::number(authoritativeCents) + QStringLiteral(", BayatMinor: ") + QString::number(staleMinorCents) +
           QStringLiteral(", Fark: ") + QString::number(differenceCents) + QLatin1Char(')');
}

QString MovementDiscrepancy::toString() const {
    return QStringLiteral("MovementDiscrepancy(ID: ") + transactionId + QStringLiteral(", Tutar: ") +
           QString::number(amountCents) + QStringLiteral(", Neden: ") + reason + QLatin1Char(')');
}

// Customer discrepancies appear only as a number, and skippedMovements is not mentioned at all;
// read both lists from the report itself.
QString MigrationReport::toString() const {
    QString text = QStringLiteral("MigrationReport(Ürünler: ") + QString::number(productCount);
    text += QStringLiteral(", Cariler: ") + QString::number(customerCount);
    text += QStringLiteral(" (Sapmalar: ") + QString::number(customerDiscrepancies.size());
    text += QStringLiteral("), Satışlar: ") + QString::number(saleCount);
    text += QStringLiteral(", Kalemler: ") + QString::number(saleItemCount);
    text += QStringLiteral(", Defter: ") + QString::number(ledgerEntryCount);
    text += QStringLiteral(", KasaHareket: ") + QString::number(cashMovementCount);
    text += QStringLiteral(", Siparişler: ") + QString::number(orderCount);
    text += QStringLiteral(", Taksitler: ") + QString::number(instalmentCount);
    text += QStringLiteral(", Audit: ") + QString::number(auditEventCount);
    text += QStringLiteral(", Kategoriler: ") + QString::number(categoryCount);
    text += QStringLiteral(", Kullanıcılar: ") + QString::number(userCount);
    text += QStringLiteral(", Outbox: ") + QString::number(outboxEventCount);
    text += QStringLiteral(", Süre: ") + QString::number(elapsedMilliseconds);
    // The parentheses around the conditional are needed, because + binds tighter than ?: in C++.
    text += QStringLiteral("ms, Başarılı: ") + (isSuccess ? QStringLiteral("true") : QStringLiteral("false"));
    return text + QLatin1Char(')');
}

}  // namespace korvala

/*
 * Picks a title by the exact, case-sensitive type first, then by whether a sale was on account or
 * by the source of a debt or collection. Inside those types an unlisted source falls back to the
 * general title, so a new source needs its own line only when its words differ.
 */
#include "domain/utils/ledger_entry_titles.h"

namespace korvala {

QString ledgerEntryTitle(const QString& type, bool isOnAccount, const QString& source) {
    if (type == QLatin1String("sale")) return isOnAccount ? QStringLiteral("Vadeli Satış") : QStringLiteral("Peşin Satış");
    if (type == QLatin1String("manual_debt") || type == QLatin1String("debt")) {
        if (source == QLatin1String("hazelnut_advance")) return QStringLiteral("Fındık Hasat Avansı");
        return QStringLiteral("Elle Eklenen Borç");
    }
    if (type == QLatin1String("collection") || type == QLatin1String("payment")) {
        if (source == QLatin1String("hazelnut_direct_purchase")) return QStringLiteral("Doğrudan Fındık Alımı");
        if (source == QLatin1String("hazelnut_price_cut") || source == QLatin1String("hazelnut_advance_settlement")) {
            return QStringLiteral("Fındık Fiyat Kesimi");
        }
        return QStringLiteral("Tahsilat");
    }
    if (type == QLatin1String("refund")) return QStringLiteral("İade");
    if (type == QLatin1String("cancellation")) return QStringLiteral("Satış İptali");
    // An unlisted type, even an empty one, becomes its own title.
    return type;
}

}  // namespace korvala

#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "infrastructure/repositories/end_of_day_records.h"
#include "presentation/controllers/movement_filter.h"

namespace korvala {

// The end-of-day page's figures without widgets: the banner, the headline tiles, the payment
// split and the width rules. Pure.
class EndOfDayBanner {
public:
    enum class TileIcon { trendingUp, wallet, creditCard, discount };
    enum class PaymentIcon { cash, creditCard, pieChart, clock };

    struct Tile {
        QString label;
        MoneyCents value;
        MoneyTone tone;
        TileIcon icon;
        bool isHighlighted = false;
        bool operator==(const Tile&) const = default;
    };
    struct PaymentRow {
        QString label;
        QString countText;
        MoneyCents amount;
        std::optional<QString> note;
        MoneyTone tone;
        PaymentIcon icon;
        // The bar's fill, 0…1; none for the mixed-sales line, which has no bar.
        std::optional<double> share;
        bool operator==(const PaymentRow&) const = default;
    };

    static constexpr int narrowBelow = 720;
    static constexpr int twoColumnsFrom = 960;
    static inline const QString savedPill = QStringLiteral("Sayım Kaydedildi");
    static inline const QString openPill = QStringLiteral("Açık Kasa");
    static inline const QString noActivityText = QStringLiteral("Bugün işlem yok");

    // Gross − discounts − refunds: the one net figure of the page, the printout and the message.
    static MoneyCents netRevenue(const EndOfDayReport& report);
    static bool isCountSaved(const EndOfDayReport& report) { return report.cashFlow.actualCash.has_value(); }
    static QString pillText(const EndOfDayReport& report) { return isCountSaved(report) ? savedPill : openPill; }
    // "<n> satış · <n> sipariş · <n> tahsilat", each part only above zero.
    static QString activityText(const EndOfDayReport& report);

    static std::vector<Tile> tiles(const EndOfDayReport& report);
    static int tileColumns(int availableWidth);
    static bool isNarrow(double windowWidth) { return windowWidth < narrowBelow; }
    static bool isTwoColumns(int bodyWidth) { return bodyWidth >= twoColumnsFrom; }

    static bool isMixedLine(const PaymentTypeLine& line) { return line.label.contains(QLatin1String("Karma")); }
    // The lines but the mixed-sales one, summed.
    static MoneyCents counterTotal(const EndOfDayReport& report);
    static std::vector<PaymentRow> paymentRows(const EndOfDayReport& report);
};

// The orders and receivables card's show rules. Pure.
class OrdersPanelRules {
public:
    struct SubRow {
        QString label;
        MoneyCents amount;
        std::optional<MoneyTone> tone;  // none: the muted text colour
        bool operator==(const SubRow&) const = default;
    };

    // The delivered orders' breakdown box; empty when nothing was delivered.
    static std::vector<SubRow> deliveredRows(const OrderBreakdown& orders);
    static QString deliveredCountText(const OrderBreakdown& orders);
    static QString pendingLabel(const OrderBreakdown& orders);
    // Orange while anyone owes the shop, else the palette's success colours.
    static MoneyTone totalReceivablesTone(const ReceivablesSummary& receivables);
};

}  // namespace korvala

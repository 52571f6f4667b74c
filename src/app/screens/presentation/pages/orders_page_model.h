#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/order_entity.h"
#include "platform/timestamp.h"
#include "presentation/controllers/orders_controller.h"

namespace korvala {

// The orders page's rules without widgets.
namespace orders_page {

inline constexpr int kSearchDelayMs = 300;
inline constexpr int kNextPageMarginPx = 400;
inline constexpr int kGridBreakpointPx = 720;
inline constexpr int kTileMaxWidthPx = 520;
inline constexpr int kTileGapPx = 12;
inline constexpr int kQuickBarBesideChipsPx = 960;
inline constexpr int kDeliveredNoticeMs = 1000;

inline const QString kAllStatus = QStringLiteral("all");
inline const QString kDeliveredNotice = QStringLiteral("Teslim edilmiş siparişler toplu işlemden etkilenmez.");
inline const QString kLockTooltip = QStringLiteral("Teslim edilmiş siparişler toplu işleme kapalıdır");
inline const QString kLoadFailedText = QStringLiteral("Sipariş kayıtları yüklenemedi. Lütfen tekrar deneyin.");

struct StatusChip {
    QString value;
    QString label;
};
// "all" first, then the five statuses in the chips' order.
const std::vector<StatusChip>& statusChips();

// The route's status, else the one last chosen, else "all". A blank query counts as none.
QString initialStatus(const std::optional<QString>& routeStatus, const std::optional<QString>& lastChosen);
QString emptyText(const QString& statusFilter);
// 0 for a value the counts do not carry.
std::int64_t countOf(const OrderStatusCounts& counts, const QString& value);
// Every chip at 0, in the chips' order.
OrderStatusCounts zeroCounts();

// Tiles are 128 high at the normal text size, the scale held to 1–1.35.
int tileHeight(double textScale);
// Grid columns and tile width for a list this wide; one column below the grid breakpoint.
struct TileLayout {
    int columns = 1;
    int tileWidth = 0;
};
TileLayout tileLayoutFor(int width);

bool isSelectable(const OrderEntity& order);

struct OrderDayGroup {
    Timestamp date;  // local midnight
    QString title;
    std::vector<OrderEntity> orders;
    // Cancelled and refunded orders left out.
    MoneyCents total;

    int count() const { return int(orders.size()); }
    // The undelivered orders' ids, in list order.
    std::vector<QString> selectableIds() const;
};

Timestamp localMidnight(Timestamp time);
// Days newest first; orders keep the list's order within their day.
std::vector<OrderDayGroup> groupOrdersByDay(const std::vector<OrderEntity>& orders, const Clock& clock);
// "Bugün • 05.03 Çrş", "Dün • …", else the date alone (older and future days alike).
QString formatGroupTitle(Timestamp day, const Clock& clock);

// The page's selection. Leaving the mode always empties it; an empty selection may stay in the
// mode (the last card unticked by hand), with the quick bar hidden.
struct Selection {
    bool isSelectionMode = false;
    std::set<QString> ids;

    bool showsQuickBar() const { return isSelectionMode && !ids.empty(); }
    bool operator==(const Selection&) const = default;
};
bool isGroupAllSelected(const Selection& selection, const OrderDayGroup& group);
[[nodiscard]] Selection toggleGroup(Selection selection, const OrderDayGroup& group);
[[nodiscard]] Selection selectAll(Selection selection, const std::vector<OrderEntity>& loaded);
[[nodiscard]] Selection setCardSelected(Selection selection, const QString& id, bool isSelected);
// A delivered order ignores it.
[[nodiscard]] Selection longPress(Selection selection, const OrderEntity& order);
[[nodiscard]] Selection leaveSelection();

// What a scanned text searches: trimmed, and an order receipt's "order|<id>|<total>" its id.
QString scannedSearchText(const QString& scanned);
// The page takes scans on its own routes and their children, and when no route can be read.
bool isOrdersRoute(const std::optional<QString>& currentPath);

// The name a card shows: the order's own, else the looked-up customer's, else a placeholder.
// `lookup` is null while the customer names are still loading.
QString displayNameOf(const OrderEntity& order, const std::map<QString, QString>* lookup);

struct CardAmounts {
    MoneyCents gross;
    MoneyCents net;
    MoneyCents shown;
    // The gross struck through above the shown amount.
    bool showsGross = false;
};
// Line prices read as the order's subtotal reads them, so an older "price"-only line counts.
CardAmounts cardAmountsOf(const OrderEntity& order);

struct CardView {
    QString name;
    QString status;
    QString itemsText;   // "3 kalem"
    QString numberLine;  // "#1042  14:05"
    QString phone;       // empty: no phone line
    QString grossText;   // empty unless struck through
    QString amountText;
    bool isSelectable = true;
};
CardView cardOf(const OrderEntity& order, const QString& displayName);

}  // namespace orders_page

}  // namespace korvala

#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "presentation/controllers/customers_controller.h"

namespace korvala {

class Clock;

// The customers page's rules without widgets.
namespace customers_page {

inline constexpr int kSearchDelayMs = 300;
inline constexpr int kNextPageMarginPx = 400;
inline constexpr int kGridBreakpointPx = 720;
inline constexpr int kGridCellMaxWidthPx = 520;
inline constexpr int kSummaryRowBreakpointPx = 520;

// What the list area shows.
struct ListArea {
    enum class Kind { loading, failed, customers, empty };
    Kind kind = Kind::loading;
    // customers: the list shown; the sales screen's while the page's own has no value yet and
    // nothing narrows it.
    CustomerList customers;
    QString errorText;
    // empty: "Filtreleri Temizle" is offered while something narrows the list.
    bool offersClear = false;
};
ListArea listAreaOf(const CustomerListState& own, const CustomerListState* sales, const QString& searchText,
                    CustomerBalanceFilter filter, CustomerSortOption order);

// 0 to 2: the filter other than all, the order other than name A–Z.
int activeFilterCount(CustomerBalanceFilter filter, CustomerSortOption order);
QString filterButtonTooltip(int count);
QString filterButtonAccessibleName(int count);

QString chipText(CustomerBalanceFilter filter);
QString sheetText(CustomerBalanceFilter filter);
QString orderLabel(CustomerSortOption order);
const std::vector<CustomerBalanceFilter>& filters();
const std::vector<CustomerSortOption>& orders();

// An entry of the active-filter bar; its removal resets that one setting.
struct ActiveEntry {
    enum class Resets { filter, order };
    QString label;
    Resets resets = Resets::filter;
};
std::vector<ActiveEntry> activeEntries(CustomerBalanceFilter filter, CustomerSortOption order);

// What the escrow chip's tap chooses.
CustomerBalanceFilter escrowChipChoice(CustomerBalanceFilter current);

// Kilograms without unit: whole when within 0.01 of a whole number, else at most two decimals.
QString formatEscrowKg(double kg);

enum class Standing { debtor, creditor, neutral };
Standing standingOf(double balance);

struct CardView {
    Standing standing = Standing::neutral;
    bool holdsEscrow = false;
    QString avatar;
    QString title;
    QString phone;
    QString address;
    // A debtor's "Borç: dd.MM.yyyy" or "Son borç: dd.MM.yyyy"; empty otherwise.
    QString dateLine;
    QString amount;
    // "12,5 kg" for an escrow holder; empty otherwise.
    QString escrow;
};
CardView cardOf(const CustomerEntity& customer, CustomerSortOption order);

struct SummaryChip {
    QString label;
    QString value;
};
struct SummaryView {
    enum class Layout { wide, oneRow, twoRows };
    Layout layout = Layout::oneRow;
    SummaryChip debt;
    SummaryChip credit;
    SummaryChip escrow;
    bool showsEscrow = true;
};
// A summary that has not loaded or failed counts as zeros.
SummaryView summaryOf(const std::optional<CustomerBalanceSummary>& summary, int width);

struct DueBanner {
    bool isShown = false;
    bool isOverdue = false;  // red; else amber
    QString text;
};
DueBanner dueBannerOf(const std::optional<std::map<QString, std::int64_t>>& counts);

struct DueRow {
    enum class Tone { overdue, today, upcoming };
    Tone tone = Tone::upcoming;
    QString title;
    QString subtitle;
};
DueRow dueRowOf(const CustomerInstallmentEntity& installment, const Clock& clock);
// The customer a sheet row leads to; none when the row has no customer.
std::optional<QString> dueRowCustomer(const CustomerInstallmentEntity& installment);
inline const QString kNoCustomerNotice = QStringLiteral("Bu taksite bağlı müşteri kaydı bulunamadı.");

}  // namespace customers_page

}  // namespace korvala

/*
 * Turns customer, balance and instalment data into the texts, flags and choices of a customer
 * list, without touching a widget. Nothing is remembered between calls except two constant option
 * lists, so a caller has to ask again whenever an input changes. The filter "all" and the order
 * "nameAsc" are the neutral settings: the count, the entries and the list area measure any
 * narrowing against that pair. Cards, summary and instalment rows share the same date, currency
 * and kilogram formatting, and one escrow threshold serves both cards and summary.
 */
#include "presentation/pages/customers_page_model.h"

#include <QDate>
#include <cmath>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/utils/phone_numbers.h"

namespace korvala::customers_page {

namespace {

// Balances are doubles, so sums can leave a tiny residue. Anything within 0.009 of zero counts as
// settled, while a difference of 0.01 still counts as debt or credit.
constexpr double kSettled = 0.009;
constexpr double kEscrowShown = 0.001;

// Goes through an ISO date text, so the day shown is the local one. A text that does not parse
// gives an invalid QDate, which formats as an empty string.
QString dayText(const Timestamp& at) {
    return QDate::fromString(at.toLocalDate(), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
}

QString countText(std::int64_t count) { return NumberFormatting::toTurkishQuantity(double(count)); }

}  // namespace

// Picks one state in a fixed order: a list with customers, then loading, then failure, then empty.
// A value in latest() wins over loading and error, so a list already held stays visible during a
// reload or after a failed one. `sales` may be null.
ListArea listAreaOf(const CustomerListState& own, const CustomerListState* sales, const QString& searchText,
                    CustomerBalanceFilter filter, CustomerSortOption order) {
    ListArea area;
    const int narrowing = activeFilterCount(filter, order);
    std::optional<CustomerList> shown = own.latest();
    // The sales screen's list is the same list, A to Z without a filter: shown in place of a skeleton.
    if (!shown && searchText.isEmpty() && narrowing == 0 && sales) shown = sales->latest();
    // The kind is still its default, loading, so the untouched area is the skeleton state.
    if (!shown && own.isLoading()) return area;
    if (!shown && own.hasError()) {
        area.kind = ListArea::Kind::failed;
        area.errorText = QStringLiteral("Müşteriler yüklenirken hata oluştu: ") + own.errorMessage();
        return area;
    }
    if (shown && !shown->empty()) {
        area.kind = ListArea::Kind::customers;
        area.customers = *shown;
        return area;
    }
    // Reached with an empty list, or with no value while neither loading nor failed. Clearing is
    // offered for a search text too, although activeFilterCount does not count it.
    area.kind = ListArea::Kind::empty;
    area.offersClear = narrowing > 0 || !searchText.isEmpty();
    return area;
}

// The filter "debt" with the order "nameAsc" gives 1, and with "highestDebt" it gives 2. The tests
// must stay the same as those in activeEntries, or the count and the entries would disagree.
int activeFilterCount(CustomerBalanceFilter filter, CustomerSortOption order) {
    return (filter != CustomerBalanceFilter::all ? 1 : 0) + (order != CustomerSortOption::nameAsc ? 1 : 0);
}

QString filterButtonTooltip(int count) {
    return count > 0 ? QString::number(count) + QStringLiteral(" filtre / sıralama aktif") : QStringLiteral("Filtre ve sıralama");
}

QString filterButtonAccessibleName(int count) {
    return count > 0 ? QString::number(count) + QStringLiteral(" müşteri filtresi aktif") : QStringLiteral("Filtre ve sıralama");
}

QString chipText(CustomerBalanceFilter filter) {
    switch (filter) {
    // The neutral filter has no chip; activeEntries skips it before asking for a text.
    case CustomerBalanceFilter::all: return {};
    case CustomerBalanceFilter::debt: return QStringLiteral("Borçlu");
    case CustomerBalanceFilter::credit: return QStringLiteral("Alacaklı");
    case CustomerBalanceFilter::clear: return QStringLiteral("Bakiyesi yok");
    case CustomerBalanceFilter::hasEscrow: return QStringLiteral("Emanet fındığı var");
    }
    // Reached only by a value outside the enumerators. With no default branch, a compiler can warn
    // when a new enumerator lacks its text.
    return {};
}

QString sheetText(CustomerBalanceFilter filter) {
    switch (filter) {
    case CustomerBalanceFilter::all: return QStringLiteral("Tüm Müşteriler");
    case CustomerBalanceFilter::debt: return QStringLiteral("Borçlu Müşteriler");
    case CustomerBalanceFilter::credit: return QStringLiteral("Alacaklı Müşteriler");
    case CustomerBalanceFilter::clear: return QStringLiteral("Bakiyesi Olmayanlar");
    case CustomerBalanceFilter::hasEscrow: return QStringLiteral("Emanet Fındığı Olanlar");
    }
    return {};
}

QString orderLabel(CustomerSortOption order) {
    switch (order) {
    case CustomerSortOption::nameAsc: return QStringLiteral("İsim (A - Z)");
    case CustomerSortOption::nameDesc: return QStringLiteral("İsim (Z - A)");
    case CustomerSortOption::oldestDebt: return QStringLiteral("Borç Tarihi (En Eski)");
    case CustomerSortOption::newestDebt: return QStringLiteral("Borç Tarihi (En Yeni)");
    case CustomerSortOption::highestDebt: return QStringLiteral("Borç Tutarı (En Yüksek)");
    case CustomerSortOption::lowestDebt: return QStringLiteral("Borç Tutarı (En Düşük)");
    case CustomerSortOption::highestEscrow: return QStringLiteral("Emanet Fındık (En Yüksek)");
    }
    return {};
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A new enumerator has to be added here by hand; the compiler does not notice a missing one.
const std::vector<CustomerBalanceFilter>& filters() {
    static const std::vector<CustomerBalanceFilter> all{CustomerBalanceFilter::all, CustomerBalanceFilter::debt,
                                                        CustomerBalanceFilter::credit, CustomerBalanceFilter::clear,
                                                        CustomerBalanceFilter::hasEscrow};
    return all;
}

const std::vector<CustomerSortOption>& orders() {
    static const std::vector<CustomerSortOption> all{
        CustomerSortOption::nameAsc,     CustomerSortOption::nameDesc,   CustomerSortOption::oldestDebt,
        CustomerSortOption::newestDebt,  CustomerSortOption::highestDebt, CustomerSortOption::lowestDebt,
        CustomerSortOption::highestEscrow};
    return all;
}

// At most two entries, the filter before the order. Each carries the setting it resets, so the
// caller need not work that out from the label.
std::vector<ActiveEntry> activeEntries(CustomerBalanceFilter filter, CustomerSortOption order) {
    std::vector<ActiveEntry> entries;
    if (filter != CustomerBalanceFilter::all) {
        entries.push_back({QStringLiteral("Durum: ") + chipText(filter), ActiveEntry::Resets::filter});
    }
    if (order != CustomerSortOption::nameAsc) {
        entries.push_back({QStringLiteral("Sıra: ") + orderLabel(order), ActiveEntry::Resets::order});
    }
    return entries;
}

// A toggle: a second tap returns to "all". From another filter, such as "debt", the tap replaces
// that filter rather than combining with it, and a further tap does not bring it back.
CustomerBalanceFilter escrowChipChoice(CustomerBalanceFilter current) {
    return current == CustomerBalanceFilter::hasEscrow ? CustomerBalanceFilter::all : CustomerBalanceFilter::hasEscrow;
}

QString formatEscrowKg(double kg) {
    if (!std::isfinite(kg)) return QStringLiteral("0");
    const double whole = std::round(kg);  // halves away from zero
    // 12.996 lies 0.004 from 13 and shows as a whole 13, whereas 12.5 lies 0.5 away and keeps its
    // decimals.
    if (std::abs(kg - whole) < 0.01) return NumberFormatting::toTurkishQuantity(whole);
    return NumberFormatting::toTurkishQuantity(kg, 2);
}

// A negative balance means the customer owes. -0.01 is a debtor, -0.005 is neutral, and NaN is
// neutral as well because both comparisons fail.
Standing standingOf(double balance) {
    if (balance < -kSettled) return Standing::debtor;
    if (balance > kSettled) return Standing::creditor;
    return Standing::neutral;
}

CardView cardOf(const CustomerEntity& customer, CustomerSortOption order) {
    CardView card;
    card.standing = standingOf(customer.balance);
    card.holdsEscrow = customer.escrowRemainingKg > kEscrowShown;
    const QString trimmed = customer.name.trimmed();
    // The empty test must come first, since at(0) needs a character. A first character outside the
    // basic plane takes two UTF-16 units, and cutting after one would leave half a character.
    card.avatar = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    card.title = TurkishNormalization::toTurkishUpperCase(customer.name);
    if (!customer.phone.isEmpty()) card.phone = formatPhoneForDisplay(customer.phone);
    // Trimming serves the test alone: a blank address counts as none, another is shown as stored.
    if (customer.address && !customer.address->trimmed().isEmpty()) card.address = *customer.address;
    if (card.standing == Standing::debtor) {
        // Under "newestDebt" the card shows the date that order is about. With debts from 01.03 to
        // 10.05, that order shows 10.05 as the last debt and the others show 01.03. If the
        // preferred date is missing, the other one is used.
        if (order == CustomerSortOption::newestDebt && customer.latestDebtDate) {
            card.dateLine = QStringLiteral("Son borç: ") + dayText(*customer.latestDebtDate);
        } else if (customer.oldestDebtDate) {
            card.dateLine = QStringLiteral("Borç: ") + dayText(*customer.oldestDebtDate);
        } else if (customer.latestDebtDate) {
            card.dateLine = QStringLiteral("Borç: ") + dayText(*customer.latestDebtDate);
        }
    }
    // The sign is dropped here, so the direction of the balance is carried by the standing alone.
    card.amount = NumberFormatting::toTurkishCurrency(std::abs(customer.balance));
    if (card.holdsEscrow) card.escrow = formatEscrowKg(customer.escrowRemainingKg) + QStringLiteral(" kg");
    return card;
}

SummaryView summaryOf(const std::optional<CustomerBalanceSummary>& summary, int width) {
    const CustomerBalanceSummary figures = summary.value_or(CustomerBalanceSummary{});
    SummaryView view;
    // The breakpoints are tested from the largest down: 720 and more is wide, 520 to 719 is one
    // row, and less is two rows.
    view.layout = width >= kGridBreakpointPx      ? SummaryView::Layout::wide
                  : width >= kSummaryRowBreakpointPx ? SummaryView::Layout::oneRow
                                                     : SummaryView::Layout::twoRows;
    view.debt = {countText(figures.debtorCount) + QStringLiteral(" borçlu"),
                 NumberFormatting::toTurkishCurrency(figures.totalDebt)};
    view.credit = {QStringLiteral("Alacak"), NumberFormatting::toTurkishCurrency(figures.totalCredit)};
    view.escrow = {countText(figures.escrowCustomerCount) + QStringLiteral(" emanet"),
                   formatEscrowKg(figures.totalEscrowKg) + QStringLiteral(" kg")};
    // The escrow chip is left out only in the narrow layout with nothing to report. At width 480,
    // no escrow customers and 0.0005 kg hide it; one such customer brings it back.
    view.showsEscrow = view.layout != SummaryView::Layout::twoRows || figures.escrowCustomerCount > 0 ||
                       figures.totalEscrowKg > kEscrowShown;
    return view;
}

DueBanner dueBannerOf(const std::optional<std::map<QString, std::int64_t>>& counts) {
    DueBanner banner;
    if (!counts) return banner;
    // A key absent from the map counts as zero, so the counts may be partial.
    const auto countOf = [&counts](const char* key) -> std::int64_t {
        const auto found = counts->find(QString::fromLatin1(key));
        return found == counts->end() ? 0 : found->second;
    };
    const std::int64_t overdue = countOf("overdue");
    const std::int64_t today = countOf("today");
    // Overdue instalments take precedence: with 2 overdue and 5 due today, the banner is the
    // overdue one and mentions just the 2. Zero for both leaves it hidden.
    if (overdue > 0) {
        banner = {true, true,
                  QString::number(overdue) +
                      QStringLiteral(" adet taksit vadesi gecikmiştir! Detaylar ve hatırlatma için tıklayın.")};
    } else if (today > 0) {
        banner = {true, false, QString::number(today) + QStringLiteral(" adet taksit bugün vadeli. Detaylar için tıklayın.")};
    }
    return banner;
}

DueRow dueRowOf(const CustomerInstallmentEntity& installment, const Clock& clock) {
    DueRow row;
    const QDate date = QDate::fromString(installment.dueDate.left(10), Qt::ISODate);
    const std::optional<Timestamp> parsed = Timestamp::parse(installment.dueDate);
    // Three steps down: the parsed timestamp's local day, then the date in the first ten
    // characters, then the raw text, so an unreadable due date still shows something.
    const QString due = parsed ? dayText(*parsed) : date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                                                   : installment.dueDate;
    row.title = QString::number(installment.installmentNo) + QStringLiteral(". Taksit • ") + due;
    const QString rest = NumberFormatting::toTurkishCurrency(installment.remainingAmount());
    // Overdue is tested before due today, so it wins if both hold. The last branch keeps the
    // default tone, upcoming.
    if (installment.isOverdue(clock)) {
        row.tone = DueRow::Tone::overdue;
        row.subtitle = QStringLiteral("Gecikti! Kalan: ") + rest;
    } else if (installment.isDueToday(clock)) {
        row.tone = DueRow::Tone::today;
        row.subtitle = QStringLiteral("Bugün Son Gün! Kalan: ") + rest;
    } else {
        row.subtitle = QStringLiteral("Kalan: ") + rest;
    }
    return row;
}

// An id made of blanks counts as no customer, and the id returned is the trimmed one.
std::optional<QString> dueRowCustomer(const CustomerInstallmentEntity& installment) {
    const QString id = installment.customerId.trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

}  // namespace korvala::customers_page

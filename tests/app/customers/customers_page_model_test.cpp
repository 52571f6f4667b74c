/*
 * Checks the functions that turn customer data into what the customers page shows: its list area,
 * filter chips, cards, summary, due banner and instalment rows. Each takes plain values and
 * returns a plain view, so no database or container is needed. Most tests are tables of cases
 * placed right at a limit, with the expected Turkish text written out. Times come from fixed
 * timestamps or a manual clock, so the results do not depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "platform/timestamp.h"
#include "presentation/pages/customers_page_model.h"

namespace korvala::testing {
namespace {

using namespace customers_page;

// The name doubles as the id, which is enough here because the lists hold one customer each.
CustomerEntity named(const QString& name, double balance = 0.0) {
    CustomerEntity customer;
    customer.id = name;
    customer.name = name;
    customer.balance = balance;
    return customer;
}

// While the page's own list loads, the sales list may stand in for it, but only if nothing narrows
// the view. A search or another sort order rules that out, since the sales list would not reflect
// it.
TEST(CustomersPageModelTest, TheListAreaFollowsTheOwnListOrTheSalesOneWhileNothingNarrows) {
    const CustomerList own{std::vector<CustomerEntity>{named("Ali")}};
    const CustomerList sales{std::vector<CustomerEntity>{named("Satış")}};
    const CustomerListState salesLoaded = CustomerListState::data(sales);
    struct Case {
        const char* what;
        CustomerListState state;
        QString search;
        CustomerBalanceFilter filter;
        CustomerSortOption order;
        ListArea::Kind kind;
        QString first;  // customers: the first name shown
        bool offersClear;
    };
    // A list that reloads keeps showing its earlier value, even with a search and a filter set. A
    // first load has no such value, so it shows either the sales list or the loading state. An
    // empty result offers to clear only when a search or filter could be the reason for it.
    const std::vector<Case> cases{
        {"own list", CustomerListState::data(own), "", CustomerBalanceFilter::all, CustomerSortOption::nameAsc,
         ListArea::Kind::customers, "Ali", false},
        {"own list reloading", CustomerListState::loading(own), "x", CustomerBalanceFilter::debt,
         CustomerSortOption::nameAsc, ListArea::Kind::customers, "Ali", false},
        {"loading, nothing narrows", CustomerListState::loading(), "", CustomerBalanceFilter::all,
         CustomerSortOption::nameAsc, ListArea::Kind::customers, "Satış", false},
        {"loading with a search", CustomerListState::loading(), "ali", CustomerBalanceFilter::all,
         CustomerSortOption::nameAsc, ListArea::Kind::loading, "", false},
        {"loading with an order", CustomerListState::loading(), "", CustomerBalanceFilter::all,
         CustomerSortOption::nameDesc, ListArea::Kind::loading, "", false},
        {"failed", CustomerListState::error("disk okunamadı"), "", CustomerBalanceFilter::debt,
         CustomerSortOption::nameAsc, ListArea::Kind::failed, "", false},
        {"empty without filters", CustomerListState::data(CustomerList{}), "", CustomerBalanceFilter::all,
         CustomerSortOption::nameAsc, ListArea::Kind::empty, "", false},
        {"empty with a filter", CustomerListState::data(CustomerList{}), "", CustomerBalanceFilter::credit,
         CustomerSortOption::nameAsc, ListArea::Kind::empty, "", true},
        {"empty with a search", CustomerListState::data(CustomerList{}), "zz", CustomerBalanceFilter::all,
         CustomerSortOption::nameAsc, ListArea::Kind::empty, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListArea area = listAreaOf(c.state, &salesLoaded, c.search, c.filter, c.order);
        EXPECT_EQ(area.kind, c.kind);
        EXPECT_EQ(area.offersClear, c.offersClear);
        // The list is indexed only where customers are expected, because the other kinds need not
        // carry any.
        if (c.kind == ListArea::Kind::customers) {
            EXPECT_EQ(area.customers[0].name, c.first);
        }
        if (c.kind == ListArea::Kind::failed) {
            EXPECT_EQ(area.errorText, QStringLiteral("Müşteriler yüklenirken hata oluştu: disk okunamadı"));
        }
    }
}

TEST(CustomersPageModelTest, FilterCountChipsAndTheEscrowChip) {
    // The filter all and the order nameAsc are the defaults and count as nothing. Any departure
    // counts one each, so clear with highestEscrow gives 2.
    EXPECT_EQ(activeFilterCount(CustomerBalanceFilter::all, CustomerSortOption::nameAsc), 0);
    EXPECT_EQ(filterButtonTooltip(0), QStringLiteral("Filtre ve sıralama"));
    EXPECT_EQ(activeFilterCount(CustomerBalanceFilter::clear, CustomerSortOption::highestEscrow), 2);
    EXPECT_EQ(filterButtonTooltip(2), QStringLiteral("2 filtre / sıralama aktif"));
    EXPECT_EQ(filterButtonAccessibleName(1), QStringLiteral("1 müşteri filtresi aktif"));

    const std::vector<ActiveEntry> entries = activeEntries(CustomerBalanceFilter::clear, CustomerSortOption::oldestDebt);
    // The filter comes before the order, and its entry carries what removing the chip resets. A
    // part left at its default gets no entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, QStringLiteral("Durum: Bakiyesi yok"));
    EXPECT_EQ(entries[0].resets, ActiveEntry::Resets::filter);
    EXPECT_EQ(entries[1].label, QStringLiteral("Sıra: Borç Tarihi (En Eski)"));
    EXPECT_TRUE(activeEntries(CustomerBalanceFilter::all, CustomerSortOption::nameAsc).empty());
    EXPECT_EQ(activeEntries(CustomerBalanceFilter::all, CustomerSortOption::nameDesc).front().label,
              QStringLiteral("Sıra: İsim (Z - A)"));

    // The chip works as a toggle: from credit it switches to hasEscrow, and from hasEscrow it goes
    // back to all, not to the filter chosen before.
    EXPECT_EQ(escrowChipChoice(CustomerBalanceFilter::credit), CustomerBalanceFilter::hasEscrow);
    EXPECT_EQ(escrowChipChoice(CustomerBalanceFilter::hasEscrow), CustomerBalanceFilter::all);
}

TEST(CustomersPageModelTest, EscrowKilogramsAreWholeNearAWholeNumber) {
    struct Case {
        double kg;
        QString text;
    };
    // Other weights get at most two decimals, without trailing zeros. The binary value of 0.995
    // lies slightly below it, so plain rounding to two places would give 0,99; the nearness to 1
    // has to be checked for the text to be 1. In the same way 1234.996 becomes 1.235.
    for (const Case& c : {Case{12.004, "12"}, Case{0.995, "1"}, Case{12.5, "12,5"}, Case{1234.567, "1.234,57"},
                          Case{1234.996, "1.235"}, Case{0.0, "0"}, Case{0.25, "0,25"}}) {
        SCOPED_TRACE(c.kg);
        EXPECT_EQ(formatEscrowKg(c.kg), c.text);
    }
}

TEST(CustomersPageModelTest, ACardIsClassifiedWithinNineTenthsOfAKurus) {
    const Timestamp oldest = Timestamp::fromLocal(2025, 1, 5, 10, 0, 0);
    const Timestamp latest = Timestamp::fromLocal(2025, 3, 9, 10, 0, 0);
    struct Case {
        double balance;
        bool hasOldest;
        CustomerSortOption order;
        Standing standing;
        QString amount;
        QString dateLine;
    };
    // The limit itself is neutral: -0.009 is no debt, -0.0091 is, though both read ₺0,01. Only
    // debtors get a date line. It takes the oldest debt, or the latest one when no oldest is
    // known, and sorting by newest debt switches to the latest with its own label.
    for (const Case& c : {Case{-0.009, true, CustomerSortOption::nameAsc, Standing::neutral, "₺0,01", ""},
                          Case{-0.0091, true, CustomerSortOption::nameAsc, Standing::debtor, "₺0,01", "Borç: 05.01.2025"},
                          Case{-50.0, true, CustomerSortOption::newestDebt, Standing::debtor, "₺50,00", "Son borç: 09.03.2025"},
                          Case{-50.0, false, CustomerSortOption::nameAsc, Standing::debtor, "₺50,00", "Borç: 09.03.2025"},
                          Case{1250.5, true, CustomerSortOption::nameAsc, Standing::creditor, "₺1.250,50", ""}}) {
        SCOPED_TRACE(c.balance);
        CustomerEntity customer = named(QStringLiteral("  ılgaz işçi "), c.balance);
        if (c.hasOldest) customer.oldestDebtDate = oldest;
        customer.latestDebtDate = latest;
        const CardView card = cardOf(customer, c.order);
        EXPECT_EQ(card.standing, c.standing);
        EXPECT_EQ(card.amount, c.amount);
        EXPECT_EQ(card.dateLine, c.dateLine);
        EXPECT_EQ(card.title, QStringLiteral("ILGAZ İŞÇİ"));
    }
    // With no name there is no initial to show, so the avatar falls back to a question mark. An
    // address of spaces only counts as none.
    CustomerEntity holder = named(QStringLiteral(""));
    holder.escrowRemainingKg = 12.5;
    holder.phone = QStringLiteral("+905321112233");
    holder.address = QStringLiteral("  ");
    const CardView card = cardOf(holder, CustomerSortOption::nameAsc);
    EXPECT_EQ(card.avatar, QStringLiteral("?"));
    EXPECT_TRUE(card.holdsEscrow);
    EXPECT_EQ(card.escrow, QStringLiteral("12,5 kg"));
    EXPECT_EQ(card.phone, QStringLiteral("0532 111 22 33"));
    EXPECT_TRUE(card.address.isEmpty());
    // The same tolerance as in the summary: a remainder of 0.001 kg is not shown as escrow held.
    holder.escrowRemainingKg = 0.001;
    EXPECT_FALSE(cardOf(holder, CustomerSortOption::nameAsc).holdsEscrow);
}

TEST(CustomersPageModelTest, TheSummaryLaysOutByWidthAndCountsMissingFiguresAsZero) {
    struct Case {
        int width;
        SummaryView::Layout layout;
        bool showsEscrowWithout;
    };
    // 519 and 520 are the two sides of the step from two rows to one. Without figures, the narrow
    // layout also leaves out the escrow part, while the wider ones keep it and show 0 kg.
    for (const Case& c : {Case{519, SummaryView::Layout::twoRows, false}, Case{520, SummaryView::Layout::oneRow, true},
                          Case{720, SummaryView::Layout::wide, true}}) {
        SCOPED_TRACE(c.width);
        const SummaryView none = summaryOf(std::nullopt, c.width);
        EXPECT_EQ(none.layout, c.layout);
        EXPECT_EQ(none.showsEscrow, c.showsEscrowWithout);
        EXPECT_EQ(none.debt.label, QStringLiteral("0 borçlu"));
        EXPECT_EQ(none.debt.value, QStringLiteral("₺0,00"));
        EXPECT_EQ(none.escrow.value, QStringLiteral("0 kg"));
    }
    CustomerBalanceSummary figures;
    figures.debtorCount = 1250;
    figures.totalDebt = 98765.4;
    figures.totalCredit = 12.0;
    figures.escrowCustomerCount = 0;
    // Just above the tolerance, and with a holder count of zero. The escrow part appears even at a
    // width of 400, so the weight is enough to bring it up.
    figures.totalEscrowKg = 0.002;
    const SummaryView narrow = summaryOf(figures, 400);
    EXPECT_TRUE(narrow.showsEscrow);
    EXPECT_EQ(narrow.debt.label, QStringLiteral("1.250 borçlu"));
    EXPECT_EQ(narrow.debt.value, QStringLiteral("₺98.765,40"));
    EXPECT_EQ(narrow.credit.label, QStringLiteral("Alacak"));
}

TEST(CustomersPageModelTest, TheDueBannerIsRedForOverdueAmberForToday) {
    using Counts = std::map<QString, std::int64_t>;
    struct Case {
        std::optional<Counts> counts;
        bool isShown;
        bool isOverdue;
        QString text;
    };
    // Overdue instalments win over those due today: with 2 and 3 the text speaks only of the 2. An
    // overdue count of zero does not block the amber banner. Upcoming ones alone, or no counts
    // yet, show nothing.
    for (const Case& c :
         {Case{Counts{{"overdue", 2}, {"today", 3}}, true, true,
               "2 adet taksit vadesi gecikmiştir! Detaylar ve hatırlatma için tıklayın."},
          Case{Counts{{"overdue", 0}, {"today", 3}, {"upcoming", 9}}, true, false,
               "3 adet taksit bugün vadeli. Detaylar için tıklayın."},
          Case{Counts{{"upcoming", 9}}, false, false, ""}, Case{std::nullopt, false, false, ""}}) {
        const DueBanner banner = dueBannerOf(c.counts);
        EXPECT_EQ(banner.isShown, c.isShown);
        EXPECT_EQ(banner.isOverdue, c.isOverdue);
        EXPECT_EQ(banner.text, c.text);
    }
}

TEST(CustomersPageModelTest, ASheetRowShowsItsDueDateOrTheStoredText) {
    // Fixed at noon on purpose. An instalment due at midnight of the same day is already past by
    // the hour, yet it must read as today, so the comparison has to go by date.
    const ManualClock clock(Timestamp::fromLocal(2025, 6, 10, 12, 0, 0));
    struct Case {
        QString dueDate;
        QString title;
        DueRow::Tone tone;
    };
    // The due date may come with or without a time of day. A text that is no date, such as "ay
    // sonu", is shown as stored and treated as upcoming, not as overdue.
    for (const Case& c : {Case{"2025-06-01", "2. Taksit • 01.06.2025", DueRow::Tone::overdue},
                          Case{"2025-06-10T00:00:00.000", "2. Taksit • 10.06.2025", DueRow::Tone::today},
                          Case{"2025-06-14", "2. Taksit • 14.06.2025", DueRow::Tone::upcoming},
                          Case{"ay sonu", "2. Taksit • ay sonu", DueRow::Tone::upcoming}}) {
        SCOPED_TRACE(c.dueDate.toStdString());
        CustomerInstallmentEntity installment;
        installment.installmentNo = 2;
        installment.dueDate = c.dueDate;
        installment.amount = 300.0;
        // The row shows what is still owed: 300 less the 50 paid leaves ₺250,00. Only the end of
        // the subtitle is compared, so the text before it is left open.
        installment.paidAmount = 50.0;
        const DueRow row = dueRowOf(installment, clock);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.tone, c.tone);
        EXPECT_TRUE(row.subtitle.endsWith(QStringLiteral("Kalan: ₺250,00"))) << row.subtitle.toStdString();
    }
    CustomerInstallmentEntity orphan;
    // An id of spaces only counts as no customer, and spaces around a real one are cut, so " c7 "
    // leads to c7.
    orphan.customerId = QStringLiteral("  ");
    EXPECT_EQ(dueRowCustomer(orphan), std::nullopt);
    orphan.customerId = QStringLiteral(" c7 ");
    EXPECT_EQ(dueRowCustomer(orphan), QStringLiteral("c7"));
}

}  // namespace
}  // namespace korvala::testing

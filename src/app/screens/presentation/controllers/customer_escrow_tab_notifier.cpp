/*
 * Turns one producer's escrows, price cuts, movements and open advances into the texts, tones and
 * flags the escrow tab draws. refresh() reads the four lists into loads that hold a value or an
 * error, compares them with the loads kept from the last read, and reruns just the derive steps
 * whose lists changed. The derive steps write to separate fields of the one state, so a skipped
 * step leaves its part as it was. A change in a watched list only calls onChanged_; state_ stays
 * as it is until refresh() is called.
 */
#include "presentation/controllers/customer_escrow_tab_notifier.h"

#include <QDebug>
#include <QSet>

#include "domain/models/money_cents.h"
#include "providers/hazelnut_providers.h"

namespace korvala {

using escrow_history::kgText;
using escrow_history::liraText;
using escrow_history::rendimentText;
using escrow_history::Tone;

namespace escrow_tab {

namespace {

// Strictly more than the threshold: a lot with exactly 0.01 kg left counts as closed.
bool isOpen(const CustomerHazelnutEscrowEntity& escrow) { return escrow.remainingKg > kOpenEscrowThresholdKg; }

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a type is added. A value outside the three gives an empty label.
QString advanceTypeLabel(HazelnutAdvanceType type) {
    switch (type) {
        case HazelnutAdvanceType::fixedKg:
            return QStringLiteral("Fındık Karşılığı (Sabit Fiyatlı)");
        case HazelnutAdvanceType::freeTl:
            return QStringLiteral("Serbest TL (Cari Borç)");
        case HazelnutAdvanceType::discounted:
            return QStringLiteral("İndirimli (Piyasadan Düşüm)");
    }
    return {};
}

// Turns a thrown std::exception into the load's error text and leaves value null, so one failing
// list does not stop the other three from being read.
template <class T>
EscrowTabLoad<T> readLoad(ProviderContainer& container, const ProviderFamily<const std::vector<T>, QString>& family,
                          const QString& customerId) {
    EscrowTabLoad<T> load;
    try {
        load.value = container.read(family.of(customerId));
    } catch (const std::exception& error) {
        load.error = QString::fromUtf8(error.what());
    }
    return load;
}

}  // namespace

// Positive is what the customer is owed, negative what the customer owes: 1250.5 gives "Cari
// Alacak", -1250.5 gives "Cari Borç" with the same amount, and 0.005 counts as even and shows
// zero.
EscrowAccountStatus accountStatusOf(double balance) {
    // The stored balance is lira; the threshold reads it as stored, the amount is shown in kuruş.
    if (balance >= 0.01) return {QStringLiteral("Cari Alacak"), liraText(MoneyCents::fromLira(balance)), Tone::warning};
    if (balance <= -0.01) return {QStringLiteral("Cari Borç"), liraText(MoneyCents::fromLira(-balance)), Tone::danger};
    return {QStringLiteral("Cari Durum (Denk)"), liraText(MoneyCents::zero), Tone::success};
}

EscrowStatistics statisticsOf(const std::vector<CustomerHazelnutEscrowEntity>& shown) {
    EscrowStatistics statistics;
    double weighted = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : shown) {
        // Closed lots are left out of the weights too, so a residue of a few grams cannot pull the
        // average.
        if (!isOpen(escrow)) continue;
        statistics.openKg += escrow.remainingKg;
        weighted += escrow.remainingKg * escrow.rendiment;
        ++statistics.openCount;
    }
    // 100 kg at 50 and 300 kg at 54 give (5000 + 16200) / 400 = 53. With nothing open the division
    // is skipped and the default average stays.
    if (statistics.openKg > 0) statistics.averageRendiment = weighted / statistics.openKg;
    return statistics;
}

QString escrowTitleOf(const CustomerHazelnutEscrowEntity& escrow) {
    // A receipt number that is present but empty counts as none. An id shorter than 8 characters
    // is used whole.
    if (escrow.receiptNo && !escrow.receiptNo->isEmpty()) return *escrow.receiptNo;
    return QStringLiteral("Parti #") + escrow.id.left(8);
}

EscrowCard cardOf(const CustomerHazelnutEscrowEntity& escrow, const CustomerEntity& customer) {
    EscrowCard card;
    card.escrow = escrow;
    card.isOpen = isOpen(escrow);
    // Closed has to be tested first: a lot with 0 kg net and 0 kg left would otherwise pass the
    // next test as untouched. Of 500 kg net, 500 left is "AKTİF", 320 is "KISMİ KESİLDİ" and 0.01
    // is "KAPANDI".
    if (!card.isOpen) {
        card.badge = QStringLiteral("KAPANDI");
        card.badgeTone = Tone::muted;
    } else if (escrow.remainingKg >= escrow.netKg) {
        card.badge = QStringLiteral("AKTİF");
        card.badgeTone = Tone::success;
    } else {
        card.badge = QStringLiteral("KISMİ KESİLDİ");
        card.badgeTone = Tone::warning;
    }
    card.title = escrowTitleOf(escrow);
    card.date = escrow_history::timeText(escrow.createdAt);
    // A name made of blanks falls back to "Ana Depo"; any other name is shown as stored,
    // untrimmed.
    const bool hasWarehouseName = escrow.warehouseName && !escrow.warehouseName->trimmed().isEmpty();
    card.warehouse = QStringLiteral("Depo: ") + (hasWarehouseName ? *escrow.warehouseName : QStringLiteral("Ana Depo"));
    // arg() applies just to the literal it follows, so the sack count is filled in before the
    // weight texts are joined on.
    card.weights = QStringLiteral("Brüt: ") + kgText(escrow.grossKg) + QStringLiteral(" kg (%1 Çuval, Dara: ").arg(escrow.sackCount) +
                   kgText(escrow.tareKg) + QStringLiteral(" kg)");
    card.remaining = QStringLiteral("Kalan: ") + kgText(escrow.remainingKg) + QStringLiteral(" / ") + kgText(escrow.netKg) +
                     QStringLiteral(" kg");
    card.rendiment = rendimentText(escrow.rendiment) + QStringLiteral(" Randıman");
    card.note = escrow_history::cleanEscrowDisplayNote(escrow.notes);
    card.canSendWhatsApp = !customer.phone.trimmed().isEmpty();
    if (escrow.sackCount > 0) card.labelButton = QStringLiteral("Etiket (%1)").arg(escrow.sackCount);
    card.canCutAndReturn = card.isOpen;
    return card;
}

AdvanceBanner advanceBannerOf(const std::vector<HazelnutAdvanceSummary>& advances) {
    AdvanceBanner banner;
    MoneyCents total = MoneyCents::zero;
    for (const HazelnutAdvanceSummary& advance : advances) {
        // Each amount becomes kuruş before it is added, so the total matches the sum of the
        // amounts listed in the lines.
        total = total + MoneyCents::fromLira(advance.remainingAmount);
        QString line = QStringLiteral("• ") + advanceTypeLabel(advance.type) + QStringLiteral(": ") + liraText(MoneyCents::fromLira(advance.remainingAmount));
        // 12000 lira left at 120 lira per kg adds 100 kg to the line. The price test also keeps
        // the division away from zero.
        if (advance.type == HazelnutAdvanceType::fixedKg && advance.fixedPricePerKg > 0) {
            line += QStringLiteral(" (") + kgText(advance.remainingAmount / advance.fixedPricePerKg) + QStringLiteral(" kg @ ") +
                    liraText(MoneyCents::fromLira(advance.fixedPricePerKg)) + QStringLiteral("/kg)");
        }
        banner.lines << line;
    }
    banner.title = QStringLiteral("Açık Hasat Avansı (%1 Adet • Toplam: ").arg(advances.size()) + liraText(total) + u')';
    banner.footer = QStringLiteral("Yeni emanet girişinde veya fiyat kesiminde açık avans borçtan düşülebilir.");
    return banner;
}

void deriveEscrows(CustomerEscrowTabState& state, const CustomerEntity& customer,
                   const EscrowTabLoad<CustomerHazelnutEscrowEntity>& escrows, const EscrowTabLoad<HazelnutPriceCutEntity>& cuts) {
    // Set before the early return below: the account comes from the customer, so it is shown even
    // when the escrows could not be read.
    state.account = accountStatusOf(customer.balance);
    state.hasEscrows = escrows.isLoaded();
    state.escrowsError = escrows.error;
    // The state is reused between refreshes, so the old cards and figures are cleared before a
    // failed read can return and leave them standing.
    state.openCards.clear();
    state.closedCards.clear();
    state.statistics = {};
    state.showsPooledCut = false;
    if (!state.hasEscrows) return;
    // A direct purchase's escrow is closed at birth; it is a purchase, not a lot held.
    QSet<QString> directIds;
    // When the cuts did not load the set stays empty and no escrow is filtered out.
    if (cuts.isLoaded()) {
        for (const HazelnutPriceCutEntity& cut : *cuts.value) {
            if (cut.isDirectPurchase) directIds.insert(cut.escrowId);
        }
    }
    std::vector<CustomerHazelnutEscrowEntity> shown;
    shown.reserve(escrows.value->size());
    for (const CustomerHazelnutEscrowEntity& escrow : *escrows.value) {
        if (!directIds.contains(escrow.id)) shown.push_back(escrow);
    }
    state.statistics = statisticsOf(shown);
    // True exactly when at least one lot is open, as a single counted lot is already above the
    // threshold.
    state.showsPooledCut = state.statistics.openKg > kOpenEscrowThresholdKg;
    for (const CustomerHazelnutEscrowEntity& escrow : shown) {
        // isOpen picks the list before the card is moved into it. Both lists keep the order in
        // which the escrows were read.
        EscrowCard card = cardOf(escrow, customer);
        (card.isOpen ? state.openCards : state.closedCards).push_back(std::move(card));
    }
}

void deriveBanner(CustomerEscrowTabState& state, const EscrowTabLoad<HazelnutAdvanceSummary>& advances) {
    // Reset first, so a failed read or an empty list takes the old banner away.
    state.banner.reset();
    if (advances.isLoaded() && !advances.value->empty()) state.banner = advanceBannerOf(*advances.value);
}

void deriveHistory(CustomerEscrowTabState& state, const EscrowTabLoad<CustomerEscrowMovementEntity>& movements) {
    // An empty history and a failed read both give a count of 0 and no months; hasMovements and
    // movementsError tell them apart.
    state.hasMovements = movements.isLoaded();
    state.movementsError = movements.error;
    state.movementCount = state.hasMovements ? static_cast<int>(movements.value->size()) : 0;
    state.months = state.hasMovements ? escrow_history::groupMovementsByMonth(*movements.value) : std::vector<escrow_history::MonthGroup>{};
}

CustomerEscrowTabState derive(const CustomerEntity& customer, const EscrowTabLoad<CustomerHazelnutEscrowEntity>& escrows,
                              const EscrowTabLoad<HazelnutPriceCutEntity>& cuts,
                              const EscrowTabLoad<CustomerEscrowMovementEntity>& movements,
                              const EscrowTabLoad<HazelnutAdvanceSummary>& advances) {
    // Builds a new state from all the lists without comparing anything. refresh() calls the three
    // parts itself so that it can skip some.
    CustomerEscrowTabState state;
    deriveEscrows(state, customer, escrows, cuts);
    deriveBanner(state, advances);
    deriveHistory(state, movements);
    return state;
}

}  // namespace escrow_tab

CustomerEscrowTabNotifier::CustomerEscrowTabNotifier(ProviderContainer& container, CustomerEntity customer)
    : container_(container), customer_(std::move(customer)) {
    // onChanged_ is still empty during construction, so a change reported now calls nothing. The
    // first refresh() fills state() before the owner can ask for it.
    subscribe();
    refresh();
}

void CustomerEscrowTabNotifier::refresh() {
    // Watching comes before reading, so a change that falls between the two is still reported. The
    // call also retries a watch that failed earlier.
    subscribe();
    auto escrows = escrow_tab::readLoad(container_, customerEscrowsProvider, customer_.id);
    auto cuts = escrow_tab::readLoad(container_, customerPriceCutsProvider, customer_.id);
    auto movements = escrow_tab::readLoad(container_, customerEscrowMovementsProvider, customer_.id);
    auto advances = escrow_tab::readLoad(container_, customerActiveAdvancesProvider, customer_.id);
    // A failed read is read again next time: it never counts as unchanged.
    const auto changed = [this](const auto& before, const auto& now) { return !isDerived_ || !now.isLoaded() || !now.isSameAs(before); };
    changes_ = {};
    // The cuts decide which escrows are shown, so a change in either list rebuilds the cards.
    changes_.escrows = changed(escrows_, escrows) || changed(cuts_, cuts);
    changes_.banner = changed(advances_, advances);
    changes_.history = changed(movements_, movements);
    // The loads are replaced after all comparisons, which need the old ones, and before the derive
    // steps, which read the members.
    escrows_ = std::move(escrows);
    cuts_ = std::move(cuts);
    movements_ = std::move(movements);
    advances_ = std::move(advances);
    isDerived_ = true;
    if (changes_.escrows) escrow_tab::deriveEscrows(state_, customer_, escrows_, cuts_);
    if (changes_.banner) escrow_tab::deriveBanner(state_, advances_);
    if (changes_.history) escrow_tab::deriveHistory(state_, movements_);
}

void CustomerEscrowTabNotifier::subscribe() {
    // subscribedCount_ is also the index of the next list to watch: at 2, escrows and cuts are
    // watched and the next attempt is the movements.
    if (subscribedCount_ == 4) return;
    // onChanged_ is looked up at each call, so a callback set later also serves the watches made
    // before it.
    const auto listener = [this](const auto&) {
        if (onChanged_) onChanged_();
    };
    // A list that fails its first read is watched from the next refresh on; the failure itself is
    // shown from the read.
    const auto attempt = [&](int index, auto&& make) {
        if (subscribedCount_ > index) return;
        try {
            // If make() throws, neither the vector nor the count has changed, and the next call
            // tries the same list again.
            subscriptions_.push_back(make());
            ++subscribedCount_;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[CustomerEscrowTab] watch:" << error.what();
        }
    };
    attempt(0, [&] { return customerEscrowsProvider.listen(container_, customer_.id, listener); });
    // Stops at the first failure to keep count and index in step. If the cuts were watched after
    // the escrows failed, the count would be 1 and the escrows would be taken as watched from then
    // on.
    if (subscribedCount_ < 1) return;
    attempt(1, [&] { return customerPriceCutsProvider.listen(container_, customer_.id, listener); });
    if (subscribedCount_ < 2) return;
    attempt(2, [&] { return customerEscrowMovementsProvider.listen(container_, customer_.id, listener); });
    if (subscribedCount_ < 3) return;
    attempt(3, [&] { return customerActiveAdvancesProvider.listen(container_, customer_.id, listener); });
}

}  // namespace korvala

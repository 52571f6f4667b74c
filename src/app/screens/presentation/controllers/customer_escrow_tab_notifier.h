#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customer_escrow_movement_view.h"

namespace korvala {

// A watched list as the tab saw it at its last read: the value, or the error that read gave.
template <class T>
struct EscrowTabLoad {
    std::shared_ptr<const std::vector<T>> value;
    QString error;
    bool isLoaded() const { return value != nullptr; }
    // The same read: the cached list itself, or the same failure.
    bool isSameAs(const EscrowTabLoad& other) const { return value == other.value && error == other.error; }
};

// An escrow is open while more than this is left; a closed one stores 0.
inline constexpr double kOpenEscrowThresholdKg = 0.01;

struct EscrowStatistics {
    double openKg = 0.0;
    int openCount = 0;
    // Weighted by the kg left; 50 with nothing open.
    double averageRendiment = 50.0;
};

struct EscrowAccountStatus {
    QString label;
    QString value;
    escrow_history::Tone tone = escrow_history::Tone::primary;
};

struct EscrowCard {
    CustomerHazelnutEscrowEntity escrow;
    bool isOpen = false;
    QString badge;
    escrow_history::Tone badgeTone = escrow_history::Tone::muted;
    QString title;
    QString date;
    QString warehouse;
    QString weights;
    QString remaining;
    QString rendiment;
    // Empty: no note line.
    QString note;
    bool canSendWhatsApp = false;
    // Empty: no label button.
    QString labelButton;
    // The price cut and the return of this escrow; open escrows only.
    bool canCutAndReturn = false;
};

struct AdvanceBanner {
    QString title;
    QStringList lines;
    QString footer;
};

// Everything the escrow tab of one producer shows, derived from the four watched lists.
struct CustomerEscrowTabState {
    bool hasEscrows = false;
    QString escrowsError;
    std::vector<EscrowCard> openCards;
    std::vector<EscrowCard> closedCards;
    EscrowStatistics statistics;
    EscrowAccountStatus account;
    bool showsPooledCut = false;
    std::optional<AdvanceBanner> banner;
    bool hasMovements = false;
    QString movementsError;
    int movementCount = 0;
    std::vector<escrow_history::MonthGroup> months;

    bool hasShownEscrows() const { return !openCards.empty() || !closedCards.empty(); }
};

namespace escrow_tab {

// Between −0.01 and 0.01 (exclusive) the account is even; the amounts are shown unsigned.
EscrowAccountStatus accountStatusOf(double balance);
// Only the escrows `shown` passes (direct purchases never show).
EscrowStatistics statisticsOf(const std::vector<CustomerHazelnutEscrowEntity>& shown);
EscrowCard cardOf(const CustomerHazelnutEscrowEntity& escrow, const CustomerEntity& customer);
// "Parti #" and the first 8 characters of the id without a receipt number.
QString escrowTitleOf(const CustomerHazelnutEscrowEntity& escrow);
AdvanceBanner advanceBannerOf(const std::vector<HazelnutAdvanceSummary>& advances);

CustomerEscrowTabState derive(const CustomerEntity& customer, const EscrowTabLoad<CustomerHazelnutEscrowEntity>& escrows,
                              const EscrowTabLoad<HazelnutPriceCutEntity>& cuts,
                              const EscrowTabLoad<CustomerEscrowMovementEntity>& movements,
                              const EscrowTabLoad<HazelnutAdvanceSummary>& advances);
// The parts of `derive`, each from the lists it reads: the cards and statistics, the banner,
// the history.
void deriveEscrows(CustomerEscrowTabState& state, const CustomerEntity& customer,
                   const EscrowTabLoad<CustomerHazelnutEscrowEntity>& escrows, const EscrowTabLoad<HazelnutPriceCutEntity>& cuts);
void deriveBanner(CustomerEscrowTabState& state, const EscrowTabLoad<HazelnutAdvanceSummary>& advances);
void deriveHistory(CustomerEscrowTabState& state, const EscrowTabLoad<CustomerEscrowMovementEntity>& movements);

}  // namespace escrow_tab

// Which parts of the tab the last refresh derived again.
struct EscrowTabChanges {
    bool escrows = false;
    bool banner = false;
    bool history = false;
};

// Watches the producer's escrows, price cuts, history and open advances, and derives the tab
// again when any of them changes. `onChanged` runs synchronously inside the change: the view
// queues its repaint. The container outlives the notifier. Main thread.
class CustomerEscrowTabNotifier {
public:
    CustomerEscrowTabNotifier(ProviderContainer& container, CustomerEntity customer);

    const CustomerEscrowTabState& state() const { return state_; }
    const CustomerEntity& customer() const { return customer_; }
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    // Reads the four lists again (cached values unless a change dropped them) and derives the
    // parts whose lists came back as other values; a list of thousands of lines is not
    // derived again for a change of another.
    void refresh();
    const EscrowTabChanges& lastChanges() const { return changes_; }

private:
    void subscribe();

    ProviderContainer& container_;
    const CustomerEntity customer_;
    CustomerEscrowTabState state_;
    EscrowTabChanges changes_;
    bool isDerived_ = false;
    EscrowTabLoad<CustomerHazelnutEscrowEntity> escrows_;
    EscrowTabLoad<HazelnutPriceCutEntity> cuts_;
    EscrowTabLoad<CustomerEscrowMovementEntity> movements_;
    EscrowTabLoad<HazelnutAdvanceSummary> advances_;
    std::function<void()> onChanged_;
    std::vector<ListenerSubscription> subscriptions_;
    int subscribedCount_ = 0;
};

}  // namespace korvala

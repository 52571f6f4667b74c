#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "presentation/controllers/customer_escrow_tab_notifier.h"
#include "presentation/controllers/escrow_document_actions.h"
#include "presentation/widgets/hazelnut/escrow_card_list.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class EscrowHistoryList;
class ProviderContainer;

// The hazelnut view of one producer on the customer page: the summary with the wizard's
// buttons, the open advances, the escrow cards and the history. It writes nothing itself and
// has no scrolling of its own; it repaints when one of its four lists changes. The container
// outlives it. Main thread.
class CustomerEscrowTabView final : public QWidget {
    Q_OBJECT

public:
    // `documents` null: the ports over the container.
    CustomerEscrowTabView(ProviderContainer& container, CustomerEntity customer, QWidget* parent = nullptr,
                          std::shared_ptr<EscrowDocumentActions> documents = nullptr);
    ~CustomerEscrowTabView() override;

    const CustomerEscrowTabNotifier& notifier() const { return *notifier_; }
    EscrowDocumentActions& documents() const { return *documents_; }
    EscrowCardList* openCards() const { return openCards_; }
    EscrowCardList* closedCards() const { return closedCards_; }
    QPushButton* closedToggle() const { return closedToggle_; }
    EscrowHistoryList* history() const { return history_; }
    QToolButton* moreMenu() const { return more_; }
    // Repaints from the notifier's state now; a change queues one.
    void render();
    // How many renders have run, for the tests of coalescing.
    int renderCount() const { return renderCount_; }

    // The escrow card's and the history's entries into the wizard, the dialogs and documents.
    void runCardAction(EscrowCardAction action, const EscrowCard& card);
    void openMovementDetail(const CustomerEscrowMovementEntity& line);
    void openReturnDialog(const CustomerHazelnutEscrowEntity& escrow);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void queueRender();
    // Repaints the parts the notifier derived again; the rest keep their widgets and models.
    void renderParts(EscrowTabChanges parts);
    void renderEscrows(const CustomerEscrowTabState& state);
    void renderHistory(const CustomerEscrowTabState& state);
    void renderSummary(const CustomerEscrowTabState& state);
    void layoutStatistics();
    enum class WizardEntry { intake, pooledCut, advance, directPurchase, escrowCut };
    void openWizard(WizardEntry entry, const std::optional<CustomerHazelnutEscrowEntity>& escrow = std::nullopt);

    ProviderContainer& container_;
    std::unique_ptr<CustomerEscrowTabNotifier> notifier_;
    std::shared_ptr<EscrowDocumentActions> documents_;
    bool isRenderQueued_ = false;
    int renderCount_ = 0;
    bool isNarrow_ = false;
    bool isClosedShown_ = false;
    // Parts changed while the whole tab showed the failure, painted once it loads again.
    EscrowTabChanges hiddenChanges_;

    QLabel* failure_ = nullptr;
    QWidget* loaded_ = nullptr;
    QFrame* summary_ = nullptr;
    QGridLayout* statsGrid_ = nullptr;
    std::array<QWidget*, 4> stats_{};
    std::array<QLabel*, 4> statValues_{};
    std::array<QLabel*, 4> statLabels_{};
    QWidget* buttonRow_ = nullptr;
    QPushButton* pooledCut_ = nullptr;
    QToolButton* more_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QLabel* bannerLines_ = nullptr;
    QWidget* emptyEscrows_ = nullptr;
    QLabel* noOpenInfo_ = nullptr;
    EscrowCardList* openCards_ = nullptr;
    QPushButton* closedToggle_ = nullptr;
    EscrowCardList* closedCards_ = nullptr;
    QLabel* historyBadge_ = nullptr;
    QLabel* historyFailure_ = nullptr;
    QWidget* historyEmpty_ = nullptr;
    EscrowHistoryList* history_ = nullptr;
};

// The tab's documents over the container: the controller, the sender, the held settings' name,
// the e-receipt slot and the application's notices; `screen` bounds the awaits.
std::shared_ptr<EscrowDocumentActions> escrowDocumentActionsOf(ProviderContainer& container, const CustomerEntity& customer,
                                                               QObject* screen);

}  // namespace korvala

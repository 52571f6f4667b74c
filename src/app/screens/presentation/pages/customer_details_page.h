#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "platform/state/state_notifier.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class CustomerBalanceCards;
class CustomerDetailsHeader;
class CustomerInstallmentSection;
class CustomerLedgerModel;
class CustomerLedgerPages;
class CustomerLedgerView;
struct CustomerLedgerHead;
class ProviderContainer;
class Router;

// "/customers/detail/:id": one customer's account. The header and its actions, the account
// tab (balance cards, collection and debt buttons, instalment plans, the ledger by month) and
// the escrow tab. Follows the customer's record, ledger, balance figures and escrow lots; what
// was shown stays while they are read again. Keyboard: Tab walks the actions, tabs, buttons and
// the ledger; Enter presses the focused one; Left and Right switch the tabs; Esc goes back.
// Main thread; the container outlives the page.
class CustomerDetailsPage final : public QWidget {
    Q_OBJECT
public:
    // `initialTab` is clamped to 0..1.
    CustomerDetailsPage(ProviderContainer& container, QString customerId, int initialTab = 0, QWidget* parent = nullptr);
    ~CustomerDetailsPage() override;

    const QString& customerId() const { return customerId_; }
    int activeTab() const { return activeTab_; }
    void setActiveTab(int tab);
    double effectiveBalance() const { return balance_; }
    // The record as last read; none before it loaded or when no customer has the id.
    const std::optional<CustomerEntity>& customer() const { return customer_; }

    // Which view the page shows.
    enum class View { loading, failed, notFound, loaded };
    View view() const { return view_; }

    CustomerDetailsHeader* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QToolButton* editAction() const { return edit_; }
    QToolButton* deleteAction() const { return delete_; }
    QToolButton* reminderAction() const { return reminder_; }
    QToolButton* exportAction() const { return export_; }
    QPushButton* tabButton(int tab) const { return tabs_[tab == 0 ? 0 : 1]; }
    CustomerBalanceCards* balanceCards() const { return cards_; }
    QLabel* balanceMessage() const { return balanceMessage_; }
    QPushButton* collectButton() const { return collect_; }
    QPushButton* debtButton() const { return debt_; }
    CustomerInstallmentSection* installmentSection() const { return installments_; }
    CustomerLedgerView* ledger() const { return ledger_; }
    CustomerLedgerModel* ledgerModel() const { return ledgerModel_; }
    QLabel* ledgerMessage() const { return ledgerMessage_; }
    QWidget* ledgerEmptyState() const { return ledgerEmpty_; }
    QWidget* escrowTab() const { return escrowHolder_; }
    QLabel* stateMessage() const { return stateMessage_; }
    QPushButton* stateButton() const { return stateButton_; }

    // The toolbar's and the account tab's actions, each behind its right.
    void editCustomer();
    void deleteCustomer();
    void sendReminder();
    void exportStatement();
    void collect();
    void addDebt();
    // Pull to refresh: everything the page shows is read again.
    void refresh();
    void goBack();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStateView();
    QWidget* buildLoadedView();
    QWidget* buildAccountTab();
    QToolButton* toolAction(const QString& objectName, const QString& text, const QString& toolTip);
    void subscribe();
    void queueRender();
    void render();
    void renderHeader(const CustomerEntity& customer);
    void renderAccount(const CustomerEntity& customer);
    void renderLedger();
    void showLedgerGroups();
    // Near the foot of the scrolled page the next older rows are read, once per turn.
    void loadOlderLedgerIfNear();
    void renderEscrowTab(const CustomerEntity& customer);
    void showState(View view);
    CustomerEntity customerWithBalance() const;
    std::vector<FinancialTransactionEntity> heldTransactions() const;
    Router* router() const;

    ProviderContainer& container_;
    const QString customerId_;
    int activeTab_ = 0;
    int styledTab_ = -1;
    View view_ = View::loading;
    std::optional<CustomerEntity> customer_;
    std::shared_ptr<CustomerLedgerHead> ledgerHead_;
    std::unique_ptr<CustomerLedgerPages> ledgerPages_;
    bool isOlderLedgerQueued_ = false;
    QString ledgerError_;
    std::optional<std::map<QString, double>> details_;
    QString detailsError_;
    double escrowKg_ = 0.0;
    double balance_ = 0.0;
    double shownLedgerBalance_ = 0.0;
    bool isRenderQueued_ = false;
    std::optional<int> dragStartY_;
    std::vector<ListenerSubscription> subscriptions_;
    bool hasRecordSubscription_ = false;
    bool hasLedgerSubscription_ = false;
    bool hasDetailsSubscription_ = false;
    bool hasEscrowSubscription_ = false;

    QStackedWidget* pages_ = nullptr;
    QLabel* stateTitle_ = nullptr;
    QWidget* stateSpinner_ = nullptr;
    QLabel* stateIcon_ = nullptr;
    QLabel* stateMessage_ = nullptr;
    QPushButton* stateButton_ = nullptr;
    CustomerDetailsHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* reminder_ = nullptr;
    QToolButton* export_ = nullptr;
    std::array<QPushButton*, 2> tabs_{};
    QStackedWidget* tabStack_ = nullptr;
    CustomerBalanceCards* cards_ = nullptr;
    QLabel* balanceMessage_ = nullptr;
    QPushButton* collect_ = nullptr;
    QPushButton* debt_ = nullptr;
    QVBoxLayout* installmentSlot_ = nullptr;
    CustomerInstallmentSection* installments_ = nullptr;
    QStackedWidget* ledgerArea_ = nullptr;
    QLabel* ledgerMessage_ = nullptr;
    QWidget* ledgerEmpty_ = nullptr;
    CustomerLedgerView* ledger_ = nullptr;
    CustomerLedgerModel* ledgerModel_ = nullptr;
    // What the ledger was last built from; a new head or balance builds it again.
    const void* shownLedger_ = nullptr;
    QWidget* escrowHolder_ = nullptr;
    QPointer<QWidget> escrowView_;
    std::optional<CustomerEntity> escrowCustomer_;
};

// The page of "/customers/detail/:id"; its "tab" query chooses the first tab.
void registerCustomerDetailsPage(Router& router, ProviderContainer& container);

}  // namespace korvala

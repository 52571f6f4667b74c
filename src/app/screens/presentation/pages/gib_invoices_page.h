#pragma once

#include <QPointer>
#include <array>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_invoices_page_notifier.h"
#include "presentation/pages/gib_invoice_card_delegate.h"

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class FullScreenSettingsPage;
class GibBatchSmsDialog;
class ProviderContainer;
class Router;

struct GibInvoicesPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the container's services over this page.
    std::function<GibInvoicesServices(QObject* page)> services;
};

// "GİB Faturaları & Toplu SMS İmza": every local e-Arşiv document, the pending and signed
// totals, search and filter chips, the batch signing of the ticked (else every shown) pending
// draft with one SMS code, and each card's receipt, PDF, WhatsApp and cancellation. Keyboard:
// Tab through search, chips and list; in the list the arrows move, Space ticks a draft, Enter
// opens the card's actions, Ctrl+C copies the ETTN.
class GibInvoicesPage final : public QWidget {
    Q_OBJECT
public:
    using Options = GibInvoicesPageOptions;

    explicit GibInvoicesPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~GibInvoicesPage() override;

    GibInvoicesPageNotifier& notifier() const { return *notifier_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    QListView* listView() const { return list_; }
    GibInvoiceListModel* model() const { return model_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    const std::vector<QPushButton*>& statusChips() const { return chips_; }
    QPushButton* mustahsilChip() const { return mustahsilChip_; }
    QWidget* batchBar() const { return batchBar_; }
    QCheckBox* selectAllBox() const { return selectAll_; }
    QLabel* batchText() const { return batchText_; }
    QPushButton* batchButton() const { return batchButton_; }
    QLabel* pendingValue() const { return pendingValue_; }
    QLabel* signedValue() const { return signedValue_; }
    QWidget* emptyView() const { return empty_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QProgressBar* busyBar() const { return busy_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* settingsButton() const { return settings_; }
    GibBatchSmsDialog* batchDialog() const;
    QDialog* cancelDialog() const;
    QMessageBox* settingsPrompt() const;

    // What a click on a card's part does; the keys go the same way.
    void runCardAction(int row, GibCardAction action);
    void openBatchSign();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildBody();
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildFilters(QWidget* parent);
    QWidget* buildBatchBar(QWidget* parent);
    QWidget* buildStates(QWidget* parent);
    void subscribe();
    void render(const GibInvoicesPageState& state);
    void applyColours();
    void openCancelDialog(const GibCancelQuestion& question);
    void openActionsMenu(int row);
    void promptMissingSettings();

    ProviderContainer& container_;
    const Options options_;
    std::shared_ptr<GibInvoicesPageNotifier> notifier_;
    ListenerSubscription notifierSubscription_;
    ListenerSubscription listSubscription_;
    FullScreenSettingsPage* frame_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* settings_ = nullptr;
    QProgressBar* busy_ = nullptr;
    struct SummaryCard {
        QFrame* frame = nullptr;
        QLabel* mark = nullptr;
        QLabel* value = nullptr;
    };
    std::array<SummaryCard, 2> summaryCards_{};
    bool isApplyingColours_ = false;
    QLabel* pendingValue_ = nullptr;
    QLabel* signedValue_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    std::vector<QPushButton*> chips_;
    QPushButton* mustahsilChip_ = nullptr;
    QWidget* batchBar_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    QLabel* batchText_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QStackedWidget* states_ = nullptr;
    QListView* list_ = nullptr;
    GibInvoiceListModel* model_ = nullptr;
    GibInvoiceCardDelegate* delegate_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPointer<GibBatchSmsDialog> batchDialog_;
    QPointer<QDialog> cancelDialog_;
    QPointer<QMessageBox> prompt_;
    // What the list model was last built from.
    int shownRevision_ = -1;
    QString shownQuery_;
    std::optional<GibInvoiceStatus> shownStatus_;
    bool shownOnlyMustahsil_ = false;
    bool isListShown_ = false;
};

void registerGibInvoicesPage(Router& router, ProviderContainer& container);

}  // namespace korvala

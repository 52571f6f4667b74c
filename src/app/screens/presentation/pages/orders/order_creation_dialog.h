#pragma once

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "domain/repositories/order_entity.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"
#include "presentation/controllers/order_barcode_entry.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/mixins/barcode_scanner_mixin.h"

class QStackedWidget;

namespace korvala {

class CashierQuestion;
class OrderCreationBottomBar;
class OrderCreationCartStep;
class OrderCreationCheckoutStep;
class OrderCreationCustomerStep;
class OrderCreationProductStep;
class OrderSubmission;
class OrderWizardStepper;
class PosFormGuard;
class ProviderContainer;
class Router;
struct AppNotice;

struct OrderCreationViewOptions {
    // Default: the system clock. Must outlive the view.
    const Clock* clock = nullptr;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // How the wizard leaves its host (the dialog's reject, the router's pop).
    std::function<void()> leave;
    // Default: a message box over the wizard.
    std::shared_ptr<CashierQuestion> question;
};

// The order wizard, for a new order or the revision of `existingOrder`: the stepper, the body
// of the current step, the place of the action bar, the guard against losing typed input and
// the scanner. The steps and the action bar fill their places (stepSlot, actionBarSlot) and
// change the shared state through state().update(). Main thread; the container outlives it.
class OrderCreationView final : public QWidget, public BarcodeScannerMixin {
    Q_OBJECT
public:
    using Options = OrderCreationViewOptions;
    static constexpr int kStepCount = 4;
    static constexpr auto kNoticeDuration = std::chrono::milliseconds(1800);

    OrderCreationView(ProviderContainer& container, std::optional<OrderEntity> existingOrder, Options options = {},
                      QWidget* parent = nullptr);
    ~OrderCreationView() override;

    OrderWizardState& state() { return state_; }
    OrderBarcodeEntry& barcodeEntry() { return *barcodeEntry_; }
    OrderWizardStepper* stepper() const { return stepper_; }
    PosFormGuard* guard() const { return guard_; }
    QStackedWidget* stepBody() const { return body_; }
    // The empty place of each step's body and of the action bar.
    QWidget* stepSlot(int step) const { return slots_.at(std::size_t(step)); }
    QWidget* actionBarSlot() const { return actionBar_; }
    // The steps that fill the first three places.
    OrderCreationCustomerStep* customerStep() const { return customerStep_; }
    OrderCreationProductStep* productStep() const { return productStep_; }
    OrderCreationCartStep* cartStep() const { return cartStep_; }
    OrderCreationCheckoutStep* checkoutStep() const { return checkoutStep_; }
    OrderCreationBottomBar* bottomBar() const { return bottomBar_; }
    const std::shared_ptr<OrderSubmission>& submission() const { return submission_; }
    // The product step's search field: no scan is taken while it has the focus.
    void setProductSearchField(QLineEdit* field) { searchField_ = field; }
    void setWeightPrompt(std::shared_ptr<WeightPrompt> prompt) { barcodeEntry_->setWeightPrompt(std::move(prompt)); }

    // Shows `step` and focuses its first field; steps outside 0 to 3 show an empty area.
    void goToStep(int step);
    // A tap on a mark: moves only where the state allows.
    void tapMark(int step);
    // The close button: at once when nothing would be lost, else through the guard's question.
    void requestClose();
    // Red for errors, green otherwise; nothing once the wizard is closed.
    void showNotification(const QString& message, bool isError = false);
    // The same, beside the notice on screen instead of replacing it.
    void showFloatingNotice(const QString& message, bool isError, std::chrono::milliseconds duration);
    // The revision's stored customer, products and payments; run once, queued after the first show.
    void loadRevisionSecondPart();
    bool isClosed() const { return isClosed_; }
    void setLeave(std::function<void()> leave) { options_.leave = std::move(leave); }

public slots:
    // Ends the wizard at once (after a save, or once the guard let it go); runs once.
    void closeWizard();

    bool canHandleBarcodeScan() const override;
    void onBarcodeScanned(const QString& code) override;

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startUp();
    void loadLabelPrinterSettings();
    void afterFirstShow();
    void render();
    void focusFirstField(int step);
    void buildSteps();
    void deliverNotice(const QString& message, bool isError, std::chrono::milliseconds duration, bool replacesShown);

    ProviderContainer& container_;
    Options options_;
    OrderWizardState state_;
    std::unique_ptr<OrderBarcodeEntry> barcodeEntry_;
    ListenerSubscription stateSubscription_;
    OrderWizardStepper* stepper_ = nullptr;
    PosFormGuard* guard_ = nullptr;
    QStackedWidget* body_ = nullptr;
    std::array<QWidget*, kStepCount> slots_{};
    QWidget* emptyStep_ = nullptr;
    QWidget* actionBar_ = nullptr;
    OrderCreationCustomerStep* customerStep_ = nullptr;
    OrderCreationProductStep* productStep_ = nullptr;
    OrderCreationCartStep* cartStep_ = nullptr;
    OrderCreationCheckoutStep* checkoutStep_ = nullptr;
    OrderCreationBottomBar* bottomBar_ = nullptr;
    std::shared_ptr<OrderSubmission> submission_;
    QPointer<QLineEdit> searchField_;
    bool hasShown_ = false;
    bool isClosed_ = false;
    int shownStep_ = -1;
};

// How the orders page and the order details open the wizard.
class OrderCreationDialog {
public:
    static constexpr int kDialogMinWidth = 900;
    static constexpr int kMaxWidth = 920;
    static constexpr int kMaxHeight = 820;
    static constexpr int kInsetX = 32;
    static constexpr int kInsetY = 24;

    OrderCreationDialog() = delete;

    // Opens the wizard over `parent` and ends when it closes: from 900 px of window width a
    // modal dialog that a click outside leaves open, narrower a full-screen page on the router.
    static QCoro::Task<> show(QWidget* parent, ProviderContainer& container, std::optional<OrderEntity> existingOrder,
                              OrderCreationViewOptions options = {});
    static bool opensAsDialog(const QWidget* parent);
    // The dialog within `available`, inset on every side, at most 920 × 820.
    static QSize dialogSize(QSize available);
};

// What the wizard's page route is handed.
struct OrderCreationRoute {
    std::optional<OrderEntity> existingOrder;
    OrderCreationViewOptions options;
};

void registerOrderCreationPage(Router& router, ProviderContainer& container);

}  // namespace korvala

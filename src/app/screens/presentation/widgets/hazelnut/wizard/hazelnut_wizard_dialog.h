#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

class QDialog;
class QFrame;
class QVBoxLayout;

namespace korvala {

class HazelnutWizardChrome;
class HazelnutWizardSubmitOps;
class PosFormGuard;
class ProviderContainer;

struct HazelnutWizardViewOptions {
    // Ids and time of the opening; default the random ids and the system clock. Must outlive
    // the view.
    UuidSource* uuids = nullptr;
    const Clock* clock = nullptr;
    // How the wizard leaves its dialog: `true` once an operation was stored, none when left.
    std::function<void(std::optional<bool>)> finish;
    // The final button's action; none: the wizard's own submission.
    std::function<void(class HazelnutWizardView&)> submit;
};

// The wizard's page: the top bar, a divider, the loading line, the current step's body and the
// bottom bar, inside the guard that holds the way out while typed data would be lost. Built
// from the state at every change. Main thread; the container outlives it.
class HazelnutWizardView final : public QWidget {
    Q_OBJECT
public:
    HazelnutWizardView(ProviderContainer& container, HazelnutWizardOpening opening, HazelnutWizardViewOptions options = {},
                       QWidget* parent = nullptr);
    ~HazelnutWizardView() override;

    HazelnutWizardState& state() { return *state_; }
    ProviderContainer& container() { return container_; }
    HazelnutWizardChrome* chrome() const { return chrome_; }
    PosFormGuard* guard() const { return guard_; }
    QWidget* stepBody() const { return body_; }
    QWidget* loadingLine() const { return loadingLine_; }
    // The refusals Next found last, for the bodies to show under their fields.
    const std::vector<HazelnutFieldError>& fieldErrors() const { return fieldErrors_; }

    // The width that chooses between dialog and full window, and the badge's form.
    void setScreenWidth(int width);
    // The close button and "Vazgeç": at once when nothing would be lost, else the guard asks.
    void requestLeave();
    void goNext();
    // Opens the quick warehouse dialog behind the stock right; the new warehouse is selected.
    void showQuickCreateWarehouse();
    // Ends the wizard with `stored` (after a save: true); runs once.
    void finish(std::optional<bool> stored);
    bool isFinished() const { return isFinished_; }
    // The final button's submission, made at its first press; lives as long as the page.
    HazelnutWizardSubmitOps& submitOps();
    const Clock* clock() const { return options_.clock; }

signals:
    void fieldErrorsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const HazelnutWizardDialogState& state);
    void showBody(const HazelnutWizardDialogState& state);
    void focusBody();
    void stopRendering();

    ProviderContainer& container_;
    HazelnutWizardViewOptions options_;
    std::unique_ptr<HazelnutWizardState> state_;
    ListenerSubscription subscription_;
    HazelnutWizardChrome* chrome_ = nullptr;
    PosFormGuard* guard_ = nullptr;
    QWidget* loadingLine_ = nullptr;
    QVBoxLayout* bodyHolder_ = nullptr;
    QPointer<QWidget> body_;
    std::optional<std::pair<WizardStepKind, HazelnutWizardMode>> shownBody_;
    std::vector<HazelnutFieldError> fieldErrors_;
    std::unique_ptr<HazelnutWizardSubmitOps> submitOps_;
    int screenWidth_ = 1280;
    bool hasShown_ = false;
    bool isFinished_ = false;
};

// The one dialog for every producer operation.
class HazelnutWizardDialog {
public:
    static constexpr int kDialogMinWidth = 900;
    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 800;
    static constexpr int kInsetX = 32;
    static constexpr int kInsetY = 24;

    HazelnutWizardDialog() = delete;

    // Opens over `context`'s window and ends when the wizard closes: true once an operation was
    // stored, none when it was left. From 900 px of width a centred dialog, narrower one that
    // fills the window; a click outside closes neither.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, ProviderContainer& container,
                                                 HazelnutWizardOpening opening = {}, HazelnutWizardViewOptions options = {});
    static bool opensAsDialog(QSize available) { return available.width() >= kDialogMinWidth; }
    // The dialog inset within `available`, at most 900 × 800.
    static QSize dialogSize(QSize available);
};

// The producer's openers; each waits until the wizard closes.
QCoro::Task<> showAddEscrowDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer);
QCoro::Task<> showDirectPurchaseDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer);
QCoro::Task<> showPriceCutDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer,
                                 CustomerHazelnutEscrowEntity escrow);
QCoro::Task<> showBulkPriceCutDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer);
QCoro::Task<> showAddAdvanceDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer);

}  // namespace korvala

#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class ProviderContainer;
class StatusStepper;
struct OrderPaymentInfo;

struct OrderDetailsPageOptions {
    // Shown in a dialog or pushed over the screen: "Kapat" in place of the back arrow.
    bool isModal = false;
    // Default: the system clock. Must outlive the page.
    const Clock* clock = nullptr;
    // Default: the system's handler of the address ("tel:").
    std::function<void(const QUrl&)> openUrl;
    // Runs when the page asks to close; default: the router's pop.
    std::function<void()> close;
};

// One order: the delivery countdown, the status stepper, the customer, payment and date rows,
// the items with their totals, and for a delivered order its refund. The title bar prints,
// revises and deletes it, each behind its right. Built with the order id; everything shown is
// read through providers and follows them. Main thread; the container outlives the page.
class OrderDetailsPage final : public QWidget {
    Q_OBJECT
public:
    using Options = OrderDetailsPageOptions;
    static constexpr int dialogBreakpoint = 900;
    static constexpr int dialogMaxWidth = 960;
    static constexpr int dialogMaxHeight = 860;

    OrderDetailsPage(ProviderContainer& container, QString orderId, Options options = {}, QWidget* parent = nullptr);
    ~OrderDetailsPage() override;

    // Behind the right to see orders: from 900 px a dialog that a click outside closes, else a
    // page pushed full screen. Ends when the details are closed.
    static QCoro::Task<> show(QWidget* context, ProviderContainer& container, QString orderId);
    using QWidget::show;

    const QString& orderId() const { return orderId_; }
    bool isModal() const { return options_.isModal; }
    QLabel* title() const { return title_; }
    StatusStepper* stepper() const { return stepper_; }
    QWidget* body() const { return body_; }
    // Empty while no order is shown.
    std::optional<OrderEntity> shownOrder() const { return order_; }
    void requestClose();
    // Reads the order, its payments and its customer again.
    void render();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The body's style sheet for the theme the page is drawn in; set again when it changes.
    void applyLook();
    QToolButton* makeAction(const QString& name, const QString& icon, const QString& toolTip);
    QWidget* buildInfoCard(const OrderEntity& order, const std::optional<CustomerEntity>& customer);
    // The heading, the lines and the totals.
    QWidget* buildItemsSection(const OrderEntity& order);
    QWidget* buildDeliveredActions(const OrderEntity& order);
    std::optional<CustomerEntity> customerRecord(const OrderEntity& order);
    void watchCustomer(const QString& customerId);
    void queueRender();

    void chooseStep(int index);
    void deliver();
    void confirmCancel();
    void openRefund();
    void openPayment();
    void printReceipt();
    void printLabel();
    void revise();
    void sendWhatsApp(const QString& phone);

    ProviderContainer& container_;
    const QString orderId_;
    Options options_;
    const Clock& clock_;
    std::optional<OrderEntity> order_;
    std::optional<CustomerEntity> customer_;
    QLabel* title_ = nullptr;
    QToolButton* printReceipt_ = nullptr;
    QToolButton* printLabel_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* delete_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    StatusStepper* stepper_ = nullptr;
    QWidget* itemsSection_ = nullptr;
    QString itemsKey_;
    QString watchedCustomerId_;
    ListenerSubscription orderSubscription_;
    ListenerSubscription paymentSubscription_;
    ListenerSubscription lookupSubscription_;
    ListenerSubscription customerSubscription_;
    bool isRenderQueued_ = false;
    std::optional<bool> lookIsDark_;
};

}  // namespace korvala

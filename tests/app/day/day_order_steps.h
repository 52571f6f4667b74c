#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvala {
class CashOutSheet;
class OrderCreationView;
class OrderDetailsPage;
class OrdersPage;
}  // namespace korvala

namespace korvala::testing {

class DayDriver;

// An order's road through the screens of the day: the orders tab's "Yeni sipariş", the wizard's
// four steps, the orders list, the order's page with its stepper and the cash-out at delivery.
// Each step records its failures as gtest failures and grabs what it shows to screens/day/.
class DayOrderSteps {
public:
    explicit DayOrderSteps(DayDriver& app) : app_(app) {}

    // The orders tab, its list loaded.
    OrdersPage* openOrdersTab();
    // The tab's add button; the wizard once its dialog is up.
    OrderCreationView* openNewOrder();
    // The customer step: the name typed in the picker's search, the row taken with Enter.
    bool pickCustomer(OrderCreationView& wizard, const QString& name);
    // The wizard's main button (the bar's right one), reached with Tab and pressed with Enter
    // once it is enabled; the step it led to.
    int pressMain(OrderCreationView& wizard);
    // The product step's grid by keyboard: the tile of `productId` reached with the arrow keys,
    // then Space `taps` times.
    bool tapTile(OrderCreationView& wizard, const QString& productId, int taps);
    // The product step's filter sheet by keyboard: the category's entry and the stock chip taken
    // with Space, the sort moved with the arrow keys to `sortLabel`, Enter applying it.
    bool filterProducts(OrderCreationView& wizard, const QString& category, const QString& sortLabel,
                        const QString& stockLabel);
    // A wedge scanner's code and Enter to the wizard's window, as one burst of keys.
    bool scanIntoWizard(OrderCreationView& wizard, const QString& code);
    // Space on a weighed product's tile, `kilograms` typed in the weight dialog, Enter.
    bool addWeighed(OrderCreationView& wizard, const QString& productId, const QString& kilograms);
    // The cart step's note field, typed.
    bool typeNote(OrderCreationView& wizard, const QString& note);
    // The cart step's discount button, `amount` typed as a fixed discount, Enter.
    bool discountCart(OrderCreationView& wizard, const QString& amount);
    // The cart step's delivery card, the calendar moved `days` on with the arrow keys, Enter; the
    // day the wizard then holds.
    std::optional<QDate> moveDeliveryDay(OrderCreationView& wizard, int days);
    // The payment step's "Karma" tile, `cash` typed as its cash part and the rest put on the
    // account with the debt field's "Kalan tutarı doldur".
    bool splitCashAndAccount(OrderCreationView& wizard, const QString& cash);
    // Esc on the wizard, its leave question confirmed, and the wizard's close.
    bool leaveWizard(OrderCreationView& wizard);
    // A click on "Siparişi Onayla", and the wizard's close.
    bool confirmOrder(OrderCreationView& wizard);

    // The order's card on the orders tab, clicked; its page once it shows the order.
    OrderDetailsPage* openOrder(const QString& orderId);
    // A step of the page's stepper clicked; for the last one, the cash-out sheet it opens.
    bool moveTo(OrderDetailsPage& page, const QString& status);
    CashOutSheet* deliverThroughCashOut(OrderDetailsPage& page);
    // Enter on the sheet (its cash tile has the focus), and the sheet's close.
    bool takeRestInCash(CashOutSheet& sheet);
    // The page's "Kapat".
    bool closeOrder(OrderDetailsPage& page);

private:
    DayDriver& app_;
};

}  // namespace korvala::testing

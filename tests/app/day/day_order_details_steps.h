#pragma once

#include <QString>

namespace korvala {
class OrderDetailsPage;
}  // namespace korvala

namespace korvala::testing {

class DayDriver;
class DayOrderSteps;

// What the shop does on one order's details once they are open: the title bar's print,
// revise and delete, the payment dialog, the refund dialog. Each step records its failures as
// gtest failures and grabs what it shows to screens/day/.
class DayOrderDetailsSteps {
public:
    DayOrderDetailsSteps(DayDriver& app, DayOrderSteps& orders) : app_(app), orders_(orders) {}

    // "Ödeme Al / Borç Kapat", `amount` typed in cash, the info slip left off, the payment's
    // close.
    bool takePayment(OrderDetailsPage& page, const QString& amount);
    // The title bar's receipt button.
    bool printReceipt(OrderDetailsPage& page);
    // "Siparişi Düzenle": the wizard on the order, `taps` more of `productId` on its tile, the
    // receipt left off, "Siparişi Güncelle" and the wizard's close.
    bool revise(OrderDetailsPage& page, const QString& productId, int taps);
    // "İade Al": `kept` presses of the first line's "−" (it starts wholly taken back), the reason typed, the money's way chosen by its
    // value ("cash", "balance"), "İadeyi Onayla" and the dialog's close.
    bool refund(OrderDetailsPage& page, int kept, const QString& reason, const QString& method);
    // The title bar's delete, its question confirmed with "Sil"; true once the page closed.
    bool deleteOrder(OrderDetailsPage& page);

private:
    DayDriver& app_;
    DayOrderSteps& orders_;
};

}  // namespace korvala::testing

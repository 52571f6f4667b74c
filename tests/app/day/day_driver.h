#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/road/road_driver.h"
#include "domain/repositories/customer_entity.h"

class QAbstractItemView;
class QDialog;
class QLineEdit;

namespace korvala {
class EndOfDayPage;
class PosHeader;
}

namespace korvala::testing {

// A product as the shop types it into the product form.
struct DayProduct {
    QString name;
    QString barcode;
    QString price;     // as typed: "87,40"
    QString quantity;  // stock, as typed
    bool isWeighed = false;
};

// A customer as the shop types it into the customer form.
struct DayCustomer {
    QString name;
    QString phone;
};

// The road's driver on the screens of a whole day: each step goes through the shell's tabs and
// the pages' own widgets, and grabs what it shows to <build>/screens/day/.
class DayDriver : public RoadDriver {
public:
    DayDriver();

    QWidget* currentPage() const;
    // Waits until the customer notices a payment sent are with the cloud: a quit ends what is
    // still under way, as the process's end would.
    bool settleNotices();
    // The header's settings button, the hub's "Oturumu Kapat" row, and its question confirmed.
    bool signOut();
    // Clicks the shell's tab and waits for its route.
    QWidget* openTab(int index, const QString& location);

    // From the products tab's new-product button through the form; the first product's
    // category is created in the form's category sheet, the later ones pick it.
    bool addProductThroughForm(const DayProduct& product, const QString& category);
    // On the products page: the label mode, the product's card, the print button.
    bool printShelfLabel(const QString& productName);

    // From the customers tab's add button through the customer form; the new customer's id.
    std::optional<QString> addCustomerThroughForm(const DayCustomer& customer);

    // The header's "Kasa & Raporlar" button; the day's cash page once its figures are in.
    EndOfDayPage* openEndOfDay();
    // Each page pushed over the shell's tab left as the shop leaves it: its own back button where
    // it has one, else Esc.
    bool backToTab();
    // The customer's page, from the customers tab's list.
    QWidget* openCustomer(const QString& name);
    // On the customer's page: "Tahsilat Yap", the amount typed, cash or card, confirmed.
    bool collect(const QString& customerName, const QString& amount, bool isCash);
    // On the customer's page: "Borç Ekle" as an instalment plan of `count` instalments.
    bool addInstalmentPlan(const QString& customerName, const QString& amount, int count);
    // On the customer's page: the first open instalment's "Tahsil Et", in cash, its amount kept.
    bool collectFirstInstalment(const QString& customerName);

    // The counter's customer picker: the customer found by name and taken.
    bool chooseCounterCustomer(const QString& name);
    // F9, `handedOver` typed in the cash dialog, Enter; the change the dialog showed, in kuruş,
    // and its status line, or none when no dialog came.
    struct CashShown {
        std::int64_t changeCents = 0;
        QString status;
    };
    std::optional<CashShown> payCashShowingChange(const QString& handedOver);
    // The visible button whose text starts with `label` (the counter's NAKİT, KART, VADELİ).
    QPushButton* payButton(const QString& label) const;

    // The dialog that is modal now, once it is there.
    template <class D>
    D* awaitDialog(int timeoutMs = 10000) const {
        D* dialog = nullptr;
        const bool isOpen = waitFor([&] { return (dialog = dynamic_cast<D*>(activeModal())) != nullptr; }, timeoutMs);
        EXPECT_TRUE(isOpen) << "no dialog of the kind asked for";
        return dialog;
    }
    // The window and, when one is open, the modal dialog on its own as <name>_dialog.png.
    void shotWithDialog(const QString& name) const;
    // Clicks the row of `view` whose display text holds `text`, and with `isActivated` presses
    // Enter on it too (a list that acts on activation); false when there is none.
    static bool clickRow(QAbstractItemView* view, const QString& text, bool isActivated = false);

private:
    PosHeader* visibleHeader() const;
    static QWidget* activeModal();
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);
};

}  // namespace korvala::testing

/*
 * Drives the order details actions at a test till: printing labels and receipts, building the item
 * lists both are printed from, authorising and committing a card charge, and recording partial
 * payments. Outcomes are mostly read back from outside the actions, in the print_jobs and
 * terminal_payment_intents tables, the ledger rows and the fake printer and terminal. A refusal is
 * expected as an AppError with its exact message, and with nothing queued or recorded. The suite
 * runs once on the legacy database and once on the core one.
 */
#include <gtest/gtest.h>

#include "domain/hardware/hardware_config.h"
#include "domain/printing/printer_device_profile.h"
#include "domain/printing/printing_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "order_till_fixture.h"
#include "platform/errors.h"
#include "providers/hardware_providers.h"
#include "providers/printing_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/list_container_products.h"
#include <QTest>

#include "support/fake_tcp_printer.h"
#include "support/fake_terminal_bridge.h"
#include "support/receipt_printer_route.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class OrderDetailsActionsTest : public OrderTillTest {
protected:
    std::shared_ptr<OrderDetailsActions> actions() { return container().read(orderDetailsActionsProvider); }
    Settings shopSettings() { return container().read(settingsRepositoryProvider)->getSettings(); }
    // Reads the queue table directly instead of asking the actions. Ordering by rowid puts the
    // documents in the order they were queued, so index 0 is the first one and counts can be
    // compared around a call.
    std::vector<Json> queuedDocuments() {
        std::vector<Json> documents;
        for (const auto& row : db().query(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY rowid"))) {
            documents.push_back(parseJson(row.textOr(QStringLiteral("payload_json"))));
        }
        return documents;
    }
    // Changes only the copy handed to the actions; the order stored by the fixture keeps its
    // seeded items.
    static OrderEntity withItems(OrderEntity order, std::vector<Json> items) {
        order.items = std::move(items);
        return order;
    }
};

// Two checks stand in the way of a label. The first wants either a routed label printer or the
// settings flag together with an address; the second, in the queue, wants a route whatever the
// settings say.
TEST_P(OrderDetailsActionsTest, ALabelNeedsALabelPrinterOrOneNamedInTheSettings) {
    const OrderEntity order = seeded(QStringLiteral("l1"), QStringLiteral("ready"), 0);
    struct Case {
        const char* name;
        bool isEnabled;
        const char* ip;
        bool isRouted;
        const char* refusal;  // empty: queued
    };
    // The order of the cases matters: the last one saves a device and a route that stay in the
    // database, so a case placed after it could no longer be refused for want of a route.
    const Case cases[] = {
        {"flag off", false, "10.0.0.9", false, "Lütfen Ayarlar sayfasından bir etiket yazıcısı tanımlayın."},
        {"flag on, nothing named", true, "", false, "Lütfen Ayarlar sayfasından bir etiket yazıcısı tanımlayın."},
        // Past this check the queue itself still wants a route.
        {"flag on with an address", true, "10.0.0.9", false, "orderLabel için yazıcı rotası tanımlanmamış."},
        {"a routed label printer, flag off", false, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isRouted) {
            const auto printers = container().read(printingRepositoryProvider);
            PrinterDeviceProfile device;
            device.id = QStringLiteral("etiket");
            device.name = QStringLiteral("Etiket Yazıcısı");
            device.language = PrinterLanguage::tspl;
            device.transport = PrinterTransportKind::tcp;
            // The port comes from the fake label printer, so the job queued by this case is really
            // sent to it.
            device.transportConfig = Json{{"host", "127.0.0.1"}, {"port", labels_.port()}};
            device.capabilities = Json{{"labelWidthMm", 50}, {"labelHeightMm", 30}};
            device.createdAt = SystemClock::instance().now();
            device.updatedAt = device.createdAt;
            printers->saveDevice(device);
            printers->saveRoute({PrintDocumentKind::orderLabel, device.id, QStringLiteral("order-label-default-v1"),
                                 device.createdAt});
        }
        Settings settings = shopSettings();
        settings.labelPrinterEnabled = c.isEnabled;
        settings.labelPrinterIp = QString::fromLatin1(c.ip);
        // Counted anew for each case, so the check below measures only what this one call added.
        const std::size_t before = queuedDocuments().size();
        const QString refusal = QString::fromUtf8(c.refusal);
        try {
            // A case that should be refused but returns normally fails on the next line, because
            // its refusal text is not empty.
            runTask(actions()->printLabel(settings, std::nullopt, order));
            EXPECT_TRUE(refusal.isEmpty());
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), refusal);
        }
        EXPECT_EQ(queuedDocuments().size(), before + (refusal.isEmpty() ? 1 : 0));
    }
    // The queued label reaches the label printer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !labels_.allReceived().isEmpty(); }, 60'000));
}

// Covers where a printed name comes from when the order's item has a poor one or none, how the
// label and the receipt differ on the same items, and when a customer is left off a receipt.
TEST_P(OrderDetailsActionsTest, ItemsTakeTheirProductsNamesAndTheReceiptNamesNoEmptyCustomer) {
    container().read(productRepositoryProvider)->create(product(QStringLiteral("p2"), QStringLiteral("Kavrulmuş Fındık")));
    // Three kinds of item: p2 carries its own id as its name, "gone" has neither a name nor a
    // product behind it, and p1 has a name under the key "name" instead of "product_name".
    const OrderEntity order = withItems(
        seeded(QStringLiteral("n1"), QStringLiteral("ready"), 40),
        {Json{{"product_id", "p2"}, {"product_name", "p2"}, {"quantity", 1}, {"unit_price", 60.0}},
         Json{{"product_id", "gone"}, {"quantity", 2}, {"unit_price", 20.0}},
         Json{{"product_id", "p1"}, {"name", "Eski Ad"}, {"quantity", 1}, {"unit_price", 0.0}, {"note", "x"}}});
    const auto label = actions()->labelItems(order);
    ASSERT_EQ(label.size(), 3u);
    // The id standing in as a name gives way to the product's real name. The unknown product falls
    // back to its id, and a real name stored on the item is kept.
    EXPECT_EQ(jsonString(label[0], "product_name"), QStringLiteral("Kavrulmuş Fındık"));
    EXPECT_EQ(jsonString(label[1], "product_name"), QStringLiteral("gone"));
    EXPECT_EQ(jsonString(label[2], "product_name"), QStringLiteral("Eski Ad"));
    EXPECT_EQ(jsonString(label[2], "note"), QStringLiteral("x"));
    const auto receipt = actions()->receiptItems(order);
    // The same nameless item prints a general word on the receipt where the label shows the id, so
    // the two lists cannot share one fallback.
    EXPECT_EQ(jsonString(receipt[1], "product_name"), QStringLiteral("Ürün"));
    EXPECT_EQ(jsonString(receipt[0], "barcode"), QStringLiteral("p2"));
    EXPECT_FALSE(receipt[2].contains("note"));
    // The order was seeded with 40 lira paid, which is 4000 in cents.
    EXPECT_EQ(actions()->paidForLabel(order), MoneyCents(4000));

    // A customer record without an id reaches the queue as none: the receipt is anonymous.
    CustomerEntity nobody;
    nobody.name = QStringLiteral("Kimsesiz");
    runTask(actions()->printReceipt(shopSettings(), nobody, order));
    // Same customer, same order: the id is the only difference between the two receipts.
    nobody.id = QStringLiteral("c1");
    runTask(actions()->printReceipt(shopSettings(), nobody, order));
    const auto documents = queuedDocuments();
    // Exactly two also shows that building the label and receipt lists above queued nothing.
    ASSERT_EQ(documents.size(), 2u);
    // The name is plain ASCII, so a byte search in the dumped JSON finds it wherever it is stored.
    EXPECT_EQ(documents[0].dump().find("Kimsesiz"), std::string::npos);
    EXPECT_NE(documents[1].dump().find("Kimsesiz"), std::string::npos);
}

// The card steps come in a fixed order: authorising charges the terminal under an idempotency key,
// then committing ties that stored intent to the order. The ledger is written by a separate call.
TEST_P(OrderDetailsActionsTest, AuthoriseThenCommitOnTheTerminalAndAPaymentPastTheTotalIsRefused) {
    seeded(QStringLiteral("c1o"), QStringLiteral("ready"), 0);
    const AuthorizedCardPayment payment =
        runTask(actions()->authorizeCardPayment(QStringLiteral("order-payment-c1o-0.00"), MoneyCents(2500)));
    // The fake terminal counts charges by key, so this proves the key given to the action is the
    // one that reached the terminal.
    EXPECT_EQ(bridge_.chargeCount(QStringLiteral("order-payment-c1o-0.00")), 1);
    actions()->commitCardPayment(payment, QStringLiteral("c1o"));
    const auto intent = db().queryOne(QStringLiteral(
        "SELECT state, context_id FROM terminal_payment_intents WHERE idempotency_key = 'order-payment-c1o-0.00'"));
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->textOr(QStringLiteral("state")), QStringLiteral("committed"));
    EXPECT_EQ(intent->textOr(QStringLiteral("context_id")), QStringLiteral("c1o"));

    try {
        // The last three amounts are the payment, what is already paid and the total. 30.00 on top
        // of 80.00 makes 110.00 against 100.00, so only 20.00 could still be taken.
        actions()->recordPartialPayment(QStringLiteral("c1"), QStringLiteral("cash"), QStringLiteral("c1o"), std::nullopt,
                                        MoneyCents(3000), MoneyCents(8000), MoneyCents(10000));
        ADD_FAILURE() << "accepted";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Ödeme satışın kalan tutarını aşamaz."));
    }
    // Zero rows covers two things: the refused payment left nothing behind, and the earlier commit
    // did not write a payment row by itself.
    EXPECT_EQ(ledgerRows(QStringLiteral("c1o"), QStringLiteral("payment")), 0);
    // With 0.00 given as already paid, 25.00 fits in the total and leaves one row.
    actions()->recordPartialPayment(QStringLiteral("c1"), QStringLiteral("card"), QStringLiteral("c1o"), std::nullopt,
                                    MoneyCents(2500), MoneyCents(0), MoneyCents(10000));
    EXPECT_EQ(ledgerRows(QStringLiteral("c1o"), QStringLiteral("payment")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderDetailsActionsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

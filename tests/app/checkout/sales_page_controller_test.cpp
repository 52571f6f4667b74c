/*
 * Drives the counter's checkout from a rung-up cart through pay() to the recorded sale, its
 * payment rows or metadata, the terminal journal and the receipt. pay() returns a log in which
 * flow states, bridge requests, cashier questions, receipts and banners stand in the order they
 * happened, so many checks compare that order. The cart's idempotency key ties cart, journal entry
 * and sale together; the failure tests follow it to show that a retry neither charges nor records
 * twice. Later tests use the real print queue with a fake printer, whose work may end after pay()
 * returns and has to be waited for.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTest>
#include <cmath>
#include <map>

#include "app/checkout/sales_page_fixture.h"

#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"

// Readable failures for texts and logs.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// gtest finds PrintTo through the namespace of the argument's type, and the Qt types live in the
// global one, so both overloads must stay outside korvala::testing. The leading line break puts
// the first log entry on a line of its own.
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '\n' << list.join(QLatin1Char('\n')).toStdString();
}

namespace korvala::testing {
namespace {

QString lines(const QStringList& list) { return list.join(QLatin1Char('\n')); }

TEST_P(SalesPageControllerTest, CashForTheTotalAndWithChange) {
    struct Case {
        double paid;
        QString breakdown;
    };
    const std::vector<Case> cases{{87.40, QStringLiteral("-")},
                                  {100.0, QStringLiteral(R"({"cash_tendered":100.0,"change":12.6})")}};
    withoutTerminal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        cartOfOneTea(QStringLiteral("cash"), c.paid);
        const QStringList log = pay();
        // The entry reads "receipt Genel Müşteri 1 line <breakdown> cart 0", so the breakdown is
        // word 5 counted from 0; this works because its JSON text contains no spaces. value(4)
        // gives an empty text if the log is shorter, and the size is asserted before log[4] is
        // indexed.
        const QString breakdown = log.value(4).section(QLatin1Char(' '), 5, 5);
        EXPECT_EQ(lines(log.mid(0, 4)), lines({QStringLiteral("flow processing"), QStringLiteral("flow completed"),
                                               QStringLiteral("banner Satış kaydedildi (₺87,40)"),
                                               QStringLiteral("flow idle")}));
        ASSERT_EQ(log.size(), 6);
        EXPECT_TRUE(log[4].startsWith(QStringLiteral("receipt Genel Müşteri 1 line "))) << log[4].toStdString();
        EXPECT_TRUE(log[4].endsWith(QStringLiteral(" cart 0")));  // printed after the cart is gone
        EXPECT_EQ(log[5], QStringLiteral("banner Yazdırma işlemi sıraya eklendi."));
        // As text: the change is whole kuruş, not 100 - 87.40 as a double holds it.
        EXPECT_EQ(breakdown, c.breakdown);
        if (isCore()) continue;
        const Json metadata = lastSaleMetadata();
        if (c.paid > 87.40) {
            // Only cash above the total leaves metadata on the legacy engine: 100.00 for 87.40
            // keeps the tendered amount and 12.6 change, while the exact amount keeps none.
            EXPECT_EQ(dumpJson(metadata), c.breakdown);
        } else {
            EXPECT_TRUE(metadata.is_null()) << metadata.dump();
        }
    }
    EXPECT_EQ(recordedSales(), 2);
    // The tendered amount is not a payment: only the total is taken in cash.
    if (isCore()) {
        EXPECT_EQ(corePayments(), (QStringList{QStringLiteral("cash 8740"), QStringLiteral("cash 8740")}));
    }
}

TEST_P(SalesPageControllerTest, CardApprovedAtTheTerminalIsRecordedAndCommitted) {
    withTerminal();
    bridge_.queueSale(BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "4242"}, {"transactionId", "T-1"}}));
    cartOfOneTea(QStringLiteral("card"), 87.40);
    const QStringList log = pay();
    // A journal entry reads "state key", so this takes the key from the only entry. The checks
    // below look for the same key in the bridge request and under the recorded sale, which shows
    // that one key runs through the whole payment.
    const QString key = journalStates().value(0).section(QLatin1Char(' '), 1);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(lines(log.mid(0, 5)),
              lines({QStringLiteral("flow processing"), QStringLiteral("bridge sale key=") + key,
                     QStringLiteral("flow completed"), QStringLiteral("banner Satış kaydedildi (₺87,40)"),
                     QStringLiteral("flow idle")}));
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
    if (isCore()) {
        EXPECT_EQ(corePayments(), QStringList{QStringLiteral("creditCard 8740")});
    } else {
        EXPECT_EQ(jsonString(lastSaleMetadata(), "terminal_authorization_code"), QStringLiteral("4242"));
    }
    EXPECT_EQ(salesUnder(key), 1);
}

TEST_P(SalesPageControllerTest, ADeclinedCardRecordsNothing) {
    withTerminal();
    bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
    cartOfOneTea(QStringLiteral("card"), 87.40);
    const QStringList log = pay();
    ASSERT_EQ(log.size(), 4) << lines(log).toStdString();
    EXPECT_EQ(log[0], QStringLiteral("flow processing"));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("bridge sale key=")));
    EXPECT_EQ(log[2], QStringLiteral("banner Kart ödemesi tamamlanamadı. Lütfen POS bağlantısını kontrol edin."));
    EXPECT_EQ(log[3], QStringLiteral("flow failed"));
    EXPECT_EQ(recordedSales(), 0);
    // A declined card must release both submitting flags and keep the cart; otherwise the cashier
    // could not try again with the same goods.
    EXPECT_FALSE(flow().state().isSubmitting);
    EXPECT_FALSE(page().isSubmitting());
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
}

// The engine refuses after the terminal approved: the approval is marked unreconciled once and
// the cart keeps its key, so the retry neither charges again nor records a second sale.
TEST_P(SalesPageControllerTest, AnApprovedCardThatTheEngineRefusesIsRetriedUnderTheSameKey) {
    withTerminal();
    cartOfOneTea(QStringLiteral("card"), 87.40);
    // No reply is queued, so the fake bridge answers with its default approval. The engine's
    // writes are broken only after the cart is built and before pay(), so the failure falls
    // between the approval and the recording of the sale.
    breakSaleWrites();
    const QStringList failed = pay();
    const QString key = flow().state().idempotencyKey;
    ASSERT_FALSE(key.isEmpty());
    ASSERT_EQ(failed.size(), 4) << lines(failed).toStdString();
    EXPECT_EQ(failed[1], QStringLiteral("bridge sale key=") + key);
    EXPECT_EQ(failed[2], QStringLiteral("flow failed"));
    EXPECT_TRUE(failed[3].startsWith(QStringLiteral("banner Satış tamamlanırken hata oluştu: "))) << failed[3].toStdString();
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("unreconciled ") + key});
    EXPECT_EQ(recordedSales(), 0);
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);

    mendSaleWrites();
    const QStringList retried = pay();
    // The count covers both attempts: the one request came from the failed payment, and the retry
    // went straight to recording under the approval already in the journal.
    EXPECT_EQ(bridge_.requestCount("sale"), 1) << lines(retried).toStdString();
    EXPECT_FALSE(retried.join(QLatin1Char('|')).contains(QStringLiteral("bridge")));
    EXPECT_TRUE(retried.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)")));
    EXPECT_EQ(salesUnder(key), 1);
    EXPECT_EQ(recordedSales(), 1);
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
}

// The terminal's answer is lost and the cashier pays again with the same cart: the customer is
// charged once and the sale recorded once, as the cashier settles the lost outcome.
TEST_P(SalesPageControllerTest, ACardWhoseAnswerWasLostIsChargedOnceAndSoldOnce) {
    struct Case {
        const char* name;
        BridgeReply lost;
        // The cashier's answer to the question.
        bool cashierSays;
    };
    // The two replies look alike to the counter, since neither can be read as an answer, but
    // differ at the terminal: lostApproval() charges the card and spoils the reply, while raw({})
    // ends the connection without a charge. The cashier's answer matches what the terminal did in
    // both cases, and that decides whether a second request is allowed.
    const std::vector<Case> cases{
        {"garbage, the cashier says Evet", BridgeReply::lostApproval("\x15\x15garbage\n"), true},
        {"connection closed before the charge, the cashier says Hayır", BridgeReply::raw({}), false},
    };
    withTerminal();
    const QString question = QStringLiteral("question Kart ödemesi POS cihazında onaylandı mı?");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        page().setCashierQuestion(std::make_shared<AnsweringQuestion>(item.cashierSays, log_));
        cartOfOneTea(QStringLiteral("card"), 87.40);
        // Both cases write to the same database and bridge, so the checks compare against the
        // counts taken before the case.
        const std::int64_t salesBefore = recordedSales();
        const int requestsBefore = bridge_.requestCount("sale");
        bridge_.queueSale(item.lost);
        const QStringList failed = pay();
        const QString firstKey = flow().state().idempotencyKey;
        EXPECT_TRUE(failed.contains(QStringLiteral("banner Kart ödemesi tamamlanamadı. Lütfen POS bağlantısını kontrol edin.")))
            << lines(failed).toStdString();
        // An unreadable answer is neither approval nor refusal. The journal keeps it as unknown
        // under the cart's key, and this entry makes the next pay() ask the cashier instead of
        // charging again.
        EXPECT_EQ(journalStates().last(), QStringLiteral("unknown ") + firstKey);

        const QStringList paid = pay();
        EXPECT_TRUE(paid.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)"))) << lines(paid).toStdString();
        EXPECT_TRUE(paid.contains(question)) << lines(paid).toStdString();
        EXPECT_EQ(recordedSales(), salesBefore + 1);
        EXPECT_EQ(flow().state().cartQuantities.size(), 0u);
        const int charges = bridge_.chargeCount(firstKey);
        if (!item.cashierSays) {
            // Not charged: a fresh key charges once and records the sale under it.
            const QString secondKey = journalStates().last().section(QLatin1Char(' '), 1);
            ASSERT_NE(secondKey, firstKey);
            EXPECT_EQ(charges, 0);
            EXPECT_EQ(bridge_.chargeCount(secondKey), 1);
            EXPECT_EQ(bridge_.requestCount("sale") - requestsBefore, 2);
            EXPECT_EQ(journalStates().mid(journalStates().size() - 2),
                      (QStringList{QStringLiteral("not_charged ") + firstKey, QStringLiteral("committed ") + secondKey}));
            EXPECT_EQ(salesUnder(firstKey), 0);
            EXPECT_EQ(salesUnder(secondKey), 1);
            continue;
        }
        EXPECT_EQ(charges, 1);
        // After "Evet" the sale is recorded on the cashier's word under the first key; a second
        // request here would mean the customer was asked to pay twice.
        EXPECT_EQ(bridge_.requestCount("sale") - requestsBefore, 1);
        EXPECT_EQ(journalStates().last(), QStringLiteral("committed ") + firstKey);
        EXPECT_EQ(salesUnder(firstKey), 1);
        if (!isCore()) {
            EXPECT_EQ(jsonString(lastSaleMetadata(), "terminal_note"),
                      QStringLiteral("POS yanıtı alınamadı; kasiyer işlemin POS cihazında onaylandığını bildirdi."));
        }
    }
    if (isCore()) {
        EXPECT_EQ(corePayments().size(), qsizetype(cases.size()));
    }
}

// With no one to ask, an unknown outcome is refused: nothing is charged or recorded.
TEST_P(SalesPageControllerTest, AnUnknownCardOutcomeWithoutTheCashiersWordRecordsNothing) {
    withTerminal();
    cartOfOneTea(QStringLiteral("card"), 87.40);
    // The terminal charged the card, but nothing readable came back. The first pay() leaves an
    // unknown journal entry; its log is not needed. The second finds that entry and, with no
    // cashier question set, stops before the terminal, so the request count stays at 1.
    bridge_.queueSale(BridgeReply::lostApproval({}));
    pay();
    const QStringList again = pay();
    EXPECT_TRUE(again.contains(QStringLiteral("banner Önceki kart işleminin sonucu POS cihazından alınamadı; kart tekrar "
                                              "çekilmedi. POS fişini kontrol edin.")))
        << lines(again).toStdString();
    EXPECT_EQ(bridge_.requestCount("sale"), 1);
    EXPECT_EQ(recordedSales(), 0);
    EXPECT_EQ(flow().state().status, SalesFlowStatus::failed);
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
}

TEST_P(SalesPageControllerTest, DebtOrAMixedRemainderWithoutCustomerIsRefusedUntouched) {
    struct Case {
        QString method;
        double paid;
        QString banner;
    };
    const std::vector<Case> cases{
        {QStringLiteral("debt"), 0.0, QStringLiteral("banner Vadeli satış için müşteri seçilmesi zorunludur!")},
        {QStringLiteral("karma"), 50.0,
         QStringLiteral("banner Kalan borç tutarı (Vadeli) için müşteri seçilmesi zorunludur!")},
    };
    withoutTerminal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        // The mixed case pays 50.00 of 87.40, which leaves 37.40 on account and so needs a
        // customer just as a full debt sale does.
        cartOfOneTea(c.method, c.paid);
        const SalesFlowStatus before = flow().state().status;
        // The banner is the whole log: the refusal comes before "flow processing", so status,
        // payment method and cart stay as they were.
        EXPECT_EQ(pay(), QStringList{c.banner});
        EXPECT_EQ(flow().state().status, before);
        EXPECT_EQ(flow().state().paymentMethod, c.method);
        flow().clearCart();
    }
    EXPECT_EQ(recordedSales(), 0);
}

TEST_P(SalesPageControllerTest, TheGuardRefusesWithoutRightOrUnderTheLock) {
    withoutTerminal();
    cartOfOneTea(QStringLiteral("cash"), 87.40);
    user_->permissions.clear();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Yetki Hatası: Satış tamamlama için satış oluşturma yetkisi gereklidir.")});
    user_->role = UserRole::owner;  // the owner needs no listed right
    // The role was changed in the shared user object, so the provider is invalidated to have the
    // current user read again. With the right restored, the next refusal can only come from the
    // lock.
    container().invalidate(currentUserProvider);
    holdMaintenanceLock();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Sistem Bakım Modunda: Satış tamamlama geçici olarak durduruldu.")});
    releaseMaintenanceLock();
    // With the right given and the lock released, an empty cart is what remains to be refused. The
    // log is cleared first so that only the banner of this attempt is compared.
    flow().clearCart();
    log_.clear();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Lütfen sepete ürün ekleyin.")});
    EXPECT_EQ(recordedSales(), 0);
}

// Closing the page while the engine records the sale: the journal and the flow still settle,
// only the banners stay away.
TEST_P(SalesPageControllerTest, APageClosedDuringTheSaleStillSettlesJournalAndFlow) {
    withTerminal();
    cartOfOneTea(QStringLiteral("card"), 87.40);
    sales().list();
    // The sales list goes into loading while the sale is being recorded, and the listener uses
    // that moment to close the page. Testing isPageShown() makes it act once, although loading may
    // be reported again. The subscription is cancelled right after pay(), so later list changes do
    // not reach it.
    auto closing = sales().addListener(
        [this](const SalesListValue& value) {
            if (value.isLoading() && page().isPageShown()) {
                page().setPageShown(false);
                log_.append(QStringLiteral("page closed"));
            }
        },
        false);
    const QStringList log = pay();
    closing.cancel();
    const QString key = journalStates().value(0).section(QLatin1Char(' '), 1);
    // "page closed" must stand between the bridge request and "flow completed"; in another place
    // the test would not have closed the page during the recording.
    EXPECT_EQ(lines(log.mid(0, 5)),
              lines({QStringLiteral("flow processing"), QStringLiteral("bridge sale key=") + key,
                     QStringLiteral("page closed"), QStringLiteral("flow completed"), QStringLiteral("flow idle")}));
    EXPECT_FALSE(lines(log).contains(QStringLiteral("banner")));
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
    EXPECT_EQ(recordedSales(), 1);
}

TEST_P(SalesPageControllerTest, ACardWithoutTerminalNeedsTheCashiersWord) {
    withoutTerminal();
    {
        page(false);
        cartOfOneTea(QStringLiteral("card"), 87.40);
        // This cashier answers no, so the whole log is processing, question, failed. No sale,
        // payment or ledger posting may follow, and the journal stays empty because no terminal
        // took part.
        EXPECT_EQ(lines(pay()), lines({QStringLiteral("flow processing"),
                                      QStringLiteral("question Kart ödemesi harici POS cihazında onaylandı mı?"),
                                      QStringLiteral("flow failed")}));
        EXPECT_EQ(recordedSales(), 0);
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 0);
        if (isCore()) {
            EXPECT_TRUE(corePayments().isEmpty());
        }
        EXPECT_TRUE(journalStates().isEmpty());
    }
    // The cashier's answer belongs to the page, so the page is built again with one who says yes.
    // The flow and its cart outlive the page, which is why pay() below needs no new cart. The old
    // flow listener is cancelled before its page goes.
    flowListener_.cancel();
    page_.reset();
    page(true);
    const QStringList log = pay();
    EXPECT_EQ(log.value(0), QStringLiteral("flow processing"));
    EXPECT_EQ(log.value(1), QStringLiteral("question Kart ödemesi harici POS cihazında onaylandı mı?"));
    EXPECT_EQ(recordedSales(), 1);
    if (isCore()) {
        EXPECT_EQ(corePayments(), QStringList{QStringLiteral("creditCard 8740")});
    } else {
        const Json metadata = lastSaleMetadata();
        EXPECT_EQ(jsonString(metadata, "card_entry_mode"), QStringLiteral("manual"));
        EXPECT_EQ(jsonString(metadata, "entry_context"), QStringLiteral("sale_checkout"));
    }
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
}

// A mixed payment asks the terminal for its card part only and keeps the approval beside the
// breakdown.
TEST_P(SalesPageControllerTest, AMixedPaymentChargesOnlyItsCardPart) {
    withTerminal();
    cartOfOneTea(QStringLiteral("karma"), 0);
    // The order is card, cash handed over, debt. Of 87.40, the card takes 30.00 and leaves 57.40,
    // so 60.00 in cash gives 2.60 change.
    flow().setMixedPayment(tl(30), tl(60), tl(0));
    log_.clear();
    const QStringList log = pay();
    EXPECT_TRUE(log.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)"))) << lines(log).toStdString();
    ASSERT_EQ(bridge_.requestCount("sale"), 1);
    const QByteArray* saleRequest = nullptr;
    for (const QByteArray& request : bridge_.requests()) {
        if (request.contains("\"sale\"")) saleRequest = &request;
    }
    ASSERT_NE(saleRequest, nullptr);
    // The terminal is asked in kuruş and for the card part alone: 3000, not the cart's 8740.
    EXPECT_EQ(parseJson(*saleRequest)["amountMinor"].get<std::int64_t>(), 3000);
    if (isCore()) {
        // Cash is recorded as the 5740 that was due, not the 6000 handed over, so the two rows add
        // up to 8740. The core engine's check ends here, since the metadata below belongs to the
        // legacy one.
        EXPECT_EQ(corePayments(), (QStringList{QStringLiteral("cash 5740"), QStringLiteral("creditCard 3000")}));
        return;
    }
    const Json metadata = lastSaleMetadata();
    EXPECT_FALSE(jsonString(metadata, "terminal_journal_id").isEmpty()) << metadata.dump();
    EXPECT_DOUBLE_EQ(metadata["payment_breakdown"]["card"].get<double>(), 30.0);
    EXPECT_NEAR(metadata["payment_breakdown"]["cash_applied"].get<double>(), 57.4, 1e-9);
    EXPECT_NEAR(metadata["payment_breakdown"]["change"].get<double>(), 2.6, 1e-9);
}

// The sale receipt through the real queue reaches the routed printer after the cart is gone; the
// job keeps the tendered cash and the change beside the printed lines.
TEST_P(SalesPageControllerTest, TheSaleReceiptReachesTheRoutedPrinter) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    teaForCashThroughTheQueueTo(printer);
    QStringList log = pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log_.contains(QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")); }, 60'000))
        << lines(log + log_).toStdString();
    // The queue's banner can arrive after pay() has returned its log. The late entries are
    // appended, and log_ is left empty, so the comparison below covers the sale from start to end.
    log += std::exchange(log_, {});
    EXPECT_EQ(lines(log), lines({QStringLiteral("flow processing"), QStringLiteral("flow completed"),
                                 QStringLiteral("banner Satış kaydedildi (₺87,40)"), QStringLiteral("flow idle"),
                                 QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")}));
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    const QByteArray printed = printer.allReceived();
    // The printer's character set has no Turkish letters: "Çay" prints as "Cay".
    EXPECT_TRUE(printed.contains("Cay                        1   87.40       87.40")) << printed.toStdString();
    // The paid row shows the 87.40 applied to the sale; the 100.00 tendered and the change are
    // checked in the job's document below.
    EXPECT_TRUE(printed.contains("Odenen (Nakit):                         87.40 TL")) << printed.toStdString();

    const Json document = lastReceiptDocument();
    EXPECT_EQ(jsonString(document, "customerName"), QStringLiteral("Genel Müşteri"));
    EXPECT_DOUBLE_EQ(document["paymentBreakdown"]["cash_tendered"].get<double>(), 100.0);
    EXPECT_NEAR(document["paymentBreakdown"]["change"].get<double>(), 12.6, 1e-9);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state = 'delivered'")), 1);
}

// The counter's copy count (what its spinner saves) reaches the job and the printer, and the
// paid cash sale opens the drawer; its reprint from the sale's page prints once, without the
// drawer. Both name the signed-in cashier, not the user id the sale keeps.
TEST_P(SalesPageControllerTest, ThePaidSalePrintsTheCountersCopiesAndOnlyItOpensTheDrawer) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    teaForCashThroughTheQueueTo(printer);
    const std::shared_ptr<SettingsNotifier> settings = container().read(settingsNotifierProvider.notifier);
    ASSERT_TRUE(settings->state().value());
    Settings counter = *settings->state().value();
    counter.printCopies = 3;
    ASSERT_TRUE(runTask(settings->updateSettings(counter)));
    QStringList log = pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (log + log_).contains(QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")); }, 60'000))
        << lines(log + log_).toStdString();
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    EXPECT_EQ(countOf(QStringLiteral("SELECT copies FROM print_jobs")), 3);
    // Three copies of one receipt, and the drawer opens once, with the first.
    const QByteArray paid = printer.received(0);
    // The length is given because the sequence contains a zero byte, at which a plain C string
    // would end.
    const QByteArray pulse("\x1b\x70\x00\x19\xfa", 5);
    EXPECT_EQ(paid.count(pulse), 1);
    const QByteArray quiet = QByteArray(paid).replace(pulse, QByteArray());
    // Without the one drawer pulse, the bytes must split into three equal parts, and the
    // comparison below shows that the parts are the same receipt. Were the pulse left in, the
    // first part would be longer and the split would miss the copies' borders.
    ASSERT_EQ(quiet.size() % 3, 0);
    const QByteArray copy = quiet.left(quiet.size() / 3);
    EXPECT_EQ(quiet, copy + copy + copy);
    // With copies of n bytes and a pulse of 5, paid holds 3n + 5 bytes, and a third of that,
    // rounded down, plus 5 is n + 6. A pulse found within that stretch came with the first copy.
    EXPECT_TRUE(paid.left(paid.size() / 3 + pulse.size()).contains(pulse));
    // Only the first two bytes of the pulse, so that a drawer command with other parameters would
    // be noticed in the reprint too.
    const QByteArray drawerPulse("\x1b\x70", 2);
    EXPECT_TRUE(escPosText(copy).contains(QStringLiteral("Kas.: Ayse Kasa"))) << escPosText(copy).toStdString();

    const QString saleId = engineDb().queryText(QStringLiteral("SELECT id FROM sales")).value_or(QString());
    const std::optional<SaleEntity> sale = sales().findSaleById(saleId);
    ASSERT_TRUE(sale.has_value());
    runTask(sales().queueSaleReceipt(*sale, {}, std::nullopt, counter, std::nullopt, true));
    ASSERT_TRUE(printer.waitForClosed(1, 60'000));
    const QByteArray reprint = printer.received(1);
    EXPECT_FALSE(reprint.contains(drawerPulse));
    // ESC @ initialises the printer at the start of a copy. Finding it once means one copy was
    // printed, although the settings passed in still ask for three.
    EXPECT_EQ(reprint.count(QByteArray("\x1b@", 2)), 1);
    EXPECT_TRUE(escPosText(reprint).contains(QStringLiteral("Kas.: Ayse Kasa"))) << escPosText(reprint).toStdString();
    // The queue records the delivery after the printer has the bytes; it ends before the files go.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state = 'delivered'")) == 2; }, 60'000));
    // The runtime works in the background, so it is stopped and its current work awaited before
    // the fixture removes the files it uses.
    const std::shared_ptr<PrintingRuntime> runtime = container().read(printingRuntimeProvider);
    runtime->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !runtime->snapshot().isProcessing; }, 60'000));
}

// Settings the engine cannot read (a core record with its numbers as texts, as an earlier
// cut-over wrote it): the counter says so on opening, and a sale is still recorded and cleared,
// with the cashier told that no receipt follows. Once the record reads again, receipts follow.
TEST_P(SalesPageControllerTest, WithUnreadableSettingsTheSaleStandsAndTheCashierIsToldNoReceiptFollows) {
    if (isCore()) {
        // The port is a JSON text here, where the settings expect a whole number. The legacy
        // branch gets the same effect by writing 'abc' into the column, which SQLite accepts, and
        // then counts the row, because an UPDATE that matched nothing would leave readable
        // settings and test nothing.
        coreDb().execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) "
                                        "VALUES ('business_settings', '{\"business_name\":\"Şahin\",\"printer_port\":\"9100\"}', 0)"));
    } else {
        db().execute(QStringLiteral("UPDATE settings SET printer_port = 'abc'"));
        ASSERT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM settings WHERE printer_port = 'abc'")), 1);
    }
    withoutTerminal();
    page();
    // Opening the page alone must bring the warning. Taking the entries out of log_ leaves it
    // empty for the sale that follows.
    EXPECT_EQ(std::exchange(log_, {}),
              QStringList{QStringLiteral("banner Fiş yazdırılamıyor. Ayarlar okunamadı: \"printer_port\" alanı tam sayı olmalı.")});

    cartOfOneTea(QStringLiteral("cash"), 87.40);
    // The whole log is compared: the sale completes as usual and the cart is cleared, and only
    // then does a banner say that no receipt follows. There is no "receipt" entry.
    EXPECT_EQ(lines(pay()), lines({QStringLiteral("flow processing"), QStringLiteral("flow completed"),
                                   QStringLiteral("banner Satış kaydedildi (₺87,40)"), QStringLiteral("flow idle"),
                                   QStringLiteral("banner Satış kaydedildi ancak fiş yazdırılamadı: ayarlar okunamadı.")}));
    EXPECT_EQ(recordedSales(), 1);
    EXPECT_TRUE(flow().state().cartQuantities.empty());

    if (isCore()) {
        // The record is repaired while the page stays open, so the next sale shows that the
        // settings are read again and not remembered as unreadable.
        coreDb().execute(QStringLiteral("UPDATE app_settings SET value = '{\"printer_port\":9100}' WHERE key = 'business_settings'"));
    } else {
        db().execute(QStringLiteral("UPDATE settings SET printer_port = 9100"));
    }
    cartOfOneTea(QStringLiteral("cash"), 87.40);
    const QStringList log = pay();
    ASSERT_EQ(log.size(), 6) << lines(log).toStdString();
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("receipt Genel Müşteri 1 line "))) << log[4].toStdString();
    EXPECT_EQ(log[5], QStringLiteral("banner Yazdırma işlemi sıraya eklendi."));
    EXPECT_EQ(recordedSales(), 2);
}

// The program is killed after the sale commits and before the emptied cart is saved: the paid
// cart comes back and paying again replays the sale. One sale, one receipt job, one copy at the
// printer; the cashier's reprint still prints.
TEST_P(SalesPageControllerTest, APaidCartBackAfterAKillPrintsItsReceiptOnce) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    teaForCashThroughTheQueueTo(printer);
    // What the disk holds while the sale commits: the cart being paid, with its key.
    QByteArray cartOnDisk;
    // The listener copies the preferences file at the first completed state, when the sale is
    // recorded but the file still holds the paid cart. The emptiness test keeps that first copy
    // from being replaced by a later one. If the file cannot be read, the copy stays empty and the
    // assertion further down ends the test.
    ListenerSubscription watch = flow().addListener(
        [&](const SalesFlowState& state) {
            if (state.status != SalesFlowStatus::completed || !cartOnDisk.isEmpty()) return;
            QFile saved(preferencesPath());
            if (saved.open(QIODevice::ReadOnly)) cartOnDisk = saved.readAll();
        },
        false);
    QStringList log = pay();
    watch.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (log + log_).contains(QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")); }, 60'000))
        << lines(log + log_).toStdString();
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    ASSERT_FALSE(cartOnDisk.isEmpty());
    // The text after the key's name begins with the quote that closes the name, then the colon,
    // then the quoted value. Split at the quotes, part 2 counted from 0 is the value itself.
    const QString key = QString::fromUtf8(cartOnDisk).section(QStringLiteral("korvala_cart_idempotency_key"), 1).section('"', 2, 2);
    ASSERT_FALSE(key.isEmpty()) << cartOnDisk.toStdString();
    EXPECT_EQ(salesUnder(key), 1);

    // The kill is staged in this order: the page goes first, then the old cart is put back on the
    // disk, then the application restarts from it. Written any earlier, the file could be
    // overwritten by the page that is still alive.
    flowListener_.cancel();
    page_.reset();
    {
        // The block closes the file, and with it writes out the buffered bytes, before the restart
        // reads it.
        QFile saved(preferencesPath());
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write(cartOnDisk);
    }
    restartWithoutFlush();
    page();
    ASSERT_EQ(flow().state().cartQuantities.size(), 1u);
    ASSERT_EQ(flow().state().idempotencyKey, key);
    log_.clear();
    log = pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (log + log_).contains(QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")); }, 60'000))
        << lines(log + log_).toStdString();
    // The replay looks to the cashier like any other sale, with the same banners. The difference
    // shows only in the counts below: still one sale under the key, one receipt job and one
    // connection at the printer.
    EXPECT_TRUE(log.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)"))) << lines(log).toStdString();
    EXPECT_EQ(recordedSales(), 1);
    EXPECT_EQ(salesUnder(key), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE kind = 'receipt'")), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state <> 'delivered'")), 0);
    EXPECT_EQ(printer.connectionCount(), 1);

    const QString saleId = engineDb().queryText(QStringLiteral("SELECT id FROM sales")).value_or(QString());
    const std::optional<SaleEntity> sale = sales().findSaleById(saleId);
    ASSERT_TRUE(sale.has_value());
    // A reprint is asked for on purpose, so it must not be held back as a duplicate: it adds a
    // second job and a second connection.
    runTask(sales().queueSaleReceipt(*sale, {}, std::nullopt, Settings{}, std::nullopt, true));
    ASSERT_TRUE(printer.waitForClosed(1, 60'000));
    EXPECT_EQ(printer.connectionCount(), 2);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE kind = 'receipt'")), 2);
}

// A receipt for a recorded sale: refused while no print queue is wired, else queued with the
// customer read from the engine's own file.
TEST_P(SalesPageControllerTest, QueueSaleReceiptNeedsAQueueAndReadsTheCustomerFromTheEngine) {
    SaleEntity sale;
    sale.id = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001");
    sale.customerId = QStringLiteral("C1");
    sale.totalAmount = 87.40;
    sale.paidAmount = 87.40;
    sale.paymentMethod = QStringLiteral("cash");
    sale.createdAt = Timestamp::fromLocal(2025, 3, 10, 23, 30, 0);
    const std::vector<Json> saleLines{
        Json{{"product_id", "TEA"}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 43.7}, {"unit", "adet"}}};
    const Json breakdown{{"cash_tendered", 100.0}, {"change", 12.6}};
    // The same call runs twice, first without a print queue and then with one, so the different
    // outcome comes from the wiring alone. The captures are references, and the task is finished
    // before the lambda returns.
    const auto queue = [&] { runTask(sales().queueSaleReceipt(sale, saleLines, std::nullopt, Settings{}, breakdown)); };
    EXPECT_EQ(errorText<StateError>(queue), QStringLiteral("Yazdırma servisi hazır değil."));

    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    withPrintQueue();
    // The first attempt already built the container without a queue. Dropping it lets the next use
    // build one with the queue in place, and routing has to follow because it sets up the new one.
    container_.reset();
    routeReceiptsTo(printer.port());
    EXPECT_EQ(errorText<StateError>(queue), QStringLiteral("<no error>"));
    const Json document = lastReceiptDocument();
    // The sale carries only the id C1, so this name can only have been looked up. Further down the
    // paper shows it without Turkish letters.
    EXPECT_EQ(jsonString(document, "customerName"), QStringLiteral("Şule Çelik"));
    EXPECT_EQ(jsonString(document, "payment"), QStringLiteral("Nakit"));
    EXPECT_EQ(jsonString(document, "date"), QStringLiteral("2025-03-10T23:30:00.000"));
    EXPECT_EQ(document["paymentBreakdown"], breakdown);
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    EXPECT_TRUE(printer.allReceived().contains("Mus.: Sule Celik")) << printer.allReceived().toStdString();
}

// A receipt line takes what the recorded line lacks from the engine's product, not from a list
// screen: with the products page never opened, a weighed line still goes out in kilograms.
TEST_P(SalesPageControllerTest, AReceiptLineTakesItsUnitFromTheEngineNotFromAListScreen) {
    addWeighedProduct(QStringLiteral("N1234"), 12.34);
    withoutTerminal();
    page();
    flow().addMeasuredToCart(weighed(QStringLiteral("N1234"), 12.34), 375);
    flow().addToCart(piece(QStringLiteral("TEA"), 87.40));
    flow().setPaymentMethod(QStringLiteral("cash"));
    const QStringList log = pay();
    ASSERT_EQ(receiptLines_.size(), 2u) << lines(log).toStdString();
    // Had the products screen's controller been created, the units could have come from its list.
    // Its absence shows that they were read elsewhere.
    EXPECT_FALSE(container().exists(productsControllerProvider.notifier));
    std::map<QString, QString> units;
    for (const Json& line : receiptLines_) {
        units[jsonString(line, "product_id")] = jsonString(line, "unit") + QLatin1Char('/') + jsonString(line, "sale_type");
    }
    EXPECT_EQ(units[QStringLiteral("N1234")], QStringLiteral("kg/weighed"));
    // The word each file keeps for a counted product.
    EXPECT_EQ(units[QStringLiteral("TEA")], isCore() ? QStringLiteral("piece/piece") : QStringLiteral("adet/piece"));
}

// Weighed lines charge whole kuruş at the counter (375 g at 12,34 ₺/kg is 4,63, not 4,6275);
// cash for the cart's total pays the sale in full, and both engines keep those same kuruş.
TEST_P(SalesPageControllerTest, WeighedCartsPaidInCashAreRecordedAtTheKurusTheCounterCharged) {
    struct Line {
        QString product;
        std::int64_t quantity;  // grams, or pieces of the tea
        std::int64_t cents;     // what the line shows and charges
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        double discount;
        std::int64_t total;
        QString banner;
    };
    // 12.34 × 0.375 = 4.6275 becomes 463, 9.99 × 0.333 = 3.32667 becomes 333, 12.50 × 0.125 =
    // 1.5625 becomes 156 and 12.50 × 0.334 = 4.175 becomes 418. Lines are rounded before they are
    // added, so the third case is 463 + 333 + 156 + 17480 = 18432 and the last 463 + 418 - 100 =
    // 781.
    const std::vector<Case> cases{
        {"a half kuruş up", {{QStringLiteral("N1234"), 375, 463}}, 0.0, 463, QStringLiteral("₺4,63")},
        {"two thirds of a kuruş up", {{QStringLiteral("N999"), 333, 333}}, 0.0, 333, QStringLiteral("₺3,33")},
        {"several weighed lines and a piece",
         {{QStringLiteral("N1234"), 375, 463}, {QStringLiteral("N999"), 333, 333}, {QStringLiteral("N1250"), 125, 156},
          {QStringLiteral("TEA"), 2, 17480}},
         0.0, 18432, QStringLiteral("₺184,32")},
        {"with a discount",
         {{QStringLiteral("N1234"), 375, 463}, {QStringLiteral("N1250"), 334, 418}}, 1.0, 781, QStringLiteral("₺7,81")},
    };
    const std::map<QString, double> perKilogram{
        {QStringLiteral("N1234"), 12.34}, {QStringLiteral("N999"), 9.99}, {QStringLiteral("N1250"), 12.50}};
    for (const auto& [id, price] : perKilogram) addWeighedProduct(id, price);
    user_->role = UserRole::manager;  // the core engine takes a discount only from one who may give it
    withoutTerminal();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page();
        for (const Line& line : c.lines) {
            const auto price = perKilogram.find(line.product);
            // A product without a price per kilogram is the tea, added once per piece; for the
            // others the quantity is grams.
            if (price == perKilogram.end()) {
                for (std::int64_t i = 0; i < line.quantity; ++i) flow().addToCart(piece(line.product, 87.40));
                continue;
            }
            const ProductEntity product = weighed(line.product, price->second);
            flow().addMeasuredToCart(product, static_cast<int>(line.quantity));
            // The text shown on the cart line must already carry the rounded kuruş, so that the
            // customer sees the amount that is later stored.
            EXPECT_EQ(cartLineTotalText(product, line.quantity),
                      NumberFormatting::toTurkishCurrency(static_cast<double>(line.cents) / 100.0));
        }
        flow().setPaymentMethod(QStringLiteral("cash"));
        flow().setDiscount(tl(c.discount));
        ASSERT_EQ(flow().state().totalCents(), c.total);
        lastStatus_ = statusName(flow().state().status);
        log_.clear();

        const QStringList log = pay();
        ASSERT_GE(log.size(), 3);
        EXPECT_EQ(log[2], QStringLiteral("banner Satış kaydedildi (") + c.banner + QLatin1Char(')')) << lines(log).toStdString();
        // The sales of the cases pile up in one database, so the expected count grows by one per
        // case. Asserting it first makes sure that the newest row read below is this case's sale.
        ASSERT_EQ(recordedSales(), ++n);

        std::vector<std::int64_t> expectedLines;
        for (const Line& line : c.lines) expectedLines.push_back(line.cents);
        std::vector<std::int64_t> storedLines;
        if (isCore()) {
            const auto sale = coreDb().queryOne(QStringLiteral(
                "SELECT id, total_cents, paid_cents, debt_cents, discount_cents FROM sales ORDER BY rowid DESC LIMIT 1"));
            ASSERT_TRUE(sale);
            EXPECT_EQ(sale->int64Or(QStringLiteral("total_cents"), -1), c.total);
            EXPECT_EQ(sale->int64Or(QStringLiteral("paid_cents"), -1), c.total);
            EXPECT_EQ(sale->int64Or(QStringLiteral("debt_cents"), -1), 0);
            EXPECT_EQ(sale->int64Or(QStringLiteral("discount_cents"), -1), std::llround(c.discount * 100));
            for (const SqliteRow& row : coreDb().query(
                     QStringLiteral("SELECT total_cents FROM sale_items WHERE sale_id = ? ORDER BY rowid"),
                     {sale->textOr(QStringLiteral("id"))})) {
                storedLines.push_back(row.int64Or(QStringLiteral("total_cents"), -1));
            }
        } else {
            const auto sale = db().queryOne(QStringLiteral(
                "SELECT id, total_amount, paid_amount, discount_amount, status FROM sales ORDER BY rowid DESC LIMIT 1"));
            ASSERT_TRUE(sale);
            const QString id = sale->textOr(QStringLiteral("id"));
            // Stored as lira doubles: exactly the kuruş amounts, not within a margin of them.
            EXPECT_EQ(sale->realOr(QStringLiteral("total_amount"), -1), static_cast<double>(c.total) / 100.0);
            EXPECT_EQ(sale->realOr(QStringLiteral("paid_amount"), -1), static_cast<double>(c.total) / 100.0);
            EXPECT_EQ(sale->realOr(QStringLiteral("discount_amount"), -1), c.discount);
            EXPECT_EQ(sale->textOr(QStringLiteral("status")), QStringLiteral("completed"));
            for (const SqliteRow& row :
                 db().query(QStringLiteral("SELECT subtotal FROM sale_items WHERE sale_id = ? ORDER BY rowid"), {id})) {
                const double subtotal = row.realOr(QStringLiteral("subtotal"), -1);
                // A subtotal must survive the trip to cents and back unchanged. 4.63 does; 4.6275
                // would not, and without this check the conversion on the next line would hide the
                // fraction.
                EXPECT_EQ(subtotal, static_cast<double>(SafeMoney::toCents(subtotal)) / 100.0);
                storedLines.push_back(SafeMoney::toCents(subtotal));
            }
            // The ledger posting repeats the sale's amounts, so it is held to the same exact
            // figures, with a debt of 0 because the cash covered the total.
            const auto posting = db().queryOne(
                QStringLiteral("SELECT amount, paid_amount, debt_amount FROM financial_transactions WHERE reference_id = ?"),
                {id});
            ASSERT_TRUE(posting);
            EXPECT_EQ(posting->realOr(QStringLiteral("amount"), -1), static_cast<double>(c.total) / 100.0);
            EXPECT_EQ(posting->realOr(QStringLiteral("paid_amount"), -1), static_cast<double>(c.total) / 100.0);
            EXPECT_EQ(posting->realOr(QStringLiteral("debt_amount"), -1), 0.0);
        }
        // Both lists are in the order the lines were rung up, so this also catches amounts that
        // are right but stored against the wrong line.
        EXPECT_EQ(storedLines, expectedLines);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesPageControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

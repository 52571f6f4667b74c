/*
 * Checks what payment operations leave in the ledger, the customer's balance, the outbox and the
 * audit log, using a real database from the shared fixture. A negative balance is debt, so a sale
 * left partly unpaid lowers it and a collection or refund raises it. Ledger rows are looked up by
 * the reference of the sale, order or refund they belong to. Several tests send the same posting
 * twice, because repeating a call must not write or count it again. Refused calls are followed by
 * a look at the rows or balance to show that nothing was kept.
 */
#include <gtest/gtest.h>

#include "legacy_service_fixture.h"
#include "domain/services/service_exceptions.h"

namespace korvala {
namespace {

class PaymentServiceTest : public testing::LegacyServiceTest {
protected:
    // One reference can own several rows, such as a sale, a later payment and a cancellation, so
    // callers pick by type or check the count.
    std::vector<FinancialTransactionEntity> rowsFor(const QString& reference) {
        return ledger_->getByReferenceId(reference);
    }
};

TEST_F(PaymentServiceTest, CreditLimitOfAMixedSale) {
    struct Case {
        const char* name;
        double balance;
        // Doubles as the switch between the two branches of the loop.
        const char* error;  // nullptr: accepted
    };
    // Each sale is 100 with 40 paid, so it adds 60 of debt. From -470 that makes -530, past the
    // limit of 500. From -440 it lands on -500, and the limit itself is still allowed. From +30 it
    // ends at -30, since credit is used up first.
    const Case cases[] = {
        {"debt 470 plus 60 passes 500", -470,
         "Kredi limiti aşıldı: Ayşe Yılmaz için tanımlı limit 500.00 ₺, işlem sonrası borç 530.00 ₺ olacaktır."},
        {"debt 440 plus 60 reaches exactly 500", -440, nullptr},
        {"credit 30 absorbs half of the new debt", 30, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A customer and a sale of its own for each case, so neither balances nor once-only
        // postings carry over to the next row.
        const QString customer = QStringLiteral("cust-%1").arg(++n);
        addCustomerWith(customer, QStringLiteral("Ayşe Yılmaz"), c.balance, 500.0);
        const QString sale = QStringLiteral("sale-%1").arg(n);
        // Posts inside an explicit transaction, so a limit exception leaves through it and takes
        // any write made so far back with it.
        const auto post = [&] {
            gateway().transaction([&] {
                payments_->processSalePayment(customer, QStringLiteral("karma"), sale, std::nullopt, 40, 100);
            });
        };
        if (c.error) {
            try {
                post();
                ADD_FAILURE() << "accepted";
            } catch (const CreditLimitExceededException& error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
                EXPECT_DOUBLE_EQ(error.projectedDebt(), 530.0);
            }
            // The refusal must leave neither a ledger row nor a changed balance behind.
            EXPECT_TRUE(rowsFor(sale).empty());
            EXPECT_DOUBLE_EQ(balanceOf(customer), c.balance);
        } else {
            post();
            ASSERT_EQ(rowsFor(sale).size(), 1u);
            EXPECT_NEAR(balanceOf(customer), c.balance - 60, 1e-9);
        }
    }
}

TEST_F(PaymentServiceTest, SalePostingIsWrittenOnceAndAWalkInSaleNeedsNoCustomer) {
    payments_->processSalePayment(QString(), QStringLiteral("cash"), QStringLiteral("sale-w"), std::nullopt, 25, 25);
    // Same reference as the call before, so this one must add nothing.
    payments_->processSalePayment(QString(), QStringLiteral("cash"), QStringLiteral("sale-w"), std::nullopt, 25, 25);
    const auto rows = rowsFor(QStringLiteral("sale-w"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "sale");
    EXPECT_EQ(rows[0].customerId, "");
    EXPECT_TRUE(rows[0].id.startsWith("trans-"));
    // The outbox entry is tied to the single row that was written, so the repeat queues nothing
    // for it either.
    EXPECT_EQ(outbox("financial_transaction", rows[0].id).size(), 1u);

    // Here 15 of 25 would stay open with no customer to owe it, which is why the missing customer
    // matters now and did not for the fully paid sale.
    EXPECT_THROW(payments_->processSalePayment(QString(), QStringLiteral("karma"), QStringLiteral("sale-x"),
                                               std::nullopt, 10, 25),
                 ArgumentError);
}

TEST_F(PaymentServiceTest, CollectionIsLimitedToTheOpenDebt) {
    struct Case {
        const char* name;
        double balance;
        double amount;
        const char* error;
    };
    // The amount may pass the debt by a fraction of a kuruş: 100.005 against 100 is accepted,
    // 100.02 is not. On the other side, a balance of -0.005 counts as no debt at all, so even a
    // collection of 1 is refused, with a different message.
    const Case cases[] = {
        {"two kuruş too much", -100, 100.02, "Tahsilat tutarı (₺100.02) mevcut borcu (₺100.00) aşamaz."},
        {"half a kuruş too much is tolerated", -100, 100.005, nullptr},
        {"a debt under one kuruş is no debt", -0.005, 1,
         "Müşterinin açık borcu bulunmamaktadır. Alacak kaydı oluşturulamaz."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString customer = QStringLiteral("coll-%1").arg(++n);
        addCustomerWith(customer, QStringLiteral("Mehmet"), c.balance, std::nullopt);
        // Counted anew for each case, because an accepted collection adds a row that later cases
        // would otherwise mistake for their own.
        const auto before = countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions"));
        if (c.error) {
            try {
                payments_->recordCollection(customer, QStringLiteral("cash"), std::nullopt, std::nullopt, c.amount);
                ADD_FAILURE() << "accepted";
            } catch (const AppError& error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
            }
            EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), before);
        } else {
            const QString id = payments_->recordCollection(customer, QStringLiteral("cash"), QStringLiteral("elden"),
                                                           Json{{"channel", "counter"}}, c.amount);
            EXPECT_TRUE(id.startsWith("trans-coll-"));
            const auto stored = ledger_->getByCustomerId(customer);
            ASSERT_EQ(stored.size(), 1u);
            // The note passed as its own argument is merged into the metadata beside the caller's
            // keys.
            EXPECT_EQ(*stored[0].metadata, (Json{{"notes", "elden"}, {"channel", "counter"}}));
            const auto events = deliveredEvents();
            EXPECT_EQ(events.back(), "CollectionRecordedEvent");
        }
    }
}

// Starts at -50. The first refund of 20 goes to the account and gives -30; the second has the same
// reference and is ignored although its method differs; the third is for zero and writes no row.
TEST_F(PaymentServiceTest, RefundGoesToTheBalanceForAccountMethodsAndOnlyOncePerReference) {
    addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ali"), -50, std::nullopt);
    payments_->processRefund(QStringLiteral("c1"), QString(), QStringLiteral(" Cari "), QStringLiteral("42"), 20);
    payments_->processRefund(QStringLiteral("c1"), QString(), QStringLiteral("cash"), QStringLiteral("42"), 20);
    payments_->processRefund(QStringLiteral("c1"), QStringLiteral("r-2"), QStringLiteral("cash"), QString(), 0);
    const auto rows = rowsFor(QStringLiteral("refund-42"));
    ASSERT_EQ(rows.size(), 1u);
    // An account refund hands out no money, so the 20 sits in the debt column and the paid column
    // stays 0.
    EXPECT_EQ(rows[0].paidAmount, 0);
    EXPECT_EQ(rows[0].debtAmount, 20);
    // The method is recognised despite its spaces and capital, yet stored exactly as it was given.
    EXPECT_EQ(rows[0].paymentMethod, " Cari ");
    EXPECT_TRUE(rowsFor(QStringLiteral("r-2")).empty());
    EXPECT_NEAR(balanceOf(QStringLiteral("c1")), -30, 1e-9);
}

TEST_F(PaymentServiceTest, PartialPaymentMayNotPassTheTotal) {
    // With 50 already paid, 50.001 more makes 100.001 against a total of 100. Unlike a collection,
    // this has no tolerance for a fraction of a kuruş.
    EXPECT_THROW(payments_->recordPartialPayment(QString(), QStringLiteral("cash"), QStringLiteral("s"), std::nullopt,
                                                 50.001, 50, 100),
                 ArgumentError);
    EXPECT_TRUE(rowsFor(QStringLiteral("s")).empty());
}

TEST_F(PaymentServiceTest, CancellationIsWrittenOnceAndAudited) {
    addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ali"), 0, std::nullopt);
    // Leaves 70 as debt. The first cancellation must bring the balance back to 0, and a second one
    // that counted would push it to +70.
    payments_->processSalePayment(QStringLiteral("c1"), QStringLiteral("karma"), QStringLiteral("o1"), std::nullopt, 30,
                                  100);
    payments_->processSaleCancellation(QStringLiteral("c1"), QStringLiteral("o1"), 30, 100);
    payments_->processSaleCancellation(QStringLiteral("c1"), QStringLiteral("o1"), 30, 100);
    int cancellations = 0;
    // The sale row shares this reference, so only rows of the cancellation type are counted.
    for (const auto& row : rowsFor(QStringLiteral("o1"))) cancellations += row.type == "cancellation";
    EXPECT_EQ(cancellations, 1);
    EXPECT_NEAR(balanceOf(QStringLiteral("c1")), 0, 1e-9);
    const auto audit = db().queryOne(QStringLiteral("SELECT details FROM audit_logs WHERE action = 'sale_cancelled'"));
    ASSERT_TRUE(audit);
    EXPECT_EQ(parseJson(audit->textOr("details")),
              (Json{{"saleId", "o1"}, {"customerId", "c1"}, {"totalAmount", 100.0}, {"paidAmount", 30.0}}));
}

TEST_F(PaymentServiceTest, OrderRevisionCountsLaterPaymentsOnce) {
    addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ali"), 0, 1000.0);
    payments_->reviseOrderPayment(QStringLiteral("c1"), QStringLiteral("c1"), QStringLiteral("ord-1"), QString(),
                                  std::nullopt, 100, 300);
    payments_->recordPartialPayment(QStringLiteral("c1"), QStringLiteral("cash"), QStringLiteral("ord-1"),
                                    std::nullopt, 50, 100, 300);
    // The 100 paid is the order's full payment so far, including the 50 just recorded in a row of
    // its own.
    payments_->reviseOrderPayment(QStringLiteral("c1"), QStringLiteral("c1"), QStringLiteral("ord-1"), QString(),
                                  std::nullopt, 100, 300);
    const auto rows = rowsFor(QStringLiteral("ord-1"));
    // The later payment is filed under the same order, so the sale row is found by its type and
    // not by position.
    const auto sale = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.type == "sale"; });
    ASSERT_NE(sale, rows.end());
    // To avoid counting the 50 twice, the sale row keeps 100 - 50 = 50 as paid and 300 - 50 = 250
    // as debt.
    EXPECT_DOUBLE_EQ(sale->paidAmount, 50);
    EXPECT_DOUBLE_EQ(sale->debtAmount, 250);
    EXPECT_EQ(sale->paymentMethod, "karma");
    // Open: 250 on the sale row less the later 50.
    EXPECT_NEAR(balanceOf(QStringLiteral("c1")), -200, 1e-9);
}

}  // namespace
}  // namespace korvala

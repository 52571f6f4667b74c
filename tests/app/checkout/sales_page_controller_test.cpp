#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "app/sales_flow/sales_flow_fixture.h"
#include "domain/hardware/hardware_config.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "presentation/controllers/sales_page_controller.h"
#include "providers/hardware_providers.h"
#include "providers/sales_page_providers.h"
#include "support/fake_terminal_bridge.h"
#include "support/run_task.h"

// Readable failures for texts and logs.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '\n' << list.join(QLatin1Char('\n')).toStdString();
}

namespace korvala::testing {
namespace {

class AnsweringQuestion final : public CashierQuestion {
public:
    AnsweringQuestion(bool answer, QStringList& log) : answer_(answer), log_(log) {}
    QCoro::Task<bool> ask(QString question) override {
        log_.append(QStringLiteral("question ") + question);
        co_return answer_;
    }

private:
    bool answer_;
    QStringList& log_;
};

// The pay action over the real flow, sales controller, card service and journal on a legacy
// file, with the terminal bridge on 127.0.0.1. Everything it does lands in one event log.
class SalesPageControllerTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        user_->permissions = {QStringLiteral("sales:create")};
        ASSERT_TRUE(bridge_.listen());
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 87.40, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        bridge_.setRequestListener([this](const QByteArray& line) {
            const Json request = parseJson(line);
            if (jsonString(request, "operation") == QLatin1String("capabilities")) return;
            log_.append(QStringLiteral("bridge ") + jsonString(request, "operation") + QStringLiteral(" key=") +
                        jsonString(request, "idempotencyKey"));
        });
    }
    void TearDown() override {
        flowListener_.cancel();
        page_.reset();
        SalesFlowTest::TearDown();
    }

    void withTerminal() {
        HardwareConfig config;
        config.posHost = QStringLiteral("127.0.0.1");
        config.posPort = bridge_.port();
        extraOverrides_.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>(config)));
        extraOverrides_.push_back(paymentTerminalAdapterProvider.overrideWithValue(
            std::make_shared<TcpPaymentTerminalAdapter>(
                TcpPaymentTerminalAdapter::Settings{QStringLiteral("127.0.0.1"), bridge_.port(),
                                                    QStringLiteral("generic"), QStringLiteral("vendor_sdk")},
                PaymentTerminalLimits{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                                      std::chrono::milliseconds(2000)})));
    }
    void withoutTerminal() {
        extraOverrides_.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>()));
    }

    SalesPageController& page(std::optional<bool> manualAnswer = std::nullopt) {
        if (!page_) {
            extraOverrides_.push_back(terminalPaymentJournalProvider.overrideWith(
                [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }));
            SalesPageController::Options options;
            options.notify = [this](AppNotice notice) { log_.append(QStringLiteral("banner ") + notice.text); };
            options.playSaleSuccess = [this] { log_.append(QStringLiteral("sound")); };
            options.queueReceipt = [this](SaleEntity sale, std::vector<Json> lines, std::optional<CustomerEntity> customer,
                                          Settings, std::optional<Json> breakdown) -> QCoro::Task<> {
                log_.append(QStringLiteral("receipt ") + customer->name + QLatin1Char(' ') +
                            QString::number(lines.size()) + QStringLiteral(" line ") +
                            (breakdown ? fromStd(breakdown->dump()) : QStringLiteral("-")) +
                            QStringLiteral(" cart ") + QString::number(flow().state().cartQuantities.size()));
                Q_UNUSED(sale);
                co_return;
            };
            if (manualAnswer) options.question = std::make_shared<AnsweringQuestion>(*manualAnswer, log_);
            page_ = std::make_unique<SalesPageController>(container(), options);
            page_->setPageShown(true);
            flowListener_ = flow().addListener(
                [this](const SalesFlowState& state) {
                    const QString status = statusName(state.status);
                    if (status != lastStatus_) log_.append(QStringLiteral("flow ") + status);
                    lastStatus_ = status;
                },
                false);
        }
        return *page_;
    }

    static QString statusName(SalesFlowStatus status) { return salesFlowStatusName(status); }

    void cartOfOneTea(const QString& method, double paid) {
        page();
        flow().addToCart(piece(QStringLiteral("TEA"), 87.40));
        flow().setPaymentMethod(method);
        flow().setPaidAmount(paid);
        lastStatus_ = statusName(flow().state().status);
        log_.clear();
    }
    QStringList pay() {
        runTask(page().submitSale());
        settle();
        return std::exchange(log_, {});
    }

    std::int64_t legacySales() { return countOf(QStringLiteral("SELECT COUNT(*) FROM sales")); }
    // What the sale's ledger posting keeps of the terminal metadata.
    Json lastSaleMetadata() {
        const auto row = db().queryOne(QStringLiteral(
            "SELECT metadata FROM financial_transactions WHERE type = 'sale' ORDER BY rowid DESC LIMIT 1"));
        if (!row) return Json();
        const QString text = row->textOr(QStringLiteral("metadata"));
        return text.isEmpty() ? Json() : parseJson(text);
    }
    QStringList journalStates() {
        QStringList states;
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT state, idempotency_key FROM terminal_payment_intents ORDER BY created_at, id"))) {
            states.append(row.textOr(QStringLiteral("state")) + QLatin1Char(' ') +
                          row.textOr(QStringLiteral("idempotency_key")));
        }
        return states;
    }

    FakeTerminalBridge bridge_;
    QStringList log_;
    QString lastStatus_;
    std::unique_ptr<SalesPageController> page_;
    ListenerSubscription flowListener_;
};

QString lines(const QStringList& list) { return list.join(QLatin1Char('\n')); }

TEST_F(SalesPageControllerTest, CashForTheTotalAndWithChange) {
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
        const QString breakdown = log.value(4).section(QLatin1Char(' '), 5, 5);
        EXPECT_EQ(lines(log.mid(0, 4)), lines({QStringLiteral("flow processing"), QStringLiteral("flow completed"),
                                               QStringLiteral("banner Satış kaydedildi (₺87,40)"),
                                               QStringLiteral("flow idle")}));
        ASSERT_EQ(log.size(), 6);
        EXPECT_TRUE(log[4].startsWith(QStringLiteral("receipt Genel Müşteri 1 line "))) << log[4].toStdString();
        EXPECT_TRUE(log[4].endsWith(QStringLiteral(" cart 0")));  // printed after the cart is gone
        EXPECT_EQ(log[5], QStringLiteral("banner Yazdırma işlemi sıraya eklendi."));
        const Json metadata = lastSaleMetadata();
        if (c.paid > 87.40) {
            EXPECT_DOUBLE_EQ(metadata["cash_tendered"].get<double>(), 100.0);
            EXPECT_NEAR(metadata["change"].get<double>(), 12.6, 1e-9);
            const Json printed = parseJson(breakdown);
            EXPECT_DOUBLE_EQ(printed["cash_tendered"].get<double>(), 100.0);
            EXPECT_NEAR(printed["change"].get<double>(), 12.6, 1e-9);
        } else {
            EXPECT_TRUE(metadata.is_null()) << metadata.dump();
            EXPECT_EQ(breakdown, QStringLiteral("-"));
        }
    }
    EXPECT_EQ(legacySales(), 2);
}

TEST_F(SalesPageControllerTest, CardApprovedAtTheTerminalIsRecordedAndCommitted) {
    withTerminal();
    bridge_.queueSale(BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "4242"}, {"transactionId", "T-1"}}));
    cartOfOneTea(QStringLiteral("card"), 87.40);
    const QStringList log = pay();
    const QString key = journalStates().value(0).section(QLatin1Char(' '), 1);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(lines(log.mid(0, 5)),
              lines({QStringLiteral("flow processing"), QStringLiteral("bridge sale key=") + key,
                     QStringLiteral("flow completed"), QStringLiteral("banner Satış kaydedildi (₺87,40)"),
                     QStringLiteral("flow idle")}));
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
    const Json metadata = lastSaleMetadata();
    EXPECT_EQ(jsonString(metadata, "terminal_authorization_code"), QStringLiteral("4242"));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales WHERE idempotency_key = ?"), {key}), 1);
}

TEST_F(SalesPageControllerTest, ADeclinedCardRecordsNothing) {
    withTerminal();
    bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
    cartOfOneTea(QStringLiteral("card"), 87.40);
    const QStringList log = pay();
    ASSERT_EQ(log.size(), 4) << lines(log).toStdString();
    EXPECT_EQ(log[0], QStringLiteral("flow processing"));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("bridge sale key=")));
    EXPECT_EQ(log[2], QStringLiteral("banner Kart ödemesi tamamlanamadı. Lütfen POS bağlantısını kontrol edin."));
    EXPECT_EQ(log[3], QStringLiteral("flow failed"));
    EXPECT_EQ(legacySales(), 0);
    EXPECT_FALSE(flow().state().isSubmitting);
    EXPECT_FALSE(page().isSubmitting());
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);
}

// The engine refuses after the terminal approved: the approval is marked unreconciled once and
// the cart keeps its key, so the retry neither charges again nor records a second sale.
TEST_F(SalesPageControllerTest, AnApprovedCardThatTheEngineRefusesIsRetriedUnderTheSameKey) {
    withTerminal();
    cartOfOneTea(QStringLiteral("card"), 87.40);
    db().execute(QStringLiteral("ALTER TABLE sale_items RENAME TO sale_items_away"));
    const QStringList failed = pay();
    const QString key = flow().state().idempotencyKey;
    ASSERT_FALSE(key.isEmpty());
    ASSERT_EQ(failed.size(), 4) << lines(failed).toStdString();
    EXPECT_EQ(failed[1], QStringLiteral("bridge sale key=") + key);
    EXPECT_EQ(failed[2], QStringLiteral("flow failed"));
    EXPECT_TRUE(failed[3].startsWith(QStringLiteral("banner Satış tamamlanırken hata oluştu: "))) << failed[3].toStdString();
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("unreconciled ") + key});
    EXPECT_EQ(legacySales(), 0);
    EXPECT_EQ(flow().state().cartQuantities.size(), 1u);

    db().execute(QStringLiteral("ALTER TABLE sale_items_away RENAME TO sale_items"));
    const QStringList retried = pay();
    EXPECT_EQ(bridge_.requestCount("sale"), 1) << lines(retried).toStdString();
    EXPECT_FALSE(retried.join(QLatin1Char('|')).contains(QStringLiteral("bridge")));
    EXPECT_TRUE(retried.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)")));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales WHERE idempotency_key = ?"), {key}), 1);
    EXPECT_EQ(legacySales(), 1);
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
}

TEST_F(SalesPageControllerTest, DebtOrAMixedRemainderWithoutCustomerIsRefusedUntouched) {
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
        cartOfOneTea(c.method, c.paid);
        const SalesFlowStatus before = flow().state().status;
        EXPECT_EQ(pay(), QStringList{c.banner});
        EXPECT_EQ(flow().state().status, before);
        EXPECT_EQ(flow().state().paymentMethod, c.method);
        flow().clearCart();
    }
    EXPECT_EQ(legacySales(), 0);
}

TEST_F(SalesPageControllerTest, TheGuardRefusesWithoutRightOrUnderTheLock) {
    withoutTerminal();
    cartOfOneTea(QStringLiteral("cash"), 87.40);
    user_->permissions.clear();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Yetki Hatası: Satış tamamlama için satış oluşturma yetkisi gereklidir.")});
    user_->role = UserRole::owner;  // the owner needs no listed right
    container().invalidate(currentUserProvider);
    holdMaintenanceLock();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Sistem Bakım Modunda: Satış tamamlama geçici olarak durduruldu.")});
    releaseMaintenanceLock();
    flow().clearCart();
    log_.clear();
    EXPECT_EQ(pay(), QStringList{QStringLiteral("banner Lütfen sepete ürün ekleyin.")});
    EXPECT_EQ(legacySales(), 0);
}

// Closing the page while the engine records the sale: the journal and the flow still settle,
// only the banners stay away.
TEST_F(SalesPageControllerTest, APageClosedDuringTheSaleStillSettlesJournalAndFlow) {
    withTerminal();
    cartOfOneTea(QStringLiteral("card"), 87.40);
    sales().list();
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
    EXPECT_EQ(lines(log.mid(0, 5)),
              lines({QStringLiteral("flow processing"), QStringLiteral("bridge sale key=") + key,
                     QStringLiteral("page closed"), QStringLiteral("flow completed"), QStringLiteral("flow idle")}));
    EXPECT_FALSE(lines(log).contains(QStringLiteral("banner")));
    EXPECT_EQ(journalStates(), QStringList{QStringLiteral("committed ") + key});
    EXPECT_EQ(legacySales(), 1);
}

TEST_F(SalesPageControllerTest, ACardWithoutTerminalNeedsTheCashiersWord) {
    withoutTerminal();
    {
        page(false);
        cartOfOneTea(QStringLiteral("card"), 87.40);
        EXPECT_EQ(lines(pay()), lines({QStringLiteral("flow processing"),
                                      QStringLiteral("question Kart ödemesi harici POS cihazında onaylandı mı?"),
                                      QStringLiteral("flow failed")}));
        EXPECT_EQ(legacySales(), 0);
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 0);
        EXPECT_TRUE(journalStates().isEmpty());
    }
    flowListener_.cancel();
    page_.reset();
    page(true);
    const QStringList log = pay();
    EXPECT_EQ(log.value(0), QStringLiteral("flow processing"));
    EXPECT_EQ(log.value(1), QStringLiteral("question Kart ödemesi harici POS cihazında onaylandı mı?"));
    EXPECT_EQ(legacySales(), 1);
    const Json metadata = lastSaleMetadata();
    EXPECT_EQ(jsonString(metadata, "card_entry_mode"), QStringLiteral("manual"));
    EXPECT_EQ(jsonString(metadata, "entry_context"), QStringLiteral("sale_checkout"));
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// A mixed payment asks the terminal for its card part only and keeps the approval beside the
// breakdown.
TEST_F(SalesPageControllerTest, AMixedPaymentChargesOnlyItsCardPart) {
    withTerminal();
    cartOfOneTea(QStringLiteral("karma"), 0);
    flow().setMixedPayment(30.0, 60.0, 0.0);
    log_.clear();
    const QStringList log = pay();
    EXPECT_TRUE(log.contains(QStringLiteral("banner Satış kaydedildi (₺87,40)"))) << lines(log).toStdString();
    ASSERT_EQ(bridge_.requestCount("sale"), 1);
    const QByteArray* saleRequest = nullptr;
    for (const QByteArray& request : bridge_.requests()) {
        if (request.contains("\"sale\"")) saleRequest = &request;
    }
    ASSERT_NE(saleRequest, nullptr);
    EXPECT_EQ(parseJson(*saleRequest)["amountMinor"].get<std::int64_t>(), 3000);
    const Json metadata = lastSaleMetadata();
    EXPECT_FALSE(jsonString(metadata, "terminal_journal_id").isEmpty()) << metadata.dump();
    EXPECT_DOUBLE_EQ(metadata["payment_breakdown"]["card"].get<double>(), 30.0);
    EXPECT_NEAR(metadata["payment_breakdown"]["cash_applied"].get<double>(), 57.4, 1e-9);
    EXPECT_NEAR(metadata["payment_breakdown"]["change"].get<double>(), 2.6, 1e-9);
}

}  // namespace
}  // namespace korvala::testing

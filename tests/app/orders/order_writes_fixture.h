/*
 * Runs order writes against a container whose published events and provider disposals are
 * recorded, then reads back what those writes left in the stores. rebuildContainer() attaches the
 * recorders, seeded() brings an order to a given status and payment, and heard() drains the Qt
 * event queue before handing over the notices. A test calls forget() between its preparation and
 * the write it examines, because seeding publishes through the same container. Replacing the
 * container also starts both recordings anew.
 */
#pragma once

#include <QStringList>
#include <ostream>
#include <memory>
#include <vector>

#include "domain/events/event_publisher.h"
#include "domain/events/order_events.h"
#include "domain/repositories/i_audit_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/services/payment_service.h"
#include "infrastructure/database/database_manager.h"
#include "orders_fixture.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/event_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"
#include "support/temp_dir.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace korvala::testing {

// One notice as the customer's templates see it.
struct HeardNotice {
    // Stays empty unless the event carries contact fields; the type is filled for every event.
    QString type;
    QString orderNumber;
    QString customerId;
    // The amounts start at -1, which sets an event without settlement fields apart from one that
    // reports a real 0.
    double total = -1;
    double discount = -1;
    double paid = -1;
    double debt = -1;
    QString label;
    QStringList items;
};

// Keeps disposal order and repeats, so a provider disposed twice is listed twice; has() compares
// the whole name.
class DisposedNames : public ProviderObserver {
public:
    std::vector<QString> names;
    void didDisposeProvider(const ProviderBase& provider) override { names.push_back(provider.name()); }
    bool has(const QString& name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
};

// Orders of customer "c1" over either database, with the log a write leaves: notices, audit
// rows, disposed providers, sync requests, stock and ledger rows.
class OrderWritesTest : public OrdersListTest {
protected:
    // The base stores product p1 first; its container is then replaced by one that records.
    void SetUp() override {
        OrdersListTest::SetUp();
        rebuildContainer({});
    }

    // The caller's overrides come first, then the fetch gate and the sync actions every container
    // here needs. The recorder and the heard list are renewed before subscribing, so nothing from
    // the previous container shows up in the next assertions.
    void rebuildContainer(std::vector<ProviderOverride> extra) {
        extra.push_back(listFetchGateProvider.overrideWithValue(gate_));
        extra.push_back(syncedScreenActionsOnScreens());
        container_ = makeContainer(std::move(extra));
        disposed_ = std::make_shared<DisposedNames>();
        container().addObserver(disposed_);
        heard_.clear();
        container().read(eventPublisherProvider)->subscribeAll([this](const DomainEvent& event) {
            HeardNotice notice;
            notice.type = QString::fromLatin1(event.typeName());
            // The two casts are independent: an event may carry contact fields, settlement fields,
            // both or neither, and whatever is missing keeps its default.
            if (const auto* contact = dynamic_cast<const OrderContactFields*>(&event)) {
                notice.orderNumber = contact->orderNumber;
                notice.customerId = contact->customerId;
            }
            if (const auto* money = dynamic_cast<const OrderSettlementFields*>(&event)) {
                notice.total = money->totalAmount;
                notice.discount = money->discountAmount;
                notice.paid = money->paidAmount;
                notice.debt = money->debtAmount;
                notice.label = money->paymentStatus.value_or(QString());
                notice.items = money->itemNames;
            }
            heard_.push_back(notice);
        });
    }

    // seeded() uses "c1" by default but does not create the customer, so this has to be called
    // separately.
    void seedCustomer() {
        container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c1"), QStringLiteral("Ayşe Çelik")));
    }

    // Two Fındık at 50 (subtotal 100), `paid` on its sale row; then moved to `status`.
    OrderEntity seeded(const QString& id, const QString& status, double paid, const QString& customerId = "c1",
                       double discount = 0) {
        // Each seeded order is one minute newer than the one before; the first gets minute 101.
        OrderEntity entity = order(id, ++minute_, QStringLiteral("created"), {}, customerId);
        entity.discountAmount = discount;
        if (!customerId.isEmpty()) entity.customerName = QStringLiteral("Ayşe Çelik");
        container().read(orderRepositoryProvider)->create(entity);
        if (!customerId.isEmpty()) {
            // With paid 40 the sale is booked as cash with 40 paid of the total; with paid 0 it is
            // booked as debt for the whole total. An order without a customer gets no sale row
            // here.
            container().read(paymentServiceProvider)
                ->processSalePayment(customerId, paid > 0 ? QStringLiteral("cash") : QStringLiteral("debt"), id,
                                     std::nullopt, paid, entity.totalAmount());
        }
        // The order was stored as "created", so that status needs no further update.
        if (status != QLatin1String("created")) container().read(orderRepositoryProvider)->updateStatus(id, status);
        // Read again because the local entity still says "created" after the status update.
        return *container().read(orderRepositoryProvider)->findById(id);
    }

    // The second pass gives notices posted during the first one a chance to arrive. The result is
    // a copy, so later events do not change it.
    std::vector<HeardNotice> heard() {
        flushQueued();
        flushQueued();
        return heard_;
    }
    // Leaves out events whose type name does not start with "Order", so a test can compare the
    // exact sequence of order notices.
    std::vector<QString> heardTypes() {
        std::vector<QString> types;
        for (const HeardNotice& notice : heard()) {
            if (notice.type.startsWith(QLatin1String("Order"))) types.push_back(notice.type);
        }
        return types;
    }
    // heard() runs first to deliver what is still queued; otherwise a notice from the preparation
    // could land after the clear and be taken for the effect of the next write.
    void forget() {
        heard();
        heard_.clear();
        disposed_->names.clear();
    }

    std::vector<AuditEvent> audits(const QString& eventType) {
        return container().read(auditRepositoryProvider)->getEvents(eventType, std::nullopt, std::nullopt);
    }
    QString storedStatus(const QString& id) {
        const auto found = container().read(orderRepositoryProvider)->findById(id);
        return found ? found->status : QStringLiteral("<none>");
    }
    double stockOfP1() { return stockOf(QStringLiteral("p1")); }
    int ledgerRows(const QString& reference, const QString& type) {
        int count = 0;
        for (const auto& row : container().read(financialTransactionRepositoryProvider)->getByReferenceId(reference)) {
            if (row.type == type) ++count;
        }
        return count;
    }
    // The customer screens a write must make stale, built so their disposal shows.
    void openCustomerScreens() {
        container().read(customersControllerProvider.notifier);
        container().read(customerDetailProvider.of(QStringLiteral("c1")));
        container().read(customerTransactionsProvider.of(QStringLiteral("c1")));
        container().read(customerBalanceDetailsProvider.of(QStringLiteral("c1")));
        container().read(customerBalanceSummaryProvider);
        container().read(productsControllerProvider.notifier);
    }
    // Gives entries such as "o1=ready" in list order, and nothing when the list has no value yet.
    std::vector<QString> status(const OrdersController& list) {
        std::vector<QString> result;
        if (const auto& items = list.state().latest()) {
            for (const OrderEntity& entity : *items) result.push_back(entity.id + QLatin1Char('=') + entity.status);
        }
        return result;
    }
    // Searches the raw text of the whole telemetry file, so an entry written earlier in the same
    // test matches too.
    bool telemetryHas(const char* context) {
        return readFile(path() + QStringLiteral("/telemetry.jsonl")).contains(context);
    }

    std::shared_ptr<DisposedNames> disposed_;
    std::vector<HeardNotice> heard_;
    // Starts at 100 so that seeded orders are newer than those a test dates with smaller minutes.
    int minute_ = 100;
};

}  // namespace korvala::testing

// Sale notices through the customer notice handler on a legacy file of 20 000 customers: per
// event the sale and customer lookups, the variables, both template resolutions, the WhatsApp
// outbox entry and the SMS log row (pending, then failed). Beside it, in the same run, the bare
// work every notice needs: the customer's findById and one sms_logs insert. Prints the time per
// event of each and their ratio. The outbox answers as the application's does: each entry queued
// and then flushed to the fake cloud on 127.0.0.1 (the cloud answering at once, so the queue
// stays short); and, for the worst case, with the cloud away, so the queue fills to its limit and
// each entry rewrites all of it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "domain/events/event_publisher.h"
#include "domain/events/sale_events.h"
#include "domain/notifications/sms_notification_handler.h"
#include "domain/services/sms_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "bench_median_reporter.h"
#include "platform/shared_preferences.h"
#include "platform/uuid.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala {
namespace {

constexpr int kCustomers = 20'000;
constexpr int kEvents = 1'000;

QString customerId(int index) { return QStringLiteral("cust-%1").arg(index, 6, 10, QChar(u'0')); }
QString saleId(int index) { return QStringLiteral("sale-%1").arg(index, 8, 10, QChar(u'0')); }

struct NoticeBenchShop {
    QTemporaryDir dir;
    EventPublisher events;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<SqliteCustomerRepository> customers;
    std::shared_ptr<SqliteSaleRepository> sales;
    std::shared_ptr<SmsLogRepository> smsLogs;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<WhatsappNotificationOutbox> outbox;
    testing::FakeCloud cloud;
    std::shared_ptr<SharedPreferences> answeredPreferences;
    std::shared_ptr<WhatsappNotificationOutbox> answeredOutbox;
    std::shared_ptr<SqliteSettingsRepository> settingsStore;
    std::unique_ptr<SmsNotificationHandler> handler;
    int enqueued = 0;
    enum class Outbox { answered, away, none };
    // none: the entry is made but not written to the outbox's file, to show what that write costs.
    Outbox mode = Outbox::answered;

    NoticeBenchShop() {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        fill(manager->getDatabase());
        customers = std::make_shared<SqliteCustomerRepository>(*gateway);
        sales = std::make_shared<SqliteSaleRepository>(*gateway);
        smsLogs = std::make_shared<SmsLogRepository>(*manager);
        preferences = std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("shared_preferences.json")));
        preferences->setString(QStringLiteral("last_authenticated_company_id"), QStringLiteral("company-1"));
        // Never flushed here: the queue fills to its limit.
        outbox = std::make_shared<WhatsappNotificationOutbox>(
            std::make_shared<ApiClient>(QStringLiteral("http://127.0.0.1:9")), preferences);
        if (!cloud.listen()) std::abort();
        auto client = std::make_shared<ApiClient>(cloud.baseUrl());
        client->setJwtToken(cloud.issueToken());
        answeredPreferences = std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("answered_preferences.json")));
        answeredPreferences->setString(QStringLiteral("last_authenticated_company_id"), testing::FakeCloud::kCompanyId);
        answeredOutbox = std::make_shared<WhatsappNotificationOutbox>(client, answeredPreferences);
        SmsNotificationHandler::Collaborators parts;
        parts.events = std::shared_ptr<EventPublisher>(std::shared_ptr<void>(), &events);
        parts.customers = customers;
        parts.sales = sales;
        parts.smsLogs = smsLogs;
        auto service = std::make_shared<SmsService>();
        parts.getSmsService = [service] { return service; };
        parts.enqueueWhatsApp = [this](WhatsAppNotice notice) { return enqueue(std::move(notice)); };
        // As in the application: the stored record, read at each notice.
        settingsStore = std::make_shared<SqliteSettingsRepository>(*gateway);
        Settings settings = settingsStore->getSettings();
        settings.smsEnabled = true;
        settings.smsTemplate = QStringLiteral(R"([{"id":"sale_created","sms_enabled":true,"whatsapp_enabled":true}])");
        settingsStore->updateSettings(settings);
        parts.loadSettings = [this] { return readSettings(); };
        handler = std::make_unique<SmsNotificationHandler>(std::move(parts));
    }

    QCoro::Task<std::optional<Settings>> readSettings() { co_return settingsStore->getSettings(); }

    QCoro::Task<> enqueue(WhatsAppNotice notice) {
        Json entry = whatsAppRequestOf(notice);
        if (mode == Outbox::away) co_await outbox->enqueue(std::move(entry));
        if (mode == Outbox::answered) {
            co_await answeredOutbox->enqueue(std::move(entry));
            co_await answeredOutbox->flush();
        }
        ++enqueued;
    }

    static void fill(SqliteConnection& db) {
        SqliteTransaction transaction(db);
        SqliteStatement customer = db.prepare(QStringLiteral(
            "INSERT INTO customers (id, name, phone, balance, created_at, updated_at) VALUES (?, ?, ?, ?, 'x', 'x')"));
        for (int index = 0; index < kCustomers; ++index) {
            customer.bind(1, customerId(index))
                .bind(2, QStringLiteral("Müşteri Çelik %1").arg(index))
                .bind(3, QStringLiteral("0532 %1").arg(index, 7, 10, QChar(u'0')))
                .bind(4, index % 5 == 0 ? -120.5 : 0.0);
            customer.step();
            customer.reset();
        }
        SqliteStatement sale = db.prepare(QStringLiteral(
            "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, status, "
            "created_at, updated_at) VALUES (?, ?, 87.4, 87.4, 0, 'cash', 'completed', 'x', 'x')"));
        for (int index = 0; index < kEvents; ++index) {
            sale.bind(1, saleId(index)).bind(2, customerId(index * 19 % kCustomers));
            sale.step();
            sale.reset();
        }
        transaction.commit();
    }
};

NoticeBenchShop& shop() {
    static NoticeBenchShop instance;
    return instance;
}

void runSaleEvents(benchmark::State& state, NoticeBenchShop::Outbox mode) {
    NoticeBenchShop& notices = shop();
    notices.mode = mode;
    // One sale after another, each notice settled before the next sale, as at the counter.
    for (auto _ : state) {
        for (int index = 0; index < kEvents; ++index) {
            const int target = notices.enqueued + 1;
            SaleCreatedEvent event;
            event.saleId = saleId(index);
            event.customerId = customerId(index * 19 % kCustomers);
            event.items = {QStringLiteral("1 x Çaykur Rize Çayı 1 kg — 87,40 ₺")};
            notices.events.publish(event);
            notices.events.deliverPending();
            while (notices.enqueued < target) QCoreApplication::processEvents();
        }
    }
}

void BM_NoticeHandler_SaleEvents(benchmark::State& state) { runSaleEvents(state, NoticeBenchShop::Outbox::answered); }
void BM_NoticeHandler_SaleEventsCloudAway(benchmark::State& state) { runSaleEvents(state, NoticeBenchShop::Outbox::away); }
void BM_NoticeHandler_SaleEventsWithoutOutboxFile(benchmark::State& state) {
    runSaleEvents(state, NoticeBenchShop::Outbox::none);
}

void BM_Bare_FindByIdAndLogInsert(benchmark::State& state) {
    NoticeBenchShop& notices = shop();
    for (auto _ : state) {
        for (int index = 0; index < kEvents; ++index) {
            const std::optional<CustomerEntity> customer =
                notices.customers->findById(customerId(index * 19 % kCustomers));
            SmsLogEntry entry;
            entry.id = uuidV4();
            entry.phone = customer ? customer->phone : QString();
            entry.eventType = QStringLiteral("sale_created");
            entry.message = QStringLiteral("Merhaba");
            entry.createdAt = SystemClock::instance().now();
            notices.smsLogs->insertLog(entry);
        }
    }
}

// The stored queue's own floor: saved with the notice in it, then without it once the cloud took
// it, as every notice sent at once is kept; nothing else.
void BM_Bare_QueueSaves(benchmark::State& state) {
    NoticeBenchShop& notices = shop();
    const QString key = WhatsappNotificationOutbox::kStorageKey;
    for (auto _ : state) {
        for (int index = 0; index < kEvents; ++index) {
            const Json entry{{"client_event_id", toStd(uuidV4())},
                             {"event_key", "sale_created"},
                             {"recipient", "+905321234567"},
                             {"parameters", {"Müşteri Çelik", "87,40 TL"}},
                             {"_company_id", toStd(testing::FakeCloud::kCompanyId)},
                             {"_enqueued_at", "2026-12-30T08:00:00.000Z"},
                             {"_attempt_count", 0}};
            notices.answeredPreferences->setStringList(key, QStringList{dumpJson(entry)});
            notices.answeredPreferences->setStringList(key, {});
        }
    }
}

// The notice's own steps bare, each sale event's right after the handler's in the same loop: the
// customer read and the log row's insert and status update with raw sqlite3 on the shop's
// connection, the queue file written and synced with the entry and again without it (QSaveFile),
// and the entry posted to the same fake cloud with a bare QNetworkAccessManager.
class NoticeFloor {
public:
    explicit NoticeFloor(NoticeBenchShop& shop)
        : db_(shop.manager->getDatabase().handle()),
          customer_(prepared("SELECT * FROM customers WHERE id = ?")),
          insert_(prepared("INSERT OR REPLACE INTO sms_logs (id, phone, event_type, message, status, created_at, "
                           "sent_at, error_message, retry_count) VALUES (?, ?, 'sale_created', ?, 'pending', ?, NULL, "
                           "NULL, 0)")),
          update_(prepared("UPDATE sms_logs SET status = 'failed', error_message = 'Send failed' WHERE id = ?")),
          path_(shop.dir.filePath(QStringLiteral("floor_preferences.json"))),
          url_(shop.cloud.baseUrl() + WhatsappNotificationOutbox::kPath),
          token_("Bearer " + shop.cloud.issueToken().toUtf8()) {}
    ~NoticeFloor() {
        for (sqlite3_stmt* statement : {customer_, insert_, update_}) sqlite3_finalize(statement);
    }

    void notice(const QString& customer) {
        const QByteArray id = customer.toUtf8();
        sqlite3_bind_text(customer_, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        QByteArray phone;
        while (sqlite3_step(customer_) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(customer_); ++column) {
                if (std::strcmp(sqlite3_column_name(customer_, column), "phone") == 0) {
                    phone = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(customer_, column)));
                }
            }
        }
        sqlite3_reset(customer_);
        const QByteArray logId = uuidV4().toUtf8();
        const QByteArray message = "Sayın Müşteri, 87,40 TL tutarındaki alışverişiniz için teşekkür ederiz.";
        const QByteArray now = SystemClock::instance().now().toLocalIso().toUtf8();
        bindAll(insert_, {logId, phone, message, now});
        step(insert_);
        const Json entry{{"client_event_id", toStd(uuidV4())},
                         {"event_key", "sale_created"},
                         {"recipient", phone.toStdString()},
                         {"parameters", {"Müşteri Çelik", "87,40 TL"}},
                         {"_company_id", toStd(testing::FakeCloud::kCompanyId)},
                         {"_enqueued_at", now.toStdString()},
                         {"_attempt_count", 0}};
        save(Json{{toStd(WhatsappNotificationOutbox::kStorageKey), Json::array({dumpJson(entry).toStdString()})}});
        post(entry);
        save(Json{{toStd(WhatsappNotificationOutbox::kStorageKey), Json::array()}});
        bindAll(update_, {logId});
        step(update_);
    }

private:
    sqlite3_stmt* prepared(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) std::abort();
        return statement;
    }
    static void bindAll(sqlite3_stmt* statement, const std::vector<QByteArray>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].constData(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        }
    }
    void step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
        sqlite3_reset(statement);
    }
    void save(const Json& values) {
        QSaveFile file(path_);
        const QByteArray bytes = dumpJsonBytes(values);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) std::abort();
    }
    void post(const Json& entry) {
        QNetworkRequest request{QUrl(url_)};
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        request.setRawHeader("Authorization", token_);
        Json body = entry;
        for (const char* local : {"_company_id", "_enqueued_at", "_attempt_count"}) body.erase(local);
        std::unique_ptr<QNetworkReply> reply(network_.post(request, dumpJsonBytes(body)));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
    }

    sqlite3* db_;
    sqlite3_stmt* customer_;
    sqlite3_stmt* insert_;
    sqlite3_stmt* update_;
    QString path_;
    QString url_;
    QByteArray token_;
    QNetworkAccessManager network_;
};

void BM_NoticeHandler_BesideFloor(benchmark::State& state) {
    NoticeBenchShop& notices = shop();
    notices.mode = NoticeBenchShop::Outbox::answered;
    NoticeFloor floor(notices);
    double handlerMs = 0;
    double floorMs = 0;
    long long events = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        for (int index = 0; index < kEvents; ++index) {
            const QString customer = customerId(index * 19 % kCustomers);
            auto start = Clock::now();
            const int target = notices.enqueued + 1;
            SaleCreatedEvent event;
            event.saleId = saleId(index);
            event.customerId = customer;
            event.items = {QStringLiteral("1 x Çaykur Rize Çayı 1 kg — 87,40 ₺")};
            notices.events.publish(event);
            notices.events.deliverPending();
            while (notices.enqueued < target) QCoreApplication::processEvents();
            handlerMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            start = Clock::now();
            floor.notice(customer);
            floorMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            ++events;
        }
    }
    state.counters["handler_ms"] = handlerMs / static_cast<double>(events);
    state.counters["floor_ms"] = floorMs / static_cast<double>(events);
    state.counters["handler_per_floor"] = handlerMs / floorMs;
}

BENCHMARK(BM_NoticeHandler_SaleEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeHandler_BesideFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeHandler_SaleEventsCloudAway)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeHandler_SaleEventsWithoutOutboxFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_FindByIdAndLogInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_QueueSaves)->Unit(benchmark::kMillisecond);

void printNoticeRatios() {
    const auto& figures = bench::medians();
    const auto bare = figures.find("BM_Bare_FindByIdAndLogInsert");
    if (bare == figures.end() || bare->second <= 0) return;
    for (const char* name : {"BM_NoticeHandler_SaleEvents", "BM_NoticeHandler_SaleEventsCloudAway",
                             "BM_NoticeHandler_SaleEventsWithoutOutboxFile"}) {
        const auto handler = figures.find(name);
        if (handler == figures.end()) continue;
        const double perEvent = handler->second / kEvents;
        const bool isGoal = std::string(name) == "BM_NoticeHandler_SaleEvents";
        std::printf("per event: %s %.3f ms, bare %.3f ms, ratio %.2f%s\n", name, perEvent, bare->second / kEvents,
                    handler->second / bare->second,
                    !isGoal ? "" : perEvent <= 3.0 && handler->second <= 5 * bare->second ? " (goal <= 3 ms and <= 5x: met)"
                                                                                       : " (goal <= 3 ms and <= 5x: MISSED)");
    }
    if (const auto saves = figures.find("BM_Bare_QueueSaves"); saves != figures.end()) {
        std::printf("per event: the queue's two saves alone %.3f ms, %.2fx the bare; with the bare %.2fx (no handler keeping"
                    " the queue in that file runs below it)\n",
                    saves->second / kEvents, saves->second / bare->second, (saves->second + bare->second) / bare->second);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printNoticeRatios, [] {});
    return 0;
}

#pragma once

#include <QTest>
#include <QUrl>

#include "app/infrastructure/network/cloud_test_support.h"
#include "config/number_formatting.h"
#include "domain/events/event_publisher.h"
#include "hazelnut_wizard_fixture.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/documents/document_opener.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/hazelnut_wizard_submit_ops.h"
#include "presentation/widgets/hazelnut/wizard/wizard_submit_ops.h"
#include "providers/event_providers.h"
#include "providers/network_providers.h"
#include "providers/printing_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"

namespace korvala::testing {

// Where a shop's hazelnut documents go: receipts to a printer on 127.0.0.1, WhatsApp texts
// through the shop's outbox to the fake cloud.
struct HazelnutShopOutputs {
    // Before the container is made.
    void start(const QString& folder) {
        // ASSERT_TRUE returns from start alone, not from the caller's SetUp. A failed listen
        // therefore leaves client, preferences and outbox null.
        ASSERT_TRUE(cloud.listen());
        ASSERT_TRUE(receipts.listen());
        client = std::make_unique<ApiClient>(cloud.baseUrl(), std::chrono::seconds(5));
        client->setJwtToken(cloud.issueToken());
        preferences = std::make_shared<SharedPreferences>(folder + QStringLiteral("/cloud_preferences.json"));
        preferences->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
        // The empty deleter makes this a borrowed pointer: client stays the owner. It is declared
        // before outbox, so members are destroyed with the outbox's own reference going first.
        outbox = std::make_shared<WhatsappNotificationOutbox>(std::shared_ptr<ApiClient>(client.get(), [](ApiClient*) {}), preferences);
    }
    void addOverrides(std::vector<std::function<ProviderOverride()>>& overrides) {
        // The factories capture this, so the struct must stay at its address for as long as the
        // container may call them.
        overrides.push_back([this] { return whatsappNotificationOutboxProvider.overrideWith([this](Ref&) { return outbox; }); });
        overrides.push_back(
            [] { return printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }); });
    }
    // Every queued job ends on its printer, and a flush a send started ends against this cloud.
    void finish(const std::function<int()>& unsettledJobs) {
        // The wait keeps the event loop turning, which the print queue and the loopback sockets
        // need to make progress.
        EXPECT_TRUE(QTest::qWaitFor([&] { return unsettledJobs() == 0; }, 60'000));
        // The outbox is null when start gave up early.
        if (outbox) runTask(outbox->flush(), 10000);
    }

    FakeCloud cloud;
    FakeTcpPrinter receipts;
    std::unique_ptr<ApiClient> client;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<WhatsappNotificationOutbox> outbox;
};

// Counts the jobs still in one of the listed states. A job in another state counts as settled,
// whether it printed or failed.
inline int unsettledPrintJobs(SqliteConnection& db) {
    const auto row = db.queryOne(QStringLiteral(
        "SELECT COUNT(*) AS n FROM print_jobs WHERE state IN ('created', 'queued', 'rendering', 'sending', 'retryWait')"));
    return row ? row->textOr(QStringLiteral("n")).toInt() : 0;
}

// The wizard's submission over a real shop file with its outputs on loopback, and every step
// the submission takes outside itself written into one log in the order it happened.
class HazelnutSubmitTest : public HazelnutWizardTest {
protected:
    void SetUp() override {
        HazelnutWizardTest::SetUp();
        outputs_.start(path());
        outputs_.addOverrides(extraOverrides_);
        signIn(UserRole::owner);
        routeReceiptsToLoopback(*container().read(printingRepositoryProvider), outputs_.receipts.port());
        // The hook logs the file's extension instead of opening it, so a file ending in .pdf gives
        // the entry "pdf pdf". Returning true reports the document as opened.
        DocumentOpener::setOpenUrlForTesting([this](const QUrl& url) {
            log_ << QStringLiteral("pdf ") + url.fileName().section(u'.', -1);
            return true;
        });
        warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    }
    void TearDown() override {
        // The hook is static and captures this fixture, so it is taken out before anything is torn
        // down.
        DocumentOpener::setOpenUrlForTesting({});
        outputs_.finish([this] { return unsettledPrintJobs(db()); });
        HazelnutWizardTest::TearDown();
    }

    // Starts from the container's own ports and replaces the ones that would reach the screen.
    // Flags such as hasGibDialog_ are read here, so a test sets them before it calls this.
    HazelnutWizardSubmitPorts ports() {
        HazelnutWizardSubmitPorts p = hazelnutSubmitPortsOf(container(), nullptr);
        if (hasGibDialog_) {
            // The parameters are taken by value because the coroutine keeps its own copies in its
            // frame.
            p.gibMustahsilDialog = [this](CustomerEntity producer, HazelnutPriceCutEntity cut) -> QCoro::Task<> {
                log_ << QStringLiteral("e-müstahsil ") + producer.name + QStringLiteral(" ") + QString::number(cut.totalAmount, 'f', 2);
                // The log entry above is written first, so a failing dialog still shows up in the
                // order of steps.
                if (isGibFailing_) throw StateError(QStringLiteral("GİB oturumu açılamadı"));
                co_return;
            };
        }
        p.notify = [this](AppNotice notice) {
            // A notice without a colour is logged as #000000, the name of an invalid QColor.
            log_ << QStringLiteral("notice ") + notice.backgroundColor.value_or(QColor()).name() + QStringLiteral(" ") + notice.text;
            notices_.push_back(std::move(notice));
        };
        p.isShown = [this] { return isShown_; };
        p.close = [this] {
            log_ << QStringLiteral("close");
            isShown_ = false;
        };
        p.log = [this](const QString& line) { debug_ << line; };
        p.clock = &clock_;
        return p;
    }
    // One press of the final button on a shown wizard, waited for to its end.
    void submit(HazelnutWizardState& wizard, HazelnutWizardSubmitPorts submitPorts) {
        // An earlier submission's close leaves this false, so each press sets it again.
        isShown_ = true;
        HazelnutWizardSubmitOps ops(wizard, std::move(submitPorts));
        runTask(ops.submitWizard(), 60000);
    }
    void submit(HazelnutWizardState& wizard) { submit(wizard, ports()); }

    HazelnutWizardState& openLoaded(const CustomerEntity& producer, HazelnutWizardMode mode,
                                    std::optional<CustomerHazelnutEscrowEntity> target = std::nullopt) {
        HazelnutWizardOpening opening = forProducer(producer, mode);
        opening.targetEscrow = std::move(target);
        HazelnutWizardState& wizard = open(std::move(opening));
        // Runs the load to its end, so open advances and defaults that depend on the producer are
        // in the state before a test edits it.
        runTask(wizard.loadInitialData(), 5000);
        return wizard;
    }

    int printJobs() {
        const auto row = db().queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM print_jobs"));
        return row ? row->textOr(QStringLiteral("n")).toInt() : 0;
    }
    // The default condition "1" holds for every row, so leaving it out counts the whole table.
    int rows(const QString& table, const QString& where = QStringLiteral("1")) {
        const auto row = shopFile().queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where));
        return row ? row->textOr(QStringLiteral("n")).toInt() : 0;
    }
    // "event_key recipient" of each text the cloud took.
    QStringList texts() const {
        QStringList sent;
        for (const Json& event : outputs_.cloud.whatsappEvents()) {
            sent << jsonString(event, "event_key") + QStringLiteral(" ") + jsonString(event, "recipient");
        }
        return sent;
    }
    QString lastTextBody() const {
        // An empty string stands for no text at all, so a contains check fails cleanly instead of
        // reading back() of an empty list.
        return outputs_.cloud.whatsappEvents().empty() ? QString() : jsonString(outputs_.cloud.whatsappEvents().back(), "fallback_body");
    }
    // The domain events the controller published, by type name.
    QStringList publishedEvents() {
        QStringList names;
        for (const auto& event : container().read(eventPublisherProvider)->recentEvents()) names << QString::fromLatin1(event->typeName());
        return names;
    }
    static QString lira(double value) { return NumberFormatting::toTurkishCurrency(value); }

    HazelnutShopOutputs outputs_;
    QStringList log_;
    QStringList debug_;
    std::vector<AppNotice> notices_;
    bool isShown_ = true;
    bool hasGibDialog_ = false;
    bool isGibFailing_ = false;
};

}  // namespace korvala::testing

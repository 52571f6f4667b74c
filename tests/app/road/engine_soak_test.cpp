#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <iostream>
#include <random>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/pages/sales_page.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "providers/database_providers.h"
#include "providers/hardware_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/sync_providers.h"
#include "road_fixture.h"
#include "soak_support.h"
#include "support/fake_terminal_bridge.h"
#include "support/standin_process.h"

// Many killed starts of one shop on one engine, with a fifth of the cloud's push answers and a
// quarter of the card terminal's approvals lost: every sale the counter acknowledged is on the
// engine and on the cloud once, has its receipt job and comes out of the printer once, every card
// charge belongs to one card sale, and no change the shop made is rejected for good.
//
// KORVALA_ENGINE_SOAK_ROUNDS sets the number of rounds per engine (none: skipped),
// KORVALA_ENGINE_SOAK_SEED the first round's seed (default: a fresh one, printed),
// KORVALA_ENGINE_SOAK_KEEP=1 keeps each round's folder.

namespace korvala::testing {
namespace {

// The customer the counter edits between sales, the same one at every start.
const QString kEngineSoakCustomerId = QStringLiteral("7d3c1a52-4b0e-4f7a-9c1e-5a0c00000001");

// What one round found; every figure but `acknowledged` counts faults.
struct EngineSoakCounts {
    int acknowledged = 0;
    int lost = 0;
    int doubled = 0;
    int printedTwice = 0;
    int withoutReceipt = 0;
    int rejected = 0;
    int editsNotOnCloud = 0;
    int brokenStarts = 0;
    int chargedTwice = 0;
    int chargesWithoutSale = 0;
    int cardSalesWithoutCharge = 0;
    int unsent = 0;

    int faults() const {
        return lost + doubled + printedTwice + withoutReceipt + rejected + editsNotOnCloud + brokenStarts + chargedTwice +
               chargesWithoutSale + cardSalesWithoutCharge + unsent;
    }
    EngineSoakCounts& operator+=(const EngineSoakCounts& other) {
        acknowledged += other.acknowledged;
        lost += other.lost;
        doubled += other.doubled;
        printedTwice += other.printedTwice;
        withoutReceipt += other.withoutReceipt;
        rejected += other.rejected;
        editsNotOnCloud += other.editsNotOnCloud;
        brokenStarts += other.brokenStarts;
        chargedTwice += other.chargedTwice;
        chargesWithoutSale += other.chargesWithoutSale;
        cardSalesWithoutCharge += other.cardSalesWithoutCharge;
        unsent += other.unsent;
        return *this;
    }
    std::string line() const {
        return QStringLiteral("acknowledged %1, lost %2, doubled %3, receipts printed twice %4, without a receipt job %5, "
                              "rows rejected for good %6, last edits not on the cloud %7, broken starts %8, cards charged "
                              "twice under one key %9, charges without a card sale %10, card sales without a charge %11, outbox rows "
                              "unsent after the last pass %12")
            .arg(acknowledged)
            .arg(lost)
            .arg(doubled)
            .arg(printedTwice)
            .arg(withoutReceipt)
            .arg(rejected)
            .arg(editsNotOnCloud)
            .arg(brokenStarts)
            .arg(chargedTwice)
            .arg(chargesWithoutSale)
            .arg(cardSalesWithoutCharge)
            .arg(unsent)
            .toStdString();
    }
};

// Copies per sale id that reached the printer: each connection is one job, and a receipt's QR
// code carries "sale|<id>|<total>".
QMap<QString, int> printedCopiesBySale(const FakeTcpPrinter& printer) {
    static const QRegularExpression saleInQr(QStringLiteral("sale\\|([0-9A-Za-z_.:-]+)\\|"));
    QMap<QString, int> copies;
    for (const QByteArray& job : printer.receivedPerConnection()) {
        QSet<QString> inJob;
        for (auto match = saleInQr.globalMatch(QString::fromLatin1(job)); match.hasNext();) inJob.insert(match.next().captured(1));
        for (const QString& sale : inJob) ++copies[sale];
    }
    return copies;
}

// Outbox rows no later pass will send: the legacy queue's and the core engine's.
int rowsRejectedForGood(const QStringList& databaseFiles, QStringList& found) {
    int rows = 0;
    for (const QString& file : databaseFiles) {
        if (!QFileInfo(file).isFile()) continue;
        SqliteConnection database(file, SqliteConnection::OpenMode::ReadOnly);
        auto take = [&](const QString& table, const QString& sql) {
            if (!database.tableExists(table)) return;
            for (const SqliteRow& row : database.query(sql)) {
                ++rows;
                found << QStringLiteral("%1 %2 %3 %4: %5")
                             .arg(table, row.textOr(QStringLiteral("entity")), row.textOr(QStringLiteral("entity_id")),
                                  row.textOr(QStringLiteral("state")), row.textOr(QStringLiteral("error")));
            }
        };
        take(QStringLiteral("sync_outbox_v4"),
             QStringLiteral("SELECT * FROM sync_outbox_v4 WHERE state IN ('REJECTED', 'DEAD_LETTER')"));
        take(QStringLiteral("sync_events"), QStringLiteral("SELECT * FROM sync_events WHERE sync_state = 'REJECTED'"));
    }
    return rows;
}

// Outbox rows the last start's final pass left to send, on either engine.
int rowsLeftUnsent(const QStringList& databaseFiles, QStringList& found) {
    int rows = 0;
    for (const QString& file : databaseFiles) {
        if (!QFileInfo(file).isFile()) continue;
        SqliteConnection database(file, SqliteConnection::OpenMode::ReadOnly);
        auto take = [&](const QString& table, const QString& sql) {
            if (!database.tableExists(table)) return;
            for (const SqliteRow& row : database.query(sql)) {
                ++rows;
                found << QStringLiteral("%1 %2 %3 %4").arg(table, row.textOr(QStringLiteral("entity")),
                                                         row.textOr(QStringLiteral("entity_id")), row.textOr(QStringLiteral("state")));
            }
        };
        take(QStringLiteral("sync_outbox_v4"), QStringLiteral("SELECT entity_type AS entity, entity_id, state FROM sync_outbox_v4 "
                                                              "WHERE state IN ('PENDING', 'SENDING', 'IN_FLIGHT', 'FAILED')"));
        take(QStringLiteral("sync_events"),
             QStringLiteral("SELECT entity_type AS entity, entity_id, sync_state AS state FROM sync_events WHERE sync_state IN "
                            "('PENDING', 'TRANSIENT_ERROR', 'IN_FLIGHT') OR sync_state IS NULL"));
    }
    return rows;
}

std::string engineSoakJoined(const QStringList& lines, int most = 12) {
    QStringList shown = lines.mid(0, most);
    if (lines.size() > most) shown << QStringLiteral("... %1 more").arg(lines.size() - most);
    return shown.join(QStringLiteral("\n    ")).toStdString();
}

// The parameter: true keeps the legacy engine at every start, false is a fresh install on the
// core engine.
class EngineSoakTest : public ::testing::TestWithParam<bool> {
protected:
    EngineSoakCounts runRound(int round, quint32 seed);
};

EngineSoakCounts EngineSoakTest::runRound(int round, quint32 seed) {
    const bool isLegacy = GetParam();
    EngineSoakCounts counts;
    std::mt19937 draws(seed);
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    if (qEnvironmentVariableIsSet("KORVALA_ENGINE_SOAK_KEEP")) {
        folder.setAutoRemove(false);
        std::cout << "engine soak round " << round << " keeps " << folder.path().toStdString() << std::endl;
    }
    const QDir root(folder.path());
    const QString home = root.filePath(QStringLiteral("shop"));
    const QString cloudFile = root.filePath(QStringLiteral("cloud.sqlite"));
    FakeTcpPrinter printer;
    EXPECT_TRUE(printer.listen());
    // Every sale request charges the card; the approval of a quarter of them never reaches the
    // shop. The keys charged are written down, as the terminal's own screen would show them to
    // the cashier.
    FakeTerminalBridge terminal;
    EXPECT_TRUE(terminal.listen());
    const QString chargedFile = root.filePath(QStringLiteral("terminal-charged.txt"));
    std::mt19937 terminalDraws(seed ^ 0x7e41u);
    QStringList chargedKeys;
    terminal.setRequestListener([&](const QByteArray& line) {
        const Json request = parseJson(line);
        if (jsonString(request, "operation") != QLatin1String("sale")) return;
        if (terminalDraws() % 4 == 0) terminal.queueSale(BridgeReply::lostApproval({}));
        const QString key = jsonString(request, "idempotencyKey");
        chargedKeys << key;
        QFile file(chargedFile);
        if (!file.open(QIODevice::Append) || file.write((key + u'\n').toUtf8()) < 0) ADD_FAILURE() << "charged keys not written";
    });

    quint16 cloudPort = 0;
    QString cloudAddress;
    // The cloud on the port it had, so that the shop finds it again after a restart.
    auto startCloud = [&](QStringList extra) {
        extra << QStringLiteral("--data") << cloudFile << QStringLiteral("--seed-shop") << QStringLiteral("--port")
              << QString::number(cloudPort);
        auto cloud = std::make_unique<StandinProcess>(QStringLiteral("korvala-cloud-standin"), extra);
        if (!cloud->start()) {
            ADD_FAILURE() << "the cloud stand-in did not start: " << cloud->errors().toStdString();
            return std::unique_ptr<StandinProcess>();
        }
        cloudAddress = cloud->address();
        cloudPort = quint16(QUrl(cloudAddress).port());
        return cloud;
    };

    QStringList acknowledged;
    QStringList replayed;
    QString company;
    int starts = 0;
    int countAsked = 0;
    // One start in `role`. With `killAfter` > 0 it is killed after so many acknowledged sales:
    // by this process a seeded moment later, or, with `killsItself`, by itself right after the
    // sale commits, before the cart's save. With 0 it is left to end by itself. Its lines.
    auto runStart = [&](const QString& role, int killAfter, bool killsItself) -> SoakChild* {
        ++starts;
        const QString log = root.filePath(QStringLiteral("start-%1-%2.log").arg(starts).arg(role));
        auto* child = new SoakChild(QStringLiteral("EngineSoakChild.*"),
                                    {{QStringLiteral("KORVALA_ENGINE_SOAK_CHILD"), role},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_LEGACY"), isLegacy ? QStringLiteral("1") : QString()},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_HOME"), home},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_CLOUD"), cloudAddress},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_PRINTER"), QString::number(printer.port())},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_TERMINAL"), QString::number(terminal.port())},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_CHARGED"), chargedFile},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_KILL_AT"),
                                      QString::number(killsItself ? killAfter : 0)},
                                     {QStringLiteral("KORVALA_ENGINE_SOAK_SEED"), QString::number(draws())}},
                                    log);
        const int lateBy = int(draws() % 1500);
        bool isBroken = !child->waitForLines(QStringLiteral("engine "), 1, kSoakStartLimitMs);
        if (!isBroken && killAfter > 0 && killsItself) {
            isBroken = !child->waitForExit(kSoakSaleLimitMs * killAfter) ||
                       child->linesWith(QStringLiteral("sale committed ")).size() < killAfter;
        } else if (!isBroken && killAfter > 0) {
            isBroken = !child->waitForLines(QStringLiteral("sale committed "), killAfter, kSoakSaleLimitMs * killAfter);
            // The kill lands somewhere in what follows: the cart's save, the receipt, a push,
            // an edit or the next sale.
            if (!isBroken && lateBy > 0) QTest::qWait(lateBy);
            isBroken = isBroken || !child->isRunning();
            child->kill();
        } else if (!isBroken) {
            isBroken = !child->waitForExit(kSoakStartLimitMs) || child->exitCode() != 0;
        }
        child->kill();
        const QStringList sold = child->linesWith(QStringLiteral("sale committed "));
        for (const QString& sale : sold) {
            if (company.isEmpty()) company = sale.section(QLatin1Char(' '), 0, 0);
            acknowledged << sale.section(QLatin1Char(' '), 1, 1);
        }
        replayed << child->linesWith(QStringLiteral("sale replayed "));
        countAsked += int(child->linesWith(QStringLiteral("terminal asked ")).size());
        const QStringList engine = child->linesWith(QStringLiteral("engine "));
        std::cout << "  start " << starts << " (" << role.toStdString() << "): engine "
                  << (engine.isEmpty() ? std::string("none") : engine.first().section(u' ', 0, 0).toStdString())
                  << ", paid cart replayed " << child->linesWith(QStringLiteral("sale replayed ")).size()
                  << ", sales acknowledged " << sold.size() << ", edits "
                  << child->linesWith(QStringLiteral("edited ")).size()
                  << (killAfter > 0 ? (killsItself ? ", killed itself after the commit" : ", killed") : "")
                  << (killAfter > 0 && !killsItself ? QStringLiteral(" %1 ms later").arg(lateBy).toStdString() : "")
                  << std::endl;
        if (isBroken) {
            ++counts.brokenStarts;
            std::cout << "  start " << starts << " broke; it printed:\n"
                      << child->transcript() << "\n  and its log ends:\n" << soakLogTail(log) << std::endl;
        }
        return child;
    };

    std::cout << "engine soak " << (isLegacy ? "legacy" : "core") << " round " << round << " seed " << seed << std::endl;
    // The shop sells across killed starts while a fifth of the push answers are lost.
    std::unique_ptr<StandinProcess> cloud = startCloud(
        {QStringLiteral("--drop-push-answer-rate"), QStringLiteral("20"), QStringLiteral("--seed"), QString::number(seed)});
    if (!cloud) return counts;
    for (int i = 0, count = 3 + int(draws() % 2); i < count; ++i) {
        const int killAfter = 1 + int(draws() % 3);
        // The second start always kills itself after the commit; the others now and then.
        const bool killsItself = i == 1 || draws() % 3 == 0;
        delete runStart(i == 0 ? QStringLiteral("first") : QStringLiteral("sell"), killAfter, killsItself);
    }
    cloud->kill();
    // A last start with every answer delivered, left to sync and report.
    cloud = startCloud({});
    if (!cloud) return counts;
    const std::unique_ptr<SoakChild> report(runStart(QStringLiteral("report"), 0, false));
    cloud->kill();

    const QStringList engine = report->linesWith(QStringLiteral("engine "));
    const QStringList localSales = report->linesWith(QStringLiteral("local sale "));
    const QSet<QString> local(localSales.begin(), localSales.end());
    const std::vector<StoredChange> changes = company.isEmpty() ? std::vector<StoredChange>() : standinChanges(cloudFile, company);
    QMap<QString, int> onCloud;
    for (const StoredChange& change : changes) {
        if (change.entityType == QLatin1String("sale")) ++onCloud[change.entityId];
    }
    const QString store = report->linesWith(QStringLiteral("print store ")).value(0);
    const QMap<QString, int> jobs = receiptJobsBySale(store);
    const QMap<QString, int> printed = printedCopiesBySale(printer);

    counts.acknowledged = int(acknowledged.size());
    QStringList faults;
    const bool hasReport = !engine.isEmpty();
    for (const QString& sale : acknowledged) {
        const bool isLocal = local.contains(sale);
        const int copies = onCloud.value(sale);
        if ((hasReport && !isLocal) || copies == 0) {
            ++counts.lost;
            faults << QStringLiteral("lost %1 (on the engine %2, on the cloud %3 times)").arg(sale).arg(isLocal).arg(copies);
        }
        if (copies > 1) {
            ++counts.doubled;
            faults << QStringLiteral("doubled %1 (on the cloud %2 times)").arg(sale).arg(copies);
        }
        if (jobs.value(sale) == 0) {
            ++counts.withoutReceipt;
            faults << QStringLiteral("no receipt job for %1").arg(sale);
        }
    }
    if (acknowledged.size() != QSet<QString>(acknowledged.begin(), acknowledged.end()).size()) {
        ++counts.doubled;
        faults << QStringLiteral("one sale id acknowledged twice");
    }
    // Every sale the shop holds, acknowledged or committed just before a kill. One the kill
    // took before the line came out may have shown its notice yet: said, not counted.
    int unacknowledgedWithoutJob = 0;
    for (const QString& sale : local) {
        if (!acknowledged.contains(sale) && jobs.value(sale) == 0) ++unacknowledgedWithoutJob;
        if (printed.value(sale) > 1) {
            ++counts.printedTwice;
            faults << QStringLiteral("receipt of %1 printed %2 times").arg(sale).arg(printed.value(sale));
        }
        if (onCloud.value(sale) > 1 && !acknowledged.contains(sale)) {
            ++counts.doubled;
            faults << QStringLiteral("doubled %1 (on the cloud %2 times)").arg(sale).arg(onCloud.value(sale));
        }
    }
    // The last edit of the product and of the customer is the last the cloud holds of them.
    for (const auto& [entity, id, prefix] :
         {std::tuple{QStringLiteral("product"), kSoakBarcode, QStringLiteral("product name ")},
          std::tuple{QStringLiteral("customer"), kEngineSoakCustomerId, QStringLiteral("customer name ")}}) {
        const QString name = report->linesWith(prefix).value(0);
        if (name.isEmpty()) continue;
        QString lastOnCloud;
        for (const StoredChange& change : changes) {
            if (change.entityType == entity && change.entityId == id) lastOnCloud = jsonString(change.payload, "name");
        }
        if (lastOnCloud != name) {
            ++counts.editsNotOnCloud;
            faults << QStringLiteral("%1 is \"%2\" here, \"%3\" on the cloud").arg(entity, name, lastOnCloud);
        }
    }

    // One charge per card sale: a second charge under one key, a charge the shop holds no sale
    // for, or a card sale nobody was charged for.
    const QStringList cardSales = report->linesWith(QStringLiteral("card sale "));
    for (const QString& key : QSet<QString>(chargedKeys.begin(), chargedKeys.end())) {
        if (terminal.chargeCount(key) > 1) {
            ++counts.chargedTwice;
            faults << QStringLiteral("card charged %1 times under %2").arg(terminal.chargeCount(key)).arg(key);
        }
    }
    if (hasReport && chargedKeys.size() > cardSales.size()) {
        counts.chargesWithoutSale = int(chargedKeys.size() - cardSales.size());
        faults << QStringLiteral("%1 card charges, %2 card sales").arg(chargedKeys.size()).arg(cardSales.size());
    }
    if (hasReport && cardSales.size() > chargedKeys.size()) {
        counts.cardSalesWithoutCharge = int(cardSales.size() - chargedKeys.size());
        faults << QStringLiteral("%1 card sales, %2 card charges").arg(cardSales.size()).arg(chargedKeys.size());
    }

    QStringList rejectedRows;
    counts.rejected = rowsRejectedForGood({store, engine.value(0).section(u' ', 1)}, rejectedRows);
    QStringList unsentRows;
    // The engine's own file: the core engine sends nothing of the legacy outbox.
    counts.unsent = rowsLeftUnsent({engine.value(0).section(u' ', 1)}, unsentRows);
    for (const QString& row : unsentRows) faults << QStringLiteral("unsent after the last pass: ") + row;
    if (!hasReport) faults << QStringLiteral("the last start did not report");

    std::cout << "engine soak " << (isLegacy ? "legacy" : "core") << " round " << round << " seed " << seed << ": "
              << counts.line() << std::endl;
    std::cout << "  engine at the end: " << (hasReport ? engine.first().toStdString() : std::string("no report"))
              << "; local sales " << local.size() << ", on the cloud " << onCloud.size() << ", receipt jobs "
              << jobs.size() << " (none for " << unacknowledgedWithoutJob << " sales committed unacknowledged before a kill)"
              << ", printer jobs " << printer.connectionCount() << ", card charges " << chargedKeys.size()
              << " (answers asked of the cashier " << countAsked << ")" << ", outbox pending "
              << report->linesWith(QStringLiteral("outbox pending ")).value(0, QStringLiteral("?")).toStdString()
              << std::endl;
    if (!faults.isEmpty()) std::cout << "  faults:\n    " << engineSoakJoined(faults) << std::endl;
    if (counts.faults() > 0 && folder.autoRemove()) {
        folder.setAutoRemove(false);
        std::cout << "  the round's folder is kept: " << folder.path().toStdString() << std::endl;
    }
    if (!rejectedRows.isEmpty()) std::cout << "  rejected rows:\n    " << engineSoakJoined(rejectedRows) << std::endl;
    return counts;
}

TEST_P(EngineSoakTest, KilledStartsWithLostPushAnswersNeitherLoseNorDoubleNorRejectAnything) {
    // Asked for only: a round is half a minute per engine, and the suite's run already goes
    // through killed starts in the cut-over soak.
    const int rounds = soakCountFrom("KORVALA_ENGINE_SOAK_ROUNDS", 0);
    if (rounds == 0) GTEST_SKIP() << "KORVALA_ENGINE_SOAK_ROUNDS=<n> runs n rounds";
    const quint32 seed = soakSeedFrom("KORVALA_ENGINE_SOAK_SEED");
    const char* engine = GetParam() ? "legacy" : "core";
    std::cout << "engine soak " << engine << " seed " << seed << ", rounds " << rounds
              << " (KORVALA_ENGINE_SOAK_SEED=" << seed << " repeats them)" << std::endl;
    EngineSoakCounts total;
    for (int round = 1; round <= rounds; ++round) total += runRound(round, seed + quint32(round - 1));
    std::cout << "engine soak " << engine << " total over " << rounds << " rounds: " << total.line() << std::endl;
    EXPECT_EQ(total.faults(), 0) << total.line();
    EXPECT_GT(total.acknowledged, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineSoakTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Legacy" : "Core"; });

// The customer the counter edits, added when the engine in use does not know it.
void ensureSoakCustomer(RoadDriver& app) {
    const std::shared_ptr<ICustomerRepository> customers = app.container().read(customerRepositoryProvider);
    if (customers->findById(kEngineSoakCustomerId)) return;
    CustomerEntity customer;
    customer.id = kEngineSoakCustomerId;
    customer.name = QStringLiteral("Ayşe Yıldırım");
    customer.phone = QStringLiteral("05321234567");
    customer.createdAt = Timestamp::fromLocal(2026, 1, 5, 9);
    customers->create(customer);
}

// The shop renames the product or the customer, so their next change follows whatever answer
// the cloud lost for this one.
void editBetweenSales(RoadDriver& app, std::mt19937& draws) {
    const QString stamp = QString::number(draws() % 1000000);
    if (draws() % 2 == 0) {
        const std::shared_ptr<IProductRepository> products = app.container().read(productRepositoryProvider);
        std::optional<ProductEntity> product = products->findById(kSoakBarcode);
        if (!product) return;
        product->name = QStringLiteral("Ülker Çikolatalı Gofret ") + stamp;
        products->update(*product);
        std::cout << "edited product " << product->name.toStdString() << std::endl;
    } else {
        const std::shared_ptr<ICustomerRepository> customers = app.container().read(customerRepositoryProvider);
        std::optional<CustomerEntity> customer = customers->findById(kEngineSoakCustomerId);
        if (!customer) return;
        customer->name = QStringLiteral("Ayşe Yıldırım ") + stamp;
        customers->update(*customer);
        std::cout << "edited customer " << customer->name.toStdString() << std::endl;
    }
}

// A cart paid when the kill came returns unsettled: the cashier pays it again under its key
// and the engine replays the sale. Any other cart the cashier starts afresh.
void settleReturnedCart(RoadDriver& app, const QString& company) {
    const std::shared_ptr<SalesFlowNotifier> flow = app.container().read(salesFlowProvider.notifier);
    const SalesFlowState returned = flow->state();
    if (!returned.cartQuantities.empty() && returned.status == SalesFlowStatus::failed &&
        !returned.idempotencyKey.isEmpty()) {
        const std::vector<SaleEntity> before = app.sales();
        const bool isCard = returned.paymentMethod == QLatin1String("card");
        // What the cart came back with, what the terminal's journal and the engine hold under its key.
        const std::optional<TerminalPaymentIntent> attempt =
            app.container().read(terminalPaymentJournalProvider)->findByIdempotencyKey(returned.idempotencyKey);
        const std::optional<SaleEntity> recorded =
            app.container().read(saleRepositoryProvider)->findByIdempotencyKey(returned.idempotencyKey);
        std::cout << "returned cart " << returned.idempotencyKey.toStdString() << " " << returned.paymentMethod.toStdString()
                  << " " << returned.totalCents() << " kuruş; card attempt "
                  << (attempt ? storedName(attempt->state).toStdString() : std::string("none")) << "; sale "
                  << (recorded ? (recorded->paymentMethod + u' ' + QString::number(recorded->totalAmount)).toStdString()
                               : std::string("none"))
                  << std::endl;
        ASSERT_TRUE(app.pressPay(isCard ? RoadDriver::PayWith::card : RoadDriver::PayWith::cash));
        ASSERT_TRUE(app.awaitIdleCounter());
        const std::vector<SaleEntity> after = app.sales();
        // No sale was recorded under the key before the kill: this one is new.
        for (const SaleEntity& sale : after) {
            if (std::none_of(before.begin(), before.end(), [&](const SaleEntity& old) { return old.id == sale.id; })) {
                std::cout << "sale committed " << company.toStdString() << " " << sale.id.toStdString() << std::endl;
            }
        }
        if (after.size() == before.size()) std::cout << "sale replayed " << returned.idempotencyKey.toStdString() << std::endl;
    } else {
        flow->clearCart();
    }

}

// Runs only as a child of the soak above, with its environment: "first" signs in, "first"
// and "sell" sell until they are killed, "report" syncs and says what the shop holds.
TEST(EngineSoakChild, RunsOneStartAsTheSoakSays) {
    const QString role = qEnvironmentVariable("KORVALA_ENGINE_SOAK_CHILD");
    if (role.isEmpty()) GTEST_SKIP() << "runs as a child of the engine soak";
    RoadDriver::useHome(qEnvironmentVariable("KORVALA_ENGINE_SOAK_HOME"), qEnvironmentVariable("KORVALA_ENGINE_SOAK_CLOUD"));
    if (!qEnvironmentVariable("KORVALA_ENGINE_SOAK_LEGACY").isEmpty()) RoadDriver::stayOnLegacyEngine();
    RoadDriver::useTerminalAt(quint16(qEnvironmentVariableIntValue("KORVALA_ENGINE_SOAK_TERMINAL")));
    RoadDriver app;
    app.answerTerminalQuestionsWith([file = qEnvironmentVariable("KORVALA_ENGINE_SOAK_CHARGED")](const QString& key) {
        QFile charged(file);
        if (!charged.open(QIODevice::ReadOnly)) return false;
        return QString::fromUtf8(charged.readAll()).split(u'\n').contains(key);
    });
    ASSERT_TRUE(app.start());
    if (role == QLatin1String("first")) {
        ASSERT_TRUE(app.signIn(kSoakEmail, kSoakPassword));
    } else {
        ASSERT_TRUE(app.waitForLocation(QStringLiteral("/"), 60000));
    }
    DatabaseManager& manager = *app.container().read(databaseManagerProvider);
    std::cout << "engine " << (isOnCoreEngine(app) ? "core " : "legacy ") << engineDatabasePath(app).toStdString()
              << std::endl;
    // The print queue lives beside the legacy tables whichever engine sells.
    std::cout << "print store " << manager.getLegacyDatabasePath().toStdString() << std::endl;

    if (role == QLatin1String("report")) {
        const QPointer<SalesPage> counter = app.openCounter();
        ASSERT_FALSE(counter.isNull());
        settleReturnedCart(app, app.companyId());
        EXPECT_TRUE(app.waitForDiagnostics(QStringLiteral("printRuntime done"), 60000));
        // The receipts a kill left unqueued are queued by the start before they are counted.
        EXPECT_TRUE(app.waitForDiagnostics(QStringLiteral("pendingSaleReceipts done"), 60000));
        EXPECT_TRUE(syncEverything(app, 120000));
        std::cout << "outbox pending " << app.container().read(syncProvider)->state().pendingOutboxCount << std::endl;
        for (const SaleEntity& sale : app.sales()) {
            std::cout << "local sale " << sale.id.toStdString() << std::endl;
            // The core engine names a card payment by its payment row's type.
            const QString method = sale.paymentMethod.toLower();
            if (method == QLatin1String("card") || method == QLatin1String("creditcard")) {
                std::cout << "card sale " << sale.id.toStdString() << std::endl;
            }
        }
        if (const auto product = app.container().read(productRepositoryProvider)->findById(kSoakBarcode)) {
            std::cout << "product name " << product->name.toStdString() << std::endl;
        }
        if (const auto customer = app.container().read(customerRepositoryProvider)->findById(kEngineSoakCustomerId)) {
            std::cout << "customer name " << customer->name.toStdString() << std::endl;
        }
        return;
    }

    const QPointer<SalesPage> counter = app.openCounter();
    ASSERT_FALSE(counter.isNull());
    app.routeReceiptsTo(quint16(qEnvironmentVariableIntValue("KORVALA_ENGINE_SOAK_PRINTER")));
    ensureSoakProduct(app);
    ensureSoakCustomer(app);
    const QString company = app.companyId();
    const std::shared_ptr<SalesFlowNotifier> flow = app.container().read(salesFlowProvider.notifier);
    settleReturnedCart(app, company);

    std::mt19937 draws(qEnvironmentVariable("KORVALA_ENGINE_SOAK_SEED").toUInt());
    const int killAt = qEnvironmentVariableIntValue("KORVALA_ENGINE_SOAK_KILL_AT");
    for (int i = 1; i <= 500; ++i) {
        if (i > 1 && draws() % 2 == 0) editBetweenSales(app, draws);
        const bool isCard = draws() % 2 == 1;
        // The code as the scanner hands it over: key timing under a loaded sanitizer build is
        // not what this soak is about.
        ASSERT_FALSE(counter.isNull());
        counter->onBarcodeScanned(kSoakBarcode);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines() == QStringList{kSoakBarcode + QStringLiteral("=1")}; }, 60'000))
            << app.cartLines().join(u' ').toStdString();
        const std::vector<SaleEntity> before = app.sales();
        // The kill right after the engine recorded the sale, while the saved cart still says
        // it is being paid.
        ListenerSubscription killer;
        if (i == killAt) {
            killer = flow->addListener(
                [&app, before, company](const SalesFlowState& state) {
                    if (state.status == SalesFlowStatus::processing) return;
                    for (const SaleEntity& sale : app.sales()) {
                        if (std::any_of(before.begin(), before.end(), [&](const SaleEntity& old) { return old.id == sale.id; })) continue;
                        std::cout << "sale committed " << company.toStdString() << " " << sale.id.toStdString() << std::endl;
                        std::raise(SIGKILL);
                    }
                },
                false);
        }
        const std::optional<SaleEntity> sale = app.payExactly(isCard ? RoadDriver::PayWith::card : RoadDriver::PayWith::cash);
        ASSERT_TRUE(sale.has_value());
        std::cout << "sale committed " << company.toStdString() << " " << sale->id.toStdString() << " "
                  << (isCard ? "card" : "cash") << std::endl;
    }
    QTest::qWait(600000);
    FAIL() << "not killed";
}

}  // namespace
}  // namespace korvala::testing

/*
 * Stores one sale of each payment kind and compares the resulting rows, as text, with a golden
 * file. The same test runs twice, once with the service the fixture provides and once with a
 * repository that writes the final status through a full update, and both runs must match one
 * file. Tables are dumped column by column in a form that keeps integers, reals, texts, blobs and
 * nulls apart. When an environment variable is set, the file is written from the current output
 * before the comparison.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "legacy_service_fixture.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

QString goldenPath() {
    return korvala::testing::testsPath(QStringLiteral("app/domain/services/golden/sale_stored_rows.txt"));
}

// Gives each storage class its own spelling: a real 115 becomes 115r and an integer 115 stays 115,
// while quotes keep the text NULL apart from a null. Seventeen significant digits are enough to
// tell any two doubles apart.
QString valueText(const SqliteValue& value) {
    if (isNull(value)) return QStringLiteral("NULL");
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real, 'g', 17) + QStringLiteral("r");
    if (const auto* text = std::get_if<QString>(&value)) return QLatin1Char('\'') + *text + QLatin1Char('\'');
    return QStringLiteral("x'") + QString::fromLatin1(std::get<QByteArray>(value).toHex()) + QLatin1Char('\'');
}

// The final status written by rewriting the sale's lines, as every other sale update does.
class RewritingStatusRepository final : public testing::ForwardingSaleRepository {
public:
    using ForwardingSaleRepository::ForwardingSaleRepository;
    // Sends the status write down the path of a full update, which is the one difference between
    // the two runs.
    int updateStatus(const SaleEntity& sale) override { return inner_.update(sale); }
};

// Every column with its storage class, so a value that turns from real into integer shows.
// The outbox's mutation id and time come from the system clock and random ids, so they stay out.
// Both ways of writing the final status must store the very rows of the golden file.
class SaleStoredRowsTest : public testing::LegacyServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LegacyServiceTest::SetUp();
        // For false, the service built by the base fixture stays in place.
        if (!GetParam()) return;
        rewriting_ = std::make_unique<RewritingStatusRepository>(*sales_);
        // The service holds a reference to the repository, so the repository is created first and
        // released last.
        salesService_ = std::make_unique<SalesService>(SalesService::Dependencies{
            *rewriting_, *inventory_, *payments_, events_, gateway(), *refunds_, *telemetry_, uuids_,
            [this](const QString& customerId) { ledgerChecks_.push_back(customerId); }, clock_});
    }
    void TearDown() override {
        // Both go before the base teardown, because they refer to objects that the base fixture
        // owns.
        salesService_.reset();
        rewriting_.reset();
        LegacyServiceTest::TearDown();
    }
    std::unique_ptr<RewritingStatusRepository> rewriting_;

    // Column names come from the result itself, so a column added to a table read with SELECT *
    // changes the output and the golden file has to follow.
    QString dump(const QString& title, const QString& sql) {
        QString out = title + QLatin1Char('\n');
        for (const SqliteRow& row : db().query(sql)) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i) cells << row.name(i) + QLatin1Char('=') + valueText(row.at(i));
            out += QStringLiteral("  ") + cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
        return out;
    }
};

TEST_P(SaleStoredRowsTest, OneSaleOfEachPaymentKindStoresTheRowsAndPayloadOfTheGoldenFile) {
    addProduct(QStringLiteral("bread"), QStringLiteral("Ekmek"), 7.5, 50);
    addProduct(QStringLiteral("cheese"), QStringLiteral("Peynir"), 200, 10);
    addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ayşe"), 0, std::nullopt);
    struct Kind {
        const char* method;
        double paid;
        const char* customer;
    };
    // Each basket costs 2 x 7.5 + 0.5 x 200 = 115. Cash and card pay it all, debt pays nothing,
    // and karma pays 40 and leaves 75 open.
    const Kind kinds[] = {{"cash", 115, ""}, {"card", 115, "c1"}, {"debt", 0, "c1"}, {"karma", 40, "c1"}};
    int n = 0;
    for (const Kind& kind : kinds) {
        SalesService::CreateSaleRequest r;
        r.cashierName = QStringLiteral("Kasiyer");
        r.customerId = QString::fromUtf8(kind.customer);
        r.idempotencyKey = QStringLiteral("key-%1").arg(++n);
        r.items = {line(QStringLiteral("bread"), 2, 7.5, QStringLiteral(" Ekmek ")),
                   line(QStringLiteral("cheese"), 0.5, 200, QStringLiteral("Peynir"))};
        r.paymentMethod = QString::fromUtf8(kind.method);
        r.paidAmount = kind.paid;
        salesService_->createSale(r);
        // A minute between sales gives each its own created_at, which the dump of the sales table
        // is sorted by.
        clock_.advanceMilliseconds(60000);
    }
    const QString actual =
        dump(QStringLiteral("sales"), QStringLiteral("SELECT * FROM sales ORDER BY created_at")) +
        dump(QStringLiteral("sale_items"), QStringLiteral("SELECT * FROM sale_items ORDER BY rowid")) +
        dump(QStringLiteral("sync_outbox_v4"),
             QStringLiteral("SELECT id, entity_type, entity_id, operation, payload, base_revision, state, attempts "
                            "FROM sync_outbox_v4 WHERE entity_type = 'sale' ORDER BY id"));
    // In this mode the comparison below reads back what was just written, so it proves nothing;
    // the change in the file has to be judged by eye. The inner block closes the file before it is
    // opened again for reading.
    if (qEnvironmentVariableIsSet("KORVALA_WRITE_GOLDEN")) {
        QFile out(goldenPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    QFile golden(goldenPath());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    // Compares whole contents byte for byte, so line endings and a trailing newline count too.
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString());
}

// The names replace the default index in the test's name, so a failure tells which way of writing
// the status went wrong.
INSTANTIATE_TEST_SUITE_P(FinalStatus, SaleStoredRowsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RewritingTheLines" : "NarrowUpdate"; });

}  // namespace
}  // namespace korvala

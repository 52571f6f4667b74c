#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "domain/printing/printing_repository.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/repository_providers.h"
#include "platform/state/provider_container.h"
#include "road_fixture.h"
#include "support/escpos_text.h"
#include "support/standin_process.h"

namespace korvala::testing {
namespace {

enum class Engine { legacy, core };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::legacy ? "Legacy" : "Core";
}

// The whole road in this process, on a fresh home and a fresh cloud per case. The stand-in
// keeps one shop per data file, and the application reads the cloud's address once per
// process, so each case starts its own stand-in on the port the first one had.
class RoadTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(cloudFolder_.isValid());
        cloud_ = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-cloud-standin"),
            QStringList{QStringLiteral("--data"), cloudFile(), QStringLiteral("--port"), QString::number(cloudPort_)});
        ASSERT_TRUE(cloud_->start()) << cloud_->errors().toStdString();
        if (cloudPort_ == 0) cloudPort_ = quint16(QUrl(cloud_->address()).port());
        ASSERT_TRUE(cloud_->linesBefore().isEmpty()) << "the stand-in's port was taken meanwhile";
        RoadDriver::useHome(home_.path(), cloud_->address());
        if (GetParam() == Engine::legacy) RoadDriver::keepLegacyEngine();
    }
    void TearDown() override { cloud_.reset(); }

    QString cloudFile() const { return QDir(cloudFolder_.path()).filePath(QStringLiteral("cloud.sqlite")); }

    static inline const RoadShop kShop{QStringLiteral("Şirin Kuruyemiş"), QStringLiteral("Ömer Çelik"),
                                       QStringLiteral("0532 111 22 33"), QStringLiteral("omer@sirin.test"),
                                       QStringLiteral("Fındık-Şifre-9")};

    static inline quint16 cloudPort_ = 0;
    QTemporaryDir home_;
    QTemporaryDir cloudFolder_;
    std::unique_ptr<StandinProcess> cloud_;
};

TEST_P(RoadTest, ASaleRungUpOnAFreshHomeReachesThePrinterAndTheCloudOnce) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    const std::unique_ptr<FakeScale> scale = listeningScale();
    RoadDriver::useScaleAt(scale->port());

    RoadDriver app;
    ASSERT_TRUE(app.start());
    const bool isCore = app.container().read(saleRepositoryProvider) ==
                        app.container().read(coreNextSaleRepositoryProvider);
    EXPECT_EQ(isCore, GetParam() == Engine::core);
    ASSERT_TRUE(app.registerShop(kShop));
    const QString company = app.companyId();
    ASSERT_FALSE(company.isEmpty());
    ASSERT_NE(app.openCounter(), nullptr);
    app.routeReceiptsTo(printer.port());

    const std::optional<SaleEntity> sale = ringUpRoadSale(app, *scale);
    ASSERT_TRUE(sale.has_value());
    EXPECT_DOUBLE_EQ(sale->totalAmount, 267.40);
    app.shot(QStringLiteral("08_after_sale"));

    // The receipt in code page 857, read back: the shop, both lines, the total and what was paid.
    // It prints the amount applied to the sale, not the cash handed over nor the change.
    ASSERT_TRUE(printer.waitForClosed(0, 15000));
    const QString receipt = escPosText(printer.received(0));
    for (const char* line : {R"(Şirin Kuruyemiş)", R"(Çaykur Rize Çayı 1 kg +1 +87\.40 +87\.40)",
                             R"(Giresun Fındık İçi +0\.75 +240\.00 +180\.00)", R"(GENEL TOPLAM +267\.40 TL)",
                             R"(Odenen \(Nakit\): +267\.40 TL)"}) {
        const QRegularExpression pattern(QStringLiteral("^ *") + QString::fromUtf8(line) + QStringLiteral(" *$"),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(pattern.match(receipt).hasMatch()) << line << "\n" << receipt.toStdString();
    }

    // The scheduler pushes the sale by itself; the cloud holds it once, with its two lines.
    const auto pushedSales = [&] {
        std::vector<StoredChange> sales;
        for (StoredChange& change : standinChanges(cloudFile(), company)) {
            if (change.entityType == QLatin1String("sale")) sales.push_back(std::move(change));
        }
        return sales;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pushedSales().empty(); }, 30000));
    EXPECT_TRUE(app.waitForSyncedOutbox());
    const std::vector<StoredChange> pushed = pushedSales();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].entityId, sale->id);
    EXPECT_DOUBLE_EQ(pushed[0].payload.value("total_amount", 0.0), 267.40);
    QStringList lines;
    for (const Json& item : pushed[0].payload.value("items", Json::array())) {
        lines << jsonString(item, "product_id") + QStringLiteral(" x ") + QString::number(item.value("quantity", 0.0));
    }
    EXPECT_EQ(lines.join(QStringLiteral(", ")),
              kTeaBarcode + QStringLiteral(" x 1, ") + kHazelnutBarcode + QStringLiteral(" x 0.75"));
    EXPECT_EQ(printer.connectionCount(), 1);
}

// scripts/run-app.sh --printer on a fresh home: no printer was ever set up, and the first
// sale's receipt still reaches the printer stand-in, once, with nothing left failed.
TEST_P(RoadTest, FreshHomeWithTheDevelopmentPrinterPrintsTheFirstReceipt) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());

    RoadDriver app;
    app.useDevelopmentPrinter(printer.port());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_NE(app.openCounter(), nullptr);
    app.addProduct(roadTea());
    app.scan(kTeaBarcode);
    ASSERT_EQ(app.cartLines().join(u' '), kTeaBarcode + QStringLiteral("=1"));
    const std::optional<SaleEntity> sale = app.payCash(QStringLiteral("100"));
    ASSERT_TRUE(sale.has_value());
    EXPECT_DOUBLE_EQ(sale->totalAmount, 87.40);

    ASSERT_TRUE(printer.waitForClosed(0, 15000)) << "the first receipt never reached the printer";
    const QString receipt = escPosText(printer.received(0));
    const QRegularExpression total(QStringLiteral("^ *GENEL TOPLAM +87\\.40 TL *$"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(total.match(receipt).hasMatch()) << receipt.toStdString();
    const std::shared_ptr<PrintingRepository> printing = app.container().read(printingRepositoryProvider);
    EXPECT_TRUE(printing->getFailedJobs().empty());
    EXPECT_TRUE(printing->getJobsAwaitingUserCheck().empty());
    EXPECT_EQ(printer.connectionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing

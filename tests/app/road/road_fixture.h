#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>

#include "platform/json.h"
#include "platform/sqlite.h"
#include "road_driver.h"
#include "support/fake_scale.h"
#include "support/fake_tcp_printer.h"
#include "support/standin_process.h"

namespace korvala::testing {

// The WhatsApp events the cloud stand-in took, oldest first, as it keeps them in its data file.
inline std::vector<Json> cloudWhatsAppEvents(const QString& cloudFile) {
    SqliteConnection file(cloudFile, SqliteConnection::OpenMode::ReadOnly);
    file.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    const std::optional<SqliteRow> row = file.queryOne(QStringLiteral("SELECT body FROM cloud_state WHERE part = 'cloud'"));
    if (!row) return {};
    const Json events = parseJson(row->textOr(QStringLiteral("body"))).value("whatsapp_events", Json::array());
    return std::vector<Json>(events.begin(), events.end());
}

// The cloud stand-in of one road case on `dataFile`, running. The application reads the cloud's
// address once per process, so every case takes the port the first one had.
inline std::unique_ptr<StandinProcess> startRoadCloud(const QString& dataFile) {
    static quint16 port = 0;
    auto cloud = std::make_unique<StandinProcess>(
        QStringLiteral("korvala-cloud-standin"),
        QStringList{QStringLiteral("--data"), dataFile, QStringLiteral("--port"), QString::number(port)});
    const bool isStarted = cloud->start();
    EXPECT_TRUE(isStarted) << cloud->errors().toStdString();
    if (!isStarted) return nullptr;
    if (port == 0) port = quint16(QUrl(cloud->address()).port());
    EXPECT_TRUE(cloud->linesBefore().isEmpty()) << "the stand-in's port was taken meanwhile";
    if (!cloud->linesBefore().isEmpty()) return nullptr;
    return cloud;
}

// The engine a road case runs on, as its parameter.
enum class Engine { legacy, core };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::legacy ? "Legacy" : "Core";
}

// A road case on a fresh home and a fresh cloud (the stand-in keeps one shop per data file), on
// the engine of its parameter.
class FreshShopRoadTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(cloudFolder_.isValid());
        cloud_ = startRoadCloud(cloudFile());
        ASSERT_NE(cloud_, nullptr);
        RoadDriver::useHome(home_.path(), cloud_->address());
        if (GetParam() == Engine::legacy) RoadDriver::keepLegacyEngine();
    }
    void TearDown() override { cloud_.reset(); }

    QString cloudFile() const { return QDir(cloudFolder_.path()).filePath(QStringLiteral("cloud.sqlite")); }

    QTemporaryDir home_;
    QTemporaryDir cloudFolder_;
    std::unique_ptr<StandinProcess> cloud_;
};

// The two products of the road: one sold by the piece, one weighed on the scale.
inline const QString kTeaBarcode = QStringLiteral("8690000000012");
inline const QString kHazelnutBarcode = QStringLiteral("8690000000029");
// What the scale shows, again and again: a stable 750 g.
inline const QByteArray kScaleReading = "ST,GS,+  0.750kg\r\n";

// In road_products.cpp, the one file of the fixture that reads the product record.
ProductEntity roadTea();
ProductEntity roadHazelnut();
// Rings up the road's sale on the counter page: the tea scanned, the hazelnut scanned and
// weighed, 300 lira handed over in cash. The sale, or none after a gtest failure.
std::optional<SaleEntity> ringUpRoadSale(RoadDriver& app, FakeScale& scale);

// A scale on the network that keeps its connection open and shows what it is sent.
inline std::unique_ptr<FakeScale> listeningScale() {
    auto scale = std::make_unique<FakeScale>();
    scale->setClosesAfterScript(false);
    EXPECT_TRUE(scale->listen());
    return scale;
}

}  // namespace korvala::testing

#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <iostream>
#include <memory>

#include "app/road/road_fixture.h"
#include "day_driver.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "providers/customer_repository_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/product_repository_providers.h"
#include "support/fake_terminal_bridge.h"
#include "support/standin_process.h"

namespace korvala::testing {

inline const DayProduct kTea{QStringLiteral("Çaykur Rize Çayı 1 kg"), kTeaBarcode, QStringLiteral("87,40"), QStringLiteral("20")};
inline const DayProduct kHazelnut{QStringLiteral("Giresun Fındık İçi"), kHazelnutBarcode, QStringLiteral("240,00"),
                           QStringLiteral("50"), true};
inline const QString kCategory = QStringLiteral("Kuruyemiş");
inline const DayCustomer kCustomer{QStringLiteral("Ayşe Yılmaz"), QStringLiteral("5321234567")};
// The shop keeps customers' names in capitals.
inline const QString kCustomerName = QStringLiteral("AYŞE YILMAZ");

// A shop's whole day on a fresh home and a fresh cloud, with the run command's stand-ins as
// child processes on free ports: the cloud, the receipt printer and the label printer.
class DayTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(data_.isValid());
        clock_.start();
        // The cloud serves the fake e-Arşiv portal too, as the run command starts it.
        cloud_ = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-cloud-standin"),
            QStringList{QStringLiteral("--data"), dataPath(QStringLiteral("cloud.sqlite")), QStringLiteral("--port"),
                        QString::number(cloudPort_), QStringLiteral("--earsiv-portal-port"), QString::number(portalPort_)});
        ASSERT_TRUE(cloud_->start()) << cloud_->errors().toStdString();
        // The application reads the cloud's and the portal's addresses once per process: each
        // case's cloud takes the ports the first one had.
        if (cloudPort_ == 0) cloudPort_ = quint16(QUrl(cloud_->address()).port());
        QString portal;
        for (const QString& line : cloud_->linesBefore()) {
            ASSERT_FALSE(line.startsWith(QStringLiteral("port "))) << "the cloud's port was taken meanwhile";
            if (line.startsWith(QStringLiteral("earsiv-portal "))) portal = line.section(u' ', 1).trimmed();
        }
        ASSERT_FALSE(portal.isEmpty()) << cloud_->linesBefore().join(u'\n').toStdString();
        if (portalPort_ == 0) portalPort_ = quint16(QUrl(portal).port());
        ASSERT_EQ(QUrl(portal).port(), portalPort_) << "the portal's port was taken meanwhile";
        qputenv("KORVALA_EARSIV_PORTAL_URL", portal.toUtf8());
        receipts_ = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-printer-standin"),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), dataPath(QStringLiteral("printer-jobs"))});
        ASSERT_TRUE(receipts_->start()) << receipts_->errors().toStdString();
        labels_ = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-printer-standin"),
            QStringList{QStringLiteral("--language"), QStringLiteral("tspl"), QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--out"), dataPath(QStringLiteral("label-jobs"))});
        ASSERT_TRUE(labels_->start()) << labels_->errors().toStdString();
        RoadDriver::useHome(home_.path(), cloud_->address());
        if (GetParam() == Engine::legacy) RoadDriver::keepLegacyEngine();
        ASSERT_TRUE(terminal_.listen());
        scale_ = listeningScale();
        // The scale joins the terminal in the hardware settings.
        RoadDriver::useScaleAt(scale_->port());
        RoadDriver::useTerminalAt(terminal_.port());
    }
    void TearDown() override {
        if (app_ && app_->root().container()) app_->settleNotices();
        app_.reset();
        labels_.reset();
        receipts_.reset();
        cloud_.reset();
        std::cout << "the day on the " << (GetParam() == Engine::legacy ? "legacy" : "core") << " engine took "
                  << clock_.elapsed() / 1000.0 << " s" << std::endl;
    }

    QString dataPath(const QString& name) const { return QDir(data_.path()).filePath(name); }
    static quint16 portOf(const QString& address) { return address.section(u':', -1).toUShort(); }

    // The files the stand-in wrote for its jobs, by their ending, oldest first.
    QStringList jobFiles(const QString& folder, const QString& ending) const {
        QStringList files = QDir(dataPath(folder)).entryList({QStringLiteral("job-*") + ending}, QDir::Files, QDir::Name);
        for (QString& file : files) file = QDir(dataPath(folder)).filePath(file);
        return files;
    }

    // The receipt printer's dumps once `count` have come, oldest first.
    QStringList receiptTexts(qsizetype count) const {
        QStringList printed;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            printed = jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt"));
            return printed.size() >= count;
        }, 60'000)) << printed.size() << " receipts printed";
        QStringList texts;
        for (const QString& path : printed) {
            QFile file(path);
            texts << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
        }
        return texts;
    }
    // Each pattern matches a whole line of a printout (the line's padding aside).
    static void expectLines(const QString& text, const std::vector<const char*>& lines, const std::string& what) {
        for (const char* line : lines) {
            const QRegularExpression pattern(QStringLiteral("^ *") + QString::fromUtf8(line) + QStringLiteral(" *$"),
                                             QRegularExpression::MultilineOption);
            EXPECT_TRUE(pattern.match(text).hasMatch()) << what << ": " << line << "\n" << text.toStdString();
        }
    }

    DayDriver& startApp() {
        app_ = std::make_unique<DayDriver>();
        app_->useDevelopmentPrinter(portOf(receipts_->address()));
        app_->useDevelopmentLabelPrinter(portOf(labels_->address()));
        EXPECT_TRUE(app_->start());
        return *app_;
    }

    // A fresh shop registered, with the day's two products through the product form: where a
    // later part of the day can begin without the counter's sales before it.
    bool startShopWithProducts() {
        DayDriver& app = startApp();
        return app.registerShop(kShop) && app.addProductThroughForm(kTea, kCategory) &&
               app.addProductThroughForm(kHazelnut, kCategory);
    }

    std::int64_t debtCents(const QString& customerId) const {
        // The balance is negative while the customer owes.
        return -qRound64(app_->container().read(customerRepositoryProvider)->getBalance(customerId) * 100.0);
    }
    // The stock of a product, -1 when there is none. Out of line (day_fixture.cpp), so that only
    // the suite's files that read the product record themselves are compiled again when it changes.
    double stockOf(const QString& id) const;
    // What the shop owes a producer, in kuruş: the customer's balance above nought.
    std::int64_t owedCents(const QString& customerId) const { return -debtCents(customerId); }
    double warehouseKg() const {
        double kg = 0;
        for (const WarehouseEntity& warehouse : app_->container().read(hazelnutControllerProvider)->getWarehouses()) {
            kg += warehouse.currentStockKg;
        }
        return kg;
    }
    double escrowKg(const QString& customerId) const {
        double kg = 0;
        for (const CustomerHazelnutEscrowEntity& escrow :
             app_->container().read(hazelnutControllerProvider)->getCustomerEscrows(customerId)) {
            kg += escrow.remainingKg;
        }
        return kg;
    }

    static inline const RoadShop kShop{QStringLiteral("Şirin Kuruyemiş"), QStringLiteral("Ömer Çelik"),
                                       QStringLiteral("0532 111 22 33"), QStringLiteral("omer@sirin.test"),
                                       QStringLiteral("Fındık-Şifre-9")};
    // The producer who brings the shop hazelnuts, as typed and as the customer list keeps him.
    static inline const QString kProducerName = QStringLiteral("Hüseyin Karadeniz");
    static inline const QString kProducerShown = QStringLiteral("HÜSEYİN KARADENİZ");

    static inline quint16 cloudPort_ = 0;
    static inline quint16 portalPort_ = 0;
    QElapsedTimer clock_;
    QTemporaryDir home_;
    QTemporaryDir data_;
    std::unique_ptr<StandinProcess> cloud_;
    std::unique_ptr<StandinProcess> receipts_;
    std::unique_ptr<StandinProcess> labels_;
    FakeTerminalBridge terminal_;
    std::unique_ptr<FakeScale> scale_;
    std::unique_ptr<DayDriver> app_;
};

}  // namespace korvala::testing

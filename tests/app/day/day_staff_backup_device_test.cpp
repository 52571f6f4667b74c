#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "app/road/road_fixture.h"
#include "config/number_formatting.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "day_hazelnut_invoice_steps.h"
#include "day_staff_backup_device_steps.h"
#include "support/standin_process.h"
#include "domain/models/permission.h"
#include "domain/models/user_role.h"
#include "domain/repositories/i_customer_repository.h"
#include "platform/sqlite.h"
#include "presentation/controllers/user_management_forms.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {


// The figures of this part of the day, worked out by hand.
//   Tea 87,40 a piece, 20 in stock; hazelnut 240,00 a kilo, 50 kg in stock.
//   Sale 1, cash with a 100-lira note: 1 tea = 87,40.
//   Sale 2, on account to Ayşe: 750 g hazelnut = 180,00; her debt 180,00.
//   Stock: tea 20 - 1 = 19; hazelnut 50 - 0,75 = 49,25.
//   The day's sales: 87,40 + 180,00 = 267,40, in two sales.
//   The producer brings 110 kg gross in 10 sacks of 1 kg tare: 100 kg net at 50 R into escrow
//   and the warehouse. 40 kg are cut at 100,00 (50 R): 4.000,00 gross, 2 % withholding 80,00,
//   3.920,00 written to his account. 60 kg stay in escrow; the warehouse keeps 100 kg.
// A backup restored on a fresh home, and a second device of the same company once it has
// pulled, show each of these, kuruş for kuruş.
struct StaffBackupDeviceFigures {
    std::int64_t cashSaleCents = 8740;
    std::int64_t accountSaleCents = 18000;
    std::int64_t debtCents = 18000;
    double teaStock = 19;
    double hazelnutStock = 49.25;
    std::int64_t daySalesCents = 26740;
    std::size_t saleCount = 2;
    double producerEscrowKg = 60;
    double warehouseKg = 100;
    std::int64_t producerOwedCents = 392000;
};
const StaffBackupDeviceFigures kStaffBackupDevice;

// The staff account the owner adds: the role's own rights, nothing more.
const DayUser kStaff{QStringLiteral("Elif Şahin"), QStringLiteral("elif@sirin.test"), QStringLiteral("Personel"),
                     QStringLiteral("elif"), QStringLiteral("Çalışkan-Elif-7")};

// What one start of the shop shows of the day's figures.
struct StaffDayShown {
    std::int64_t debtCents = -1;
    double teaStock = -1;
    double hazelnutStock = -1;
    std::size_t saleCount = 0;
    std::int64_t salesCents = 0;
    QString daySalesShown;
    double producerEscrowKg = -1;
    double warehouseKg = -1;
    std::int64_t producerOwedCents = -1;
};

class DayStaffBackupDeviceTest : public DayTest {
protected:
    // A fresh home for the next start, on the same cloud, engine and devices as the first.
    void useFreshHome(const QTemporaryDir& home) {
        ASSERT_TRUE(home.isValid());
        RoadDriver::useHome(home.path(), cloud_->address());
        if (GetParam() == Engine::legacy) RoadDriver::keepLegacyEngine();
        RoadDriver::useScaleAt(scale_->port());
        RoadDriver::useTerminalAt(terminal_.port());
    }
    // Closes the running start from its first tab, with its notices and its outbox sent.
    void closeApp() {
        ASSERT_TRUE(app_->backToTab());
        EXPECT_TRUE(app_->waitForSyncedOutbox());
        app_->settleNotices();
        app_.reset();
    }

    // A copy of the cloud's file as it stands now, read through its own connection.
    void keepCloudAsRegistered() {
        SqliteConnection cloud(dataPath(QStringLiteral("cloud.sqlite")), SqliteConnection::OpenMode::ReadWrite);
        ASSERT_NO_THROW(cloud.execute(QStringLiteral("VACUUM INTO ?"), {dataPath(QStringLiteral("cloud-as-registered.sqlite"))}));
    }
    // The cloud stand-in again on the port the application knows, on `dataFile`.
    void runCloudFrom(const QString& dataFile) {
        cloud_.reset();
        cloud_ = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-cloud-standin"),
            QStringList{QStringLiteral("--data"), dataFile, QStringLiteral("--port"), QString::number(cloudPort_)});
        ASSERT_TRUE(cloud_->start()) << cloud_->errors().toStdString();
        ASSERT_TRUE(cloud_->linesBefore().isEmpty()) << "the cloud's port was taken meanwhile";
    }

    std::optional<QString> customerIdByName(const QString& name) const {
        for (const CustomerEntity& known : app_->container().read(customerRepositoryProvider)->findAll()) {
            if (known.name == name) return known.id;
        }
        return std::nullopt;
    }

    // The figures the running start holds; the day's sales as its day's cash page shows them.
    StaffDayShown figures() {
        StaffDayShown shown;
        if (const std::optional<QString> customer = customerIdByName(kCustomerName)) shown.debtCents = debtCents(*customer);
        shown.teaStock = stockOf(kTeaBarcode);
        shown.hazelnutStock = stockOf(kHazelnutBarcode);
        const std::vector<SaleEntity> sales = app_->sales();
        shown.saleCount = sales.size();
        for (const SaleEntity& sale : sales) shown.salesCents += qRound64(sale.totalAmount * 100);
        shown.daySalesShown = day_staff_steps::daySalesShown(*app_).value_or(QString());
        if (const std::optional<QString> producer = customerIdByName(kProducerShown)) {
            shown.producerEscrowKg = escrowKg(*producer);
            shown.producerOwedCents = owedCents(*producer);
        }
        shown.warehouseKg = warehouseKg();
        return shown;
    }

    void expectTheDaysFigures(const StaffDayShown& shown, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(shown.debtCents, kStaffBackupDevice.debtCents);
        EXPECT_DOUBLE_EQ(shown.teaStock, kStaffBackupDevice.teaStock);
        EXPECT_DOUBLE_EQ(shown.hazelnutStock, kStaffBackupDevice.hazelnutStock);
        EXPECT_EQ(shown.saleCount, kStaffBackupDevice.saleCount);
        EXPECT_EQ(shown.salesCents, kStaffBackupDevice.daySalesCents);
        EXPECT_EQ(shown.daySalesShown, NumberFormatting::kurusToTurkishCurrency(kStaffBackupDevice.daySalesCents));
        EXPECT_DOUBLE_EQ(shown.producerEscrowKg, kStaffBackupDevice.producerEscrowKg);
        EXPECT_DOUBLE_EQ(shown.warehouseKg, kStaffBackupDevice.warehouseKg);
        EXPECT_EQ(shown.producerOwedCents, kStaffBackupDevice.producerOwedCents);
    }

    // The home page's revenue and receivables, once its figures follow the last change.
    void expectTheDayOnTheHomePage(const char* where) {
        SCOPED_TRACE(where);
        const QString revenue = NumberFormatting::kurusToTurkishCurrency(kStaffBackupDevice.daySalesCents);
        const QString owed = NumberFormatting::kurusToTurkishCurrency(kStaffBackupDevice.debtCents);
        QStringList shown;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            shown = day_staff_steps::homeFiguresShown(*app_);
            return shown.size() == 4 && shown[0] == revenue && shown[3] == owed;
        }, 30000)) << shown.join(u'|').toStdString();
    }

    QTemporaryDir restoredHome_;
    QTemporaryDir secondDeviceHome_;
};

TEST_P(DayStaffBackupDeviceTest, StaffIsRefusedABackupComesBackOnAFreshHomeAndASecondDevicePullsTheDay) {
    // The day so far: the shop, its products, Ayşe, a cash sale and one on her account. The
    // cloud as it stood at the registration is kept aside for the restore below.
    DayDriver& app = startApp();
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_NO_FATAL_FAILURE(keepCloudAsRegistered());
    ASSERT_TRUE(app.addProductThroughForm(kTea, kCategory));
    ASSERT_TRUE(app.addProductThroughForm(kHazelnut, kCategory));
    ASSERT_TRUE(app.addCustomerThroughForm(kCustomer));
    std::optional<QString> customer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (customer = customerIdByName(kCustomerName)).has_value(); }, 60'000));

    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    const std::optional<SaleEntity> cashSale = app.payExactly(RoadDriver::PayWith::cash);
    ASSERT_TRUE(cashSale);
    EXPECT_EQ(qRound64(cashSale->totalAmount * 100), kStaffBackupDevice.cashSaleCents);

    app.scan(kHazelnutBarcode);
    ASSERT_TRUE(app.takeStableWeight([this] { scale_->send(kScaleReading); }));
    ASSERT_TRUE(app.chooseCounterCustomer(kCustomerName));
    const std::vector<SaleEntity> before = app.sales();
    QPushButton* onAccount = app.payButton(QStringLiteral("VADELİ"));
    ASSERT_NE(onAccount, nullptr);
    QTest::mouseClick(onAccount, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sales().size() == before.size() + 1; }, 60'000));
    ASSERT_TRUE(app.awaitIdleCounter());
    std::int64_t accountSaleCents = 0;
    for (const SaleEntity& sale : app.sales()) {
        if (sale.customerId == *customer) accountSaleCents += qRound64(sale.totalAmount * 100);
    }
    EXPECT_EQ(accountSaleCents, kStaffBackupDevice.accountSaleCents);
    // A producer's hazelnuts: into escrow, then part of them cut to his account.
    ASSERT_TRUE(app.backToTab());
    ASSERT_TRUE(app.addCustomerThroughForm({kProducerName, QStringLiteral("5339876543")}));
    std::optional<QString> producer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (producer = customerIdByName(kProducerShown)).has_value(); }, 60'000));
    ASSERT_TRUE(takeHazelnutsIntoEscrow(app, kProducerShown, QStringLiteral("110"), QStringLiteral("50"), QStringLiteral("10"),
                                        QStringLiteral("1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escrowKg(*producer) > 0; }, 60'000));
    ASSERT_TRUE(cutHazelnutPrice(app, kProducerShown, QStringLiteral("40"), QStringLiteral("100,00"), QStringLiteral("%2 (Borsasız)"),
                                 QStringLiteral("Cari Hesabına Alacak Yaz")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return owedCents(*producer) == kStaffBackupDevice.producerOwedCents && escrowKg(*producer) == kStaffBackupDevice.producerEscrowKg;
    }, 60'000));
    ASSERT_TRUE(app.backToTab());
    const StaffDayShown first = figures();
    expectTheDaysFigures(first, "the first device");
    expectTheDayOnTheHomePage("the first device");

    // Step 8: the owner adds a staff account on the users page; it may sign in on this
    // computer only, with the staff role's rights.
    const std::optional<QString> tileNote = day_staff_steps::addUserThroughPage(app, kStaff);
    ASSERT_TRUE(tileNote);
    EXPECT_EQ(*tileNote, deviceOnlyUserText);
    ASSERT_TRUE(app.backToTab());
    ASSERT_TRUE(app.signOut());
    ASSERT_TRUE(app.signIn(kStaff.username, kStaff.password));
    const std::shared_ptr<const AuthUser> staff = app.container().read(currentUserProvider);
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->role, UserRole::staff);
    const QStringList granted = staff->permissions;
    const QStringList staffRights = Permissions::codesForRole(UserRole::staff);
    EXPECT_EQ(QSet<QString>(granted.begin(), granted.end()), QSet<QString>(staffRights.begin(), staffRights.end()));
    app.shot(QStringLiteral("83_staff_home"));
    // The hub offers staff none of the admin pages, and finds none when asked by name.
    const QStringList offered = day_staff_steps::hubEntryKeys(app);
    app.shot(QStringLiteral("83_staff_hub"));
    EXPECT_FALSE(offered.isEmpty());
    for (const char* adminKey : {"userManagement", "backups", "dataTransfer", "dangerZone", "adminPanel"}) {
        EXPECT_FALSE(offered.contains(QString::fromLatin1(adminKey))) << adminKey << " offered to staff";
    }
    for (const char* query : {"yedek", "kullanıcı", "admin"}) EXPECT_TRUE(day_staff_steps::hubFindsNothingFor(app, QString::fromUtf8(query))) << query;
    ASSERT_TRUE(app.backToTab());
    // The day's closing is refused on both roads to it, and nothing opens.
    const std::optional<QString> fromHeader = day_staff_steps::refusalOfEndOfDay(app, day_staff_steps::EndOfDayRoad::header);
    ASSERT_TRUE(fromHeader);
    EXPECT_EQ(*fromHeader, accessDeniedText(QStringLiteral("Raporlar Yetkisi")));
    const std::optional<QString> fromHome = day_staff_steps::refusalOfEndOfDay(app, day_staff_steps::EndOfDayRoad::homeTile);
    ASSERT_TRUE(fromHome);
    EXPECT_EQ(*fromHome, accessDeniedText(QStringLiteral("Raporlar Yetkisi")));
    ASSERT_TRUE(app.signOut());

    // Step 9: the owner takes a backup; a fresh home gets its files, as a shop carries them to
    // a new computer, signs in and restores it there. Its cloud holds the shop as registered
    // only, so the day can come from the backup alone.
    ASSERT_TRUE(app.signIn(kShop.email, kShop.password));
    const std::optional<QString> backup = day_staff_steps::takeBackup(app);
    ASSERT_TRUE(backup);
    closeApp();
    ASSERT_NO_FATAL_FAILURE(runCloudFrom(dataPath(QStringLiteral("cloud-as-registered.sqlite"))));
    useFreshHome(restoredHome_);
    const QDir backups = QFileInfo(*backup).absoluteDir();
    const QDir carried(QDir(restoredHome_.path()).filePath(QDir(home_.path()).relativeFilePath(backups.path())));
    ASSERT_TRUE(QDir().mkpath(carried.path()));
    for (const QString& file : backups.entryList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(backups.filePath(file), carried.filePath(file))) << file.toStdString();
    }
    DayDriver& restored = startApp();
    ASSERT_TRUE(restored.signIn(kShop.email, kShop.password));
    ASSERT_TRUE(restored.waitForSyncedOutbox());
    const StaffDayShown beforeRestore = figures();
    EXPECT_EQ(beforeRestore.saleCount, 0u);
    EXPECT_EQ(beforeRestore.debtCents, -1) << "Ayşe is known before the restore";
    EXPECT_EQ(beforeRestore.daySalesShown, NumberFormatting::kurusToTurkishCurrency(0));
    ASSERT_TRUE(day_staff_steps::restoreBackup(restored, QFileInfo(*backup).fileName()));
    ASSERT_TRUE(restored.backToTab());
    ASSERT_TRUE(restored.container().read(currentUserProvider)) << "the restore signed the owner out";
    expectTheDaysFigures(figures(), "the restored home");
    expectTheDayOnTheHomePage("the restored home");
    closeApp();

    // Step 10: a second device of the same company signs in and pulls the day from the cloud
    // the first device pushed it to.
    ASSERT_NO_FATAL_FAILURE(runCloudFrom(dataPath(QStringLiteral("cloud.sqlite"))));
    useFreshHome(secondDeviceHome_);
    DayDriver& second = startApp();
    ASSERT_TRUE(second.signIn(kShop.email, kShop.password));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const std::optional<QString> pulled = customerIdByName(kCustomerName);
        return pulled && second.sales().size() == kStaffBackupDevice.saleCount &&
               debtCents(*pulled) == kStaffBackupDevice.debtCents && stockOf(kTeaBarcode) == kStaffBackupDevice.teaStock &&
               stockOf(kHazelnutBarcode) == kStaffBackupDevice.hazelnutStock;
    }, 60000)) << "the second device never pulled the day";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const std::optional<QString> producer = customerIdByName(kProducerShown);
        return producer && owedCents(*producer) == kStaffBackupDevice.producerOwedCents &&
               escrowKg(*producer) == kStaffBackupDevice.producerEscrowKg && warehouseKg() == kStaffBackupDevice.warehouseKg;
    }, 60000)) << "the second device never pulled the producer's account";
    const StaffDayShown pulled = figures();
    expectTheDaysFigures(pulled, "the second device");
    EXPECT_EQ(pulled.debtCents, first.debtCents);
    EXPECT_EQ(pulled.salesCents, first.salesCents);
    EXPECT_EQ(pulled.daySalesShown, first.daySalesShown);
    EXPECT_EQ(pulled.producerOwedCents, first.producerOwedCents);
    EXPECT_DOUBLE_EQ(pulled.producerEscrowKg, first.producerEscrowKg);
    expectTheDayOnTheHomePage("the second device");
    second.shot(QStringLiteral("100_second_device"));
    ASSERT_TRUE(second.backToTab());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayStaffBackupDeviceTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing

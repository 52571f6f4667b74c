#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <QTest>

#include "day_account_steps.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "domain/models/settings.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/pages/settings/business_info_page.h"
#include "providers/auth_providers.h"
#include "providers/settings_providers.h"

namespace korvala::testing {
namespace {

const DayBusinessChange kNewIdentity{QStringLiteral("Şirin Kuruyemiş ve Şarküteri"),
                                     QStringLiteral("Gazi Cd. No: 12\nÇarşı İçi"), QStringLiteral("Giresun"),
                                     QStringLiteral("Merkez")};
const QString kNewPassword = QStringLiteral("Yeni-Fındık-2027");

using DayAccountTest = DayTest;

// The owner renames the shop and gives its address on "İşletme Bilgileri": the next receipt
// carries them in its header. Then she changes her password on "Hesabım", is signed out, signs in
// with the new one, switches user, and finds both session ends in the logout history.
TEST_P(DayAccountTest, BusinessInformationReachesTheReceiptAndThePasswordChangeSignsOut) {
    DayDriver& app = startApp();
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_TRUE(app.addProductThroughForm(kTea, kCategory));

    // A receipt before the change, with the name the shop registered under.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    ASSERT_TRUE(app.payExactly(RoadDriver::PayWith::cash));
    ASSERT_TRUE(app.awaitIdleCounter());
    QStringList printed = receiptTexts(1);
    ASSERT_EQ(printed.size(), 1);
    expectLines(printed[0], {R"(Sirin Kuruyemis)"}, "the receipt before the change");

    const std::optional<QString> notice = day_account_steps::saveBusinessInfo(app, kNewIdentity);
    ASSERT_TRUE(notice);
    // Signed in with the cloud: the profile went up with the save.
    EXPECT_EQ(*notice, QStringLiteral("İşletme bilgileri kaydedildi ve bulutla eşitlendi."));
    const std::shared_ptr<const AsyncValue<Settings>> stored = app.container().read(settingsNotifierProvider.state);
    ASSERT_TRUE(stored && stored->latest());
    EXPECT_EQ(stored->latest()->businessName, kNewIdentity.businessName);
    EXPECT_EQ(stored->latest()->businessAddress, kNewIdentity.address);
    EXPECT_EQ(stored->latest()->businessCity, kNewIdentity.city);
    EXPECT_EQ(stored->latest()->businessDistrict, kNewIdentity.district);
    EXPECT_EQ(stored->latest()->ownerName, kShop.ownerName);

    // Opened again, the page shows what was saved, and leaves without a question.
    BusinessInfoPage* again = day_account_steps::openBusinessInfo(app);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->field("businessName")->text(), kNewIdentity.businessName);
    EXPECT_EQ(again->addressField()->toPlainText(), kNewIdentity.address);
    EXPECT_EQ(again->cityBox()->currentText(), kNewIdentity.city);
    EXPECT_EQ(again->districtBox()->currentText(), kNewIdentity.district);
    ASSERT_TRUE(day_account_steps::closeUnchanged(app, again));
    ASSERT_TRUE(app.backToTab());

    // The next receipt's header: the new name, then the address line by line.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    ASSERT_TRUE(app.payExactly(RoadDriver::PayWith::cash));
    ASSERT_TRUE(app.awaitIdleCounter());
    printed = receiptTexts(2);
    ASSERT_EQ(printed.size(), 2);
    expectLines(printed[1], {R"(Sirin Kuruyemis ve Sarkuteri)", R"(Gazi Cd\. No: 12)", R"(Carsi Ici)"},
                "the receipt after the change");

    // The password changed on the server ends the session; the new one signs in.
    ASSERT_TRUE(day_account_steps::changePassword(app, kShop.password, kNewPassword));
    ASSERT_TRUE(app.signIn(kShop.email, kNewPassword));
    ASSERT_TRUE(app.container().read(currentUserProvider));
    ASSERT_TRUE(day_account_steps::switchUser(app));
    ASSERT_TRUE(app.signIn(kShop.email, kNewPassword));

    // Newest first: the switch, then the password change.
    const std::optional<ShownLogoutHistory> history = day_account_steps::logoutHistory(app);
    ASSERT_TRUE(history);
    // A sign-in clears the last logout's box; the list keeps every session that ended, and
    // only those: no call the cloud refused while nobody was signed in stands among them.
    EXPECT_TRUE(history->lastReason.isEmpty()) << history->lastReason.toStdString();
    ASSERT_EQ(history->entries.size(), 2u);
    EXPECT_EQ(history->entries[0].label, QStringLiteral("Kullanıcı Değişikliği"));
    EXPECT_EQ(history->entries[1].label, QStringLiteral("Şifre Değişikliği"));
    EXPECT_EQ(history->entries[1].reason, QStringLiteral("Şifre değişikliği nedeniyle tüm oturumlar kapatıldı."));
    for (const ShownLogout& entry : history->entries) {
        EXPECT_FALSE(entry.time.isEmpty()) << entry.label.toStdString();
    }
    ASSERT_TRUE(app.backToTab());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayAccountTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing

/*
 * Tests the label editor page over a provider container whose stores come from the registry
 * fixture, and the preview widgets by themselves. Clicks on the page change the notifier's state,
 * the previews and the unsaved-changes guard follow it, and a save ends in the settings and a
 * notice. Other tests build their own container to check the route's permission, the making of the
 * device registry and the presence runtime's life with the signed-in user. The stores stay owned
 * by the fixture, so containers and pages have to go before it does.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>

#include "infrastructure/database/db_gateway.h"
#include "presentation/pages/settings/label_template_editor_page.h"
#include "presentation/pages/settings/widgets/label_template_previews.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_form_guard.h"
#include "domain/services/device_manager.h"
#include "providers/database_providers.h"
#include "providers/hardware_providers.h"
#include "providers/hardware_devices_provider.h"
#include "providers/network_providers.h"
#include "providers/printing_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"
#include "registry_fixture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

QStringList texts(const std::vector<LabelPreviewLine>& lines) {
    QStringList out;
    for (const LabelPreviewLine& line : lines) out << line.text;
    return out;
}

// Looks at the notice on show and at those still waiting, since an earlier notice may hold the
// screen when the expected one arrives.
bool hasNotice(const QString& text) {
    const AppNotificationState& state = AppNotificationHost::instance().state();
    if (state.current && state.current->text == text) return true;
    return std::any_of(state.waiting.begin(), state.waiting.end(), [&](const AppNotice& n) { return n.text == text; });
}

// The notification host is one instance for the whole process, so a notice left by one test could
// satisfy hasNotice in the next. Each dismissal lets a waiting notice move up, hence the loop
// until none is current.
void clearNotices() {
    AppNotificationHost& host = AppNotificationHost::instance();
    host.mount();
    while (host.state().current) host.dismiss();
    host.unmount();
}

// The page over a real container: the legacy file behind both gateways, the preferences
// file, and the fixture's registry notifier.
class LabelEditorPageTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
        start();
        clearNotices();
    }
    // The order matters: the page refers to the container, and the container uses the fixture's
    // stores, so they go in that order before the base class cleans up.
    void TearDown() override {
        page_.reset();
        container_.reset();
        clearNotices();
        RegistryTest::TearDown();
    }
    // The fixture's file, preferences, cloud client and registry behind the container.
    std::vector<ProviderOverride> storeOverrides() {
        // The empty deleter leaves the gateway with the fixture. An ordinary shared pointer would
        // delete it a second time.
        std::shared_ptr<DbGateway> gateway(gateway_.get(), [](DbGateway*) {});
        // Both gateway providers get the same database, so designs, routes and settings are read
        // from one file.
        return {printingDbGatewayProvider.overrideWithValue(gateway), dbGatewayProvider.overrideWithValue(gateway),
                sharedPreferencesProvider.overrideWithValue(preferences_), apiClientProvider.overrideWithValue(client_),
                hardwareDevicesProvider.notifier.overrideWithValue(notifier_)};
    }
    // Call it once per test. The container is replaced before the page, so a second call would
    // take it away under the page already open. The returned reference holds until TearDown.
    LabelTemplateEditorPage& open() {
        container_ = std::make_unique<ProviderContainer>(storeOverrides());
        page_ = std::make_unique<LabelTemplateEditorPage>(*container_);
        page_->resize(1280, 720);
        page_->show();
        return *page_;
    }
    // The pictures are for people to look at and no test compares them. The short wait lets
    // pending layout and painting finish before the grab.
    void snapshot(const QString& name) {
        const QString folder = korvala::testing::buildDir() + QStringLiteral("/label_editor_png");
        QDir().mkpath(folder);
        QTest::qWait(20);
        page_->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Declared before the page so that the page is destroyed first, as members go in reverse
    // order.
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<LabelTemplateEditorPage> page_;
};

TEST_F(LabelEditorPageTest, LoadsOnceRendersAndSavesWithTheGreenNotice) {
    // The row has to be written before open(), because the page takes its values while it is being
    // built: the checks below follow without a wait.
    setSettings(QStringLiteral("business_name = 'Çağlar Şarküteri', label_width_mm = 60, label_height_mm = 40"));
    LabelTemplateEditorPage& page = open();
    EXPECT_TRUE(page.notifier().state().loadedFromProfiles);
    EXPECT_EQ(page.previewHeading(), QStringLiteral("Canlı Önizleme (60x40 mm)"));
    EXPECT_TRUE(page.presetChip(60, 40, false)->isChecked());
    // The heading is upper-cased by Turkish rules, where "i" becomes "İ" and not "I".
    EXPECT_TRUE(texts(page.productPreview()->lines()).contains(QStringLiteral("ÇAĞLAR ŞARKÜTERİ")));
    EXPECT_EQ(page.bannerLine(), QStringLiteral("Logoyu değiştirmek için İşletme Bilgileri ekranını kullanabilirsiniz."));
    snapshot(QStringLiteral("product_1280x720"));
    page.tabs()->setCurrentIndex(1);
    QTest::qWait(10);
    snapshot(QStringLiteral("order_1280x720"));

    // The flag picks the label: false is the product's control, true the order's. The product
    // switch is clicked while the order tab is in front, so both edits go into one save.
    QTest::mouseClick(page.tile(QStringLiteral("Marka Göster"), false)->toggle(), Qt::LeftButton);
    QTest::mouseClick(page.fontSizeSelector(true)->segment(QStringLiteral("Büyük")), Qt::LeftButton);
    EXPECT_FALSE(page.notifier().state().values.productShowBrand);
    EXPECT_EQ(page.notifier().state().values.orderFontSize, QStringLiteral("Büyük"));
    EXPECT_TRUE(page.guard()->isDirty());

    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    // Waits for the save to end before looking for the notice, the cleared guard and the stored
    // settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.notifier().state().isSaving; }, 60'000));
    EXPECT_TRUE(QTest::qWaitFor([] { return hasNotice(QStringLiteral("Etiket tasarımları başarıyla kaydedildi.")); }, 60'000));
    EXPECT_FALSE(page.guard()->isDirty());
    EXPECT_FALSE(settings_->getSettings().labelShowBrand);
    EXPECT_EQ(settings_->getSettings().labelOrderFontSize, QStringLiteral("Büyük"));
    // The save may touch only the label fields, so the business name in the same row has to
    // survive.
    EXPECT_EQ(settings_->getSettings().businessName, QStringLiteral("Çağlar Şarküteri"));
}

TEST_F(LabelEditorPageTest, TheChosenChipAgainMarksChangedAndLeavingAsks) {
    LabelTemplateEditorPage& page = open();
    EXPECT_FALSE(page.guard()->isDirty());
    // The size is already 50x30, yet the click counts as a change, and the chip stays checked
    // instead of being switched off.
    QTest::mouseClick(page.presetChip(50, 30, true), Qt::LeftButton);
    EXPECT_TRUE(page.notifier().state().hasChanges);
    EXPECT_TRUE(page.presetChip(50, 30, true)->isChecked());
    page.guard()->requestBack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guard()->question() && page.guard()->question()->isVisible(); }, 60'000));
    QStringList shownTexts;
    // The title is looked for among the dialog's labels, and the joined texts show in the failure
    // message what was there instead.
    for (const QLabel* label : page.guard()->question()->findChildren<QLabel*>()) shownTexts << label->text();
    EXPECT_TRUE(shownTexts.contains(PosFormGuard::questionTitle)) << shownTexts.join(QLatin1Char('|')).toStdString();
    snapshot(QStringLiteral("unsaved_question"));
    // Closes the question, so it is not still open when TearDown destroys the page.
    page.guard()->question()->reject();
}

TEST_F(LabelEditorPageTest, PreviewStandsAboveBelow880AndBesideFrom880) {
    LabelTemplateEditorPage& page = open();
    // The two widths lie on either side of the limit, so a shift by one pixel in the rule is
    // noticed.
    for (const int width : {879, 880}) {
        SCOPED_TRACE(width);
        ResponsiveEditorTab* tab = page.productTab();
        // The page is wider than its tab by the tab frame: size the page so the tab gets `width`.
        page.resize(width + 40, 720);
        QTest::qWait(10);
        // The second resize corrects the first by what the tab is off. For 879 the page starts at
        // 919; if the tab then measures 889, the page is set to 919 - 10 = 909.
        page.resize(width + 40 + (width - tab->width()), 720);
        QTest::qWait(10);
        ASSERT_EQ(tab->width(), width);
        EXPECT_EQ(tab->isWide(), width >= 880);
        // Both corners are mapped into the tab, since positions can be compared only in the same
        // coordinates.
        const QPoint settings = tab->settingsColumn()->mapTo(tab, QPoint(0, 0));
        const QPoint preview = tab->previewColumn()->mapTo(tab, QPoint(0, 0));
        if (width >= 880) {
            EXPECT_GT(preview.x(), settings.x());
        } else {
            EXPECT_LT(preview.y(), settings.y());
        }
        snapshot(QStringLiteral("product_tab_%1").arg(width));
    }
}

TEST_F(LabelEditorPageTest, APrinterLookupThatFailsLeavesTheInitialValuesAndRefusesTheSave) {
    // A route to a row that cannot be read makes the printer lookup fail.
    db().execute(QStringLiteral("INSERT INTO printer_devices (id, name, language, transport, transport_config_json, "
                                "capabilities_json, enabled, created_at, updated_at) VALUES ('x', 'X', 'klingon', 'tcp', "
                                "'{}', '{}', 1, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    // The design id comes from a stored profile, so only the device side of the route is bad. OR
    // REPLACE takes the place of a product label route that is already there.
    db().execute(QStringLiteral("INSERT OR REPLACE INTO printer_routes (kind, device_id, design_profile_id, updated_at) "
                                "SELECT 'productLabel', 'x', id, '2025-01-01T00:00:00.000' FROM print_design_profiles "
                                "WHERE kind = 'productLabel' LIMIT 1"));
    LabelTemplateEditorPage& page = open();
    EXPECT_FALSE(page.notifier().state().loadedFromProfiles);
    // Starts the save directly, so the refusal is tested without depending on the state of the
    // button.
    page.startSave();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return hasNotice(QStringLiteral(
                "Kaydetme hatası: Etiket tasarımları yüklenemedi; sayfayı yeniden açıp tekrar deneyin."));
        }, 60'000));
}

TEST(LabelPreviews, SwitchRulesAndCardSizes) {
    LabelProductPreview product;
    LabelTemplateValues values;
    values.widthMm = 40;
    values.heightMm = 20;
    product.setContent(values, QStringLiteral("KORVALA OS MARKET"), std::nullopt);
    EXPECT_EQ(product.size(), QSize(240, 120));
    EXPECT_TRUE(texts(product.lines()).contains(QStringLiteral("₺185,00 (KDV Dahil)")));
    // The tax note is part of the price line, so it goes with the price even though the tax switch
    // is left on.
    values.productShowPrice = false;
    product.setContent(values, QStringLiteral("X"), std::nullopt);
    for (const QString& line : texts(product.lines())) EXPECT_FALSE(line.contains(QStringLiteral("KDV"))) << line.toStdString();

    LabelOrderPreview order;
    values = {};
    values.widthMm = 60;
    values.heightMm = 40;
    order.setContent(values, QStringLiteral("Dükkan"));
    QStringList lines = texts(order.lines());
    // At 60 mm the phone number has a line of its own; at 65 mm, below, it joins the customer's
    // line and the separate one disappears.
    EXPECT_TRUE(lines.contains(QStringLiteral("TELEFON: 0555 123 45 67")));
    EXPECT_EQ(lines.front(), QStringLiteral("DÜKKAN"));
    values.widthMm = 65;
    order.setContent(values, QStringLiteral("Dükkan"));
    lines = texts(order.lines());
    EXPECT_TRUE(lines.contains(QStringLiteral("MÜŞTERİ: Ayşe Yılmaz Tel: 0555 123 45 67")));
    EXPECT_FALSE(lines.contains(QStringLiteral("TELEFON: 0555 123 45 67")));
    values.widthMm = 100;
    values.heightMm = 50;
    values.orderShowBusinessName = values.orderShowCustomerName = values.orderShowOrderNo = values.orderShowDate =
        values.orderShowTotalAmount = values.orderShowItemsCount = false;
    order.setContent(values, QStringLiteral("Dükkan"));
    // With every switch off only the two rules are left, and the card still keeps its size.
    EXPECT_EQ(texts(order.lines()), QStringList({"[rule]", "[rule]"}));
    EXPECT_EQ(order.size(), QSize(440, 220));
}

TEST(LabelPreviews, LogoFallbacks) {
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    // The result has three forms: an image, a null image when the source cannot be read, and no
    // value when the logo lies on the web and has to be fetched first.
    EXPECT_FALSE(decodeLabelLogo(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()))->isNull());
    // Here the comma that starts the data is missing. Like the bad base64 text and the absent file
    // below, it gives a null image, not an empty result.
    EXPECT_TRUE(decodeLabelLogo(QStringLiteral("data:image/png;base64"))->isNull());
    EXPECT_TRUE(decodeLabelLogo(QStringLiteral("data:image/png;base64,@@@"))->isNull());
    EXPECT_TRUE(decodeLabelLogo(QStringLiteral("/yok/logo.png"))->isNull());
    EXPECT_FALSE(decodeLabelLogo(QStringLiteral("https://logo.example/a.png")).has_value());

    // Listening for a moment yields a free port, and closing it makes the request fail at once
    // without any outside network. The port is read before the close, because a closed server
    // reports 0.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    LabelLogoImage logo;
    bool isDone = false;
    QObject::connect(&logo, &LabelLogoImage::logoChanged, [&] { isDone = true; });
    logo.setLogo(QStringLiteral("http://127.0.0.1:%1/logo.png").arg(port));
    // Cleared after setLogo, which may already have signalled the change of source. The failed
    // request is reported only once events run, so the wait below sees that later signal.
    isDone = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return isDone; }, 60'000));
    EXPECT_TRUE(logo.isFallback());
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

using RegistryWiringTest = RegistryTest;

// The providers build the registry over the container's stores, and the presence runtime
// reads its list.
TEST_F(RegistryWiringTest, ProvidersBuildTheRegistryAndThePresenceRuntime) {
    signIn();
    setSettings(QStringLiteral("printer_name = 'EPSON'"));
    // As in storeOverrides, the fixture keeps the gateway and the empty deleter stops the
    // container from freeing it.
    std::shared_ptr<DbGateway> gateway(gateway_.get(), [](DbGateway*) {});
    ProviderContainer container({printingDbGatewayProvider.overrideWithValue(gateway),
                                 dbGatewayProvider.overrideWithValue(gateway),
                                 sharedPreferencesProvider.overrideWithValue(preferences_),
                                 apiClientProvider.overrideWithValue(client_)});
    const auto registry = container.read(hardwareDevicesProvider.notifier);
    // Waiting for the future lets the first load finish. The printer named in the settings then
    // appears as the primary receipt printer.
    EXPECT_EQ(idsOf(runTask(registry->future())), QStringList{"receipt-printer-primary"});
    ASSERT_TRUE(container.read(hardwareDevicesProvider.state)->value().has_value());

    const auto runtime = container.read(sharedHardwarePresenceRuntimeProvider);
    runTask(runtime->publishNow());
    const QString deviceId = container.read(deviceManagerProvider)->getDeviceId();
    // Presence is kept per device, so it is looked up under the id that the container's own device
    // manager gives.
    const Json announced = presence_.presenceOf(deviceId);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0]["id"], "receipt-printer-primary");
    // Dropping the provider has to stop the runtime. The handle read above keeps the object in
    // reach for the check.
    container.invalidate(sharedHardwarePresenceRuntimeProvider);
    EXPECT_FALSE(runtime->isRunning());
    (void)QTest::qWaitFor([&] { return !registry->isPublishing(); }, 60'000);
}

}  // namespace
}  // namespace korvala::testing

#include "app/frame/frame_fixture.h"
#include "config/router.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

// The editor opens at its route for the owner and for a holder of "settings:printer" only.
TEST_F(LabelEditorPageTest, OpensAtItsGuardedRoute) {
    std::vector<ProviderOverride> overrides = storeOverrides();
    overrides.push_back(signedInUserFromTestState());
    ProviderContainer container(std::move(overrides));
    const auto users = container.read(frameTestUserProvider.notifier);
    const auto router = container.read(routerProvider);
    registerAppPages(container, *router);
    struct Case {
        const char* name;
        AuthUser user;
        bool isOpened;
    };
    for (const Case& c : {Case{"owner", frameUser(UserRole::owner), true},
                          Case{"printer right", frameUser(UserRole::staff, {QStringLiteral("settings:printer")}), true},
                          Case{"no right", frameUser(UserRole::staff, {QStringLiteral("sales:create")}), false}}) {
        SCOPED_TRACE(c.name);
        // The user is set before the navigation, so the route's guard judges the right one.
        users->setState(c.user);
        router->go(QStringLiteral("/settings/label-templates"));
        // The cast gives null when the guard has led to another page, which is the expected result
        // without the right.
        EXPECT_EQ(qobject_cast<LabelTemplateEditorPage*>(router->currentPage()) != nullptr, c.isOpened);
        // Leaves the editor, so the next case cannot find the page opened by the one before.
        router->go(QStringLiteral("/"));
    }
}

}  // namespace
}  // namespace korvala::testing

#include "providers/shared_hardware_presence_hook.h"

namespace korvala::testing {
namespace {

TEST_F(LabelEditorPageTest, PresenceRunsWhileSignedIn) {
    signIn();
    std::vector<ProviderOverride> overrides = storeOverrides();
    overrides.push_back(signedInUserFromTestState());
    ProviderContainer container(std::move(overrides));
    const auto users = container.read(frameTestUserProvider.notifier);
    // Reading the hook sets it watching the signed-in user. With nobody signed in it must not
    // create the runtime.
    container.read(sharedHardwarePresenceHookProvider);
    // exists() only looks, whereas read() would create the runtime and spoil the check.
    EXPECT_FALSE(container.exists(sharedHardwarePresenceRuntimeProvider));
    users->setState(frameUser(UserRole::owner));
    ASSERT_TRUE(container.exists(sharedHardwarePresenceRuntimeProvider));
    const auto runtime = container.read(sharedHardwarePresenceRuntimeProvider);
    EXPECT_TRUE(runtime->isRunning());
    const QString deviceId = container.read(deviceManagerProvider)->getDeviceId();
    // Nobody publishes by hand here: the runtime announces itself, and the wait runs the events it
    // needs for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presence_.presenceOf(deviceId).is_null(); }, 60'000));
    // Signing out has to remove the provider and also stop the runtime, which the local handle
    // still lets the test ask.
    users->setState(std::nullopt);
    EXPECT_FALSE(container.exists(sharedHardwarePresenceRuntimeProvider));
    EXPECT_FALSE(runtime->isRunning());
}

}  // namespace
}  // namespace korvala::testing

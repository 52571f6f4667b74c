/*
 * Checks the connection light in the header, from the rule that picks its look to the widget that
 * paints it. ConnectionLightLook::of turns the realtime status and the sync state into a tip, a
 * label, a symbol and a tone, and the first two tests check that look and its colours without a
 * window. The widget tests then change the two states through the container and read the light's
 * tool tip, accessible name, size and pixels. Sync passes are scripted by the fixture, so a test
 * decides when a pass is held, fails or ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "presentation/widgets/connection_status_led.h"
#include "presentation/widgets/pos_header.h"
#include "providers/realtime_providers.h"
#include "providers/sync_providers.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using Look = ConnectionLightLook;

TEST(ConnectionLightLookTest, theFirstMatchingRowDecides) {
    struct Case {
        const char* name;
        RealtimeStatus realtime;
        SyncStatus sync;
        int pending;
        Look look;
    };
    // The first text is the tool tip and the second the shorter label, also used as the accessible
    // name. Offline and trouble share label, symbol and tone, so only the tip tells them apart.
    const Look offline{"Çevrimdışı", "Çevrimdışı", Look::Symbol::cloudOff, Look::Tone::offline};
    const Look trouble{"Bağlantı sorunu", "Çevrimdışı", Look::Symbol::cloudOff, Look::Tone::offline};
    const Look syncing{"Eşitleniyor", "Eşitleniyor", Look::Symbol::syncArrows, Look::Tone::syncing};
    const Look connecting{"Bağlanıyor", "Bekliyor", Look::Symbol::cloudUpload, Look::Tone::waiting};
    const Look pending{"3 bekleyen işlem", "Bekliyor", Look::Symbol::cloudUpload, Look::Tone::waiting};
    const Look connected{"Bağlı", "Bağlı", Look::Symbol::cloudDone, Look::Tone::connected};
    // Most rows match more than one condition, and that is their point. A disconnected link beats
    // a running pass, a sync error beats three waiting changes, a running pass beats reconnecting,
    // and waiting changes beat both reconnecting and connected.
    const std::vector<Case> cases{
        {"disconnected wins over a running pass", RealtimeStatus::disconnected, SyncStatus::syncing, 0, offline},
        {"sync error while connected", RealtimeStatus::connected, SyncStatus::error, 3, trouble},
        {"syncing while reconnecting", RealtimeStatus::reconnecting, SyncStatus::syncing, 0, syncing},
        {"connecting", RealtimeStatus::connecting, SyncStatus::success, 0, connecting},
        {"reconnecting with changes waiting", RealtimeStatus::reconnecting, SyncStatus::idle, 3, pending},
        {"connected with changes waiting", RealtimeStatus::connected, SyncStatus::success, 3, pending},
        {"connected", RealtimeStatus::connected, SyncStatus::success, 0, connected},
        {"connected before any pass", RealtimeStatus::connected, SyncStatus::idle, 0, connected},
    };
    for (const Case& c : cases) {
        SyncState state;
        state.status = c.sync;
        state.pendingOutboxCount = c.pending;
        EXPECT_EQ(Look::of(c.realtime, state), c.look) << c.name;
    }

    // Changes the pass left parked keep the light green and are named in its tip.
    SyncState parked;
    parked.status = SyncStatus::success;
    // The tip adds up the kinds, 2 and 1 giving 3, and then names each with its own count on a
    // second line. Parked changes are not pending ones, so the label stays as it is for a
    // connected light.
    parked.parkedChanges = {{QStringLiteral("loyalty_card"), 2}, {QStringLiteral("product"), 1}};
    EXPECT_EQ(Look::of(RealtimeStatus::connected, parked),
              (Look{"Bağlı\n3 sunucu değişikliği bekletiliyor: loyalty_card 2, product 1", "Bağlı", Look::Symbol::cloudDone,
                    Look::Tone::connected}));
}

TEST(ConnectionLightLookTest, eachToneHasItsColoursInBothThemes) {
    struct Case {
        Look::Tone tone;
        bool isDark;
        QRgb background;
        QRgb foreground;
    };
    // The values hold no alpha. QColor ignores alpha when built from a QRgb, so the expected
    // colours are opaque all the same.
    const std::vector<Case> cases{
        {Look::Tone::offline, false, 0xFEE2E2, 0x991B1B},   {Look::Tone::offline, true, 0x2A1D1F, 0xD98282},
        {Look::Tone::syncing, false, 0xDBEAFE, 0x2563EB},   {Look::Tone::syncing, true, 0x1C232E, 0x2563EB},
        {Look::Tone::waiting, false, 0xFEF7E6, 0x92400E},   {Look::Tone::waiting, true, 0x272219, 0xD4A754},
        {Look::Tone::connected, false, 0xE9F6EF, 0x086B48}, {Look::Tone::connected, true, 0x1B2723, 0x47A17F},
    };
    for (const Case& c : cases) {
        const auto [background, foreground] = ConnectionStatusLed::colorsOf(c.tone, c.isDark);
        EXPECT_EQ(background, QColor(c.background)) << static_cast<int>(c.tone) << c.isDark;
        EXPECT_EQ(foreground, QColor(c.foreground)) << static_cast<int>(c.tone) << c.isDark;
    }
}

class ConnectionStatusLedTest : public SyncSchedulerTest {
protected:
    // Puts a notifier built from the fixture's options in place of the usual one, so the light
    // follows passes that the test controls.
    std::vector<ProviderOverride> extraOverrides() override {
        return {syncProvider.overrideWith([this](Ref& ref) { return makeSyncNotifier(ref.container(), options()); })};
    }
    void SetUp() override {
        // The base set-up runs first because the notifier and the light are both taken from its
        // container.
        SyncSchedulerTest::SetUp();
        notifier_ = container_->read(syncProvider);
        host_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host_.get());
        led_ = new ConnectionStatusLed(*container_, host_.get());
        layout->addWidget(led_, 0, Qt::AlignRight | Qt::AlignTop);
        host_->resize(900, 80);
        host_->show();
    }
    void TearDown() override {
        // The window goes first and takes the light with it, since the light was built on the
        // container that belongs to the base fixture.
        host_.reset();
        SyncSchedulerTest::TearDown();
    }
    void setRealtime(RealtimeStatus status) { container_->read(connectionStateProvider.notifier)->set(status); }
    void resize(int width) {
        host_->resize(width, 80);
        // Handles the pending events, so the light has taken its new form before a test reads it.
        QCoreApplication::processEvents();
    }
    // Kept under the build folder for a look at the light.
    QImage shot(const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = led_->grab().toImage();
        const QString folder = korvala::testing::buildPath(QStringLiteral("connection_led"));
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        image.scaled(image.size() * 5).save(folder + QLatin1Char('/') + name + QStringLiteral("-x5.png"));
        return image;
    }

    std::unique_ptr<QWidget> host_;
    // Owned by the host window as its Qt parent, so it is never deleted here and is not valid once
    // the host is gone.
    ConnectionStatusLed* led_ = nullptr;
};

TEST_F(ConnectionStatusLedTest, thePillFrom680AndTheSymbolAloneBelow) {
    setRealtime(RealtimeStatus::connected);
    // 680 is the narrowest width that still shows the pill, and 679, one pixel less, gives the
    // bare 32 by 32 symbol. The host window's width decides, not the light's own.
    resize(680);
    EXPECT_TRUE(led_->isPill());
    EXPECT_EQ(led_->height(), 30);
    const QImage pill = shot(QStringLiteral("connected-680"));
    // Samples a point five pixels from the right edge at half height, where the plain background
    // of the connected tone is expected rather than text or symbol.
    EXPECT_EQ(pill.pixelColor(pill.width() - 5, pill.height() / 2), QColor(0xE9F6EF));

    resize(679);
    EXPECT_FALSE(led_->isPill());
    EXPECT_EQ(led_->size(), QSize(32, 32));
    shot(QStringLiteral("connected-679"));
    // Without its visible label the light still has to name its state, in the accessible name as
    // well as in the tip.
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Bağlı"));
    EXPECT_EQ(led_->toolTip(), QStringLiteral("Bağlı"));
}

TEST_F(ConnectionStatusLedTest, eachRowFollowsTheRealtimeStatusAndTheScheduler) {
    resize(900);
    // No status has been set yet, so this is the starting look: offline until a connection reports
    // otherwise.
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Çevrimdışı"));
    shot(QStringLiteral("offline"));

    setRealtime(RealtimeStatus::reconnecting);
    EXPECT_EQ(led_->toolTip(), QStringLiteral("Bağlanıyor"));
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Bekliyor"));
    shot(QStringLiteral("connecting"));

    // The held pass keeps the scheduler in its syncing state long enough to be read and painted.
    // The link is still reconnecting, so this also shows the running pass winning over it.
    scripted_.isHeld = true;
    notifier_->requestSync();
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Eşitleniyor"));
    const QImage syncing = shot(QStringLiteral("syncing"));
    EXPECT_EQ(syncing.pixelColor(syncing.width() - 5, syncing.height() / 2), QColor(0xDBEAFE));
    // The failure is set before the pass is let go, so that same pass ends in an error. The link
    // is then set to connected, which leaves the sync error as the only reason for the offline
    // label.
    scripted_.failure = QStringLiteral("sync_push_incomplete");
    scripted_.isHeld = false;
    settle();
    setRealtime(RealtimeStatus::connected);
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Çevrimdışı"));
    EXPECT_EQ(led_->toolTip(), QStringLiteral("Bağlantı sorunu"));
    shot(QStringLiteral("sync-error"));

    scripted_.failure.reset();
    // Three queued changes and one pass without failure move the light from trouble to waiting.
    // The count in the tip has to match the three entries.
    for (const char* id : {"p-1", "p-2", "p-3"}) device().enqueue(QString::fromLatin1(id), QStringLiteral("product"), Json{{"id", id}});
    runTask(notifier_->triggerSync());
    EXPECT_EQ(led_->accessibleName(), QStringLiteral("Bekliyor"));
    EXPECT_EQ(led_->toolTip(), QStringLiteral("3 bekleyen işlem"));
    shot(QStringLiteral("pending-3"));
    // In the narrow form the number of waiting changes can be read from the tip, so it must
    // survive the switch to the symbol.
    resize(679);
    EXPECT_EQ(led_->toolTip(), QStringLiteral("3 bekleyen işlem"));
    shot(QStringLiteral("pending-3-679"));
}

TEST_F(ConnectionStatusLedTest, theHeaderPlacesTheLightLastAtBothWidths) {
    setRealtime(RealtimeStatus::connected);
    ProviderContainer* container = container_.get();
    // The header does not build the light itself but asks this hook for it. The hook belongs to a
    // shared instance, and the lambda keeps a plain pointer to this test's container.
    PosHeaderHooks::instance().makeConnectionLight = [container](QWidget* parent) -> QWidget* {
        return new ConnectionStatusLed(*container, parent);
    };
    for (const int width : {679, 1280}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        PosHeaderConfig config;
        config.title = QStringLiteral("Satış Geçmişi");
        auto* header = new PosHeader(config, &window);
        layout->addWidget(header);
        layout->addStretch(1);
        window.resize(width, 120);
        window.show();
        QCoreApplication::processEvents();
        auto* light = qobject_cast<ConnectionStatusLed*>(header->connectionLight());
        ASSERT_NE(light, nullptr);
        // The two widths lie on either side of the limit, so 679 must give the symbol and 1280 the
        // pill within a real header.
        EXPECT_EQ(light->isPill(), width >= 680);
        // Compares the light's left edge with the right edge of the settings button, so an overlap
        // would fail as well as a wrong order.
        EXPECT_GT(light->geometry().left(), header->settingsButton()->geometry().right());
        header->grab().save(korvala::testing::buildPath(QStringLiteral("connection_led/header-%1.png")).arg(width));
    }
    // Cleared because the container ends with this test, and a header made later would otherwise
    // build its light on it.
    PosHeaderHooks::instance().makeConnectionLight = nullptr;
}

}  // namespace
}  // namespace korvala::testing

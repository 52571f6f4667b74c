/*
 * Takes the application from splash to first page, and takes a failed start apart so that it can
 * be tried again. start() queues the start notifier, whose callbacks are attempt(), which builds
 * the pre-app state and the container, and cleanUp(), which removes them. render() follows the
 * notifier's state and shows the splash, the failure screen or the frame. Ownership runs one way:
 * the frame and the attempt context use the container, which is built from the pre-app state's
 * overrides, so teardown goes in that order.
 */
#include "providers/end_of_day_cash_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/gib_invoice_screen_providers.h"
#include "providers/app_composition_root.h"

#include "presentation/controllers/dashboard_controller.h"
#include "presentation/controllers/debt_reminder_tick.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/database/database_manager.h"
#include "platform/shared_preferences.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "presentation/widgets/app_notification_host.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "providers/legacy_sync_providers.h"
#include "presentation/widgets/maintenance_unlock_dialog.h"
#include "providers/maintenance_release_providers.h"
#include "providers/shared_preferences_providers.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/services/version_checker.h"
#include "config/router.h"
#include "providers/about_support_providers.h"
#include "config/theme/my_app.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_start_notifier.h"
#include "presentation/widgets/branded_splash_screen.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/app_frame.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/order_providers.h"
#include "providers/onboarding_sync_wiring.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/upkeep_providers.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// `title` hands the label back to the caller: buildFrame() hides it once the real frame is in, and
// cleanUp() shows it again for the next try.
QWidget* makeFramePlace(QWidget* parent, QLabel** title) {
    // The application frame takes this place; until then the start shows its name.
    auto* place = new QWidget(parent);
    place->setObjectName(QStringLiteral("appFramePlace"));
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    *title = new QLabel(QStringLiteral("Korvala"), place);
    (*title)->setObjectName(QStringLiteral("startScreenTitle"));
    (*title)->setAlignment(Qt::AlignCenter);
    layout->addWidget(*title);
    return place;
}

}  // namespace

// Builds the views and the wiring only; nothing starts before start(). `options` is already moved
// from when the crash marker is made, so the marker reads `options_`, which must stay declared
// before `crashMarker_` in the class.
AppCompositionRoot::AppCompositionRoot(QWidget* host, AppRootOptions options)
    : QObject(host), options_(std::move(options)), crashMarker_(options_.crashMarkerFolder) {
    stack_ = new QStackedWidget(host);
    stack_->setObjectName(QStringLiteral("appRootStack"));
    splash_ = new BrandedSplashScreen(stack_);
    BrandedSplashContent starting;
    starting.title = QStringLiteral("Korvala OS");
    starting.detail = QStringLiteral("Sistem başlatılıyor…");
    splash_->setContent(starting);
    failure_ = new BrandedSplashScreen(stack_);
    frame_ = makeFramePlace(stack_, &frameTitle_);
    stack_->addWidget(splash_);
    stack_->addWidget(failure_);
    stack_->addWidget(frame_);
    // A host that already has a layout keeps it, since a widget takes only one; without a host the
    // stack stays a top-level widget.
    if (host) {
        auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack_);
    }
    notifier_ = std::make_unique<AppStartNotifier>([this] { attempt(); }, [this] { cleanUp(); });
    connect(failure_, &BrandedSplashScreen::retryRequested, this, [this] {
        ErrorBoundary::guard(QStringLiteral("app_start_retry"), [this] { notifier_->retry(); });
    });
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { quitCleanly(); });
    }
    // The one resume signal of the process; sync and realtime take it from the container.
    resumeWatcher_ = new ApplicationResumeWatcher(this);
    // A resume can come before the first attempt or between a cleanup and the next one, when there
    // is no container to tell.
    connect(resumeWatcher_, &ApplicationResumeWatcher::resumed, this, [this] {
        qDebug().noquote() << "[App] resumed";
        if (container_) container_->read(updateOfferProvider.notifier)->onResume();
    });
}

// The order is written out because the members' own destruction would not give it:
// `attemptContext_` is declared before `container_`, so it would go after it, and the update
// watcher it owns would be left with a dead container. The listener is cancelled first, so that no
// state change reaches render() halfway. `app_` is null if the widget tree has already deleted the
// frame, and deleting null does nothing.
AppCompositionRoot::~AppCompositionRoot() {
    subscription_.cancel();
    salesFlowCleanup_.cancel();
    endOfDayCleanup_.cancel();
    noticeHandler_.cancel();
    delete app_.data();
    attemptContext_.reset();
    // Notices still queued act on this container: they go with it.
    AppNotificationHost::instance().clear();
    container_.reset();
    preApp_.reset();
}

void AppCompositionRoot::start() {
    // The flag keeps a second start() on the same object from beginning the marker again.
    if (!isCrashMarkerWritten_) {
        crashMarker_.begin();
        isCrashMarkerWritten_ = true;
    }
    stack_->setCurrentWidget(splash_);
    // Listening begins before the queued start runs, so render() hears the states that start sets.
    subscription_ = notifier_->addListener([this](const AppStartState& state) { render(state); }, false);
    QTimer::singleShot(0, this, [this] {
        ErrorBoundary::guard(QStringLiteral("app_start"), [this] { notifier_->start(); });
    });
}

void AppCompositionRoot::quitCleanly() noexcept { crashMarker_.end(); }

// Runs once for each try. The container needs the full list of overrides, and the session and
// upkeep steps need both the container and the attempt context. If a step throws, the members
// filled so far stay as they are; cleanUp() copes with that, since resetting an empty pointer is
// harmless.
void AppCompositionRoot::attempt() {
    AppBootstrap bootstrap(options_.bootstrap);
    auto state = std::make_unique<PreAppState>(bootstrap.initPreApp());
    preApp_ = std::move(state);
    std::vector<ProviderOverride> overrides = preApp_->overrides;
    if (options_.messenger) {
        BinaryMessenger* messenger = options_.messenger;
        // The empty deleter leaves the messenger with its owner: the container may drop its
        // pointer, but must not delete the object.
        overrides.push_back(
            hostMessengerProvider.overrideWithValue(std::shared_ptr<BinaryMessenger>(messenger, [](BinaryMessenger*) {})));
    }
    // Also lent without ownership. The watcher is a child of this object and serves each new
    // container after a retry.
    overrides.push_back(applicationResumeWatcherProvider.overrideWithValue(
        std::shared_ptr<ApplicationResumeWatcher>(resumeWatcher_, [](ApplicationResumeWatcher*) {})));
    overrides.push_back(onboardingSyncHooksOnScheduler());
    overrides.push_back(syncedScreenActionsOnScreens());
    overrides.push_back(gibMustahsilDialogOnScreens());
    // Copied, not moved, because a retry runs attempt() again and needs them once more.
    overrides.insert(overrides.end(), options_.overrides.begin(), options_.overrides.end());
    container_ = std::make_unique<ProviderContainer>(std::move(overrides));
    attemptContext_ = std::make_unique<QObject>();
    startAuthSession();
    startUpkeep();
}

void AppCompositionRoot::startUpkeep() {
    // Warnings and above reach the upload queue from here on.
    container_->read(telemetryBridgeProvider);
    container_->read(updateOfferProvider.notifier)->start();
    // A child of the attempt context, so it is gone before the container it reads.
    startUpdateOfferWatcher(*container_, attemptContext_.get());
    // The picture exchange's LAN side staying off is said on the banner, not only in the log.
    container_->read(productImagePeerServiceProvider)->setNoticeListener([](const QString& text) {
        AppNotice notice;
        notice.text = text;
        notice.backgroundColor = PosFixedColors::warningAmber;
        notice.duration = std::chrono::milliseconds(6000);
        AppNotificationHost::show(std::move(notice));
    });
    // A secret an older version left in clear in the legacy settings row moves out at the
    // first read, on either engine: the core one never reads that row.
    try {
        // The settings returned are dropped; the read itself is what counts. A standard exception
        // from it is logged and the start goes on.
        container_->read(legacySettingsRepositoryProvider)->getSettings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[App] legacy settings not read:" << error.what();
    }
}

void AppCompositionRoot::startAuthSession() {
    ProviderContainer& container = *container_;
    // Runs on its own after the start: an unreachable cloud must not hold the first frame.
    GuardedTaskRunner::start(attemptContext_.get(), bootstrapAuthSession(container), QStringLiteral("[AuthBootstrap]"));
    const std::shared_ptr<SessionCleanupCoordinator> cleanup = container.read(sessionCleanupCoordinatorProvider);
    // What one user saw must not be shown to the next.
    for (const ProviderBase* list : std::initializer_list<const ProviderBase*>{
             &allProductsProvider, &lowStockProductsProvider, &allCustomersProvider, &debtorsProvider,
             &allSalesProvider, &todayRevenueProvider, &gibInvoiceListProvider}) {
        cleanup->registerPerUserProvider(*list);
    }
    // These two registrations come back as subscriptions, kept as members so that cleanUp() and
    // the destructor can cancel them while the container still lives.
    salesFlowCleanup_ = registerSalesFlowSessionCleanup(container, *cleanup);
    endOfDayCleanup_ = registerEndOfDaySessionCleanup(container, *cleanup);
    registerDashboardSessionCleanup(*cleanup);
}

// The cast is unchecked, so nothing but a DebtReminderTick may be stored in `debtReminderTick_`.
// The pointer turns null by itself when the tick is deleted.
DebtReminderTick* AppCompositionRoot::debtReminderTick() const {
    return static_cast<DebtReminderTick*>(debtReminderTick_.data());
}

MyApp* AppCompositionRoot::frame() const { return app_.data(); }

void AppCompositionRoot::buildFrame() {
    // A repeated ready state must not build a second frame over the first.
    if (app_ || !container_) return;
    try {
        // If this throws, `app_` stays null and the title stays visible; offerMaintenanceRelease()
        // and the default first route then return without doing anything.
        app_ = buildAppFrame(*container_, frame_);
        frameTitle_->hide();
    } catch (const std::exception& error) {
        // The start's name stays in the place; the log says why nothing else came.
        qWarning().noquote() << "[App] frame failed:" << error.what();
    }
}

void AppCompositionRoot::openFirstRoute() {
    // The scheduler's first pass comes after the crash recovery of interrupted outbox rows.
    if (container_) {
        if (const std::shared_ptr<SyncNotifier> sync = container_->read(syncProvider)) sync->start();
    }
    // A first route set from outside replaces the whole default choice, the onboarding case
    // included, and runs even when no frame was built. Sync has been started by then in either
    // case.
    if (firstRoute_) {
        firstRoute_();
        return;
    }
    if (!app_ || !container_) return;
    try {
        // A reset of this computer that this start finished ends where the reset would have.
        if (preApp_ && preApp_->isDeviceResetFinished) {
            container_->read(routerProvider)->go(QStringLiteral("/onboarding"));
        } else {
            container_->read(routerProvider)->start();
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[App] first route failed:" << error.what();
    }
}

// Tells of a maintenance lock in any phase but idle. The notice stays up, and its action opens the
// unlock dialog with the same message: the lock's own error text, or the general sentence when it
// has none.
void AppCompositionRoot::offerMaintenanceRelease() {
    if (!container_ || !app_) return;
    const std::shared_ptr<CutoffMaintenanceLock> lock = container_->read(cutoffMaintenanceLockProvider);
    if (!lock || lock->state().phase == CutoffMaintenancePhase::idle) return;
    const QString message = lock->state().errorMessage.value_or(QStringLiteral("Bakım kilidi devrede; kayıt yapılamaz."));
    AppNotice notice;
    notice.text = message;
    notice.backgroundColor = QColor(0xB4, 0x53, 0x09);
    notice.isPersistent = true;
    // The notification host is shared by the process and can outlive this object; the action then
    // does nothing.
    QPointer<AppCompositionRoot> self(this);
    notice.action = AppNoticeAction{MaintenanceUnlockDialog::kTitle, [self, message] {
                                        if (self) self->openMaintenanceRelease(message);
                                    },
                                    std::nullopt};
    AppNotificationHost::show(std::move(notice));
}

void AppCompositionRoot::openMaintenanceRelease(const QString& message) {
    // Checked again because the notice may be pressed much later, after a cleanup has taken the
    // frame or the container away.
    if (!container_ || !app_) return;
    const std::shared_ptr<MaintenanceLockRelease> release = container_->read(maintenanceLockReleaseProvider);
    // The dialog is a child of the frame and deletes itself on closing. open() returns at once, so
    // the callback holds its own share of the release service.
    auto* dialog = new MaintenanceUnlockDialog(
        message,
        [release](const QString& username, const QString& password, const QString& reason) {
            return release->lift(username, password, reason);
        },
        app_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, this, [] {
        AppNotice done;
        done.text = QStringLiteral("Bakım kilidi kaldırıldı.");
        done.backgroundColor = QColor(0x11, 0x87, 0x5D);
        AppNotificationHost::show(std::move(done));
    });
    dialog->open();
}

// Much like the destructor, but `subscription_` stays, so render() also follows the next try.
// Deleting the frame nulls `app_`, which lets buildFrame() build a new one.
void AppCompositionRoot::cleanUp() {
    salesFlowCleanup_.cancel();
    endOfDayCleanup_.cancel();
    noticeHandler_.cancel();
    // The frame reads the container until it goes.
    delete app_.data();
    frameTitle_->show();
    attemptContext_.reset();
    container_.reset();
    preApp_.reset();
    // Last, once the container and the pre-app state are gone. It resets the database manager
    // given in the options, or the process-wide one when none was given.
    AppBootstrap::resetForRetry(options_.bootstrap.databaseManager ? *options_.bootstrap.databaseManager
                                                                   : DatabaseManager::instance());
}

void AppCompositionRoot::render(const AppStartState& state) {
    switch (state.phase) {
        case AppStartState::Phase::starting:
            stack_->setCurrentWidget(splash_);
            return;
        case AppStartState::Phase::failed: {
            BrandedSplashContent failed;
            failed.errorText = state.errorText;
            failed.errorReference = state.errorReference;
            failed.hasRetry = true;
            failure_->setContent(failed);
            stack_->setCurrentWidget(failure_);
            failure_->setFocus();
            report(QStringLiteral("app start-failed ") + state.errorReference);
            return;
        }
        case AppStartState::Phase::ready:
            // The frame comes first: the maintenance notice is skipped without one, as its dialog
            // needs the frame for a parent.
            buildFrame();
            offerMaintenanceRelease();
            stack_->setCurrentWidget(frame_);
            report(QString::fromLatin1(readyReport));
            // After the first frame is painted.
            QTimer::singleShot(0, this, [this] { runDiagnostics(); });
            return;
    }
}

// The log gets each line, standard output only when reporting is on. Qt::endl also flushes, so a
// program reading the output sees the line at once.
void AppCompositionRoot::report(const QString& line) const {
    qDebug().noquote() << "[App]" << line;
    if (!options_.isReporting) return;
    QTextStream out(stdout);
    out << line << Qt::endl;
}

}  // namespace korvala

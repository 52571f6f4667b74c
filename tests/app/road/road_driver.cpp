/*
 * Runs the whole application inside the test's process and uses it as a cashier would: it finds
 * widgets by object name or label, sends clicks and keys, then polls the event loop until the
 * route, dialog or stored sale shows the effect. The static set-up methods write the home's files,
 * and the printers and overrides are read by start(), so all of these come before it. What reads
 * container() needs a start that succeeded. Most failed steps are recorded as gtest failures and
 * also returned as false, null or nullopt, so a caller can stop. stop() takes a start down in a
 * fixed order, with waits for work still running.
 */
#include "road_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <iostream>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <vector>

#include "config/router.h"
#include "domain/hardware/hardware_config.h"
#include "domain/models/auth_user.h"
#include "domain/printing/printing_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "infrastructure/bootstrap/app_bootstrap.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/device_reset_marker.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "providers/upkeep_providers.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_start_notifier.h"
#include "presentation/pages/app_shell.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/pages/sales_page.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "presentation/widgets/sales/live_scale_dialog.h"
#include "providers/auth_providers.h"
#include "providers/hardware_providers.h"
#include "providers/printing_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/sales_providers.h"
#include "providers/sync_providers.h"
#include "support/own_home.h"
#include "support/receipt_printer_route.h"
#include "support/typed_text.h"
#include "support/test_paths.h"

namespace korvala::testing {

namespace {

// A field of the page in view, by its object name; a gtest failure when it is not there.
template <class W>
W* part(QWidget* within, const char* name) {
    // A null `within` is allowed and ends as the same recorded failure as a missing child.
    W* found = within ? within->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Matches the end of the text, so anything in front of the label does not matter. Hidden buttons
// are passed over, as a page may keep some with the same text. `within` must not be null.
QPushButton* buttonEndingWith(QWidget* within, const QString& label) {
    for (QPushButton* button : within->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text().endsWith(label)) return button;
    }
    ADD_FAILURE() << "no button " << label.toStdString();
    return nullptr;
}

// The counterpart for labels with more text behind them: "KART" finds any visible button whose
// text begins so.
QPushButton* buttonStartingWith(QWidget* within, const QString& label) {
    for (QPushButton* button : within->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text().startsWith(label)) return button;
    }
    ADD_FAILURE() << "no button " << label.toStdString();
    return nullptr;
}

void fill(QLineEdit* field, const QString& text) {
    // part() has already recorded the missing field; passing over it lets the remaining fields be
    // tried.
    if (!field) return;
    QTest::mouseClick(field, Qt::LeftButton);
    // Over whatever the field holds, as a user selects it and types.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    typeText(field, text);
}

}  // namespace

// The address goes into the environment of the whole process, so it holds for every later start
// until it is set again.
void RoadDriver::useHome(const QString& home, const QString& apiBaseUrl) {
    testing::useHomeBelow(home);
    qputenv("KORVALA_API_BASE_URL", apiBaseUrl.toUtf8());
}

// Sets the kill switch alone, while stayOnLegacyEngine() also stores the pilot flag and a blocked
// migration state. Both write through a preferences object of their own, so they belong before
// start().
void RoadDriver::keepLegacyEngine() {
    SharedPreferences preferences(SharedPreferences::defaultFilePath());
    EXPECT_TRUE(preferences.setBool(QStringLiteral("core_next_kill_switch"), true));
}

void RoadDriver::stayOnLegacyEngine() {
    SharedPreferences preferences(SharedPreferences::defaultFilePath());
    EXPECT_TRUE(preferences.setBool(QStringLiteral("core_next_pilot_enabled"), true));
    EXPECT_TRUE(preferences.setBool(QStringLiteral("core_next_kill_switch"), true));
    EXPECT_TRUE(preferences.setString(QStringLiteral("core_next_bootstrap_migration_state"), QStringLiteral("failed_blocked")));
}

// Begins with a default configuration, whereas useTerminalAt() begins with the saved one. A test
// with both devices calls this first, or the terminal's settings are replaced by defaults.
void RoadDriver::useScaleAt(quint16 port) {
    SharedPreferences preferences(SharedPreferences::defaultFilePath());
    HardwareConfig config;
    config.scaleHost = QStringLiteral("127.0.0.1");
    config.scalePort = port;
    saveHardwareConfig(preferences, config);
}

void RoadDriver::useTerminalAt(quint16 port) {
    SharedPreferences preferences(SharedPreferences::defaultFilePath());
    // Read back first, so that a scale set before keeps its address.
    HardwareConfig config = HardwareConfig::fromPreferences(preferences);
    config.posConnection = QStringLiteral("tcp");
    config.posHost = QStringLiteral("127.0.0.1");
    config.posPort = port;
    saveHardwareConfig(preferences, config);
}

RoadDriver::RoadDriver() = default;

// A test that leaves early on a failed ASSERT still gets the full shutdown. After an explicit
// stop() this call does nothing.
RoadDriver::~RoadDriver() { stop(); }

void RoadDriver::useDevelopmentPrinter(quint16 port) { developmentPrinter_ = QStringLiteral("127.0.0.1:%1").arg(port); }

void RoadDriver::useDevelopmentLabelPrinter(quint16 port) {
    developmentLabelPrinter_ = QStringLiteral("127.0.0.1:%1").arg(port);
}

// True when the start phase ended, the container exists and the window is active. A phase other
// than ready is recorded as a failure with the start's error text.
bool RoadDriver::start() {
    const QString support = KnownFolders::applicationSupport();
    // One telemetry instance serves the whole process; stop() takes it away again as its last
    // step.
    TelemetryService::setInstance(std::make_unique<TelemetryService>(QDir(support).filePath(QStringLiteral("telemetry.jsonl"))));
    DatabaseManagerOptions managerOptions;
    managerOptions.applicationSupportFolder = [support] { return support; };
    // On disk, so that a second start on the same home finds the first one's data.
    managerOptions.inMemory = false;
    manager_ = std::make_unique<DatabaseManager>(std::move(managerOptions));
    AppRootOptions options;
    // A plain pointer: manager_ stays the owner and has to outlive root_, which is why stop()
    // drops the root first.
    options.bootstrap.databaseManager = manager_.get();
    options.bootstrap.developmentReceiptPrinter = developmentPrinter_;
    options.bootstrap.developmentLabelPrinter = developmentLabelPrinter_;
    options.crashMarkerFolder = support;
    // Copied, not moved, so the same driver can start again with the same overrides.
    options.overrides = overrides_;
    host_ = std::make_unique<QWidget>();
    host_->setObjectName(QStringLiteral("korvalaWindow"));
    host_->resize(kWindowSize);
    root_ = std::make_unique<AppCompositionRoot>(host_.get(), std::move(options));
    host_->show();
    root_->start();
    // The start goes on in the event loop, which this wait keeps running.
    const bool isStarted = QTest::qWaitFor(
        [this] { return root_->startNotifier().state().phase != AppStartState::Phase::starting; }, 30000);
    EXPECT_TRUE(isStarted);
    EXPECT_EQ(root_->startNotifier().state().phase, AppStartState::Phase::ready)
        << root_->startNotifier().state().errorText.toStdString();
    // Without a container every later method would follow a null pointer, so the caller must not
    // go on after false.
    if (!isStarted || !root_->container()) return false;
    // Keys reach the page only while its window is active.
    host_->activateWindow();
    return QTest::qWaitForWindowActive(host_.get());
}

void RoadDriver::stop() {
    // No root means never started or already stopped, which makes a second call harmless.
    if (!root_) return;
    // Asked with exists() first, as a start that never used sync has no pass to wait for.
    if (ProviderContainer* container = root_->container(); container && container->exists(syncProvider)) {
        // The scheduler's pass works on this start's files: let it end first.
        const std::shared_ptr<SyncNotifier> sync = container->read(syncProvider);
        // The shared pointer taken above keeps the notifier alive, so its running pass can still
        // be watched after dispose().
        sync->dispose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->isPassRunning(); }, 30000));
    }
    // A metrics upload the connection started holds a request to the cloud: let it answer, as
    // the shop's own quit would leave it to the process's end.
    if (ProviderContainer* container = root_->container(); container && container->exists(telemetryUploadServiceProvider)) {
        // The provider may hold no service, and then there is no upload to wait for.
        if (const std::shared_ptr<TelemetryUploadService> uploads = container->read(telemetryUploadServiceProvider)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !uploads->isUploading(); }, 30000));
        }
    }
    root_->quitCleanly();
    // The reverse of start(): the root was built on the host widget and goes before it.
    root_.reset();
    host_.reset();
    // A task of this start still waiting on the cloud (a session check, a metrics upload) writes
    // to the process-wide telemetry when it ends: it must end before that is replaced.
    EXPECT_TRUE(QTest::qWaitFor([] { return GuardedTaskRunner::bodiesRunning() == 0; }, 60000));
    // Works on the manager, so it comes before the manager is closed and handed over below.
    AppBootstrap::resetForRetry(*manager_);
    // A request of this start may be answered after it ended (a company profile fetch holds only
    // the gateway), and what the answer resumes reads through the manager. The process of a quit
    // keeps its manager to the end; here it stays, closed, so such a read fails as on a closed
    // file. Never destroyed: nothing may run after the application's objects are gone.
    manager_->close();
    // A pointer that is never deleted; a plain static vector would destroy the managers when the
    // process ends.
    static auto* const endedStarts = new std::vector<std::unique_ptr<DatabaseManager>>();
    // Leaves manager_ empty, and the next start() makes a new one.
    endedStarts->push_back(std::move(manager_));
    TelemetryService::setInstance(nullptr);
}

// Valid only between a successful start() and stop(); it follows both pointers unchecked.
ProviderContainer& RoadDriver::container() const { return *root_->container(); }

QString RoadDriver::location() const { return container().read(routerProvider)->location(); }

// Returns at once when the app is already there. The failure names the place where it got stuck.
// The location may change a turn before the page is built, which pageShowing() waits for.
bool RoadDriver::waitForLocation(const QString& expected, int timeoutMs) const {
    const bool isThere = QTest::qWaitFor([&] { return location() == expected; }, timeoutMs);
    EXPECT_TRUE(isThere) << "at " << location().toStdString() << ", not " << expected.toStdString();
    return isThere;
}

// Goes from the entry page to the register form and ends signed in at "/". It needs an app without
// a session, as it starts by waiting for "/login".
bool RoadDriver::registerShop(const RoadShop& shop) {
    if (!waitForLocation(QStringLiteral("/login"))) return false;
    shot(QStringLiteral("01_entry"));
    QWidget* page = container().read(routerProvider)->currentPage();
    QPushButton* create = buttonEndingWith(page, QStringLiteral("Hesap Oluştur"));
    if (!create) return false;
    QTest::mouseClick(create, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/register"))) return false;
    // Taken again after the change of location, since the earlier pointer belongs to the page that
    // was left.
    page = container().read(routerProvider)->currentPage();
    fill(part<QLineEdit>(page, "businessNameField"), shop.businessName);
    fill(part<QLineEdit>(page, "ownerNameField"), shop.ownerName);
    fill(part<QLineEdit>(page, "phoneField"), shop.phone);
    fill(part<QLineEdit>(page, "emailField"), shop.email);
    fill(part<QLineEdit>(page, "passwordField"), shop.password);
    auto* consent = part<QCheckBox>(page, "consentCheck");
    if (!consent) return false;
    // Space toggles the focused box. A click at the widget's middle may fall beside the box and
    // its label, where Qt ignores it.
    consent->setFocus();
    QTest::keyClick(consent, Qt::Key_Space);
    shot(QStringLiteral("02_register"));
    auto* submit = part<QPushButton>(page, "createAccountButton");
    if (!submit) return false;
    QTest::mouseClick(submit, Qt::LeftButton);
    return waitForLocation(QStringLiteral("/"), 30000);
}

namespace {

// The page in view once it shows the widget named `name`: a route's page may be built and shown
// a turn after the router names its location.
QWidget* pageShowing(const Router& router, const char* name) {
    QWidget* page = nullptr;
    const bool isShown = QTest::qWaitFor(
        [&] {
            // Asked again at each turn, because the router may exchange the page during the wait.
            page = router.currentPage();
            QWidget* found = page ? page->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
            // Being built is not enough: clicks and keys need the widget on screen.
            return found && found->isVisible();
        }, 60'000);
    EXPECT_TRUE(isShown) << "no " << name << " at " << router.location().toStdString();
    // Null after a timeout even if some page is there, so callers need a single check.
    return isShown ? page : nullptr;
}

}  // namespace

// The marker is written with its default settings, so useHome() comes first. An exception from the
// write becomes a test failure.
void RoadDriver::finishResetAtNextStart() { EXPECT_NO_THROW(DeviceResetMarker{}.write()); }

// Walks through the four steps in order and ends at "/". Each step waits for its location first
// and then for a named widget, as some names, such as startButton, appear on more than one step.
bool RoadDriver::registerThroughWizard(const RoadShop& shop, const QString& businessType, SetUp setUp) {
    const std::shared_ptr<Router> router = container().read(routerProvider);
    if (!waitForLocation(QStringLiteral("/onboarding"))) return false;
    QWidget* page = pageShowing(*router, "startButton");
    if (!page) return false;
    shot(QStringLiteral("wizard_01_welcome"));
    auto* start = part<QPushButton>(page, "startButton");
    if (!start) return false;
    QTest::mouseClick(start, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/onboarding/business"))) return false;

    if (!(page = pageShowing(*router, "businessNameField"))) return false;
    fill(part<QLineEdit>(page, "businessNameField"), shop.businessName);
    fill(part<QLineEdit>(page, "ownerNameField"), shop.ownerName);
    fill(part<QLineEdit>(page, "phoneField"), shop.phone);
    fill(part<QLineEdit>(page, "taxNumberField"), QStringLiteral("4810392756"));
    // Kept in a variable because Enter in this field submits the step further down.
    auto* email = part<QLineEdit>(page, "emailField");
    fill(email, shop.email);
    auto* scroll = page->findChild<QScrollArea*>();
    BusinessTypeCard* tile = nullptr;
    for (BusinessTypeCard* candidate : page->findChildren<BusinessTypeCard*>()) {
        // The text must match exactly, so `businessType` is the wording on the card.
        if (candidate->text() == businessType) tile = candidate;
    }
    // The two set-up modes are told apart by object name, not by the text on them.
    auto* mode = part<SetupModeCard>(page, setUp == SetUp::demo ? "demoMode" : "standardMode");
    EXPECT_NE(tile, nullptr) << businessType.toStdString();
    if (!tile || !mode || !scroll || !email) return false;
    // Both cards may lie below the visible part of the form, so each is scrolled into view before
    // its click.
    scroll->ensureWidgetVisible(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    scroll->ensureWidgetVisible(mode);
    QTest::mouseClick(mode, Qt::LeftButton);
    // Enter submits what is selected at that moment, so both selections are awaited first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile->isSelected() && mode->isSelected(); }, 60'000));
    shot(QStringLiteral("wizard_02_business"));
    // Enter on the last field submits the step.
    QTest::keyClick(email, Qt::Key_Return);
    if (!waitForLocation(QStringLiteral("/onboarding/admin"))) return false;

    if (!(page = pageShowing(*router, "fullNameField"))) return false;
    fill(part<QLineEdit>(page, "fullNameField"), shop.ownerName);
    // The e-mail address doubles as the user name.
    fill(part<QLineEdit>(page, "usernameField"), shop.email);
    fill(part<QLineEdit>(page, "pinField"), QStringLiteral("4829"));
    fill(part<QLineEdit>(page, "pinAgainField"), QStringLiteral("4829"));
    auto* password = part<QLineEdit>(page, "passwordField");
    fill(password, shop.password);
    // fill() passes over a null field but the key press below would not, hence this check.
    if (!password) return false;
    shot(QStringLiteral("wizard_03_admin"));
    QTest::keyClick(password, Qt::Key_Return);
    // The registration, the sign-in and the set-up's seeding run before the summary shows.
    if (!waitForLocation(QStringLiteral("/onboarding/success"), 60000)) return false;

    // The summary has a startButton like the welcome step. The location awaited above makes sure
    // that this is the later page.
    if (!(page = pageShowing(*router, "startButton"))) return false;
    shot(QStringLiteral("wizard_04_success"));
    start = part<QPushButton>(page, "startButton");
    if (!start) return false;
    QTest::mouseClick(start, Qt::LeftButton);
    return waitForLocation(QStringLiteral("/"), 60000);
}

// Needs the signed-out entry page. With a session kept from an earlier start the app opens at "/",
// and the first wait here fails.
bool RoadDriver::signIn(const QString& email, const QString& password) {
    if (!waitForLocation(QStringLiteral("/login"))) return false;
    QWidget* page = container().read(routerProvider)->currentPage();
    // The entry page only leads to the form; the fields are on the next location.
    QPushButton* toForm = buttonEndingWith(page, QStringLiteral("Giriş Yap"));
    if (!toForm) return false;
    QTest::mouseClick(toForm, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/login/form"))) return false;
    page = container().read(routerProvider)->currentPage();
    fill(part<QLineEdit>(page, "identifierField"), email);
    fill(part<QLineEdit>(page, "passwordField"), password);
    shot(QStringLiteral("03_sign_in"));
    auto* submit = part<QPushButton>(page, "signInButton");
    if (!submit) return false;
    QTest::mouseClick(submit, Qt::LeftButton);
    return waitForLocation(QStringLiteral("/"), 30000);
}

// Null while the shell or its sales page is not there. It records no failure, so it can be polled.
SalesPage* RoadDriver::counterPage() const {
    auto* shell = host_->findChild<AppShell*>();
    return shell ? qobject_cast<SalesPage*>(shell->tabPage(1)) : nullptr;
}

SalesPage* RoadDriver::openCounter() {
    auto* shell = host_->findChild<AppShell*>();
    EXPECT_NE(shell, nullptr);
    if (!shell) return nullptr;
    shot(QStringLiteral("04_home"));
    QTabBar* tabs = shell->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    if (!waitForLocation(QStringLiteral("/sales"))) return nullptr;
    SalesPage* page = nullptr;
    // Waits until the page takes scans, so that a scan() right after this is not lost.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (page = counterPage()) && page->canHandleBarcodeScan(); }, 60'000));
    return page;
}

// `index` picks both the tab to click and the page to return, and `location` must be the route of
// that same tab.
QWidget* RoadDriver::openShellTab(int index, const QString& location) {
    auto* shell = host_->findChild<AppShell*>();
    EXPECT_NE(shell, nullptr);
    if (!shell) return nullptr;
    QTabBar* tabs = shell->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    if (!waitForLocation(location)) return nullptr;
    QWidget* page = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (page = shell->tabPage(index)) && page->isVisible(); }, 60'000));
    return page;
}

// Reads the panel's model in row order. The list is empty when the page, panel or model is
// missing.
QStringList RoadDriver::catalogueNames() const {
    QStringList names;
    SalesPage* page = counterPage();
    const CatalogProductsModel* model = page && page->catalogPanel() ? page->catalogPanel()->model() : nullptr;
    if (!model) return names;
    for (int row = 0; row < int(model->productCount()); ++row) {
        // A row may give no product; it is passed over, so the list can be shorter than the
        // product count.
        if (const ProductEntity* product = model->productAt(row)) names << product->name;
    }
    return names;
}

void RoadDriver::routeReceiptsTo(quint16 port) {
    const std::shared_ptr<PrintingRepository> printing = container().read(printingRepositoryProvider);
    routeReceiptsToLoopback(*printing, port);
    // The shop's printer prints Turkish letters from its code page 857, as its design says.
    for (PrintDesignProfile design : printing->getDesignProfiles(PrintDocumentKind::receipt)) {
        if (design.id != QLatin1String("receipt-default-v1")) continue;
        design.definition["turkishMode"] = "cp857";
        printing->saveDesignProfile(design);
    }
}

// Stores through the repository without opening the product form, so the caller has to fill in all
// that the form would.
void RoadDriver::addProduct(const ProductEntity& product) { container().read(productRepositoryProvider)->create(product); }

void RoadDriver::press(Qt::Key key) {
    // A closed dialog may leave no active window, and the page's keys need one.
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != host_.get()) {
        host_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    }
    // The dialog comes first, then the focused widget, and the window itself when nothing has the
    // focus.
    QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::focusWidget();
    QTest::keyClick(target ? target : host_.get(), key);
}

void RoadDriver::scan(const QString& code) {
    if (QApplication::activeWindow() != host_.get()) {
        host_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    }
    // The keys go to the window, not to a widget, and Qt passes them on to whatever has the focus,
    // as with a real keyboard.
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : host_->windowHandle();
    // A wedge scanner's keys wait in the queue while the shop's window is busy and then arrive
    // in one burst; clicking them one by one would pace them by this machine's load instead.
    const auto post = [target](int key, const QString& text) {
        // postEvent() takes ownership of the event, so nothing is deleted here.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    // Qt's key codes for letters are those of the capitals: 'a' is sent with the code 0x41, Key_A,
    // and the text "a". Digits are unchanged by toUpper(): '7' goes as 0x37.
    for (const QChar c : code) post(c.toUpper().unicode(), QString(c));
    // Return ends the code, as a scanner does after the last digit.
    post(Qt::Key_Return, QStringLiteral("\r"));
    // Delivers the whole burst now. The method does not wait for the cart to change.
    QCoreApplication::processEvents();
}

// `feed` runs at every poll until the dialog calls the weight stable, so it must bear being called
// many times.
bool RoadDriver::takeStableWeight(const std::function<void()>& feed) {
    LiveScaleDialog* dialog = nullptr;
    const bool isOpen =
        QTest::qWaitFor([&] { return (dialog = qobject_cast<LiveScaleDialog*>(QApplication::activeModalWidget())); }, 60'000);
    EXPECT_TRUE(isOpen) << "no scale dialog";
    if (!isOpen) return false;
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("statusLabel"));
    const bool isStable = QTest::qWaitFor(
        [&] {
            feed();
            return status && status->text() == QStringLiteral("AĞIRLIK STABİL");
        }, 60'000);
    EXPECT_TRUE(isStable) << (status ? status->text().toStdString() : std::string("no status"));
    shot(QStringLiteral("06_scale"));
    // The dialog is a window of its own and does not appear in a picture of the host. The shot()
    // above has also made the folder, which save() would not do.
    dialog->grab().save(QDir(korvala::testing::buildPath(screensFolder_)).filePath(QStringLiteral("06_scale_dialog.png")));
    // Return accepts the weight and closes the dialog.
    QTest::keyClick(dialog, Qt::Key_Return);
    const QPointer<LiveScaleDialog> held(dialog);
    // The QPointer turns null when the dialog is deleted, so a deleted dialog counts as closed
    // just like a hidden one.
    const bool isClosed = QTest::qWaitFor([&] { return !held || !held->isVisible(); }, 60'000);
    EXPECT_TRUE(isClosed);
    return isStable && isClosed;
}

// Types the given amount into the cash dialog, opened with F9, and returns the sale that this
// adds.
std::optional<SaleEntity> RoadDriver::payCash(const QString& handedOver) {
    SalesPage* page = counterPage();
    if (!page) return std::nullopt;
    // Taken before the first key, since awaitNewSale() finds the new sale by comparing with this
    // list.
    const std::vector<SaleEntity> before = sales();
    press(Qt::Key_F9);
    CashPaymentDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = page->cashDialog()) && dialog->isVisible(); }, 60'000));
    if (!dialog) return std::nullopt;
    QTest::keyClicks(dialog, handedOver);
    shot(QStringLiteral("07_cash"));
    dialog->grab().save(QDir(korvala::testing::buildPath(screensFolder_)).filePath(QStringLiteral("07_cash_dialog.png")));
    QTest::keyClick(dialog, Qt::Key_Return);
    return awaitNewSale(before);
}

std::optional<SaleEntity> RoadDriver::payExactly(PayWith method) {
    // Has to come before the press: on a terminal pressPay() returns only after the payment has
    // settled, and the sale may be stored by then.
    const std::vector<SaleEntity> before = sales();
    if (!pressPay(method)) return std::nullopt;
    return awaitNewSale(before);
}

// Three ways: the cash dialog, the terminal, or the question about the shop's own card reader.
// Only the terminal way waits for the payment to end; after the other two the sale may still be on
// its way, so callers go on with awaitNewSale() or awaitIdleCounter().
bool RoadDriver::pressPay(PayWith method) {
    SalesPage* page = counterPage();
    if (!page) return false;
    if (method == PayWith::cash) {
        QPushButton* cash = buttonStartingWith(page, QStringLiteral("NAKİT"));
        if (!cash) return false;
        QTest::mouseClick(cash, Qt::LeftButton);
        CashPaymentDialog* dialog = nullptr;
        const bool isOpen = QTest::qWaitFor(
            [&] { return (dialog = dynamic_cast<CashPaymentDialog*>(QApplication::activeModalWidget())); }, 60'000);
        EXPECT_TRUE(isOpen) << "no cash dialog";
        if (!isOpen) return false;
        // Round hundreds over the total, as a cart a kill brought back may hold more than one
        // note pays: the change is given back.
        const std::int64_t totalCents = container().read(salesFlowProvider.notifier)->state().totalCents();
        // Whole units, rounded up to the next hundred by integer division. A total of 12350 cents
        // gives 22349 / 10000 = 2, so 200; exactly 10000 cents gives 1, so 100. An empty total
        // gives 0, which the lower bound raises to 100.
        const std::int64_t handedOver = std::max<std::int64_t>(100, (totalCents + 9999) / 10000 * 100);
        QTest::keyClicks(dialog, QString::number(handedOver));
        QTest::keyClick(dialog, Qt::Key_Return);
        return true;
    }
    QPushButton* card = buttonStartingWith(page, QStringLiteral("KART"));
    if (!card) return false;
    // With a terminal set up no question is asked in the normal case, so the steps below would
    // wait in vain.
    if (hasTerminal()) return settleOnTerminal(card);
    QTest::mouseClick(card, Qt::LeftButton);
    // Without a terminal the cashier confirms that the shop's own card reader took it.
    QMessageBox* box = nullptr;
    const bool isAsked =
        QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 60'000);
    EXPECT_TRUE(isAsked) << "no card question";
    if (!isAsked) return false;
    QAbstractButton* yes = nullptr;
    // Found by its text, since the box's buttons carry the shop's own wording.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Evet")) yes = button;
    }
    EXPECT_NE(yes, nullptr) << box->text().toStdString();
    if (!yes) return false;
    QTest::mouseClick(yes, Qt::LeftButton);
    return true;
}

// For callers that press on at once. It first waits for the sales flow and then for the page's pay
// action, which ends later.
bool RoadDriver::awaitIdleCounter() {
    const std::shared_ptr<SalesFlowNotifier> flow = container().read(salesFlowProvider.notifier);
    const bool isIdle = QTest::qWaitFor(
        [&] {
            // An unanswered question would keep the payment from ending, so each poll looks for
            // one.
            answerOpenTerminalQuestion();
            return flow->state().status == SalesFlowStatus::idle;
        }, 60'000);
    EXPECT_TRUE(isIdle) << "the cart did not clear";
    // The pay action ends after the flow, once the receipt is handed to the queue; the page's
    // pay keys wait until then.
    const std::shared_ptr<SalesPageController> controller = container().read(salesPageControllerProvider);
    const bool isDone = QTest::qWaitFor([&] { return !controller->isSubmitting(); }, 30000);
    EXPECT_TRUE(isDone) << "the pay action did not end";
    return isIdle && isDone;
}

// `before` is the list from ahead of the payment. More sales than then means that one was
// recorded.
std::optional<SaleEntity> RoadDriver::awaitNewSale(const std::vector<SaleEntity>& before) {
    std::vector<SaleEntity> after;
    const bool isRecorded = QTest::qWaitFor(
        [&] {
            answerOpenTerminalQuestion();
            return (after = sales()).size() > before.size();
        }, 60'000);
    EXPECT_TRUE(isRecorded) << "no sale recorded";
    if (!isRecorded) return std::nullopt;
    // Found by id, not by place, so the order of the list does not matter: before A, B and after
    // C, A, B gives C.
    const auto added = std::find_if(after.begin(), after.end(), [&](const SaleEntity& sale) {
        return std::none_of(before.begin(), before.end(), [&](const SaleEntity& old) { return old.id == sale.id; });
    });
    EXPECT_NE(added, after.end()) << "more sales, none of them new";
    if (added == after.end()) return std::nullopt;
    // The result is not used, as a counter that stays busy is recorded as a failure in there and
    // the sale stands all the same.
    awaitIdleCounter();
    return *added;
}

bool RoadDriver::settleOnTerminal(QPushButton* card) {
    // The terminal approves by itself and a question comes only when its answer was lost. A
    // payment that ended failed is pressed again, as the cashier would. A press only queues the
    // payment: it has ended once it was under way and is no longer.
    const std::shared_ptr<SalesFlowNotifier> flow = container().read(salesFlowProvider.notifier);
    const std::shared_ptr<SalesPageController> controller = container().read(salesPageControllerProvider);
    // Latched by the listener, because the processing state may come and go between two polls.
    // Declared before the subscription, so it outlives it.
    bool isUnderWay = false;
    const ListenerSubscription watch = flow->addListener(
        [&isUnderWay](const SalesFlowState& state) { isUnderWay = isUnderWay || state.status == SalesFlowStatus::processing; },
        false);
    for (int attempt = 1;; ++attempt) {
        // Cleared before each press, or the attempt before would count for this one.
        isUnderWay = false;
        QTest::mouseClick(card, Qt::LeftButton);
        const bool isSettled = QTest::qWaitFor(
            [&] {
                answerOpenTerminalQuestion();
                const SalesFlowStatus status = flow->state().status;
                // Before the queued payment begins, the flow is still in its old state. Without
                // isUnderWay that idle or failed state would be read as the result of this press.
                return isUnderWay && !controller->isSubmitting() &&
                       (status == SalesFlowStatus::idle || status == SalesFlowStatus::failed);
            },
            30000);
        EXPECT_TRUE(isSettled) << "the card payment did not end";
        if (!isSettled) return false;
        // Idle means that the payment went through; what is left is failed.
        if (flow->state().status == SalesFlowStatus::idle) return true;
        // Three presses at most: attempts 1 and 2 may fail and be repeated, the third failure ends
        // the loop.
        if (attempt == 3) break;
        std::cout << "card payment failed, pressed again" << std::endl;
    }
    ADD_FAILURE() << "the card payment failed three times";
    return false;
}

bool RoadDriver::hasTerminal() const {
    const std::shared_ptr<HardwareConfig> config = container().read(hardwareConfigProvider);
    // The configuration may be missing, which counts as no terminal.
    return config && config->hasPosBridge();
}

void RoadDriver::answerOpenTerminalQuestion() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Does nothing unless the open box asks exactly this question, so it can run at every poll and
    // leaves other message boxes alone.
    if (!box || box->text() != SalesPageController::terminalOutcomeQuestion) return;
    const QString key = container().read(salesFlowProvider.notifier)->state().idempotencyKey;
    // The test's own callback says whether the terminal took the money for this key. Without a
    // callback the answer is no.
    const bool isCharged = isCharged_ && isCharged_(key);
    std::cout << "terminal asked " << key.toStdString() << (isCharged ? " charged" : " not charged") << std::endl;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == (isCharged ? QStringLiteral("Evet") : QStringLiteral("Hayır"))) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Leaves at once, as the click may have closed the box whose buttons the loop runs
            // over.
            return;
        }
    }
    ADD_FAILURE() << "the terminal's question has no answer button";
}

// One entry per product as "id=quantity", so two pieces of p1 read "p1=2".
QStringList RoadDriver::cartLines() const {
    QStringList lines;
    for (const auto& [id, quantity] : container().read(salesFlowProvider.notifier)->state().cartQuantities) {
        lines << id + u'=' + QString::number(quantity);
    }
    return lines;
}

std::vector<SaleEntity> RoadDriver::sales() const { return container().read(saleRepositoryProvider)->findAll(); }

// Empty without a signed-in user, and also for a user without a company.
QString RoadDriver::companyId() const {
    const std::shared_ptr<const AuthUser> user = container().read(currentUserProvider);
    return user ? user->companyId.value_or(QString()) : QString();
}

// Starts no pass itself and records no failure: it relies on the passes the app or the test asks
// for, and the caller checks the result.
bool RoadDriver::waitForSyncedOutbox(int timeoutMs) const {
    const std::shared_ptr<SyncNotifier> sync = container().read(syncProvider);
    if (!sync) return false;
    return QTest::qWaitFor(
        [&] {
            // Counted anew at each poll, so the number tested is not left over from an earlier
            // pass.
            sync->refreshPendingCount();
            return !sync->isPassRunning() && sync->state().pendingOutboxCount == 0;
        },
        timeoutMs);
}

// The whole line must be equal, and a line logged before this call counts too. Like
// waitForSyncedOutbox(), it leaves a timeout to the caller.
bool RoadDriver::waitForDiagnostics(const QString& line, int timeoutMs) const {
    return QTest::qWaitFor(
        [&] {
            const DiagnosticsLog& log = root_->diagnosticsLog();
            return std::find(log.begin(), log.end(), line) != log.end();
        },
        timeoutMs);
}

void RoadDriver::shot(const QString& name) const {
    const QDir folder(korvala::testing::buildPath(screensFolder_));
    QDir().mkpath(folder.path());
    // Lets pending layout and paint events run, so the picture shows the present state.
    QCoreApplication::processEvents();
    // Takes the shop's window only, without dialogs. A picture of the same name is replaced.
    host_->grab().save(folder.filePath(name + QStringLiteral(".png")));
}

std::vector<StoredChange> standinChanges(const QString& dataFile, const QString& company) {
    SqliteConnection database(dataFile, SqliteConnection::OpenMode::ReadOnly);
    std::vector<StoredChange> changes;
    const auto rows = database.query(
        QStringLiteral("SELECT entity_type, entity_id, operation, payload FROM sync_changes WHERE company = ? "
                       "ORDER BY revision"),
        {company});
    for (const SqliteRow& row : rows) {
        // A missing text becomes an empty one, and a payload that is not JSON an empty object, so
        // one odd row does not end the reading.
        changes.push_back({row.textOr(QStringLiteral("entity_type")), row.textOr(QStringLiteral("entity_id")),
                           row.textOr(QStringLiteral("operation")),
                           tryParseJson(row.textOr(QStringLiteral("payload")).toUtf8()).value_or(Json::object())});
    }
    return changes;
}

}  // namespace korvala::testing

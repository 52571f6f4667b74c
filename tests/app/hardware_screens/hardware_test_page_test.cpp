/*
 * Drives the hardware settings page and the device editor as live widgets and checks what the user
 * sees and is told. The page reaches the outside through a Services object; the fixture fills it
 * with functions that answer from its own members and collect notices in a list. A typical test
 * calls start(), saves devices through the notifier, builds the page, runs one of its actions as a
 * coroutine and then looks up widgets by object name. Some tests put the application's dialogs or
 * the print queue in place of the prepared answers. Queued layout, rebuilds and deletions need the
 * event loop, so tests pump events before they look.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <map>
#include <QToolButton>

#include "app/device_registry/registry_fixture.h"
#include "infrastructure/printing/printing_application_service.h"
#include "presentation/controllers/printing_controller.h"
#include "presentation/pages/settings/hardware_test_page.h"
#include "config/theme/my_app.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/device_editor_sheet.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/pages/settings/widgets/hardware_device_cards.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "support/posted_calls.h"

namespace korvala::testing {
namespace {

using T = HardwareDeviceType;
using C = HardwareConnectionType;

// Pictures land beside the build so they can be looked at.
void savePicture(QWidget* widget, const QString& name) {
    // The folder is relative to the working directory. mkpath also succeeds when the folder is
    // already there, and a picture of the same name from an earlier run is overwritten.
    const QString folder = QDir::currentPath() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The prepared answers are read when the page asks, not when it is built. A test can therefore
// change printAnswer_, deleteAnswer_ or shared_ between two actions on the same page. The
// functions keep a pointer to the fixture, so a page must not outlive the test.
class HardwarePageTest : public RegistryTest {
protected:
    // The base class is set up first because the next line already uses its preferences_. A failed
    // ASSERT here makes GoogleTest skip the test body, so the tests can take printer_.port() for
    // granted.
    void SetUp() override {
        RegistryTest::SetUp();
        // Marks the registry migration as already done, before a test calls start(), so that the
        // tests begin with the devices they save themselves.
        preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
        ASSERT_TRUE(printer_.listen());
    }

    // Builds a fresh set on each call, so a test can replace one function in its own copy without
    // touching the others. The registry is fetched through a function, which returns whatever
    // notifier_ holds at the time of the call.
    HardwareTestPage::Services services() {
        HardwareTestPage::Services s;
        s.registry = [this] { return notifier_; };
        s.reload = [this] { ++reloads_; };
        s.editorServices = [] { return DeviceEditorNotifier::Services{}; };
        s.sharedDevices = [this]() -> QCoro::Task<std::vector<SharedHardwareDevice>> { co_return std::vector<SharedHardwareDevice>(shared_); };
        // Text and colour are folded into one string, such as "terazi kaldırıldı. #11875D". A
        // single comparison then covers the wording, the colour and the number of notices.
        s.notify = [this](QString text, QColor colour) { notices_ << text + QStringLiteral(" ") + colour.name().toUpper(); };
        s.askPrintOutcome = [this](QWidget*, HardwareDevice) -> QCoro::Task<std::optional<bool>> { co_return printAnswer_; };
        s.confirmDelete = [this](QWidget*, HardwareDevice) -> QCoro::Task<bool> { co_return deleteAnswer_; };
        // Keeps the list the page offers, so a test can check how it was filtered, and then
        // answers as if the user had closed the dialog without choosing.
        s.chooseShared = [this](QWidget*, std::vector<SharedHardwareDevice> offered, std::optional<QString>)
            -> QCoro::Task<std::optional<SharedHardwareDevice>> {
            offered_ = offered;
            co_return std::nullopt;
        };
        return s;
    }

    // The page is shown and the events are processed before it is returned, because sizes,
    // positions and visibility are settled only after the layout has run.
    std::unique_ptr<HardwareTestPage> page(int width = 900, int height = 900) {
        auto p = std::make_unique<HardwareTestPage>(services());
        p->resize(width, height);
        p->show();
        QCoreApplication::processEvents();
        return p;
    }

    // The cast drops a frame that bears the name but is not a card. The result follows the order
    // of child objects, which need not be the order on screen once cards have been rebuilt; tests
    // that care about places compare coordinates.
    std::vector<DeviceCard*> cards(QWidget* page) {
        std::vector<DeviceCard*> found;
        for (auto* frame : page->findChildren<QFrame*>(QStringLiteral("deviceCard")))
            if (auto* card = dynamic_cast<DeviceCard*>(frame)) found.push_back(card);
        return found;
    }

    // Returns an empty list when no label has that name, so the same helper also serves to check
    // that something is absent.
    QStringList texts(QWidget* page, const QString& objectName) {
        QStringList out;
        for (auto* label : page->findChildren<QLabel*>(objectName)) out << label->text();
        return out;
    }

    // Entries of extra are written last, so they add to the configuration or replace the host and
    // port given here.
    HardwareDevice tcp(const char* id, T type, quint16 port, Json extra = Json::object()) {
        Json config{{"host", "127.0.0.1"}, {"port", port}};
        for (auto it = extra.begin(); it != extra.end(); ++it) config[it.key()] = it.value();
        return makeDevice(QString::fromLatin1(id), type, C::tcp, config);
    }

    // The running app's dialogs in place of the tests' answers.
    HardwareTestPage::Services withRealDialogs() {
        ProviderContainer unused;  // the dialogs read nothing of it
        // The container ends with this function while the returned services live on. Only
        // functions that never use it may be taken from this set, which is why the two dialogs are
        // copied one by one.
        const HardwareTestPage::Services running = hardwareTestPageServices(unused, nullptr);
        // Everything else stays with the fixture: notices still land in notices_ and the delete
        // question is still answered by deleteAnswer_.
        HardwareTestPage::Services s = services();
        s.askPrintOutcome = running.askPrintOutcome;
        s.chooseShared = running.chooseShared;
        return s;
    }
    // Gives null when no dialog becomes visible in time, so callers must assert on the result
    // before using it. The dialog has to be a descendant of the page to be found.
    static QDialog* openDialog(QWidget* page) {
        QDialog* found = nullptr;
        // qWaitFor runs the event loop between its checks. That lets the waiting action go on and
        // open its dialog, which a plain sleep would not.
        const bool isOpen = QTest::qWaitFor([&] {
            for (auto* dialog : page->findChildren<QDialog*>())
                if (dialog->isVisible()) found = dialog;
            return found != nullptr;
        }, 60'000);
        return isOpen ? found : nullptr;
    }
    // Matches the whole text of the button and gives null if there is none.
    static QPushButton* button(QWidget* dialog, const QString& text) {
        for (auto* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text() == text) return candidate;
        return nullptr;
    }

    // Waits for at least this many notices, so the caller still has to compare the list to rule
    // out extra ones. A failed ASSERT leaves only this helper, and the test goes on with its next
    // line.
    void waitForNotices(int count) { ASSERT_TRUE(QTest::qWaitFor([&] { return notices_.size() >= count; }, 60'000)) << notices_.join('\n').toStdString(); }

    FakeTcpPrinter printer_;
    int reloads_ = 0;
    QStringList notices_;
    // True means the print was right, false that it was faulty, and empty that the user will
    // answer later.
    std::optional<bool> printAnswer_;
    bool deleteAnswer_ = true;
    std::vector<SharedHardwareDevice> shared_;
    // What chooseShared was last given, after the page's own filtering.
    std::vector<SharedHardwareDevice> offered_;
};

TEST_F(HardwarePageTest, EmptyRegistryShowsHeroAddRowsAndSharedSection) {
    start();
    auto p = page();
    EXPECT_EQ(texts(p.get(), QStringLiteral("heroTitle")), QStringList{QStringLiteral("Henüz aygıt eklenmedi")});
    // With nothing to filter the bar is not built at all, so the check is for absence and not for
    // a hidden widget.
    EXPECT_TRUE(p->findChildren<QWidget*>(QStringLiteral("deviceFilterBar")).isEmpty());
    QStringList rows;
    for (auto* row : p->findChildren<QWidget*>(QStringLiteral("navRow"))) rows << row->accessibleName();
    // An empty page offers four device types and then the shared printer. A barcode scanner has no
    // row here, although it is one of the device types.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Fiş yazıcısı"), QStringLiteral("Etiket yazıcısı"), QStringLiteral("Terazi"),
                                 QStringLiteral("Fiziksel POS"), QStringLiteral("Ortak yazıcı bağla")}));
    EXPECT_TRUE(texts(p.get(), QStringLiteral("sectionHeader")).contains(QStringLiteral("DİĞER TERMİNALLER")));
    savePicture(p.get(), QStringLiteral("hardware_page_empty_900"));
}

TEST_F(HardwarePageTest, GroupsInOrderAndFiltersWithCounts) {
    start();
    // Gives the label printer an open port of its own, apart from the one the receipt printer
    // uses.
    FakeTcpPrinter second;
    ASSERT_TRUE(second.listen());
    // Saved in reverse on purpose: scale, label printer, receipt printer. The headers below must
    // come out in the fixed order of the groups and not in the order of saving.
    runTask(notifier_->save(tcp("terazi", T::scale, 4001)));
    runTask(notifier_->save(tcp("etiket", T::labelPrinter, second.port())));
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    auto p = page();
    EXPECT_EQ(texts(p.get(), QStringLiteral("sectionHeader")),
              (QStringList{QStringLiteral("FİŞ YAZICILARI"), QStringLiteral("ETİKET YAZICILARI"), QStringLiteral("TERAZİLER"),
                           QStringLiteral("DİĞER TERMİNALLER")}));
    // The chip text carries the count after two blanks. The 3 devices split into 2 printers and 1
    // sales device, so the last two chips add up to the first.
    QStringList chips;
    for (auto* chip : p->findChildren<QPushButton*>(QStringLiteral("filterChip"))) chips << chip->text();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Tümü  3"), QStringLiteral("Yazıcılar  2"), QStringLiteral("Satış  1")}));
    EXPECT_EQ(texts(p.get(), QStringLiteral("heroCount")), QStringList{QStringLiteral("3 kayıtlı aygıt")});
    savePicture(p.get(), QStringLiteral("hardware_page_devices_900"));

    // Index 2 is the sales chip, by the order checked just above. The click goes through the
    // button, while the printers filter further down is set by a direct call; both ways must lead
    // to the same kind of redraw.
    p->findChildren<QPushButton*>(QStringLiteral("filterChip"))[2]->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->filter(), DeviceFilter::salesHardware);
    EXPECT_EQ(texts(p.get(), QStringLiteral("sectionHeader")), QStringList{QStringLiteral("TERAZİLER")});

    p->setFilter(DeviceFilter::printers);
    EXPECT_EQ(cards(p.get()).size(), 2u);
    // A second page on the same registry, at phone width, with the first one still alive. Both
    // read their devices through the shared notifier.
    auto narrow = page(390, 800);
    savePicture(narrow.get(), QStringLiteral("hardware_page_devices_390"));
    EXPECT_FALSE(narrow->findChildren<QToolButton*>(QStringLiteral("managerMenuButton")).isEmpty());
}

TEST_F(HardwarePageTest, SalesFilterWithOnlyPrintersSaysSo) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    auto p = page();
    // A filter that matches nothing must not look like an empty registry. One line says that the
    // group is empty, and the section for other terminals goes away as it does under any sales
    // filter.
    p->setFilter(DeviceFilter::salesHardware);
    EXPECT_EQ(texts(p.get(), QStringLiteral("emptyFilter")), QStringList{QStringLiteral("Bu grupta kayıtlı aygıt yok.")});
    EXPECT_FALSE(texts(p.get(), QStringLiteral("sectionHeader")).contains(QStringLiteral("DİĞER TERMİNALLER")));
}

// A registry change rebuilds only the card whose device differs; the others stay the same
// widgets, in the same places.
TEST_F(HardwarePageTest, AStatusChangeRebuildsOnlyThatCard) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    runTask(notifier_->save(tcp("terazi", T::scale, 4001)));
    runTask(notifier_->save(tcp("ikinci-terazi", T::scale, 4002)));
    runTask(notifier_->save(tcp("pos", T::paymentTerminal, 4003)));
    auto p = page();
    // Maps each id to the card that shows it now. Comparing these pointers across a change is how
    // the test tells a kept card from a new one with the same content.
    const auto byId = [&] {
        std::map<QString, DeviceCard*> found;
        for (DeviceCard* card : cards(p.get())) found[card->device().id] = card;
        return found;
    };
    // Sorts by the vertical position on the page, because a rebuilt card may come last among the
    // children and still belong in the middle of the screen.
    const auto shownOrder = [&] {
        std::vector<std::pair<int, QString>> placed;
        for (DeviceCard* card : cards(p.get())) placed.emplace_back(card->mapTo(p.get(), QPoint()).y(), card->device().id);
        std::sort(placed.begin(), placed.end());
        QStringList ids;
        for (const auto& [y, id] : placed) ids << id;
        return ids;
    };
    const auto badgeTexts = [](DeviceCard* card) {
        QStringList out;
        for (auto* label : card->findChildren<QLabel*>()) out << label->text();
        return out.join(QLatin1Char('|'));
    };
    // These are plain pointers. The entry for "terazi" is dead after the first change, so from
    // then on only the other entries may be followed; the loop looks the changed card up afresh.
    const auto before = byId();
    ASSERT_EQ(before.size(), 4u);
    const QStringList orderBefore = shownOrder();
    const QString failing = hardwareStatusText(HardwareDeviceStatus::error);
    ASSERT_FALSE(badgeTexts(before.at("terazi")).contains(failing));

    // The second pass undoes the first, which shows that a card rebuilt once is replaced again and
    // that its problem label goes away.
    for (const bool isFailing : {true, false}) {
        SCOPED_TRACE(isFailing ? "fails" : "ready again");
        const auto shown = byId();
        // QPointer turns null when the card is destroyed, so the check below can prove that the
        // old widget is gone and not just hidden.
        QPointer<DeviceCard> changed = shown.at("terazi");
        HardwareDevice::Changes changes;
        changes.status = isFailing ? HardwareDeviceStatus::error : HardwareDeviceStatus::ready;
        changes.lastError = QStringLiteral("Bağlantı zaman aşımına uğradı");
        changes.clearLastError = !isFailing;
        runTask(notifier_->save(changed->device().copyWith(changes)));
        QCoreApplication::processEvents();
        // processEvents does not deliver deletions requested with deleteLater. Without this call
        // the old card would still be alive, and the count and the null check below would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto after = byId();
        ASSERT_EQ(after.size(), 4u);
        // Same address means same widget: the three untouched devices keep the cards they had
        // before both changes.
        for (const char* id : {"kasa", "ikinci-terazi", "pos"}) EXPECT_EQ(after.at(id), before.at(id)) << id;
        EXPECT_TRUE(changed.isNull());
        EXPECT_EQ(badgeTexts(after.at("terazi")).contains(failing), isFailing);
        EXPECT_EQ(after.at("terazi")->findChildren<QLabel*>(QStringLiteral("deviceProblem")).size(), isFailing ? 1 : 0);
        EXPECT_EQ(shownOrder(), orderBefore);
        // The hero changes with every status, so exactly one title shows that the old one was
        // taken away and not left beside the new one.
        EXPECT_EQ(texts(p.get(), QStringLiteral("heroTitle")).size(), 1);
        if (isFailing) savePicture(p.get(), QStringLiteral("hardware_page_after_change_900"));
    }

    // A removed device takes its card, a new one gets one; the rest stay.
    runTask(notifier_->remove(before.at("ikinci-terazi")->device()));
    runTask(notifier_->save(tcp("etiket", T::labelPrinter, 4004)));
    QCoreApplication::processEvents();
    const auto reshaped = byId();
    EXPECT_EQ(reshaped.size(), 4u);
    EXPECT_FALSE(reshaped.contains("ikinci-terazi"));
    EXPECT_EQ(reshaped.at("kasa"), before.at("kasa"));
    EXPECT_EQ(reshaped.at("pos"), before.at("pos"));
    // The new label printer was saved last but belongs between the receipt printer and the scale.
    // The count stays at four because one device left and one came.
    EXPECT_EQ(shownOrder(), (QStringList{QStringLiteral("kasa"), QStringLiteral("etiket"), QStringLiteral("terazi"), QStringLiteral("pos")}));
    EXPECT_EQ(texts(p.get(), QStringLiteral("heroCount")), QStringList{QStringLiteral("4 kayıtlı aygıt")});
}

TEST_F(HardwarePageTest, ASwitchToTheDarkPaletteRemakesTheKeptCards) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    auto p = page();
    ASSERT_EQ(cards(p.get()).size(), 1u);
    // Watches the first card without owning it, so its destruction can be seen after the palette
    // changes.
    QPointer<DeviceCard> light = cards(p.get())[0];
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    // Changing one colour of the application palette is enough. The devices are the same as
    // before, so a rebuild that only compares devices would leave this card with its old colours.
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The palette belongs to the whole process. It is put back before the checks, so later tests
    // start from the usual colours whatever these checks find.
    QApplication::setPalette(before);
    EXPECT_TRUE(light.isNull());
    EXPECT_EQ(cards(p.get()).size(), 1u);
}

TEST_F(HardwarePageTest, MenuItemsOfACard) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    auto p = page();
    ASSERT_EQ(cards(p.get()).size(), 1u);
    QStringList items;
    for (QAction* action : cards(p.get())[0]->menu()->actions()) items << action->text();
    // Whether saving the first receipt printer also routes receipts to it is not settled in this
    // test. It reads the routes from the card and expects the menu to match: the entry for making
    // it the default appears only when that route is missing.
    const auto routes = deviceRoutes(cards(p.get())[0]->device());
    if (routes.contains(QStringLiteral("receipt")))
        EXPECT_EQ(items, (QStringList{QStringLiteral("Düzenle"), QStringLiteral("Kaldır")}));
    else
        EXPECT_EQ(items, (QStringList{QStringLiteral("Düzenle"), QStringLiteral("Fiş için varsayılan yap"), QStringLiteral("Kaldır")}));
}

// One printer is tested three times on the same page, and the prepared answer decides the outcome.
// Right and wrong each give one notice in its own colour, and an answer put off gives none.
TEST_F(HardwarePageTest, PrinterTestAnsweredRightWrongAndLater) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    auto p = page();
    struct Case {
        std::optional<bool> answer;
        const char* notice;
    };
    for (const auto& c : std::vector<Case>{{true, "kasa çıktısı doğrulandı. #11875D"},
                                           {false, "kasa çıktısı hatalı işaretlendi. Kâğıt, sürücü ve ayarları kontrol edin. #DC2626"},
                                           {std::nullopt, nullptr}}) {
        notices_.clear();
        printAnswer_ = c.answer;
        // The card is looked up again in each round, because a test changes the device and the
        // card from the round before may have been replaced.
        runTask(p->testDevice(cards(p.get())[0]->device()));
        if (c.notice) {
            EXPECT_EQ(notices_, QStringList{QString::fromUtf8(c.notice)});
        }
        else EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
    }
}

TEST_F(HardwarePageTest, FailedTestAndFailuresBecomeRedNotices) {
    start();
    // The port number stays valid while connections to it are refused, so the test of the scale
    // fails at the connection.
    printer_.refuseConnections();
    runTask(notifier_->save(tcp("terazi", T::scale, printer_.port())));
    auto p = page();
    runTask(p->testDevice(cards(p.get())[0]->device()));
    ASSERT_EQ(notices_.size(), 1);
    // Only the start and the colour are fixed. The middle is the reason for the failure, which
    // this test leaves open.
    EXPECT_TRUE(notices_[0].startsWith(QStringLiteral("Test başarısız: "))) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].endsWith(QStringLiteral("#DC2626")));

    // A failing dialog still ends in a red notice; nothing escapes the action.
    notices_.clear();
    auto broken = services();
    broken.confirmDelete = [](QWidget*, HardwareDevice) -> QCoro::Task<bool> {
        throw StateError(QStringLiteral("pencere açılamadı"));
        // Never reached, but it makes the lambda a coroutine. The exception is then kept in the
        // task and thrown where the page awaits it, instead of leaving the call itself.
        co_return false;
    };
    // This page is never shown and has its own services. The device comes from a card of the first
    // page, since deleteDevice needs only the device.
    HardwareTestPage other(broken);
    runTask(other.deleteDevice(cards(p.get())[0]->device()));
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Cihaz kaldırılamadı: pencere açılamadı #DC2626")});
}

TEST_F(HardwarePageTest, DeleteConfirmedAndCancelled) {
    start();
    runTask(notifier_->save(tcp("terazi", T::scale, 4001)));
    auto p = page();
    // The same action runs twice with different answers. After a refusal there is no notice and
    // the device is still registered, so the second run can use it again.
    deleteAnswer_ = false;
    runTask(p->deleteDevice(cards(p.get())[0]->device()));
    EXPECT_TRUE(notices_.isEmpty());
    EXPECT_EQ(shown().size(), 1u);
    deleteAnswer_ = true;
    runTask(p->deleteDevice(cards(p.get())[0]->device()));
    EXPECT_EQ(notices_, QStringList{QStringLiteral("terazi kaldırıldı. #11875D")});
    // The registry and the page are checked separately: the device must be gone from the one and
    // its card from the other.
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(cards(p.get()).empty());
}

TEST_F(HardwarePageTest, RefreshAndSharedPrintersOffered) {
    start();
    auto p = page();
    runTask(p->refreshDevices());
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Cihaz bağlantıları yenilendi. #11875D")});
    // One device for each rule. The local one is dropped because it belongs to this terminal and
    // the scale because it is no printer, while the offline printer is still offered. Of three,
    // only "b:1" is left.
    SharedHardwareDevice own, offline, scale;
    own.id = QStringLiteral("a:1");
    own.isLocal = true;
    offline.id = QStringLiteral("b:1");
    offline.online = false;
    scale.id = QStringLiteral("b:2");
    scale.type = T::scale;
    shared_ = {own, offline, scale};
    runTask(p->openSharedPrinters());
    ASSERT_EQ(offered_.size(), 1u);
    EXPECT_EQ(offered_[0].id, QStringLiteral("b:1"));
}

TEST_F(HardwarePageTest, LeavingThePageWhileAnActionWaitsShowsNothing) {
    start();
    runTask(notifier_->save(tcp("terazi", T::scale, 4001)));
    auto slow = services();
    slow.confirmDelete = [](QWidget*, HardwareDevice) -> QCoro::Task<bool> {
        // Keeps the action suspended long enough for the page to be destroyed while the question
        // is open.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        co_return true;
    };
    auto p = std::make_unique<HardwareTestPage>(slow);
    auto task = p->deleteDevice(shown().front());
    // The page goes while its coroutine is still waiting, so the code after the question must
    // notice that and not touch the page. Running the task to its end shows that it does.
    p.reset();
    runTask(std::move(task));
    EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
    // The answer was yes, yet the device is still there: an action whose page has gone is dropped
    // whole, not just its notice.
    EXPECT_EQ(shown().size(), 1u);
}

// The test's question through the running app's dialog: "Sonra doğrularım" leaves the print
// waiting for the cashier's word and says nothing.
TEST_F(HardwarePageTest, ALaterAnswerInTheDialogLeavesThePrintUnconfirmed) {
    start();
    runTask(notifier_->save(tcp("kasa", T::receiptPrinter, printer_.port())));
    HardwareTestPage p(withRealDialogs());
    p.resize(900, 900);
    p.show();
    QCoreApplication::processEvents();
    // The task is held and not run to its end here, because it cannot finish before the dialog is
    // answered. runTask comes after the click.
    auto task = p.testDevice(cards(&p)[0]->device());
    QDialog* dialog = openDialog(&p);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Test çıktısı alındı mı?"));
    QStringList offered;
    for (auto* candidate : dialog->findChildren<QPushButton*>()) offered << candidate->text();
    // Sorting takes the order of the buttons out of the comparison. By character code S comes
    // before Ç, hence the order of the expected list.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Sonra doğrularım"), QStringLiteral("Çıktı doğru"), QStringLiteral("Çıktı hatalı")}));
    savePicture(dialog, QStringLiteral("hardware_print_question"));
    QTest::mouseClick(button(dialog, QStringLiteral("Sonra doğrularım")), Qt::LeftButton);
    runTask(std::move(task));
    EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
    // The print did go out, so its job is kept waiting for a check and is neither confirmed nor
    // marked as faulty.
    EXPECT_EQ(repository_->getJobsAwaitingUserCheck().size(), 1u);
}

// The shared printers through the running app's dialog: an offline owner's printer is shown but
// cannot be chosen; an online one becomes the shared default.
TEST_F(HardwarePageTest, TheSharedPrintersDialogDisablesAnOfflineOwnersPrinter) {
    start();
    SharedHardwareDevice online, offline;
    online.id = QStringLiteral("pc2:kasa");
    online.name = QStringLiteral("Depo Fiş Yazıcısı");
    online.online = true;
    online.connectionType = QStringLiteral("tcp");
    offline.id = QStringLiteral("pc3:kasa");
    offline.name = QStringLiteral("Şube Fiş Yazıcısı");
    offline.online = false;
    // The offline printer comes first, so a dialog that simply picked the first entry would be
    // caught.
    shared_ = {offline, online};
    HardwareTestPage p(withRealDialogs());
    p.resize(900, 900);
    p.show();
    QCoreApplication::processEvents();

    auto task = p.openSharedPrinters();
    QDialog* dialog = openDialog(&p);
    ASSERT_TRUE(dialog);
    // Rows are found by accessible name, which is the name of the printer. Two shared printers
    // with the same name would fall together here, and the size check would fail.
    std::map<QString, QWidget*> rows;
    for (auto* row : dialog->findChildren<QWidget*>(QStringLiteral("navRow"))) rows[row->accessibleName()] = row;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[offline.name]->isEnabled());
    EXPECT_TRUE(rows[online.name]->isEnabled());
    EXPECT_FALSE(rows[offline.name]->findChildren<QLabel*>().isEmpty());
    QStringList offlineTexts;
    for (auto* label : rows[offline.name]->findChildren<QLabel*>()) offlineTexts << label->text();
    EXPECT_TRUE(offlineTexts.contains(QStringLiteral("Sahip cihaz çevrimdışı"))) << offlineTexts.join('|').toStdString();
    savePicture(dialog, QStringLiteral("hardware_shared_printers"));

    // The click on the disabled row must do nothing. The dialog staying open shows that the choice
    // was not taken and the action is still waiting.
    QTest::mouseClick(rows[offline.name], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(rows[online.name], Qt::LeftButton);
    runTask(std::move(task));
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Depo Fiş Yazıcısı varsayılan ortak yazıcı oldu. #11875D")});
    // A shared printer is stored under its own id with "shared:" in front, so "pc2:kasa" becomes
    // "shared:pc2:kasa". The refused one must leave no record.
    EXPECT_TRUE(repository_->getDevice(QStringLiteral("shared:pc2:kasa")).has_value());
    EXPECT_FALSE(repository_->getDevice(QStringLiteral("shared:pc3:kasa")).has_value());
}

TEST(DeviceEditorSheetLayout, DialogFrom720AndActionBarByWidth) {
    QWidget wide;
    // The two windows sit on either side of the limit: at 720 the editor opens as a dialog, at 719
    // as a sheet with a drag handle.
    wide.resize(720, 800);
    wide.show();
    auto* dialogSheet = openDeviceEditor(&wide, DeviceEditorNotifier::Services{}, std::nullopt, std::nullopt, {});
    EXPECT_EQ(dialogSheet->window()->objectName(), QStringLiteral("deviceEditorDialog"));
    QCoreApplication::processEvents();
    savePicture(dialogSheet->window(), QStringLiteral("device_editor_dialog_720_step1"));

    QWidget narrow;
    narrow.resize(719, 800);
    narrow.show();
    auto* sheet = openDeviceEditor(&narrow, DeviceEditorNotifier::Services{}, std::nullopt, HardwareDeviceType::labelPrinter, {});
    EXPECT_EQ(sheet->window()->objectName(), QStringLiteral("deviceEditorSheet"));
    EXPECT_FALSE(sheet->findChildren<QWidget*>(QStringLiteral("dragHandle")).isEmpty());
    // The text size reaches the sheet as the application's font, as the app's root applies it.
    const QFont appFont = QApplication::font();
    struct Case {
        int width;
        double factor;
        const char* layout;
    };
    // The widths test both sides of each limit: 349 is stacked, 350 to 519 split, and 520 a row.
    // Larger text outranks width, so 600 is a row at factor 1.0 but stacked at 1.15 and 1.3. The
    // last case returns to 1.0 to show that the layout also goes back.
    for (const auto& c : std::vector<Case>{{349, 1.0, "stacked"}, {350, 1.0, "split"}, {519, 1.0, "split"}, {520, 1.0, "row"},
                                           {600, 1.15, "stacked"}, {600, 1.3, "stacked"}, {600, 1.0, "row"}}) {
        // Starts from the saved font each time and sets an absolute size, so the factors of
        // earlier cases do not multiply up.
        QFont font = appFont;
        font.setPointSizeF(MyApp::baseFontPointSize * c.factor);
        QApplication::setFont(font);
        sheet->window()->resize(c.width, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->actionLayout(), QString::fromLatin1(c.layout)) << c.width << " " << c.factor;
        if (c.factor > 1.2) savePicture(sheet->window(), QStringLiteral("device_editor_sheet_600_large_text"));
    }
    // The font applies to the whole process, so it is restored before the rest of this test and
    // the tests after it.
    QApplication::setFont(appFont);
    sheet->window()->resize(390, 760);
    // The type was given when the sheet was opened, so a single step forward reaches step 2, the
    // form with the connection details. Steps count from zero.
    runTask(sheet->notifier().continueStep());
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->notifier().state().step, 2);
    savePicture(sheet->window(), QStringLiteral("device_editor_sheet_390_label"));
    // A validation failure shows in the message line.
    sheet->field(QStringLiteral("printerName"))->setText(QString());
    sheet->primaryButton()->click();
    QCoreApplication::processEvents();
    // The click only starts the check, and the message may arrive in a later turn of the event
    // loop. The wait is asserted because the next line takes the first label without looking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->findChildren<QLabel*>(QStringLiteral("inlineErrorText")).isEmpty(); }, 60'000));
    EXPECT_EQ(sheet->findChildren<QLabel*>(QStringLiteral("inlineErrorText"))[0]->text(), QStringLiteral("Windows yazıcı adı gereklidir."));
    sheet->window()->resize(720, 760);
    QCoreApplication::processEvents();
    savePicture(sheet->window(), QStringLiteral("device_editor_sheet_720_error"));
}

TEST(DeviceEditorSheetLayout, EditedCloudPrinterLooksForSharedDevicesOnceAfterShowing) {
    QWidget window;
    window.resize(900, 800);
    window.show();
    int asked = 0;
    DeviceEditorNotifier::Services services;
    // Counts how often the editor asks and offers the one printer that matches the edited device:
    // "pc2:kasa" against the stored id "shared:pc2:kasa".
    services.sharedDevices = [&asked]() -> QCoro::Task<std::vector<SharedHardwareDevice>> {
        ++asked;
        SharedHardwareDevice printer;
        printer.id = QStringLiteral("pc2:kasa");
        printer.name = QStringLiteral("Ortak kasa");
        printer.online = true;
        co_return std::vector<SharedHardwareDevice>{printer};
    };
    auto device = makeDevice(QStringLiteral("shared:pc2:kasa"), T::receiptPrinter, C::cloud);
    auto* sheet = openDeviceEditor(&window, services, device, std::nullopt, {});
    // Opening must return before the lookup starts; it runs later, from the event loop.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->notifier().state().selectedShared.has_value(); }, 60'000));
    // Runs the calls still waiting in the queue before counting. A second lookup that was posted
    // but not yet run would otherwise go unnoticed.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(asked, 1);
    // A shared printer has no test of its own in the editor, and the main button offers to use the
    // printer.
    EXPECT_FALSE(sheet->testButton()->isVisible());
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("⇆  Ortak yazıcıyı kullan"));
    savePicture(sheet->window(), QStringLiteral("device_editor_dialog_900_cloud"));
}

// A long device name and identity end in "…" in a narrow header rather than running under the
// close button; the whole text is in the tooltip and comes back when there is room.
TEST(DeviceEditorSheetLayout, ANarrowHeaderEndsLongLinesInAnEllipsis) {
    QWidget narrow;
    narrow.resize(360, 760);
    narrow.show();
    HardwareDevice device = makeDevice(QStringLiteral("kasa-ust-kat"), T::receiptPrinter, C::tcp,
                                       Json{{"host", "192.168.100.200"}, {"port", 9100}});
    device.name = QStringLiteral("Şube İkinci Kat Mutfak Arası Fiş Yazıcısı");
    auto* sheet = openDeviceEditor(&narrow, DeviceEditorNotifier::Services{}, device, std::nullopt, {});
    QCoreApplication::processEvents();
    auto* title = sheet->findChild<ElidedLabel*>(QStringLiteral("editorTitle"));
    auto* subtitle = sheet->findChild<ElidedLabel*>(QStringLiteral("editorSubtitle"));
    ASSERT_TRUE(title && subtitle);
    // Built from the same identity function that the page uses, so the test is about shortening
    // and not about the wording of the identity.
    const QString fullSubtitle = QStringLiteral("Aygıt ayarları · ") + deviceFriendlyIdentity(device);
    EXPECT_EQ(subtitle->toolTip(), fullSubtitle);
    EXPECT_TRUE(subtitle->text().endsWith(QChar(0x2026))) << subtitle->text().toStdString();
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    // Positions are mapped to the sheet because the labels and the button may sit in different
    // parent widgets, where their own x values cannot be compared.
    const int closeLeft = sheet->closeButton()->mapTo(sheet, QPoint(0, 0)).x();
    // Two separate conditions: the label must end before the close button, and the text drawn in
    // it must fit inside the label. The first alone would still let the text be cut off without an
    // ellipsis.
    for (QLabel* label : {static_cast<QLabel*>(title), static_cast<QLabel*>(subtitle)}) {
        EXPECT_LE(label->mapTo(sheet, QPoint(label->width(), 0)).x(), closeLeft);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    }
    savePicture(sheet->window(), QStringLiteral("device_editor_sheet_360_long_header"));

    // The full text must return, so the label has to keep it apart from the shortened text it
    // shows.
    sheet->window()->resize(1000, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(subtitle->text(), fullSubtitle);
    EXPECT_EQ(title->text(), device.name);
}

// A receipt whose bytes never left is listed with "Yeniden Gönder", which sends it once to
// today's printer; one whose bytes may have left is not offered and stays for the user's check.
TEST_F(HardwarePageTest, FailedReceiptsAreListedAndSentAgainOnce) {
    start();
    routeReceiptsTo(QStringLiteral("kasa"), printer_.port());
    // The two jobs differ in content, so the bytes at the printer show which one was sent. Only
    // the first carries a document number, which the row displays later.
    const PrintJobRecord failed =
        repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral(R"({"document":{"number":"S-000042"}})"));
    const PrintJobRecord uncertain = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("fis-belirsiz"));
    // The states are written straight into the table, so the test needs no real failure in
    // transmission. The records returned by enqueue still hold the old state; only their ids are
    // used from here on.
    db().execute(QStringLiteral("UPDATE print_jobs SET state = ?, error_code = 'spooler_unreachable', error_message = ? WHERE id = ?"),
                 {printingName(PrintJobState::failed), QStringLiteral("Yazdırma servisine ulaşılamadı."), failed.id});
    db().execute(QStringLiteral("UPDATE print_jobs SET state = ? WHERE id = ?"),
                 {printingName(PrintJobState::awaitingUserCheck), uncertain.id});

    HardwareTestPage::Services s = services();
    // The fixture's usual services leave these two out. Here they run against the test's own
    // repository and runtime, so a click goes all the way to the fake printer.
    s.failedReceipts = [this] { return PrintingController(repository_).failedReceipts(); };
    s.resendJob = [this](QString jobId) { return resendFailedPrintJob(repository_, runtime_, std::move(jobId)); };
    HardwareTestPage p(s);
    // The same page is resized for both pictures, and the checks below run on it at the smaller
    // size.
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        p.resize(size);
        p.show();
        QCoreApplication::processEvents();
        savePicture(&p, QStringLiteral("hardware_page_failed_receipts_%1x%2").arg(size.width()).arg(size.height()));
    }

    EXPECT_TRUE(texts(&p, QStringLiteral("sectionHeader")).contains(QStringLiteral("YAZDIRILAMAYAN FİŞLER")));
    const QList<QWidget*> rows = p.findChildren<QWidget*>(QStringLiteral("failedReceiptRow"));
    ASSERT_EQ(rows.size(), 1) << "only the job whose bytes never left";
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Fiş S-000042"));
    // The detail line joins a time with the error message that was written into the job above.
    EXPECT_EQ(texts(&p, QStringLiteral("failedReceiptDetail")),
              QStringList{QStringLiteral("10.03.2025 09:00 · Yazdırma servisine ulaşılamadı.")});
    auto* resend = rows[0]->findChild<QPushButton*>(QStringLiteral("resendJobButton"));
    ASSERT_NE(resend, nullptr);
    EXPECT_EQ(resend->text(), QStringLiteral("Yeniden Gönder"));
    QTest::mouseClick(resend, Qt::LeftButton);
    // A second press while the first is on its way sends nothing more.
    QTest::mouseClick(resend, Qt::LeftButton);

    // Waits for the first connection, counted from zero, to close. By then the printer has been
    // given everything that was sent over it.
    ASSERT_TRUE(printer_.waitForClosed(0, 60'000));
    waitForNotices(1);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Fiş yeniden yazdırma kuyruğuna alındı. #11875D")});
    // The row disappears after the action is done, not at the click, so this has to wait as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.findChildren<QWidget*>(QStringLiteral("failedReceiptRow")).isEmpty(); }, 60'000));
    EXPECT_FALSE(texts(&p, QStringLiteral("sectionHeader")).contains(QStringLiteral("YAZDIRILAMAYAN FİŞLER")));
    // Runs the queue once more. If the second click had added another job, it would print now and
    // show up in the bytes and in the number of connections.
    QCoro::waitFor(runtime_->processNow());
    EXPECT_EQ(printer_.allReceived(), QByteArray(R"({"document":{"number":"S-000042"}})"));
    EXPECT_EQ(printer_.connectionCount(), 1);
    // The failed job itself ends as cancelled, so it is not offered again. The uncertain one must
    // keep its state, since sending it could print the receipt twice.
    EXPECT_EQ(job(failed.id).state, PrintJobState::cancelled);
    EXPECT_EQ(job(uncertain.id).state, PrintJobState::awaitingUserCheck);
}

}  // namespace
}  // namespace korvala::testing

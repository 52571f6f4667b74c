/*
 * Drives a real `CollectionPage` from opening to leaving. A test first calls `start` or
 * `startPrinting`, because `open` builds the page on that container, then types or clicks, waits
 * with `settle` and reads the notices, the leaving mark and the database. The page reports back
 * through callbacks that write to the fixture's members, which ties its life to the fixture's.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "collections_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/collection_submission.h"
#include "presentation/pages/collection_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/collection_providers.h"
#include "providers/printing_providers.h"
#include "providers/settings_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"
#include "support/typed_text.h"

namespace korvala::testing {

// The collection road with the real print queue on the legacy file, receipts routed to a raw
// printer on 127.0.0.1, and the collection page shown offscreen. Notices land in `notices_` as
// "green|amber|red <text>"; leaving marks `hasLeft_`.
class CollectionPageTest : public CollectionsTest {
protected:
    void TearDown() override {
        // The page goes first: it was built on the container and its callbacks point into this
        // fixture.
        page_.reset();
        // The queue's sends finish before the files close under them.
        if (isPrinting_) {
            // `qWaitFor` keeps events running while it polls, and a queue that never drains fails
            // the test after a minute instead of hanging it.
            EXPECT_TRUE(QTest::qWaitFor([this] { return unfinishedPrints() == 0; }, 60'000));
        }
        CollectionsTest::TearDown();
    }
    // Any state outside these four counts as finished, so a job that ended badly does not hold up
    // the teardown. `COUNT(*)` gives a row even for an empty table, hence the unchecked
    // dereference.
    int unfinishedPrints() {
        return int(db().queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM print_jobs WHERE state IN "
                                                "('created', 'queued', 'rendering', 'sending')"))
                       ->int64Or(QStringLiteral("n"), 0));
    }

    // A container with the print queue; receipts go to `printer_` unless `withPrinter` is off.
    void startPrinting(bool withTerminal, bool withPrinter = true) {
        // Port 0 means the printer is not listening yet. A failed `ASSERT_TRUE` leaves only this
        // helper, not the test that called it.
        if (printer_.port() == 0) {
            ASSERT_TRUE(printer_.listen());
        }
        isPrinting_ = true;
        // Points the queue at the database the fixture already uses, so its jobs can be counted
        // through `db()`. Under a plain `start` the page reports that the print database is not
        // ready.
        start(withTerminal, {printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); })});
        if (withPrinter) routeReceiptsToLoopback(*container().read(printingRepositoryProvider), printer_.port());
    }
    void setPrintReceiptSetting(bool isOn) {
        const std::shared_ptr<SettingsNotifier> settings = container().read(settingsNotifierProvider.notifier);
        settings->loadSettings();
        // Changes one field in a copy of the loaded settings, so the others are written back as
        // they were; defaults stand in when there is no value.
        Settings changed = settings->state().value().value_or(Settings{});
        changed.printReceipt = isOn;
        ASSERT_TRUE(runTask(settings->updateSettings(changed)));
    }

    int printJobs() {
        return int(db().queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM print_jobs"))->int64Or(QStringLiteral("n"), 0));
    }
    Json lastReceipt() {
        // The highest rowid is the newest job; with no job at all the caller gets a default
        // `Json`.
        const auto row = db().queryOne(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY rowid DESC LIMIT 1"));
        return row ? parseJson(row->textOr(QStringLiteral("payload_json")))["document"] : Json();
    }

    // The returned reference is good until the next `open`, which destroys the page. The default
    // size is wider than 800 px, so the form shows as a floating panel.
    CollectionPage& open(const QString& id = QString::fromLatin1(kCustomer), QSize size = QSize(1024, 600),
                         std::optional<CollectionSubmissionServices> services = std::nullopt) {
        CollectionPage::Options options;
        options.notify = [this](AppNotice notice) {
            const QColor color = notice.backgroundColor.value_or(QColor());
            // Green is the fallback: a notice with another colour, or with none, is logged as
            // green too.
            const QString tone = color == PosFixedColors::dangerRed      ? QStringLiteral("red")
                                 : color == PosFixedColors::warningAmber ? QStringLiteral("amber")
                                                                         : QStringLiteral("green");
            notices_.append(tone + u' ' + notice.text);
        };
        options.leave = [this] {
            hasLeft_ = true;
            // Hidden, not destroyed, since `settle` and the tests still read the page after it has
            // left.
            if (page_) page_->hide();
        };
        options.openSettings = [this] { notices_.append(QStringLiteral("settings")); };
        // Taken at opening, so a test that wants another answer must replace `question_` before it
        // calls `open`.
        options.question = question_;
        options.services = std::move(services);
        page_.reset();
        // Cleared only after the old page is gone, so nothing that page does can mark the new one
        // as left. `notices_` is not cleared and adds up over several openings.
        hasLeft_ = false;
        page_ = std::make_unique<CollectionPage>(container(), id, options);
        page_->resize(size);
        page_->show();
        page_->activateWindow();
        // Keys follow the focus, so the window has to be active before a test types.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page_.get()));
        return *page_;
    }

    // Keys as the platform delivers them: to the focused window, then to the focused widget.
    static void key(Qt::Key code, const QString& text = {}, bool isRepeat = false) {
        QWidget* focused = QApplication::focusWidget();
        // With no focused widget the key goes to the focused window, and with neither it is
        // dropped without a failure.
        QWindow* window = focused ? focused->window()->windowHandle() : QGuiApplication::focusWindow();
        if (!window) return;
        QTest::simulateEvent(window, true, code, Qt::NoModifier, text, isRepeat);
        // An auto-repeat is a press without a release, as when a key is held down.
        if (!isRepeat) QTest::simulateEvent(window, false, code, Qt::NoModifier, text, false);
    }
    static void typeKeys(const QString& text) {
        for (const QChar letter : text) {
            const QChar upper = letter.toUpper();
            // Qt's key codes equal upper-case ASCII, so "a" is sent as 0x41, `Key_A`. A letter
            // like "ş" has no such code and travels in the event's text alone.
            key(upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown, QString(letter));
        }
    }
    // Until the submission is over.
    void settle() {
        // Returns at once when no submission is running, so call it after the click or key that
        // starts one.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !page_ || !page_->isSubmitting(); }, 60'000));
        QCoreApplication::processEvents();
        // A second round delivers what the first one posted.
        QCoreApplication::processEvents();
    }

    FakeTcpPrinter printer_;
    // Says yes unless a test replaces it. `log_` belongs to the base class and so exists before
    // this member is built.
    std::shared_ptr<CashierQuestion> question_ = std::make_shared<LoggedAnswer>(true, log_);
    std::unique_ptr<CollectionPage> page_;
    QStringList notices_;
    bool hasLeft_ = false;
    bool isPrinting_ = false;
};

}  // namespace korvala::testing

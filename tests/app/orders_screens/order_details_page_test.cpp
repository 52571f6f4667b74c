/*
 * Drives the real order details page at a test till: it seeds orders, signs a user in, clicks the
 * page's own buttons and then reads the stored status, the dialogs, the notices and the print
 * queue. Signing in rebuilds the provider container, so it comes before opening a page, and a page
 * from an earlier sign-in is gone afterwards. Clicks start work that may finish later; the tests
 * therefore wait on stored results and let the event loop run before they look at widgets. The
 * last test saves pictures of the screens in both themes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/orders/order_till_fixture.h"
#include "domain/models/user_role.h"
#include "domain/services/whatsapp_sender.h"
#include "presentation/controllers/order_details_view_model.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/order_details_entry.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/pages/order_details/order_items_list.h"
#include "providers/order_detail_providers.h"
#include "presentation/pages/order_details/status_stepper.h"
#include "providers/auth_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/whatsapp_sender_provider.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/home/qr_order_scanner_dialog.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

// Records what the page hands to the one WhatsApp sender.
class HeardWhatsApp final : public WhatsAppSender {
public:
    // One call adds three entries in a fixed order, so the first message is read at indexes 0, 1
    // and 2. The co_return makes this a coroutine that finishes without waiting for anything.
    QCoro::Task<> sendWhatsApp(QString eventKey, QString message, QString phone) override {
        heard << eventKey << message << phone;
        co_return;
    }
    QStringList heard;
};

// One order's page at a till, signed in with the rights each case names.
class OrderDetailsPageTest : public OrderTillTest {
protected:
    void SetUp() override {
        OrderTillTest::SetUp();
        signIn(UserRole::owner, {});
        // The result is dropped on purpose: notices left by an earlier test must not count in this
        // one.
        takeShownNotices();
        host_.resize(1280, 720);
        host_.show();
    }
    void TearDown() override {
        // The order matters: open dialogs are closed first, then the page goes while the container
        // and the clock it was given still exist, and the base fixture is taken down last.
        closeDialogs();
        page_.reset();
        host_.hide();
        OrderTillTest::TearDown();
    }
    void signIn(UserRole role, QStringList permissions, std::vector<ProviderOverride> extra = {}) {
        // The page was built on the present container, so it has to go before rebuildTill replaces
        // that container. References returned by an earlier open() end here too.
        page_.reset();
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Gülşen Öztürk");
        user.role = role;
        user.permissions = std::move(permissions);
        // The user is added to the caller's overrides, so a test can swap another provider, such
        // as the sender or the print service, in the same rebuild.
        extra.push_back(currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)));
        rebuildTill(std::move(extra));
    }
    OrderDetailsPage& open(const QString& id) {
        OrderDetailsPage::Options options;
        options.isModal = true;
        options.clock = &clock_;
        // Closing and opening links are replaced by a counter and a list, so a test can check them
        // without leaving the page or starting another program. Neither is reset by signIn or
        // open; they add up over the whole test.
        options.close = [this] { ++closed_; };
        options.openUrl = [this](const QUrl& url) { opened_ << url.toString(); };
        // The page is a child of host_ and is owned by page_ as well. This works as long as page_
        // is released first, since a widget leaves its parent when it is destroyed. Opening
        // another order replaces the page, so pointers into the old one are no longer valid.
        page_ = std::make_unique<OrderDetailsPage>(container(), id, std::move(options), &host_);
        page_->resize(960, 700);
        page_->show();
        settle();
        return *page_;
    }
    static void settle() {
        // Handling one event may post another, such as a redraw after a provider change, so a
        // single pass could stop halfway. The rounds do not wait for work that has yet to post its
        // result; waitStatus and qWaitFor are there for that.
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    static QDialog* shownDialog(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            // A closed dialog may still exist as an object, so visibility is checked along with
            // the name. Otherwise an answered question could be found a second time.
            if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
        }
        return nullptr;
    }
    template <typename T>
    static T* shown() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) return found;
        }
        return nullptr;
    }
    // The refusal's body, or empty when no refusal is shown.
    static QString refusal() {
        QDialog* denied = shownDialog(QStringLiteral("accessDeniedDialog"));
        if (!denied) return {};
        // The text is read before the dialog is closed. Asking has a side effect: the refusal is
        // gone afterwards, so a second call returns an empty string unless a new one has appeared.
        const QString text = denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text();
        denied->close();
        settle();
        return text;
    }
    static void confirm(QDialog* question) {
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on to its
        // next check. The Return key answers through the dialog's default button, so that button
        // is tested along the way.
        ASSERT_NE(question, nullptr);
        QTest::keyClick(question, Qt::Key_Return);
        settle();
    }
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // done(0) is a rejection, so a question still open is answered with no and starts
            // nothing.
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->done(0);
        }
        settle();
    }
    QToolButton* step(const char* status) {
        // The result is null when the page shows no such step, and page_ must hold an open page.
        // Look the button up again after a status change instead of keeping the pointer, because
        // the page may have built new ones.
        return page_->findChild<QToolButton*>(QStringLiteral("step_") + QString::fromLatin1(status));
    }
    bool noticeShown(const QString& text) {
        // This takes the waiting notices, not just the one looked for. Two texts from the same
        // action cannot be checked with two calls; take the list once and search it, as the delete
        // test does.
        const auto notices = takeShownNotices();
        for (const auto& notice : notices) {
            if (notice.first == text) return true;
        }
        ADD_FAILURE() << "no notice " << text.toStdString() << "; shown: " << notices.size();
        return false;
    }
    bool waitStatus(const QString& id, const QString& status) {
        // The stored status is polled while the event loop keeps running, so the click's task can
        // finish. The minute is an upper limit; the wait ends as soon as the status matches.
        return QTest::qWaitFor([&] { return storedStatus(id) == status; }, 60'000);
    }
    int queuedReceipts(const QString& orderId) {
        int count = 0;
        for (const auto& row : db().query(QStringLiteral("SELECT payload_json FROM print_jobs"))) {
            // The id is searched as plain text in the payload, so "d1" would also match an order
            // called "d10". Give the orders of a test ids that are not part of one another.
            if (row.textOr(QStringLiteral("payload_json")).contains(orderId)) ++count;
        }
        return count;
    }

    // host_ is declared before page_ so that the page is destroyed first should both go together
    // as members. In the other order the host would delete its child and page_ would then delete
    // it again.
    QWidget host_;
    std::unique_ptr<OrderDetailsPage> page_;
    ManualClock clock_{Timestamp::fromLocal(2025, 4, 1, 12, 0, 0)};
    int closed_ = 0;
    QStringList opened_;
};

// No order is seeded under this id. The action buttons still exist but are hidden, whereas the
// stepper is not built at all, hence the null check instead of a visibility check.
TEST_P(OrderDetailsPageTest, AnUnknownOrderShowsItsShortIdAndNoActions) {
    OrderDetailsPage& page = open(QStringLiteral("yok-0123456789abcdef"));
    EXPECT_TRUE(page.title()->text().startsWith(QStringLiteral("Sipariş Detayı #")));
    EXPECT_NE(page.findChild<QLabel*>(QStringLiteral("notFound")), nullptr);
    for (const char* action : {"printReceipt", "printLabel", "editOrder", "deleteOrder"}) {
        // isVisibleTo asks whether the button would show with its page, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_FALSE(page.findChild<QToolButton*>(QString::fromLatin1(action))->isVisibleTo(&page)) << action;
    }
    EXPECT_EQ(page.stepper(), nullptr);
}

TEST_P(OrderDetailsPageTest, TheCustomerRowCallsAndHandsTheNoteToTheSender) {
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("c2"), QStringLiteral("Hasan Yılmaz"), QStringLiteral("05321234567")));
    seeded(QStringLiteral("w1"), QStringLiteral("ready"), 0, QStringLiteral("c2"));
    // A null sender stands for a till without WhatsApp. The button stays in place but is disabled,
    // while calling still works because it needs nothing but the phone number.
    signIn(UserRole::owner, {}, {whatsAppSenderProvider.overrideWithValue(std::shared_ptr<WhatsAppSender>())});
    OrderDetailsPage& bare = open(QStringLiteral("w1"));
    // Without a sender the note cannot be sent.
    EXPECT_FALSE(bare.findChild<QToolButton*>(QStringLiteral("whatsAppCustomer"))->isEnabled());
    bare.findChild<QToolButton*>(QStringLiteral("callCustomer"))->click();
    EXPECT_EQ(opened_, QStringList({QStringLiteral("tel:05321234567")}));

    const auto sender = std::make_shared<HeardWhatsApp>();
    signIn(UserRole::owner, {}, {whatsAppSenderProvider.overrideWithValue(sender)});
    OrderDetailsPage& page = open(QStringLiteral("w1"));
    auto* whatsApp = page.findChild<QToolButton*>(QStringLiteral("whatsAppCustomer"));
    ASSERT_TRUE(whatsApp->isEnabled());
    whatsApp->click();
    // The click just starts the sending; the recorder fills up once the task has run, so the
    // entries are read after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender->heard.isEmpty(); }, 60'000));
    EXPECT_EQ(sender->heard.value(0), QStringLiteral("order_status_notification"));
    EXPECT_TRUE(sender->heard.value(1).startsWith(QStringLiteral("Sayın *"))) << sender->heard.value(1).toStdString();
    // The expected text is made from the order the page holds, so this checks that the page passes
    // the message on unchanged. The wording itself is covered by the view model's tests.
    EXPECT_EQ(sender->heard.value(1), OrderDetailsViewModel::whatsAppText(*page.shownOrder()));
    EXPECT_EQ(sender->heard.value(2), QStringLiteral("05321234567"));

    // A walk-in order: no phone, no buttons.
    seeded(QStringLiteral("w2"), QStringLiteral("ready"), 0, QString());
    OrderDetailsPage& walkIn = open(QStringLiteral("w2"));
    EXPECT_EQ(walkIn.findChild<QToolButton*>(QStringLiteral("callCustomer")), nullptr);
    EXPECT_EQ(walkIn.findChild<QLabel*>(QStringLiteral("value:Müşteri"))->text(),
              OrderDetailsViewModel::customerName(*walkIn.shownOrder(), std::nullopt, nullptr));
}

// A status change leaves the lines alone; an edit of the lines draws them again.
TEST_P(OrderDetailsPageTest, TheLinesAreKeptAcrossAStatusChangeAndFollowAnEdit) {
    signIn(UserRole::owner, {});
    OrderEntity order = seeded(QStringLiteral("k1"), QStringLiteral("created"), 0);
    open(QStringLiteral("k1"));
    // The QPointer turns null when the widget is destroyed. If the status change had rebuilt the
    // lines, the comparison below would meet null; a raw pointer could match by chance when a new
    // widget lands on the old address.
    QPointer<OrderItemsList> lines = page_->findChild<OrderItemsList*>();
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->lines().size(), order.items.size());

    const auto orders = container().read(orderRepositoryProvider);
    const auto list = container().read(ordersControllerProvider.notifier);
    QCoro::waitFor(list->updateStatus(QStringLiteral("k1"), QStringLiteral("ready")));
    settle();
    EXPECT_TRUE(step("ready")->property("isCurrent").toBool());
    EXPECT_EQ(page_->findChild<OrderItemsList*>(), lines.data());

    // The order is read again after the status change. Saving the copy from the start of the test
    // would put "created" back together with the new quantity.
    order = *orders->findById(QStringLiteral("k1"));
    ASSERT_FALSE(order.items.empty());
    order.items.front()["quantity"] = 5;
    orders->update(order);
    // The repository was written to directly, past the controller, so the list and the cached
    // detail still hold the old lines. Both are renewed here to let the page see the edit. The new
    // line total is 5 x 50.00 = 25000 kuruş.
    QCoro::waitFor(list->refresh());
    orderDetailProvider.invalidate(container(), QStringLiteral("k1"));
    settle();
    auto* edited = page_->findChild<OrderItemsList*>();
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(edited->lines().size(), 1u);
    EXPECT_EQ(edited->lines().front().lineTotal, MoneyCents(25000));
}

// A weighed line's quantity is read whole from its badge; pieces keep the square badge.
TEST_P(OrderDetailsPageTest, TheCountBadgeHoldsAWeighedQuantity) {
    if (isCore()) GTEST_SKIP() << "the drawing does not depend on the database";
    OrderItemsList list;
    QFont bold = list.font();
    // The widths are measured in the heavier weight, which takes more room than the list's normal
    // font; measuring in the normal one could let a badge pass that is too narrow.
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    for (const QStringList& badges : {QStringList{QStringLiteral("2")},
                                      QStringList{QStringLiteral("3"), QStringLiteral("1.25"), QStringLiteral("12.345")}}) {
        SCOPED_TRACE(badges.join(u' ').toStdString());
        std::vector<OrderDetailsViewModel::ItemLine> lines;
        for (const QString& badge : badges) {
            OrderDetailsViewModel::ItemLine line;
            line.badge = badge;
            lines.push_back(line);
        }
        list.setLines(std::move(lines));
        if (badges.size() == 1) {
            EXPECT_EQ(list.badgeWidth(), 32);
        }
        for (const QString& badge : badges) {
            // One badge width serves the whole list, so it must hold the longest text, here
            // "12.345", with at least 8 pixels to spare. A list with the single badge "2" stays at
            // 32.
            EXPECT_GE(list.badgeWidth() - 8, metrics.horizontalAdvance(badge)) << badge.toStdString();
        }
    }
}

// The cashier may edit but not deliver. Moving to "ready" and back to "created" goes through,
// while the last step ends in a refusal and leaves the order where it was.
TEST_P(OrderDetailsPageTest, StepsMoveTheOrderAndDeliveringNeedsItsOwnRight) {
    signIn(UserRole::cashier, {QStringLiteral("orders:view"), QStringLiteral("orders:edit")});
    seeded(QStringLiteral("s1"), QStringLiteral("created"), 0);
    open(QStringLiteral("s1"));
    ASSERT_NE(step("ready"), nullptr);
    step("ready")->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("s1"), QStringLiteral("ready")));
    settle();
    EXPECT_TRUE(noticeShown(QStringLiteral("Durum güncellendi: Hazır")));
    // The page follows the list: "Hazır" is now the current step.
    EXPECT_TRUE(step("ready")->property("isCurrent").toBool());
    // The debt box appears now because the order became "ready" with nothing paid; it was opened
    // as "created", a status without the box.
    EXPECT_TRUE(page_->findChild<QWidget*>(QStringLiteral("debtBox")) != nullptr);

    step("delivered")->click();
    settle();
    EXPECT_TRUE(refusal().contains(QStringLiteral("(İşlem: Sipariş Teslim Etme)")));
    EXPECT_EQ(storedStatus(QStringLiteral("s1")), QStringLiteral("ready"));

    // Back to the start is allowed too.
    step("created")->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("s1"), QStringLiteral("created")));
}

// The seeded total is 100. With 100 paid, one click delivers the order and queues a single
// receipt. With 60 paid, the same click opens the cash-out over the remaining 4000 kuruş, and the
// order stays "ready" while that sheet is open.
TEST_P(OrderDetailsPageTest, DeliveringWithNothingDuePrintsAndWithDebtOpensTheCashOut) {
    seeded(QStringLiteral("d1"), QStringLiteral("ready"), 100);
    open(QStringLiteral("d1"));
    step("delivered")->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("d1"), QStringLiteral("delivered")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedReceipts(QStringLiteral("d1")) == 1; }, 60'000));
    settle();
    EXPECT_TRUE(noticeShown(QStringLiteral("Sipariş teslim edildi; teslimat fişi yazdırma sırasına alındı.")));
    EXPECT_NE(page_->findChild<QPushButton*>(QStringLiteral("refundOrder")), nullptr);
    EXPECT_FALSE(page_->findChild<QToolButton*>(QStringLiteral("editOrder"))->isVisibleTo(page_.get()));

    seeded(QStringLiteral("d2"), QStringLiteral("ready"), 60);
    open(QStringLiteral("d2"));
    step("delivered")->click();
    settle();
    CashOutSheet* sheet = shown<CashOutSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->controller().remainingAmount().value(), 4000);
    EXPECT_EQ(storedStatus(QStringLiteral("d2")), QStringLiteral("ready"));
    // The sheet is rejected before the test ends, so no payment is booked and no window is left
    // for the next test.
    sheet->reject();
    settle();
}

// The delivery stands even when the receipt cannot be queued. The notice then leaves out the part
// about printing, and the failure is left in telemetry instead of being shown as an error to the
// cashier.
TEST_P(OrderDetailsPageTest, ADeliveryWhoseReceiptCannotBeQueuedSaysOnlyThatItIsDelivered) {
    signIn(UserRole::owner, {},
           {printingApplicationServiceProvider.overrideWithValue(std::shared_ptr<PrintingApplicationService>())});
    seeded(QStringLiteral("d3"), QStringLiteral("ready"), 100);
    open(QStringLiteral("d3"));
    step("delivered")->click();
    ASSERT_TRUE(waitStatus(QStringLiteral("d3"), QStringLiteral("delivered")));
    // The status is stored before the notice is up, so waiting for the status is not enough. A
    // notice may be on show already or still in the queue, which is why both places are looked at.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AppNotificationHost::instance().state().waiting.empty() ||
                                             AppNotificationHost::instance().state().current; }, 60'000));
    EXPECT_TRUE(noticeShown(QStringLiteral("Sipariş teslim edildi.")));
    EXPECT_TRUE(telemetryHas("order_delivery_receipt_queue"));
}

TEST_P(OrderDetailsPageTest, CancellingAsksFirstThenShowsTheCancelledFlow) {
    seeded(QStringLiteral("c1x"), QStringLiteral("preparing"), 30);
    open(QStringLiteral("c1x"));
    page_->findChild<QPushButton*>(QStringLiteral("cancelOrder"))->click();
    settle();
    QDialog* question = shownDialog(QStringLiteral("cancelOrderQuestion"));
    ASSERT_NE(question, nullptr);
    // Esc leaves the order as it was.
    QTest::keyClick(question, Qt::Key_Escape);
    settle();
    EXPECT_EQ(storedStatus(QStringLiteral("c1x")), QStringLiteral("preparing"));
    page_->findChild<QPushButton*>(QStringLiteral("cancelOrder"))->click();
    settle();
    confirm(shownDialog(QStringLiteral("cancelOrderQuestion")));
    ASSERT_TRUE(waitStatus(QStringLiteral("c1x"), QStringLiteral("cancelled")));
    settle();
    EXPECT_TRUE(noticeShown(QStringLiteral("Sipariş iptal edildi.")));
    EXPECT_NE(page_->findChild<QLabel*>(QStringLiteral("cancelledBox")), nullptr);
    // Once cancelled, the button is absent and not just hidden, so an order cannot be cancelled a
    // second time from this page.
    EXPECT_EQ(page_->findChild<QPushButton*>(QStringLiteral("cancelOrder")), nullptr);
}

// The two rights are checked one after the other and name themselves in the refusal: the cashier
// fails at the first, the manager passes it and fails at the approval. For a delivered order the
// manager meets no refusal at first but is asked about a refund instead.
TEST_P(OrderDetailsPageTest, DeletingTakesTwoRightsAndADeliveredOrderOffersItsRefund) {
    seeded(QStringLiteral("x1"), QStringLiteral("ready"), 0);
    seeded(QStringLiteral("x2"), QStringLiteral("delivered"), 100);
    struct Case {
        const char* name;
        UserRole role;
        QStringList permissions;
        const char* order;
        const char* refused;   // the refusal's label, or empty
        const char* question;  // the question shown instead
    };
    const Case cases[] = {
        {"a cashier", UserRole::cashier, {QStringLiteral("orders:view")}, "x1", "Sipariş Silme", ""},
        {"a manager", UserRole::manager, {QStringLiteral("orders:edit")}, "x1", "Sipariş Silme Onayı", ""},
        {"a manager, delivered", UserRole::manager, {QStringLiteral("orders:edit")}, "x2", "", "deliveredDeleteQuestion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.role, c.permissions);
        open(QString::fromLatin1(c.order));
        page_->findChild<QToolButton*>(QStringLiteral("deleteOrder"))->click();
        settle();
        // An empty label means that no refusal is expected at this point; the test then confirms
        // the question and expects the refusal one step later, at the refund.
        if (*c.refused) {
            EXPECT_TRUE(refusal().endsWith(QStringLiteral("(İşlem: ") + QString::fromUtf8(c.refused) + QLatin1Char(')')));
        } else {
            EXPECT_EQ(refusal(), QString());
            // Without the right to reverse payments the refund ends at the refusal.
            confirm(shownDialog(QString::fromLatin1(c.question)));
            EXPECT_TRUE(refusal().contains(QStringLiteral("(İşlem: Sipariş İadesi)")));
        }
        EXPECT_EQ(closed_, 0);
    }
    EXPECT_EQ(storedStatus(QStringLiteral("x1")), QStringLiteral("ready"));
    EXPECT_EQ(storedStatus(QStringLiteral("x2")), QStringLiteral("delivered"));

    signIn(UserRole::admin, {});
    // The controller is fetched after the sign-in, because signIn replaced the container that an
    // earlier one would belong to.
    const auto list = controller();
    runTask(list->refresh(true));
    // The ids are read anew on each call. The second call follows the deletion without another
    // refresh, so it shows that the list dropped the order by itself.
    const auto listed = [&list] {
        const std::vector<QString> shown = ids(*list);
        return std::find(shown.begin(), shown.end(), QStringLiteral("x1")) != shown.end();
    };
    ASSERT_TRUE(listed());
    open(QStringLiteral("x1"));
    page_->findChild<QToolButton*>(QStringLiteral("deleteOrder"))->click();
    settle();
    confirm(shownDialog(QStringLiteral("deleteOrderQuestion")));
    // The page asks to be closed once the deletion has gone through. The counter was still 0 after
    // the refused attempts above, so exactly 1 means a single close request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed_ == 1; }, 60'000));
    EXPECT_EQ(storedStatus(QStringLiteral("x1")), QStringLiteral("<none>"));
    EXPECT_FALSE(listed());
    settle();
    const auto notices = takeShownNotices();
    // The first and the last notice are compared, so others may appear in between. The size is
    // asserted beforehand because front() and back() need a list that is not empty.
    ASSERT_GE(notices.size(), 2);
    EXPECT_EQ(notices.front().first, QStringLiteral("Sipariş siliniyor..."));
    EXPECT_EQ(notices.back().first, QStringLiteral("Sipariş başarıyla silindi."));
}

// Each state of the page, the delete question and the scanner with its error, light and dark
// at the counter's two sizes; pictures under <build>/screens/order_details to be looked at.
TEST_P(OrderDetailsPageTest, Pictures) {
    if (isCore()) GTEST_SKIP() << "one engine draws the same screens";
    seeded(QStringLiteral("p-new"), QStringLiteral("created"), 0);
    // This one shows the debt state: 100 less a discount of 10 and 40 already paid leaves 50 to
    // pay.
    seeded(QStringLiteral("p-debt"), QStringLiteral("ready"), 40, QStringLiteral("c1"), 10);
    seeded(QStringLiteral("p-done"), QStringLiteral("delivered"), 100);
    seeded(QStringLiteral("p-cancel"), QStringLiteral("cancelled"), 0);
    seeded(QStringLiteral("p-refund"), QStringLiteral("refunded"), 100);
    const auto save = [](QWidget& widget, const QString& name) {
        const QString path = buildPath(QStringLiteral("screens/order_details/") + name + QStringLiteral(".png"));
        // Saving a picture does not create missing folders, so the path is made first. The test
        // fails when a file cannot be written; how the screens look is not compared with anything.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    };
    for (const bool isDark : {false, true}) {
        const PosColorPalette& colors = PosColorPalette::of(isDark);
        // As the running application does it: on the application, not on one window.
        QApplication::setPalette(AppStyleSheet::palette(colors));
        qApp->setStyleSheet(AppStyleSheet::build(colors, 1.0));
        // Each theme and size gives five pages, the delete question and the scanner, so a full run
        // writes 2 x 2 x 7 = 28 files. Theme and size are part of the file name, which keeps them
        // from overwriting one another.
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString suffix = QStringLiteral("_%1_%2x%3").arg(isDark ? "dark" : "light").arg(size.width()).arg(size.height());
            host_.resize(size);
            for (const char* id : {"p-new", "p-debt", "p-done", "p-cancel", "p-refund"}) {
                open(QString::fromLatin1(id));
                // open() gives the page 960 x 700, so it is resized here to fill the counter's
                // screen before the picture is taken.
                page_->resize(size);
                settle();
                save(*page_, QString::fromLatin1(id) + suffix);
            }
            open(QStringLiteral("p-new"));
            page_->findChild<QToolButton*>(QStringLiteral("deleteOrder"))->click();
            settle();
            if (QDialog* question = shownDialog(QStringLiteral("deleteOrderQuestion"))) save(*question, QStringLiteral("delete") + suffix);
            closeDialogs();
            QrOrderScannerDialog scanner(&host_, container());
            scanner.resize(size);
            scanner.show();
            settle();
            // The code is handed over directly, so no camera or reader is needed, and it belongs
            // to no seeded order, which brings the scanner into its error state.
            scanner.submit(QStringLiteral("yok-kod-123"));
            settle();
            save(scanner, QStringLiteral("scanner") + suffix);
            scanner.close();
        }
    }
    // The style sheet and the palette belong to the application, not to this test. Left in place
    // they would colour and size the widgets of tests that run later in the same process.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderDetailsPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

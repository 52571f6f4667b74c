/*
 * Exercises the support page at four levels: the form and badge rules as plain functions, the page
 * with its form and painted ticket list, the ticket thread dialog, and the notifiers without
 * widgets. Input goes in through key presses, clicks or direct notifier calls, and is checked
 * twice: in the requests recorded by cloud_ or the records held by upkeep_, and in what the
 * widgets or notices_ then show. Answers of the fake service have to be set up before the page,
 * dialog or call that reads them. As loading is asynchronous, tests wait for a view to leave
 * "loading" before they look at rows or messages.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "about_support_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/support_badges.h"
#include "presentation/controllers/support_page_notifier.h"
#include "presentation/controllers/ticket_thread_notifier.h"
#include "presentation/pages/settings/support_page.h"
#include "presentation/pages/settings/widgets/support_ticket_widgets.h"
#include "presentation/pages/settings/widgets/ticket_thread_dialog.h"

namespace korvala::testing {
namespace {

// Holds at most one page and its provider container per test. Thread dialogs are not kept here,
// because they delete themselves when closed.
class SupportTest : public AboutSupportTest {
protected:
    void TearDown() override {
        // The page was built on a reference to the container, so it has to go first, and both go
        // before the base fixture takes down what they run on.
        page_.reset();
        container_.reset();
        AboutSupportTest::TearDown();
    }
    // Returns once the first ticket load has ended, whether in a list, an empty view or a failure.
    // Tickets and raw answers must therefore be in place before the call. Notices from the page
    // land in notices_ through recordNotices().
    SupportPage& open(QSize size = {1280, 720}) {
        container_ = pageContainer(std::make_shared<AboutController>(aboutServices()));
        page_ = std::make_unique<SupportPage>(*container_, SupportPage::Options{[] {}, recordNotices()});
        page_->resize(size);
        page_->show();
        waitForList();
        return *page_;
    }
    void waitForList() {
        // ASSERT needs a function returning void, which is why this waits in a helper of its own.
        // On a timeout it leaves only this helper: the failure is recorded, but the calling test
        // carries on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return page_->listView() != QStringLiteral("loading"); }, 60'000));
    }
    // Sets only id, subject, body and status; the other fields keep their defaults. The body is
    // empty unless given, which matters to the thread dialog because it shows a body as a message.
    static SupportTicket ticket(const QString& id, const QString& status, const QString& body = {}) {
        SupportTicket made;
        made.id = id;
        made.subject = QStringLiteral("Yazıcı çıktısı kayık");
        made.body = body;
        made.status = status;
        return made;
    }
    // Opens a thread without the page and waits for its messages. The pointer is good only until
    // the dialog closes. The wait uses EXPECT, not ASSERT, since a function with a return value
    // cannot use the latter.
    TicketThreadDialog* openThread(const SupportTicket& shown) {
        auto notifier = std::make_shared<TicketThreadNotifier>(support_, shown, recordNotices());
        auto* dialog = new TicketThreadDialog(notifier);
        // The dialog has no parent to delete it, so closing it is what frees it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        notifier->load();
        dialog->open();
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->messagesView() != QStringLiteral("loading"); }, 60'000));
        return dialog;
    }
    // Reads the record anew at each call, so a list taken before a submission does not grow with
    // it.
    QList<HttpRequestRecord> ticketPosts() const { return cloud_.requestsTo("POST", PortalRepository::kTicketsPath); }

    // Declared before page_, because members are destroyed in reverse order: even without TearDown
    // the page would go before the container it refers to.
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<SupportPage> page_;
};

TEST(SupportRulesTest, theFormsRulesOnTrimmedTexts) {
    struct Case {
        const char* name;
        QString subject;
        QString description;
        SupportFormErrors errors;
    };
    const QString tooShort = QStringLiteral("Lütfen sorunu en az 10 karakterle açıklayın");
    // The minimum of 10 counts after trimming: "  0123456789  " has 14 characters and passes with
    // exactly 10, while " 012345678 " has 11 but fails with 9 left. Trimming takes the newline
    // too, so a text of blanks gets the "required" message rather than the "too short" one. An
    // error that does not apply is nullopt, not an empty text.
    const std::vector<Case> cases = {
        {"ten characters pass", QStringLiteral("Kasa"), QStringLiteral("  0123456789  "), {}},
        {"nine fail", QStringLiteral("Kasa"), QStringLiteral(" 012345678 "), {std::nullopt, tooShort}},
        {"Turkish letters count once", QStringLiteral("Kasa"), QStringLiteral("çğıöşüÇĞİÖ"), {}},
        {"spaces only", QStringLiteral("Kasa"), QStringLiteral("   \n  "), {std::nullopt, QStringLiteral("Açıklama zorunludur")}},
        {"subject of spaces", QStringLiteral("   "), QStringLiteral("Yeterince uzun açıklama"),
         {QStringLiteral("Konu başlığı zorunludur"), std::nullopt}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, which would otherwise point at the same line for
        // every row of the table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateSupportTicketForm(c.subject, c.description), c.errors);
    }
}

TEST(SupportRulesTest, badgesOfKnownAndUnknownCodes) {
    using Tone = SupportBadgeTone;
    struct Case {
        QString code;
        SupportBadge badge;
    };
    // Codes match exactly, case included: "Closed" is not "closed", so it takes the path of an
    // unknown code like "escalated" and is shown as it came, in the neutral tone.
    for (const Case& c : std::vector<Case>{{QStringLiteral("open"), {QStringLiteral("Açık"), Tone::accent}},
                                           {QStringLiteral("in_progress"), {QStringLiteral("İnceleniyor"), Tone::warning}},
                                           {QStringLiteral("pending_customer"), {QStringLiteral("Yanıt Bekleniyor"), Tone::information}},
                                           {QStringLiteral("resolved"), {QStringLiteral("Çözüldü"), Tone::accent}},
                                           {QStringLiteral("closed"), {QStringLiteral("Kapalı"), Tone::neutral}},
                                           {QStringLiteral("Closed"), {QStringLiteral("Closed"), Tone::neutral}},
                                           {QStringLiteral("escalated"), {QStringLiteral("escalated"), Tone::neutral}}}) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(supportStatusBadge(c.code), c.badge);
    }
    // P2 and P1 share the error tone and differ only in their label. An unknown priority such as
    // P9 is shown by its code, like an unknown status.
    for (const Case& c : std::vector<Case>{{QStringLiteral("P4"), {QStringLiteral("Düşük"), Tone::neutral}},
                                           {QStringLiteral("P3"), {QStringLiteral("Normal"), Tone::neutral}},
                                           {QStringLiteral("P2"), {QStringLiteral("Yüksek"), Tone::error}},
                                           {QStringLiteral("P1"), {QStringLiteral("Acil"), Tone::error}},
                                           {QStringLiteral("P9"), {QStringLiteral("P9"), Tone::neutral}}}) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(supportPriorityBadge(c.code), c.badge);
    }
}

TEST_F(SupportTest, aRefusedFormSendsNothingAndShowsItsMessages) {
    SupportPage& page = open();
    page.subjectField()->setText(QStringLiteral("   "));
    // Four characters, so this field fails on length while the subject fails as blank; both
    // messages must appear from one press.
    page.descriptionField()->setPlainText(QStringLiteral("kısa"));
    QTest::mouseClick(page.submitButton(), Qt::LeftButton);
    settle();
    // Checked after settle(): an emptiness check straight after the click could pass before a
    // request had its chance to go out.
    EXPECT_TRUE(ticketPosts().isEmpty());
    EXPECT_EQ(page.subjectError()->text(), QStringLiteral("Konu başlığı zorunludur"));
    EXPECT_EQ(page.descriptionError()->text(), QStringLiteral("Lütfen sorunu en az 10 karakterle açıklayın"));
    EXPECT_TRUE(page.subjectError()->isVisible());
    // Trimming is for the check alone. What the user typed stays in the field, spaces included.
    EXPECT_EQ(page.subjectField()->text(), QStringLiteral("   "));
}

TEST_F(SupportTest, aSentTicketIsTrimmedListedAndTheFormKeepsItsChoices) {
    SupportPage& page = open();
    EXPECT_EQ(page.listView(), QStringLiteral("empty"));
    page.categoryField()->setCurrentIndex(2);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand. Index 2 is the category that later goes out as "billing".
    emit page.categoryField()->activated(2);
    // The fourth button is "Acil", sent as P1. The order of the buttons is pinned by the test of
    // segments and chips below.
    QAbstractButton* urgent = page.prioritySelector()->buttons()[3];
    ASSERT_TRUE(urgent->isVisible());
    QTest::mouseClick(urgent, Qt::LeftButton);
    page.subjectField()->setFocus();
    QTest::keyClicks(page.subjectField(), QStringLiteral("  Fatura kesilmiyor  "));
    // Return in the one-line subject moves on to the description instead of sending; sending from
    // the description takes Ctrl+Return.
    QTest::keyClick(page.subjectField(), Qt::Key_Return);
    EXPECT_TRUE(page.descriptionField()->hasFocus());
    page.descriptionField()->insertPlainText(QStringLiteral("  e-Arşiv faturası hata veriyor  "));
    QTest::keyClick(page.descriptionField(), Qt::Key_Return, Qt::ControlModifier);
    // The switch to tab 1 is the sign that the ticket was accepted. The list may still be loading
    // then, hence the second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.tabBar()->currentIndex() == 1; }, 60'000));
    waitForList();

    ASSERT_EQ(ticketPosts().size(), 1);
    // Compares the whole object, so an extra or missing field fails as well as a wrong value.
    // Subject and body arrive without the outer spaces typed above.
    EXPECT_EQ(parseJson(ticketPosts()[0].body),
              (Json{{"subject", "Fatura kesilmiyor"}, {"body", "e-Arşiv faturası hata veriyor"}, {"priority", "P1"},
                    {"category", "billing"}}));
    EXPECT_TRUE(page.subjectField()->text().isEmpty());
    EXPECT_TRUE(page.descriptionField()->toPlainText().isEmpty());
    // Only the texts are cleared after a success. Priority and category stay as chosen for the
    // next ticket.
    EXPECT_EQ(page.notifier().state().priority, QStringLiteral("P1"));
    EXPECT_EQ(page.categoryField()->currentData().toString(), QStringLiteral("billing"));
    ASSERT_EQ(page.ticketList()->rows().size(), 1u);
    EXPECT_EQ(page.ticketList()->rows()[0].ticket.subject, QStringLiteral("Fatura kesilmiyor"));
    EXPECT_EQ(page.ticketList()->rows()[0].priority, (SupportBadge{QStringLiteral("Acil"), SupportBadgeTone::error}));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, QStringLiteral("Destek talebiniz yönetici ekibine iletildi. \"Taleplerim\" sekmesinden "
                                               "takip edebilirsiniz."));
    EXPECT_EQ(notices_[0].backgroundColor, PosFixedColors::brandGreen);

    // Ctrl+Tab goes from tab 1 to tab 0, with the key sent to the page itself rather than to the
    // tab bar.
    QTest::keyClick(&page, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(page.tabBar()->currentIndex(), 0);
}

// The tickets are one painted list: every ticket is in it, a click and the keys open the one
// they point at, and a reload keeps the list until its answer is slow.
TEST_F(SupportTest, theListOpensTheTicketPointedAt) {
    // Even numbers are closed and odd ones open, so the order checked below also shows that the
    // list does not group or sort by status. Thirty rows put the last ones far from the first for
    // the End key.
    for (int index = 0; index < 30; ++index) {
        upkeep_.tickets().push_back(Json{{"id", toStd(QStringLiteral("t-%1").arg(index))},
                                         {"subject", toStd(QStringLiteral("Talep %1").arg(index))},
                                         {"status", index % 2 ? "open" : "closed"},
                                         {"priority", "P2"}});
    }
    SupportPage& page = open();
    page.tabBar()->setCurrentIndex(1);
    QApplication::processEvents();
    SupportTicketList& list = *page.ticketList();
    ASSERT_EQ(list.rows().size(), 30u);
    for (std::size_t index = 0; index < list.rows().size(); ++index) {
        EXPECT_EQ(list.rows()[index].ticket.subject, QStringLiteral("Talep %1").arg(index));
    }
    EXPECT_EQ(list.rowAt(list.rowRect(2).center()), 2);
    // QRect::bottom() is the last pixel inside the row, so one more plus half the spacing lands in
    // the gap between rows 2 and 3, which belongs to no ticket.
    EXPECT_EQ(list.rowAt(QPoint(10, list.rowRect(2).bottom() + SupportTicketList::spacing / 2 + 1)), -1);

    // The list is one widget, so a click goes to a position in it; the row's rectangle supplies
    // that position.
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.rowRect(2).center());
    ASSERT_TRUE(page.openThread());
    EXPECT_EQ(page.openThread()->notifier().ticket().id, QStringLiteral("t-2"));
    page.openThread()->close();
    QApplication::processEvents();
    ASSERT_FALSE(page.openThread());

    // Tab walks the cards one by one, then leaves the list.
    page.activateWindow();
    // Keyboard focus is only given in the active window, so without this wait the focus checks
    // below could fail for reasons outside the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Focus is moved away first. Setting it on a widget that already has it sends no focus event,
    // and the list would never learn of the Tab reason.
    page.tabBar()->setFocus();
    list.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(list.currentRow(), 0);
    QTest::keyClick(&list, Qt::Key_Tab);
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_EQ(list.currentRow(), 2);
    QTest::keyClick(&list, Qt::Key_Backtab);
    EXPECT_EQ(list.currentRow(), 1);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentRow(), 29);
    // On the last row, 29, Tab has no further card to go to, so it hands focus on instead of
    // starting again at the top.
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_FALSE(list.hasFocus());
    // Coming back with Shift+Tab lands on the last row, as opposed to row 0 when entering with
    // Tab.
    list.setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(list.currentRow(), 29);
    // Up goes from 29 to 28, and Return opens the current row just as a click does.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_TRUE(page.openThread());
    EXPECT_EQ(page.openThread()->notifier().ticket().id, QStringLiteral("t-28"));
    page.openThread()->close();
    QApplication::processEvents();

    std::vector<QString> views;
    upkeep_.delay(FakeUpkeepService::Endpoint::tickets, std::chrono::milliseconds(700));
    page.notifier().reloadTickets();
    // Read before the event loop runs again, so this catches the view in the instant after the
    // reload: still "list". With the answer held for 700 ms the view then turns to "loading" and
    // back to "list".
    views.push_back(page.listView());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.listView() == QStringLiteral("loading"); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.listView() == QStringLiteral("list"); }, 60'000));
    EXPECT_EQ(views, (std::vector<QString>{"list"}));
    // Goes through the reference taken before the reload, so the list widget has to be refilled
    // and not replaced.
    EXPECT_EQ(list.rows().size(), 30u);
}

TEST_F(SupportTest, badAnswersFailWithTheirText) {
    // One raw answer breaks both uses of the endpoint: as a list its entry has nothing but an id,
    // and as the reply to a new ticket it is an array where an object is expected.
    upkeep_.answerRaw(FakeUpkeepService::Endpoint::tickets, QByteArray("[{\"id\": \"t-1\"}]"));
    SupportPage& page = open();
    EXPECT_EQ(page.listView(), QStringLiteral("failed"));
    runTask(page.notifier().submitTicket(QStringLiteral("Kasa"), QStringLiteral("Kasa çekmecesi açılmıyor")));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, QStringLiteral("Talep iletilemedi: portal_answer_not_an_object"));
    EXPECT_EQ(notices_[0].backgroundColor, PosFixedColors::dangerRed);
    // A failed submission leaves the user on the form, whereas a success moves to the ticket list.
    EXPECT_EQ(page.tabBar()->currentIndex(), 0);

    // nullopt lifts the raw answer, so the retry reads the stored tickets again. Both codes of the
    // new ticket are unknown ones and must not make the list fail.
    upkeep_.answerRaw(FakeUpkeepService::Endpoint::tickets, std::nullopt);
    upkeep_.tickets() = Json::array({Json{{"id", "t-1"}, {"subject", "Eski"}, {"status", "escalated"}, {"priority", "P9"}}});
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("supportListRetry")), Qt::LeftButton);
    waitForList();
    ASSERT_EQ(page.ticketList()->rows().size(), 1u);
    EXPECT_EQ(page.ticketList()->rows()[0].status, (SupportBadge{QStringLiteral("escalated"), SupportBadgeTone::neutral}));
    EXPECT_EQ(page.ticketList()->rows()[0].priority, (SupportBadge{QStringLiteral("P9"), SupportBadgeTone::neutral}));
}

TEST_F(SupportTest, prioritiesAreSegmentsFrom400AndChipsBelow) {
    SupportPage& page = open({380, 720});
    EXPECT_FALSE(page.isSideBySide());
    EXPECT_FALSE(page.prioritySelector()->isSegmented());
    // The selector is resized directly, since the switch depends on its own width and not on the
    // page's: 400 gives segments, 399 gives chips.
    page.prioritySelector()->resize(400, 40);
    EXPECT_TRUE(page.prioritySelector()->isSegmented());
    page.prioritySelector()->resize(399, 40);
    EXPECT_FALSE(page.prioritySelector()->isSegmented());
    std::vector<QString> labels;
    for (QAbstractButton* button : page.prioritySelector()->buttons()) labels.push_back(button->text());
    EXPECT_EQ(labels, (std::vector<QString>{"Düşük", "Normal", "Yüksek", "Acil"}));
}

TEST_F(SupportTest, aThreadOffersARepliesOnlyWhileNotExactlyClosed) {
    struct Case {
        const char* name;
        QString status;
        QString body;
        bool isReplyOffered;
        QStringList shown;
    };
    // Only the exact code "closed" removes the reply field. The first case has no body and no
    // messages, so it shows the placeholder; the second shows its body as the only message.
    const std::vector<Case> cases = {
        {"closed", QStringLiteral("closed"), QString(), false, {QStringLiteral("Henüz mesaj bulunmuyor.")}},
        {"Closed is not closed", QStringLiteral("Closed"), QStringLiteral("Fiş kesilmiyor"), true, {QStringLiteral("Fiş kesilmiyor")}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per case (t-1, t-2) keeps the messages of one thread out of the other.
        const QString id = QStringLiteral("t-%1").arg(++serial);
        upkeep_.messages(id);
        TicketThreadDialog* dialog = openThread(ticket(id, c.status, c.body));
        // A thread that takes no replies has no field or button at all, so callers must expect
        // null here.
        EXPECT_EQ(dialog->replyField() != nullptr, c.isReplyOffered);
        EXPECT_EQ(dialog->replyButton() != nullptr, c.isReplyOffered);
        EXPECT_EQ(dialog->shownMessages(), c.shown);
        // Escape closes the dialog and thereby deletes it; the pointer must not be used after
        // this.
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        EXPECT_EQ(shownDialog<TicketThreadDialog>(), nullptr);
    }
}

TEST_F(SupportTest, aReplyIsSentTrimmedAndTheThreadReadAgain) {
    // The empty sender_name matters: such a message is shown under the name "Destek", with the
    // text on the next line.
    upkeep_.messages(QStringLiteral("t-1")) =
        Json::array({Json{{"id", "m-1"}, {"sender_name", ""}, {"message", "Merhaba, inceliyoruz."}}});
    TicketThreadDialog* dialog = openThread(ticket(QStringLiteral("t-1"), QStringLiteral("open")));
    EXPECT_EQ(dialog->shownMessages(), QStringList{QStringLiteral("Destek\nMerhaba, inceliyoruz.")});
    // A reply of blanks is dropped before any request is made.
    dialog->replyField()->setPlainText(QStringLiteral("   "));
    dialog->sendReply();
    settle();
    const QString messagesPath = PortalRepository::kTicketsPath + QStringLiteral("/t-1/messages");
    EXPECT_TRUE(cloud_.requestsTo("POST", messagesPath).isEmpty());

    dialog->replyField()->setFocus();
    dialog->replyField()->insertPlainText(QStringLiteral("  Teşekkürler  "));
    QTest::keyClick(dialog->replyField(), Qt::Key_Return, Qt::ControlModifier);
    // The size goes from 1 to 2 only when the thread holds the new reply, so this waits for the
    // sending and for the thread to be shown again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->shownMessages().size() == 2; }, 60'000));
    ASSERT_EQ(cloud_.requestsTo("POST", messagesPath).size(), 1);
    EXPECT_EQ(parseJson(cloud_.requestsTo("POST", messagesPath)[0].body), (Json{{"message", "Teşekkürler"}}));
    EXPECT_EQ(dialog->shownMessages()[1], QStringLiteral("Kasa\nTeşekkürler"));
    EXPECT_TRUE(dialog->replyField()->toPlainText().isEmpty());
}

TEST_F(SupportTest, aTicketIdWithASlashStaysOneSegment) {
    upkeep_.messages(QStringLiteral("a/b"));
    openThread(ticket(QStringLiteral("a/b"), QStringLiteral("open")));
    // Guards the loop: if no request matched the filter, its expectation would never run and the
    // test would pass with nothing checked.
    bool isSent = false;
    for (const HttpRequestRecord& request : cloud_.requests()) {
        if (request.method != "GET" || !request.path.endsWith(QStringLiteral("/messages"))) continue;
        isSent = true;
        // Looks at the target as sent, where the slash in "a/b" must be %2F. Unescaped, the id
        // would become two path segments and name another resource.
        EXPECT_TRUE(request.target.contains("/tickets/a%2Fb/messages")) << request.target.toStdString();
    }
    EXPECT_TRUE(isSent);
}

// The first answer is lost on the way; the second press of the same action is the same request.
class SupportRetryTest : public SupportTest {
protected:
    // Shorter than the 1200 ms delay used below, so the client gives up while the service still
    // carries out the request.
    std::chrono::milliseconds clientLimit() const override { return std::chrono::milliseconds(400); }
};

TEST_F(SupportRetryTest, aLostAnswerThenASecondPressMakesOneTicketAndOneReply) {
    SupportPageNotifier page(support_, recordNotices());
    upkeep_.delay(FakeUpkeepService::Endpoint::tickets, std::chrono::milliseconds(1200));
    EXPECT_FALSE(runTask(page.submitTicket(QStringLiteral("Tartı"), QStringLiteral("Tartı sıfırlanmıyor artık"))));
    // The call reported failure, yet the ticket is stored. That is the situation in which a plain
    // second request would make a duplicate.
    ASSERT_EQ(upkeep_.tickets().size(), 1u);
    upkeep_.delay(FakeUpkeepService::Endpoint::tickets, std::chrono::milliseconds(0));
    EXPECT_TRUE(runTask(page.submitTicket(QStringLiteral("Tartı"), QStringLiteral("Tartı sıfırlanmıyor artık"))));
    EXPECT_EQ(upkeep_.tickets().size(), 1u);
    const QList<HttpRequestRecord> posts = ticketPosts();
    ASSERT_EQ(posts.size(), 2);
    // Both attempts carry the same key, which lets the service recognise the second as a repeat:
    // two POSTs, one ticket.
    EXPECT_EQ(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"));
    // A success starts a new action.
    EXPECT_TRUE(runTask(page.submitTicket(QStringLiteral("Tartı"), QStringLiteral("Tartı sıfırlanmıyor artık"))));
    // The same texts once more now make a second ticket, so the key is tied to the attempt and not
    // derived from the content alone.
    EXPECT_EQ(upkeep_.tickets().size(), 2u);

    const QString id = QString::fromStdString(upkeep_.tickets()[0]["id"].get<std::string>());
    auto thread = std::make_shared<TicketThreadNotifier>(support_, ticket(id, QStringLiteral("open")), recordNotices());
    // The delay set on the tickets endpoint holds back replies too, so the same pair of calls
    // plays the loss again for a message.
    upkeep_.delay(FakeUpkeepService::Endpoint::tickets, std::chrono::milliseconds(1200));
    EXPECT_FALSE(runTask(thread->reply(QStringLiteral("Tekrar denedim"))));
    upkeep_.delay(FakeUpkeepService::Endpoint::tickets, std::chrono::milliseconds(0));
    EXPECT_TRUE(runTask(thread->reply(QStringLiteral("Tekrar denedim"))));
    EXPECT_EQ(upkeep_.messages(id).size(), 1u);
    ASSERT_GE(notices_.size(), 2u);
    EXPECT_TRUE(notices_[0].text.startsWith(QStringLiteral("Talep iletilemedi: ")));
    // Searched for rather than indexed, because the notices of the submissions come first and
    // their number is not what this test is about.
    EXPECT_TRUE(std::any_of(notices_.begin(), notices_.end(),
                            [](const AppNotice& n) { return n.text.startsWith(QStringLiteral("Yanıt gönderilemedi: ")); }));
    page.dispose();
    thread->dispose();
}

}  // namespace
}  // namespace korvala::testing

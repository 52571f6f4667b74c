/*
 * Exercises the support ticket calls of PortalRepository against a fake service and the file
 * export of FileSaverHelper against a temporary folder. The ticket tests set the service's answer
 * first, run the repository's task to its end and compare the parsed tickets, or the request the
 * service received. The export tests redirect the known folders to a temporary root, then check
 * the path, content and permissions of what was written and whether the share callback was called.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "infrastructure/repositories/portal_repository.h"
#include "infrastructure/services/file_saver_helper.h"
#include "platform/documents/export_folder.h"
#include "upkeep_fixture.h"

namespace korvala::testing {
namespace {

class PortalRepositoryTest : public UpkeepTest {
protected:
    void SetUp() override {
        UpkeepTest::SetUp();
        // Created after the base set-up, so it receives client_ in the state that step leaves it
        // in.
        portalOwner_ = std::make_unique<PortalRepository>(client_);
    }
    PortalRepository& portal() { return *portalOwner_; }
    std::unique_ptr<PortalRepository> portalOwner_;
};

TEST_F(PortalRepositoryTest, ticketsAreReadWithTheirFallBacksAndDefaults) {
    // Five entries give four tickets, because the text entry is skipped. The numeric id 42 is read
    // as "42", "title" and "description" stand in for a missing subject and body, and a null
    // subject counts as missing. The empty object still yields a ticket, made of defaults.
    upkeep_.tickets() = Json::array({
        Json{{"id", "t-1"}, {"subject", "Yazıcı"}, {"body", "Fiş çıkmıyor"}, {"priority", "P1"}, {"status", "closed"},
             {"created_at", "2026-01-02T10:00:00Z"}, {"category", "hardware"}},
        Json{{"id", 42}, {"title", "Eski başlık"}, {"description", "Eski açıklama"}},
        Json{{"subject", nullptr}, {"title", "Boş konu yerine"}},
        Json::object(),
        "not a ticket",
    });
    const std::vector<SupportTicket> tickets = runTask(portal().getTickets());
    ASSERT_EQ(tickets.size(), 4u);
    EXPECT_EQ(tickets[0], (SupportTicket{"t-1", "Yazıcı", "Fiş çıkmıyor", "P1", "closed", "2026-01-02T10:00:00Z"}));
    // "P3", "open" and the empty time are the defaults for fields the entry does not have.
    EXPECT_EQ(tickets[1], (SupportTicket{"42", "Eski başlık", "Eski açıklama", "P3", "open", ""}));
    EXPECT_EQ(tickets[2].subject, QStringLiteral("Boş konu yerine"));
    EXPECT_EQ(tickets[3], SupportTicket{});
}

TEST_F(PortalRepositoryTest, answerShapesOfEveryCall) {
    struct Case {
        const char* name;
        QByteArray body;
        size_t tickets;  // read by getTickets
        // The outermost value decides: anything but an object is a TypeError, while an object
        // without a usable "tickets" list reads as no tickets.
        bool isTypeError;
    };
    const std::vector<Case> cases = {
        {"no list", "{}", 0, false},
        {"list of another kind", "{\"tickets\": {\"id\": \"x\"}}", 0, false},
        {"an array", "[{\"id\": \"x\"}]", 0, true},
        {"a text", "\"tickets\"", 0, true},
        {"null", "null", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upkeep_.answerRaw(FakeUpkeepService::Endpoint::tickets, c.body);
        if (c.isTypeError) {
            EXPECT_THROW(runTask(portal().getTickets()), TypeError);
        } else {
            EXPECT_EQ(runTask(portal().getTickets()).size(), c.tickets);
        }
    }
    // The answer holds no ticket, so the result is built from what was sent: the id stays empty
    // and the status is "open". Note the argument order: createTicket takes the body first and the
    // subject fourth, whereas SupportTicket lists the subject before the body.
    upkeep_.answerRaw(FakeUpkeepService::Endpoint::tickets, QByteArray("{\"ok\": true}"));
    const SupportTicket sent = runTask(portal().createTicket(QStringLiteral("Kasa açılmıyor"), QStringLiteral("software"),
                                                            QStringLiteral("P2"), QStringLiteral("Kasa")));
    EXPECT_EQ(sent, (SupportTicket{"", "Kasa", "Kasa açılmıyor", "P2", "open", ""}));
    // The raw answer from above is still set; the failure status must win over it and surface as
    // an ApiException.
    upkeep_.failWith(FakeUpkeepService::Endpoint::tickets, 500);
    EXPECT_THROW(runTask(portal().getTickets()), ApiException);
}

TEST_F(PortalRepositoryTest, aTicketIsCreatedOncePerUserActionAndTakesReplies) {
    // Passing the same action text twice marks the second call as a retry. It has to return the
    // first ticket and leave a single one in the service.
    const QString action = QStringLiteral("ticket-action-1");
    const SupportTicket first = runTask(portal().createTicket(QStringLiteral("Stok yanlış"), QStringLiteral("stock"),
                                                             QStringLiteral("P3"), QStringLiteral("Stok"), action));
    const SupportTicket retried = runTask(portal().createTicket(QStringLiteral("Stok yanlış"), QStringLiteral("stock"),
                                                               QStringLiteral("P3"), QStringLiteral("Stok"), action));
    EXPECT_FALSE(first.id.isEmpty());
    EXPECT_EQ(retried, first);
    EXPECT_EQ(upkeep_.tickets().size(), 1u);
    // The comparison covers the whole body, so it also shows that the action text is not sent as
    // one of its fields.
    const Json sent = parseJson(cloud_.requestsTo("POST", PortalRepository::kTicketsPath).front().body);
    EXPECT_EQ(sent, (Json{{"subject", "Stok"}, {"body", "Stok yanlış"}, {"priority", "P3"}, {"category", "stock"}}));

    EXPECT_TRUE(runTask(portal().getTicketMessages(first.id)).empty());
    runTask(portal().replyTicket(first.id, QStringLiteral("Sayım yapıldı")));
    const std::vector<TicketMessage> messages = runTask(portal().getTicketMessages(first.id));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (TicketMessage{"msg-1", "Kasa", "Sayım yapıldı", "2026-01-01T09:05:00.000Z"}));
    // An id cannot step out of its ticket's path.
    EXPECT_THROW(runTask(portal().getTicketMessages(QStringLiteral("../../users/me"))), ApiException);
    // The path arrives with its dots as written, still between the tickets prefix and "/messages",
    // and the call ends in an ApiException.
    EXPECT_EQ(cloud_.requests().back().path, QStringLiteral("/api/v1/support/tickets/../../users/me/messages"));
}

class FileSaverTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
    }
    // The override is set through a static call, so it would outlast this fixture and point later
    // tests at its temporary folder.
    void TearDown() override { KnownFolders::overrideRootForTesting(QString()); }
};

TEST_F(FileSaverTest, writesIntoTheExportFolderAndSharesOnlyWhileShown) {
    QStringList shared;
    // Records path and subject as a pair of entries; returning true reports that sharing worked.
    auto share = [&](const QString& path, const QString& subject) {
        shared << path << subject;
        return true;
    };
    // This widget is never shown, so the file is saved but the share callback must not run.
    QWidget hidden;
    const QString saved = FileSaverHelper::saveAndShareFile("eski", &hidden, QStringLiteral("Ürün_Kataloğu.xlsx"), share);
    EXPECT_EQ(saved, QDir(ExportFolder::defaultPath()).filePath(QStringLiteral("Ürün_Kataloğu.xlsx")));
    EXPECT_EQ(fileMode(ExportFolder::defaultPath()), 0700);
    EXPECT_EQ(fileMode(saved), 0600);
    EXPECT_TRUE(shared.isEmpty());
    QWidget shown;
    shown.show();
    // Saving under the same name again returns the same path and replaces the content, "eski"
    // becoming "yeni".
    EXPECT_EQ(FileSaverHelper::saveAndShareFile("yeni", &shown, QStringLiteral("Ürün_Kataloğu.xlsx"), share), saved);
    EXPECT_EQ(readFile(saved), "yeni");
    // The subject is derived from the file name: the extension is dropped and the underscore
    // becomes a space.
    EXPECT_EQ(shared, (QStringList{saved, QStringLiteral("Korvala OS Ürün Kataloğu Dışa Aktar")}));
    // A share callback that returns false is reported as a StateError, not ignored.
    EXPECT_THROW(FileSaverHelper::saveAndShareFile("x", &shown, QStringLiteral("a.xlsx"),
                                                  [](const QString&, const QString&) { return false; }),
                 StateError);
    // Names with a separator, a leading dot or no characters are refused with an exception; they
    // are not rewritten into usable ones.
    for (const QString& name : {QStringLiteral("../out.xlsx"), QStringLiteral("a/b.xlsx"), QStringLiteral(".hidden"),
                                QString(), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(FileSaverHelper::saveAndShareFile("x", nullptr, name), StateError);
    }
    // Looks in the two folders above the export location where "../out.xlsx" could have ended up,
    // to show that the refusal came before any write there.
    EXPECT_FALSE(QFile::exists(QDir(path()).filePath(QStringLiteral("out.xlsx"))));
    EXPECT_FALSE(QFile::exists(QDir(KnownFolders::temporary()).filePath(QStringLiteral("out.xlsx"))));
}

// An export folder that another account could have placed is never written into; the message
// stays the saver's own.
TEST_F(FileSaverTest, refusesAnExportFolderOpenToOthers) {
    // The folder is made beforehand with mode 0705, since one created by the saver itself would
    // get 0700 and not trigger the refusal.
    ASSERT_TRUE(QDir().mkpath(ExportFolder::defaultPath()));
    ASSERT_TRUE(QFile::setPermissions(ExportFolder::defaultPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                                        QFileDevice::ExeOther));
    // Caught by hand because EXPECT_THROW would not give access to the message.
    try {
        FileSaverHelper::saveAndShareFile("x", nullptr, QStringLiteral("a.xlsx"));
        ADD_FAILURE() << "written into an open folder";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Dosya kaydedilemedi: geçici klasör oluşturulamadı."));
    }
    EXPECT_TRUE(QDir(ExportFolder::defaultPath()).isEmpty());
}

}  // namespace
}  // namespace korvala::testing

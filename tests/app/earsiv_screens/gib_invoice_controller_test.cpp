/*
 * Runs the e-Arşiv invoice controller and the stored portal credentials through provider
 * containers, with a fake portal answering the network calls. The invoice tests sign a user in,
 * let the controller issue, sign and cancel, and then compare the cached providers, the sync count
 * and the calls that reached the portal. The credential tests save settings, replace the container
 * and read the same files again. Both fixtures replace the container as a whole, so objects read
 * from it must be fetched again afterwards.
 */
#include <gtest/gtest.h>

#include "domain/models/auth_user.h"
#include <QFileInfo>

#include "infrastructure/network/gib_earsiv_client.h"
#include "platform/documents/document_opener.h"
#include "platform/documents/export_folder.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "providers/auth_providers.h"
#include "providers/gib_invoice_controller_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/sale_invoice_providers.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// An empty permission list leaves the rights to the role; a filled one replaces them, so an admin
// given just sales:print may issue but not cancel.
AuthUser userWith(UserRole role, QStringList permissions = {}) {
    AuthUser user;
    user.id = QStringLiteral("user-1");
    user.name = QStringLiteral("Ayşe");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// The controller over a real legacy or core file, the fake portal and a signed-in user.
class GibInvoiceControllerTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // The portal must listen before useUser builds a client from baseUrl(). A failed ASSERT
        // here makes gtest skip the test body.
        ASSERT_TRUE(portal_.listen());
        portal_.addAccount(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, true);
        useUser(userWith(UserRole::admin));
    }

    // Switches the user by building a new container; the old one is released before the new one
    // starts on the same key file. The portal keeps its accounts, and no user is passed on as a
    // null pointer.
    void useUser(std::optional<AuthUser> user) {
        container_.reset();
        auto client = std::make_shared<GibEArsivClient>(true, portal_.baseUrl(), std::chrono::seconds(10));
        std::shared_ptr<const AuthUser> current = user ? std::make_shared<const AuthUser>(*user) : nullptr;
        container_ = makeContainer(
            {gibEArsivClientProvider.overrideWithValue(client), currentUserProvider.overrideWithValue(current),
             secretKeySourceProvider.overrideWithValue(
                 std::make_shared<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key"))))});
    }

    // Read anew on each call, because a reference kept across useUser would point into the
    // container that was replaced.
    GibInvoiceController& controller() { return *container().read(gibInvoiceControllerProvider); }
    static GibPortalLogin account() { return {FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword}; }

    static GibInvoiceDraft draftFor(const QString& saleId) {
        GibInvoiceDraft draft;
        GibInvoiceItem line;
        line.name = QStringLiteral("Çay");
        line.unitPrice = 100;
        draft.items = {line};
        draft.totalWithoutVat = 100;
        draft.totalVat = 20;
        draft.totalAmount = 120;
        draft.saleId = saleId;
        return draft;
    }

    FakeEArsivPortal portal_;
};

TEST_P(GibInvoiceControllerTest, eachChangeRefreshesTheListAndTheSaleAndAsksForOneSync) {
    // Reading before the change fills the providers, so the later reads show new values only if
    // the change refreshed them.
    EXPECT_TRUE(container().read(gibInvoiceListProvider)->empty());
    const std::shared_ptr<const std::optional<GibInvoiceRecord>> before =
        container().read(saleInvoiceProvider.of(QStringLiteral("sale-1")));
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->has_value());
    // Kept for its address: the later check compares pointers, so it also fails when the entry is
    // recomputed to an equal value.
    const std::shared_ptr<const std::optional<GibInvoiceRecord>> other =
        container().read(saleInvoiceProvider.of(QStringLiteral("sale-2")));

    const GibInvoiceRecord record =
        runTask(controller().createAndSubmitDraft(draftFor(QStringLiteral("sale-1")), account()));
    EXPECT_EQ(syncRequests(), 1);
    EXPECT_EQ(container().read(gibInvoiceListProvider)->size(), 1u);
    EXPECT_EQ((*container().read(saleInvoiceProvider.of(QStringLiteral("sale-1"))))->id, record.id);
    // Another sale's entry is left as it was.
    EXPECT_EQ(container().read(saleInvoiceProvider.of(QStringLiteral("sale-2"))), other);

    // Asking for a code does not count as a change, so the sync count stays at 1.
    runTask(controller().requestSmsCode(account()));
    EXPECT_EQ(syncRequests(), 1);
    const GibInvoiceRecord signedRecord =
        runTask(controller().verifySmsAndSign(*record.gibUuid, record.id, portal_.smsCode(), account()));
    EXPECT_EQ(syncRequests(), 2);
    EXPECT_EQ((*container().read(saleInvoiceProvider.of(QStringLiteral("sale-1"))))->status, GibInvoiceStatus::signed_);

    // A failure refreshes nothing and asks for no sync.
    const auto list = container().read(gibInvoiceListProvider);
    // The sale already holds a signed invoice, so a second draft for it is refused with
    // StateError. The cancel that follows fails on its wrong password instead.
    EXPECT_THROW(runTask(controller().createAndSubmitDraft(draftFor(QStringLiteral("sale-1")), account())), StateError);
    EXPECT_THROW(
        runTask(controller().cancelInvoice(*record.gibUuid, record.id, QStringLiteral("x"), QStringLiteral("sale-1"),
                                           {FakeEArsivPortal::kTestUser, QStringLiteral("yanlış")})),
        GibAuthException);
    EXPECT_EQ(syncRequests(), 2);
    EXPECT_EQ(container().read(gibInvoiceListProvider), list);

    runTask(controller().cancelInvoice(*signedRecord.gibUuid, signedRecord.id, QStringLiteral("İade"),
                                       QStringLiteral("sale-1"), account()));
    EXPECT_EQ(syncRequests(), 3);
    EXPECT_EQ((*container().read(saleInvoiceProvider.of(QStringLiteral("sale-1"))))->status,
              GibInvoiceStatus::cancelled);

    const GibMustahsilDraftRequest request;
    // The price cut id goes in as " 9 " and is found as "9", so surrounding blanks must not
    // matter.
    const GibInvoiceRecord receipt =
        runTask(controller().createAndSubmitMustahsilDraft(std::nullopt, QStringLiteral(" 9 "), request, account()));
    EXPECT_EQ(syncRequests(), 4);
    EXPECT_EQ(controller().getMustahsilForPriceCut(QStringLiteral("9"))->id, receipt.id);
}

// Issuing needs sales:print and cancelling needs payments:reverse. Both the normal path and the
// catch branch compare with the expected right, so a call wrongly allowed fails the test just like
// one wrongly refused.
TEST_P(GibInvoiceControllerTest, rightsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::optional<AuthUser> user;
        bool mayIssue;
        bool mayCancel;
    };
    // The cashier's expectations come from Permissions itself, so they follow that role's codes.
    // The last two rows show a user's own list overriding the role.
    const Case cases[] = {
        {"nobody signed in", std::nullopt, false, false},
        {"owner", userWith(UserRole::owner), true, true},
        {"cashier by role", userWith(UserRole::cashier),
         Permissions::codesForRole(UserRole::cashier).contains("sales:print"),
         Permissions::codesForRole(UserRole::cashier).contains("payments:reverse")},
        {"own list with printing only", userWith(UserRole::admin, {QStringLiteral("sales:print")}), true, false},
        {"own list with reversal only", userWith(UserRole::staff, {QStringLiteral("payments:reverse")}), false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useUser(c.user);
        // Emptied first, so that a request sent before the refusal would show up in calls().
        portal_.clearCalls();
        // Each case gets its own sale, because a sale with an invoice refuses another draft.
        const QString saleId = QStringLiteral("sale-rights-%1").arg(++number);
        std::optional<GibInvoiceRecord> record;
        try {
            record = runTask(controller().createAndSubmitDraft(draftFor(saleId), account()));
            EXPECT_TRUE(c.mayIssue);
        } catch (const StateError& refusal) {
            EXPECT_FALSE(c.mayIssue);
            EXPECT_TRUE(refusal.message().startsWith(QStringLiteral("Bu e-Arşiv işlemi için")))
                << refusal.message().toStdString();
            EXPECT_TRUE(portal_.calls().isEmpty());
        }
        // A user who may not issue has no invoice to cancel, so the case ends here.
        if (!record) continue;
        portal_.clearCalls();
        try {
            runTask(controller().cancelInvoice(*record->gibUuid, record->id, QStringLiteral("x"), saleId, account()));
            EXPECT_TRUE(c.mayCancel);
        } catch (const StateError& refusal) {
            EXPECT_FALSE(c.mayCancel);
            EXPECT_TRUE(portal_.calls().isEmpty());
            EXPECT_EQ(container().read(gibInvoiceServiceProvider)->getInvoiceForSale(saleId)->status,
                      GibInvoiceStatus::pendingSms);
        }
    }
}

TEST_P(GibInvoiceControllerTest, thePdfIsWrittenIntoTheExportFolderAndHandedToTheDesktop) {
    QList<QUrl> handed;
    // Takes the place of the desktop and reports success. It refers to the local list, so it must
    // not stay installed after the test; the empty function set at the end removes it.
    DocumentOpener::setOpenUrlForTesting([&handed](const QUrl& url) {
        handed.append(url);
        return true;
    });
    GibInvoiceRecord record =
        runTask(controller().createAndSubmitDraft(draftFor(QStringLiteral("sale-pdf")), account()));
    // The number becomes part of the file name, so its dots and slashes must go: "../GIB/2026" is
    // written as "GIB2026".
    record.invoiceNumber = QStringLiteral("../GIB/2026");
    const QString written = controller().openInvoicePdf(record);
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("gib_fatura_GIB2026.pdf"));
    // The user's own export folder, not one below the temporary folder.
    EXPECT_EQ(QFileInfo(written).absolutePath(), ExportFolder::defaultPath());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().toLocalFile(), written);
    EXPECT_EQ(GibInvoiceController::shareText(record),
              QStringLiteral("Nihai Tüketici - GİB e-Arşiv Fatura (120,00 TL)"));
    DocumentOpener::setOpenUrlForTesting({});
}

INSTANTIATE_TEST_SUITE_P(Engines, GibInvoiceControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// Credentials on a real preferences file and its secure storage, through the providers.
class GibCredentialsTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        rebuild();
    }
    // Acts like a program restart: a new container over the same preferences and the same key
    // file, which is needed to open a password sealed earlier.
    void rebuild() {
        container_.reset();
        container_ = makeContainer({secretKeySourceProvider.overrideWithValue(
            std::make_shared<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key"))))});
    }
    GibCredentialsNotifier& credentials() { return *container().read(gibCredentialsProvider.notifier); }
    QByteArray preferencesText() {
        QFile stored(file(QStringLiteral("shared_preferences.json")));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }
};

TEST_P(GibCredentialsTest, loadSaveAndNoPasswordInClear) {
    EXPECT_EQ(credentials().state(), GibCredentials());
    EXPECT_FALSE(credentials().state().isConfigured());

    // The password comes before the user code here, while GibCredentials lists the user code
    // first. Both are trimmed at the ends, as the expected value shows.
    credentials().save(true, QStringLiteral("  Gizli&Şifre-9 "), QStringLiteral(" 33333301 "), 10);
    const GibCredentials saved{QStringLiteral("33333301"), QStringLiteral("Gizli&Şifre-9"), true, 10};
    EXPECT_EQ(credentials().state(), saved);
    EXPECT_TRUE(saved.isConfigured());
    // The user code is expected in clear; finding it also proves that the file existed and was
    // searched for the password.
    EXPECT_FALSE(preferencesText().contains("Gizli"));
    EXPECT_TRUE(preferencesText().contains("33333301"));

    preferences_->reload();
    rebuild();
    EXPECT_EQ(credentials().state(), saved);

    // A blank password trims to nothing, and its entry is then removed rather than stored as a
    // sealed empty text.
    credentials().save(false, QStringLiteral("   "), QStringLiteral("33333301"), 20);
    EXPECT_EQ(credentials().state().password, QString());
    preferences_->reload();
    EXPECT_FALSE(preferences_->contains(QStringLiteral("sec_gib_portal_password")));
    rebuild();
    EXPECT_EQ(credentials().state().password, QString());
}

TEST_P(GibCredentialsTest, anOlderPlainPasswordIsSealedOnLoad) {
    // Written past save(), so a readable password lies where a sealed one belongs. Loading must
    // return it unchanged and replace it on disk.
    preferences_->setString(GibCredentials::kPasswordKey, QStringLiteral("eski-düz-şifre"));
    rebuild();
    EXPECT_EQ(credentials().state().password, QStringLiteral("eski-düz-şifre"));
    EXPECT_FALSE(preferencesText().contains("eski-d"));
}

TEST_P(GibCredentialsTest, theClientIsRebuiltOnlyForTheAccount) {
    credentials().save(true, QStringLiteral("p1"), QStringLiteral("u1"), 20);
    struct Case {
        const char* name;
        bool testMode;
        const char* password;
        const char* user;
        double rate;
        bool isRebuilt;
    };
    // The rows build on each other, since each is saved over the one before. The rate goes from 20
    // to 10 first, then nothing changes, then one account field changes per row.
    const Case cases[] = {
        {"the VAT rate", true, "p1", "u1", 10, false},  {"the same values again", true, "p1", "u1", 10, false},
        {"the password", true, "p2", "u1", 10, true},   {"the user code", true, "p2", "u2", 10, true},
        {"the test mode", false, "p2", "u2", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holding the old client keeps its address in use, so a rebuilt client cannot compare
        // equal by chance.
        const std::shared_ptr<GibEArsivClient> before = container().read(gibEArsivClientProvider);
        credentials().save(c.testMode, QString::fromUtf8(c.password), QString::fromUtf8(c.user), c.rate);
        const std::shared_ptr<GibEArsivClient> after = container().read(gibEArsivClientProvider);
        EXPECT_EQ(after != before, c.isRebuilt);
        EXPECT_EQ(after->isTestMode(), c.testMode);
    }
}

// One backend is enough, as these tests touch no sale or invoice.
INSTANTIATE_TEST_SUITE_P(Engines, GibCredentialsTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing

/*
 * Gives the e-archive screen tests a portal to talk to, a provider container wired to it and a
 * record of what the controllers call. SetUp() starts the portal, builds the container for an
 * admin and stores the shop's login through it; tests can swap the user or the login later. Two
 * traces can then be compared: `log_` holds the service calls that went through the logging
 * wrappers, and the portal's own list holds the commands that reached it.
 */
#pragma once

#include <QStringList>
#include <memory>

#include "domain/models/auth_user.h"
#include "infrastructure/network/gib_earsiv_client.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "providers/auth_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/gib_invoice_screen_providers.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {

inline AuthUser earsivUser(UserRole role, QStringList permissions = {}) {
    AuthUser user;
    user.id = QStringLiteral("user-1");
    user.name = QStringLiteral("Ayşe");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// The invoice screens over a real legacy or core file, the fake portal on 127.0.0.1 (test
// mode) and a signed-in user; the shop's account is stored unless a test removes it.
class EArsivScreenTest : public ListContainerTest {
protected:
    // The portal has to listen before useUser(), which hands its base URL to the client, and
    // storeAccount() writes through the container that useUser() has just built.
    void SetUp() override {
        ListContainerTest::SetUp();
        ASSERT_TRUE(portal_.listen());
        portal_.addAccount(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, true);
        useUser(earsivUser(UserRole::admin));
        storeAccount(FakeEArsivPortal::kTestPassword);
    }

    void useUser(std::optional<AuthUser> user) {
        // The old container goes before the new one is made, so anything read from container()
        // earlier has to be read again after a switch of user. An empty optional becomes a null
        // current user.
        container_.reset();
        auto client = std::make_shared<GibEArsivClient>(true, portal_.baseUrl(), std::chrono::seconds(10));
        std::shared_ptr<const AuthUser> current = user ? std::make_shared<const AuthUser>(*user) : nullptr;
        container_ = makeContainer(
            {gibEArsivClientProvider.overrideWithValue(client), currentUserProvider.overrideWithValue(current),
             secretKeySourceProvider.overrideWithValue(
                 std::make_shared<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key"))))});
    }
    void storeAccount(const QString& password, double vatRate = 20) {
        container().read(gibCredentialsProvider.notifier)->save(true, password, FakeEArsivPortal::kTestUser, vatRate);
    }

    // The controller's calls as the dialog makes them, each written to `log_` first.
    CreateGibInvoiceServices loggedServices() {
        CreateGibInvoiceServices real = createGibInvoiceServices(container(), QPointer<QObject>(&screen_));
        // Services not replaced below keep their real behaviour and leave no log entry. Each
        // forwarding wrapper holds its own copy of `real`, so it still works after this method
        // returns, but the log pointer ties it to the fixture's lifetime.
        CreateGibInvoiceServices logged = real;
        QStringList* log = &log_;
        logged.invoiceForSale = [log, real](const QString& saleId) {
            log->append(QStringLiteral("find"));
            return real.invoiceForSale(saleId);
        };
        logged.createAndSubmitDraft = [log, real](GibInvoiceDraft draft, GibPortalLogin login) {
            log->append(QStringLiteral("create"));
            return real.createAndSubmitDraft(std::move(draft), std::move(login));
        };
        logged.requestSmsCode = [log, real](GibPortalLogin login) {
            log->append(QStringLiteral("sms"));
            return real.requestSmsCode(std::move(login));
        };
        logged.verifySmsAndSign = [log, real](QString ettn, QString recordId, QString code, GibPortalLogin login) {
            // The entry is built before `code` is moved into the real call; code 482915 is logged
            // as "sign 482915".
            log->append(QStringLiteral("sign ") + code);
            return real.verifySmsAndSign(std::move(ettn), std::move(recordId), std::move(code), std::move(login));
        };
        logged.sendWhatsApp = [log, real](QString key, QString text, QString phone) {
            log->append(QStringLiteral("whatsapp ") + key);
            return real.sendWhatsApp(std::move(key), std::move(text), std::move(phone));
        };
        logged.promptMissingSettings = [log] { log->append(QStringLiteral("prompt")); };
        return logged;
    }

    // The portal commands received since the last call, the login left out.
    QStringList takePortalCommands() {
        QStringList commands;
        for (const EArsivPortalCall& call : portal_.calls()) {
            if (call.command != QLatin1String("login")) commands.append(call.command);
        }
        portal_.clearCalls();
        return commands;
    }
    // Empties the log in place, so wrappers that hold a pointer to it go on writing to the same
    // list.
    QStringList takeLog() { return std::exchange(log_, {}); }

    FakeEArsivPortal portal_;
    // Stands for the dialog whose notices the sender shows.
    QObject screen_;
    QStringList log_;
};

}  // namespace korvala::testing

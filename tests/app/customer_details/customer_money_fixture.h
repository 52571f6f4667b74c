/*
 * Lets tests drive the manual debt and instalment payment forms against the container's own
 * repositories. The service builders take the bundle the providers make and put the fixture's
 * manual clock into it, so time moves only when a test moves it. The read helpers query the
 * repositories on every call, so a test sees what is stored and not what a form still holds. The
 * static helpers work on the running application instead: they drain the notification host, search
 * the top-level widgets and walk the keyboard focus.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <memory>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QList>

#include "../collections/collections_fixture.h"
#include "domain/models/auth_user.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "domain/repositories/i_installment_repository.h"
#include "presentation/controllers/manual_debt_form.h"
#include "providers/customer_money_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {

// The collections fixture with the customer's money dialogs' services over it, their clock
// pinned to a weekday morning in Istanbul.
class CustomerMoneyTest : public CollectionsTest {
protected:
    static Timestamp morning() { return Timestamp::fromLocal(2026, 3, 16, 10, 30, 0); }

    ManualDebtServices debtServices() {
        // The bundle gets a raw pointer to clock_, so the services and the forms built from them
        // must not outlive the fixture object.
        ManualDebtServices services = manualDebtServices(container());
        services.clock = &clock_;
        return services;
    }
    InstallmentPaymentServices paymentServices() {
        InstallmentPaymentServices services = installmentPaymentServices(container());
        services.clock = &clock_;
        return services;
    }
    std::unique_ptr<ManualDebtForm> debtForm() {
        return std::make_unique<ManualDebtForm>(storedCustomer(), debtServices());
    }
    CustomerEntity storedCustomer(const QString& id = QString::fromLatin1(kCustomer)) {
        // value() is called unchecked: the customer has to be stored before this is used.
        return container().read(customerRepositoryProvider)->findById(id).value();
    }
    std::vector<CustomerInstallmentPlanEntity> plans(const QString& id = QString::fromLatin1(kCustomer)) {
        return container().read(installmentRepositoryProvider)->getPlansForCustomer(id);
    }
    std::vector<CustomerInstallmentEntity> planRows(const QString& planId) {
        return container().read(installmentRepositoryProvider)->getInstallmentsForPlan(planId);
    }
    std::vector<MoneyCents> storedShares(const QString& planId) {
        std::vector<MoneyCents> shares;
        // Rows carry lira as floating point; in kuruş the shares compare exactly, 333 lira being
        // 33300.
        for (const CustomerInstallmentEntity& row : planRows(planId)) shares.push_back(MoneyCents::fromLira(row.amount));
        return shares;
    }

    // A signed-in user with the collection right or without it.
    static ProviderOverride user(bool mayCollect) {
        AuthUser user;
        user.id = QStringLiteral("u-kasa");
        user.name = QStringLiteral("Kasa Ayşe");
        user.role = UserRole::staff;
        // Both users are staff and differ in this one permission alone.
        user.permissions = mayCollect ? QStringList{QStringLiteral("payments:record")}
                                      : QStringList{QStringLiteral("products:view")};
        return currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user));
    }

    // Every notice put up since the last call, with its colour; the queue is left empty.
    static QList<std::pair<QString, QColor>> takeNotices() {
        QList<std::pair<QString, QColor>> shown;
        AppNotificationHost& host = AppNotificationHost::instance();
        host.mount();
        // dismiss() brings the next queued notice into current, so the state is read afresh on
        // each turn until nothing is left.
        while (host.state().current) {
            // A notice without a colour of its own is recorded with an invalid QColor.
            shown.append({host.state().current->text, host.state().current->backgroundColor.value_or(QColor())});
            host.dismiss();
        }
        host.unmount();
        return shown;
    }
    // Drains the host through takeNotices(), so a test that wants texts and colours has to call
    // that one instead, once.
    static QStringList noticeTexts() {
        QStringList texts;
        for (const auto& [text, color] : takeNotices()) texts.append(text);
        return texts;
    }
    // The visible top-level dialog of this name, after the events so far.
    template <class Dialog = QDialog>
    static Dialog* shownDialog(const QString& name) {
        // Looks first and runs events after, up to fifty times. There is no sleep between rounds,
        // so a dialog that opens only after a longer delay gives nullptr.
        for (int round = 0; round < 50; ++round) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<Dialog*>(widget);
                if (dialog && dialog->objectName() == name && dialog->isVisible()) return dialog;
            }
            QCoreApplication::processEvents();
        }
        return nullptr;
    }
    // Tab until `target` has the focus; false when it never gets it.
    static bool tabTo(QWidget* target, int limit = 30) {
        for (int step = 0; step < limit; ++step) {
            // Focus inside a child counts too, as for a composite field whose inner editor takes
            // the keys.
            if (QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget())) return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Catches the focus that the loop's last Tab has moved.
        return QApplication::focusWidget() == target;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts again at
    // morning().
    ManualClock clock_{morning()};
};

}  // namespace korvala::testing

#pragma once

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

#include "app/frame/frame_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/repositories/i_customer_repository.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/backup_service.h"
#include "platform/known_folders.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/backup_controller.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/sync_providers.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// A shop on a real legacy or core file whose backups go to a temporary Documents folder, with a
// signed-in user kept by the real session service, and the names a restore reloads, in order.
class BackupsTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
        if (isCore()) CoreAppDatabase::setCoreDatabasePathOverride(file(QStringLiteral("core.db")));
        container_ = makeContainer(extraOverrides());
        container().read(authServiceProvider)->setCurrentUser(frameUser(UserRole::admin));
    }
    void TearDown() override {
        container_.reset();
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        KnownFolders::overrideRootForTesting(QString());
        ListContainerTest::TearDown();
    }

    // No scheduler: its passes would outlive the test's files. The hold has a test of its own.
    virtual std::vector<ProviderOverride> extraOverrides() {
        std::vector<ProviderOverride> overrides;
        overrides.push_back(syncProvider.overrideWith([](Ref&) { return std::shared_ptr<SyncNotifier>(); }));
        return overrides;
    }

    std::shared_ptr<BackupController> controller() {
        if (!controller_) {
            controller_ = std::make_shared<BackupController>(
                container(), BackupController::Hooks{[this](const QString& name) {
                                                         reloaded_.push_back(name);
                                                         container().invalidateByName(name);
                                                     },
                                                     [this](const QString& name) {
                                                         reloaded_.push_back(name + QStringLiteral("(*)"));
                                                         container().invalidateFamilyByName(name);
                                                     }});
        }
        return controller_;
    }

    // Rethrows the task's failure (QCoro's own wait would never return from one).
    template <class T>
    static T await(QCoro::Task<T> task) {
        return runTask(std::move(task));
    }

    QString backupFolder() { return container().read(backupServiceProvider)->backupFolder(); }

    void addCustomer(const QString& id, const QString& name) { container().read(customerRepositoryProvider)->create(customer(id, name)); }
    // The customers a screen would list now, read through the providers.
    QStringList shownCustomers() {
        QStringList names;
        for (const CustomerEntity& entity : *container().read(allCustomersProvider)) {
            if (entity.id.startsWith(QStringLiteral("c-"))) names << entity.name;
        }
        names.sort();
        return names;
    }

    std::shared_ptr<BackupController> controller_;
    std::vector<QString> reloaded_;
};

}  // namespace korvala::testing

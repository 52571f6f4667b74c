#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "app/frame/frame_fixture.h"
#include "domain/models/audit_event.h"
#include "domain/repositories/i_audit_repository.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/controllers/recovery_controller.h"
#include "providers/audit_backup_repository_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {

// A shop on a real legacy or core file with a signed-in user the test sets, and the names of
// the providers the recovery centre reloads, in order.
class AdminCentresTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        container_ = makeContainer({signedInUserFromTestState()});
        signIn(frameUser(UserRole::admin));
    }

    void signIn(std::optional<AuthUser> user) { container().read(frameTestUserProvider.notifier)->setState(std::move(user)); }

    RecoveryController recovery() {
        return RecoveryController(container(), {[this](const QString& name) {
                                      reloaded_.push_back(name);
                                      container().invalidateByName(name);
                                  }});
    }

    // The chain as stored, oldest first.
    std::vector<AuditEvent> trail() {
        std::vector<AuditEvent> events = container().read(auditRepositoryProvider)->getEvents(std::nullopt, std::nullopt, std::nullopt);
        std::reverse(events.begin(), events.end());
        return events;
    }

    // Rows of the engine's outbox for one record.
    int queued(const QString& entityId, const QString& operation) {
        if (isCore()) {
            return static_cast<int>(core_->targetDb()
                                        ->queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE entity_id = ? AND "
                                                                    "UPPER(operation) = ?"),
                                                     {entityId, operation})
                                        .value_or(0));
        }
        return static_cast<int>(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4 WHERE entity_id = ? "
                                                               "AND UPPER(operation) = ?"),
                                                {entityId, operation})
                                    .value_or(0));
    }

    // Runs a statement on the file of the engine in use.
    void sql(const QString& statement, const std::vector<SqliteValue>& arguments = {}) {
        if (isCore()) {
            core_->targetDb()->execute(statement, arguments);
        } else {
            db().execute(statement, arguments);
        }
    }
    std::int64_t count(const QString& statement, const std::vector<SqliteValue>& arguments = {}) {
        return (isCore() ? *core_->targetDb() : db()).queryInt64(statement, arguments).value_or(-1);
    }

    // Marks a record deleted at a given hour of 1 March 2026, as each engine stores it.
    void deletedAt(const QString& table, const QString& id, int hour) {
        const Timestamp time = Timestamp::fromLocal(2026, 3, 1, hour);
        if (isCore()) {
            sql(QStringLiteral("UPDATE %1 SET is_deleted = 1, updated_at = ? WHERE id = ?").arg(table),
                {time.epochMilliseconds(), id});
        } else {
            sql(QStringLiteral("UPDATE %1 SET is_deleted = 1, deleted_at = ? WHERE id = ?").arg(table), {time.toLocalIso(), id});
        }
    }

    std::vector<QString> reloaded_;
};

}  // namespace korvala::testing

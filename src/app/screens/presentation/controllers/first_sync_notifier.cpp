/*
 * Runs the bootstrap sync of a shop and publishes its progress, outcome and error as state; it
 * also computes the shape of the success check and the summary rows. startSync claims the run by
 * setting isRunning, hands the onboarding controller a progress callback and clears the flag on
 * success or on a std::exception. A failure goes to the audit hook first and then into errorText.
 * State changes pass through update, which edits a copy and gives it to setState. The geometry and
 * summary functions work from their arguments alone.
 */
#include "presentation/controllers/first_sync_notifier.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "domain/exceptions/cloud_error.h"
#include "infrastructure/services/audit_service.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/controllers/onboarding_controller.h"
#include "providers/onboarding_providers.h"

namespace korvala {

std::shared_ptr<FirstSyncNotifier> FirstSyncNotifier::create(ProviderContainer& container) {
    Hooks hooks;
    hooks.controller = container.read(onboardingControllerProvider);
    // The audit hook keeps the container's address, not a share in it, so the container must
    // outlive every call of the hook.
    ProviderContainer* const owner = &container;
    hooks.audit = [owner](const QString& entityType, const QString& eventType, const AuditEventDetails& details) {
        AuditEntry entry;
        entry.eventType = eventType;
        entry.entityType = entityType;
        entry.entityId = details.entityId.value_or(QString());
        entry.newValue = details.newValue.value_or(QString());
        entry.notes = details.notes.value_or(QString());
        entry.oldValue = details.oldValue;
        // The audit controller is read again for each event, not once when the notifier is made.
        owner->read(auditControllerProvider)->logEvent(entry);
    };
    // The notifier must be owned by a shared_ptr, because startSync calls shared_from_this, which
    // throws std::bad_weak_ptr without such an owner.
    return std::make_shared<FirstSyncNotifier>(std::move(hooks));
}

void FirstSyncNotifier::update(const std::function<void(FirstSyncState&)>& change) {
    FirstSyncState next = state();
    change(next);
    setState(std::move(next));
}

QString FirstSyncNotifier::shownError(const QString& failureText) {
    QString text = failureText;
    text.remove(QStringLiteral("Exception:"));
    return text.trimmed();
}

QString FirstSyncNotifier::auditNotes(const QString& failureText, const QString& stack) {
    return QStringLiteral("Bootstrap senkronizasyonu başarısız: ") + failureText + QLatin1Char('\n') + stack.left(500);
}

QString FirstSyncNotifier::stackOf(const std::exception& error) {
    // typeid on a reference to a polymorphic type names the dynamic type, so a derived exception
    // caught as std::exception still gives its own name.
    const char* const raw = typeid(error).name();
    int status = 0;
    char* const readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : raw);
    // __cxa_demangle allocates the text with malloc, so it is released with free once the QString
    // has copied it; on failure the pointer is null, which free accepts.
    std::free(readable);
    return name;
}

// Stores the failure text uncut in newValue, with any "Exception:" still in it; only the screen
// gets the shortened form.
void FirstSyncNotifier::recordFailure(const QString& text, const QString& stack) {
    try {
        AuditEventDetails details;
        details.entityId = QStringLiteral("bootstrap");
        details.newValue = text;
        details.notes = auditNotes(text, stack);
        hooks_.audit(QStringLiteral("system"), QStringLiteral("bootstrap_sync_failed"), details);
    } catch (const std::exception& error) {
        // The error on screen matters more than its record.
        qDebug().noquote() << "[BootstrapLoadingView] audit event not written:" << QString::fromUtf8(error.what());
    }
}

QCoro::Task<bool> FirstSyncNotifier::startSync() {
    // A second call during a run changes nothing, so a double tap cannot start two syncs.
    if (state().isRunning) co_return false;
    // Held in the coroutine frame, this pointer keeps the members valid across the await even if
    // the last outside owner lets go.
    const std::shared_ptr<FirstSyncNotifier> self = shared_from_this();
    update([](FirstSyncState& next) {
        next.isRunning = true;
        next.errorText.reset();
    });
    // The callback holds only a weak pointer: if it is kept after the run, it does not prolong the
    // notifier's life, and late reports do nothing once the notifier is gone.
    const std::weak_ptr<FirstSyncNotifier> weak = self;
    std::function<void(double, const QString&)> progress = [weak](double percent, const QString& status) {
        if (const auto notifier = weak.lock()) {
            notifier->update([&](FirstSyncState& next) {
                next.progress = percent;
                next.status = status;
            });
        }
    };
    try {
        QCoro::Task<> sync = hooks_.controller->performBootstrapSync(std::move(progress));
        co_await std::move(sync);
    } catch (const std::exception& error) {
        const QString text = CloudError::textOf(error);
        recordFailure(text, stackOf(error));
        // The flag and the error change in one step, so no state shows the run ended without its
        // error.
        update([&](FirstSyncState& next) {
            next.isRunning = false;
            next.errorText = shownError(text);
        });
        co_return false;
    }
    update([](FirstSyncState& next) {
        next.isRunning = false;
        next.progress = 100;
    });
    co_return true;
}

// The circle grows with t throughout, while the stroke is drawn from t = 0.4 on, half of its time
// on each leg. On a 100 x 100 square, A is (22, 52), B is (42, 68) and C is (76, 32).
CheckMarkGeometry checkMarkGeometry(double t, double w, double h) {
    CheckMarkGeometry geometry;
    geometry.centre = QPointF(w / 2, h / 2);
    geometry.circleRadius = w / 2 * t;
    if (t < 0.4) return geometry;
    geometry.lineWidth = 0.08 * w;
    // Rescales 0.4-1 to 0-1; at t = 0.55, s is 0.25, halfway along the first leg, so the stroke
    // ends near (32, 60).
    const double s = std::clamp((t - 0.4) / 0.6, 0.0, 1.0);
    const QPointF a(0.22 * w, 0.52 * h);
    const QPointF b(0.42 * w, 0.68 * h);
    const QPointF c(0.76 * w, 0.32 * h);
    if (s < 0.5) {
        geometry.stroke = {a, a + (b - a) * (s / 0.5)};
    } else {
        // At t = 0.85, s is 0.75, halfway along the second leg, so the stroke runs through B and
        // ends near (59, 50).
        geometry.stroke = {a, b, b + (c - b) * ((s - 0.5) / 0.5)};
    }
    return geometry;
}

std::vector<SuccessSummaryRow> successSummaryRows(const OnboardingState& record, const QString& version) {
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; };
    const QString mode = record.initialData().mode == SetupMode::demo ? QStringLiteral("Demo") : QStringLiteral("Standart");
    return {
        {QStringLiteral("shop"), QStringLiteral("İşletme"), orDash(record.business().businessName), false},
        {QStringLiteral("category"), QStringLiteral("Tür"), orDash(record.business().businessType), false},
        {QStringLiteral("inventory"), QStringLiteral("Katalog"), QStringLiteral("Hazır katalog"), true},
        {QStringLiteral("rocket"), QStringLiteral("Kurulum"), mode, true},
        {QStringLiteral("storage"), QStringLiteral("Veritabanı"), QStringLiteral("Hazır"), true},
        {QStringLiteral("backup"), QStringLiteral("Yedekleme"), QStringLiteral("Hazır"), true},
        {QStringLiteral("manage-accounts"), QStringLiteral("Admin"), orDash(record.admin().adminFullName), true},
        {QStringLiteral("devices"), QStringLiteral("Cihaz"), QStringLiteral("Aktif"), true},
        {QStringLiteral("info"), QStringLiteral("Sürüm"), orDash(version), false},
    };
}

}  // namespace korvala

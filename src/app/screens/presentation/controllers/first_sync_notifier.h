#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

namespace korvala {

class OnboardingController;
class ProviderContainer;
struct AuditEventDetails;

struct FirstSyncState {
    double progress = 0;  // percent
    QString status = QStringLiteral("Başlatılıyor...");
    std::optional<QString> errorText;
    bool isRunning = false;
    bool operator==(const FirstSyncState&) const = default;
};

// The first full sync of a new shop: one run at a time, a retry after a failure, the failure
// written to the audit chain (best effort). The run keeps the notifier alive itself.
class FirstSyncNotifier final : public StateNotifier<FirstSyncState>, public std::enable_shared_from_this<FirstSyncNotifier> {
public:
    struct Hooks {
        std::shared_ptr<OnboardingController> controller;
        // Writes one audit event of entity type "system"; may throw.
        std::function<void(const QString& entityType, const QString& eventType, const AuditEventDetails& details)> audit;
    };

    explicit FirstSyncNotifier(Hooks hooks) : StateNotifier(FirstSyncState{}), hooks_(std::move(hooks)) {}
    static std::shared_ptr<FirstSyncNotifier> create(ProviderContainer& container);

    // True when the sync succeeded; false after a failure or when a run was already going.
    QCoro::Task<bool> startSync();

    // The shown error: every "Exception:" removed, then trimmed.
    static QString shownError(const QString& failureText);
    // "Bootstrap senkronizasyonu başarısız: " + text + "\n" + the first 500 characters of stack.
    static QString auditNotes(const QString& failureText, const QString& stack);
    // What stands for a stack trace: the exception's own type, as C++ keeps no trace.
    static QString stackOf(const std::exception& error);

private:
    void update(const std::function<void(FirstSyncState&)>& change);
    void recordFailure(const QString& text, const QString& stack);

    const Hooks hooks_;
};

// The drawing of the success check at progress t (0-1) on a w x h square.
struct CheckMarkGeometry {
    QPointF centre;
    double circleRadius = 0;
    double lineWidth = 0;
    // The white stroke as a polyline: none below 0.4, then A and the moving end, then A, B
    // and the end on B-C.
    std::vector<QPointF> stroke;
    bool operator==(const CheckMarkGeometry&) const = default;
};
CheckMarkGeometry checkMarkGeometry(double t, double w, double h);

struct SuccessSummaryRow {
    QString icon;
    QString label;
    QString value;
    bool isChip = false;
    bool operator==(const SuccessSummaryRow&) const = default;
};
// The nine rows of "Sistem Durumu"; empty texts show "—".
std::vector<SuccessSummaryRow> successSummaryRows(const OnboardingState& record, const QString& version);

}  // namespace korvala

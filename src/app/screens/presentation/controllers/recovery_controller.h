#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/json.h"
#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;

// One tab of the bin: the kind's id and its label.
struct RecoveryKind {
    QString id;
    QString label;
};
// "product", "customer", "sale", "order", in tab order.
const std::vector<RecoveryKind>& recoveryKinds();

// What a card shows of a deleted row.
struct RecoveryRowText {
    QString name;
    QString subtitle;
    // "dd.MM.yy HH:mm" of `deleted_at` in local time; empty when it does not parse.
    QString deletedAt;
};
// Missing texts read "-", missing amounts 0.00; an unknown kind reads "Varlık". Pure.
RecoveryRowText recoveryRowText(const QString& kind, const Json& row);

// Brings deleted records back or removes them for good, on the engine that serves the shop.
// After each change: one audit event in the name of the signed-in user, the screens that show
// the kind reloaded by provider name, the home figures, and one sync request. Main thread.
class RecoveryController {
public:
    struct Hooks {
        // Reloads one provider by name; unset asks the container.
        std::function<void(const QString& name)> invalidate;
    };

    explicit RecoveryController(ProviderContainer& container, Hooks hooks = {});

    std::vector<Json> getDeletedItems(const QString& kind);
    // False where the engine never keeps deleted records of the kind.
    bool keepsDeleted(const QString& kind);
    // A failure of the change itself reaches the caller, with no audit event and no refresh;
    // a failed audit event changes nothing.
    void restoreItem(const QString& recordId, const QString& recordName, const QString& kind);
    void purgeItem(const QString& recordId, const QString& recordName, const QString& kind);
    // Forgets the pull cursors and downloads everything again; the scheduler's refusal (the
    // cut-over's maintenance lock) reaches the caller.
    QCoro::Task<> forceFullSync();

    // The providers reloaded after a change of `kind`, "dashboardProvider" last.
    static QStringList refreshedProviders(const QString& kind);

private:
    void afterChange(const QString& action, const QString& recordId, const QString& recordName, const QString& kind);

    ProviderContainer& container_;
    const Hooks hooks_;
};

namespace recovery_controller_detail {
std::shared_ptr<RecoveryController> create(Ref& ref);
}  // namespace recovery_controller_detail

inline const Provider<RecoveryController> recoveryControllerProvider{QStringLiteral("recoveryControllerProvider"),
                                                                     recovery_controller_detail::create};

}  // namespace korvala

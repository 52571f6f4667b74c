#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/audit_event.h"
#include "platform/timestamp.h"

class QObject;

namespace korvala {

class AuditController;

// The type filter, "Tümü" first (17 entries).
const QStringList& auditTypeFilters();
QString auditAllTypes();

// Tint of an event type: the first of create, delete, price, change, restore that the type
// contains, else amber. Pure.
QRgb auditEventColour(const QString& eventType);

// A card of the list. Pure.
struct AuditEventCard {
    QString type;      // upper case
    QString time;      // "dd.MM.yyyy HH:mm:ss", local
    QString headline;  // the notes, or the entity type and " mutation"
    QString user;      // the name, or "System"
    QString device;    // the id's first 8 characters, or "unknown"
};
AuditEventCard auditEventCard(const AuditEvent& event);

// Label and value pairs of the detail dialog, in its order; missing values read "-". Pure.
std::vector<std::pair<QString, QString>> auditDetailRows(const AuditEvent& event);

// A picked range of local calendar days, both included.
struct AuditDayRange {
    QDate start;
    QDate end;
    bool operator==(const AuditDayRange&) const = default;
};
// "dd.MM.yy - dd.MM.yy", or "Tarih Aralığı Seçin" without a range.
QString auditRangeText(const std::optional<AuditDayRange>& range);
// The start day's local midnight and the last millisecond before the day after the end day,
// both as absolute times: the stored stamps are UTC.
std::pair<Timestamp, Timestamp> auditRangeBounds(const AuditDayRange& range);

enum class AuditIntegrity { pending, verified, broken };

// The audit centre's state and loading, without widgets. A load shows the list as soon as it
// is read and the chain's answer when the worker brings it; a failed step keeps what was
// shown. A newer load wins over an older one still under way. Main thread.
class AuditCenterModel {
public:
    struct State {
        QString searchText;
        QString type = auditAllTypes();
        std::optional<AuditDayRange> range;
        std::vector<AuditEvent> events;
        AuditIntegrity integrity = AuditIntegrity::pending;
        bool isBusy = false;
        bool hasLoaded = false;
    };

    explicit AuditCenterModel(std::shared_ptr<AuditController> controller);
    ~AuditCenterModel();

    const State& state() const { return state_; }
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
    bool hasActiveFilter() const;

    // Each change of a filter is followed by load().
    void setSearchText(const QString& text) { state_.searchText = text; }
    void setType(const QString& type) { state_.type = type; }
    void setRange(const std::optional<AuditDayRange>& range) { state_.range = range; }
    void clearFilters();

    QCoro::Task<> load();

private:
    QCoro::Task<std::vector<AuditEvent>> readEvents();
    void changed();

    const std::shared_ptr<AuditController> controller_;
    // Ends the await of a check still under way when the model goes.
    std::unique_ptr<QObject> context_;
    std::function<void()> listener_;
    State state_;
    int generation_ = 0;
};

}  // namespace korvala

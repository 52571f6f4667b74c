/*
 * Turns audit events into display texts and colours, and loads the audit list together with the
 * verdict on its hash chain. A filter change only alters the state; the following load() reads
 * with it and reports through the listener. Each load takes a number from a shared counter and
 * gives up after an await once a newer one has started. Awaits are tied to a context object owned
 * by the model, so they end with it.
 */
#include "presentation/controllers/audit_center_model.h"

#include <QDateTime>
#include <QDebug>
#include <QObject>

#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/audit_controller.h"

namespace korvala {

namespace {

QString orDash(const std::optional<QString>& text) { return text && !text->isEmpty() ? *text : QStringLiteral("-"); }

// fromMSecsSinceEpoch yields a local date and time, so the stored UTC stamp appears in the
// machine's time zone.
QString localTime(const Timestamp& time, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toString(format);
}

}  // namespace

QString auditAllTypes() { return QStringLiteral("Tümü"); }

// Built once and returned by reference. The first entry is no event type but the marker for "no
// filter", which readEvents() and hasActiveFilter() recognise by comparing the text.
const QStringList& auditTypeFilters() {
    static const QStringList types{
        auditAllTypes(),           QStringLiteral("product_created"),  QStringLiteral("price_changed"),
        QStringLiteral("product_updated"),  QStringLiteral("product_deleted"),  QStringLiteral("customer_created"),
        QStringLiteral("customer_updated"), QStringLiteral("customer_deleted"), QStringLiteral("payment_recorded"),
        QStringLiteral("sale_created"),     QStringLiteral("items_returned"),   QStringLiteral("order_created"),
        QStringLiteral("order_updated"),    QStringLiteral("order_deleted"),    QStringLiteral("order_status_updated"),
        QStringLiteral("system_backup"),    QStringLiteral("system_restore"),
    };
    return types;
}

// The order of the checks decides when several words match. "price_changed" gets orange and
// "system_restore" light blue, while "customer_updated" and "system_backup" match none and fall
// through to amber.
QRgb auditEventColour(const QString& eventType) {
    if (eventType.contains(QLatin1String("create"))) return qRgb(0x4C, 0xAF, 0x50);
    if (eventType.contains(QLatin1String("delete"))) return qRgb(0xF4, 0x43, 0x36);
    if (eventType.contains(QLatin1String("price")) || eventType.contains(QLatin1String("change"))) {
        return qRgb(0xFF, 0x98, 0x00);
    }
    if (eventType.contains(QLatin1String("restore"))) return qRgb(0x03, 0xA9, 0xF4);
    return qRgb(0xFF, 0xC1, 0x07);
}

// Empty texts count as missing here, just like absent ones, so a card does not show a blank line.
AuditEventCard auditEventCard(const AuditEvent& event) {
    AuditEventCard card;
    card.type = event.eventType.toUpper();
    card.time = localTime(event.timestamp, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    card.headline = event.notes && !event.notes->isEmpty() ? *event.notes : event.entityType + QStringLiteral(" mutation");
    card.user = event.userName && !event.userName->isEmpty() ? *event.userName : QStringLiteral("System");
    card.device = event.deviceId && !event.deviceId->isEmpty() ? event.deviceId->left(8) : QStringLiteral("unknown");
    return card;
}

std::vector<std::pair<QString, QString>> auditDetailRows(const AuditEvent& event) {
    const QString user = (event.userName && !event.userName->isEmpty() ? *event.userName : QStringLiteral("System")) +
                         QStringLiteral(" (") + orDash(event.userId) + QLatin1Char(')');
    return {
        {QStringLiteral("İşlem ID"), event.id},
        {QStringLiteral("İşlem Zamanı"), localTime(event.timestamp, QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
        {QStringLiteral("Kullanıcı"), user},
        {QStringLiteral("Varlık Tipi"), event.entityType},
        {QStringLiteral("Varlık ID"), orDash(event.entityId)},
        {QStringLiteral("Cihaz UUID"), orDash(event.deviceId)},
        {QStringLiteral("Önceki Kayıt Özeti"), orDash(event.previousHash)},
        {QStringLiteral("Kayıt Kanıtı (SHA-256)"), orDash(event.recordHash)},
        {QStringLiteral("Açıklama/Not"), orDash(event.notes)},
    };
}

QString auditRangeText(const std::optional<AuditDayRange>& range) {
    if (!range) return QStringLiteral("Tarih Aralığı Seçin");
    const QString format = QStringLiteral("dd.MM.yy");
    return range->start.toString(format) + QStringLiteral(" - ") + range->end.toString(format);
}

std::pair<Timestamp, Timestamp> auditRangeBounds(const AuditDayRange& range) {
    const QDate after = range.end.addDays(1);
    const Timestamp start = Timestamp::fromLocal(range.start.year(), range.start.month(), range.start.day());
    const Timestamp next = Timestamp::fromLocal(after.year(), after.month(), after.day());
    return {start, next.plusMilliseconds(-1)};
}

AuditCenterModel::AuditCenterModel(std::shared_ptr<AuditController> controller)
    : controller_(std::move(controller)), context_(std::make_unique<QObject>()) {}

AuditCenterModel::~AuditCenterModel() = default;

bool AuditCenterModel::hasActiveFilter() const {
    return state_.range.has_value() || state_.type != auditAllTypes() || !state_.searchText.isEmpty();
}

// Neither notifies the listener nor reads anything; the shown events stay until load() replaces
// them.
void AuditCenterModel::clearFilters() {
    state_.searchText.clear();
    state_.type = auditAllTypes();
    state_.range.reset();
}

void AuditCenterModel::changed() {
    if (listener_) listener_();
}

// Type and bounds are copied into locals before the first await, so a filter changed meanwhile
// does not affect a read already under way.
QCoro::Task<std::vector<AuditEvent>> AuditCenterModel::readEvents() {
    const std::optional<QString> type =
        state_.type == auditAllTypes() ? std::nullopt : std::optional<QString>(state_.type);
    std::optional<std::pair<Timestamp, Timestamp>> bounds;
    if (state_.range) bounds = auditRangeBounds(*state_.range);
    // The plain read takes type and range as arguments. The search takes only the text, so the
    // other two filters are applied to its result below.
    if (state_.searchText.isEmpty()) {
        QCoro::Task<std::vector<AuditEvent>> reading = controller_->getEventsOffThread(
            type, bounds ? std::optional(bounds->first) : std::nullopt, bounds ? std::optional(bounds->second) : std::nullopt);
        co_return co_await std::move(reading);
    }
    QCoro::Task<std::vector<AuditEvent>> searching = controller_->searchOffThread(state_.searchText);
    std::vector<AuditEvent> found = co_await std::move(searching);
    // Returns true for events to drop. Both bounds are inclusive: a stamp equal to either one
    // stays.
    std::erase_if(found, [&](const AuditEvent& event) {
        if (type && event.eventType != *type) return true;
        if (!bounds) return false;
        // Stamps are stored to the millisecond, as the bounds are.
        const Timestamp time = Timestamp::fromMilliseconds(event.timestamp.epochMilliseconds());
        return time < bounds->first || time > bounds->second;
    });
    co_return found;
}

// Both reads run off the UI thread; a load overtaken by a newer one leaves the screen to it. The
// list is shown first, the chain's verdict after it.
QCoro::Task<> AuditCenterModel::load() {
    // If a second load starts while the first waits, generation_ is 2 and the first still holds 1,
    // so it stops at its next comparison without touching the state.
    const int generation = ++generation_;
    state_.isBusy = true;
    changed();
    const auto startCheck = [this] { return GuardedTaskRunner::guarded(context_.get(), controller_->verifyIntegrityOffThread()); };
    // The first load checks the chain beside the list; a later one (a filter, a refresh) reads the
    // list asked for first, so the check does not slow it down.
    std::optional<QCoro::Task<bool>> checking;
    if (!state_.hasLoaded) checking.emplace(startCheck());
    try {
        QCoro::Task<std::vector<AuditEvent>> reading = GuardedTaskRunner::guarded(context_.get(), readEvents());
        std::vector<AuditEvent> events = co_await std::move(reading);
        // The overtaken load returns without clearing isBusy, since the newer one is still reading
        // and clears it itself.
        if (generation != generation_) co_return;
        state_.events = std::move(events);
        state_.hasLoaded = true;
    } catch (const StateError& error) {
        // The model is gone: nothing of it may be touched.
        if (error.errorCode() == AppErrorCode::cancelled) co_return;
        qDebug().noquote() << "[AuditCenter] events not read:" << error.message();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AuditCenter] events not read:" << QString::fromUtf8(error.what());
    }
    // Also reached after a failed read. The old events stay, the busy mark goes, and the chain is
    // still checked.
    if (generation != generation_) co_return;
    state_.isBusy = false;
    changed();
    if (!checking) checking.emplace(startCheck());
    bool isIntact = false;
    try {
        isIntact = co_await std::move(*checking);
    } catch (const StateError& error) {
        if (error.errorCode() == AppErrorCode::cancelled) co_return;
        qDebug().noquote() << "[AuditCenter] chain not checked:" << error.message();
        // A check that could not run is not a broken chain, so the previous verdict stays.
        co_return;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AuditCenter] chain not checked:" << QString::fromUtf8(error.what());
        co_return;
    }
    if (generation != generation_) co_return;
    state_.integrity = isIntact ? AuditIntegrity::verified : AuditIntegrity::broken;
    changed();
}

}  // namespace korvala

/*
 * Each drawer write runs the same path: amounts are held against the ceiling, the timestamp
 * becomes a calendar day, writableRepository re-checks permission, database and day lock, and the
 * repository it returns takes the write. afterWrite comes last, so a throw at an earlier step
 * skips it. The ports are called afresh for each write and nothing is cached between writes, so a
 * changed user or database counts at once.
 */
#include "presentation/controllers/end_of_day_controller.h"

#include "domain/models/auth_user.h"
#include "domain/models/permission.h"
#include "domain/utils/amount_ceiling.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "platform/errors.h"
#include "presentation/widgets/rbac_guard.h"

namespace korvala {

EndOfDayActions::EndOfDayActions(EndOfDayActionsServices services) : services_(std::move(services)) {}

// The day is the timestamp's local date, read back from its yyyy-MM-dd text; text that does not
// parse gives an invalid QDate.
QDate EndOfDayActions::dayOf(Timestamp day) { return QDate::fromString(day.toLocalDate(), QStringLiteral("yyyy-MM-dd")); }

// Without an open repository the day reads as unlocked; the writes still refuse then, because
// writableRepository throws on a missing repository.
bool EndOfDayActions::isDayLocked(QDate day) const {
    const std::shared_ptr<EndOfDayRepository> repository = services_.repository ? services_.repository() : nullptr;
    if (!repository) return false;
    const std::optional<SavedCashCount> saved = repository->fetchSavedCashCount(dayKeyOf(day));
    // A row alone is not enough: one that holds only opening cash has no counted value and leaves
    // the day open.
    return saved && saved->counted.has_value();
}

std::shared_ptr<EndOfDayRepository> EndOfDayActions::writableRepository(QDate day, const QString& label,
                                                                        bool isUnlocked) const {
    // The screen's guard may be stale (another user signed in meanwhile): ask again.
    const std::shared_ptr<const AuthUser> user = services_.currentUser ? services_.currentUser() : nullptr;
    // Permission is asked before the repository is fetched, so a refused user gets the access
    // message even with no database open. An absent user goes in as a null pointer.
    if (!isPermissionGranted(user.get(), Permission::paymentsRecord)) throw StateError(accessDeniedText(label));
    std::shared_ptr<EndOfDayRepository> repository = services_.repository ? services_.repository() : nullptr;
    if (!repository) throw StateError(noRepositoryMessage);
    // Read from the file, not from a report on screen that a pulled count may have overtaken.
    if (!isUnlocked) {
        const std::optional<SavedCashCount> saved = repository->fetchSavedCashCount(dayKeyOf(day));
        if (saved && saved->counted) throw StateError(lockedDayMessage);
    }
    return repository;
}

namespace {

// amountCeilingError gives a text only for a refused amount; that text becomes the message of the
// thrown error, with `what` naming the field.
void refuseAboveCeiling(MoneyCents amount, const QString& what) {
    if (const std::optional<QString> error = amountCeilingError(amount, what)) {
        throw ArgumentError(AppErrorCode::refusedByRule, QStringLiteral("amount_above_ceiling"), *error);
    }
}

}  // namespace

void EndOfDayActions::saveCount(std::optional<MoneyCents> counted, Timestamp day, MoneyCents expected,
                                MoneyCents opening, bool isUnlocked) {
    // An absent count has nothing to check, but the opening cash is checked on both paths. Both
    // checks come before the repository is touched, so a refused opening cannot leave the count
    // stored alone.
    if (counted) refuseAboveCeiling(*counted, QStringLiteral("Sayılan tutar"));
    refuseAboveCeiling(opening, QStringLiteral("Açılış kasası"));
    const QDate date = dayOf(day);
    writableRepository(date, countLabel, isUnlocked)->saveCashCount(counted, dayKeyOf(date), expected, opening);
    if (services_.afterWrite) services_.afterWrite(date);
}

QString EndOfDayActions::addExpense(const QString& category, Timestamp day, const QString& description,
                                    MoneyCents amount, const QString& expenseId, bool isUnlocked) {
    refuseAboveCeiling(amount, QStringLiteral("Gider tutarı"));
    const QDate date = dayOf(day);
    // The expense keeps the full timestamp, while the lock check and afterWrite use only its date.
    const QString id =
        writableRepository(date, expenseLabel, isUnlocked)->addCashExpense(category, day, description, amount, expenseId);
    if (services_.afterWrite) services_.afterWrite(date);
    return id;
}

void EndOfDayActions::deleteExpense(Timestamp day, const QString& expenseId, bool isUnlocked) {
    const QDate date = dayOf(day);
    // The expense is addressed by its id alone; `day` decides which day's lock is checked and
    // which day afterWrite is told about.
    writableRepository(date, expenseLabel, isUnlocked)->deleteCashExpense(expenseId);
    if (services_.afterWrite) services_.afterWrite(date);
}

}  // namespace korvala

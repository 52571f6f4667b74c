#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/money_cents.h"
#include "platform/timestamp.h"

namespace korvala {

class EndOfDayRepository;
struct AuthUser;

// What the drawer writes are handed by the wiring, read at each write.
struct EndOfDayActionsServices {
    std::function<std::shared_ptr<EndOfDayRepository>()> repository;
    std::function<std::shared_ptr<const AuthUser>()> currentUser;
    // After a stored write of `day`: its report read again, the day's notice, a sync request.
    std::function<void(QDate day)> afterWrite;
};

// The three drawer writes of the end-of-day screen. Each checks, in this order, that the
// signed-in user may record payments and that the day is not locked by a saved count (unless
// the panel's unlock was passed), then writes through the repository (which refuses during
// the cut-over maintenance). A refused or failed write throws with nothing stored, nothing
// invalidated and no sync asked for. Synchronous; main thread.
class EndOfDayActions {
public:
    static inline const QString lockedDayMessage =
        QStringLiteral("Bu günün kasa sayımı kilitli; değiştirmek için kilidi açın.");
    static inline const QString noRepositoryMessage = QStringLiteral("Veritabanı açık değil.");
    // The guards' labels: the screen's check and the refusal here name the same action.
    static inline const QString countLabel = QStringLiteral("Gün Sonu Kasa Sayımı");
    static inline const QString expenseLabel = QStringLiteral("Kasa Gideri");
    static inline const QString unlockLabel = QStringLiteral("Gün Sonu Kilidi Açma");

    explicit EndOfDayActions(EndOfDayActionsServices services);

    // No `counted`: only the opening cash is set (an opening-only row).
    void saveCount(std::optional<MoneyCents> counted, Timestamp day, MoneyCents expected, MoneyCents opening,
                   bool isUnlocked = false);
    // Dated with `day` itself, so an expense entered on a past day's screen belongs to it. An
    // `expenseId` already stored adds nothing. Returns the expense's id.
    QString addExpense(const QString& category, Timestamp day, const QString& description, MoneyCents amount,
                       const QString& expenseId = {}, bool isUnlocked = false);
    void deleteExpense(Timestamp day, const QString& expenseId, bool isUnlocked = false);

    // The stored row of the day holds a count (an opening-only row locks nothing).
    bool isDayLocked(QDate day) const;

    static QString dayKeyOf(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
    static QDate dayOf(Timestamp day);

private:
    std::shared_ptr<EndOfDayRepository> writableRepository(QDate day, const QString& label, bool isUnlocked) const;

    const EndOfDayActionsServices services_;
};

}  // namespace korvala

/*
 * Decides which of the day's movements a filter chip lets through and turns a movement's kind,
 * direction, method, amount and detail into card styles and texts. Kind and direction are matched
 * as exact, case-sensitive words, and unknown ones fall to a default instead of failing. A page
 * filters the lines first, then passes the number that remain to shownCount and showAllText, which
 * share one limit. Nothing is kept between calls except constant lists and a compiled pattern.
 */
#include "presentation/controllers/movement_filter.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdlib>

#include "config/number_formatting.h"
#include "presentation/controllers/customer_ledger_view.h"

namespace korvala {

const std::vector<MovementFilter::Key>& MovementFilter::keys() {
    // A new Key has to be added to this list by hand; the compiler does not notice when it is
    // absent.
    static const std::vector<Key> all{Key::all, Key::collection, Key::debt, Key::sale, Key::outflow};
    return all;
}

QString MovementFilter::keyText(Key key) {
    switch (key) {
        case Key::all: return QStringLiteral("all");
        case Key::collection: return QStringLiteral("collection");
        case Key::debt: return QStringLiteral("debt");
        case Key::sale: return QStringLiteral("sale");
        case Key::outflow: return QStringLiteral("outflow");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a Key without a case.
    return {};
}

QString MovementFilter::chipLabel(Key key, int allCount) {
    switch (key) {
        case Key::all: return QStringLiteral("Tümü (%1)").arg(allCount);
        case Key::collection: return QStringLiteral("Tahsilat / Avans");
        case Key::debt: return QStringLiteral("Borç / Veresiye");
        case Key::sale: return QStringLiteral("Satış / Teslimat");
        case Key::outflow: return QStringLiteral("Gider / İade");
    }
    return {};
}

bool MovementFilter::passes(Key key, const DailyMovementLine& line) {
    const QString& kind = line.kind;
    // The chips overlap: a "sale" with direction "debt" passes both debt and sale. An unknown kind
    // with direction "in" passes only the "all" chip.
    switch (key) {
        case Key::all: return true;
        case Key::collection:
            return kind == QLatin1String("collection") || kind == QLatin1String("order_deposit") ||
                   kind == QLatin1String("adjustment");
        case Key::debt: return kind == QLatin1String("manual_debt") || line.direction == QLatin1String("debt");
        case Key::sale: return kind == QLatin1String("sale") || kind == QLatin1String("order_delivery");
        case Key::outflow:
            return kind == QLatin1String("expense") || kind == QLatin1String("refund") ||
                   line.direction == QLatin1String("out");
    }
    return false;
}

std::vector<const DailyMovementLine*> MovementFilter::filtered(const std::vector<DailyMovementLine>& lines, Key key) {
    // The pointers lead into the caller's vector, so it must outlive the result and must not grow
    // or be reassigned meanwhile. The order of the lines is kept.
    std::vector<const DailyMovementLine*> passing;
    passing.reserve(lines.size());
    for (const DailyMovementLine& line : lines) {
        if (passes(key, line)) passing.push_back(&line);
    }
    return passing;
}

MovementFilter::Style MovementFilter::styleFor(const DailyMovementLine& line) {
    const QString& kind = line.kind;
    // The order of the checks matters: the kind decides first, and the direction is asked only for
    // kinds not named above it. An "order_delivery" on credit therefore keeps its truck, while a
    // "sale" on credit gets the long receipt.
    if (kind == QLatin1String("manual_debt")) return {MoneyTone::debtOrange, MovementIcon::plusCircle};
    if (kind == QLatin1String("expense")) return {MoneyTone::outRed, MovementIcon::moneyOff};
    if (kind == QLatin1String("refund")) return {MoneyTone::outRed, MovementIcon::returned};
    if (kind == QLatin1String("adjustment")) return {MoneyTone::gold, MovementIcon::sliders};
    if (kind == QLatin1String("order_deposit") || kind == QLatin1String("collection")) {
        return {MoneyTone::cashGreen, MovementIcon::cashNotes};
    }
    if (kind == QLatin1String("order_delivery")) return {MoneyTone::cardBlue, MovementIcon::truck};
    if (line.direction == QLatin1String("debt")) return {MoneyTone::debtOrange, MovementIcon::longReceipt};
    // A sale that is not on credit ends here, as does any unknown kind.
    return {MoneyTone::paletteSuccess, MovementIcon::cashRegister};
}

std::optional<QString> MovementFilter::methodLabel(const QString& method) {
    // QString lowers letters without regard to the locale, so "NAKIT" becomes "nakit" even on a
    // Turkish system.
    const QString word = method.trimmed().toLower();
    if (word.isEmpty()) return std::nullopt;
    const auto isOneOf = [&word](std::initializer_list<const char*> words) {
        for (const char* candidate : words) {
            // Decoded as UTF-8 because "peşin" holds a letter that Latin-1 lacks.
            if (word == QString::fromUtf8(candidate)) return true;
        }
        return false;
    };
    if (isOneOf({"cash", "nakit", "peşin", "pesin"})) return QStringLiteral("Nakit");
    // The substring test also takes compound words such as "credit_card".
    if (word.contains(QLatin1String("card")) || isOneOf({"kart", "pos"})) return QStringLiteral("Kart");
    if (isOneOf({"bank_transfer", "banktransfer"})) return QStringLiteral("Havale/EFT");
    if (isOneOf({"karma", "mixed"})) return QStringLiteral("Karma");
    if (isOneOf({"veresiye", "debt", "vadeli", "onaccount", "on_account"})) return QStringLiteral("Veresiye");
    if (word == QLatin1String("offset")) return QStringLiteral("Borçtan Düşüm");
    if (word == QLatin1String("adjustment")) return QStringLiteral("Düzeltme");
    if (word == QLatin1String("other")) return QStringLiteral("Diğer");
    // An unknown method is shown as stored, with its own case and blanks, not the lowered word.
    return method;
}

QString MovementFilter::amountText(const DailyMovementLine& line) {
    // The sign comes from the direction alone: a stored -1250 with direction "out" shows one minus
    // before 12.50 lira, and with direction "in" a plus.
    const std::int64_t size = std::llabs(line.amount.value());
    const QString sign = line.direction == QLatin1String("in")    ? QStringLiteral("+")
                         : line.direction == QLatin1String("out") ? QStringLiteral("-")
                                                                  : QString();
    return sign + NumberFormatting::kurusToTurkishCurrency(size);
}

QString MovementFilter::timeText(const Timestamp& at) {
    // Uses the device's time zone at the time of the call, so the same movement can read
    // differently after a zone change.
    return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()).toLocalTime().toString(QStringLiteral("HH:mm"));
}

std::optional<QString> MovementFilter::detailText(const DailyMovementLine& line) {
    if (!line.detail) return std::nullopt;
    // A whole run of breaks becomes one blank, so "\r\n" does not leave two. The pattern is
    // compiled once.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    // Joined first, so that a stored tag spanning lines goes whole.
    const QString text = customer_ledger::cleanLedgerDisplayText(QString(*line.detail).replace(breaks, QStringLiteral(" ")));
    // Tested after cleaning, since a detail made only of tags has nothing left to show.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

int MovementFilter::shownCount(int passing, bool showAll) { return showAll ? passing : std::min(passing, firstCards); }

std::optional<QString> MovementFilter::showAllText(int passing, bool showAll) {
    // Must use the same limit as shownCount. With 25 passing, 20 cards show and the text says +5;
    // with exactly 20 there is no text.
    if (showAll || passing <= firstCards) return std::nullopt;
    return QStringLiteral("Tümünü Göster (+%1)").arg(passing - firstCards);
}

}  // namespace korvala

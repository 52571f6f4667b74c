#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

// The cash screens' fixed money colours, and the palette roles beside them; the pages turn
// them into colours of the current theme.
enum class MoneyTone { paletteSuccess, paletteWarning, paletteDanger, cashGreen, cardBlue, debtOrange, outRed, gold, purple };

enum class MovementIcon { plusCircle, moneyOff, returned, sliders, cashNotes, truck, longReceipt, cashRegister };

// The day's movement list without widgets: which movements pass a chip, how each card looks,
// and the first-20 rule. Pure.
class MovementFilter {
public:
    enum class Key { all, collection, debt, sale, outflow };

    struct Style {
        MoneyTone tone;
        MovementIcon icon;
        bool operator==(const Style&) const = default;
    };

    static constexpr int firstCards = 20;
    static inline const QString emptyText = QStringLiteral("Kayıtlı hareket yok.");
    static inline const QString noMatchText = QStringLiteral("Bu filtrede hareket kaydı bulunmuyor.");

    static const std::vector<Key>& keys();
    static QString keyText(Key key);
    // "Tümü (<n>)" counts every movement, whatever the chip.
    static QString chipLabel(Key key, int allCount);
    static bool passes(Key key, const DailyMovementLine& line);
    static std::vector<const DailyMovementLine*> filtered(const std::vector<DailyMovementLine>& lines, Key key);

    static Style styleFor(const DailyMovementLine& line);
    // None for a blank method.
    static std::optional<QString> methodLabel(const QString& method);
    // "+" money in, "-" money out, nothing for debt or an unknown direction; the size is
    // shown unsigned whatever was stored.
    static QString amountText(const DailyMovementLine& line);
    // Local "HH:mm".
    static QString timeText(const Timestamp& at);
    // One card line: stored line breaks become blanks and stored tags are dropped. None when
    // blank.
    static std::optional<QString> detailText(const DailyMovementLine& line);

    // How many cards show and the "Tümünü Göster (+n)" text (none when every card shows).
    static int shownCount(int passing, bool showAll);
    static std::optional<QString> showAllText(int passing, bool showAll);
};

}  // namespace korvala

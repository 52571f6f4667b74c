#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// The producer's hazelnut history as the customer page shows it: kinds, titles, month
// groups, the detail rows of one line, and the escrow and price cut a reissued document is
// built from. Lira comes in from the entities and is only shown. Pure.
namespace escrow_history {

// Colour meanings; primary is the plain text colour.
enum class Tone { success, warning, danger, muted, primary };

enum class MovementKind { intake, giveBack, directPurchase, automaticOffset, cut };
MovementKind kindOf(const CustomerEscrowMovementEntity& line);
bool isCutKind(MovementKind kind);
// "Borçtan Düşüm", "Kasadan Nakit Ödeme", else "Cariye Alacak".
QString settlementLabel(const std::optional<QString>& settlementType);

// The stored note fit for display: the " | META:" part, advance tags and runs of white space
// gone; an old offset wording in today's words.
QString cleanEscrowDisplayNote(const std::optional<QString>& note);

// The shared number and time texts: 1.234,5 (at most three decimals), ₺1.234,50, 52.5, and
// "dd.MM.yyyy HH:mm".
QString kgText(double kg);
QString liraText(MoneyCents amount);
QString rendimentText(double rendiment);
QString timeText(Timestamp time);

struct MovementLine {
    CustomerEscrowMovementEntity line;
    MovementKind kind = MovementKind::intake;
    QString title;
    QString time;
    QString detail;
    // Empty: no note line.
    QString note;
    QString kg;
    Tone kgTone = Tone::success;
    // Empty: no amount.
    QString amount;
    QString balanceChip;
};
MovementLine movementLineOf(const CustomerEscrowMovementEntity& line);

// One month's lines, newest first; `header` is the key in capitals.
struct MonthGroup {
    QString key;
    QString header;
    std::vector<MovementLine> lines;
};
// Newest month first; within a month newest first. Keys in the Turkish long form "Eylül 2025".
std::vector<MonthGroup> groupMovementsByMonth(const std::vector<CustomerEscrowMovementEntity>& lines);

struct DetailRow {
    QString label;
    QString value;
    bool isBold = false;
    Tone tone = Tone::primary;
    // A divider is drawn above the row.
    bool isAfterDivider = false;
};
// The line as a document, as its detail dialog shows it.
struct MovementDetail {
    MovementKind kind = MovementKind::intake;
    QString title;
    QString time;
    QString printLabel;
    QString printColor;
    std::vector<DetailRow> rows;
    bool canSendWhatsApp = false;
    // Empty: no label button.
    QString labelButton;
    // The producer receipt PDF and the e-receipt.
    bool hasProducerDocuments = false;
    QString cleanedNote;
};
MovementDetail movementDetailOf(const CustomerEscrowMovementEntity& line, const QString& customerName,
                                const QString& customerPhone);

// What a reissued document is made from: the line, never the stored rows.
CustomerHazelnutEscrowEntity rebuiltEscrowOf(const CustomerEscrowMovementEntity& line);
HazelnutPriceCutEntity rebuiltCutOf(const CustomerEscrowMovementEntity& line);

}  // namespace escrow_history

}  // namespace korvala

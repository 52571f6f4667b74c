/*
 * Turns a ledger transaction into the figures and text of one stored row, and turns such a row
 * back into a transaction. On the way in, resolveLedgerWrite picks the entry type, the amount and
 * the signed balance change, then has storedDescription pack metadata, amounts and payment method
 * behind the readable text. On the way out, rowToEntity cuts those parts off again from the end
 * and rebuilds the figures from them or, without an amounts tag, from the entry type. The two
 * directions share a text format, so a change to a tag on one side needs the same change on the
 * other. The functions keep no state besides the compiled patterns.
 */
#include "core_next/infrastructure/repositories/core_next_financial_tx_helpers.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/utils/ledger_entry_titles.h"

namespace korvala {
namespace {

using core_repo::toCents;

// Anchored to the end of the text, so the method tag is found only while it is the last thing
// there. The pattern is compiled on the first call and reused.
const QRegularExpression& pmTag() {
    static const QRegularExpression pattern(QStringLiteral("\\s*\\[pm:([^\\]]+)\\]$"));
    return pattern;
}
// Three signed cent figures, also anchored to the end: with a method tag still behind it, this one
// would not match.
const QRegularExpression& ftTag() {
    static const QRegularExpression pattern(QStringLiteral("\\s*\\[ft:total=(-?\\d+),paid=(-?\\d+),debt=(-?\\d+)\\]$"));
    return pattern;
}
const QRegularExpression& metaSeparator() {
    static const QRegularExpression pattern(QStringLiteral("\\s*\\|\\s*META:"));
    return pattern;
}
// Matches both "[adv:x]" and "[adv:x=12]", at any place in the text.
const QRegularExpression& advanceTag() {
    static const QRegularExpression pattern(QStringLiteral("\\[adv:([^\\]=\\s]+)(?:=(\\d+))?\\]"));
    return pattern;
}
const QRegularExpression& blankRun() {
    static const QRegularExpression pattern(QStringLiteral("\\s{2,}"));
    return pattern;
}

// Whether two white-space characters follow each other, as a blank run needs.
bool hasBlankRun(const QString& text) {
    // Starts at 1 because each character is compared with the one before it; empty and
    // one-character texts skip the loop.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isSpace() && text[i - 1].isSpace()) return true;
    }
    return false;
}

// Most ledger texts hold no tag and no blank run: those are never handed to the patterns.
QString cleanText(QString text) {
    // The tag goes first because cutting it can leave a blank run: "a [adv:x] b" becomes "a  b"
    // and only then "a b".
    if (text.contains(QLatin1String("[adv:"))) text.remove(advanceTag());
    if (hasBlankRun(text)) text.replace(blankRun(), QStringLiteral(" "));
    return text.trimmed();
}

// The order of the tests decides, and the words are matched in upper case only. A DEBIT row with a
// reference is a sale, without one a manual_debt; an unknown type without a reference ends as a
// payment.
QString kindOf(const QString& entryType, bool hasReference) {
    const auto has = [&](const char* word) { return entryType.contains(QLatin1String(word)); };
    if (has("CANCEL")) return QStringLiteral("cancellation");
    if (has("REFUND")) return QStringLiteral("refund");
    if (has("COLLECTION")) return QStringLiteral("collection");
    if (has("PAYMENT") || has("CREDIT")) return QStringLiteral("payment");
    if (has("SALE") || hasReference) return QStringLiteral("sale");
    if (has("DEBIT") || has("BORC") || has("DEBT")) return QStringLiteral("manual_debt");
    return QStringLiteral("payment");
}

// Gives nothing for a non-object, an absent key or a null. Other non-string values come back as
// their JSON text, so the number 5 reads "5"; an empty string still counts as present.
std::optional<QString> textOf(const Json& metadata, const char* key) {
    if (!metadata.is_object() || !metadata.contains(key) || metadata[key].is_null()) return std::nullopt;
    const Json& value = metadata[key];
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

bool CoreNextFinancialTxHelpers::isCardRefundMethod(const std::optional<QString>& method) {
    const QString m = method.value_or(QString()).trimmed().toLower();
    return m == QLatin1String("card") || m == QLatin1String("credit_card") || m == QLatin1String("creditcard") ||
           m == QLatin1String("bank_transfer") || m == QLatin1String("banktransfer");
}

// Whole names are compared, which keeps "credit" here apart from "credit_card" in the card list. A
// missing method becomes an empty text and matches neither list.
bool CoreNextFinancialTxHelpers::isBalanceRefundMethod(const std::optional<QString>& method) {
    const QString m = method.value_or(QString()).trimmed().toLower();
    return m == QLatin1String("balance") || m == QLatin1String("cari") || m == QLatin1String("on_account") ||
           m == QLatin1String("onaccount") || m == QLatin1String("credit") || m == QLatin1String("veresiye");
}

// Must stay readable by ftTag, which also swallows the leading space.
QString CoreNextFinancialTxHelpers::amountsTag(std::int64_t total, std::int64_t paid, std::int64_t debt) {
    return QStringLiteral(" [ft:total=%1,paid=%2,debt=%3]").arg(total).arg(paid).arg(debt);
}

// A positive balance change is in the customer's favour, a negative one is new debt. A SALE of
// 100.00 with 40.00 paid and no debtAmount gives a DEBIT row of 6000, a change of -6000 and the
// tag total=10000,paid=4000,debt=6000.
LedgerWritePlan CoreNextFinancialTxHelpers::resolveLedgerWrite(const FinancialTransactionEntity& entity) {
    const QString kind = entity.type.trimmed().toUpper();
    const std::int64_t total = toCents(entity.amount);
    const std::int64_t totalPositive = std::max<std::int64_t>(total, 0);
    const std::int64_t paid = toCents(entity.paidAmount);
    // The upper bound is the total raised to at least 0, since std::clamp needs its bounds in
    // order even for a negative total. An overpaid entry leaves 0.
    const std::int64_t remaining = std::clamp<std::int64_t>(toCents(entity.amount - entity.paidAmount), 0, totalPositive);
    LedgerWritePlan plan;
    plan.totalCents = total;
    plan.effectivePaidCents = paid;
    if (kind == QLatin1String("SALE") || kind == QLatin1String("MANUAL_DEBT") || kind == QLatin1String("DEBT")) {
        // A debtAmount of 0.0 is read as not given, and the unpaid remainder takes its place. If
        // that is 0 too, the row becomes SALE_PAID with the full total and no balance change.
        const std::int64_t debt = entity.debtAmount != 0.0 ? toCents(entity.debtAmount) : remaining;
        plan.effectiveDebtCents = debt;
        plan.entryType = debt != 0 ? QStringLiteral("DEBIT") : QStringLiteral("SALE_PAID");
        plan.amountCents = debt != 0 ? debt : total;
        plan.balanceDeltaCents = -debt;
    } else if (kind == QLatin1String("COLLECTION") || kind == QLatin1String("PAYMENT")) {
        // The paid figure wins over the total when it is positive, and the whole sum is credited.
        const std::int64_t got = paid > 0 ? paid : total;
        plan.entryType = kind == QLatin1String("PAYMENT") ? QStringLiteral("PAYMENT") : QStringLiteral("COLLECTION");
        plan.amountCents = got;
        plan.balanceDeltaCents = got;
        plan.effectivePaidCents = got;
    } else if (kind == QLatin1String("CANCELLATION")) {
        // Only the part that was owed is credited back: cancelling a sale of 100.00 with 40.00
        // paid returns 6000, not 10000.
        const std::int64_t debt = entity.debtAmount > 0 ? toCents(entity.debtAmount) : remaining;
        plan.effectiveDebtCents = debt;
        plan.entryType = QStringLiteral("CANCELLATION");
        plan.amountCents = debt;
        plan.balanceDeltaCents = debt;
    } else if (kind == QLatin1String("REFUND")) {
        // An explicit positive debt is credited whatever the method. Otherwise only balance
        // methods credit: the full total when nothing was paid, else the rest, so 10000 with 3000
        // paid credits 7000.
        const std::int64_t r0 = entity.debtAmount != 0.0 ? toCents(entity.debtAmount) : 0;
        std::int64_t credited = 0;
        if (r0 > 0) {
            credited = r0;
        } else if (isBalanceRefundMethod(entity.paymentMethod)) {
            credited = paid == 0 ? total : std::clamp<std::int64_t>(total - paid, 0, totalPositive);
        }
        // The credit is tested before the method, so a card refund that also carries a debt is
        // stored as REFUND. The card and cash types keep the total as amount but leave the balance
        // alone.
        plan.entryType = credited > 0 ? QStringLiteral("REFUND")
                         : isCardRefundMethod(entity.paymentMethod) ? QStringLiteral("REFUND_CARD")
                                                                     : QStringLiteral("REFUND_CASH");
        plan.effectiveDebtCents = plan.entryType == QLatin1String("REFUND") ? credited : 0;
        plan.amountCents = credited > 0 ? credited : total;
        plan.balanceDeltaCents = credited > 0 ? credited : 0;
    } else {
        // Other kinds keep their own upper-cased name as entry type; the debt and balance change
        // stay at the plan's defaults.
        plan.entryType = kind;
        plan.amountCents = total;
    }

    const Json metadata = entity.metadata.value_or(Json::object());
    if (const auto notes = textOf(metadata, "notes")) {
        plan.baseDesc = *notes;
    } else if (const auto description = textOf(metadata, "description")) {
        plan.baseDesc = *description;
    } else if (plan.entryType == QLatin1String("PAYMENT") || plan.entryType == QLatin1String("COLLECTION")) {
        plan.baseDesc = QStringLiteral("Tahsilat");
    } else if (plan.entryType == QLatin1String("CANCELLATION")) {
        plan.baseDesc = QStringLiteral("Sipariş / Satış İptali");
    } else if (plan.entryType.startsWith(QLatin1String("REFUND"))) {
        plan.baseDesc = QStringLiteral("İade");
    } else {
        plan.baseDesc = ledgerEntryTitle(entity.type.trimmed().toLower(), plan.effectiveDebtCents > 0,
                                         textOf(metadata, "source").value_or(QString()));
    }
    // The row has a single amount, from which rowToEntity can restore a fully paid or fully owed
    // sale. A part-paid sale, or a cancellation whose debt differs from its total, needs the tag
    // to keep all three figures.
    const bool tagged = (kind == QLatin1String("SALE") && paid > 0 && plan.effectiveDebtCents > 0) ||
                        (kind == QLatin1String("CANCELLATION") && total != plan.effectiveDebtCents) ||
                        (kind == QLatin1String("REFUND") && paid > 0 && plan.effectiveDebtCents > 0);
    plan.storedDesc = storedDescription(plan.baseDesc, metadata, tagged, total, plan.effectivePaidCents,
                                        plan.effectiveDebtCents, entity.paymentMethod.value_or(QString()));
    return plan;
}

QString CoreNextFinancialTxHelpers::storedDescription(const QString& baseDesc, const Json& metadata, bool tagged,
                                                      std::int64_t total, std::int64_t paid, std::int64_t debt,
                                                      const QString& method) {
    QString stored = baseDesc;
    // The row has no metadata column: what the text does not already say (a card's journal
    // link, a payment breakdown) rides after the separator that rowToEntity reads back.
    Json extra = metadata.is_object() ? metadata : Json::object();
    // The first two are the sources of the readable text, and rowToEntity takes balance_after from
    // the row's own column, so a copy here would only go stale.
    for (const char* key : {"notes", "description", "balance_after"}) extra.erase(key);
    // The reader takes everything behind the first separator as one JSON value; a second META part
    // would make that parse fail.
    const bool carriesMeta = baseDesc.contains(QLatin1String("META:"));
    if (!extra.empty() && !carriesMeta) stored += QStringLiteral(" | META:") + QString::fromStdString(extra.dump());
    // The order metadata, amounts, method is fixed: rowToEntity strips them in reverse, each
    // end-anchored pattern relying on the tag behind it being gone.
    if (tagged) stored += amountsTag(total, paid, debt);
    const QString trimmed = method.trimmed();
    if (!trimmed.isEmpty() && !carriesMeta) stored += QStringLiteral(" [pm:%1]").arg(trimmed);
    return stored;
}

// The given time stands in for a created_at that cannot be read, and then also sets the logical
// clock.
FinancialTransactionEntity CoreNextFinancialTxHelpers::rowToEntity(const SqliteRow& row, Timestamp now) {
    const std::int64_t amount = row.int64Or(QStringLiteral("amount_cents"), 0);
    const std::int64_t balanceAfter = row.int64Or(QStringLiteral("balance_after_cents"), 0);
    const Timestamp created = core_repo::timestampOr(row.value(QStringLiteral("created_at")), now);
    const QString entryType = row.textOr(QStringLiteral("entry_type"), QStringLiteral("PAYMENT")).toUpper();
    const bool hasReference = !row.textOr(QStringLiteral("reference_sale_id")).trimmed().isEmpty();
    const QString kind = kindOf(entryType, hasReference);

    QString text = row.textOr(QStringLiteral("description"));
    std::optional<QString> method;
    // The plain substring test spares untagged texts the pattern; a default-made match reports no
    // match, so the block is skipped.
    if (const auto match = text.contains(QLatin1String("[pm:")) ? pmTag().match(text) : QRegularExpressionMatch();
        match.hasMatch()) {
        method = match.captured(1);
        text = text.left(match.capturedStart());
    }
    std::optional<std::array<std::int64_t, 3>> tagged;
    if (const auto match = text.contains(QLatin1String("[ft:total=")) ? ftTag().match(text) : QRegularExpressionMatch();
        match.hasMatch()) {
        tagged = std::array<std::int64_t, 3>{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                                            match.captured(3).toLongLong()};
        text = text.left(match.capturedStart());
    }
    Json metadata = Json::object();
    if (const auto match = text.contains(QLatin1String("META:")) ? metaSeparator().match(text) : QRegularExpressionMatch();
        match.hasMatch()) {
        const QString json = text.mid(match.capturedEnd()).trimmed();
        // The text is cut at the separator even when the JSON behind it does not parse; the
        // metadata then stays an empty object.
        text = text.left(match.capturedStart()).trimmed();
        if (!json.isEmpty()) {
            const std::optional<Json> decoded = tryParseJson(json.toUtf8());
            if (decoded && decoded->is_object()) metadata = *decoded;
        }
    }
    const QString clean = cleanText(text);

    std::int64_t total = amount, paid = 0, debt = 0;
    if (tagged) {
        total = (*tagged)[0];
        paid = (*tagged)[1];
        debt = (*tagged)[2];
    } else if (entryType == QLatin1String("SALE_PAID")) {
        paid = amount;
    } else if (kind == QLatin1String("cancellation")) {
        debt = amount;
    } else if (kind == QLatin1String("refund")) {
        paid = entryType == QLatin1String("REFUND_CASH") || entryType == QLatin1String("REFUND_CARD") ? amount : 0;
        debt = entryType == QLatin1String("REFUND") ? amount : 0;
    } else if (kind == QLatin1String("collection") || kind == QLatin1String("payment")) {
        paid = amount;
    } else {
        debt = amount;
    }

    // A stored source wins; only rows without one get it derived from the wording of their
    // description, so these phrases must match the stored titles exactly.
    if (!metadata.contains("source")) {
        if (clean.contains(QStringLiteral("Hasat Avansı")) || clean.contains(QStringLiteral("Fındık Avansı")) ||
            clean.contains(QStringLiteral("Fındık Karşılığı")) || clean.contains(QStringLiteral("Fikse Avans"))) {
            metadata["source"] = "hazelnut_advance";
        } else if (clean.contains(QStringLiteral("Doğrudan Fındık Alımı"))) {
            metadata["source"] = "hazelnut_direct_purchase";
        } else if (clean.contains(QStringLiteral("Fındık Fiyat Kesimi"))) {
            metadata["source"] = "hazelnut_price_cut";
        }
    }
    if (const auto notes = textOf(metadata, "notes"); notes && !notes->trimmed().isEmpty()) {
        QString note = notes->trimmed();
        // A note may carry its own packed metadata: "abc | META:{}" is cut to "abc | ", then loses
        // the bar.
        if (const int meta = note.indexOf(QLatin1String("META:")); meta >= 0) {
            note = note.left(meta);
            note.remove(QRegularExpression(QStringLiteral("\\|\\s*$")));
        }
        note = cleanText(note);
        // A note that says the same as the description is dropped so that the text does not appear
        // twice.
        if (note.isEmpty() || note == clean) {
            metadata.erase("notes");
        } else {
            metadata["notes"] = note.toStdString();
        }
    }
    // The row's text replaces a description held in the metadata, but an empty text leaves that
    // one in place.
    if (!clean.isEmpty()) metadata["description"] = clean.toStdString();
    metadata["balance_after"] = core_repo::toLira(balanceAfter);

    FinancialTransactionEntity entity;
    entity.id = row.textOr(QStringLiteral("id"));
    entity.type = kind;
    const QString customer = row.textOr(QStringLiteral("customer_id"));
    // The shared walk-in row is shown to callers as no customer at all.
    entity.customerId = customer == LedgerBalanceRule::walkInCustomerId ? QString() : customer;
    entity.amount = core_repo::toLira(total);
    entity.paidAmount = core_repo::toLira(paid);
    entity.debtAmount = core_repo::toLira(debt);
    entity.createdAt = created;
    entity.referenceId = row.text(QStringLiteral("reference_sale_id"));
    entity.metadata = std::move(metadata);
    entity.logicalClock = created.epochMilliseconds();
    entity.deviceId = std::nullopt;
    entity.paymentMethod = method;
    return entity;
}

}  // namespace korvala

/*
 * Turns the words, description tags and payment metadata stored with end-of-day rows into enum
 * values and money parts. The classifiers compare whole words and expect lower-case input; a word
 * they do not know becomes `other`. `readLedgerTags` separates the markup at the end of a ledger
 * description from the text to show. `splitLegacyPayment` decides the cash and card halves of a
 * legacy payment and, for mixed methods, relies on `readPaymentBreakdown`, which notes unreadable
 * metadata in its result so that a fallback can be chosen.
 */
#include "infrastructure/repositories/end_of_day_words.h"

#include <QDebug>
#include <QRegularExpression>
#include <array>
#include <utility>

#include "domain/utils/safe_money.h"
#include "platform/json.h"

namespace korvala::end_of_day {
namespace {

// `text` is UTF-8 and must be lower case, since it is compared with lowered input.
struct Word {
    const char* text;
    PaymentWord meaning;
};
constexpr std::array kPaymentWords{
    Word{"cash", PaymentWord::cash},          Word{"nakit", PaymentWord::cash},
    Word{"peşin", PaymentWord::cash},         Word{"pesin", PaymentWord::cash},
    Word{"card", PaymentWord::card},          Word{"credit_card", PaymentWord::card},
    Word{"creditcard", PaymentWord::card},    Word{"kredi_karti", PaymentWord::card},
    Word{"kart", PaymentWord::card},          Word{"pos", PaymentWord::card},
    Word{"banktransfer", PaymentWord::card},  Word{"bank_transfer", PaymentWord::card},
    Word{"havale", PaymentWord::card},        Word{"eft", PaymentWord::card},
    Word{"debt", PaymentWord::debt},          Word{"vadeli", PaymentWord::debt},
    Word{"veresiye", PaymentWord::debt},      Word{"borc", PaymentWord::debt},
    Word{"borç", PaymentWord::debt},          Word{"açık_hesap", PaymentWord::debt},
    Word{"acik_hesap", PaymentWord::debt},    Word{"on_account", PaymentWord::debt},
    Word{"onaccount", PaymentWord::debt},
};

struct StatusWord {
    const char* text;
    OrderStatusWord meaning;
};
// The words meaning delivered are also spelled out in the SQL of `deliveredOrdersStatement`; a
// word added in one place only would make the two disagree.
constexpr std::array kStatusWords{
    StatusWord{"created", OrderStatusWord::pending},     StatusWord{"pending", OrderStatusWord::pending},
    StatusWord{"confirmed", OrderStatusWord::pending},   StatusWord{"preparing", OrderStatusWord::pending},
    StatusWord{"ready", OrderStatusWord::pending},       StatusWord{"hazirlaniyor", OrderStatusWord::pending},
    StatusWord{"yeni", OrderStatusWord::pending},        StatusWord{"shipped", OrderStatusWord::pending},
    StatusWord{"yolda", OrderStatusWord::pending},       StatusWord{"cancelled", OrderStatusWord::cancelled},
    StatusWord{"iptal", OrderStatusWord::cancelled},     StatusWord{"delivered", OrderStatusWord::delivered},
    StatusWord{"completed", OrderStatusWord::delivered}, StatusWord{"teslim", OrderStatusWord::delivered},
};

// A breakdown part: a number, or a text holding one. Anything else cannot be read.
std::optional<MoneyCents> partOf(const Json& object, const char* key, bool* unreadable) {
    // A missing or null part returns nothing and leaves `unreadable` alone, which lets the caller
    // tell "not given" from "given but broken".
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    const Json& value = object.at(key);
    if (value.is_number()) return MoneyCents(SafeMoney::toCents(value.get<double>()));
    if (value.is_string()) {
        bool ok = false;
        const double lira = fromStd(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return MoneyCents(SafeMoney::toCents(lira));
    }
    *unreadable = true;
    return std::nullopt;
}

}  // namespace

PaymentWord classifyPaymentWord(const QString& lowered) {
    // Decoded once: a busy day asks for every sale and payment row.
    static const std::array<QString, kPaymentWords.size()> texts = [] {
        std::array<QString, kPaymentWords.size()> decoded;
        for (std::size_t i = 0; i < kPaymentWords.size(); ++i) decoded[i] = QString::fromUtf8(kPaymentWords[i].text);
        return decoded;
    }();
    // The table comes first, so the looser "card" test below decides only for unlisted words:
    // "debit card" becomes card, "mixed" becomes other.
    for (std::size_t i = 0; i < kPaymentWords.size(); ++i) {
        if (lowered == texts[i]) return kPaymentWords[i].meaning;
    }
    return lowered.contains(QStringLiteral("card")) ? PaymentWord::card : PaymentWord::other;
}

OrderStatusWord classifyOrderStatus(const QString& lowered) {
    for (const StatusWord& word : kStatusWords) {
        // Latin-1 suffices because these words are all ASCII. A word with Turkish letters would
        // need decoding from UTF-8, as the payment words get.
        if (lowered == QLatin1String(word.text)) return word.meaning;
    }
    return OrderStatusWord::other;
}

LedgerTags readLedgerTags(const QString& description) {
    // The method tag counts only at the very end of the description; the posting tag may stand
    // anywhere. "Kapora [ft:total=10000,paid=3000,debt=7000] [pm:card]" gives method "card", 3000
    // paid and the shown text "Kapora".
    static const QRegularExpression methodTag(QStringLiteral("\\s*\\[pm:([^\\]]+)\\]$"));
    static const QRegularExpression postingTag(QStringLiteral("\\[ft:total=(-?\\d+),paid=(-?\\d+),debt=(-?\\d+)\\]"));
    LedgerTags tags;
    const auto method = methodTag.match(description);
    if (method.hasMatch()) tags.method = method.captured(1).trimmed().toLower();
    const auto posting = postingTag.match(description);
    if (posting.hasMatch()) {
        bool ok = false;
        const qlonglong paid = posting.captured(2).toLongLong(&ok);
        // A figure too long for 64 bits becomes 0 rather than unset, so the core read takes 0 and
        // does not fall back to the entry's amount.
        tags.paidCents = ok ? paid : 0;
    }
    // Several or broken tags: everything from the first tag opening on is markup, not text.
    qsizetype cut = description.size();
    for (const QString& opening : {QStringLiteral("[pm:"), QStringLiteral("[ft:")}) {
        const qsizetype at = description.indexOf(opening);
        if (at >= 0 && at < cut) cut = at;
    }
    tags.shown = description.left(cut).trimmed();
    return tags;
}

PaymentBreakdown readPaymentBreakdown(const std::optional<QString>& metadata) {
    PaymentBreakdown breakdown;
    if (!metadata || metadata->trimmed().isEmpty()) return breakdown;
    const std::optional<Json> parsed = tryParseJson(metadata->toUtf8());
    if (!parsed) {
        // Broken JSON is marked present as well, because `splitLegacyPayment` looks at `broken`
        // only when `present` is set.
        breakdown.present = true;
        breakdown.broken = true;
        qDebug().noquote() << "[EndOfDayRepo] Payment breakdown json parse error: invalid_json";
        return breakdown;
    }
    if (!parsed->is_object() || !parsed->contains("payment_breakdown")) return breakdown;
    const Json& parts = parsed->at("payment_breakdown");
    if (!parts.is_object()) return breakdown;
    breakdown.present = true;
    bool unreadable = false;
    // Read in this order; a part that cannot be read ends the reading, the parts before it stay.
    std::optional<MoneyCents> cash = partOf(parts, "cash_applied", &unreadable);
    // The tendered sum is used only when the applied one is missing or null. An applied 0 is a
    // real value and stays.
    if (!cash && !unreadable) cash = partOf(parts, "cash_tendered", &unreadable);
    if (cash) breakdown.cash = *cash;
    if (!unreadable) {
        if (const auto card = partOf(parts, "card", &unreadable)) breakdown.card = *card;
    }
    if (!unreadable) {
        if (const auto debt = partOf(parts, "debt", &unreadable)) breakdown.debt = *debt;
    }
    if (unreadable) {
        breakdown.broken = true;
        qDebug().noquote() << "[EndOfDayRepo] Payment breakdown json parse error: unreadable part";
    }
    return breakdown;
}

// Starts with everything as cash, which holds for any method that is neither mixed nor card and
// for a mixed one without a breakdown.
CashAndCard splitLegacyPayment(const QString& method, const std::optional<QString>& metadata, MoneyCents amount) {
    CashAndCard split{amount, MoneyCents::zero};
    if (method == QLatin1String("karma") || method == QLatin1String("mixed")) {
        const PaymentBreakdown breakdown = readPaymentBreakdown(metadata);
        if (breakdown.present) {
            split = {breakdown.cash, breakdown.card};
            // After a broken reading the card part is dropped and the cash part kept, or the whole
            // amount if cash is zero. For 10000 with cash 4000 and an unreadable debt the result
            // is 4000 cash and no card; with no cash read it is 10000 cash.
            if (breakdown.broken) split = {breakdown.cash == MoneyCents::zero ? amount : breakdown.cash, MoneyCents::zero};
        }
    } else if (isCardWord(method)) {
        split = {MoneyCents::zero, amount};
    }
    return split;
}

}  // namespace korvala::end_of_day

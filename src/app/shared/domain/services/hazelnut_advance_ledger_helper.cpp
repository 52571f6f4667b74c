/*
 * Works out how much of each hazelnut advance is still open, and builds the texts and JSON that
 * tie payments to advances. buildAdvanceAllocationTags writes a payment's split as tags and as a
 * list, and extractTaggedAdvances reads both forms back. computeRemainingByAdvanceFromChronoLedger
 * uses those tags first, then known settled sums, and spreads the rest over the oldest debts.
 * capByDebt then limits open amounts to a total debt. The remaining functions describe, store,
 * read back and check an advance. Amounts are counted in whole kuruş, and no state is kept between
 * calls.
 */
#include "domain/services/hazelnut_advance_ledger_helper.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala {

namespace {

std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) return static_cast<std::int64_t>(number);
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const std::int64_t parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// Lets an id stored as a number match one stored as text: 17 and "17" both give "17". Any other
// JSON kind gives an empty string, which extractTaggedAdvances skips.
QString helperTextOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::number(value.get<double>(), 'g', 17);
    return {};
}

// Returns pointers into the caller's vector instead of copies, so that vector must stay alive and
// unchanged while the result is used.
template <typename Entry>
std::vector<const Entry*> byTime(const std::vector<Entry>& entries) {
    std::vector<const Entry*> sorted;
    sorted.reserve(entries.size());
    for (const Entry& entry : entries) sorted.push_back(&entry);
    // Stable: entries of one time keep the order the ledger read gave them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->createdAtMs < b->createdAtMs; });
    return sorted;
}

}  // namespace

// Group 1 is the id, which cannot hold "]", "=" or white space; group 2 is the optional amount in
// kuruş. "[adv:a1=2500]" gives both, "[adv:a1]" only the id. buildAdvanceAllocationTags must keep
// writing text that this pattern accepts.
const QRegularExpression& HazelnutAdvanceLedgerHelper::advTagRegex() {
    static const QRegularExpression regex(QStringLiteral(R"(\[adv:([^\]=\s]+)(?:=(\d+))?\])"));
    return regex;
}

// Fills the advances in the order given until the amount is used up. With 3000 and 5000 open, 4000
// takes 3000 from the first and 1000 from the second, giving " [adv:A=3000] [adv:B=1000]".
// Anything beyond the sum of the open amounts gets no tag and is not reported.
AdvanceAllocationTags HazelnutAdvanceLedgerHelper::buildAdvanceAllocationTags(
    const std::vector<HazelnutAdvanceSummary>& advances, std::int64_t amountCents) {
    AdvanceAllocationTags result;
    if (amountCents <= 0 || advances.empty()) return result;
    std::int64_t left = amountCents;
    QStringList tags;
    for (const HazelnutAdvanceSummary& advance : advances) {
        if (left <= 0) break;
        const std::int64_t open = SafeMoney::toCents(advance.remainingAmount);
        if (open <= 0) continue;
        const std::int64_t take = std::min(open, left);
        tags << QStringLiteral("[adv:%1=%2]").arg(advance.id).arg(take);
        // The same split as the tag, under the keys that extractTaggedAdvances looks up; rename
        // them in both places or not at all.
        Json element = Json::object();
        element["id"] = toStd(advance.id);
        element["amount_cents"] = take;
        result.settledList.push_back(std::move(element));
        left -= take;
    }
    // The leading space lets the suffix be appended directly to a description. With no tags it
    // stays empty, so no stray space is added.
    if (!tags.isEmpty()) result.tagSuffix = QStringLiteral(" ") + tags.join(QLatin1Char(' '));
    return result;
}

// Merges both records of a payment's split. The list is read first and wins: a text tag for an id
// already seen is ignored, so a payment carrying both forms is not counted twice. If the text
// repeats an id, its first tag counts.
std::vector<TaggedAdvance> HazelnutAdvanceLedgerHelper::extractTaggedAdvances(const QString& description,
                                                                              const std::optional<Json>& allocations) {
    std::vector<TaggedAdvance> out;
    QSet<QString> seen;
    if (allocations && allocations->is_array()) {
        for (const Json& element : *allocations) {
            if (!element.is_object()) continue;
            const auto id = element.find("id");
            const QString advanceId = id == element.end() ? QString() : helperTextOf(*id).trimmed();
            if (advanceId.isEmpty()) continue;
            const auto cents = element.find("amount_cents");
            // An element without a readable amount is still kept; the missing figure means that no
            // limit was named.
            out.push_back({advanceId, cents == element.end() ? std::nullopt : integerOf(*cents)});
            seen.insert(advanceId);
        }
    }
    QRegularExpressionMatchIterator it = advTagRegex().globalMatch(description);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString advanceId = match.captured(1).trimmed();
        if (advanceId.isEmpty() || seen.contains(advanceId)) continue;
        std::optional<std::int64_t> cents;
        if (match.hasCaptured(2)) {
            bool ok = false;
            const std::int64_t parsed = match.captured(2).toLongLong(&ok);
            // Digits too large for 64 bits leave the amount unset, and the tag then counts as one
            // without a figure.
            if (ok) cents = parsed;
        }
        out.push_back({advanceId, cents});
        seen.insert(advanceId);
    }
    return out;
}

// Three passes lower the same open amounts. Take A 1000, then B 2000, then a payment of 1500
// tagged [adv:B=500], with 700 settled for B. The tag brings B to 1500, the 200 settled beyond it
// to 1300, and the untagged 1000 pays off A. The result is A 0 and B 1300, if both are advances.
// The order matters: spreading by age first could use up money that a tag assigns elsewhere.
std::map<QString, std::int64_t> HazelnutAdvanceLedgerHelper::computeRemainingByAdvanceFromChronoLedger(
    const std::vector<LedgerDebitEntry>& debits, const std::map<QString, std::int64_t>& settledByDebitId,
    const std::vector<LedgerPaymentEntry>& payments) {
    const std::vector<const LedgerDebitEntry*> sortedDebits = byTime(debits);
    const std::vector<const LedgerPaymentEntry*> sortedPayments = byTime(payments);

    // The tags of the payments the trade wrote, read once.
    std::vector<std::vector<TaggedAdvance>> tagsOf(sortedPayments.size());
    QSet<QString> named;
    for (const auto& [advanceId, settled] : settledByDebitId) named.insert(advanceId);
    for (std::size_t i = 0; i < sortedPayments.size(); ++i) {
        const LedgerPaymentEntry* payment = sortedPayments[i];
        // With neither text nor list there is nothing to parse, and the payment's tag list stays
        // empty.
        if (payment->description.isEmpty() && !payment->allocations) continue;
        tagsOf[i] = extractTaggedAdvances(payment->description, payment->allocations);
        for (const TaggedAdvance& tag : tagsOf[i]) named.insert(tag.advanceId);
    }

    // Open kuruş by position in time order; ids are looked up only for tags and settled sums,
    // so only the debits they name are indexed.
    std::vector<std::int64_t> open;
    open.reserve(sortedDebits.size());
    QHash<QString, std::size_t> position;
    for (std::size_t i = 0; i < sortedDebits.size(); ++i) {
        // Negative debits count as 0, so open never starts below zero. Its index is the debit's
        // place in sortedDebits, which the later loops rely on.
        open.push_back(std::max<std::int64_t>(sortedDebits[i]->amountCents, 0));
        if (named.contains(sortedDebits[i]->id)) position.insert(sortedDebits[i]->id, i);  // a repeated id: the later entry
    }

    QHash<QString, std::int64_t> tagged;
    std::vector<std::int64_t> leftOf;
    leftOf.reserve(sortedPayments.size());
    for (std::size_t p = 0; p < sortedPayments.size(); ++p) {
        const LedgerPaymentEntry* payment = sortedPayments[p];
        std::int64_t left = std::max<std::int64_t>(payment->amountCents, 0);
        // Tags are followed whatever the dates, so a payment may reduce a debit that is newer than
        // itself. Only the later spreading by age compares times.
        for (const TaggedAdvance& tag : tagsOf[p]) {
            if (left < 1) break;
            const auto found = position.constFind(tag.advanceId);
            if (found == position.constEnd() || open[*found] <= 0) continue;
            // A tag with no amount, or one below 1, may take all that is left of the payment. The
            // next line caps the share by the payment and by the debit, so neither goes below
            // zero.
            std::int64_t take = tag.cents && *tag.cents >= 1 ? *tag.cents : left;
            take = std::min({take, left, open[*found]});
            open[*found] -= take;
            left -= take;
            // Records what was really taken, not the figure in the tag, so the next pass can
            // compare it with the settled sum.
            tagged[tag.advanceId] += take;
        }
        leftOf.push_back(left);
    }

    for (const auto& [advanceId, settled] : settledByDebitId) {
        const auto found = position.constFind(advanceId);
        if (found == position.constEnd()) continue;
        // Settled sums include what the tags already covered, so only the excess is deducted.
        // Taking the full sum would count tagged payments twice.
        const std::int64_t beyondTags = settled - tagged.value(advanceId);
        if (beyondTags > 0) open[*found] = std::max<std::int64_t>(open[*found] - beyondTags, 0);
    }

    // Debits before the first one with anything open are paid: each payment starts there.
    std::size_t firstOpen = 0;
    // Untagged money goes to the oldest open debit first. Open amounts only fall here, so
    // firstOpen never has to move back.
    for (std::size_t i = 0; i < sortedPayments.size(); ++i) {
        std::int64_t left = leftOf[i];
        while (firstOpen < open.size() && open[firstOpen] <= 0) ++firstOpen;
        for (std::size_t d = firstOpen; d < sortedDebits.size() && left > 0; ++d) {
            // A payment does not reach debits made after it; one with the same time still counts.
            // Breaking is enough because the debits are sorted. Money left over at this point is
            // not carried to later debits.
            if (sortedDebits[d]->createdAtMs > sortedPayments[i]->createdAtMs) break;
            const std::int64_t take = std::min(open[d], left);
            open[d] -= take;
            left -= take;
        }
    }

    std::map<QString, std::int64_t> result;
    for (std::size_t i = 0; i < sortedDebits.size(); ++i) {
        // Other debits absorb payments above but are not returned. Advances that are fully paid
        // stay in the map with 0.
        if (sortedDebits[i]->isHazelnutAdvance) result[sortedDebits[i]->id] = open[i];
    }
    return result;
}

// Exact, case-sensitive match. The source of handing out an advance, given by advanceSource, is
// not among these.
bool HazelnutAdvanceLedgerHelper::isTradePaymentSource(const QString& source) {
    return source == u"hazelnut_advance_settlement" || source == u"hazelnut_direct_purchase" ||
           source == u"hazelnut_price_cut";
}

// Recognises the same trades by how their text begins. The opening bracket is part of each prefix,
// and texts from advanceDescription such as "Hasat Avansı (Serbest TL)" do not match.
bool HazelnutAdvanceLedgerHelper::isTradePaymentText(const QString& description) {
    return description.startsWith(u"Fındık Fiyat Kesimi (") || description.startsWith(u"Doğrudan Fındık Alımı (") ||
           description.startsWith(u"Hasat Avansı Düşümü (");
}

// Shares the debt out in the order given. With a debt of 10000, a fixedKg advance of 6000 followed
// by a freeTl one of 5000 gives 6000 and 4000. In the reverse order both are listed in full, since
// a fixedKg advance lowers the cap only for those after it.
std::vector<HazelnutAdvanceSummary> HazelnutAdvanceLedgerHelper::capByDebt(std::vector<OpenAdvance> advances,
                                                                          std::int64_t debtCents) {
    std::vector<HazelnutAdvanceSummary> listed;
    std::int64_t cap = std::max<std::int64_t>(debtCents, 0);
    for (OpenAdvance& advance : advances) {
        std::int64_t open = advance.openCents;
        // A fixedKg advance is listed with its full open amount even when that exceeds the debt;
        // the cap just stops at zero.
        if (advance.summary.type == HazelnutAdvanceType::fixedKg) {
            cap = std::max<std::int64_t>(cap - open, 0);
        } else {
            // Skips rather than stops, because a fixedKg advance further on must still be listed.
            // Remainders of a single kuruş are dropped here and below.
            if (cap <= 1) continue;
            open = std::min(open, cap);
            cap -= open;
        }
        if (open <= 1) continue;
        advance.summary.remainingAmount = SafeMoney::fromCents(open);
        listed.push_back(std::move(advance.summary));
    }
    return listed;
}

namespace {

// Terms not given, not positive or no number are 0.
double term(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value > 0.0 ? *value : 0.0;
}

double numberOf(const Json& terms, const char* key) {
    const auto found = terms.find(key);
    if (found == terms.end()) return 0.0;
    if (found->is_number()) return found->get<double>();
    if (found->is_string()) return QString::fromStdString(found->get<std::string>()).toDouble();
    return 0.0;
}

QString turkish(double value) { return NumberFormatting::toTurkishQuantity(value, 3); }

}  // namespace

const QString& HazelnutAdvanceLedgerHelper::advanceSource() {
    static const QString source = QStringLiteral("hazelnut_advance");
    return source;
}

// Builds the readable ledger text from the terms that matter for the type; a term that is missing
// or not positive falls back to the shorter wording.
QString HazelnutAdvanceLedgerHelper::advanceDescription(const HazelnutAdvanceRequest& request) {
    const double commitment = term(request.commitmentKg);
    const double discount = term(request.discountPerKg);
    const double fixedPrice = term(request.fixedPricePerKg);
    switch (request.advanceType) {
        case HazelnutAdvanceType::discounted:
            return discount > 0.0 ? QStringLiteral("İndirimli Hasat Avansı (%1 ₺/kg indirim)").arg(turkish(discount))
                                  : QStringLiteral("İndirimli Hasat Avansı");
        case HazelnutAdvanceType::freeTl:
            return commitment > 0.0 ? QStringLiteral("Hasat Avansı (%1 kg taahhüt)").arg(turkish(commitment))
                                    : QStringLiteral("Hasat Avansı (Serbest TL)");
        case HazelnutAdvanceType::fixedKg: {
            QString kg = QStringLiteral("0");
            if (commitment > 0.0) {
                kg = turkish(commitment);
            } else if (fixedPrice > 0.0) {
                // Without a commitment the kilograms follow from the money: 10000 lira at 200 per
                // kg gives 50 kg. The check on the price also keeps the division away from zero.
                kg = turkish(request.amount.toLira() / fixedPrice);
            }
            const QString price = fixedPrice > 0.0 ? QStringLiteral(" @ %1 ₺/kg").arg(turkish(fixedPrice)) : QString();
            return QStringLiteral("Sabit Fiyatlı Fındık Avansı (%1 kg%2)").arg(kg, price);
        }
    }
    return QStringLiteral("Hasat Avansı (Serbest TL)");
}

// Stores the terms in the form that summaryFromTerms reads back, so key names must match there.
// Missing terms are saved as 0, and kilograms that advanceDescription derives from the price are
// not stored.
Json HazelnutAdvanceLedgerHelper::advanceMetadata(const HazelnutAdvanceRequest& request) {
    Json metadata = Json::object();
    metadata["source"] = toStd(advanceSource());
    metadata["advance_type"] = toStd(hazelnut_codes::toCode(request.advanceType));
    metadata["fixed_price_per_kg"] = term(request.fixedPricePerKg);
    metadata["discount_per_kg"] = term(request.discountPerKg);
    metadata["commitment_kg"] = term(request.commitmentKg);
    metadata["season"] = toStd(request.season);
    metadata["payment_method"] = toStd(request.paymentMethod);
    metadata["notes"] = toStd(request.notes.value_or(QString()));
    return metadata;
}

// Sets only the id, the type and the three terms. The remaining amount does not come from the
// terms; capByDebt fills it in later.
HazelnutAdvanceSummary HazelnutAdvanceLedgerHelper::summaryFromTerms(const QString& id, const Json& terms) {
    HazelnutAdvanceSummary summary;
    summary.id = id;
    const auto type = terms.find("advance_type");
    // A missing type, or one that is not text, is looked up as an empty code.
    summary.type = hazelnut_codes::advanceTypeFromCode(
        type != terms.end() && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString());
    summary.commitmentKg = numberOf(terms, "commitment_kg");
    summary.fixedPricePerKg = numberOf(terms, "fixed_price_per_kg");
    summary.discountPerKg = numberOf(terms, "discount_per_kg");
    return summary;
}

bool HazelnutAdvanceLedgerHelper::isCashMethod(const QString& paymentMethod) {
    // "NAKİT" typed with the Turkish capital İ is cash too.
    QString method = paymentMethod.trimmed();
    // Must come before toLower, which turns İ into an i followed by a combining dot, so the
    // comparison with "nakit" would fail.
    method.replace(QChar(0x0130), QLatin1Char('i'));
    method = method.toLower();
    return method == u"cash" || method == u"nakit";
}

// Returns silently when the amount is at least 1 and throws otherwise. Only the amount is checked;
// the other terms are left to term(), which turns unusable ones into 0.
void HazelnutAdvanceLedgerHelper::checkAdvance(const HazelnutAdvanceRequest& request) {
    if (request.amount.value() < 1) {
        throw ArgumentError(QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
    }
}

}  // namespace korvala

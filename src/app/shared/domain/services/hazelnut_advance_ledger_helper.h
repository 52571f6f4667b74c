#pragma once

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"
#include "domain/repositories/hazelnut_write_requests.h"
#include "platform/json.h"

namespace korvala {

// A debt of the producer's ledger as the advance replay sees it.
struct LedgerDebitEntry {
    QString id;
    std::int64_t createdAtMs = 0;
    std::int64_t amountCents = 0;
    bool isHazelnutAdvance = false;
};

// A payment of the producer's ledger. Only payments the trade wrote carry a description and
// allocations here: the listing leaves both empty for any other payment, so a tag typed into a
// collection note pays no advance through the tag pass.
struct LedgerPaymentEntry {
    QString id;
    std::int64_t createdAtMs = 0;
    std::int64_t amountCents = 0;
    QString description;
    // `settled_advances` of the metadata: objects with `id` and `amount_cents`.
    std::optional<Json> allocations;
};

struct TaggedAdvance {
    QString advanceId;
    std::optional<std::int64_t> cents;

    bool operator==(const TaggedAdvance&) const = default;
};

struct AdvanceAllocationTags {
    Json settledList = Json::array();
    QString tagSuffix;
};

// Harvest advances have no table: what is open of each is replayed from the producer's ledger,
// where the payments that paid advances back name them in tags "[adv:<id>=<kuruş>]".
class HazelnutAdvanceLedgerHelper {
public:
    HazelnutAdvanceLedgerHelper() = delete;

    static const QRegularExpression& advTagRegex();

    // Tags for a payment of `amountCents` that pays the advances in the given order.
    static AdvanceAllocationTags buildAdvanceAllocationTags(const std::vector<HazelnutAdvanceSummary>& advances,
                                                            std::int64_t amountCents);
    // The allocations first, then the description's tags whose advance no allocation named.
    static std::vector<TaggedAdvance> extractTaggedAdvances(const QString& description,
                                                            const std::optional<Json>& allocations);
    // Open kuruş by advance id: tagged payments first, then the settled kuruş the advances
    // carry themselves, then the rest of every payment oldest debit first, only to debits made
    // at or before it.
    static std::map<QString, std::int64_t> computeRemainingByAdvanceFromChronoLedger(
        const std::vector<LedgerDebitEntry>& debits, const std::map<QString, std::int64_t>& settledByDebitId,
        const std::vector<LedgerPaymentEntry>& payments);

    // The metadata `source` values of the legacy payments the trade writes.
    static bool isTradePaymentSource(const QString& source);
    // The texts the trade's payments begin with on the core ledger.
    static bool isTradePaymentText(const QString& description);

    // Open advances after the debt cap: fixed-price advances are listed whatever the balance
    // shows; the others only as far as the producer's debt still covers them, oldest first.
    struct OpenAdvance {
        HazelnutAdvanceSummary summary;
        std::int64_t openCents = 0;
    };
    static std::vector<HazelnutAdvanceSummary> capByDebt(std::vector<OpenAdvance> advances, std::int64_t debtCents);

    // The advance's ledger text by kind, numbers in Turkish notation.
    static QString advanceDescription(const HazelnutAdvanceRequest& request);
    // The advance's terms as its ledger metadata keeps them, in their order; `notes` is the
    // user's note (empty when none).
    static Json advanceMetadata(const HazelnutAdvanceRequest& request);
    // The terms of a stored advance read back into a summary (`id`, kind, kg and prices).
    static HazelnutAdvanceSummary summaryFromTerms(const QString& id, const Json& terms);
    // Both tills book the cash of an advance paid in cash ("cash" or "nakit", any case).
    static bool isCashMethod(const QString& paymentMethod);
    // ArgumentError for an advance below one kuruş, with the core ledger's text.
    static void checkAdvance(const HazelnutAdvanceRequest& request);
    static const QString& advanceSource();  // "hazelnut_advance"
};

}  // namespace korvala

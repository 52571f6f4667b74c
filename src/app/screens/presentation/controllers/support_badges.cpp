/*
 * Supplies the support screens' fixed texts and checks: badges for status and priority codes, the
 * choices of the ticket form, and validation of its two text fields. Both badge functions go
 * through badgeOf() with their own table, and the tables and choice lists are static locals built
 * on first use and returned by reference.
 */
#include "presentation/controllers/support_badges.h"

#include <map>

namespace korvala {

namespace {

// Counted on the trimmed text in UTF-16 units, so an emoji outside the basic plane counts as two.
// The number is also written out in the error message and has to change with it.
constexpr int kMinimumDescription = 10;

const std::map<QString, SupportBadge>& statusTable() {
    static const std::map<QString, SupportBadge> table = {
        {QStringLiteral("open"), {QStringLiteral("Açık"), SupportBadgeTone::accent}},
        {QStringLiteral("in_progress"), {QStringLiteral("İnceleniyor"), SupportBadgeTone::warning}},
        {QStringLiteral("pending_customer"), {QStringLiteral("Yanıt Bekleniyor"), SupportBadgeTone::information}},
        {QStringLiteral("resolved"), {QStringLiteral("Çözüldü"), SupportBadgeTone::accent}},
        {QStringLiteral("closed"), {QStringLiteral("Kapalı"), SupportBadgeTone::neutral}},
    };
    return table;
}

const std::map<QString, SupportBadge>& priorityTable() {
    // The labels are repeated in supportPriorities(); change both together or the form and the
    // badge will disagree. Tones are shared in pairs, so only the label tells P2 from P1.
    static const std::map<QString, SupportBadge> table = {
        {QStringLiteral("P4"), {QStringLiteral("Düşük"), SupportBadgeTone::neutral}},
        {QStringLiteral("P3"), {QStringLiteral("Normal"), SupportBadgeTone::neutral}},
        {QStringLiteral("P2"), {QStringLiteral("Yüksek"), SupportBadgeTone::error}},
        {QStringLiteral("P1"), {QStringLiteral("Acil"), SupportBadgeTone::error}},
    };
    return table;
}

SupportBadge badgeOf(const std::map<QString, SupportBadge>& table, const QString& code) {
    // Lookup is case-sensitive: "p1" misses "P1" and comes back as a neutral badge labelled "p1".
    const auto found = table.find(code);
    return found == table.end() ? SupportBadge{code, SupportBadgeTone::neutral} : found->second;
}

}  // namespace

const std::vector<SupportChoice>& supportCategories() {
    static const std::vector<SupportChoice> choices = {
        {QStringLiteral("technical"), QStringLiteral("Teknik Sorun")},
        {QStringLiteral("usage"), QStringLiteral("Kullanım & Özellik İsteği")},
        {QStringLiteral("billing"), QStringLiteral("Fatura & Ödeme")},
        {QStringLiteral("other"), QStringLiteral("Yazıcı / Donanım & Diğer")},
    };
    return choices;
}

const std::vector<SupportChoice>& supportPriorities() {
    // A vector keeps the written order, lowest urgency first; the badge map would iterate from P1
    // to P4.
    static const std::vector<SupportChoice> choices = {
        {QStringLiteral("P4"), QStringLiteral("Düşük")},
        {QStringLiteral("P3"), QStringLiteral("Normal")},
        {QStringLiteral("P2"), QStringLiteral("Yüksek")},
        {QStringLiteral("P1"), QStringLiteral("Acil")},
    };
    return choices;
}

SupportBadge supportStatusBadge(const QString& code) { return badgeOf(statusTable(), code); }

SupportBadge supportPriorityBadge(const QString& code) { return badgeOf(priorityTable(), code); }

SupportFormErrors validateSupportTicketForm(const QString& subject, const QString& description) {
    // The fields are checked independently, so both errors can be set at once.
    SupportFormErrors errors;
    if (subject.trimmed().isEmpty()) errors.subject = QStringLiteral("Konu başlığı zorunludur");
    const QString body = description.trimmed();
    // Emptiness is tested first because an empty text is also too short and would otherwise get
    // the length message. "  Bozuk  " trims to 5 characters and fails; exactly 10 passes.
    if (body.isEmpty()) {
        errors.description = QStringLiteral("Açıklama zorunludur");
    } else if (body.size() < kMinimumDescription) {
        errors.description = QStringLiteral("Lütfen sorunu en az 10 karakterle açıklayın");
    }
    return errors;
}

}  // namespace korvala

/*
 * Turns stored escrow movements into display data: list lines grouped by month, the rows of one
 * movement's detail, and escrow or price-cut entities rebuilt from a single line. On the list and
 * detail paths kindOf runs first, since title, tone, sign and rows follow from the kind it
 * derives. Weights, balances and amounts are taken as stored and only formatted, never
 * recalculated. Absent values become zero, a default label or a row left out, depending on the
 * place.
 */
#include "presentation/controllers/customer_escrow_movement_view.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

#include "config/number_formatting.h"
#include "platform/turkish_locale.h"
#include "presentation/controllers/hazelnut_receipt_service.h"

namespace korvala::escrow_history {

namespace {

// Makes \s match Unicode white space too, such as a no-break space pasted into a note; without it
// the cleaning patterns would leave such blanks in place.
constexpr auto kRegexOptions = QRegularExpression::UseUnicodePropertiesOption;

// The test trims, but the text comes back untrimmed: " Depo 2 " keeps its spaces, while a text of
// blanks alone gives the fallback.
QString textOr(const std::optional<QString>& text, const QString& fallback) {
    return text && !text->trimmed().isEmpty() ? *text : fallback;
}

bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

QString warehouseOf(const CustomerEscrowMovementEntity& line) {
    return textOr(line.warehouseName, QStringLiteral("Ana Depo"));
}

QString titleOf(const CustomerEscrowMovementEntity& line, MovementKind kind) {
    const QString settlement = u'(' + settlementLabel(line.settlementType) + u')';
    switch (kind) {
        case MovementKind::intake:
            return hasText(line.receiptNo) ? QStringLiteral("Emanet Girişi (") + *line.receiptNo + u')'
                                           : QStringLiteral("Emanet Fındık Girişi");
        case MovementKind::giveBack:
            return hasText(line.receiptNo) ? QStringLiteral("Emanet İadesi / Çıkış (") + *line.receiptNo + u')'
                                           : QStringLiteral("Emanet İadesi / Çıkış");
        case MovementKind::directPurchase:
            return QStringLiteral("Doğrudan Alım ") + settlement;
        case MovementKind::automaticOffset:
            return QStringLiteral("Otomatik Avans Düşümü ") + settlement;
        case MovementKind::cut:
            return QStringLiteral("Fiyat Kesimi ") + settlement;
    }
    return {};
}

QString detailOf(const CustomerEscrowMovementEntity& line, MovementKind kind) {
    const QString rendiment = rendimentText(line.rendiment);
    switch (kind) {
        case MovementKind::intake: {
            QString text = rendiment + QStringLiteral(" Randıman • ") + warehouseOf(line);
            // An empty count reads as 0 and fails the test, so the dereference needs no check of
            // its own. A count of 12 adds " • 12 Çuval".
            if (line.sackCount.value_or(0) >= 1) text += QStringLiteral(" • %1 Çuval").arg(*line.sackCount);
            return text;
        }
        case MovementKind::giveBack:
            return rendiment + QStringLiteral(" Randıman • ") + warehouseOf(line) + QStringLiteral(" • Fındık İadesi");
        case MovementKind::directPurchase:
        case MovementKind::automaticOffset:
        case MovementKind::cut:
            // A price that is not stored is written as zero here, while addCutRows leaves its row
            // out.
            return u'₺' + kgText(line.effectivePrice.value_or(0.0)) + QStringLiteral("/kg (50 R: ₺") +
                   kgText(line.basePrice50.value_or(0.0)) + QStringLiteral(") • ") + rendiment + QStringLiteral(" R");
    }
    return {};
}

// The year belongs in the key, or January of two years would fall into one group. The month is
// taken in local time, as in timeText, so a movement near midnight at a month's end is grouped
// under the date it shows.
QString monthKeyOf(Timestamp time) {
    return turkishLocale().toString(QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()), QStringLiteral("MMMM yyyy"));
}

struct DetailLook {
    QString title;
    QString printLabel;
    QString printColor;
};

DetailLook detailLookOf(MovementKind kind) {
    switch (kind) {
        case MovementKind::intake:
            return {QStringLiteral("Emanet Giriş Fişi"), QStringLiteral("Makbuz Yazdır"), QStringLiteral("#086B48")};
        case MovementKind::giveBack:
            return {QStringLiteral("Emanet İade / Çıkış Tutanağı"), QStringLiteral("Tutanak Yazdır"), QStringLiteral("#DC2626")};
        case MovementKind::directPurchase:
            return {QStringLiteral("Doğrudan Fındık Alım / Müstahsil Fişi"), QStringLiteral("Fiş Yazdır"),
                    QStringLiteral("#B8870E")};
        case MovementKind::automaticOffset:
        case MovementKind::cut:
            return {QStringLiteral("Emanet Fiyat Kesim Fişi"), QStringLiteral("Fiş Yazdır"), QStringLiteral("#B8870E")};
    }
    return {};
}

void addCutRows(std::vector<DetailRow>& rows, const CustomerEscrowMovementEntity& line, MovementKind kind) {
    const QString kg = kgText(line.kg);
    if (kind == MovementKind::directPurchase) {
        rows.push_back({QStringLiteral("Alınan Net Miktar"), kg + QStringLiteral(" kg"), true, Tone::success});
    } else {
        rows.push_back({QStringLiteral("Kesilen Miktar"), u'-' + kg + QStringLiteral(" kg"), true, Tone::warning});
    }
    if (line.basePrice50 && *line.basePrice50 > 0) {
        rows.push_back({QStringLiteral("50 Randıman Taban Fiyat"), u'₺' + kgText(*line.basePrice50) + QStringLiteral(" / kg")});
    }
    if (line.effectivePrice && *line.effectivePrice > 0) {
        rows.push_back(
            {QStringLiteral("Net Randımanlı Fiyat"), u'₺' + kgText(*line.effectivePrice) + QStringLiteral(" / kg"), true});
    }
    const double stopaj = line.stopajAmount.value_or(0.0);
    const double borsa = line.borsaAmount.value_or(0.0);
    // A deduction above zero brings in the gross row and changes the label of the total. A plain
    // cut with stopaj 200 and borsa 0 gets the gross row, one minus row for stopaj, then its total
    // as "Net Ödenecek Tutar". With both at 0 the same cut shows only "Toplam Kesim Tutarı".
    const bool hasDeduction = stopaj > 0 || borsa > 0;
    if (hasDeduction) {
        rows.push_back({QStringLiteral("Brüt Tutar"), u'₺' + kgText(line.grossAmount.value_or(line.totalAmount.value_or(0.0)))});
        if (stopaj > 0) {
            rows.push_back({QStringLiteral("Stopaj (%") + QString::number(line.stopajRate.value_or(0.0), 'f', 0) + u')',
                            QStringLiteral("-₺") + kgText(stopaj), false, Tone::danger});
        }
        if (borsa > 0) {
            // One decimal is kept for this rate, unlike the stopaj rate above: 0.2 without
            // decimals would read as 0.
            rows.push_back({QStringLiteral("Borsa Tescil (%") + NumberFormatting::toTurkishFixed(line.borsaRate.value_or(0.0), 1) + u')',
                            QStringLiteral("-₺") + kgText(borsa), false, Tone::danger});
        }
    }
    // Without a stored total the row is left out rather than shown as zero. A direct purchase is
    // labelled as net even when nothing was deducted.
    if (line.totalAmount) {
        const bool isNet = hasDeduction || kind == MovementKind::directPurchase;
        rows.push_back({isNet ? QStringLiteral("Net Ödenecek Tutar") : QStringLiteral("Toplam Kesim Tutarı"),
                        u'₺' + kgText(*line.totalAmount), true, Tone::success});
    }
    rows.push_back({QStringLiteral("Ödeme / İşlem Türü"), settlementLabel(line.settlementType)});
}

}  // namespace

MovementKind kindOf(const CustomerEscrowMovementEntity& line) {
    switch (line.type) {
        case CustomerEscrowMovementType::escrowIn:
            return MovementKind::intake;
        case CustomerEscrowMovementType::returnOut:
            return MovementKind::giveBack;
        case CustomerEscrowMovementType::priceCut:
            // The flag is tested before the note, so a direct purchase whose note also mentions an
            // advance stays a direct purchase. The search below is case-sensitive, and a price cut
            // without a note ends as a plain cut.
            if (line.isDirectPurchase) return MovementKind::directPurchase;
            // Told apart by the stored note, before cleaning renames its wording.
            if (line.notes && line.notes->contains(QStringLiteral("otomatik avans"))) return MovementKind::automaticOffset;
            return MovementKind::cut;
    }
    return MovementKind::cut;
}

bool isCutKind(MovementKind kind) {
    return kind == MovementKind::directPurchase || kind == MovementKind::automaticOffset || kind == MovementKind::cut;
}

// An empty optional equals neither code, so a missing settlement and an unknown one both read as
// "Cariye Alacak". A new code needs its own line here, or it will be shown under that label.
QString settlementLabel(const std::optional<QString>& settlementType) {
    if (settlementType == QStringLiteral("OFFSET_DEBT")) return QStringLiteral("Borçtan Düşüm");
    if (settlementType == QStringLiteral("CASH_PAID")) return QStringLiteral("Kasadan Nakit Ödeme");
    return QStringLiteral("Cariye Alacak");
}

// Blanks are collapsed after the removals, because those can leave runs of spaces, and the ends
// are trimmed last. "Kesim  [adv:42] | META:x" loses its META tail, then the tag with the spaces
// before it, and ends as "Kesim". A missing note gives an empty string, which movementDetailOf and
// the rebuilt entities test for before using it.
QString cleanEscrowDisplayNote(const std::optional<QString>& note) {
    if (!note) return {};
    static const QRegularExpression meta(QStringLiteral("\\s*\\|\\s*META:.*\\z"), kRegexOptions);
    static const QRegularExpression advanceTag(QStringLiteral("\\s*\\[adv:[^\\]]+\\]"), kRegexOptions);
    static const QRegularExpression spaces(QStringLiteral("\\s{2,}"), kRegexOptions);
    QString text = *note;
    text.remove(meta);
    text.remove(advanceTag);
    text.replace(QStringLiteral("otomatik avans mahsubu"), QStringLiteral("otomatik avans düşümü"));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

// Prices and amounts in this namespace are formatted with this too, so changing the 3 changes
// money texts as well as weights.
QString kgText(double kg) { return NumberFormatting::toTurkishQuantity(kg, 3); }
QString liraText(MoneyCents amount) { return NumberFormatting::toTurkishCurrency(amount.toLira()); }
QString rendimentText(double rendiment) { return HazelnutReceiptService::rendimentText(rendiment); }
QString timeText(Timestamp time) {
    return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

MovementLine movementLineOf(const CustomerEscrowMovementEntity& line) {
    MovementLine row;
    row.line = line;
    row.kind = kindOf(line);
    row.title = titleOf(line, row.kind);
    row.time = timeText(line.createdAt);
    row.detail = detailOf(line, row.kind);
    row.note = cleanEscrowDisplayNote(line.notes);
    const bool isIncoming = row.kind == MovementKind::intake || row.kind == MovementKind::directPurchase;
    // A direct purchase gets no sign although it shares the intake's tone. For 250 kg, an intake
    // shows a plus, a direct purchase the bare weight, and a give-back or either kind of cut a
    // minus.
    const QString sign = row.kind == MovementKind::intake ? QStringLiteral("+")
                         : row.kind == MovementKind::directPurchase ? QString()
                                                                    : QStringLiteral("-");
    row.kg = sign + kgText(line.kg) + QStringLiteral(" kg");
    row.kgTone = isIncoming ? Tone::success : Tone::warning;
    if (row.kind != MovementKind::intake && line.totalAmount) row.amount = u'₺' + kgText(*line.totalAmount);
    row.balanceChip = QStringLiteral("Kalan: ") + kgText(line.balanceAfterKg) + QStringLiteral(" kg");
    return row;
}

std::vector<MonthGroup> groupMovementsByMonth(const std::vector<CustomerEscrowMovementEntity>& lines) {
    // Sorting pointers avoids copying the entities; they point into lines, which must stay
    // unchanged until the loop is done. The sort puts the newest first and keeps the given order
    // for equal times.
    std::vector<const CustomerEscrowMovementEntity*> sorted;
    sorted.reserve(lines.size());
    for (const CustomerEscrowMovementEntity& line : lines) sorted.push_back(&line);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* left, const auto* right) { return left->createdAt > right->createdAt; });
    std::vector<MonthGroup> groups;
    std::unordered_map<QString, std::size_t> indexOfKey;
    for (const CustomerEscrowMovementEntity* line : sorted) {
        const QString key = monthKeyOf(line->createdAt);
        // groups.size() is the place a new group will take, so the push has to follow at once. For
        // March, March, February the indices are 0, 0 and 1: the second March finds its key and
        // joins group 0. An index stays right when the vector grows, where a pointer to a group
        // might not.
        auto [found, isNew] = indexOfKey.try_emplace(key, groups.size());
        if (isNew) groups.push_back({key, turkishUpper(key), {}});
        groups[found->second].lines.push_back(movementLineOf(*line));
    }
    return groups;
}

MovementDetail movementDetailOf(const CustomerEscrowMovementEntity& line, const QString& customerName,
                                const QString& customerPhone) {
    MovementDetail detail;
    detail.kind = kindOf(line);
    const DetailLook look = detailLookOf(detail.kind);
    detail.title = look.title;
    detail.printLabel = look.printLabel;
    detail.printColor = look.printColor;
    detail.time = timeText(line.createdAt);
    detail.cleanedNote = cleanEscrowDisplayNote(line.notes);
    detail.canSendWhatsApp = !customerPhone.trimmed().isEmpty();
    detail.hasProducerDocuments = isCutKind(detail.kind);
    const int sacks = line.sackCount.value_or(0);
    // The label text is set only for an intake with at least one sack; other kinds go without it
    // even if a count is stored.
    if (detail.kind == MovementKind::intake && sacks > 0) detail.labelButton = QStringLiteral("Etiket (%1)").arg(sacks);

    // Rows are pushed in display order: the shared head, the part for the kind, then the balance
    // and the note. Some are left out when their value is missing, blank or not above zero, so a
    // row's position must not be relied on.
    std::vector<DetailRow>& rows = detail.rows;
    rows.push_back({QStringLiteral("Müşteri"), customerName, false, Tone::primary, true});
    if (hasText(line.receiptNo)) rows.push_back({QStringLiteral("Fiş / Parti No"), *line.receiptNo});
    if (hasText(line.warehouseName)) rows.push_back({QStringLiteral("Depo"), *line.warehouseName});
    rows.push_back({QStringLiteral("Randıman"), rendimentText(line.rendiment) + QStringLiteral(" Randıman")});
    switch (detail.kind) {
        case MovementKind::intake:
            if (line.grossKg.value_or(0.0) > 0) rows.push_back({QStringLiteral("Brüt Kilo"), kgText(*line.grossKg) + QStringLiteral(" kg")});
            if (sacks > 0) rows.push_back({QStringLiteral("Çuval Sayısı"), QStringLiteral("%1 Adet").arg(sacks)});
            if (line.tareKg.value_or(0.0) > 0) rows.push_back({QStringLiteral("Dara"), kgText(*line.tareKg) + QStringLiteral(" kg")});
            rows.push_back({QStringLiteral("Net Emanet Kilo"), u'+' + kgText(line.kg) + QStringLiteral(" kg"), true, Tone::success});
            break;
        case MovementKind::giveBack:
            rows.push_back({QStringLiteral("İade Edilen Miktar"), u'-' + kgText(line.kg) + QStringLiteral(" kg"), true, Tone::danger});
            break;
        case MovementKind::directPurchase:
        case MovementKind::automaticOffset:
        case MovementKind::cut:
            addCutRows(rows, line, detail.kind);
            break;
    }
    rows.push_back({QStringLiteral("İşlem Sonrası Kalan Emanet"), kgText(line.balanceAfterKg) + QStringLiteral(" kg"), true,
                    Tone::success, true});
    if (!detail.cleanedNote.isEmpty()) rows.push_back({QStringLiteral("Notlar"), detail.cleanedNote});
    return detail;
}

// Builds the escrow as this movement recorded it, not as it is now: remainingKg is the balance
// stored with the line, and both times are its creation time. A line of 480 kg with neither gross
// nor tare stored gives gross 480, tare 0 and net 480.
CustomerHazelnutEscrowEntity rebuiltEscrowOf(const CustomerEscrowMovementEntity& line) {
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = line.escrowId;
    escrow.customerId = line.customerId;
    escrow.warehouseId = hasText(line.warehouseId) ? *line.warehouseId : QStringLiteral("default");
    escrow.warehouseName = line.warehouseName;
    escrow.receiptNo = line.receiptNo;
    escrow.grossKg = line.grossKg.value_or(line.kg);
    escrow.sackCount = line.sackCount.value_or(0);
    escrow.tareKg = line.tareKg.value_or(0.0);
    escrow.netKg = line.kg;
    escrow.rendiment = line.rendiment;
    escrow.remainingKg = line.balanceAfterKg;
    escrow.status = QStringLiteral("active");
    const QString note = cleanEscrowDisplayNote(line.notes);
    if (!note.isEmpty()) escrow.notes = note;
    escrow.createdAt = line.createdAt;
    escrow.updatedAt = line.createdAt;
    return escrow;
}

// The id is the movement's own, whereas the rebuilt escrow takes escrowId. The kind is not checked
// here, so callers should pass cut kinds, which movementDetailOf marks with hasProducerDocuments.
HazelnutPriceCutEntity rebuiltCutOf(const CustomerEscrowMovementEntity& line) {
    HazelnutPriceCutEntity cut;
    cut.id = line.id;
    cut.escrowId = line.escrowId;
    cut.customerId = line.customerId;
    cut.rendiment = line.rendiment;
    cut.isDirectPurchase = line.isDirectPurchase;
    if (line.settlementType) cut.settlementType = *line.settlementType;
    cut.createdAt = line.createdAt;
    cut.cutKg = line.kg;
    cut.basePrice50 = line.basePrice50.value_or(0.0);
    cut.effectivePrice = line.effectivePrice.value_or(0.0);
    cut.stopajRate = line.stopajRate.value_or(0.0);
    cut.stopajAmount = line.stopajAmount.value_or(0.0);
    cut.borsaRate = line.borsaRate.value_or(0.0);
    cut.borsaAmount = line.borsaAmount.value_or(0.0);
    cut.totalAmount = line.totalAmount.value_or(0.0);
    // Falls back from gross to total to zero: with only a total of 9800 stored, gross becomes 9800
    // too, which fits a cut without deductions.
    cut.grossAmount = line.grossAmount.value_or(line.totalAmount.value_or(0.0));
    const QString note = cleanEscrowDisplayNote(line.notes);
    if (!note.isEmpty()) cut.notes = note;
    return cut;
}

}  // namespace korvala::escrow_history

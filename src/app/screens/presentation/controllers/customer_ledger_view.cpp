/*
 * Turns a customer, the ledger rows and the balance into what the customer page shows: header,
 * balance cards, rows grouped by month, and the texts around deleting. A negative balance is debt,
 * a positive one credit; lira amounts become kuruş before they are added or compared as open
 * parts. A row does not carry what is still open of it: that is worked out by letting the money
 * given back settle the oldest debts first. One groupByMonth does this over a whole ledger in any
 * order, the other over its newest rows and the unsettled sum, and both hand rows and open parts
 * to monthGroupsOf.
 */
#include "presentation/controllers/customer_ledger_view.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/repositories/hazelnut_entities.h"
#include "domain/utils/ledger_entry_titles.h"
#include "domain/utils/ledger_open_debt.h"
#include "domain/utils/phone_numbers.h"
#include "domain/utils/safe_money.h"
#include "config/turkish_normalization.h"
#include "platform/errors.h"
#include "platform/local_calendar.h"
#include "providers/customer_providers.h"

namespace korvala::customer_ledger {

namespace {

// Just under one kuruş: 0.01 lira counts as an amount, while the residue of floating-point sums
// does not.
constexpr double kNoAmount = 0.009;

MoneyCents ledgerCents(double lira) { return MoneyCents(SafeMoney::toCents(lira)); }
QString ledgerCurrency(MoneyCents value) { return NumberFormatting::kurusToTurkishCurrency(value.value()); }
QString ledgerCurrency(double lira) { return ledgerCurrency(ledgerCents(lira)); }

// "1.212,50": two decimals in Turkish notation, without the sign.
QString plainTwoDecimals(MoneyCents value) {
    // Made positive first because mid(1) below cuts a single character, the currency sign; a minus
    // would take its place.
    const std::int64_t whole = value.value() < 0 ? -value.value() : value.value();
    return NumberFormatting::kurusToTurkishCurrency(whole).mid(1);
}

bool isSale(const FinancialTransactionEntity& row) { return row.type == QLatin1String("sale"); }
// "payment" and "collection" are two type names handled alike here.
bool isCollection(const FinancialTransactionEntity& row) {
    return row.type == QLatin1String("collection") || row.type == QLatin1String("payment");
}
// A sale with no debt part was paid in full at once; a sale with some debt is treated as a debt,
// even if part of it was paid.
bool isCashSale(const FinancialTransactionEntity& row) { return isSale(row) && row.debtAmount <= kNoAmount; }
bool isRefund(const FinancialTransactionEntity& row) { return row.type == QLatin1String("refund"); }
// paidAmount splits the refunds: 0 means the sum went to the balance, 50 means money was handed
// out. The next test is the exact opposite, so a refund matches one of the two.
bool isBalanceRefund(const FinancialTransactionEntity& row) { return isRefund(row) && row.paidAmount <= kNoAmount; }
bool isCashRefund(const FinancialTransactionEntity& row) { return isRefund(row) && row.paidAmount > kNoAmount; }
using ledger_open_debt::debtSize;
using ledger_open_debt::isDebt;

// Payments and balance refunds: what the customer gave back against the debts.
MoneyCents paymentPool(const std::vector<FinancialTransactionEntity>& all) {
    MoneyCents pool;
    for (const FinancialTransactionEntity& row : all) pool = pool + ledger_open_debt::paidBack(row);
    return pool;
}

// Serves as the upper limit for an open part: -250 gives 250 lira in kuruş, while a credit or an
// even balance gives zero.
MoneyCents currentDebt(double balance) { return isInDebt(balance) ? ledgerCents(std::abs(balance)) : MoneyCents(); }

// The result points into `all`, which must outlive it and stay unchanged. The stable sort keeps
// rows of one moment in their listed order, which decides which of them is settled first.
std::vector<const FinancialTransactionEntity*> oldestFirst(const std::vector<FinancialTransactionEntity>& all) {
    std::vector<const FinancialTransactionEntity*> sorted;
    sorted.reserve(all.size());
    for (const FinancialTransactionEntity& row : all) sorted.push_back(&row);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->createdAt < b->createdAt; });
    return sorted;
}

// One debt's open part after the pool has gone to the older ones.
MoneyCents takeFromPool(MoneyCents size, MoneyCents& pool) {
    // With 300 in the pool, a debt of 200 is closed and leaves 100; the next one of 250 then has
    // 150 open and empties the pool. Debts after that stay open in full.
    if (pool >= size) {
        pool = pool - size;
        return MoneyCents();
    }
    const MoneyCents open = size - pool;
    pool = MoneyCents();
    return open;
}

QString metadataText(const FinancialTransactionEntity& row, const char* key) {
    // Missing metadata, a missing key and a null value all give an empty text. A number or an
    // object comes back as its JSON text.
    if (!row.metadata || !row.metadata->is_object()) return {};
    const auto found = row.metadata->find(key);
    if (found == row.metadata->end() || found->is_null()) return {};
    if (found->is_string()) return jsonToQString(*found);
    return dumpJson(*found);
}

// A key whose value is null counts as present here, unlike in metadataText(), which gives an empty
// text for it.
bool hasMetadata(const FinancialTransactionEntity& row, const char* key) {
    return row.metadata && row.metadata->is_object() && row.metadata->contains(key);
}

QString sourceOf(const FinancialTransactionEntity& row) { return metadataText(row, "source"); }

// "dd.MM.yyyy HH:mm", written by hand: a long ledger formats thousands of them.
QString dayTimeText(const std::pair<QDate, QTime>& local) {
    const auto& [day, time] = local;
    char16_t text[16];
    const auto put = [&text](int at, int value, int digits) {
        // Digits are written from the last place back, so 7 in two places becomes "07".
        for (int index = digits - 1; index >= 0; --index, value /= 10) text[at + index] = char16_t(u'0' + value % 10);
    };
    put(0, day.day(), 2);
    text[2] = u'.';
    put(3, day.month(), 2);
    text[5] = u'.';
    // A negative year would give characters outside the digits, and a fifth digit would be lost,
    // so the year is held to four places.
    put(6, std::clamp(day.year(), 0, 9999), 4);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    // The buffer has no terminator, so the length is passed. QString copies the characters, which
    // lets the local array go.
    return QString(reinterpret_cast<const QChar*>(text), 16);
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

QString firstCharacterUpper(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    // A character outside the 16-bit range takes two QChars, and taking one would leave half a
    // character in the avatar.
    return name.left(name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1).toUpper();
}

}  // namespace

// A "balance" entry in the details wins over the one stored with the customer, which is used when
// there are no details or they lack the entry.
double effectiveBalance(const CustomerEntity& customer, const std::map<QString, double>* details) {
    if (details) {
        const auto found = details->find(QStringLiteral("balance"));
        if (found != details->end()) return found->second;
    }
    return customer.balance;
}

bool isNoBalance(double balance) { return std::abs(balance) < 0.01; }
// The limit differs slightly from isNoBalance(): a balance of -0.0095 passes both tests, so in
// callers that use both the order of the tests decides.
bool isInDebt(double balance) { return balance < -kNoAmount; }

HeaderTone headerToneOf(double balance) {
    if (isInDebt(balance)) return HeaderTone::debt;
    if (isNoBalance(balance)) return HeaderTone::clear;
    return HeaderTone::credit;
}

// The word in front carries the direction, so the amount is shown unsigned: -1250.5 reads as
// "Borç" with 1.250,50.
QString headerChipText(double balance) {
    if (isNoBalance(balance)) return ledgerCurrency(MoneyCents()) + QStringLiteral(" (Net)");
    if (isInDebt(balance)) return QStringLiteral("Borç: ") + ledgerCurrency(std::abs(balance));
    return QStringLiteral("Alacak: ") + ledgerCurrency(balance);
}

int heroHeightFor(const CustomerEntity& customer) {
    // The two additions use the same blank tests as the tax and address lines in headerOf(), so
    // the height follows the lines shown: both present gives 168 + 22 + 22 = 212. Change the tests
    // together.
    return 168 + (isBlank(customer.taxNumber) ? 0 : 22) + (isBlank(customer.address) ? 0 : 22);
}

HeaderView headerOf(const CustomerEntity& customer, double escrowKg) {
    HeaderView view;
    view.avatar = firstCharacterUpper(customer.name);
    view.title = TurkishNormalization::toTurkishUpperCase(customer.name);
    // Without a phone number the subtitle falls back to the day the customer was recorded, in
    // local time.
    view.subtitle = customer.phone.isEmpty()
                        ? QStringLiteral("Kayıt: ") + QDateTime::fromMSecsSinceEpoch(customer.createdAt.epochMilliseconds())
                                                          .toString(QStringLiteral("dd.MM.yyyy"))
                        : formatPhoneForDisplay(customer.phone);
    if (!isBlank(customer.taxNumber)) {
        view.taxLine = QStringLiteral("TCKN/VKN: ") + customer.taxNumber->trimmed();
        // The tax office is shown only behind a tax number; alone it is left out.
        if (!isBlank(customer.taxOffice)) view.taxLine += QStringLiteral(" • ") + customer.taxOffice->trimmed();
    }
    if (!isBlank(customer.address)) view.address = *customer.address;
    if (escrowKg > 0.01) view.escrowChip = QStringLiteral("🌰 ") + NumberFormatting::toTurkishQuantity(escrowKg) + QStringLiteral(" kg Emanet");
    return view;
}

double escrowTotalOf(const std::vector<CustomerHazelnutEscrowEntity>& lots) {
    double total = 0.0;
    for (const CustomerHazelnutEscrowEntity& lot : lots) {
        // Lots with 0.01 kg or less left are skipped one by one, so many small residues cannot add
        // up to a visible total.
        if (lot.remainingKg > 0.01) total += lot.remainingKg;
    }
    return total;
}

std::array<StatCard, 3> balanceCardsOf(const CustomerEntity& customer, const std::map<QString, double>& details) {
    const double balance = effectiveBalance(customer, &details);
    // Starts as the even case; the branches below replace what differs. The figure is unsigned
    // because the subtitle says which way it goes.
    StatCard net{QStringLiteral("Net Bakiye"), ledgerCurrency(std::abs(balance)), {}, Tone::neutral, Icon::checkCircle};
    if (isNoBalance(balance)) {
        net.subtitle = QStringLiteral("Bakiye Yok");
    } else if (isInDebt(balance)) {
        net.subtitle = QStringLiteral("Borçlu");
        net.tone = Tone::danger;
        net.icon = Icon::arrowDown;
    } else {
        net.subtitle = QStringLiteral("Alacaklı");
        net.tone = Tone::success;
        net.icon = Icon::arrowUp;
    }
    const auto entry = [&details](const char* key) {
        // A missing key reads as 0, so the card shows a zero amount.
        const auto found = details.find(QString::fromLatin1(key));
        return found == details.end() ? 0.0 : found->second;
    };
    return {net,
            StatCard{QStringLiteral("Toplam Borç / Çıkış"), ledgerCurrency(entry("totalDebt")), QStringLiteral("Satış & Elden Borç"),
                     Tone::warning, Icon::wallet},
            StatCard{QStringLiteral("Toplam Ödeme"), ledgerCurrency(entry("totalPaid")), QStringLiteral("Tahsilat & Peşin"),
                     Tone::success, Icon::checkCircle}};
}

// The label comes from the shared title function, while icon and tone are chosen here by type and
// then by source. An unknown source falls to the plain look of its type, and an unknown type to
// the neutral receipt.
TxnStyle txnStyle(const FinancialTransactionEntity& row) {
    const QString source = sourceOf(row);
    const QString label = ledgerEntryTitle(row.type, row.debtAmount > kNoAmount, source);
    if (isSale(row)) {
        if (row.debtAmount <= kNoAmount) return {label, Icon::cart, Tone::primary};
        return {label, Icon::cart, Tone::danger};
    }
    if (row.type == QLatin1String("manual_debt")) {
        if (source == QLatin1String("hazelnut_advance")) return {label, Icon::handshake, Tone::warning};
        return {label, Icon::addCard, Tone::danger};
    }
    if (isCollection(row)) {
        if (source == QLatin1String("hazelnut_direct_purchase")) return {label, Icon::shoppingBag, Tone::success};
        // Price cuts and advance settlements are stored as collections too; the source sets them
        // apart from a plain payment.
        if (source == QLatin1String("hazelnut_price_cut") || source == QLatin1String("hazelnut_advance_settlement")) {
            return {label, Icon::scale, Tone::warning};
        }
        return {label, Icon::priceCheck, Tone::success};
    }
    if (isRefund(row)) return {label, Icon::undo, Tone::warning};
    if (row.type == QLatin1String("cancellation")) return {label, Icon::cancel, Tone::neutral};
    return {label, Icon::receipt, Tone::neutral};
}

namespace {

// Whether any blank follows another: only then has the run rule work to do.
bool hasBlankRun(const QString& text) {
    // Starts at the second character, so empty and one-character texts have no run. A single tab
    // or line break is not a run and stays.
    for (qsizetype at = 1; at < text.size(); ++at) {
        if (text.at(at).isSpace() && text.at(at - 1).isSpace()) return true;
    }
    return false;
}

}  // namespace

QString cleanLedgerDisplayText(const QString& text) {
    if (text.isEmpty()) return {};
    // Most texts have no tag: a ledger of thousands of rows skips the patterns.
    if (!text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('[')) && !hasBlankRun(text)) return text.trimmed();
    // "." stops at a line break, so a META part spanning lines stays.
    static const QRegularExpression meta(QStringLiteral("\\s*\\|\\s*META:.*$"));
    // The blanks before a tag go with it, those after it stay: "Avans [adv:12]  ödendi" first
    // becomes "Avans  ödendi" and the run rule then leaves one blank. A tag with nothing after the
    // colon does not match.
    static const QRegularExpression advance(QStringLiteral("\\s*\\[adv:[^\\]]+\\]"));
    static const QRegularExpression method(QStringLiteral("\\s*\\[pm:[^\\]]+\\]"));
    static const QRegularExpression fieldTag(QStringLiteral("\\s*\\[ft:[^\\]]+\\]"));
    // The Unicode option lets \s match blanks such as the no-break space, as QChar::isSpace() does
    // in hasBlankRun().
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    QString cleaned = text;
    // A pattern runs only where its literal part is: most tagged rows carry one or two tags.
    // Without the multi-line flag "$" is the end of the text (or just before a final break).
    if (cleaned.contains(QLatin1String("META:"))) cleaned.remove(meta);
    if (cleaned.contains(QLatin1String("[adv:"))) cleaned.remove(advance);
    if (cleaned.contains(QLatin1String("[pm:"))) cleaned.remove(method);
    if (cleaned.contains(QLatin1String("[ft:"))) cleaned.remove(fieldTag);
    // Comes after the removals, since taking out a tag can bring blanks together.
    if (hasBlankRun(cleaned)) cleaned.replace(blanks, QStringLiteral(" "));
    return cleaned.trimmed();
}

namespace {

// A ledger repeats a few texts over thousands of rows: each distinct one is cleaned once.
class CleanedTexts {
public:
    // The raw text is the key, so a repeated text costs one look-up. Nothing is dropped from the
    // cache; it lives as long as the object, which a grouping makes once for all its rows.
    QString of(const QString& text) {
        if (text.isEmpty()) return {};
        const auto found = cleaned_.constFind(text);
        if (found != cleaned_.constEnd()) return *found;
        return *cleaned_.insert(text, cleanLedgerDisplayText(text));
    }

private:
    QHash<QString, QString> cleaned_;
};

QString rowTitleWith(const FinancialTransactionEntity& row, CleanedTexts& texts) {
    // The stored description comes first, but one made of tags alone cleans to nothing and falls
    // through to the source and then to the style's label.
    const QString described = texts.of(metadataText(row, "description"));
    if (!described.isEmpty()) return described;
    const QString source = sourceOf(row);
    if (source == QLatin1String("hazelnut_price_cut")) return QStringLiteral("Fındık Fiyat Kesimi");
    if (source == QLatin1String("hazelnut_direct_purchase")) return QStringLiteral("Doğrudan Fındık Alımı");
    return txnStyle(row).label;
}

QString rowNoteWith(const FinancialTransactionEntity& row, const QString& title, CleanedTexts& texts) {
    // A present "notes" key wins even when its value is null or empty; "note" is read only when
    // that key is absent.
    const QString note = texts.of(hasMetadata(row, "notes") ? metadataText(row, "notes") : metadataText(row, "note"));
    // Both texts are cleaned by now, so a note that differed from the title only by a tag is also
    // dropped.
    return note == title ? QString() : note;
}

}  // namespace

QString rowTitle(const FinancialTransactionEntity& row) {
    CleanedTexts texts;
    return rowTitleWith(row, texts);
}

// `title` should be the result of rowTitle() for the same row, as a note equal to it is returned
// empty.
QString rowNote(const FinancialTransactionEntity& row, const QString& title) {
    CleanedTexts texts;
    return rowNoteWith(row, title, texts);
}

QString formatQuantity(const QVariant& quantity) {
    if (!quantity.isValid() || quantity.isNull()) return QStringLiteral("0");
    // The stored type decides, not whether the value could be converted: a quantity kept as the
    // text "2.50" is shown exactly like that.
    const QMetaType type = quantity.metaType();
    const bool isNumber = type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>() ||
                          type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>() ||
                          type == QMetaType::fromType<uint>() || type == QMetaType::fromType<quint64>();
    if (!isNumber) return quantity.toString();
    const double value = quantity.toDouble();
    // Infinity and NaN leave here, because casting them to an integer below would be undefined.
    if (!std::isfinite(value)) return quantity.toString();
    // A fraction gets two decimals, so 2.5 becomes "2,50", while 3.0 goes on to the integer form
    // "3".
    if (value != std::trunc(value)) return NumberFormatting::toTurkishFixed(value, 2);
    return QString::number(static_cast<qint64>(value));
}

QString itemNameText(const TransactionItemLine& item) {
    return QStringLiteral("• ") + (item.name.isEmpty() ? QStringLiteral("Ürün") : item.name);
}

QString itemFigureText(const TransactionItemLine& item) {
    return formatQuantity(item.quantity) + QStringLiteral(" adet x ") + ledgerCurrency(item.unitPrice);
}

// Finds the open part of a single row by walking the debts from the oldest until it meets the
// row's id. It sorts the whole ledger on each call; OpenAmounts does the same walk once for many
// rows.
MoneyCents openAmountOf(const FinancialTransactionEntity& row, const std::vector<FinancialTransactionEntity>& all,
                        double balance) {
    const MoneyCents debt = currentDebt(balance);
    if (debt <= MoneyCents() || isCashSale(row)) return MoneyCents();
    // Without a ledger to settle against, the row's own debt is taken as open, up to what the
    // customer owes now.
    if (all.empty()) return std::min(ledgerCents(row.debtAmount), debt);
    MoneyCents pool = paymentPool(all);
    for (const FinancialTransactionEntity* item : oldestFirst(all)) {
        if (!isDebt(*item)) continue;
        const MoneyCents open = takeFromPool(debtSize(*item), pool);
        // The limit is the present debt, so a row cannot show more open than the customer owes in
        // all.
        if (item->id == row.id) return std::min(open, debt);
    }
    // The row is not among the debts, for example a payment, or is not in the list.
    return MoneyCents();
}

// Debts of 200, 250 and 100 from the oldest on, with 300 given back and a balance of -250, leave
// 0, 150 and 100 open. Without a present debt the map stays empty and of() answers zero for any
// row.
OpenAmounts::OpenAmounts(const std::vector<FinancialTransactionEntity>& all, double balance) {
    const MoneyCents debt = currentDebt(balance);
    if (debt <= MoneyCents()) return;
    byId_.reserve(all.size());
    MoneyCents pool = paymentPool(all);
    for (const FinancialTransactionEntity* item : oldestFirst(all)) {
        if (!isDebt(*item)) continue;
        const MoneyCents part = takeFromPool(debtSize(*item), pool);
        // With a repeated id the first, oldest entry is kept, which is also the one openAmountOf()
        // would stop at.
        byId_.try_emplace(item->id, std::min(part, debt));
    }
}

MoneyCents OpenAmounts::of(const FinancialTransactionEntity& row) const {
    if (isCashSale(row)) return MoneyCents();
    const auto found = byId_.find(row.id);
    // Rows that are no debts were not stored, so a payment gets zero here.
    return found == byId_.end() ? MoneyCents() : found->second;
}

// The special cases come first because the last line takes whatever is left, such as credit sales,
// manual debts and unknown types, as a minus in the danger tone. Cash sales and cash refunds carry
// no sign.
RowFigure amountOf(const FinancialTransactionEntity& row) {
    if (row.type == QLatin1String("cancellation")) {
        // Uses the debt that was cancelled, or the full amount when the row holds no debt part.
        return {QStringLiteral("+") + plainTwoDecimals(ledgerCents(row.debtAmount > 0 ? row.debtAmount : row.amount)), Tone::success};
    }
    if (isBalanceRefund(row)) return {QStringLiteral("+") + plainTwoDecimals(ledgerCents(row.amount)), Tone::success};
    if (isCashRefund(row)) return {ledgerCurrency(row.amount), Tone::warning};
    if (isCashSale(row)) return {ledgerCurrency(row.amount), Tone::primary};
    if (isCollection(row)) return {QStringLiteral("+") + ledgerCurrency(row.amount), Tone::success};
    return {QStringLiteral("-") + ledgerCurrency(row.amount), Tone::danger};
}

// `open` matters only for rows that pass all the tests before it. Payments have no status at all.
std::optional<RowStatus> statusOf(const FinancialTransactionEntity& row, MoneyCents open) {
    if (isCashSale(row)) return RowStatus{QStringLiteral("Peşin Ödendi"), Tone::success};
    if (row.type == QLatin1String("cancellation")) return RowStatus{QStringLiteral("Borç İptal Edildi"), Tone::success};
    if (isBalanceRefund(row)) return RowStatus{QStringLiteral("Bakiyeye İade"), Tone::success};
    if (isCashRefund(row)) return RowStatus{QStringLiteral("Nakit İade"), Tone::warning};
    if (isCollection(row)) return std::nullopt;
    // A debt without an open part counts as paid, which includes a type not known here when its
    // open part is zero.
    if (open <= MoneyCents()) return RowStatus{QStringLiteral("Ödendi"), Tone::success};
    return RowStatus{QStringLiteral("Kalan Borç: ") + ledgerCurrency(open), Tone::danger, true};
}

namespace {

// The local time is passed in because the grouping has already worked it out to find the month.
LedgerRow ledgerRowAt(const FinancialTransactionEntity& row, MoneyCents open, const std::pair<QDate, QTime>& local,
                      CleanedTexts& texts) {
    LedgerRow view;
    // The texts below are all a row needs of the metadata; the copy leaves it out.
    view.transaction.id = row.id;
    view.transaction.type = row.type;
    view.transaction.customerId = row.customerId;
    view.transaction.amount = row.amount;
    view.transaction.paidAmount = row.paidAmount;
    view.transaction.debtAmount = row.debtAmount;
    view.transaction.createdAt = row.createdAt;
    view.transaction.referenceId = row.referenceId;
    view.transaction.paymentMethod = row.paymentMethod;
    view.style = txnStyle(row);
    // The title has to come before the note, which is left empty when it repeats the title.
    view.title = rowTitleWith(row, texts);
    view.note = rowNoteWith(row, view.title, texts);
    view.timeText = dayTimeText(local);
    view.amount = amountOf(row);
    view.status = statusOf(row, open);
    return view;
}

}  // namespace

// For one row on its own: it converts the time itself and uses a text cache that ends with the
// call.
LedgerRow ledgerRowOf(const FinancialTransactionEntity& row, MoneyCents open) {
    CleanedTexts texts;
    return ledgerRowAt(row, open, localDateAndTime(row.createdAt), texts);
}

namespace {

// Rows newest first, each with its open part, into their months.
std::vector<MonthGroup> monthGroupsOf(const std::vector<const FinancialTransactionEntity*>& sorted,
                                      const std::vector<MoneyCents>& open) {
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    std::vector<MonthGroup> groups;
    // Rows come newest first, so a month's rows are together: only the last key need be known.
    std::map<int, std::size_t> groupOfMonth;
    CleanedTexts texts;
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        const FinancialTransactionEntity* row = sorted[at];
        const std::pair<QDate, QTime> local = localDateAndTime(row->createdAt);
        const QDate day = local.first;
        // One number per calendar month: December 2025 gives 24312 and January 2026 gives 24313.
        // The local day is used, so a row near midnight falls into the month its shown date names.
        const int key = day.year() * 12 + day.month();
        auto found = groupOfMonth.find(key);
        if (found == groupOfMonth.end()) {
            // A group is added when its first row turns up, so the groups follow the rows, newest
            // month first. The map stores indexes because a growing vector may move its elements.
            groups.push_back({turkish.toString(day, QStringLiteral("MMMM yyyy")).toUpper(), {}});
            found = groupOfMonth.emplace(key, groups.size() - 1).first;
        }
        // open[at] belongs to sorted[at]; both lists must have the same length and order.
        groups[found->second].rows.push_back(ledgerRowAt(*row, open[at], local, texts));
    }
    return groups;
}

}  // namespace

// Takes a whole ledger in any order. Open parts are found oldest first inside OpenAmounts, then
// the rows are sorted newest first for display and the parts looked up by id in that order.
std::vector<MonthGroup> groupByMonth(const std::vector<FinancialTransactionEntity>& transactions, double balance) {
    const OpenAmounts open(transactions, balance);
    std::vector<const FinancialTransactionEntity*> sorted;
    sorted.reserve(transactions.size());
    for (const FinancialTransactionEntity& row : transactions) sorted.push_back(&row);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->createdAt > b->createdAt; });
    std::vector<MoneyCents> parts;
    parts.reserve(sorted.size());
    for (const FinancialTransactionEntity* row : sorted) parts.push_back(open.of(*row));
    return monthGroupsOf(sorted, parts);
}

// Takes rows that are already newest first and does not sort them. Older rows may be absent, as
// `unsettled` stands for what is open over the whole ledger. With 250 unsettled and debts of 100,
// 250 and 200 from the newest on, the first has 100 open, the second the remaining 150 and the
// third none.
std::vector<MonthGroup> groupByMonth(const std::vector<FinancialTransactionEntity>& newestFirst, double balance,
                                     MoneyCents unsettled) {
    std::vector<const FinancialTransactionEntity*> sorted;
    sorted.reserve(newestFirst.size());
    for (const FinancialTransactionEntity& row : newestFirst) sorted.push_back(&row);
    std::vector<MoneyCents> parts(sorted.size());
    const MoneyCents debt = currentDebt(balance);
    // A debt is paid once everything given back covers the debts older than it: what is open of
    // it is what the unsettled sum leaves after the debts newer than it. Rows of one moment are
    // taken oldest first in their listed order, as the whole ledger's stable sort does.
    MoneyCents newer;
    // Without a present debt the loop does not run and all parts stay zero.
    for (std::size_t from = 0; from < sorted.size() && debt > MoneyCents();) {
        // `to` ends up one past the last row of the same moment; such rows are settled as one
        // block because the time alone does not order them.
        std::size_t to = from;
        while (to < sorted.size() && sorted[to]->createdAt == sorted[from]->createdAt) ++to;
        MoneyCents later;
        // Runs from the last listed row of the block to the first. The test comes before the
        // decrement, so the unsigned index stops correctly even when `from` is 0.
        for (std::size_t at = to; at-- > from;) {
            const FinancialTransactionEntity& row = *sorted[at];
            if (!isDebt(row)) continue;
            const MoneyCents size = debtSize(row);
            // Takes off the debts of later moments and those listed after this one in the same
            // moment; zero or less means this debt is already paid.
            const MoneyCents left = unsettled - newer - later;
            if (size > MoneyCents() && left > MoneyCents()) parts[at] = std::min({left, size, debt});
            // Added after the row's own part is set, so a debt is not taken off its own share.
            later = later + size;
        }
        newer = newer + later;
        from = to;
    }
    return monthGroupsOf(sorted, parts);
}

std::optional<QString> deleteBalanceNotice(double storedBalance) {
    if (std::abs(storedBalance) <= 0.01) return std::nullopt;
    const QString figure = plainTwoDecimals(ledgerCents(std::abs(storedBalance)));
    if (storedBalance > 0) {
        return QStringLiteral("Bu müşterinin alacağı bulunmaktadır (") + figure +
               QStringLiteral(" ₺). Bakiyesi sıfırlanmadan müşteri silinemez.");
    }
    return QStringLiteral("Bu müşterinin borcu bulunmaktadır (") + figure +
           QStringLiteral(" ₺). Bakiyesi sıfırlanmadan müşteri silinemez.");
}

QString deleteQuestion(const QString& name) {
    // The name is joined rather than filled in with arg(), so a percent sign in it stays as typed.
    return QLatin1Char('"') + name + QStringLiteral("\" müşterisini sistemden silmek istediğinize emin misiniz?");
}

QString deleteRefusalText(const QString& message) {
    QString text = message;
    // Cuts the first occurrence, wherever it stands; 11 is the length of that prefix. If only
    // blanks remain, the general text is shown instead.
    const qsizetype at = text.indexOf(QStringLiteral("Bad state: "));
    if (at >= 0) text.remove(at, 11);
    return text.trimmed().isEmpty() ? QStringLiteral("Müşteri silinemedi.") : text;
}

// The wording follows isInDebt(), so an even balance and a credit both get the notification text.
QString reminderTooltip(double balance) {
    return isInDebt(balance) ? QStringLiteral("Borç Hatırlatması Gönder") : QStringLiteral("Bakiye Bildirimi Gönder");
}

bool showsReminder(const CustomerEntity& customer) { return !customer.phone.trimmed().isEmpty(); }

int initialTabOf(const QString& query) {
    bool isNumber = false;
    // "1" opens the second tab, "7" is held to 1 and "-3" to 0; an empty or non-numeric text opens
    // the first.
    const int tab = query.trimmed().toInt(&isNumber);
    if (!isNumber) return 0;
    return std::clamp(tab, 0, 1);
}

}  // namespace korvala::customer_ledger

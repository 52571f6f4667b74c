#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala {

struct TransactionItemLine;
struct CustomerHazelnutEscrowEntity;

// The customer details page's rules without widgets: balance wording, the ledger's rows and
// month groups, what of each debt is still open. Lira comes in from the entities; sums are
// made in kuruş. Pure.
namespace customer_ledger {

// Colour meanings of the palette; primary is the plain text colour.
enum class Tone { success, danger, warning, neutral, primary };

// B: the balance map's "balance" once it is loaded, else the stored balance. Negative: the
// customer owes the shop.
double effectiveBalance(const CustomerEntity& customer, const std::map<QString, double>* details);
// |B| < 0.01, and B < -0.009: both hold between -0.01 and -0.009, so each rule says which
// one it asks first.
bool isNoBalance(double balance);
bool isInDebt(double balance);

// The header's gradient: red in debt, else slate with no balance, else green.
enum class HeaderTone { debt, clear, credit };
HeaderTone headerToneOf(double balance);
// "₺0,00 (Net)", "Borç: ₺…" or "Alacak: ₺…".
QString headerChipText(double balance);
// 168, plus 22 for each of the tax line and the address line.
int heroHeightFor(const CustomerEntity& customer);
inline constexpr int kPinnedHeaderHeight = 64;

// What the header shows besides the chip.
struct HeaderView {
    QString avatar;
    QString title;
    QString subtitle;
    // Empty when the line is not shown.
    QString taxLine;
    QString address;
    QString escrowChip;
};
HeaderView headerOf(const CustomerEntity& customer, double escrowKg);
// Kilograms of the lots that still hold more than 0.01 kg.
double escrowTotalOf(const std::vector<CustomerHazelnutEscrowEntity>& lots);

enum class Icon { cart, handshake, addCard, shoppingBag, scale, priceCheck, undo, cancel, receipt,
                  checkCircle, arrowDown, arrowUp, wallet };

struct StatCard {
    QString title;
    QString value;
    QString subtitle;
    Tone tone = Tone::neutral;
    Icon icon = Icon::checkCircle;
};
// "Net Bakiye", "Toplam Borç / Çıkış", "Toplam Ödeme", in this order.
std::array<StatCard, 3> balanceCardsOf(const CustomerEntity& customer, const std::map<QString, double>& details);

struct TxnStyle {
    QString label;
    Icon icon = Icon::receipt;
    Tone tone = Tone::neutral;
    bool operator==(const TxnStyle&) const = default;
};
TxnStyle txnStyle(const FinancialTransactionEntity& transaction);

// Drops a trailing "| META: …", the [adv:…], [pm:…] and [ft:…] tags, and runs of blanks.
QString cleanLedgerDisplayText(const QString& text);
// The cleaned description, else a hazelnut source's own words, else the style's label.
QString rowTitle(const FinancialTransactionEntity& transaction);
// The cleaned "notes" (or "note"); empty when it says nothing the title does not.
QString rowNote(const FinancialTransactionEntity& transaction, const QString& title);

// An item's quantity: none "0", a fraction two decimals with a point, a whole number its
// digits, any other value its text.
QString formatQuantity(const QVariant& quantity);
// "2 adet x ₺12,50": the item lines of the ledger carry neither unit nor weighing flag.
QString itemFigureText(const TransactionItemLine& item);
QString itemNameText(const TransactionItemLine& item);

// What of this row's debt the customer still owes: payments go to the debts oldest first, and
// the result is capped by today's debt. Each row from the whole list, as the rule reads.
MoneyCents openAmountOf(const FinancialTransactionEntity& row, const std::vector<FinancialTransactionEntity>& all,
                        double balance);
// The same for every row of `all`, worked out in one pass.
class OpenAmounts {
public:
    OpenAmounts(const std::vector<FinancialTransactionEntity>& all, double balance);
    MoneyCents of(const FinancialTransactionEntity& row) const;

private:
    // The first debt of each id: a row stops its walk there.
    std::unordered_map<QString, MoneyCents> byId_;
};

struct RowFigure {
    QString text;
    Tone tone = Tone::neutral;
};
RowFigure amountOf(const FinancialTransactionEntity& transaction);
// None for a collection or payment; "Kalan Borç: …" is red at 85 %.
struct RowStatus {
    QString text;
    Tone tone = Tone::success;
    bool isFaded = false;
};
std::optional<RowStatus> statusOf(const FinancialTransactionEntity& transaction, MoneyCents open);

// Everything one ledger row paints.
struct LedgerRow {
    // The row's posting without its metadata, which the texts below already read.
    FinancialTransactionEntity transaction;
    TxnStyle style;
    QString title;
    QString note;
    QString timeText;
    RowFigure amount;
    std::optional<RowStatus> status;
};
LedgerRow ledgerRowOf(const FinancialTransactionEntity& transaction, MoneyCents open);

struct MonthGroup {
    // "OCAK 2026": the Turkish month name and year, upper-cased without the locale.
    QString title;
    std::vector<LedgerRow> rows;
};
// Newest month first, newest row first within it; months of the local calendar.
std::vector<MonthGroup> groupByMonth(const std::vector<FinancialTransactionEntity>& transactions, double balance);
// The same for the newest rows of a longer ledger, in its listed order with each moment's rows
// together: `unsettled` is ledger_open_debt::unsettledOf over the whole ledger.
std::vector<MonthGroup> groupByMonth(const std::vector<FinancialTransactionEntity>& newestFirst, double balance,
                                     MoneyCents unsettled);

// The delete check on the stored balance (not B): the notice that stops it, none to go on.
std::optional<QString> deleteBalanceNotice(double storedBalance);
QString deleteQuestion(const QString& name);
// The refusal's text without its first "Bad state: "; "Müşteri silinemedi." when nothing is left.
QString deleteRefusalText(const QString& message);

// "Borç Hatırlatması Gönder" in debt, else "Bakiye Bildirimi Gönder".
QString reminderTooltip(double balance);
bool showsReminder(const CustomerEntity& customer);
// The route's "tab" query, 0 or 1; anything else that reads as a number is clamped, and
// what does not read gives 0.
int initialTabOf(const QString& query);

inline const QString kLoadingTitle = QStringLiteral("Müşteri Detayı");
inline const QString kLoadFailed = QStringLiteral("Müşteri bilgileri yüklenemedi. Lütfen tekrar deneyin.");
inline const QString kNotFound = QStringLiteral("Müşteri bulunamadı.");
inline const QString kBalanceFailedPrefix = QStringLiteral("Bakiye yüklenemedi: ");
inline const QString kLedgerFailedPrefix = QStringLiteral("Hareketler yüklenemedi: ");
inline const QString kEmptyTitle = QStringLiteral("Henüz hareket yok");
inline const QString kEmptyText = QStringLiteral("İlk satış veya tahsilat yapıldığında burada görünür.");
inline const QString kUnavailable = QStringLiteral("Bu özellik henüz kullanılamıyor.");

}  // namespace customer_ledger

}  // namespace korvala

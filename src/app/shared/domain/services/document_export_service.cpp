/*
 * Turns sales, stock, VAT figures and customer ledgers into xlsx workbooks and a PDF statement,
 * and writes them into an export folder. Each export coroutine fixes its moment from the clock,
 * then has a static builder fill a workbook through Sheet or lay out PDF pages. The VAT,
 * end-of-day and stock workbooks are built on the calling thread and only written on a worker; the
 * sales and statement exports do both on the worker from captured copies. Both forms of the
 * statement get their lines from statementRows, which sorts the entries and adds up the changes
 * statementStep works out, so they agree on balances. Amounts are added and subtracted as whole
 * kuruş and become decimals when a cell is written.
 */
#include "domain/services/document_export_service.h"
#include "domain/utils/payment_method_labels.h"
#include "config/id_shortener.h"

#include <QDebug>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>

#include "domain/repositories/product_entity.h"
#include "domain/utils/turkish_text.h"
#include "platform/documents/document_opener.h"
#include "platform/documents/pdf_document.h"
#include "platform/documents/pdf_fonts.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/errors.h"
#include "platform/worker_thread.h"

namespace korvala {

namespace {

const QString kDayTime = QStringLiteral("dd.MM.yyyy HH:mm");
const QString kDay = QStringLiteral("dd.MM.yyyy");
// Used in file names, year first so that names with the same prefix sort by day. Two exports of
// one kind for the same day ask for the same name.
const QString kFileDay = QStringLiteral("yyyyMMdd");

// Entities keep lira; everything past the hand-off counts kuruş.
MoneyCents kurusOf(double lira) { return MoneyCents::fromLira(lira); }
// A workbook's decimal cell: the only place kuruş turn back into lira.
double liraCell(MoneyCents amount) { return amount.toLira(); }

// Drops the sign where a word or letter beside the amount already says who owes whom.
MoneyCents absolute(MoneyCents amount) { return amount.isNegative() ? -amount : amount; }

// "1234.50": two decimals and a point, as the statement prints them.
QString pointText(MoneyCents amount) {
    // The size is taken in unsigned arithmetic because the smallest 64-bit value has no positive
    // counterpart, so negating it as signed would overflow.
    const std::int64_t value = amount.value();
    const std::uint64_t size = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The sign is put in front by hand, since dividing would lose it for small amounts: -5 kuruş
    // has size 5, giving 0 whole lira and the padded rest "05", so "-0.05".
    return (value < 0 ? QStringLiteral("-") : QString()) + QString::number(size / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(size % 100, 2, 10, QLatin1Char('0'));
}

// Reads an ISO text as a moment and prints it in the computer's local time zone. An unreadable
// text throws, which stops the whole document rather than leaving a blank date in it.
QString dayTimeOf(const QString& isoText) {
    const std::optional<Timestamp> time = Timestamp::parse(isoText);
    if (!time) throw StateError(QStringLiteral("Tarih okunamadı: \"%1\"").arg(isoText));
    return QDateTime::fromMSecsSinceEpoch(time->epochMilliseconds()).toString(kDayTime);
}

// Rows appended from the top of the one sheet, cells from column A.
class Sheet {
public:
    // Adds its sheet to the writer at once and keeps a reference to that writer, so the writer
    // must be declared first and outlive the Sheet.
    Sheet(XlsxWorkbookWriter& writer, const QString& name) : writer_(writer), sheet_(writer.addSheet(name)) {}

    // Writes at the current position and steps one column right. Returning the Sheet lets a row be
    // written as a chain, so the order of the calls is the order of the columns.
    Sheet& text(const QString& value) {
        writer_.writeText(sheet_, row_, column_++, value);
        return *this;
    }
    // The cell takes a double, which holds whole numbers exactly up to 2^53.
    Sheet& whole(std::int64_t value) {
        writer_.writeNumber(sheet_, row_, column_++, static_cast<double>(value));
        return *this;
    }
    Sheet& decimal(double value) {
        writer_.writeNumber(sheet_, row_, column_++, value);
        return *this;
    }
    Sheet& lira(MoneyCents amount) { return decimal(liraCell(amount)); }
    Sheet& texts(const QStringList& values) {
        for (const QString& value : values) text(value);
        return *this;
    }
    // Ends the current row. Called when nothing has been written since the last row ended, it
    // leaves an empty row, which is how the builders separate their blocks.
    void next() {
        ++row_;
        column_ = 0;
    }
    // An amount row: label, the amount, "TL".
    void amountRow(const QString& label, MoneyCents amount) {
        text(label).lira(amount).text(QStringLiteral("TL"));
        next();
    }
    // Like amountRow, but without a unit cell, as a count is not money.
    void countRow(const QString& label, std::int64_t count) {
        text(label).whole(count);
        next();
    }
    void line(const QString& value) {
        text(value);
        next();
    }

private:
    XlsxWorkbookWriter& writer_;
    int sheet_;
    // The position of the next cell, counted from 0; text, whole and decimal move the column, next
    // moves the row.
    int row_ = 0;
    int column_ = 0;
};

// A VAT rate as the sheets show it: its whole part.
std::int64_t wholeRate(double rate) { return std::isfinite(rate) ? static_cast<std::int64_t>(std::trunc(rate)) : 0; }

// Negative means the customer owes, positive means the customer is in credit. isRunning changes
// just the word for zero: a statement row says the account is level there, while the heading says
// there is no balance. isTurkish chooses between Turkish and plain letters.
QString balanceState(MoneyCents balance, bool isTurkish, bool isRunning) {
    if (balance.value() == 0) {
        if (isRunning) return QStringLiteral("Dengede");
        return QStringLiteral("Bakiye Yok");
    }
    if (balance.isNegative()) return isTurkish ? QStringLiteral("Borçlu") : QStringLiteral("Borclu");
    return isTurkish ? QStringLiteral("Alacaklı") : QStringLiteral("Alacakli");
}

// Gives the size of the balance and leaves its direction to the word in brackets. A balance of
// -12550 kuruş in TL with plain letters becomes "Mevcut Bakiye: 125.50 TL (Borclu)".
QString balanceLine(const StatementRecord& record, const QString& currency, bool isTurkish) {
    return QStringLiteral("Mevcut Bakiye: ") + pointText(absolute(record.customerBalance)) + QLatin1Char(' ') + currency +
           QStringLiteral(" (") + balanceState(record.customerBalance, isTurkish, false) + QLatin1Char(')');
}

// Built and written on a thread of its own from copies: the write waits for the disk, which a
// busy shop computer can make take long.
QCoro::Task<QString> buildOnWorker(std::function<QByteArray()> build, ExportFolder folder, QString name) {
    // build() is called inside this function, so both the building and the writing happen on the
    // worker. The captures are owned copies, which keeps them valid while the coroutine is
    // suspended.
    std::function<QString()> work = [build = std::move(build), folder, name] {
        return DocumentExportService::saveWorkbook(folder, name, build());
    };
    // The task is a named local, so it lives in the coroutine's frame for the whole wait.
    QCoro::Task<QString> building = runOnWorkerThread<QString>(std::move(work));
    const QString path = co_await std::move(building);
    co_return path;
}

// A small workbook built here, written on a worker for the same reason.
QCoro::Task<QString> writeOnWorker(ExportFolder folder, QString name, QByteArray bytes) {
    // Capturing the bytes by value is cheap, because QByteArray shares its buffer between copies
    // until one is changed.
    std::function<QString()> work = [folder, name, bytes] { return DocumentExportService::saveWorkbook(folder, name, bytes); };
    QCoro::Task<QString> writing = runOnWorkerThread<QString>(std::move(work));
    const QString path = co_await std::move(writing);
    co_return path;
}

}  // namespace

// Maps a ledger entry to kind, debit, credit and change, in that order. The change is worked out
// separately from the two columns, because a recorded debt, where there is one, outranks the
// difference between amount and paid amount.
StatementStep statementStep(const StatementEntry& entry) {
    const MoneyCents a = entry.amount;
    const MoneyCents p = entry.paidAmount;
    const MoneyCents d = entry.debtAmount;
    const MoneyCents zero;
    // Strictly above zero: a debt of 0 counts as not recorded, and the change is then derived from
    // the other amounts.
    const bool hasDebt = d > zero;
    const QString& type = entry.type;
    if (type == QLatin1String("sale")) {
        // A sale of 100 with 40 paid and a debt of 60 shows debit 100, credit 40 and moves the
        // balance by -60. With no recorded debt the same sale is labelled a cash sale and the
        // change comes from -(100 - 40), again -60; paid in full, it is 0.
        return {hasDebt ? StatementEntryKind::creditSale : StatementEntryKind::cashSale, a, p, hasDebt ? -d : -(a - p)};
    }
    // The debit column shows the entry's amount, while the balance moves by the recorded debt if
    // there is one. The paid amount is not looked at.
    if (type == QLatin1String("manual_debt")) return {StatementEntryKind::manualDebt, a, zero, hasDebt ? -d : -a};
    if (type == QLatin1String("collection") || type == QLatin1String("payment")) {
        // The money received is the paid amount when it is filled in, otherwise the entry's
        // amount. The two types differ in their label alone.
        const MoneyCents taken = p > zero ? p : a;
        return {type == QLatin1String("collection") ? StatementEntryKind::collection : StatementEntryKind::payment, zero,
                taken, taken};
    }
    if (type == QLatin1String("cancellation")) {
        // Gives back what the sale had added to the debt, not its full price: a sale of 100 with
        // 40 paid and 60 owed is undone by a credit of 60. For a sale paid in full this is 0, so
        // the balance stays put.
        const MoneyCents undone = hasDebt ? d : a - p;
        return {StatementEntryKind::cancellation, zero, undone, undone};
    }
    if (type == QLatin1String("refund")) {
        // A paid amount marks money handed back in cash. The refund stands in both columns and
        // cancels itself out: 30 in debit, 30 in credit, change 0.
        if (p > zero) return {StatementEntryKind::cashRefund, a, a, zero};
        // With nothing paid out, the refund goes to the customer's account: a refund of 30 is
        // credited and raises the balance by 30.
        return {StatementEntryKind::balanceRefund, zero, a, a};
    }
    // An unlisted type is still counted: with an amount of 50 and 20 paid, the balance moves by
    // -30.
    return {StatementEntryKind::other, a, p, p - a};
}

QString statementLabel(StatementEntryKind kind, const QString& type, bool isTurkish) {
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a new kind that has no label yet.
    switch (kind) {
        case StatementEntryKind::creditSale: return isTurkish ? QStringLiteral("Vadeli Satış") : QStringLiteral("Vadeli Satis");
        case StatementEntryKind::cashSale: return isTurkish ? QStringLiteral("Peşin Satış") : QStringLiteral("Pesin Satis");
        case StatementEntryKind::manualDebt:
            return isTurkish ? QStringLiteral("Elle Eklenen Borç") : QStringLiteral("Elle Eklenen Borc");
        case StatementEntryKind::collection: return QStringLiteral("Tahsilat");
        case StatementEntryKind::payment: return isTurkish ? QStringLiteral("Ödeme") : QStringLiteral("Odeme");
        case StatementEntryKind::cancellation: return isTurkish ? QStringLiteral("Satış İptali") : QStringLiteral("Satis Iptali");
        case StatementEntryKind::cashRefund: return isTurkish ? QStringLiteral("İade (Nakit)") : QStringLiteral("Iade (Nakit)");
        case StatementEntryKind::balanceRefund:
            return isTurkish ? QStringLiteral("İade (Bakiyeye)") : QStringLiteral("Iade (Bakiyeye)");
        case StatementEntryKind::other: break;
    }
    return type;
}

std::vector<StatementRow> statementRows(const StatementRecord& record) {
    // Sorted in a copy, as the record is const and its own order must stay as it was.
    std::vector<StatementEntry> entries = record.transactions;
    // Comparing texts gives time order as long as the dates share one ISO form; statementRecord
    // writes them all with toLocalIso. The sort is stable, so entries with equal dates keep their
    // given order and the running balances come out the same each time.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StatementEntry& a, const StatementEntry& b) { return a.date < b.date; });
    std::vector<StatementRow> rows;
    rows.reserve(entries.size());
    // Starts from 0 and not from record.customerBalance, so the last row shows the sum of the
    // listed changes. The stored balance appears separately, in the heading.
    MoneyCents balance;
    for (const StatementEntry& entry : entries) {
        const StatementStep step = statementStep(entry);
        // The row carries the balance after its own entry: changes of -60 and then +25 give rows
        // with -60 and -35.
        balance = balance + step.change;
        rows.push_back({dayTimeOf(entry.date), entry.type, step, balance});
    }
    return rows;
}

// The clock is kept as a pointer and not copied, so a clock passed in must outlive the service.
DocumentExportService::DocumentExportService(ExportFolder folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(&clock) {}

// The clock's moment in local time. Exports that need it for both the heading and the file name
// read it once and pass it on, so the two cannot fall on different days around midnight.
QDateTime DocumentExportService::now() const {
    return QDateTime::fromMSecsSinceEpoch(clock_->now().epochMilliseconds());
}

// Static, so a worker can call it with its own copies and needs no service object to stay alive.
QString DocumentExportService::saveWorkbook(const ExportFolder& folder, const QString& name, const QByteArray& bytes) {
    if (bytes.isEmpty()) throw StateError(QStringLiteral("Excel dosyası oluşturulamadı: çalışma kitabı boş."));
    return folder.writeFile(name, bytes);
}

SalesReportRecord DocumentExportService::salesReportRecord(const std::vector<SaleEntity>& sales,
                                                           const QString& dateRangeLabel) {
    SalesReportRecord record;
    record.dateRangeLabel = dateRangeLabel;
    record.sales.reserve(sales.size());
    for (const SaleEntity& sale : sales) {
        // Filled by position. The total and the paid amount have the same type, so swapping them
        // would still compile; keep the order of the fields in SalesReportLine.
        record.sales.push_back({sale.id, sale.createdAt.toLocalIso(), sale.customerId, sale.paymentMethod,
                                kurusOf(sale.totalAmount), kurusOf(sale.paidAmount), sale.status});
    }
    return record;
}

StatementRecord DocumentExportService::statementRecord(const CustomerEntity& customer,
                                                       const std::vector<FinancialTransactionEntity>& transactions,
                                                       const QString& currency) {
    // Also filled by position: name, phone and e-mail are all texts, so their order matters. The
    // empty braces at the end are the entry list, filled below.
    StatementRecord record{customer.name, customer.phone, customer.email, kurusOf(customer.balance), currency, {}};
    record.transactions.reserve(transactions.size());
    for (const FinancialTransactionEntity& entry : transactions) {
        // Amount, paid amount and debt must keep this order, because statementStep gives each of
        // them a different part in the balance.
        record.transactions.push_back({entry.createdAt.toLocalIso(), entry.type, kurusOf(entry.amount),
                                       kurusOf(entry.paidAmount), kurusOf(entry.debtAmount)});
    }
    return record;
}

// One row per rate, then the totals after an empty row. The rows are printed in the order the
// caller gives them.
QByteArray DocumentExportService::buildVatReportExcel(QDate periodStart, QDate periodEnd,
                                                      const std::vector<VatBreakdownRow>& rows,
                                                      const ExportFolder& folder, const QDateTime& now) {
    XlsxWorkbookWriter writer(folder);
    Sheet sheet(writer, QStringLiteral("KDV Raporu"));
    sheet.line(QStringLiteral("KDV MATRAH RAPORU"));
    sheet.line(QStringLiteral("Dönem: ") + periodStart.toString(kDay) + QStringLiteral(" - ") + periodEnd.toString(kDay));
    sheet.line(QStringLiteral("Oluşturma Tarihi: ") + now.toString(kDayTime));
    sheet.next();
    sheet.texts({QStringLiteral("KDV Oranı (%)"), QStringLiteral("Vergisiz Tutar (Matrah) (TL)"),
                 QStringLiteral("Hesaplanan KDV (TL)"), QStringLiteral("Toplam Tutar (TL)")});
    sheet.next();
    MoneyCents taxable, vat, total;
    for (const VatBreakdownRow& row : rows) {
        // Added up from the two cells beside it, so each printed row is consistent. As these are
        // whole kuruş, the grand total equals the taxable total plus the VAT total exactly.
        const MoneyCents rowTotal = row.taxableAmount + row.vatAmount;
        sheet.whole(wholeRate(row.vatRate)).lira(row.taxableAmount).lira(row.vatAmount).lira(rowTotal);
        sheet.next();
        taxable = taxable + row.taxableAmount;
        vat = vat + row.vatAmount;
        total = total + rowTotal;
    }
    sheet.next();
    sheet.text(QStringLiteral("GENEL TOPLAM")).lira(taxable).lira(vat).lira(total);
    return writer.toBytes();
}

// Prints the caller's figures as they are: the totals and the sale count are not recomputed from
// the list of sales at the bottom. Only the drawer difference is worked out here.
QByteArray DocumentExportService::buildEndOfDayReportExcel(const EndOfDayExportFigures& figures,
                                                           const ExportFolder& folder, const QDateTime& now) {
    XlsxWorkbookWriter writer(folder);
    Sheet sheet(writer, QStringLiteral("Gun Sonu Raporu"));
    sheet.line(QStringLiteral("GÜN SONU (Z) RAPORU"));
    sheet.line(QStringLiteral("Tarih: ") + figures.reportDay.toString(kDay));
    sheet.line(QStringLiteral("Oluşturma Tarihi: ") + now.toString(kDayTime));
    sheet.next();
    sheet.line(QStringLiteral("ÖZET BİLGİLER"));
    sheet.amountRow(QStringLiteral("Toplam Ciro:"), figures.totalRevenue);
    sheet.amountRow(QStringLiteral("Toplam Tahsilat:"), figures.totalCollections);
    sheet.amountRow(QStringLiteral("Toplam Veresiye Borç:"), figures.totalDebt);
    sheet.countRow(QStringLiteral("Toplam Satış Adedi:"), figures.salesCount);
    sheet.next();
    sheet.line(QStringLiteral("KASA, TAHSİLAT VE SİPARİŞ ÖZETİ"));
    sheet.amountRow(QStringLiteral("Sabah Kasa Devri (Açılış):"), figures.openingCash);
    sheet.amountRow(QStringLiteral("Gün İçi Nakit Girişi:"), figures.cashIn);
    sheet.amountRow(QStringLiteral("Cari Tahsilatlar:"), figures.accountCollections);
    // Left out when there is nothing to show. The rows below simply move up, as positions come
    // from the running row counter.
    if (figures.cashRefunds > MoneyCents::zero) sheet.amountRow(QStringLiteral("Nakit İadeler:"), figures.cashRefunds);
    sheet.amountRow(QStringLiteral("Kasa Giderleri:"), figures.cashExpenses);
    sheet.amountRow(QStringLiteral("Beklenen Kasa Nakit:"), figures.expectedCash);
    // Tested for presence, not for zero: a drawer counted as empty still gets both rows.
    if (figures.countedCash) {
        sheet.amountRow(QStringLiteral("Sayılan Kasa Nakit:"), *figures.countedCash);
        // Counted minus expected, so a shortage is negative: 980 counted against 1000 expected
        // shows -20.
        sheet.amountRow(QStringLiteral("Kasa Farkı:"), *figures.countedCash - figures.expectedCash);
    }
    sheet.countRow(QStringLiteral("Teslim Edilen Sipariş Adedi:"), figures.deliveredCount);
    sheet.amountRow(QStringLiteral("Teslim Edilen Sipariş Cirosu:"), figures.deliveredRevenue);
    sheet.next();
    sheet.line(QStringLiteral("DETAYLI GÜNLÜK SATIŞ LİSTESİ"));
    // The cells of each sale below must follow the order of these headings, as nothing else ties
    // the two together.
    sheet.texts({QStringLiteral("Satış ID"), QStringLiteral("Saat"), QStringLiteral("Ödeme Yöntemi"),
                 QStringLiteral("Toplam Tutar (TL)"), QStringLiteral("Ödenen Miktar (TL)"), QStringLiteral("Durum")});
    sheet.next();
    for (const SaleEntity& sale : figures.sales) {
        // The receipt number and the method as the screens show them.
        sheet.text(IdShortener::toShortId(sale.id))
            .text(QDateTime::fromMSecsSinceEpoch(sale.createdAt.epochMilliseconds()).toString(QStringLiteral("HH:mm")))
            .text(formatPaymentMethodLabel(sale.paymentMethod))
            .lira(kurusOf(sale.totalAmount))
            .lira(kurusOf(sale.paidAmount))
            .text(sale.status);
        sheet.next();
    }
    return writer.toBytes();
}

QByteArray DocumentExportService::buildStockReportExcel(const std::vector<ProductEntity>& products,
                                                        const ExportFolder& folder, const QDateTime& now) {
    XlsxWorkbookWriter writer(folder);
    Sheet sheet(writer, QStringLiteral("Stok Envanteri"));
    sheet.line(QStringLiteral("STOK VE ENVANTER RAPORU"));
    sheet.line(QStringLiteral("Tarih: ") + now.toString(kDayTime));
    sheet.next();
    sheet.texts({QStringLiteral("Urun ID"), QStringLiteral("Urun Adi"), QStringLiteral("Kategori"), QStringLiteral("KDV (%)"),
                 QStringLiteral("Fiyat (TL)"), QStringLiteral("Mevcut Stok")});
    sheet.next();
    for (const ProductEntity& product : products) {
        // A product without a VAT rate shows 0.
        sheet.text(product.id).text(product.name).text(product.category).whole(product.vat.value_or(0));
        sheet.lira(kurusOf(product.price));
        // Pieces stay whole; weighed stock keeps its fraction.
        if (std::isfinite(product.quantity) && product.quantity == std::trunc(product.quantity)) {
            // A quantity without a fraction, such as 12.0, is written as 12.
            sheet.whole(static_cast<std::int64_t>(product.quantity));
        } else {
            // A quantity of 1.25 keeps its fraction. NaN and infinity fail the test above and are
            // written as 0.
            sheet.decimal(std::isfinite(product.quantity) ? product.quantity : 0.0);
        }
        sheet.next();
    }
    return writer.toBytes();
}

QByteArray DocumentExportService::buildSalesReportExcel(const SalesReportRecord& record, const ExportFolder& folder,
                                                        const QDateTime& now) {
    XlsxWorkbookWriter writer(folder);
    Sheet sheet(writer, QStringLiteral("Satis Raporu"));
    sheet.line(QStringLiteral("SATIS RAPORU"));
    sheet.line(QStringLiteral("Donem: ") + record.dateRangeLabel);
    sheet.line(QStringLiteral("Rapor Tarihi: ") + now.toString(kDayTime));
    sheet.next();
    // The unit goes into the column headings, so the amount cells can stay plain numbers that a
    // spreadsheet can add up.
    const QString in = QStringLiteral(" (") + record.currency + QLatin1Char(')');
    sheet.texts({QStringLiteral("Satis ID"), QStringLiteral("Tarih"), QStringLiteral("Musteri ID"),
                 QStringLiteral("Odeme Tipi"), QStringLiteral("Toplam Tutar") + in, QStringLiteral("Odenen") + in,
                 QStringLiteral("Kalan Borc") + in, QStringLiteral("Durum")});
    sheet.next();
    for (const SalesReportLine& sale : record.sales) {
        // One sale whose time does not read makes dayTimeOf throw, and no workbook is returned.
        sheet.text(IdShortener::toShortId(sale.id)).text(dayTimeOf(sale.createdAt)).text(sale.customerId);
        sheet.text(formatPaymentMethodLabel(sale.paymentMethod));
        // The remaining debt is total minus paid: 100 with 40 paid leaves 60. A sale paid above
        // its total shows a negative remainder.
        sheet.lira(sale.totalAmount).lira(sale.paidAmount).lira(sale.totalAmount - sale.paidAmount).text(sale.status);
        sheet.next();
    }
    return writer.toBytes();
}

QByteArray DocumentExportService::buildCustomerStatementExcel(const StatementRecord& record,
                                                              const ExportFolder& folder, const QDateTime& now) {
    // Made before the writer, so an unreadable date throws before any workbook is started.
    const std::vector<StatementRow> rows = statementRows(record);
    XlsxWorkbookWriter writer(folder);
    Sheet sheet(writer, QStringLiteral("Cari Ekstre"));
    sheet.line(QStringLiteral("CARI HESAP EKSTRESI"));
    sheet.line(QStringLiteral("Musteri: ") + record.customerName);
    sheet.line(QStringLiteral("Telefon: ") + record.customerPhone);
    sheet.line(QStringLiteral("Tarih: ") + now.toString(kDayTime));
    sheet.line(balanceLine(record, record.currency, false));
    sheet.next();
    const QString in = QStringLiteral(" (") + record.currency + QLatin1Char(')');
    sheet.texts({QStringLiteral("Tarih"), QStringLiteral("Islem Tipi"), QStringLiteral("Borc") + in,
                 QStringLiteral("Alacak / Tahsilat") + in, QStringLiteral("Bakiye") + in, QStringLiteral("Durum")});
    sheet.next();
    for (const StatementRow& row : rows) {
        sheet.text(row.dateText).text(statementLabel(row.step.kind, row.type, false));
        // The balance is written without its sign; the state word in the next cell tells a debt
        // from a credit, so the two cells belong together.
        sheet.lira(row.step.debit).lira(row.step.credit).lira(absolute(row.balance));
        sheet.text(balanceState(row.balance, false, true));
        sheet.next();
    }
    return writer.toBytes();
}

PdfFontSet DocumentExportService::loadFonts() {
    // The bundled copy first; where a program runs without it (a test tree) the system's copy of
    // the same font. Looked for once: each miss logs, and the files do not come and go.
    const PdfFontPair system{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                             QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")};
    // A static local is initialised by the first call, and the language makes other threads wait
    // for that to finish. Later calls get a copy of the same set, even if the search found no font
    // file.
    static const PdfFontSet fonts =
        loadPdfFonts({bundledPdfFontPair()}, system, QStringLiteral("[DocumentExportService]"));
    return fonts;
}

PdfLayout DocumentExportService::layoutCustomerStatementPdf(const StatementRecord& record, const QDateTime& now,
                                                            const PdfFontSet& fonts) {
    const std::vector<StatementRow> rows = statementRows(record);
    constexpr double kMargin = 56.69;  // 2 cm
    // A page of 595 by 842 points is A4. The margin is 2 / 2.54 * 72 = 56.69 points, which leaves
    // 481.62 points of width for the content.
    PdfLayout layout(fonts, PdfPageSetup{QSizeF(595, 842), QMarginsF(kMargin, kMargin, kMargin, kMargin)});
    // Follows the font and not a setting: without Turkish letters in the font, the labels fall
    // back to their plain spelling.
    const bool isTurkish = fonts.supportsUnicode;
    const auto shown = [isTurkish](const QString& text) { return safeText(text, isTurkish); };
    const QString currency = shown(record.currency);
    const QRectF content = layout.contentRect();

    // The heading: title at the left, the moment at the right, a rule under both.
    const double headingHeight = layout.lineHeight(20, true);
    const double top = layout.cursorY();
    layout.place(layout.line(shown(QStringLiteral("CARİ HESAP EKSTRESİ")), content.left(), content.right(), top,
                             PdfTextStyle{20, true}));
    // Pushes the smaller date line down so that it ends level with the title: with line heights of
    // 24 and 12 it starts 12 below the top.
    const double dateTop = top + headingHeight - layout.lineHeight(10, false);
    layout.place(layout.line(now.toString(kDayTime), content.left(), content.right(), dateTop,
                             PdfTextStyle{10, false, PdfAlign::right}));
    // The two heading lines were placed at given heights, so the cursor is moved below them by
    // hand before the rule is drawn.
    layout.moveTo(top + headingHeight + 2);
    layout.rule(1);
    layout.space(12);

    // The customer box.
    constexpr double kPadding = 8;
    const double line = layout.lineHeight(12, false);
    const double boldLine = layout.lineHeight(12, true);
    // Padding above and below, the bold heading with its gap of 4, three contact lines and the
    // bold balance line. This must match the steps of y below; a fourth contact line needs a 4
    // here, or the text runs out of the frame.
    const double boxHeight = 2 * kPadding + boldLine + 4 + 3 * line + boldLine;
    layout.keepTogether(boxHeight);
    // Read after keepTogether, which may move the cursor to a new page; a top taken earlier would
    // then be out of date.
    const double boxTop = layout.cursorY();
    layout.place(PdfBox{QRectF(content.left(), boxTop, content.width(), boxHeight), QColor(), 0.8, QColor(0xE0, 0xE0, 0xE0), 6});
    const double left = content.left() + kPadding;
    const double right = content.right() - kPadding;
    double y = boxTop + kPadding;
    layout.place(layout.line(shown(QStringLiteral("Müşteri Bilgileri:")), left, right, y, PdfTextStyle{12, true}));
    y += boldLine + 4;
    // A phone or e-mail that is empty or just spaces shows as "-", so its line, already counted in
    // the box height, is not left hanging.
    const auto orDash = [](const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("-") : text; };
    const QStringList contacts{QStringLiteral("Ad Soyad: ") + record.customerName,
                               QStringLiteral("Telefon: ") + orDash(record.customerPhone),
                               QStringLiteral("E-posta: ") + orDash(record.customerEmail)};
    for (const QString& text : contacts) {
        layout.place(layout.line(shown(text), left, right, y, PdfTextStyle{12}));
        y += line;
    }
    // Grey for a balance of zero, red when the customer owes, green when the customer is in
    // credit.
    const QColor stateColor = record.customerBalance.value() == 0 ? QColor(0x61, 0x61, 0x61)
                              : record.customerBalance.isNegative() ? QColor(0xF4, 0x43, 0x36)
                                                                    : QColor(0x4C, 0xAF, 0x50);
    layout.place(layout.line(shown(balanceLine(record, record.currency, true)), left, right, y,
                             PdfTextStyle{12, true, PdfAlign::left, stateColor}));
    // The texts in the box were placed by y, so the cursor is set to the lower edge of the box
    // here; otherwise the history would be drawn over it.
    layout.moveTo(boxTop + boxHeight);

    layout.space(20);
    layout.paragraph(shown(QStringLiteral("İşlem Geçmişi:")), PdfTextStyle{14, true});
    layout.space(8);

    // Widths that keep a date, "Alacak / Tahsilat" and a six-figure balance on one line each.
    const QList<PdfColumn> columns{{QStringLiteral("Tarih"), 1.3, PdfAlign::left},
                                   {shown(QStringLiteral("İşlem Tipi")), 1.25, PdfAlign::left},
                                   {shown(QStringLiteral("Borç")), 1.05, PdfAlign::right},
                                   {QStringLiteral("Alacak / Tahsilat"), 1.35, PdfAlign::right},
                                   {QStringLiteral("Bakiye"), 1.4, PdfAlign::right}};
    layout.beginTable(columns, PdfTextStyle{9.5}, PdfTableHeader{QColor(0x38, 0x8E, 0x3C), Qt::white});
    // Zero becomes "-", which keeps the unused column of a row quiet; so would a negative amount.
    // 12550 in TL becomes "125.50 TL".
    const auto amount = [&currency](MoneyCents value) {
        return value > MoneyCents() ? pointText(value) + QLatin1Char(' ') + currency : QStringLiteral("-");
    };
    for (const StatementRow& row : rows) {
        QString balance;
        // The table has no state column, so a letter carries the sign: -6000 kuruş reads "60.00 TL
        // (B)" and 6000 reads "60.00 TL (A)". Zero has no letter.
        if (row.balance.value() == 0) {
            balance = QStringLiteral("0.00 ") + currency;
        } else if (row.balance.isNegative()) {
            balance = pointText(absolute(row.balance)) + QLatin1Char(' ') + currency + QStringLiteral(" (B)");
        } else {
            balance = pointText(row.balance) + QLatin1Char(' ') + currency + QStringLiteral(" (A)");
        }
        // Five cells in the order of the columns above. The date is digits and punctuation, so it
        // needs no pass through shown().
        layout.tableRow({row.dateText, shown(statementLabel(row.step.kind, row.type, true)), amount(row.step.debit),
                         amount(row.step.credit), balance});
    }
    layout.endTable();
    return layout;
}

QByteArray DocumentExportService::buildCustomerStatementPdf(const StatementRecord& record, const QDateTime& now) {
    const PdfLayout layout = layoutCustomerStatementPdf(record, now, loadFonts());
    return PdfDocument::render(layout, QStringLiteral("Cari Hesap Ekstresi — ") + record.customerName);
}

QCoro::Task<QString> DocumentExportService::exportVatReportExcel(QDate periodStart, QDate periodEnd,
                                                                 std::vector<VatBreakdownRow> rows) {
    const QDateTime at = now();
    // Built here, before the first suspension, so the worker receives finished bytes and not the
    // rows.
    QByteArray bytes = buildVatReportExcel(periodStart, periodEnd, rows, folder_, at);
    const QString name = QStringLiteral("korvala_kdv_raporu_") + at.toString(kFileDay) + QStringLiteral(".xlsx");
    QCoro::Task<QString> writing = writeOnWorker(folder_, name, std::move(bytes));
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<QString> DocumentExportService::exportEndOfDayReportExcel(EndOfDayExportFigures figures) {
    QByteArray bytes = buildEndOfDayReportExcel(figures, folder_, now());
    // Named after the day reported on, not the day of the export: yesterday's closing exported
    // today carries yesterday's date.
    const QString name = QStringLiteral("korvala_gun_sonu_") + figures.reportDay.toString(kFileDay) + QStringLiteral(".xlsx");
    QCoro::Task<QString> writing = writeOnWorker(folder_, name, std::move(bytes));
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<QString> DocumentExportService::exportStockReportExcel(std::vector<ProductEntity> products) {
    const QDateTime at = now();
    QByteArray bytes = buildStockReportExcel(products, folder_, at);
    const QString name = QStringLiteral("korvala_stok_raporu_") + at.toString(kFileDay) + QStringLiteral(".xlsx");
    QCoro::Task<QString> writing = writeOnWorker(folder_, name, std::move(bytes));
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<QString> DocumentExportService::exportSalesReportExcel(std::vector<SaleEntity> sales,
                                                                   QString dateRangeLabel) {
    const QDateTime at = now();
    // A local copy for the lambda to capture; capturing the member would capture this and tie the
    // worker to the service's lifetime.
    const ExportFolder folder = folder_;
    // The worker gets the sales themselves and makes the record: nothing of a long range runs on
    // the UI thread.
    std::function<QByteArray()> build = [sales = std::move(sales), dateRangeLabel, folder, at] {
        return buildSalesReportExcel(salesReportRecord(sales, dateRangeLabel), folder, at);
    };
    const QString name = QStringLiteral("korvala_satis_raporu_") + at.toString(kFileDay) + QStringLiteral(".xlsx");
    QCoro::Task<QString> writing = buildOnWorker(std::move(build), folder, name);
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<QString> DocumentExportService::exportCustomerStatementExcel(
    CustomerEntity customer, std::vector<FinancialTransactionEntity> transactions, QString currency) {
    const QDateTime at = now();
    const ExportFolder folder = folder_;
    // The customer is copied and not moved, because the file name below still reads customer.name.
    // The transactions are not used again here, so they can be moved.
    std::function<QByteArray()> build = [customer, transactions = std::move(transactions), currency, folder, at] {
        return buildCustomerStatementExcel(statementRecord(customer, transactions, currency), folder, at);
    };
    const QString name = statementFileName(customer.name, at.date(), QStringLiteral(".xlsx"));
    QCoro::Task<QString> writing = buildOnWorker(std::move(build), folder, name);
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<QString> DocumentExportService::exportCustomerStatementPdf(
    CustomerEntity customer, std::vector<FinancialTransactionEntity> transactions, QString currency) {
    const QDateTime at = now();
    loadFonts();  // registered here, before the worker draws with them
    const ExportFolder folder = folder_;
    // Worked out before the lambda, which captures the name by value.
    const QString name = statementFileName(customer.name, at.date(), QStringLiteral(".pdf"));
    std::function<QString()> work = [customer, transactions = std::move(transactions), currency, at, folder, name] {
        // Record, layout, drawing and writing all run in this one step on the worker. The
        // loadFonts call inside gets the set already prepared above.
        return folder.writeFile(name, buildCustomerStatementPdf(statementRecord(customer, transactions, currency), at));
    };
    QCoro::Task<QString> writing = runOnWorkerThread<QString>(std::move(work));
    const QString path = co_await std::move(writing);
    co_return path;
}

QCoro::Task<> DocumentExportService::shareFile(QString path, QString subject) {
    Q_UNUSED(subject);
    // A path that is missing or names a folder is refused with an error, unlike a failed display
    // below, which is just logged.
    if (!QFileInfo(path).isFile()) throw StateError(QStringLiteral("Paylasilacak dosya bulunamadı."));
    // The file is written: a desktop without a file manager to show it leaves the notice that
    // names it, never a failure.
    if (!DocumentOpener::share(path)) qDebug().noquote() << "[DocumentExportService] no file manager showed" << path;
    // Nothing else here makes the function a coroutine. As one, it hands the error above to
    // whoever awaits the task instead of throwing straight out of the call.
    co_return;
}

}  // namespace korvala

#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/reports/report_records.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/sale_entity.h"
#include "domain/services/customer_statement_exporter.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/pdf_layout.h"
#include "platform/timestamp.h"

namespace korvala {

struct ProductEntity;

// The figures of one day's closing workbook, as the reports page gathers them.
struct EndOfDayExportFigures {
    QDate reportDay;
    std::vector<SaleEntity> sales;  // the day's, in the order they are listed
    MoneyCents openingCash;
    MoneyCents cashIn;
    MoneyCents accountCollections;
    MoneyCents cashRefunds;  // paid back from the drawer
    MoneyCents cashExpenses;
    MoneyCents expectedCash;
    std::optional<MoneyCents> countedCash;  // absent until the drawer is counted
    MoneyCents totalRevenue;
    MoneyCents totalCollections;
    MoneyCents totalDebt;
    std::int64_t salesCount = 0;
    std::int64_t deliveredCount = 0;
    MoneyCents deliveredRevenue;
};

// The plain records the sales workbook and the statement are built from: no entity, no shared
// state. Times are ISO texts, read back when the rows are made.
struct SalesReportLine {
    QString id;
    QString createdAt;
    QString customerId;  // empty for a walk-in sale
    QString paymentMethod;
    MoneyCents totalAmount;
    MoneyCents paidAmount;
    QString status;
};

struct SalesReportRecord {
    QString dateRangeLabel;
    QString currency = QStringLiteral("TL");
    std::vector<SalesReportLine> sales;
};

struct StatementEntry {
    QString date;
    QString type;
    MoneyCents amount;
    MoneyCents paidAmount;
    MoneyCents debtAmount;
};

struct StatementRecord {
    QString customerName;
    QString customerPhone;
    QString customerEmail;
    MoneyCents customerBalance;  // positive: the customer is in credit
    QString currency;
    std::vector<StatementEntry> transactions;
};

enum class StatementEntryKind {
    creditSale,
    cashSale,
    manualDebt,
    collection,
    payment,
    cancellation,
    cashRefund,
    balanceRefund,
    other
};

// What one ledger entry puts on the statement: its columns and how it moves the balance
// (negative: the customer owes more).
struct StatementStep {
    StatementEntryKind kind = StatementEntryKind::other;
    MoneyCents debit;
    MoneyCents credit;
    MoneyCents change;
    bool operator==(const StatementStep&) const = default;
};

// One line of the statement after the entries are put in date order and walked.
struct StatementRow {
    QString dateText;  // "dd.MM.yyyy HH:mm"
    QString type;
    StatementStep step;
    MoneyCents balance;  // running, from 0
};

// The statement's rule, shared by its workbook and its PDF.
StatementStep statementStep(const StatementEntry& entry);
// The workbook keeps plain letters; the PDF's font has the Turkish ones. An unlisted kind shows
// its type code as stored.
QString statementLabel(StatementEntryKind kind, const QString& type, bool isTurkish);
// Sorted by date text, walked from a balance of 0. Throws StateError when a date does not read.
std::vector<StatementRow> statementRows(const StatementRecord& record);

// The reports' workbooks, the customer statement as workbook and PDF, and sharing of a written
// file. Reads no database and no settings: every figure comes from the caller. Files go into
// the private export folder, written whole and on a worker (the disk may keep a write waiting);
// each export answers the written path or throws StateError with a Turkish message. The long
// ones (sales, statement) are also built there, from copies of their input.
class DocumentExportService final : public CustomerStatementExporter {
public:
    explicit DocumentExportService(ExportFolder folder = ExportFolder(), const Clock& clock = SystemClock::instance());

    QCoro::Task<QString> exportVatReportExcel(QDate periodStart, QDate periodEnd, std::vector<VatBreakdownRow> rows);
    QCoro::Task<QString> exportEndOfDayReportExcel(EndOfDayExportFigures figures);
    QCoro::Task<QString> exportStockReportExcel(std::vector<ProductEntity> products);
    QCoro::Task<QString> exportSalesReportExcel(std::vector<SaleEntity> sales, QString dateRangeLabel);
    QCoro::Task<QString> exportCustomerStatementExcel(CustomerEntity customer,
                                                      std::vector<FinancialTransactionEntity> transactions,
                                                      QString currency) override;
    QCoro::Task<QString> exportCustomerStatementPdf(CustomerEntity customer,
                                                    std::vector<FinancialTransactionEntity> transactions,
                                                    QString currency) override;
    // Shows the file in the file manager; the desktop has no subject to take.
    QCoro::Task<> shareFile(QString path, QString subject) override;

    static SalesReportRecord salesReportRecord(const std::vector<SaleEntity>& sales, const QString& dateRangeLabel);
    static StatementRecord statementRecord(const CustomerEntity& customer,
                                           const std::vector<FinancialTransactionEntity>& transactions,
                                           const QString& currency);

    // The workbooks' bytes; `folder` holds the writer's scratch files.
    static QByteArray buildVatReportExcel(QDate periodStart, QDate periodEnd, const std::vector<VatBreakdownRow>& rows,
                                          const ExportFolder& folder, const QDateTime& now);
    static QByteArray buildEndOfDayReportExcel(const EndOfDayExportFigures& figures, const ExportFolder& folder,
                                               const QDateTime& now);
    static QByteArray buildStockReportExcel(const std::vector<ProductEntity>& products, const ExportFolder& folder,
                                            const QDateTime& now);
    static QByteArray buildSalesReportExcel(const SalesReportRecord& record, const ExportFolder& folder,
                                            const QDateTime& now);
    static QByteArray buildCustomerStatementExcel(const StatementRecord& record, const ExportFolder& folder,
                                                  const QDateTime& now);

    // The statement's pages, for drawing or reading, and the drawn file.
    static PdfLayout layoutCustomerStatementPdf(const StatementRecord& record, const QDateTime& now,
                                                const PdfFontSet& fonts);
    static QByteArray buildCustomerStatementPdf(const StatementRecord& record, const QDateTime& now);
    // The bundled DejaVu Sans, else the application font without Turkish letters.
    static PdfFontSet loadFonts();

    // Writes a workbook's bytes as `name`; an empty workbook is refused, never answered as a path.
    static QString saveWorkbook(const ExportFolder& folder, const QString& name, const QByteArray& bytes);

private:
    QDateTime now() const;

    ExportFolder folder_;
    const Clock* clock_;
};

}  // namespace korvala

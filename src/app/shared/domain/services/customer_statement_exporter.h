#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala {

class ExportFolder;

// Writes a customer's account statement as a workbook or a PDF into the private export
// folder and hands a written file to the system's share function. Each call throws
// StateError with a Turkish message when it fails; the sheet shows that text.
class CustomerStatementExporter {
public:
    virtual ~CustomerStatementExporter() = default;

    // The written file's path.
    virtual QCoro::Task<QString> exportCustomerStatementExcel(CustomerEntity customer,
                                                              std::vector<FinancialTransactionEntity> transactions,
                                                              QString currency) = 0;
    virtual QCoro::Task<QString> exportCustomerStatementPdf(CustomerEntity customer,
                                                            std::vector<FinancialTransactionEntity> transactions,
                                                            QString currency) = 0;
    // Fails when the file is not there.
    virtual QCoro::Task<> shareFile(QString path, QString subject) = 0;

    // "korvala_ekstre_" + the name with blanks as "_" + "_yyyyMMdd" + `extension` (".pdf",
    // ".xlsx"), reduced to safe characters, so a name like "A/B Ltd." or "../x" names a file
    // in `folder` and nowhere else.
    static QString statementFileName(const QString& customerName, const QDate& day, const QString& extension);
    static QString statementFilePath(const ExportFolder& folder, const QString& customerName, const QDate& day,
                                     const QString& extension);
};

}  // namespace korvala

/*
 * Builds the name of a customer's statement file and joins it to the export folder's path; the
 * path function gets the name from the name function, so both give the same one.
 */
#include "domain/services/customer_statement_exporter.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/documents/export_folder.h"

namespace korvala {

QString CustomerStatementExporter::statementFileName(const QString& customerName, const QDate& day,
                                                     const QString& extension) {
    QString name = customerName.trimmed();
    // Every whitespace character becomes its own underscore: "Ada  Ltd" with two blanks enters the
    // reduction as "Ada__Ltd".
    name.replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("_"));
    return ExportFolder::reduceFileName(QStringLiteral("korvala_ekstre_") + name + QLatin1Char('_') +
                                        day.toString(QStringLiteral("yyyyMMdd")) + extension);
}

QString CustomerStatementExporter::statementFilePath(const ExportFolder& folder, const QString& customerName,
                                                     const QDate& day, const QString& extension) {
    return QDir(folder.path()).filePath(statementFileName(customerName, day, extension));
}

}  // namespace korvala

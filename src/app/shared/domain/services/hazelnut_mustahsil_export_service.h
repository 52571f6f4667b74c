#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/documents/pdf_layout.h"

namespace korvala {

class ExportFolder;

// The producer receipt (one A4 page that producer and trader sign) of one price cut or direct
// purchase, and the producer-purchase workbook. Nothing is stored in the databases; files go
// into the private export folder, written whole. Stateless; any thread once the application
// object exists.
class HazelnutMustahsilExportService {
public:
    static inline const QString kSheetName = QStringLiteral("Mustahsil Listesi");

    // The candidates, then the bundled DejaVu, then the application font without Turkish letters.
    static PdfFontSet loadFonts();

    // The receipt laid out with `fonts`, for drawing or reading.
    static PdfLayout layoutMustahsilPdf(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                                        const std::optional<QString>& referenceReceiptNo, const Settings& settings,
                                        const std::optional<QString>& warehouseName, const PdfFontSet& fonts);
    static QByteArray buildMustahsilPdfBytes(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                                             const std::optional<QString>& referenceReceiptNo,
                                             const Settings& settings, const std::optional<QString>& warehouseName);
    // "mustahsil_bordro_<first 8 characters of the cut id>.pdf" in `folder`, replacing an older
    // one; the written path. Throws StateError (Turkish).
    static QString saveMustahsilPdfToTempFile(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                                              const std::optional<QString>& referenceReceiptNo,
                                              const Settings& settings, const std::optional<QString>& warehouseName,
                                              const ExportFolder& folder);

    // One sheet of the cuts in the order given, with a totals row. `now` dates the title row.
    static QByteArray buildMustahsilExcelBytes(const std::vector<HazelnutPriceCutEntity>& cuts,
                                               const Settings& settings, const ExportFolder& folder,
                                               const QDateTime& now = QDateTime::currentDateTime());
    // "<baseName>_<yyyyMMdd_HHmm>.xlsx" in `folder`; the written path. Throws StateError (Turkish).
    static QString saveMustahsilExcelToTempFile(const QString& baseName,
                                                const std::vector<HazelnutPriceCutEntity>& cuts,
                                                const Settings& settings, const ExportFolder& folder,
                                                const QDateTime& now = QDateTime::currentDateTime());

    // "mustahsil_" + the producer label folded to ASCII, lower-cased, every run of other
    // characters than a–z and 0–9 one "_"; "mustahsil_dokumu" when nothing is left or no label.
    static QString mustahsilBaseName(const std::optional<QString>& customerLabel);
    // "Kasadan Nakit Ödeme", "Borca Mahsup" or "Cariye Alacak".
    static QString paymentWay(const QString& settlementType);
    // "mustahsil|<id>|<kg>|<net>", the whole id.
    static QString qrPayload(const HazelnutPriceCutEntity& cut);
    // The gross, or the net for a row written before deductions were kept.
    static double grossOf(const HazelnutPriceCutEntity& cut);
};

}  // namespace korvala

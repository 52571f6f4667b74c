#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include "domain/models/settings.h"
#include "domain/repositories/gib_invoice_record.h"
#include "platform/documents/pdf_layout.h"

namespace korvala {

class ExportFolder;

// The shop's own PDF copy of one e-Arşiv record (an invoice or a producer receipt) in any
// status: drawn from the record's fields only (a pulled HTML view is never rendered). Not
// the portal's official document. Stateless; any thread once the application object exists.
class GibInvoicePdfService {
public:
    struct Stamp {
        QString text;
        QColor background;
        QColor color;
    };

    // The fonts a document loads: the candidates, then the bundled DejaVu, then the
    // application font without Turkish letters.
    static PdfFontSet loadFonts();
    static Stamp stampOf(GibInvoiceStatus status);
    static QString titleOf(const GibInvoiceRecord& record);
    // "kg", "gr", "lt", "paket", else "adet".
    static QString unitLabel(const QString& unit);
    // Whole numbers without decimals, else up to three decimals with a comma: 2,5 and 0,75.
    static QString formatQty(double quantity);
    // Trimmed address, district and city that are not empty, joined by " / "; empty without
    // an address and a city.
    static QString addressLine(const GibInvoiceRecipient& recipient);

    // The document laid out with `fonts`, for drawing or reading.
    static PdfLayout layoutInvoice(const GibInvoiceRecord& record, const Settings& settings, const PdfFontSet& fonts);
    static QByteArray buildInvoicePdfBytes(const GibInvoiceRecord& record, const Settings& settings);
    // "gib_fatura_" + the number (else the id's first 8 characters), reduced to safe
    // characters, + ".pdf" in `folder`; the written path. Throws StateError (Turkish).
    static QString saveInvoicePdfToTempFile(const GibInvoiceRecord& record, const Settings& settings,
                                            const ExportFolder& folder);
};

}  // namespace korvala

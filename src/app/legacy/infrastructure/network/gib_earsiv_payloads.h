#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/repositories/gib_invoice_record.h"
#include "platform/json.h"
#include "platform/timestamp.h"

// The portal's argument objects and the reading of its answers, apart from the transport so
// each rule is one pure function. Key orders are the portal page's own.
namespace korvala::gib_earsiv {

inline const QString kDefaultNote = QStringLiteral("Korvala OS ile düzenlenmiştir.");

// Exactly two decimals, a point, no grouping; correctly rounded from the double.
QString twoDecimals(double value);
// Integer rounded half away from zero.
long long roundedPercent(double value);
// "KG"/"KILOGRAM" → "KGM" and the like; anything unknown is pieces ("C62").
QString portalUnitCode(const QString& unit);

struct PortalNames {
    QString firstName;
    QString lastName;
    // Only for a 10-character (tax number) identifier.
    QString title;
};
PortalNames portalNamesOf(const GibInvoiceRecipient& recipient);
// The producer's name split into first word and the rest, without the consumer fallbacks.
PortalNames producerNamesOf(const GibInvoiceRecipient& recipient);

// A sale with a VAT-exempt line is sent as an exemption invoice.
GibInvoiceType sentInvoiceType(GibInvoiceType type, const std::vector<GibInvoiceItem>& items);

Json draftLineObject(const GibInvoiceItem& item);

struct DraftInvoiceInput {
    GibInvoiceType type = GibInvoiceType::satis;
    std::vector<GibInvoiceItem> items;
    std::optional<QString> note;
    QString ettn;
    GibInvoiceRecipient recipient;
    double totalVat = 0.0;
    double totalAmount = 0.0;
    double totalWithoutVat = 0.0;
};
// The 50 keys of the invoice page; `now` gives the document's date and time.
Json draftInvoiceObject(const DraftInvoiceInput& input, Timestamp now);

Json mustahsilRowObject(const GibMustahsilDraftRequest& request);
Json mustahsilDraftObject(const GibMustahsilDraftRequest& request, const QString& ettn, Timestamp now);

// The draft-list window: a day either side of `around`.
Json draftListArgument(Timestamp around);
// The row of the wanted document (matched on ettn, faturaUuid or uuid, trimmed, any case).
std::optional<Json> findDraftRow(const Json& answer, const QString& ettn);

// The answer's `data` as text: a string unchanged, JSON text otherwise, empty when absent.
QString dataText(const Json& answer);
// What the portal says to a person: the `mesaj` of an object `data`, else dataText.
QString shownDataText(const Json& answer);
// The answer's `messages` as text (the texts of a message list joined), none when absent.
std::optional<QString> messagesText(const Json& answer);

// Answers are read after the Turkish fold, so "BAŞARIYLA" and "başarıyla" read alike. A
// failure word wins over any success word ("oluşturulamadı" holds "oluşturul").
bool hasFailureWord(const QString& text);
bool readsAsCreated(const QString& text);
bool readsAsSigned(const Json& answer);
// Cancelling also fails on "olmadı" and "olumsuz"; only a clear yes reads as cancelled.
bool hasCancelFailureWord(const QString& text);
bool readsAsCancelled(const Json& answer);

}  // namespace korvala::gib_earsiv

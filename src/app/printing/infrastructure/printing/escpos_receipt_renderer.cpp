/*
 * Builds the ESC/POS byte stream of one receipt from three JSON texts: payload, design and printer
 * capabilities. They are read into one ReceiptContext, which each step then reads and appends to,
 * so the call order in renderBytes is the order on paper: start commands and logo, header, body,
 * signatures, barcode, QR code, footer and cut. The document kind selects the title and the body
 * sections, while the design and capabilities switch optional parts on or off. An exception in any
 * step leaves the caller with no bytes at all.
 */
#include "infrastructure/printing/escpos_receipt_renderer.h"

#include "infrastructure/printing/printing_gib_renderer.h"
#include "infrastructure/printing/printing_hazelnut_renderer.h"
#include "infrastructure/printing/receipt_context.h"
#include "infrastructure/printing/receipt_fields.h"
#include "infrastructure/printing/receipt_sections.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;

// Code 128 set B carries at most 253 characters behind its two set bytes in one length byte.
constexpr int maximumBarcodeCharacters = 253;

bool isHazelnutDocument(const QString& kind) {
    return kind == u"hazelnut_escrow" || kind == u"hazelnut_price_cut" || kind == u"hazelnut_advance";
}

// The title and whether it prints whatever the design says.
struct Title {
    QString text;
    // False leaves the title to the design's "showHeaderTitle"; the sale, collection and fallback
    // order titles do so.
    bool isAlwaysPrinted = false;
};

// Some kinds have an English and a Turkish spelling that share a title. An unknown kind falls
// through to the order receipt title rather than failing.
Title titleOf(const ReceiptContext& receipt) {
    const QString& kind = receipt.kind;
    const Json& document = receipt.document;
    if (kind == u"sale" || kind == u"satis") return {QStringLiteral("[ SATIS FISI ]")};
    if (kind == u"collection" || kind == u"tahsilat") return {QStringLiteral("[ TAHSILAT MAKBUZU ]")};
    if (kind == u"refund" || kind == u"iade") return {QStringLiteral("[ IADE FISI ]"), true};
    if (kind == u"installment_plan") return {QStringLiteral("[ TAKSITLI SATIS & ODEME PLANI ]"), true};
    if (kind == u"installment_collection") return {QStringLiteral("[ TAKSIT TAHSILAT MAKBUZU ]"), true};
    if (kind == u"report" || kind == u"rapor") return {QStringLiteral("[ RAPOR ]"), true};
    if (kind == u"day_report") return {QStringLiteral("[ GUN SONU (Z) RAPORU ]"), true};
    if (kind == u"hazelnut_escrow") {
        // The threshold keeps a rounding remainder from turning a delivery into a return: 0.01 kg
        // still prints the delivery title, 0.02 kg the return title.
        return {Fields::number(document, "returnKg") > 0.01 ? QStringLiteral("[ EMANET FINDIK IADE TUTANAGI ]")
                                                            : QStringLiteral("[ EMANET FINDIK TESLIM FISI ]"),
                true};
    }
    if (kind == u"hazelnut_price_cut") {
        return {Fields::isTrue(document, "isDirectPurchase") ? QStringLiteral("[ FINDIK ALIM / MUSTAHSIL FISI ]")
                                                             : QStringLiteral("[ FIYAT KESIM & MAHSUP BORDROSU ]"),
                true};
    }
    if (kind == u"hazelnut_advance") return {QStringLiteral("[ FINDIK AVANS MAKBUZU ]"), true};
    if (kind == u"gib_invoice") return {GibInvoiceReceipt::title(document), true};
    return {QStringLiteral("[ SIPARIS FISI ]")};
}

// A capability that is not listed counts as allowed, so a printer with an empty snapshot still
// gets drawer and cutter commands. A listed one must be boolean true; null or the text "true"
// refuses it.
bool allows(const Json& capabilities, const char* key) {
    if (!capabilities.contains(key)) return true;
    const Json& value = capabilities[key];
    return value.is_boolean() && value.get<bool>();
}

// Start sequence, drawer pulse and logo.
bool start(ReceiptContext& receipt) {
    // ESC @ resets the printer, so it has to come first: any setting sent earlier would be lost.
    // The code page follows, before any text is written.
    receipt.command({27, 64, 27, 77, 0, 28, 46});
    receipt.out.append(EscPosCodecs::codePageCommand(receipt.mode));
    // The pulse needs the document's request, the design's consent and a printer that does not
    // rule it out.
    if (Fields::isTrue(receipt.document, "openDrawer") && Fields::isTrue(receipt.design, "openCashDrawer") &&
        allows(receipt.capabilities, "cashDrawer")) {
        receipt.command({27, 112, 0, 25, 250});
    }
    // The return value tells header() whether a logo was printed. A missing or empty logo is
    // simply skipped, but a value that is not a string or not strict Base64 throws.
    if (!Fields::isTrue(receipt.design, "showLogo")) return false;
    const Json* logo = Fields::find(receipt.payload, "logoEscPosBase64");
    if (!logo) return false;
    const auto notBase64 = [] { return ArgumentError(QStringLiteral("\"logoEscPosBase64\" geçerli bir Base64 metni değil.")); };
    if (!logo->is_string()) throw notBase64();
    if (logo->get_ref<const std::string&>().empty()) return false;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(logo->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw notBase64();
    receipt.command({27, 97, 1});
    // The decoded bytes go out as they are, so the payload must already hold printer commands and
    // not an image file.
    receipt.out.append(*decoded);
    receipt.out.append('\n');
    return true;
}

void header(ReceiptContext& receipt, bool hasLogo) {
    const Json& business = receipt.business;
    receipt.command({27, 97, 1});
    const QString name = Fields::text(business, "name");
    // The name is printed only when no logo took its place.
    if (!hasLogo && !name.isEmpty()) receipt.line(name, true);
    const QString subtitle = Fields::text(business, "subtitle");
    if (!subtitle.isEmpty()) receipt.line(QStringLiteral("— ") + subtitle + QStringLiteral(" —"));
    const Title title = titleOf(receipt);
    if (title.isAlwaysPrinted || Fields::isTrue(receipt.design, "showHeaderTitle")) receipt.line(title.text, true);
    // Each address line is trimmed and blank ones are dropped, so "A\n\nB" prints two lines. A
    // long line wraps instead of being cut here.
    for (const QString& part : Fields::text(business, "address").split(u'\n')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) receipt.wrapped(trimmed);
    }
    const QString phone = Fields::text(business, "phone");
    const QString taxId = Fields::text(business, "taxId");
    if (!phone.isEmpty() && !taxId.isEmpty()) {
        receipt.line(QStringLiteral("Tel.: ") + phone + QStringLiteral("  -  V.No: ") + taxId);
    } else if (!phone.isEmpty()) {
        receipt.line(QStringLiteral("Tel.: ") + phone);
    } else if (!taxId.isEmpty()) {
        receipt.line(QStringLiteral("V.No: ") + taxId);
    }
    receipt.dashRule();
    // Back to left alignment; the header was centred and the body that follows relies on this.
    receipt.command({27, 97, 0});
}

// Writes the part between header and signatures. The kind is tested twice, first for the block of
// document data and then for the details, so a new kind may need a branch in both chains.
void metaAndBody(ReceiptContext& receipt) {
    const QString& kind = receipt.kind;
    const ReceiptDateTexts when = ReceiptSections::dateTexts(Fields::text(receipt.document, "date"));
    if (kind == u"day_report") {
        // A day report brings its own layout, so the general data, item table and totals are
        // skipped. Signatures, barcode and footer still follow from renderBytes.
        ReceiptSections::dayReport(receipt, when);
        return;
    }
    if (kind == u"gib_invoice") GibInvoiceReceipt::renderMeta(receipt, when);
    else if (isHazelnutDocument(kind)) ReceiptSections::hazelnutMeta(receipt, when);
    else ReceiptSections::generalMeta(receipt, when);

    if (kind == u"installment_plan") ReceiptSections::installmentPlan(receipt);
    else if (kind == u"installment_collection") ReceiptSections::installmentCollection(receipt);
    else if (kind == u"gib_invoice") GibInvoiceReceipt::renderDetails(receipt);
    else if (kind.startsWith(u"hazelnut_")) HazelnutReceipt::renderDetails(receipt);
    else if (!Fields::isFalse(receipt.design, "showProductDetails") && kind != u"collection") {
        ReceiptSections::itemTable(receipt);
    }
    // The totals block is left out for the three hazelnut kinds.
    if (!isHazelnutDocument(kind)) ReceiptSections::totals(receipt);
}

// Prints "barcode" or, failing that, "number" as Code 128. Characters outside ASCII are dropped,
// so "ŞB-12" is encoded as "B-12", and nothing is printed when none remain.
void barcode(ReceiptContext& receipt) {
    const Json* value = Fields::firstPresent(receipt.document, {"barcode", "number"});
    if (!value) return;
    QByteArray kept;
    for (const QChar character : Fields::rawText(*value).trimmed()) {
        if (character.unicode() < 128) kept.append(static_cast<char>(character.unicode()));
    }
    if (kept.isEmpty()) return;
    // Centres the code, turns off the text printed with it and sets its height and module width.
    receipt.command({27, 97, 1, 29, 72, 0, 29, 104, 65, 29, 119, 2});
    // A longer code would overflow the length byte and spill into the commands after it.
    if (kept.size() > maximumBarcodeCharacters) return;
    // The length byte counts the two set bytes "{B" as well: five characters send 7, and the
    // maximum of 253 sends 255, the most one byte holds.
    receipt.command({29, 107, 73, static_cast<int>(kept.size()) + 2, 123, 66});
    receipt.out.append(kept);
    receipt.out.append('\n');
}

void qrCode(ReceiptContext& receipt) {
    // An e-archive invoice prints its QR code even when the design does not ask for one.
    if (!Fields::isTrue(receipt.design, "showQrCode") && receipt.kind != u"gib_invoice") return;
    const QString data = Fields::text(receipt.document, "qrData");
    if (data.isEmpty()) return;
    const QByteArray symbol = EscPosCodecs::qr(data);
    // An empty symbol means the codec produced nothing for this data, so no blank line is added
    // either.
    if (symbol.isEmpty()) return;
    receipt.out.append(symbol);
    receipt.out.append('\n');
}

void finish(ReceiptContext& receipt) {
    receipt.command({27, 97, 1});
    // The business's footer wins over the design's, and the fixed sentence is used only when
    // neither is present. If the chosen text is empty, no footer line is printed.
    const QString footer = Fields::isPresent(receipt.business, "receiptFooterText")
                               ? Fields::text(receipt.business, "receiptFooterText")
                           : Fields::isPresent(receipt.design, "footerText")
                               ? Fields::text(receipt.design, "footerText")
                               : QStringLiteral("Bizi tercih ettiginiz icin tesekkur ederiz!");
    if (!footer.isEmpty()) receipt.line(footer, true);
    receipt.command({27, 100, 2});
    // Cutting is the default: it takes an explicit false in the design, or a capability that
    // refuses the cutter, to leave the paper uncut.
    if (!Fields::isFalse(receipt.design, "autoCut") && allows(receipt.capabilities, "cutter")) {
        receipt.command({29, 86, 65, 8});
    }
}

}  // namespace

bool EscPosReceiptRenderer::supports(PrintDocumentKind kind, const QString& rendererVersion) const {
    return kind == PrintDocumentKind::receipt && rendererVersion == QLatin1String(version);
}

RenderedPrintDocument EscPosReceiptRenderer::render(const PrintJobRecord& job) const {
    return {renderBytes(job.payloadJson, job.designSnapshotJson, job.capabilitySnapshotJson)};
}

QByteArray EscPosReceiptRenderer::renderBytes(const QString& payloadJson, const QString& designJson,
                                              const QString& capabilityJson) {
    ReceiptContext receipt = ReceiptContext::read(payloadJson, designJson, capabilityJson);
    // Room for a typical receipt to save reallocations; it is not a limit, and a logo can exceed
    // it.
    receipt.out.reserve(4096);
    const bool hasLogo = start(receipt);
    header(receipt, hasLogo);
    metaAndBody(receipt);
    ReceiptSections::signatures(receipt);
    barcode(receipt);
    qrCode(receipt);
    finish(receipt);
    // A member of a local is not moved implicitly on return, so without std::move the whole buffer
    // would be treated as a copy.
    return std::move(receipt.out);
}

}  // namespace korvala

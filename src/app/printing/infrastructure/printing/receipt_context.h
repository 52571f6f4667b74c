#pragma once

#include <QByteArray>
#include <QString>

#include "infrastructure/printing/printing_renderers_codecs.h"
#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/json.h"

namespace korvala {

// One receipt being rendered: the parsed job and the growing byte list, with the line shapes the
// sections print. Lives for one render call only.
struct ReceiptContext {
    Json payload;
    Json design;
    Json capabilities;
    Json business;
    Json document;
    // Lower-cased and trimmed `kind` of the document.
    QString kind;
    EscPosTextMode mode;
    // Characters per line: 48 above 58 mm paper, else 32.
    int width = 32;
    QString currency;
    QByteArray out;

    // Reads the three snapshot texts; throws ArgumentError on a text that is not an object or a
    // field of the wrong shape.
    static ReceiptContext read(const QString& payloadJson, const QString& designJson, const QString& capabilityJson);

    bool isWide() const { return width >= 48; }
    void line(const QString& text, bool bold = false) { ReceiptLineLayout::line(out, text, mode.encoding, bold); }
    void row(const QString& left, const QString& right, bool bold = false) {
        line(ReceiptLineLayout::columns(left, right, width), bold);
    }
    void gridRow(const QString& left, const QString& label, const QString& value) {
        line(ReceiptLineLayout::metaGridRow(left, label, value, width));
    }
    void wrapped(const QString& text, bool bold = false) {
        for (const QString& piece : ReceiptLineLayout::wrap(text, width)) line(piece, bold);
    }
    void dashRule() { ReceiptLineLayout::dashRule(out, width, mode.encoding); }
    void blankLine() { out.append('\n'); }
    void command(std::initializer_list<int> bytes) { appendBytes(out, bytes); }
    // Two decimals, a space and the payload's currency.
    QString money(double value) const { return ReceiptLineLayout::amount(value) + u' ' + currency; }
};

}  // namespace korvala

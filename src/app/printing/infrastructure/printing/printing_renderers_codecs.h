#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

#include "platform/json.h"

namespace korvala {

// Appends command bytes given as numbers (27, 64, ...).
inline void appendBytes(QByteArray& out, std::initializer_list<int> values) {
    for (const int value : values) out.append(static_cast<char>(value));
}

// Which table turns receipt text into printer bytes.
enum class TurkishTextEncoding { universal, cp857, cp1254 };

// The text mode a receipt's design asks for: its encoder and the code page selected at the start
// (none for universal).
struct EscPosTextMode {
    TurkishTextEncoding encoding = TurkishTextEncoding::universal;
    int codePage = -1;

    bool operator==(const EscPosTextMode&) const = default;
};

// ESC/POS text encoders and the QR command. Pure and stateless.
//
// Outside text (names, notes, addresses) goes through these encoders, so every control code
// point (below 32, and 127) becomes a space: a name holding ESC or GS must not drive the printer.
class EscPosCodecs {
public:
    EscPosCodecs() = delete;

    static QByteArray universalTurkish(const QString& text);
    static QByteArray cp857(const QString& text);
    static QByteArray cp1254(const QString& text);
    static QByteArray encode(const QString& text, TurkishTextEncoding encoding);
    // The way back, for reading what a printer was sent: ASCII as is, the Turkish letters of
    // the table, U+FFFD for any other byte above 127.
    static QString decode(const QByteArray& bytes, TurkishTextEncoding encoding);
    // The encoder behind an ESC t page number; universal for a page the receipts never select.
    static TurkishTextEncoding encodingOfCodePage(int codePage);

    // The design's `turkishMode`, mode names compared exactly; an unknown mode is universal.
    // "cp857" selects code page 24 instead of 13 when `printerBrand`, `model` or `driver` names
    // an XPrinter.
    static EscPosTextMode textModeOf(const Json& design);
    // ESC t n for the mode, or nothing.
    static QByteArray codePageCommand(const EscPosTextMode& mode);

    // Stores and prints one QR symbol (module 4, level L). Data longer than a level-L symbol can
    // hold gives no bytes at all, so the caller prints no QR.
    static QByteArray qr(const QString& data);
    static constexpr int maximumQrBytes = 2953;
};

}  // namespace korvala

/*
 * Translates between receipt text and printer bytes, and builds the code page and QR commands. A
 * design leads through textModeOf to an encoding and a page number, which belong together:
 * codePageCommand selects the page and encode writes bytes meant for it. One letter table serves
 * both encode and decode, so the two directions can't drift apart.
 */
#include "infrastructure/printing/printing_renderers_codecs.h"

#include "infrastructure/printing/receipt_fields.h"

namespace korvala {

namespace {

struct TurkishLetter {
    char32_t codePoint;
    char universal;
    unsigned char cp857;
    unsigned char cp1254;
};

// A new letter needs a value in all three byte columns. Within a code page column the values must
// stay distinct, since decode takes the first match.
constexpr TurkishLetter turkishLetters[] = {
    {U'ç', 'c', 0x87, 0xE7}, {U'Ç', 'C', 0x80, 0xC7}, {U'ğ', 'g', 0xA7, 0xF0}, {U'Ğ', 'G', 0xA6, 0xD0},
    {U'ı', 'i', 0x8D, 0xFD}, {U'İ', 'I', 0x98, 0xDD}, {U'ö', 'o', 0x94, 0xF6}, {U'Ö', 'O', 0x99, 0xD6},
    {U'ş', 's', 0x9F, 0xFE}, {U'Ş', 'S', 0x9E, 0xDE}, {U'ü', 'u', 0x81, 0xFC}, {U'Ü', 'U', 0x9A, 0xDC},
};

constexpr char32_t liraSign = 0x20BA;

const TurkishLetter* findLetter(char32_t codePoint) {
    for (const auto& letter : turkishLetters) {
        if (letter.codePoint == codePoint) return &letter;
    }
    return nullptr;
}

char letterByte(const TurkishLetter& letter, TurkishTextEncoding encoding) {
    switch (encoding) {
    case TurkishTextEncoding::universal: return letter.universal;
    case TurkishTextEncoding::cp857: return static_cast<char>(letter.cp857);
    case TurkishTextEncoding::cp1254: return static_cast<char>(letter.cp1254);
    }
    return '?';
}

}  // namespace

// Works on whole code points, so an emoji stored as a surrogate pair yields one replacement, not
// two. Each code point gives one byte except the lira sign, which becomes the two letters "TL" and
// makes the text longer.
QByteArray EscPosCodecs::encode(const QString& text, TurkishTextEncoding encoding) {
    const char replacement = encoding == TurkishTextEncoding::universal ? ' ' : '?';
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint < 32 || codePoint == 127) {
            bytes.append(' ');
        } else if (codePoint < 127) {
            bytes.append(static_cast<char>(codePoint));
        } else if (codePoint == liraSign) {
            bytes.append("TL", 2);
        } else if (const auto* letter = findLetter(codePoint)) {
            bytes.append(letterByte(*letter, encoding));
        } else {
            bytes.append(replacement);
        }
    }
    return bytes;
}

QString EscPosCodecs::decode(const QByteArray& bytes, TurkishTextEncoding encoding) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 128) {
            text.append(QChar(value));
            continue;
        }
        char32_t decoded = 0xFFFD;
        for (const auto& letter : turkishLetters) {
            // The universal encoding writes only ASCII, so no byte above 127 can be traced back to
            // a letter and each stays U+FFFD.
            if (encoding != TurkishTextEncoding::universal &&
                static_cast<unsigned char>(letterByte(letter, encoding)) == value) {
                decoded = letter.codePoint;
                break;
            }
        }
        text.append(QString::fromUcs4(&decoded, 1));
    }
    return text;
}

// The inverse of the pages chosen in textModeOf; a page added there needs its encoding here as
// well.
TurkishTextEncoding EscPosCodecs::encodingOfCodePage(int codePage) {
    if (codePage == 13 || codePage == 24) return TurkishTextEncoding::cp857;
    if (codePage == 70) return TurkishTextEncoding::cp1254;
    return TurkishTextEncoding::universal;
}

QByteArray EscPosCodecs::universalTurkish(const QString& text) { return encode(text, TurkishTextEncoding::universal); }
QByteArray EscPosCodecs::cp857(const QString& text) { return encode(text, TurkishTextEncoding::cp857); }
QByteArray EscPosCodecs::cp1254(const QString& text) { return encode(text, TurkishTextEncoding::cp1254); }

EscPosTextMode EscPosCodecs::textModeOf(const Json& design) {
    const Json* value = ReceiptFields::find(design, "turkishMode");
    const QString mode = value ? ReceiptFields::rawText(*value) : QStringLiteral("universal");
    if (mode == u"cp857_xprinter") return {TurkishTextEncoding::cp857, 24};
    if (mode == u"cp1254") return {TurkishTextEncoding::cp1254, 70};
    // From here on the mode is plain cp857, and only the printer's name can still change the page.
    // The search ignores case and accepts a part of the name, so "XPRINTER 80" in any of the three
    // fields selects 24.
    if (mode != u"cp857") return {};
    for (const char* key : {"printerBrand", "model", "driver"}) {
        const Json* name = ReceiptFields::find(design, key);
        if (name && ReceiptFields::rawText(*name).toLower().contains(u"xprinter")) return {TurkishTextEncoding::cp857, 24};
    }
    return {TurkishTextEncoding::cp857, 13};
}

QByteArray EscPosCodecs::codePageCommand(const EscPosTextMode& mode) {
    // The default page of -1 must not reach the command, where the cast to a byte would send 255.
    if (mode.codePage < 0) return {};
    QByteArray bytes;
    appendBytes(bytes, {27, 116, mode.codePage});
    return bytes;
}

QByteArray EscPosCodecs::qr(const QString& data) {
    const QByteArray utf8 = data.toUtf8();
    if (utf8.size() > maximumQrBytes) return {};
    // The length sent with the data also counts the three bytes 49, 80, 48 in front of it. It
    // travels low byte first: 300 bytes of data give 303, sent as 47 and 1, since 47 + 1 * 256 =
    // 303. A wrong count would make the printer read data as commands or commands as data.
    const qsizetype stored = utf8.size() + 3;
    QByteArray bytes;
    bytes.reserve(utf8.size() + 32);
    appendBytes(bytes, {29, 40, 107, 3, 0, 49, 67, 4});
    appendBytes(bytes, {29, 40, 107, 3, 0, 49, 69, 48});
    appendBytes(bytes, {29, 40, 107, int(stored % 256), int((stored / 256) % 256), 49, 80, 48});
    bytes.append(utf8);
    appendBytes(bytes, {29, 40, 107, 3, 0, 49, 81, 48});
    return bytes;
}

}  // namespace korvala

#include "support/escpos_text.h"

#include <algorithm>

#include "infrastructure/printing/printing_renderers_codecs.h"

namespace korvala::testing {

namespace {

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    int next() { return atEnd() ? -1 : static_cast<unsigned char>(bytes_[at_++]); }
    void skip(qsizetype count) { at_ = std::min(bytes_.size(), at_ + std::max<qsizetype>(0, count)); }
    // Skips through the next NUL, as bar code data of the older form ends.
    void skipThroughNul() {
        while (!atEnd() && bytes_[at_] != '\0') ++at_;
        skip(1);
    }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

int twoByteLength(Reader& reader) {
    const int low = std::max(0, reader.next());
    const int high = std::max(0, reader.next());
    return low + high * 256;
}

}  // namespace

QString escPosText(const QByteArray& job) {
    QString text;
    QByteArray run;
    TurkishTextEncoding encoding = TurkishTextEncoding::cp857;
    const auto flush = [&] {
        text += EscPosCodecs::decode(run, encoding);
        run.clear();
    };
    Reader reader(job);
    while (!reader.atEnd()) {
        const int byte = reader.next();
        if (byte == 27) {  // ESC
            const int command = reader.next();
            switch (command) {
            case '@':
            case '2':
            case '<': break;
            case 't':
                flush();
                encoding = EscPosCodecs::encodingOfCodePage(reader.next());
                break;
            case 'd': {
                const int lines = std::max(0, reader.next());
                flush();
                text += QString(lines, QLatin1Char('\n'));
                break;
            }
            case 'p': reader.skip(3); break;
            case '$':
            case '\\': reader.skip(2); break;
            case '*': {
                const int mode = reader.next();
                const int columns = twoByteLength(reader);
                reader.skip(mode == 32 || mode == 33 ? columns * 3 : columns);
                break;
            }
            default: reader.skip(1); break;  // ESC a, E, M, !, -, G, J, 3, R, ... take one
            }
        } else if (byte == 29) {  // GS
            const int command = reader.next();
            switch (command) {
            case 'V': {
                const int mode = reader.next();
                if (mode == 65 || mode == 66 || mode == 97 || mode == 98) reader.skip(1);
                break;
            }
            case '(': {
                reader.skip(1);  // the function letter, then a counted block
                reader.skip(twoByteLength(reader));
                break;
            }
            case 'v': {
                reader.skip(2);  // '0' and the mode
                const int rowBytes = twoByteLength(reader);
                const int rows = twoByteLength(reader);
                reader.skip(qsizetype(rowBytes) * rows);
                break;
            }
            case 'k': {
                const int system = reader.next();
                if (system >= 65)
                    reader.skip(std::max(0, reader.next()));
                else
                    reader.skipThroughNul();
                break;
            }
            case 'L':
            case 'W':
            case '$': reader.skip(2); break;
            default: reader.skip(1); break;  // GS !, B, H, h, w, f, a ... take one
            }
        } else if (byte == 28) {  // FS
            const int command = reader.next();
            if (command == 'C' || command == '!' || command == '-' || command == 'W') reader.skip(1);
        } else if (byte == 16) {  // DLE: the real-time requests
            const int command = reader.next();
            reader.skip(command == 20 ? 3 : 1);
        } else if (byte == '\n' || byte == '\t' || byte >= 32) {
            run.append(static_cast<char>(byte));
        }
    }
    flush();
    return text;
}

}  // namespace korvala::testing

/*
 * Picks a document's regular and bold fonts by trying pairs of files until both files of one pair
 * register with Qt. Registered files are remembered in a process-wide map from absolute path to
 * family name, guarded by one mutex, so later documents reuse them without loading the file again.
 * The fonts handed back ask Qt for a family and a weight, not for a file.
 */
#include "platform/documents/pdf_fonts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <optional>

namespace korvala {

namespace {

QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

// Family of each font file registered so far.
QHash<QString, QString>& registeredFamilies() {
    static QHash<QString, QString> families;
    return families;
}

// The family the file registers as; none when it cannot be read or lacks a Turkish letter.
std::optional<QString> registerFontFile(const QString& path, QString& failure) {
    if (path.isEmpty()) {
        failure = QStringLiteral("no file");
        return std::nullopt;
    }
    const QString key = QFileInfo(path).absoluteFilePath();
    // Held until return, so two threads asking for the same file cannot both miss the map and
    // register it twice. Only successes are stored: a file that failed is tried again on the next
    // call.
    const QMutexLocker lock(&registryMutex());
    if (const auto found = registeredFamilies().constFind(key); found != registeredFamilies().constEnd()) return *found;
    if (!QFileInfo(key).isFile()) {
        failure = QStringLiteral("missing ") + key;
        return std::nullopt;
    }
    // The letters are checked on the raw file first, so a font that lacks one never reaches the
    // application's font database.
    const QRawFont raw(key, 12);
    static const QString turkishLetters = QStringLiteral("çÇğĞıİöÖşŞüÜ");
    for (const QChar letter : turkishLetters) {
        if (!raw.isValid() || !raw.supportsCharacter(letter)) {
            failure = QStringLiteral("no Turkish letters in ") + key;
            return std::nullopt;
        }
    }
    const int id = QFontDatabase::addApplicationFont(key);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        failure = QStringLiteral("unreadable ") + key;
        return std::nullopt;
    }
    registeredFamilies().insert(key, families.front());
    return families.front();
}

QFont documentFont(const QString& family, bool isBold) {
    QFont font(family);
    font.setBold(isBold);
    // Measured on an image and drawn into a PDF: unhinted, both see the same advances.
    font.setHintingPreference(QFont::PreferNoHinting);
    // For plain text the layout adds up glyph advances one by one; kerning would make Qt's own
    // widths differ from that sum.
    font.setKerning(false);
    return font;
}

}  // namespace

PdfFontPair bundledPdfFontPair() {
    const QDir fonts(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/fonts")));
    return {fonts.filePath(QStringLiteral("DejaVuSans.ttf")), fonts.filePath(QStringLiteral("DejaVuSans-Bold.ttf"))};
}

PdfFontSet loadPdfFonts(const QList<PdfFontPair>& candidates, const PdfFontPair& bundledPair, const QString& logTag) {
    QList<PdfFontPair> pairs = candidates;
    pairs.append(bundledPair);
    for (const PdfFontPair& pair : pairs) {
        QString failure;
        const std::optional<QString> regular = registerFontFile(pair.regular, failure);
        // Bold is tried only once regular has succeeded, so the failure logged is the one that
        // stopped the pair. A regular file stays registered even when its bold fails.
        const std::optional<QString> bold = regular ? registerFontFile(pair.bold, failure) : std::nullopt;
        if (regular && bold) return {documentFont(*regular, false), documentFont(*bold, true), true};
        qDebug().noquote() << logTag << "font pair not used:" << failure;
    }
    const QFont application = QGuiApplication::font();
    return {documentFont(application.family(), false), documentFont(application.family(), true), false};
}

}  // namespace korvala

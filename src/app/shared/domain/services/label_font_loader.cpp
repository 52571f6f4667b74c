/*
 * Walks the candidate paths in order, hands the bytes of each existing file to Qt's font database
 * and keeps the first family name that comes back. Failures are gathered along the way and logged
 * as one line only when no candidate worked.
 */
#include "domain/services/label_font_loader.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>

namespace korvala {

namespace {

std::optional<QString> registerFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 okunamadı (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    // Qt answers -1 for data it can't use. An accepted font that lists no family counts as the
    // same failure.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        error = QStringLiteral("%1 yazı tipi olarak yüklenemedi").arg(path);
        return std::nullopt;
    }
    return families.first();
}

}  // namespace

std::optional<QString> LabelFontLoader::ensureLoaded() {
    if (isAttempted_) return family_;
    // Set before the work, so a total failure is remembered too: later calls return the empty
    // family_ without touching the disk or logging again.
    isAttempted_ = true;
    QStringList errors;
    for (const QString& path : candidatePaths_) {
        if (!QFile::exists(path)) continue;
        QString error;
        family_ = registerFile(path, error);
        if (family_) return family_;
        errors << error;
    }
    if (errors.isEmpty()) errors << QStringLiteral("yazı tipi dosyası yok: ") + candidatePaths_.join(QStringLiteral(", "));
    qDebug().noquote() << "[TsplCanvasLabelEngine] Font loader warning: " + errors.join(QStringLiteral("; "));
    return std::nullopt;
}

QStringList LabelFontLoader::defaultCandidates() {
    return {QStringLiteral("C:/Windows/Fonts/arial.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")};
}

}  // namespace korvala

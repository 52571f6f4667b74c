#include "domain/services/product_picture_id.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvala::product_picture_id {

bool isValid(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\.(jpg|jpeg|png|webp)\\z"));
    return pattern.match(name).hasMatch();
}

QString mimeSubtype(const QString& id) {
    const QString extension = id.section(u'.', -1);
    return extension == QLatin1String("jpg") ? QStringLiteral("jpeg") : extension;
}

QString safeExtension(const QString& fileName) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    for (const char* allowed : {"jpg", "jpeg", "png", "webp"})
        if (extension == QLatin1String(allowed)) return extension;
    return QStringLiteral("jpg");
}

bool isDeviceImageUri(const QString& text) { return text.trimmed().toLower().startsWith(QLatin1String("device-image://")); }

std::optional<QString> idOfDeviceImageUri(const QString& text) {
    if (!isDeviceImageUri(text)) return std::nullopt;
    // Read by hand: an id's 64 digits are longer than a host label may be, so a URL parser
    // refuses the usual form. The host form is case-blind like any host; a path keeps its case.
    const QString rest = text.trimmed().mid(static_cast<qsizetype>(sizeof("device-image://") - 1));
    QString candidate;
    if (rest.startsWith(u'/')) {
        candidate = rest.mid(1);
    } else {
        static const QRegularExpression separators(QStringLiteral("[/?#]"));
        const qsizetype end = rest.indexOf(separators);
        candidate = rest.left(end).toLower();
        if (end >= 0 && end + 1 < rest.size() && rest.at(end) != u'/') return std::nullopt;
    }
    if (!isValid(candidate)) return std::nullopt;
    return candidate;
}

QString resolveLocalPath(const QString& path, const QString& supportFolder) {
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    const QString pictures = QDir::cleanPath(QDir(supportFolder).filePath(QStringLiteral("product_images")));
    // A reference may come from another computer: whatever it names, only a file in this
    // computer's picture folder is ever read.
    const auto inPictures = [&pictures](const QString& candidate) {
        return QDir::cleanPath(candidate).startsWith(pictures + u'/');
    };
    // Another computer's Windows path ("C:/…") is absolute wherever it is read.
    const bool hasDrive = normalized.size() > 2 && normalized[0].isLetter() && normalized[1] == u':' && normalized[2] == u'/';
    const QFileInfo info(normalized);
    if (!hasDrive) {
        const QString direct = info.isRelative() ? QDir(supportFolder).filePath(normalized) : normalized;
        if (inPictures(direct)) return QDir::cleanPath(direct);
    }
    const qsizetype cut = normalized.indexOf(QLatin1String("product_images/"));
    if (cut >= 0) {
        const QString moved = QDir(supportFolder).filePath(normalized.mid(cut));
        if (inPictures(moved)) return QDir::cleanPath(moved);
    }
    const QString byName = pictures + u'/' + QFileInfo(normalized).fileName();
    return inPictures(byName) && !QFileInfo(normalized).fileName().isEmpty() ? QDir::cleanPath(byName) : QString();
}

}  // namespace korvala::product_picture_id

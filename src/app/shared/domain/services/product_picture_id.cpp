#include "domain/services/product_picture_id.h"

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

}  // namespace korvala::product_picture_id

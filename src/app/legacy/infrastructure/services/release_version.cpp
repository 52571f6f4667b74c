#include "infrastructure/services/release_version.h"

#include <QStringList>

namespace korvala {

std::optional<ReleaseVersion> ReleaseVersion::parse(const QString& text) {
    QString core = text.trimmed();
    if (core.startsWith(QLatin1Char('v')) || core.startsWith(QLatin1Char('V'))) core.remove(0, 1);
    if (const qsizetype plus = core.indexOf(QLatin1Char('+')); plus >= 0) core.truncate(plus);
    if (core.isEmpty()) return std::nullopt;
    ReleaseVersion version;
    for (const QString& part : core.split(QLatin1Char('.'))) {
        // Digits only, and few enough to fit: "1e3", "+1" or " 1" are no version parts.
        if (part.isEmpty() || part.size() > 9) return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') return std::nullopt;
        }
        version.parts_.append(part.toLongLong());
    }
    return version;
}

int ReleaseVersion::compare(const ReleaseVersion& other) const {
    const qsizetype length = std::max(parts_.size(), other.parts_.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 mine = i < parts_.size() ? parts_.at(i) : 0;
        const qint64 theirs = i < other.parts_.size() ? other.parts_.at(i) : 0;
        if (mine != theirs) return mine < theirs ? -1 : 1;
    }
    return 0;
}

QString ReleaseVersion::toString() const {
    QStringList texts;
    for (const qint64 part : parts_) texts << QString::number(part);
    return texts.join(QLatin1Char('.'));
}

}  // namespace korvala

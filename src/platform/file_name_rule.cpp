#include "platform/file_name_rule.h"

#include <QStringList>

#include <algorithm>

namespace korvala::file_name_rule {

namespace {

bool isNameCharacter(QChar character) {
    return character.isLetter() || character.isDigit() || character == u'-' || character == u'_' || character == u'.';
}

// Cut to the cap; an extension of up to ten characters survives the cut.
QString capped(const QString& name) {
    if (name.size() <= kMaxLength) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype extensionLength = dot > 0 ? name.size() - dot : 0;
    if (extensionLength > 1 && extensionLength <= 11) return name.left(kMaxLength - extensionLength) + name.mid(dot);
    return name.left(kMaxLength);
}

}  // namespace

bool isWindowsDeviceName(const QString& name) {
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    const QString stem = name.section(u'.', 0, 0).toUpper();
    const bool isNumbered = stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
                            stem.at(3) >= u'0' && stem.at(3) <= u'9';
    return isNumbered || devices.contains(stem);
}

QString reduce(const QString& name) {
    // Composed first, so a letter typed as base and mark stays one letter.
    const QString composed = name.trimmed().normalized(QString::NormalizationForm_C);
    QString reduced;
    reduced.reserve(composed.size() + 1);
    for (const QChar character : composed) reduced += isNameCharacter(character) ? character : QChar(u'_');
    qsizetype start = 0;
    while (start < reduced.size() && reduced.at(start) == u'.') ++start;
    reduced = reduced.mid(start);
    // A name of nothing but fillers names nothing.
    const bool hasContent = std::any_of(reduced.cbegin(), reduced.cend(),
                                        [](QChar character) { return character.isLetterOrNumber(); });
    if (!hasContent) return {};
    if (isWindowsDeviceName(reduced)) reduced.prepend(u'_');
    return capped(reduced);
}

}  // namespace korvala::file_name_rule

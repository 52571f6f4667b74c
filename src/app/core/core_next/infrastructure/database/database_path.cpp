/*
 * Compares paths as text without opening the files. A relative path is anchored to the current
 * folder and cleaned, and its key is lower-cased where the rules ignore case. Links are not
 * resolved, so one file reached through a link and directly gives two keys.
 */
#include "core_next/infrastructure/database/database_path.h"

#include <QDir>

namespace korvala {

namespace {

// Expects separators already unified: "C:\x" passes only once it has become "C:/x", and "C:x"
// counts as relative.
bool isAbsolute(const QString& path, PathRules rules) {
    if (path.startsWith(QLatin1Char('/'))) return true;
    // "C:/..." is absolute only where drive letters exist.
    return rules.backslashIsSeparator && path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':') &&
           path.at(2) == QLatin1Char('/');
}

}  // namespace

PathRules PathRules::host() {
#ifdef Q_OS_WIN
    return windows();
#else
    return posix();
#endif
}

QString absoluteNormalizedPath(const QString& path, PathRules rules) {
    QString unified = path;
    if (rules.backslashIsSeparator) unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!isAbsolute(unified, rules)) unified = QDir::currentPath() + QLatin1Char('/') + unified;
    return QDir::cleanPath(unified);
}

QString normalizedPathKey(const QString& path, PathRules rules) {
    const QString normalized = absoluteNormalizedPath(path, rules);
    return rules.caseInsensitive ? normalized.toLower() : normalized;
}

bool isSamePath(const QString& a, const QString& b, PathRules rules) {
    // Without this test an empty path would normalize to the current folder and match it.
    if (a.isEmpty() || b.isEmpty()) return false;
    return normalizedPathKey(a, rules) == normalizedPathKey(b, rules);
}

}  // namespace korvala

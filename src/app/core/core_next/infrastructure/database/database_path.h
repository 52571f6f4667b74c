#pragma once

#include <QString>

namespace korvala {

// How the file system of the running platform treats path spellings.
struct PathRules {
    bool backslashIsSeparator = false;
    bool caseInsensitive = false;

    static PathRules windows() { return {true, true}; }
    static PathRules posix() { return {false, false}; }
    // The rules of the platform this build runs on.
    static PathRules host();
};

// Absolute (against the current folder), "." and ".." collapsed, separators unified to "/".
// Letter case is kept.
QString absoluteNormalizedPath(const QString& path, PathRules rules = PathRules::host());

// The identity of a file: absoluteNormalizedPath, lower-cased only where the file system
// ignores case. On a case-sensitive system two spellings that differ in case are two files.
QString normalizedPathKey(const QString& path, PathRules rules = PathRules::host());

// Same file under `rules`; an empty path is never the same as anything.
bool isSamePath(const QString& a, const QString& b, PathRules rules = PathRules::host());

}  // namespace korvala

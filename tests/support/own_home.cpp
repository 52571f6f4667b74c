/*
 * Creates one folder per environment variable and points the variable at it, for this process and
 * the children it starts later.
 */
#include "support/own_home.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace korvala::testing {

bool useHomeBelow(const QString& home) {
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}};
    bool isMade = true;
    for (const auto& [variable, name] : folders) {
        const QString folder = QDir(home).filePath(QString::fromLatin1(name));
        // mkpath stands left of && so that a failure with one folder does not keep the later ones
        // from being made.
        isMade = QDir().mkpath(folder) && isMade;
        qputenv(variable, QFile::encodeName(folder));
    }
    // Runs before isMade is looked at, for the same reason.
    return QFile::setPermissions(QDir(home).filePath(QStringLiteral("runtime")),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
           isMade;
}

}  // namespace korvala::testing

#pragma once

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QTextStream>
#include <optional>

namespace korvala::standin {

// The --port value of a stand-in; none (after saying why) when it is not a port number.
inline std::optional<quint16> portOption(const QCommandLineParser& parser, const QCommandLineOption& option) {
    bool isNumber = false;
    const uint port = parser.value(option).toUInt(&isNumber);
    if (isNumber && port <= 65535) return static_cast<quint16>(port);
    QTextStream(stderr) << "--" << option.names().first() << " needs a number from 0 to 65535" << Qt::endl;
    return std::nullopt;
}

// The path the option names, or `name` in the program's data folder.
inline QString pathOption(const QCommandLineParser& parser, const QCommandLineOption& option, const QString& name) {
    const QString given = parser.value(option);
    if (!given.isEmpty()) return given;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

}  // namespace korvala::standin

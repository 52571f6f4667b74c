#pragma once
// The poppler command-line tools, to read a written PDF as any viewer would.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace korvala::testing {

inline bool hasPopplerTool(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// The tool's standard output; empty with `ok` false when it failed.
inline QString runPopplerTool(const QString& tool, const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.start(tool, arguments);
    const bool finished = process.waitForStarted() && process.waitForFinished(120000);
    const bool isOk = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok) *ok = isOk;
    return isOk ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

}  // namespace korvala::testing

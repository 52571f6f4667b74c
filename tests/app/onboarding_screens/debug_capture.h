/*
 * Swaps in a Qt message handler that appends each message, whatever its type, to one list, and
 * puts the previous handler back at the end.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvala::testing {

// Collects the debug lines written while it lives.
class DebugCapture {
public:
    DebugCapture() : previous_(qInstallMessageHandler(&DebugCapture::collect)) { lines() = {}; }
    ~DebugCapture() { qInstallMessageHandler(previous_); }
    const QStringList& captured() const { return lines(); }
    bool contains(const QString& start) const {
        for (const QString& line : lines()) {
            if (line.startsWith(start)) return true;
        }
        return false;
    }

private:
    // Static because Qt takes a plain function as its handler, which gets no object; the
    // constructor empties it for each capture.
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }

    QtMessageHandler previous_;
};

}  // namespace korvala::testing

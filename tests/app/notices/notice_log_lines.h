/*
 * Collects Qt's log lines, whatever their type, so a test can count them. The message handler is a
 * plain function pointer and can't capture, so it finds the object through a static pointer; only
 * one may live at a time.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace korvala::testing {

// The warning and debug lines written while it lives.
class NoticeLogLines {
public:
    NoticeLogLines() {
        active() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            if (active()) active()->lines_.append(line);
        });
    }
    ~NoticeLogLines() {
        // The handler goes back first, so no line arrives after the pointer is cleared.
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    NoticeLogLines(const NoticeLogLines&) = delete;
    NoticeLogLines& operator=(const NoticeLogLines&) = delete;

    QStringList containing(const QString& part) const { return lines_.filter(part); }
    const QStringList& all() const { return lines_; }

private:
    static NoticeLogLines*& active() {
        static NoticeLogLines* current = nullptr;
        return current;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

}  // namespace korvala::testing

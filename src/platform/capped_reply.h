#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>

class QNetworkReply;

namespace korvala {

// Reads a reply's body as it arrives and keeps at most `cap` bytes of it: a declared length
// over the cap, or more bytes than it, aborts the reply, so an answer never grows past what
// its reader can use. Set it up right after sending, before the event loop runs again.
//
// Contract: main thread; the reply may go first (nothing is kept then).
class CappedReply {
public:
    // What ordinary JSON answers get.
    static constexpr qint64 kJsonBytes = 1024 * 1024;

    CappedReply(QNetworkReply* reply, qint64 cap);

    bool isOverCap() const { return state_->isOverCap; }
    qint64 cap() const { return state_->cap; }
    // Every byte received, the reply's unread rest included; empty once over the cap.
    QByteArray takeBody();

    // "Sunucu yanıtı çok büyük (en çok 1 MB); yanıt alınmadı."
    static QString tooLargeMessage(qint64 cap);

private:
    struct State {
        qint64 cap = 0;
        QByteArray bytes;
        bool isOverCap = false;
    };
    QPointer<QNetworkReply> reply_;
    std::shared_ptr<State> state_;
};

}  // namespace korvala

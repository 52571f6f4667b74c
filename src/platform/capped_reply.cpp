#include "platform/capped_reply.h"

#include <QNetworkReply>

namespace korvala {

namespace {

QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bayt").arg(bytes);
}

}  // namespace

CappedReply::CappedReply(QNetworkReply* reply, qint64 cap) : reply_(reply), state_(std::make_shared<State>()) {
    state_->cap = cap;
    if (!reply) return;
    const auto refuse = [state = state_, reply] {
        state->isOverCap = true;
        state->bytes.clear();
        state->bytes.squeeze();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state = state_, reply, refuse] {
        if (!state->isOverCap && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > state->cap) refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state = state_, reply, refuse] {
        if (state->isOverCap) return;
        state->bytes += reply->read(state->cap + 1 - state->bytes.size());
        if (state->bytes.size() > state->cap) refuse();
    });
}

QByteArray CappedReply::takeBody() {
    if (!state_->isOverCap && reply_) {
        state_->bytes += reply_->read(state_->cap + 1 - state_->bytes.size());
        if (state_->bytes.size() > state_->cap || reply_->bytesAvailable() > 0) {
            state_->isOverCap = true;
            state_->bytes.clear();
        }
    }
    if (state_->isOverCap) return {};
    return std::exchange(state_->bytes, QByteArray());
}

QString CappedReply::tooLargeMessage(qint64 cap) {
    return QStringLiteral("Sunucu yanıtı çok büyük (en çok %1); yanıt alınmadı.").arg(sizeText(cap));
}

}  // namespace korvala

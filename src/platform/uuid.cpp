#include "platform/uuid.h"

#include <QUuid>

namespace korvala {

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QString uuidV5(const QString& namespaceId, const QString& name) {
    const QUuid ns(namespaceId);
    return QUuid::createUuidV5(ns, name.toUtf8()).toString(QUuid::WithoutBraces).toLower();
}

QString uuidUrlNamespace() { return QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"); }

}  // namespace korvala

#pragma once

#include <QString>

namespace korvala {

// Lower-case text without braces, e.g. "3f2504e0-4f89-41d3-9a0c-0305e82c3301".
QString uuidV4();
// Name-based (SHA-1) id of `name` within the namespace id `namespaceId` (itself UUID text).
QString uuidV5(const QString& namespaceId, const QString& name);
// The RFC 4122 URL namespace, used where a Part names no other.
QString uuidUrlNamespace();

// Source of fresh ids; injected so tests get predictable ones.
class UuidSource {
public:
    virtual ~UuidSource() = default;
    virtual QString next() = 0;
};

class RandomUuidSource final : public UuidSource {
public:
    QString next() override { return uuidV4(); }
};

}  // namespace korvala

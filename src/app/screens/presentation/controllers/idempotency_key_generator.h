#pragma once

#include <QString>
#include <memory>

namespace korvala {

class UuidSource;

// The key that ties every attempt of one checkout together, so an engine replays instead of
// selling twice. The source must give version-4 UUIDs; it is shared, not owned alone.
class IdempotencyKeyGenerator {
public:
    explicit IdempotencyKeyGenerator(std::shared_ptr<UuidSource> uuids) : uuids_(std::move(uuids)) {}

    QString generateKey() const;

private:
    const std::shared_ptr<UuidSource> uuids_;
};

}  // namespace korvala

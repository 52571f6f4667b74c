/*
 * Draws the next UUID on each call, so retries must keep theirs.
 */
#include "presentation/controllers/idempotency_key_generator.h"

#include "platform/uuid.h"

namespace korvala {

QString IdempotencyKeyGenerator::generateKey() const { return uuids_->next(); }

}  // namespace korvala

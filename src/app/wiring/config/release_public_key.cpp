/*
 * Returns the key text built in from the include, without surrounding whitespace.
 */
#include "config/release_public_key.h"

#include "release_public_key.inc"

namespace korvala {

QByteArray releasePublicKeyPem() { return QByteArray(kBuildReleasePublicKeyPem).trimmed(); }

}  // namespace korvala

#pragma once

#include <QByteArray>

namespace korvala {

// The PEM public key installers must be signed with: the build setting
// KORVALA_RELEASE_PUBLIC_KEY_FILE read at configure time. Empty when the build has none, and
// then no installer runs.
QByteArray releasePublicKeyPem();

}  // namespace korvala

#pragma once

#include <QString>

namespace korvala::product_picture_id {

// A shared picture's name: the SHA-256 of its bytes as 64 lower-case hex digits, a dot and
// jpg, jpeg, png or webp. Case-sensitive: an upper-case name is not an id.
bool isValid(const QString& name);
// The 64 digits every received copy is checked against (valid ids only).
inline QString digestOf(const QString& id) { return id.left(64); }
// "jpeg" for both JPEG spellings, else the extension.
QString mimeSubtype(const QString& id);
// The extension a local picture keeps: its own when allowed, else jpg (the bytes stay).
QString safeExtension(const QString& fileName);

}  // namespace korvala::product_picture_id

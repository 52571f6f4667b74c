#pragma once

#include <QString>
#include <optional>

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
// Whether the text is a shared picture's address ("device-image://", any case).
bool isDeviceImageUri(const QString& text);
// The id a "device-image://<id>" (or "device-image:///<id>") address names; none unless valid.
std::optional<QString> idOfDeviceImageUri(const QString& text);
// A picture stored with another computer's or an older installation's absolute path is looked
// for in this computer's picture folder ("product_images" under `supportFolder`); no path
// leads outside it (empty when none can be made inside).
QString resolveLocalPath(const QString& path, const QString& supportFolder);

}  // namespace korvala::product_picture_id

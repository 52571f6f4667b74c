#pragma once

#include <QString>

namespace korvala {

// Small file helpers with the semantics the database code needs; each throws
// std::filesystem::filesystem_error on failure.

// Copies `from` over `to`, replacing `to` when it exists.
void copyFileReplacing(const QString& from, const QString& to);
// Renames `from` to `to` in one step, replacing `to` when it exists.
void renameReplacing(const QString& from, const QString& to);
void removeFileIfExists(const QString& path);

}  // namespace korvala

#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace korvala {

class SqliteConnection;

// The steps an open runs around SQLite's own open, in this order: configure, then create
// (user_version 0) or upgrade (below the target), each inside one transaction that ends by
// setting user_version to the target, then open. A failing step closes the connection.
struct DatabaseOpenHooks {
    int version = 0;
    std::function<void(SqliteConnection&)> configure;
    std::function<void(SqliteConnection&)> create;
    std::function<void(SqliteConnection&, int oldVersion)> upgrade;
    std::function<void(SqliteConnection&)> open;
};

std::unique_ptr<SqliteConnection> openDatabaseWithHooks(const QString& path, const DatabaseOpenHooks& hooks);

}  // namespace korvala

#pragma once

#include <functional>

#include "domain/repositories/i_database_health_repository.h"

namespace korvala {

class SqliteDatabaseHealthRepository final : public IDatabaseHealthRepository {
public:
    using PathSource = std::function<QString()>;

    // The paths are read at every check: the core file may be chosen after construction.
    SqliteDatabaseHealthRepository(PathSource legacyPath, PathSource corePath)
        : legacyPath_(std::move(legacyPath)), corePath_(std::move(corePath)) {}

    DatabaseHealthReport quickReport() override;
    QCoro::Task<DatabaseHealthReport> fullReport() override;

    // One file, on a connection opened and closed here; safe on any thread.
    static DatabaseFileHealth examine(const QString& name, const QString& path, bool isFullCheck);

private:
    DatabaseHealthReport report(bool isFullCheck) const;

    const PathSource legacyPath_;
    const PathSource corePath_;
};

}  // namespace korvala

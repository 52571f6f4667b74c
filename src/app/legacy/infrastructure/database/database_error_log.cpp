#include "infrastructure/database/database_error_log.h"

#include <QDebug>

#include "infrastructure/services/telemetry_service.h"

namespace korvala {
namespace {

DatabaseErrorLog::Sink& sink() {
    static DatabaseErrorLog::Sink instance;
    return instance;
}

}  // namespace

void DatabaseErrorLog::report(const std::exception& error, const QString& context) {
    try {
        if (sink()) {
            sink()(error, context);
            return;
        }
        TelemetryService::instance().logError(error, QString(), context);
    } catch (...) {
        // A broken sink must not turn a logged failure into a new one.
    }
}

void DatabaseErrorLog::setSink(Sink sink_) { sink() = std::move(sink_); }

}  // namespace korvala

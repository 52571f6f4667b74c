#pragma once

#include <QString>

#include "domain/printing/print_enums.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/print_values.h"

namespace korvala {

// Turns a job into printer bytes. Rendering is local work, so it runs synchronously on the
// calling thread; the queue registers several renderers and uses the one that supports the
// job's kind and renderer version.
class PrintRenderer {
public:
    virtual ~PrintRenderer() = default;
    virtual bool supports(PrintDocumentKind kind, const QString& rendererVersion) const = 0;
    // Reads the job's payload and snapshots only. Throws on a payload it cannot print; the
    // queue classifies the error.
    virtual RenderedPrintDocument render(const PrintJobRecord& job) const = 0;
};

}  // namespace korvala

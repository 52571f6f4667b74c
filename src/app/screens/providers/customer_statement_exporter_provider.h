#pragma once

#include "domain/services/document_export_service.h"
#include "platform/state/provider.h"

namespace korvala {

// The statement writer: workbook and PDF into the private export folder, shared through the
// file manager.
inline const Provider<CustomerStatementExporter> customerStatementExporterProvider{
    QStringLiteral("customerStatementExporterProvider"),
    [](Ref&) -> std::shared_ptr<CustomerStatementExporter> { return std::make_shared<DocumentExportService>(); }};

}  // namespace korvala

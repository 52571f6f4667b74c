#pragma once

#include "domain/services/customer_statement_exporter.h"
#include "platform/state/provider.h"

namespace korvala {

// The statement writer; none until one is wired, and the sheet's file options stay disabled.
inline const Provider<CustomerStatementExporter> customerStatementExporterProvider{
    QStringLiteral("customerStatementExporterProvider"), [](Ref&) { return std::shared_ptr<CustomerStatementExporter>(); }};

}  // namespace korvala

#pragma once

#include "presentation/controllers/installment_payment_form.h"
#include "presentation/controllers/manual_debt_form.h"
#include "presentation/controllers/statement_export_sheet.h"

namespace korvala {

class ProviderContainer;

// The collaborators of the customer's money dialogs, read from the container at each use. The
// container outlives every dialog and every write it starts.
ManualDebtServices manualDebtServices(ProviderContainer& container);
InstallmentPaymentServices installmentPaymentServices(ProviderContainer& container);
StatementExportServices statementExportServices(ProviderContainer& container);

}  // namespace korvala

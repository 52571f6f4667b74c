/*
 * Builds the GibInvoiceController from the container itself and the watched
 * containerAnchorProvider value, so a change of that value builds a new controller.
 */
#pragma once

#include "platform/state/provider.h"
#include "presentation/controllers/gib_invoice_controller.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

inline const Provider<GibInvoiceController> gibInvoiceControllerProvider{
    QStringLiteral("gibInvoiceControllerProvider"), [](Ref& ref) {
        return std::make_shared<GibInvoiceController>(ref.container(), ref.watch(containerAnchorProvider));
    }};

}  // namespace korvala

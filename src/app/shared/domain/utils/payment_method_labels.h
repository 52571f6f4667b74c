#pragma once

#include <QString>

namespace korvala {

// The Turkish label of a stored payment method key, in any letter case and with blanks around
// it; an unknown key is shown as stored (trimmed), a blank one as "Diğer". Pure.
QString formatPaymentMethodLabel(const QString& method);

}  // namespace korvala

#pragma once

// Every repository provider, for the place that defines them all; elsewhere include the area's own
// header, so a change to one area rebuilds only its users.
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"

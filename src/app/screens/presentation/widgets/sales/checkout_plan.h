#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "infrastructure/migration/cutoff_maintenance_state.h"

#include "domain/models/money_cents.h"

namespace korvala {

// Which payment buttons the checkout offers and how they read.
struct CheckoutPlan {
    struct Button {
        QString label;
        QString amountLine;
        QColor accent;
        QString badge;
        bool isEnabled = false;
    };

    static inline const QString maintenanceWarning =
        QStringLiteral("Sistem Bakım Modunda: Satış ve ödeme kaydı geçici olarak durduruldu.");
    static constexpr int badgeMinWidth = 900;

    bool isBlocked = false;
    bool showsMaintenanceWarning = false;
    bool showsBadges = false;
    Button cash, card, debt, karma;

    // A maintenance state not yet known counts as idle.
    static CheckoutPlan of(MoneyCents total, bool isSubmitting, std::optional<CutoffMaintenancePhase> phase,
                           bool hasCustomer, bool hasTerminal, int windowWidth);
};

}  // namespace korvala

#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the confirm step shows, read from the state at every render. Pure; no widget.
namespace hazelnut_confirm_step {

// From this width the summary and the side column stand side by side (11 : 10).
constexpr int kSideBySideMinWidth = 720;
// From this width the two payment cards of an advance share a row.
constexpr int kPaymentCardsRowMinWidth = 460;

// The summary card: rows, a divider, the totals, then the note.
struct Summary {
    QString title;
    QString subtitle;
    std::vector<HazelnutFigureRow> rows;
    std::vector<HazelnutFigureRow> totals;
    std::optional<HazelnutFigureRow> note;

    bool operator==(const Summary&) const = default;
};
Summary summary(const HazelnutWizardDialogState& state);

QString settlementTitle(const QString& settlementType);
QString advanceTypeTitle(HazelnutAdvanceType type);

// "Avans Sonrası Cari Durum" for a balance (lira; negative: owes the shop) and an advance.
struct AdvanceBalancePreview {
    QString current;
    QString given;
    QString badge;
    HazelnutBalanceTone tone = HazelnutBalanceTone::even;

    bool operator==(const AdvanceBalancePreview&) const = default;
};
AdvanceBalancePreview advanceBalancePreview(double balance, double advanceAmount);

// Which parts of the side column stand, per mode.
struct SideColumn {
    bool hasSettlementPreview = false;
    bool hasAdvanceChoices = false;
    bool hasNoteSection = false;
    bool hasPdfChip = false;
    bool hasGibChip = false;
    bool hasLabelChip = false;
    bool isLabelOn = false;
    int sackCount = 0;
    bool canMessageCustomer = false;
    // Empty while the customer can be messaged.
    QString whatsappReason;

    bool operator==(const SideColumn&) const = default;
};
// `hasGibDialog`: the shop offers the e-producer-receipt dialog.
SideColumn sideColumn(const HazelnutWizardDialogState& state, bool hasGibDialog);

inline const QString kNoPhoneReason = QStringLiteral("Müşteri telefon numarası kayıtlı değil");

}  // namespace hazelnut_confirm_step

}  // namespace korvala

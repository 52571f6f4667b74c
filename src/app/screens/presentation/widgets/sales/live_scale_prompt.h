#pragma once

#include <QPointer>

#include "presentation/controllers/sales_page_controller.h"

class QWidget;

namespace korvala {

class ProviderContainer;

// The counter's scale question answered by the live scale dialog, modal over `parent`. The
// dialog runs its own event loop: the caller holds no database transaction.
class LiveScalePrompt final : public ScaleWeightPrompt {
public:
    LiveScalePrompt(ProviderContainer& container, QWidget* parent);
    QCoro::Task<std::optional<std::int64_t>> weigh(ProductEntity product) override;

private:
    ProviderContainer& container_;
    const QPointer<QWidget> parent_;
};

}  // namespace korvala

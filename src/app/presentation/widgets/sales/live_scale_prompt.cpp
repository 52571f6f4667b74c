/*
 * Opens the live scale dialog for one product over a parent widget that may already be gone when
 * the task runs, in which case the result is empty.
 */
#include "presentation/widgets/sales/live_scale_prompt.h"

#include <QWidget>

#include "presentation/widgets/sales/live_scale_dialog.h"

namespace korvala {

LiveScalePrompt::LiveScalePrompt(ProviderContainer& container, QWidget* parent)
    : container_(container), parent_(parent) {}

QCoro::Task<std::optional<std::int64_t>> LiveScalePrompt::weigh(ProductEntity product) {
    // A page closed meanwhile takes no dialog.
    if (!parent_) co_return std::nullopt;
    co_return LiveScaleDialog::weigh(product, container_, parent_.data());
}

}  // namespace korvala

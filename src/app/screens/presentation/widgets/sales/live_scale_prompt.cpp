#include "presentation/widgets/sales/live_scale_prompt.h"

#include <QPointer>
#include <QWidget>

#include "domain/repositories/product_entity.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/sales/live_scale_dialog.h"
#include "providers/scale_providers.h"

namespace korvala {

LiveScalePrompt::LiveScalePrompt(ProviderContainer& container, QWidget* parent)
    : container_(container), parent_(parent) {}

QCoro::Task<std::optional<std::int64_t>> LiveScalePrompt::weigh(ProductEntity product) {
    // A page closed meanwhile takes no dialog.
    if (!parent_) co_return std::nullopt;
    // Opened with open() and awaited, so no nested event loop runs while the cashier weighs.
    const QPointer<LiveScaleDialog> dialog = new LiveScaleDialog(
        product, LiveScaleDialog::openScale(container_), *container_.read(scaleClockProvider), parent_.data());
    dialog->open();
    DialogClosed closed{dialog.data()};
    co_await closed;
    if (!dialog) co_return std::nullopt;
    const std::optional<std::int64_t> grams = dialog->grams();
    dialog->deleteLater();
    co_return grams;
}

}  // namespace korvala

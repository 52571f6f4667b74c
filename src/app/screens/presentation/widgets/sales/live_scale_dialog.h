#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/live_scale_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvala {

class ProviderContainer;
class ScaleHardwareNotifier;
struct ProductEntity;

// Weighs one product sold by weight: whole grams once done, or nothing when cancelled.
// Redraws on every change of the scale state, so each reading is seen.
class LiveScaleDialog final : public QDialog {
    Q_OBJECT
public:
    LiveScaleDialog(const ProductEntity& product, std::shared_ptr<ScaleHardwareNotifier> scale, const Clock& clock,
                    QWidget* parent = nullptr);
    ~LiveScaleDialog() override;

    // The application's scale, connected again when its connection was closed.
    static std::shared_ptr<ScaleHardwareNotifier> openScale(ProviderContainer& container);

    std::optional<std::int64_t> grams() const { return grams_; }
    const LiveScaleModel& model() const { return model_; }

private:
    void buildLayout();
    void render();
    void submitWeight();

    const std::shared_ptr<ScaleHardwareNotifier> scale_;
    LiveScaleModel model_;
    ListenerSubscription subscription_;
    std::optional<std::int64_t> grams_;

    QLabel* weightLabel_ = nullptr;
    QLabel* priceLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* toggleButton_ = nullptr;
    QWidget* manualArea_ = nullptr;
    QLabel* gramsLabel_ = nullptr;
    QLineEdit* gramsField_ = nullptr;
    std::vector<QPushButton*> presetButtons_;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
};

}  // namespace korvala

#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "presentation/widgets/card_over_backdrop_frame.h"
#include "platform/json.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/product_form_notifier.h"
#include "presentation/mixins/barcode_scanner_mixin.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace korvala {

struct ProductEntity;
class PosFormGuard;
class ProductFormCategorySheet;
class ProductFormSections;
class ProviderContainer;
class Router;
class UuidSource;
struct AppNotice;

// Where the form's photo comes from: the path of one picked image, or none.
class ProductImagePicker {
public:
    virtual ~ProductImagePicker() = default;
    virtual std::optional<QString> pickImage(QWidget* parent) = 0;
};

// The desktop's file-open dialog for images.
class FileDialogImagePicker final : public ProductImagePicker {
public:
    std::optional<QString> pickImage(QWidget* parent) override;
};

// The frame the form stands in: above 860 px a centred card, at most 680 × 780, over a 45 %
// black backdrop whose tap counts as the close button; else the card fills it.
class ProductFormFrame final : public CardOverBackdropFrame {
public:
    static constexpr int cardBreakpoint = 860;
    static constexpr int cardMaximumWidth = 680;
    static constexpr int cardMaximumHeight = 780;

    explicit ProductFormFrame(QWidget* card, QWidget* parent = nullptr)
        : CardOverBackdropFrame(card, {cardBreakpoint, cardMaximumWidth, cardMaximumHeight}, parent) {}
};

struct ProductFormPageOptions {
    std::shared_ptr<ProductImagePicker> picker;
    std::shared_ptr<UuidSource> uuids;
    const Clock* clock = nullptr;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // The page leaves (saved, or the way out granted). Default: the router's pop.
    std::function<void()> leave;
};

// The page of "/products/add" and "/products/edit/:id": binds ProductFormNotifier to the
// form's widgets, takes wedge scans into the barcode, and holds the way out while there are
// unsaved changes. Main thread; the container outlives the page.
class ProductFormPage final : public QWidget, public BarcodeScannerMixin {
    Q_OBJECT
public:
    using Options = ProductFormPageOptions;

    ProductFormPage(ProviderContainer& container, bool isEdit, std::optional<ProductEntity> product,
                    Options options = {}, QWidget* parent = nullptr);
    ~ProductFormPage() override;

    ProductFormNotifier& notifier() const { return *notifier_; }
    PosFormGuard* guard() const { return guard_; }
    ProductFormFrame* frame() const { return frame_; }
    ProductFormSections* sections() const { return sections_; }
    QPushButton* saveButton() const { return saveButton_; }
    QWidget* saveSpinner() const { return saveSpinner_; }
    QToolButton* closeButton() const { return closeButton_; }
    QLabel* titleLabel() const { return title_; }
    QMenu* photoMenu() const { return photoMenu_; }
    ProductFormCategorySheet* categorySheet() const;
    const ProductFormErrors& errors() const { return errors_; }
    // True while a save runs on behalf of this page, including the category and pool writes.
    bool isBusy() const { return pendingTasks_ > 0; }

    void startSave();
    // The title bar's close: at once when nothing changed or a save runs, else guarded.
    void requestClose();
    void openCategorySheet();
    void showPhotoMenu();
    void pickPhoto();
    void removePhoto();

    void onBarcodeScanned(const QString& code) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildCard();
    void bindSections();
    void render();
    void readVatList();
    void leave();
    void notify(const QString& text, bool isError, int milliseconds);
    void afterSave(const ProductFormNotifier::SaveOutcome& outcome);
    void track(QCoro::Task<> task);

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<ProductFormNotifier> notifier_;
    std::vector<QString> pool_;
    std::vector<Json> vatList_;
    std::optional<QString> supportFolder_;
    ProductFormErrors errors_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription settingsSubscription_;
    ListenerSubscription poolSubscription_;
    PosFormGuard* guard_ = nullptr;
    ProductFormFrame* frame_ = nullptr;
    ProductFormSections* sections_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QIcon saveIcon_;
    QWidget* saveSpinner_ = nullptr;
    QMenu* photoMenu_ = nullptr;
    QPointer<ProductFormCategorySheet> sheet_;
    int pendingTasks_ = 0;
    bool hasLeft_ = false;
};

// The pages of "/products/add" and "/products/edit/:id"; the edit page takes the product
// handed over as the navigation's extra value.
void registerProductFormPages(Router& router, ProviderContainer& container);

}  // namespace korvala

#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/widgets/card_over_backdrop_frame.h"
#include "domain/repositories/customer_entity.h"
#include "presentation/pages/customer_form_model.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class CountryCodePrefixWidget;
class CustomerDuplicateDialogs;
class PosFormGuard;
class ProviderContainer;
class Router;
class UuidSource;
struct AppNotice;

// Above 800 px a centred card, at most 620 × 760, over a 45 % black backdrop whose press
// counts as the close button; else the card fills the frame.
class CustomerFormFrame final : public CardOverBackdropFrame {
public:
    static constexpr int cardBreakpoint = 800;
    static constexpr int cardMaximumWidth = 620;
    static constexpr int cardMaximumHeight = 760;

    explicit CustomerFormFrame(QWidget* card, QWidget* parent = nullptr)
        : CardOverBackdropFrame(card, {cardBreakpoint, cardMaximumWidth, cardMaximumHeight}, parent) {}
};

struct CustomerFormPageOptions {
    // Default: message boxes over the page.
    std::shared_ptr<CustomerDuplicateDialogs> dialogs;
    std::shared_ptr<UuidSource> uuids;
    const Clock* clock = nullptr;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // The page leaves (saved, or the way out granted). Default: the router's pop.
    std::function<void()> leave;
};

// The page of "/customers/add" and "/customers/edit/:id": binds CustomerFormModel to its five
// fields and the country button, saves through the customers list, and holds the way out while
// there are unsaved changes. Enter moves to the next field and never saves. Main thread; the
// container outlives the page.
class CustomerFormPage final : public QWidget {
    Q_OBJECT
public:
    using Options = CustomerFormPageOptions;

    CustomerFormPage(ProviderContainer& container, bool isEdit, std::optional<CustomerEntity> customer,
                     Options options = {}, QWidget* parent = nullptr);
    ~CustomerFormPage() override;

    const CustomerFormModel& model() const { return *model_; }
    PosFormGuard* guard() const { return guard_; }
    CustomerFormFrame* frame() const { return frame_; }
    QLineEdit* field(CustomerFormField which) const;
    QPlainTextEdit* addressField() const { return address_; }
    QLabel* errorLabel(CustomerFormField which) const;
    CountryCodePrefixWidget* countryButton() const { return country_; }
    QPushButton* saveButton() const { return saveButton_; }
    QToolButton* closeButton() const { return closeButton_; }
    QLabel* titleLabel() const { return title_; }
    // The widgets the focus walks through, in order.
    std::array<QWidget*, 5> focusChain() const;
    bool isBusy() const { return pending_ > 0; }

    void startSave();
    // The close button: at once when nothing changed or a save runs, else guarded.
    void requestClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCard();
    QWidget* buildField(CustomerFormField which, const QString& label, const QString& hint, QWidget* input);
    void render();
    void afterSave(const CustomerFormSaveOutcome& outcome);
    void leave();
    void notify(const QString& text, bool isError);

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<CustomerFormModel> model_;
    PosFormGuard* guard_ = nullptr;
    CustomerFormFrame* frame_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    std::array<QLineEdit*, 5> edits_{};
    std::array<QLabel*, 5> errors_{};
    QPlainTextEdit* address_ = nullptr;
    CountryCodePrefixWidget* country_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* saveSpinner_ = nullptr;
    int pending_ = 0;
    bool hasLeft_ = false;
};

// The pages of "/customers/add" and "/customers/edit/:id"; the edit page takes the customer
// handed over as the navigation's extra value.
void registerCustomerFormPages(Router& router, ProviderContainer& container);

}  // namespace korvala

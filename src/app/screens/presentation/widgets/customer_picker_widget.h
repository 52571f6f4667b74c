#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "platform/state/state_notifier.h"
#include "presentation/widgets/customer_picker_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace korvala {

class CountryCodePrefixWidget;
class CustomerRowsModel;
class ProviderContainer;

// The shared panel in which a sale, an order or a hazelnut purchase gets its customer: the
// chosen customer's banner, a search row, the paged list and an inline add form. The
// container must outlive the panel. Main thread.
class CustomerPickerWidget : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        const CustomerPickerConfig* config = nullptr;
        std::optional<CustomerEntity> selected;
        std::function<void(const CustomerEntity&)> onSelected;
        std::function<void()> onRemoved;
        // Gets the customer the add form produced; without it onSelected does.
        std::function<void(const CustomerEntity&)> onAdded;
        bool hasOuterMargin = false;
        // The duplicate questions; none shows the panel's own dialogs.
        std::shared_ptr<CustomerDuplicateDialogs> dialogs;
    };

    CustomerPickerWidget(ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);
    ~CustomerPickerWidget() override;

    void setSelected(std::optional<CustomerEntity> selected);

    // For tests: the parts a user touches.
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    // The typing pause before a search is written; a clear stops it.
    QTimer* searchTimer() const { return searchTimer_; }
    QListView* listView() const { return list_; }
    QPushButton* newCustomerButton() const { return newCustomer_; }
    QPushButton* emptyAddButton() const { return emptyAdd_; }
    QLabel* messageLabel() const { return message_; }
    bool isAddFormShown() const;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* taxField() const { return tax_; }
    QPlainTextEdit* addressField() const { return address_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* nameError() const { return nameError_; }
    QLabel* taxError() const { return taxError_; }
    CountryCodePrefixWidget* countryButton() const { return country_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPanel();
    QWidget* buildForm();
    void bindList();
    void render();
    void renderBanner();
    void onTyped(const QString& text);
    void clearSearch();
    void showAddForm();
    void hideAddForm();
    void maybeLoadMore();
    void startSave();
    void handOver(const CustomerEntity& customer);
    void setSaving(bool isSaving);

    ProviderContainer& container_;
    Inputs inputs_;
    QPointer<QObject> containerAnchor_;
    std::shared_ptr<CustomersController> controller_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription replacedSubscription_;
    ListenerSubscription loadingMoreSubscription_;
    bool isLoadingMore_ = false;
    QString searchText_;
    QTimer* searchTimer_ = nullptr;

    QStackedWidget* pages_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerName_ = nullptr;
    QLabel* bannerPhone_ = nullptr;
    QLabel* bannerBalance_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* newCustomer_ = nullptr;
    QWidget* searchRow_ = nullptr;
    QProgressBar* reloadBar_ = nullptr;
    QStackedWidget* listArea_ = nullptr;
    QListView* list_ = nullptr;
    CustomerRowsModel* rows_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QPushButton* emptyAdd_ = nullptr;

    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* tax_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* taxError_ = nullptr;
    CountryCodePrefixWidget* country_ = nullptr;
    CountryCode phoneCountry_ = phoneCountries().front();
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool isSaving_ = false;
};

}  // namespace korvala

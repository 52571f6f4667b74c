#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/utils/phone_numbers.h"
#include "presentation/controllers/customers_controller.h"

namespace korvala {

class ProviderContainer;
template <class S>
class StateController;
template <class N>
class StateNotifierProvider;

// Which customer list a picker shows and which search text it writes.
class CustomerPickerConfig {
public:
    virtual ~CustomerPickerConfig() = default;
    virtual const StateNotifierProvider<CustomersController>& listProvider() const = 0;
    virtual const StateNotifierProvider<StateController<QString>>& searchQueryProvider() const = 0;

    std::shared_ptr<CustomersController> readController(ProviderContainer& container) const;
    void updateSearchQuery(ProviderContainer& container, const QString& text) const;
};

// The counter's checkout; the order wizard and the hazelnut purchase share the orders one.
const CustomerPickerConfig& salesCustomerPickerConfig();
const CustomerPickerConfig& ordersCustomerPickerConfig();

// What one customer row shows.
struct CustomerTileView {
    bool isSelected = false;
    // Red avatar and amount; a selected tile's avatar is green all the same.
    bool isDebtor = false;
    QString avatar;
    QString title;
    QString subtitle;
    QString amount;
};

// The banner of the customer already chosen.
struct CustomerBannerView {
    QString name;
    QString phone;
    QString balance;
    bool isDebt = false;
};

// What the list area shows for the list's value.
struct CustomerListView {
    enum class Kind { loading, failed, customers, empty };
    Kind kind = Kind::loading;
    QString errorText;
    // customers: a thin bar on top while the list reloads, a row with a spinner at the end
    // while a further page loads.
    bool isReloading = false;
    bool showsLoadingMoreRow = false;
    // empty: the button that opens the add form.
    QString addButtonText;
};

// The add form's entries as typed.
struct NewCustomerDraft {
    QString name;
    QString phone;
    QString taxNumber;
    QString address;
    CountryCode country = phoneCountries().front();
};

// The picker's rules, without widgets.
namespace customer_picker {

CustomerTileView tileOf(const CustomerEntity& customer, const std::optional<CustomerEntity>& selected);
CustomerBannerView bannerOf(const CustomerEntity& selected);
CustomerListView listViewOf(const CustomerListState& state, bool isLoadingMore, const QString& searchText);
// Field → refusal; empty when the form may be saved.
std::map<QString, QString> validate(const NewCustomerDraft& draft);
// Dial code and digits without leading zeros; the typed text trimmed when that is empty.
QString storedPhone(const NewCustomerDraft& draft);
QString storedName(const NewCustomerDraft& draft);
CustomerEntity newCustomer(const NewCustomerDraft& draft, const QString& id, const Timestamp& now);
// Digits only for the tax number, digits, blanks and hyphens for the phone, with their caps.
QString acceptedPhoneText(const QString& typed);
QString acceptedTaxText(const QString& typed);
QString phoneHint(const CountryCode& country);

QString exactMatchText(const CustomerEntity& existing);
QString phoneConflictText(const QString& phoneDisplay, const CustomerEntity& existing, const QString& newName);

}  // namespace customer_picker

// The two duplicate questions; the widget shows dialogs (no nested event loop), tests answer
// directly.
class CustomerDuplicateDialogs {
public:
    enum class ExactMatchChoice { close, selectExisting };
    enum class PhoneConflictChoice { selectExisting, cancel, createAnyway };

    virtual ~CustomerDuplicateDialogs() = default;
    virtual QCoro::Task<ExactMatchChoice> askExactMatch(CustomerEntity existing, QString text) = 0;
    virtual QCoro::Task<PhoneConflictChoice> askPhoneConflict(CustomerEntity existing, QString text) = 0;
};

// How one press of "Kaydet ve Seç" ended.
struct CustomerSaveOutcome {
    enum class Kind { invalid, keptForm, chosen, failed };
    Kind kind = Kind::keptForm;
    std::optional<CustomerEntity> customer;
    QString notice;
    std::map<QString, QString> fieldErrors;
};

// The saving steps: validate, ask the list's duplicate check, let the user pick through the
// dialogs, store with the duplicate refusal forced past, reload. Never throws.
QCoro::Task<CustomerSaveOutcome> saveNewCustomer(std::shared_ptr<CustomersController> controller,
                                                 std::shared_ptr<CustomerDuplicateDialogs> dialogs, NewCustomerDraft draft,
                                                 QString newId, Timestamp now);

}  // namespace korvala

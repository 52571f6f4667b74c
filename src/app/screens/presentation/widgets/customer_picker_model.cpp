/*
 * Supplies the customer picker's logic without widgets: which list and search text a picker uses,
 * what its tiles, banner and list area show, and how a new customer is checked and stored. The
 * view functions turn an entity or the list state into finished texts and flags, so the caller
 * just draws them. A save runs through saveNewCustomer, which validates the draft, builds the
 * stored phone and name, has the controller look for duplicates, asks the user through the dialogs
 * if needed, then adds the customer and reloads. Between calls the two picker configurations are
 * the one thing kept here.
 */
#include "presentation/widgets/customer_picker_model.h"

#include <cmath>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "providers/customer_providers.h"

namespace korvala {

namespace {

// Keeps references, not copies, so both providers must outlive the object. The two instances below
// are function-local statics that stay until the program ends.
class ListConfig final : public CustomerPickerConfig {
public:
    ListConfig(const StateNotifierProvider<CustomersController>& list,
               const StateNotifierProvider<StateController<QString>>& search)
        : list_(list), search_(search) {}
    const StateNotifierProvider<CustomersController>& listProvider() const override { return list_; }
    const StateNotifierProvider<StateController<QString>>& searchQueryProvider() const override { return search_; }

private:
    const StateNotifierProvider<CustomersController>& list_;
    const StateNotifierProvider<StateController<QString>>& search_;
};


// Tests the formatted text rather than the raw number, so a phone that formats to nothing also
// gets the placeholder.
QString phoneOrNone(const QString& phone) {
    const QString display = formatPhoneForDisplay(phone);
    return display.isEmpty() ? QStringLiteral("Telefon Yok") : display;
}

}  // namespace

std::shared_ptr<CustomersController> CustomerPickerConfig::readController(ProviderContainer& container) const {
    return container.read(listProvider().notifier);
}

// Writes to the search provider and leaves the controller alone; this function itself loads
// nothing.
void CustomerPickerConfig::updateSearchQuery(ProviderContainer& container, const QString& text) const {
    container.read(searchQueryProvider().notifier)->setState(text);
}

// The config is built on the first call and the same object comes back each time, so a caller may
// keep its address.
const CustomerPickerConfig& salesCustomerPickerConfig() {
    static const ListConfig config(salesCustomersControllerProvider, salesCustomerSearchQueryProvider);
    return config;
}

const CustomerPickerConfig& ordersCustomerPickerConfig() {
    static const ListConfig config(ordersCustomersControllerProvider, ordersCustomerSearchQueryProvider);
    return config;
}

namespace customer_picker {

// The selection is matched by id, so a selected copy with an older name or balance still marks its
// row. The amount loses its sign: a balance of -150 gives isDebtor = true and the amount text of
// 150, leaving the colour to tell debt from credit. A balance of 0 is not a debt.
CustomerTileView tileOf(const CustomerEntity& customer, const std::optional<CustomerEntity>& selected) {
    CustomerTileView tile;
    tile.isSelected = selected && selected->id == customer.id;
    tile.isDebtor = customer.balance < 0;
    tile.avatar = customer.name.isEmpty() ? QStringLiteral("?") : customer.name.left(1).toUpper();
    tile.title = TurkishNormalization::toTurkishUpperCase(customer.name);
    tile.subtitle = phoneOrNone(customer.phone);
    tile.amount = NumberFormatting::toTurkishCurrency(std::fabs(customer.balance));
    return tile;
}

// As on the tiles the amount is shown without its sign, but here the suffix says it in words: -250
// reads as the text of 250 followed by " (Borç)".
CustomerBannerView bannerOf(const CustomerEntity& selected) {
    CustomerBannerView banner;
    banner.name = selected.name;
    banner.phone = phoneOrNone(selected.phone);
    banner.isDebt = selected.balance < 0;
    banner.balance = QStringLiteral("Bakiye: ") + NumberFormatting::toTurkishCurrency(std::fabs(selected.balance)) +
                     (banner.isDebt ? QStringLiteral(" (Borç)") : QString());
    return banner;
}

// The order of the cases is the rule. Rows already loaded win over loading and over an error, so a
// reload keeps them on screen and a failed one does not replace them with a message. With no rows,
// loading comes before the error, and the empty view needs both to be absent.
CustomerListView listViewOf(const CustomerListState& state, bool isLoadingMore, const QString& searchText) {
    CustomerListView view;
    const bool hasCustomers = state.latest() && !state.latest()->empty();
    if (hasCustomers) {
        view.kind = CustomerListView::Kind::customers;
        view.isReloading = state.isLoading();
        view.showsLoadingMoreRow = isLoadingMore;
    } else if (state.isLoading()) {
        view.kind = CustomerListView::Kind::loading;
    } else if (state.hasError()) {
        view.kind = CustomerListView::Kind::failed;
        view.errorText = QStringLiteral("Müşteriler yüklenemedi: ") + state.errorMessage();
    } else {
        view.kind = CustomerListView::Kind::empty;
        // A search that found nobody becomes the name offered on the button: "ayşe" gives
        // "\"ayşe\" Ekle".
        view.addButtonText = searchText.isEmpty() ? QStringLiteral("Yeni Müşteri Ekle")
                                                  : QStringLiteral("\"") + searchText + QStringLiteral("\" Ekle");
    }
    return view;
}

// Both checks run each time, so one press can report both fields. A name made of blanks counts as
// missing.
std::map<QString, QString> validate(const NewCustomerDraft& draft) {
    std::map<QString, QString> errors;
    if (draft.name.trimmed().isEmpty()) errors[QStringLiteral("name")] = QStringLiteral("Ad zorunludur");
    if (const std::optional<QString> tax = validateTurkishTaxId(draft.taxNumber)) errors[QStringLiteral("taxNumber")] = *tax;
    return errors;
}

QString storedPhone(const NewCustomerDraft& draft) {
    const QString full = formatFullPhoneNumber(draft.country, draft.phone);
    return full.isEmpty() ? draft.phone.trimmed() : full;
}

QString storedName(const NewCustomerDraft& draft) { return TurkishNormalization::toTurkishUpperCase(draft.name); }

// A blank address and a tax number that normalizes to nothing leave the entity's defaults in place
// instead of storing empty text. The id and time come from the caller, which keeps the result
// repeatable.
CustomerEntity newCustomer(const NewCustomerDraft& draft, const QString& id, const Timestamp& now) {
    CustomerEntity customer;
    customer.id = id;
    customer.name = storedName(draft);
    const QString address = draft.address.trimmed();
    if (!address.isEmpty()) customer.address = address;
    customer.phone = storedPhone(draft);
    const QString tax = normalizeTaxId(draft.taxNumber);
    if (!tax.isEmpty()) customer.taxNumber = tax;
    customer.createdAt = now;
    return customer;
}

// Compares with '0' to '9' directly, so digits of other scripts are dropped too. The cap comes
// after the filter, so that refused characters do not use up the 16 places.
QString acceptedPhoneText(const QString& typed) {
    QString kept;
    for (const QChar character : typed) {
        if ((character >= u'0' && character <= u'9') || character == u' ' || character == u'-') kept += character;
    }
    return kept.left(16);
}

// Filtering before cutting matters for grouped input: "123 456 789 01" gives all 11 digits, while
// cutting to 11 characters first would leave 9.
QString acceptedTaxText(const QString& typed) {
    QString kept;
    for (const QChar character : typed) {
        if (character >= u'0' && character <= u'9') kept += character;
    }
    return kept.left(11);
}

// Countries other than +90 share the second sample.
QString phoneHint(const CountryCode& country) {
    return country.dialCode == u"+90" ? QStringLiteral("5xx xxx xx xx") : QStringLiteral("151 12345678");
}

QString exactMatchText(const CustomerEntity& existing) {
    return QStringLiteral("Bu isim ve telefon numarasına sahip müşteri sistemde zaten mevcuttur:\n\n") +
           QStringLiteral("\U0001F464 ") + existing.name + QStringLiteral("\n\U0001F4DE ") +
           formatPhoneForDisplay(existing.phone) + QStringLiteral("\n\nMükerrer müşteri kaydı oluşturulamaz.");
}

QString phoneConflictText(const QString& phoneDisplay, const CustomerEntity& existing, const QString& newName) {
    return QStringLiteral("Bu telefon numarası (") + phoneDisplay +
           QStringLiteral(") sistemde başka bir müşteriye aittir:\n\n\U0001F464 Mevcut Müşteri: ") + existing.name +
           QStringLiteral("\n\nYine de \"") + newName + QStringLiteral("\" adıyla YENİ bir müşteri kaydı açmak istiyor musunuz?");
}

}  // namespace customer_picker

namespace {

// The braces follow the field order of CustomerSaveOutcome: kind, customer, notice, fieldErrors.
CustomerSaveOutcome chosenExisting(const CustomerEntity& existing) {
    return {CustomerSaveOutcome::Kind::chosen, existing, existing.name + QStringLiteral(" seçildi."), {}};
}

}  // namespace

// The parameters are taken by value because a coroutine's reference parameters could dangle after
// the first suspension. The shared pointers keep the controller and the dialogs alive while a
// question is open.
QCoro::Task<CustomerSaveOutcome> saveNewCustomer(std::shared_ptr<CustomersController> controller,
                                                 std::shared_ptr<CustomerDuplicateDialogs> dialogs,
                                                 NewCustomerDraft draft, QString newId, Timestamp now) {
    // Starts as keptForm, the default kind, and is returned unchanged when the user closes or
    // cancels a question.
    CustomerSaveOutcome outcome;
    outcome.fieldErrors = customer_picker::validate(draft);
    if (!outcome.fieldErrors.empty()) {
        outcome.kind = CustomerSaveOutcome::Kind::invalid;
        co_return outcome;
    }
    // Anything thrown by the check, a dialog, the add or the reload ends in the catch below as a
    // failed outcome.
    try {
        // The duplicate check gets the same phone and name that newCustomer stores, so it looks
        // for what would really be saved.
        const QString phone = customer_picker::storedPhone(draft);
        const QString name = customer_picker::storedName(draft);
        const CustomerDuplicateCheckResult duplicate = co_await controller->checkDuplicates(name, phone);
        if (duplicate.status == CustomerDuplicateStatus::exactMatch && duplicate.customer) {
            QCoro::Task<CustomerDuplicateDialogs::ExactMatchChoice> asking =
                dialogs->askExactMatch(*duplicate.customer, customer_picker::exactMatchText(*duplicate.customer));
            const auto choice = co_await std::move(asking);
            if (choice == CustomerDuplicateDialogs::ExactMatchChoice::selectExisting) co_return chosenExisting(*duplicate.customer);
            // An exact match has no way on to addCustomer: the user takes the existing customer or
            // stays on the form.
            co_return outcome;
        }
        if (duplicate.status == CustomerDuplicateStatus::phoneConflict && duplicate.customer) {
            QCoro::Task<CustomerDuplicateDialogs::PhoneConflictChoice> asking = dialogs->askPhoneConflict(
                *duplicate.customer,
                customer_picker::phoneConflictText(formatPhoneForDisplay(phone), *duplicate.customer, name));
            const auto choice = co_await std::move(asking);
            if (choice == CustomerDuplicateDialogs::PhoneConflictChoice::selectExisting) {
                co_return chosenExisting(*duplicate.customer);
            }
            // With createAnyway nothing returns here and the run goes on to the add below.
            if (choice == CustomerDuplicateDialogs::PhoneConflictChoice::cancel) co_return outcome;
        }
        const CustomerEntity customer = customer_picker::newCustomer(draft, newId, now);
        // The true carries the add past the controller's own duplicate refusal, since the question
        // has been settled above. The reload is awaited before the outcome is returned, so the
        // caller acts after it.
        co_await controller->addCustomer(customer, true);
        co_await controller->refresh();
        co_return CustomerSaveOutcome{CustomerSaveOutcome::Kind::chosen, customer,
                                      customer.name + QStringLiteral(" eklendi ve seçildi."), {}};
    } catch (...) {
        co_return CustomerSaveOutcome{CustomerSaveOutcome::Kind::failed, std::nullopt,
                                      QStringLiteral("Müşteri eklenirken hata: ") +
                                          ErrorBoundary::errorText(std::current_exception()),
                                      {}};
    }
}

}  // namespace korvala

/*
 * Holds the state of one customer form apart from its widgets and turns it into a record to store.
 * Opening fills two equal sets of texts, a baseline and a working copy that edits overwrite, so
 * comparing them tells whether anything changed. A save runs in a fixed order: validation,
 * building the record, the duplicate lookup, a question if one is needed, then the add or update.
 * The dirty check reads the flag the save sets, so a way out of the save has to leave it cleared.
 */
#include "presentation/pages/customer_form_model.h"

#include <QDebug>

#include "config/turkish_normalization.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/widgets/customer_picker_model.h"

namespace korvala {

namespace {

// The enum's declaration order is the array index, name 0 to address 4, so a new field also needs
// the five-slot arrays enlarged.
std::size_t slot(CustomerFormField field) { return static_cast<std::size_t>(field); }

const QString kFailure = QStringLiteral("Müşteri kaydedilemedi. Lütfen bilgileri kontrol edip tekrar deneyin.");

// A field of blanks counts as not given: "  " gives none, while " Ordu " gives "Ordu".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

CustomerFormModel::CustomerFormModel(bool isEdit, std::optional<CustomerEntity> customer)
    : isEdit_(isEdit), customer_(std::move(customer)) {
    if (customer_) {
        initial_[slot(CustomerFormField::name)] = customer_->name;
        initial_[slot(CustomerFormField::taxNumber)] = customer_->taxNumber.value_or(QString());
        initial_[slot(CustomerFormField::taxOffice)] = customer_->taxOffice.value_or(QString());
        initial_[slot(CustomerFormField::address)] = customer_->address.value_or(QString());
    }
    // An empty stored phone is passed as none, the same as having no customer, so both open with
    // the country the parser gives for a missing number.
    const CountryParseResult phone =
        parsePhoneNumber(customer_ && !customer_->phone.isEmpty() ? std::optional<QString>(customer_->phone) : std::nullopt);
    country_ = phone.country;
    initialDialCode_ = phone.country.dialCode;
    initial_[slot(CustomerFormField::phone)] = phone.nationalPart;
    // Copied once the baseline is complete, phone included; earlier, an untouched form would
    // already count as changed.
    texts_ = initial_;
}

const QString& CustomerFormModel::text(CustomerFormField field) const { return texts_[slot(field)]; }
const QString& CustomerFormModel::initialText(CustomerFormField field) const { return initial_[slot(field)]; }

// Phone and tax number may be stored differently from what was typed, so the caller has to show
// the returned text rather than its own.
QString CustomerFormModel::setText(CustomerFormField field, const QString& typed) {
    QString accepted = typed;
    if (field == CustomerFormField::phone) accepted = customer_picker::acceptedPhoneText(typed);
    if (field == CustomerFormField::taxNumber) accepted = customer_picker::acceptedTaxText(typed);
    texts_[slot(field)] = accepted;
    return accepted;
}

QString CustomerFormModel::phoneHint() const { return customer_picker::phoneHint(country_); }

bool CustomerFormModel::isDirty() const {
    if (isSaving_) return false;
    return texts_ != initial_ || country_.dialCode != initialDialCode_;
}

std::map<CustomerFormField, QString> CustomerFormModel::validate() const {
    std::map<CustomerFormField, QString> errors;
    if (text(CustomerFormField::name).trimmed().isEmpty()) errors[CustomerFormField::name] = QStringLiteral("Ad zorunludur");
    // The validator sees the text as typed and returns a message on refusal. Phone, tax office and
    // address cannot block a save.
    if (const std::optional<QString> refusal = validateTurkishTaxId(text(CustomerFormField::taxNumber))) {
        errors[CustomerFormField::taxNumber] = *refusal;
    }
    return errors;
}

CustomerEntity CustomerFormModel::buildRecord(const QString& newId, const Timestamp& now) const {
    CustomerEntity record;
    if (customer_) {
        // Starting from the whole stored record keeps its id, its creation time and whatever else
        // is not assigned below.
        record = *customer_;
    } else {
        // An edit without its record has no id to write: the update then finds no row.
        record.id = isEdit_ ? QString() : newId;
        record.createdAt = now;
    }
    record.name = TurkishNormalization::toTurkishUpperCase(text(CustomerFormField::name));
    const QString full = formatFullPhoneNumber(country_, text(CustomerFormField::phone));
    // If the formatter yields nothing for this country and text, the trimmed typing is stored
    // instead, so the entry is not lost.
    record.phone = full.isEmpty() ? text(CustomerFormField::phone).trimmed() : full;
    const QString tax = normalizeTaxId(text(CustomerFormField::taxNumber));
    record.taxNumber = tax.isEmpty() ? std::nullopt : std::optional<QString>(tax);
    record.taxOffice = trimmedOrNone(text(CustomerFormField::taxOffice));
    record.address = trimmedOrNone(text(CustomerFormField::address));
    return record;
}

QString CustomerFormModel::title() const { return isEdit_ ? QStringLiteral("Müşteri Düzenle") : QStringLiteral("Yeni Müşteri"); }
QString CustomerFormModel::subtitle() const {
    return isEdit_ ? QStringLiteral("Müşteri bilgilerini düzenleyin") : QStringLiteral("Yeni müşteri hesabı oluşturun");
}
QString CustomerFormModel::saveLabel() const {
    return isEdit_ ? QStringLiteral("Değişiklikleri Kaydet") : QStringLiteral("Müşteri Ekle");
}

QString CustomerFormModel::exactMatchText(const CustomerEntity& existing) { return customer_picker::exactMatchText(existing); }

QString CustomerFormModel::phoneConflictText(const QString& phone, const CustomerEntity& existing, const QString& newName) {
    return QStringLiteral("Bu telefon numarası (") + formatPhoneForDisplay(phone) +
           QStringLiteral(") sistemde başka bir müşteriye aittir:\n\n\U0001F464 Mevcut Müşteri: ") + existing.name +
           QStringLiteral("\n\nYine de \"") + newName +
           QStringLiteral("\" adıyla yeni bir müşteri kaydı oluşturmak istiyor musunuz?");
}

QCoro::Task<CustomerFormSaveOutcome> CustomerFormModel::save(std::shared_ptr<CustomersController> controller,
                                                             std::shared_ptr<CustomerDuplicateDialogs> dialogs,
                                                             QString newId, Timestamp now) {
    using Kind = CustomerFormSaveOutcome::Kind;
    CustomerFormSaveOutcome outcome;
    outcome.fieldErrors = validate();
    if (!outcome.fieldErrors.empty()) {
        outcome.kind = Kind::invalid;
        co_return outcome;
    }
    // Raised after validation, so the invalid exit above has no flag to reset.
    isSaving_ = true;
    // Taken before the first wait: typing that arrives during the lookup does not reach the record
    // being checked and written.
    const CustomerEntity record = buildRecord(newId, now);
    try {
        std::optional<QString> excludeId;
        // Names the edited customer to the lookup, so that its own stored record need not count as
        // a duplicate.
        if (customer_) excludeId = customer_->id;
        const CustomerDuplicateCheckResult duplicate =
            co_await controller->checkDuplicates(record.name, record.phone, excludeId);
        if (duplicate.status == CustomerDuplicateStatus::exactMatch && duplicate.customer) {
            // Cleared before the question, so an edited form counts as changed again while it is
            // open. The outcome keeps its default kind, keptForm, and nothing is written.
            isSaving_ = false;
            if (dialogs) co_await dialogs->askExactMatch(*duplicate.customer, exactMatchText(*duplicate.customer));
            co_return outcome;
        }
        if (duplicate.status == CustomerDuplicateStatus::phoneConflict && duplicate.customer) {
            isSaving_ = false;
            // With nobody to ask, a phone conflict counts as declined.
            if (!dialogs) co_return outcome;
            const CustomerDuplicateDialogs::PhoneConflictChoice choice = co_await dialogs->askPhoneConflict(
                *duplicate.customer, phoneConflictText(record.phone, *duplicate.customer, record.name));
            if (choice != CustomerDuplicateDialogs::PhoneConflictChoice::createAnyway) co_return outcome;
            isSaving_ = true;
        }
        if (isEdit_) {
            co_await controller->updateCustomer(record);
        } else {
            co_await controller->addCustomer(record, true);
        }
        outcome.kind = Kind::saved;
        outcome.notice = record.name + (isEdit_ ? QStringLiteral(" güncellendi.") : QStringLiteral(" eklendi."));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerFormModel] save failed:" << error.what();
        outcome.kind = Kind::failed;
        outcome.notice = kFailure;
    }
    // Success and failure both pass here; the early returns above cleared the flag themselves.
    isSaving_ = false;
    co_return outcome;
}

}  // namespace korvala

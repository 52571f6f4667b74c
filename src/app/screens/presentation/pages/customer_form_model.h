#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/utils/phone_numbers.h"
#include "platform/timestamp.h"

namespace korvala {

class CustomerDuplicateDialogs;
class CustomersController;

enum class CustomerFormField { name, phone, taxNumber, taxOffice, address };
inline constexpr std::array<CustomerFormField, 5> kCustomerFormFields{
    CustomerFormField::name, CustomerFormField::phone, CustomerFormField::taxNumber, CustomerFormField::taxOffice,
    CustomerFormField::address};

// How one press of the save button ended.
struct CustomerFormSaveOutcome {
    enum class Kind { invalid, keptForm, saved, failed };
    Kind kind = Kind::keptForm;
    // saved: the green notice; failed: the red one.
    QString notice;
    std::map<CustomerFormField, QString> fieldErrors;
};

// The customer form's rules without widgets: the texts as opened and as typed, the selected
// country, the dirty rule, the validators and the record a save writes. An edit keeps what the
// form does not show (balance, e-mail, credit limit, creation time). Main thread.
class CustomerFormModel {
public:
    // `customer` none on the add route, and on an edit route opened without its record.
    CustomerFormModel(bool isEdit, std::optional<CustomerEntity> customer);

    bool isEdit() const { return isEdit_; }
    const std::optional<CustomerEntity>& customer() const { return customer_; }

    const QString& text(CustomerFormField field) const;
    const QString& initialText(CustomerFormField field) const;
    // Stores what the field accepts of `typed` (phone: digits, blanks and "-" up to 16; tax
    // id: digits up to 11) and returns it.
    QString setText(CustomerFormField field, const QString& typed);
    const CountryCode& country() const { return country_; }
    void setCountry(const CountryCode& country) { country_ = country; }
    const QString& initialDialCode() const { return initialDialCode_; }
    QString phoneHint() const;

    bool isSaving() const { return isSaving_; }
    void setSaving(bool isSaving) { isSaving_ = isSaving; }
    // Texts compared exactly; the country by its dial code only, so two countries sharing
    // one ("+1", "+7") count as the same. False while saving.
    bool isDirty() const;

    // Field → message; empty when the form may be saved.
    std::map<CustomerFormField, QString> validate() const;
    CustomerEntity buildRecord(const QString& newId, const Timestamp& now) const;

    QString title() const;
    QString subtitle() const;
    QString saveLabel() const;

    static QString exactMatchText(const CustomerEntity& existing);
    static QString phoneConflictText(const QString& phone, const CustomerEntity& existing, const QString& newName);

    // The save: validators, the duplicate check with its questions, then the write (an add
    // forced past the phone question already asked). Never throws; the saving flag is set
    // while it writes and cleared at the end, and while a question is open.
    QCoro::Task<CustomerFormSaveOutcome> save(std::shared_ptr<CustomersController> controller,
                                              std::shared_ptr<CustomerDuplicateDialogs> dialogs, QString newId,
                                              Timestamp now);

private:
    const bool isEdit_;
    const std::optional<CustomerEntity> customer_;
    std::array<QString, 5> texts_;
    std::array<QString, 5> initial_;
    CountryCode country_;
    QString initialDialCode_;
    bool isSaving_ = false;
};

}  // namespace korvala

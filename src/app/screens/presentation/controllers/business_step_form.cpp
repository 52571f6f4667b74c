/*
 * Reads the province file into a table, holds the working copy of a shop's details while they are
 * edited, and turns the typed texts into field errors or a finished record. The table goes from
 * load through parse into applyProvinces; until that call the districts of a chosen city stay
 * empty. Each change is made on a copy of the state and handed to setState as a whole. The five
 * typed texts are not written back to that state: they come in with submit, which checks them and
 * merges them into a copy of the business. A cloud answer can also be turned into such a record.
 */
#include "presentation/controllers/business_step_form.h"

#include "domain/utils/business_tax_id.h"

#include <QDebug>
#include <QFile>
#include <algorithm>

#include "domain/services/i_account_cloud.h"
#include "platform/errors.h"
#include "platform/json.h"

namespace korvala {

namespace {

// The result refers either into `object` or to one shared null value, so it must not outlive the
// object it was taken from. Callers treat an absent key and a stored null alike.
const Json& member(const Json& object, const char* key) {
    static const Json missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

QString requireText(const Json& value) {
    if (!value.is_string()) throw ArgumentError(QStringLiteral("province file: a text was expected"));
    return fromStd(value.get<std::string>());
}

// A missing key arrives here as the null from member, so it is refused just like a value of the
// wrong type.
const Json& requireArray(const Json& value) {
    if (!value.is_array()) throw ArgumentError(QStringLiteral("province file: a list was expected"));
    return value;
}

// Absent and null are empty; any other non-text refuses the whole answer.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_null()) return QString();
    if (!value.is_string()) return std::nullopt;
    return fromStd(value.get<std::string>());
}

}  // namespace

std::optional<ProvinceTable> ProvinceTable::parse(const QByteArray& json) {
    const Json root = parseJson(json);
    if (!root.is_object()) throw ArgumentError(QStringLiteral("province file: not an object"));
    for (const Json& country : requireArray(member(root, "countries"))) {
        // The text check comes before requireText, which would throw: a country without a readable
        // code is passed over, while a fault inside the "TR" entry refuses the whole file.
        if (!country.is_object() || !member(country, "code").is_string() || requireText(country["code"]) != QStringLiteral("TR")) {
            continue;
        }
        ProvinceTable table;
        for (const Json& province : requireArray(member(country, "cities"))) {
            if (!province.is_object()) throw ArgumentError(QStringLiteral("province file: a province is no object"));
            QStringList districts;
            for (const Json& district : requireArray(member(province, "districts"))) districts.append(requireText(district));
            // A province named twice keeps the districts of its last entry. The names are taken
            // from the map's keys afterwards, so such a name is still listed once.
            table.districts[requireText(member(province, "name"))] = districts;
        }
        // std::map orders by QString's operator<, which compares UTF-16 code units.
        for (const auto& entry : table.districts) table.names.append(entry.first);
        // The first "TR" entry decides; countries after it are not looked at.
        return table;
    }
    return std::nullopt;
}

std::optional<ProvinceTable> ProvinceTable::load(const QString& path) {
    try {
        QFile file(path);
        // Thrown into the catch below, so a file that does not open ends like a malformed one: a
        // debug line and no table.
        if (!file.open(QIODevice::ReadOnly)) throw AppError(AppErrorCode::io, file.errorString() + QStringLiteral(": ") + path);
        std::optional<ProvinceTable> table = parse(file.readAll());
        if (!table) qDebug().noquote() << QStringLiteral("Şehir verisi yüklenemedi: no \"TR\" country in ") + path;
        return table;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Şehir verisi yüklenemedi: ") + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

BusinessStepForm::BusinessStepForm(BusinessInfo business, InitialDataSetup setup)
    : StateNotifier(BusinessFormState{std::move(business), setup, false, {}, {}}) {}

const QStringList& BusinessStepForm::businessTypes() {
    static const QStringList types{QStringLiteral("Fındıkçı"), QStringLiteral("Market"), QStringLiteral("Kafe"),
                                   QStringLiteral("Kuruyemişçi")};
    return types;
}

const std::vector<CurrencyChoice>& BusinessStepForm::currencies() {
    static const std::vector<CurrencyChoice> choices{
        {QStringLiteral("₺ — Türk Lirası"), QStringLiteral("₺")},
        {QStringLiteral("$ — Dolar"), QStringLiteral("$")},
        {QStringLiteral("€ — Euro"), QStringLiteral("€")},
        {QStringLiteral("£ — Sterlin"), QStringLiteral("£")},
    };
    return choices;
}

// The change runs on a copy, so the current state stays as it was until setState takes the
// finished one, and a change that throws leaves nothing half done.
void BusinessStepForm::update(const std::function<void(BusinessFormState&)>& change) {
    BusinessFormState next = state();
    change(next);
    setState(std::move(next));
}

void BusinessStepForm::applyProvinces(std::optional<ProvinceTable> table) {
    if (!table) return;
    table_ = std::move(table->districts);
    BusinessFormState next = state();
    next.provinceNames = std::move(table->names);
    next.isProvincesLoaded = true;
    // The business given at construction may already name a city before the table arrives. Its
    // districts are filled in here and its stored district is kept, unlike in onCityChanged.
    const auto found = table_.find(next.business.city);
    if (!next.business.city.isEmpty() && found != table_.end()) next.districtNames = found->second;
    setState(std::move(next));
}

void BusinessStepForm::onCityChanged(const std::optional<QString>& city) {
    if (!city) return;
    BusinessFormState next = state();
    next.business.city = *city;
    // The old district belongs to the former province. It is cleared even when the same city is
    // chosen again.
    next.business.district.clear();
    const auto found = table_.find(*city);
    // A city the table does not know, which is every city before the table is applied, gets an
    // empty list rather than the former city's districts.
    next.districtNames = found == table_.end() ? QStringList() : found->second;
    setState(std::move(next));
}

void BusinessStepForm::setDistrict(const QString& district) {
    update([&](BusinessFormState& next) { next.business.district = district; });
}

void BusinessStepForm::setCurrency(const QString& currency) {
    update([&](BusinessFormState& next) { next.business.currency = currency; });
}

void BusinessStepForm::setTaxIncluded(bool isIncluded) {
    update([&](BusinessFormState& next) { next.business.taxIncluded = isIncluded; });
}

void BusinessStepForm::setBusinessType(const QString& label) {
    update([&](BusinessFormState& next) { next.business.businessType = label; });
}

void BusinessStepForm::setMode(SetupMode mode) {
    update([&](BusinessFormState& next) { next.setup.mode = mode; });
}

QString BusinessStepForm::provinceHint() const {
    return state().isProvincesLoaded ? QStringLiteral("İl seçin") : QStringLiteral("Yükleniyor...");
}

QString BusinessStepForm::districtHint() const {
    return state().business.city.isEmpty() ? QStringLiteral("Önce il seçin") : QStringLiteral("İlçe seçin");
}

BusinessFieldErrors BusinessStepForm::validate(const BusinessFields& fields) {
    BusinessFieldErrors errors;
    if (fields.businessName.trimmed().isEmpty()) errors.businessName = QStringLiteral("İşletme adı gerekli");
    if (fields.ownerName.trimmed().isEmpty()) errors.ownerName = QStringLiteral("Yetkili adı gerekli");
    const QString phone = fields.phone.trimmed();
    if (phone.isEmpty()) {
        // The length counts every character left after trimming, inner spaces included: "532 123
        // 4" has 9 and is refused, "5321234567" has 10 and passes.
        errors.phone = QStringLiteral("Telefon gerekli");
    } else if (phone.size() < 10) {
        errors.phone = QStringLiteral("Geçerli bir numara girin");
    }
    errors.taxNumber = businessTaxNumberError(fields.taxNumber, true);
    return errors;
}

BusinessSubmit BusinessStepForm::submit(const BusinessFields& fields) const {
    BusinessSubmit outcome;
    outcome.setup = state().setup;
    outcome.errors = validate(fields);
    // Field errors end the submission first, so a missing type is reported only once the texts
    // pass. `business` is filled only when both checks are through; the setup is given in every
    // case.
    if (outcome.errors.hasAny()) return outcome;
    if (state().business.businessType.isEmpty()) {
        outcome.isTypeMissing = true;
        return outcome;
    }
    // City, district, currency, tax setting and type come from the state; the five typed texts
    // then replace whatever the copy held for them.
    BusinessInfo business = state().business;
    business.businessName = fields.businessName.trimmed();
    business.ownerName = fields.ownerName.trimmed();
    business.phone = fields.phone.trimmed();
    business.taxNumber = fields.taxNumber.trimmed();
    business.email = fields.email.trimmed();
    outcome.business = std::move(business);
    return outcome;
}

std::optional<BusinessInfo> companyTakeOver(int statusCode, const QByteArray& body) {
    if (statusCode < 200 || statusCode > 299) return std::nullopt;
    const std::optional<Json> answer = tryParseJson(body);
    if (!answer || !answer->is_object()) return std::nullopt;
    const std::optional<QString> name = optionalText(*answer, "name");
    // The trimmed name only decides whether it is blank; the record takes the name as it was
    // received.
    if (!name || name->trimmed().isEmpty()) return std::nullopt;
    BusinessInfo business;
    business.businessName = *name;
    // The pointers lead into the local `business`, which must stay in place until the loop has
    // filled it.
    const std::pair<QString*, const char*> fields[] = {
        {&business.ownerName, "owner_name"}, {&business.phone, "phone"}, {&business.email, "email"},
        {&business.taxNumber, "tax_number"}, {&business.city, "city"},   {&business.district, "district"},
        {&business.businessType, "type"},
    };
    for (const auto& [target, key] : fields) {
        const std::optional<QString> value = optionalText(*answer, key);
        // One field of the wrong type drops the whole answer: a "phone" of 5 gives none, while an
        // answer without "phone" gives a record with an empty phone.
        if (!value) return std::nullopt;
        *target = *value;
    }
    return business;
}

// The pointer is taken by value, so the coroutine holds its own share and the cloud object lives
// on while the request is suspended.
QCoro::Task<std::optional<BusinessInfo>> fetchCompanyTakeOver(std::shared_ptr<IAccountCloud> cloud) {
    if (!cloud) co_return std::nullopt;
    try {
        // Only a successful answer comes back; a refusal is thrown.
        const QString answer = co_await cloud->fetchCompany();
        co_return companyTakeOver(200, answer.toUtf8());
    } catch (const std::exception&) {
        // Nobody signed in, no connection, an error status: the form is the answer, unannounced.
    }
    co_return std::nullopt;
}

}  // namespace korvala

#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

namespace korvala {

class IAccountCloud;

// Provinces of Turkey with their districts, as the province file lists them.
struct ProvinceTable {
    std::map<QString, QStringList> districts;
    // By the characters' code values: names starting with Ç, İ, Ö or Ş come after Z.
    QStringList names;

    // Throws on anything but the expected form; none when the file has no "TR" country.
    static std::optional<ProvinceTable> parse(const QByteArray& json);
    // A file that cannot be read or parsed leaves a debug line and gives none.
    static std::optional<ProvinceTable> load(const QString& path);
};

struct CurrencyChoice {
    QString label;
    QString value;
};

struct BusinessFormState {
    BusinessInfo business;
    InitialDataSetup setup;
    bool isProvincesLoaded = false;
    QStringList provinceNames;
    QStringList districtNames;
    bool operator==(const BusinessFormState&) const = default;
};

// The five typed texts, as the inputs hold them.
struct BusinessFields {
    QString businessName;
    QString ownerName;
    QString phone;
    QString taxNumber;
    QString email;
};

struct BusinessFieldErrors {
    std::optional<QString> businessName;
    std::optional<QString> ownerName;
    std::optional<QString> phone;
    std::optional<QString> taxNumber;
    bool hasAny() const { return businessName || ownerName || phone || taxNumber; }
    bool operator==(const BusinessFieldErrors&) const = default;
};

struct BusinessSubmit {
    BusinessFieldErrors errors;
    // Every field passed but no type was chosen: the notice, no result.
    bool isTypeMissing = false;
    std::optional<BusinessInfo> business;
    InitialDataSetup setup;
};

// The business step's rules without widgets: the working copy of the business, the province
// lists, the checks of a submission. Main thread only.
class BusinessStepForm final : public StateNotifier<BusinessFormState> {
public:
    static inline const QString typeMissingNotice = QStringLiteral("Lütfen işletme türünü seçin");

    BusinessStepForm(BusinessInfo business, InitialDataSetup setup);

    static const QStringList& businessTypes();
    static const std::vector<CurrencyChoice>& currencies();

    // The loaded table; none keeps the list empty (the hint stays "Yükleniyor...").
    void applyProvinces(std::optional<ProvinceTable> table);
    // A choice of nothing is ignored; any province empties the district.
    void onCityChanged(const std::optional<QString>& city);
    void setDistrict(const QString& district);
    void setCurrency(const QString& currency);
    void setTaxIncluded(bool isIncluded);
    void setBusinessType(const QString& label);
    void setMode(SetupMode mode);

    QString provinceHint() const;
    QString districtHint() const;

    static BusinessFieldErrors validate(const BusinessFields& fields);
    BusinessSubmit submit(const BusinessFields& fields) const;

private:
    void update(const std::function<void(BusinessFormState&)>& change);

    std::map<QString, QStringList> table_;
};

// The business of the cloud's company answer, when the cloud already knows the shop: a 2xx
// object whose "name" is not blank. Anything else (a field that is no text included) is none.
std::optional<BusinessInfo> companyTakeOver(int statusCode, const QByteArray& body);
// GET "/api/v1/company" and the rule above; every failure gives none, silently.
QCoro::Task<std::optional<BusinessInfo>> fetchCompanyTakeOver(std::shared_ptr<IAccountCloud> cloud);

}  // namespace korvala

/*
 * Turns the setup wizard's record into JSON text and back, and keeps that text, the current page
 * and the finished flag in the preferences store. Saving runs saveState through toJson; loading
 * runs loadState through fromJson, which hands the parsed tree to OnboardingStateReader. The small
 * readers at the top share one rule: an absent or null value takes its default, while a value of
 * the wrong type throws BadRecord. Only fromJson catches that, and it answers with a default
 * record, so a half-filled state never gets out. The names written by toJson must stay matched to
 * those the reader asks for.
 */
#include "presentation/controllers/onboarding_state.h"

#include <stdexcept>

#include "platform/json.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// A malformed saved record is thrown away whole rather than read half.
struct BadRecord : std::runtime_error {
    BadRecord() : std::runtime_error("bad onboarding record") {}
};

// Absent or null parts read as an empty object; anything else must be an object.
const Json& part(const Json& root, const char* key) {
    // Shared and never changed, so the returned reference stays valid. In the other case it points
    // into `root`, which must outlive it.
    static const Json empty = Json::object();
    const auto it = root.find(key);
    if (it == root.end() || it->is_null()) return empty;
    if (!it->is_object()) throw BadRecord();
    return *it;
}

// The pointer leads into `object` and is null for an absent key as well as for a JSON null, so the
// callers need only one test for both.
const Json* field(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

QString text(const Json& object, const char* key, const QString& fallback = {}) {
    const Json* value = field(object, key);
    if (!value) return fallback;
    // One wrong type costs the whole record: a phone saved as the number 555 gives back a default
    // record, not one with an empty phone.
    if (!value->is_string()) throw BadRecord();
    return fromStd(value->get<std::string>());
}

// Keeps absent apart from empty: a missing or null value gives none, a saved "" gives an empty
// string.
std::optional<QString> onboardingOptionalText(const Json& object, const char* key) {
    if (!field(object, key)) return std::nullopt;
    return text(object, key);
}

bool flag(const Json& object, const char* key, bool fallback) {
    const Json* value = field(object, key);
    if (!value) return fallback;
    // No conversion is tried: 1 or "true" in place of a JSON boolean throws.
    if (!value->is_boolean()) throw BadRecord();
    return value->get<bool>();
}

double number(const Json& object, const char* key, double fallback) {
    const Json* value = field(object, key);
    if (!value) return fallback;
    // Integers and fractions both pass, so 20 and 20.0 read alike.
    if (!value->is_number()) throw BadRecord();
    return value->get<double>();
}

SetupMode readMode(const Json& initialData) {
    if (field(initialData, "mode")) {
        const QString name = text(initialData, "mode");
        // Any other string reads as demo without throwing; only a value that is not a string
        // spoils the record.
        return name == setupModeName(SetupMode::standard) ? SetupMode::standard : SetupMode::demo;
    }
    // Records saved before the mode existed carried two switches.
    const bool catalog = flag(initialData, "installDemoCatalog", true);
    const bool customer = flag(initialData, "keepDemoCustomer", true);
    // Demo needs both switches on, and an absent switch counts as on. With the catalogue on and
    // the customer off the result is standard; an empty object gives demo, the same as
    // InitialDataSetup's own default.
    return catalog && customer ? SetupMode::demo : SetupMode::standard;
}

Json optionalJson(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }

}  // namespace

// Both toJson and readMode depend on this spelling. If "standard" changed here, records already
// saved with it would be read as demo.
QString setupModeName(SetupMode mode) {
    return mode == SetupMode::standard ? QStringLiteral("standard") : QStringLiteral("demo");
}

QString setupModeText(SetupMode mode) { return QStringLiteral("SetupMode.") + setupModeName(mode); }

// Works on a copy and leaves this record as it was; the caller has to keep the result.
OnboardingState OnboardingState::withBusiness(const BusinessInfo& business) const {
    OnboardingState copy = *this;
    copy.business_ = business;
    return copy;
}

OnboardingState OnboardingState::withAdmin(const AdminInfo& admin) const {
    OnboardingState copy = *this;
    copy.admin_ = admin;
    return copy;
}

OnboardingState OnboardingState::withInitialData(const InitialDataSetup& initialData) const {
    OnboardingState copy = *this;
    copy.initialData_ = initialData;
    return copy;
}

QString OnboardingState::toJson() const {
    Json business = Json::object();
    business["businessName"] = toStd(business_.businessName);
    business["ownerName"] = toStd(business_.ownerName);
    business["phone"] = toStd(business_.phone);
    business["email"] = toStd(business_.email);
    business["taxNumber"] = toStd(business_.taxNumber);
    business["city"] = toStd(business_.city);
    business["district"] = toStd(business_.district);
    business["currency"] = toStd(business_.currency);
    business["taxIncluded"] = business_.taxIncluded;
    business["businessType"] = toStd(business_.businessType);
    // None is written as null, which the reader takes for absent, so it comes back as none.
    business["logoPath"] = optionalJson(business_.logoPath);

    // A record loaded back therefore has an empty PIN and password, and compares unequal to the
    // saved one if either was filled in.
    Json admin = Json::object();
    admin["adminFullName"] = toStd(admin_.adminFullName);
    admin["username"] = toStd(admin_.username);

    Json settings = Json::object();
    settings["defaultVat"] = settings_.defaultVat;
    settings["defaultPrinter"] = toStd(settings_.defaultPrinter);
    settings["autoBackup"] = settings_.autoBackup;
    settings["smsNotifications"] = settings_.smsNotifications;
    settings["stockTracking"] = settings_.stockTracking;
    settings["preventNegativeStock"] = settings_.preventNegativeStock;
    settings["decimalSales"] = settings_.decimalSales;

    Json root = Json::object();
    root["business"] = std::move(business);
    root["admin"] = std::move(admin);
    root["settings"] = std::move(settings);
    root["initialData"] = Json{{"mode", toStd(setupModeName(initialData_.mode))}};
    return dumpJson(root);
}

// A friend of OnboardingState, so it can fill the private parts directly and the class needs no
// setters.
struct OnboardingStateReader {
    static OnboardingState read(const Json& root) {
        // Valid JSON of another shape, such as a list or a bare number, ends here.
        if (!root.is_object()) throw BadRecord();
        OnboardingState state;
        const Json& business = part(root, "business");
        BusinessInfo& b = state.business_;
        b.businessName = text(business, "businessName");
        b.ownerName = text(business, "ownerName");
        b.phone = text(business, "phone");
        b.email = text(business, "email");
        b.taxNumber = text(business, "taxNumber");
        b.city = text(business, "city");
        b.district = text(business, "district");
        // The field is its own fallback: `state` starts with the defaults, so a missing currency
        // stays "₺". A saved empty string counts as present and replaces it.
        b.currency = text(business, "currency", b.currency);
        b.taxIncluded = flag(business, "taxIncluded", b.taxIncluded);
        b.businessType = text(business, "businessType");
        b.logoPath = onboardingOptionalText(business, "logoPath");

        const Json& admin = part(root, "admin");
        state.admin_.adminFullName = text(admin, "adminFullName");
        state.admin_.username = text(admin, "username");

        const Json& settings = part(root, "settings");
        InitialSettings& s = state.settings_;
        s.defaultVat = number(settings, "defaultVat", s.defaultVat);
        s.defaultPrinter = text(settings, "defaultPrinter");
        s.autoBackup = flag(settings, "autoBackup", s.autoBackup);
        s.smsNotifications = flag(settings, "smsNotifications", s.smsNotifications);
        s.stockTracking = flag(settings, "stockTracking", s.stockTracking);
        s.preventNegativeStock = flag(settings, "preventNegativeStock", s.preventNegativeStock);
        s.decimalSales = flag(settings, "decimalSales", s.decimalSales);

        // Passing through part() lets a record without "initialData" reach readMode as an empty
        // object.
        state.initialData_.mode = readMode(part(root, "initialData"));
        return state;
    }
};

// Text that does not parse and text with a wrong type end the same way, so the caller can't tell
// either from a fresh record. Exceptions other than BadRecord pass through.
OnboardingState OnboardingState::fromJson(const QString& text) {
    const std::optional<Json> root = tryParseJson(text.toUtf8());
    if (!root) return {};
    try {
        return OnboardingStateReader::read(*root);
    } catch (const BadRecord&) {
        return {};
    }
}

// The store is used without a null test in each method below, so `prefs` must not be null.
OnboardingPersistence::OnboardingPersistence(std::shared_ptr<SharedPreferences> prefs) : prefs_(std::move(prefs)) {}

void OnboardingPersistence::saveState(const OnboardingState& state) { prefs_->setString(OnboardingKeys::state, state.toJson()); }

OnboardingState OnboardingPersistence::loadState() const {
    const std::optional<QString> saved = prefs_->getString(OnboardingKeys::state);
    return saved ? OnboardingState::fromJson(*saved) : OnboardingState{};
}

// The page has its own key, so a record that gets discarded on loading leaves the saved page
// number alone.
void OnboardingPersistence::saveStep(int step) { prefs_->setInt(OnboardingKeys::step, step); }

bool OnboardingPersistence::markCompleted() { return prefs_->setBool(OnboardingKeys::completed, true); }

}  // namespace korvala

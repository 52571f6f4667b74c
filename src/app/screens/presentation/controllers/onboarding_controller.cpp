/*
 * Registers a new shop with the cloud, signs in, and writes the local profile, settings and
 * catalog from the onboarding record. The steps run in a fixed order, and nothing but the
 * registration key is stored locally before the sign-in has succeeded. That key is kept until the
 * run completes or the cloud refuses, so a retry after an uncertain failure repeats the same
 * registration. The later catalog setup and bootstrap sync are separate calls for the caller to
 * make.
 */
#include "presentation/controllers/onboarding_controller.h"

#include <QCoro/QCoroTimer>
#include <QDebug>

#include "domain/services/starter_catalog_service.h"
#include "domain/models/business_profile.h"
#include "domain/models/settings.h"
#include "domain/repositories/i_business_profile_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/services/password_hash_service.h"
#include "domain/exceptions/cloud_error.h"
#include "domain/services/i_account_cloud.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const QString kRefused = QStringLiteral("Sunucu kayıt hatası.");
const QString kCodesMissing = QStringLiteral("Kurtarma kodları oluşturulamadı. Kayıt güvenle tamamlanamadı.");

// Optional fields hold "not given" as none, so readers need no second test for empty text.
std::optional<QString> onboardingNoneWhenEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Used for both the registration request and the local settings, which keeps the two addresses
// alike.
QString address(const BusinessInfo& business) { return business.district + QStringLiteral(", ") + business.city; }

// The reason in a refusal's body ("error" -> "message"); a body that is not JSON is an error
// of its own.
QString refusalReason(const CloudError& error) {
    const std::optional<Json> body = tryParseJson(error.body().value_or(QString()).toUtf8());
    // Thrown from inside the caller's catch block, so it replaces the cloud error; the
    // registration key is already removed by then.
    if (!body) throw ArgumentError(QStringLiteral("invalid_json"));
    if (body->is_object()) {
        const auto inner = body->find("error");
        // Each level is checked for its type because reading a string from another JSON type
        // throws. A body whose "error" is plain text ends at the general message.
        if (inner != body->end() && inner->is_object()) {
            const auto message = inner->find("message");
            if (message != inner->end() && message->is_string()) return fromStd(message->get<std::string>());
        }
    }
    return kRefused;
}

// One turn of the event loop, so the progress view paints the new status before the next
// stretch of local work (each hash holds the UI thread for a while).
QCoro::Task<> letStatusPaint() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

QStringList recoveryCodes(const Json& answer) {
    QStringList codes;
    const auto found = answer.find("recovery_codes");
    // An absent, null or non-array entry gives an empty list, which saveOnboardingData then
    // rejects by its count.
    if (found == answer.end() || found->is_null()) return codes;
    if (!found->is_array()) return codes;
    // A code sent as a number is kept as its JSON text, so 12345 becomes "12345".
    for (const Json& code : *found) codes.append(code.is_string() ? fromStd(code.get<std::string>()) : fromStd(code.dump()));
    return codes;
}

}  // namespace

// The collaborators are used without null checks, so they must be set and must outlive any running
// task; only settingsWritten may be left out.
OnboardingController::OnboardingController(Options options) : options_(std::move(options)) {}

QString OnboardingController::seededFlagKey(const QString& companyId) {
    // Passed on so that the flag has one spelling here and in the catalog service.
    return StarterCatalogService::seededFlagKey(companyId);
}

Json OnboardingController::registrationBody(const BusinessInfo& business, const AdminInfo& admin) {
    Json body = Json::object();
    body["company_name"] = toStd(business.businessName);
    body["name"] = toStd(admin.adminFullName);
    // The account's email is the admin's username, the same value later used to sign in. The
    // business's own email goes only into the profile and settings.
    body["email"] = toStd(admin.username);
    body["password"] = toStd(admin.password);
    body["phone"] = toStd(business.phone);
    body["tax_number"] = toStd(business.taxNumber);
    body["city"] = toStd(business.city);
    body["district"] = toStd(business.district);
    body["address"] = toStd(address(business));
    body["accept_terms"] = true;
    body["accept_privacy"] = true;
    body["accept_kvkk"] = true;
    body["accept_marketing"] = false;
    return body;
}

QString OnboardingController::registrationKey() {
    // An empty stored key counts as none, so a request never carries a blank one.
    if (const std::optional<QString> kept = options_.preferences->getString(registrationKeyKey); kept && !kept->isEmpty()) {
        return *kept;
    }
    const QString key = uuidV4();
    // Stored before the request is sent: if the app stops while waiting, the next attempt finds
    // the same key.
    options_.preferences->setString(registrationKeyKey, key);
    return key;
}

QCoro::Task<QStringList> OnboardingController::saveOnboardingData(Status status, OnboardingState record) {
    // The record is taken by value because a reference could dangle once the coroutine suspends.
    const BusinessInfo business = record.business();
    const AdminInfo admin = record.admin();
    const SetupMode mode = record.initialData().mode;
    loading_ = true;
    // Clears the flag on every way out, including exceptions thrown after an await. It refers to
    // the member, so the controller must live until the task ends.
    struct Idle {
        bool& loading;
        ~Idle() { loading = false; }
    } idle{loading_};
    status(QStringLiteral("Hesabınız oluşturuluyor..."));

    const QString key = registrationKey();
    const Json body = registrationBody(business, admin);
    Json answer;
    try {
        const QString answerText = co_await options_.cloud->registerShop(body, key);
        // An answer that cannot be parsed is not a CloudError, so it leaves this block with the
        // key still stored.
        answer = parseJson(answerText);
    } catch (const CloudError& error) {
        // No answer (a network failure, the time limit's 408): the shop may be registered.
        if (!error.statusCode() || !error.body()) throw;
        // A refusal registered nothing: the corrected retry is a new registration.
        options_.preferences->remove(registrationKeyKey);
        throw AppError(refusalReason(error));
    }
    if (!answer.is_object()) throw ArgumentError(QStringLiteral("unexpected_answer"));
    QStringList codes = recoveryCodes(answer);
    // Checked before the sign-in and the local writes, so a wrong count leaves no half-written
    // setup on the device.
    if (codes.size() != 10) throw AppError(kCodesMissing);

    co_await options_.signIn(admin.username, admin.password);

    status(QStringLiteral("Yerel ayarlar kaydediliyor..."));
    co_await letStatusPaint();
    // Only the hash goes into the settings; the typed PIN is not stored.
    const QString pinHash = options_.hashes->hashPin(admin.pin);
    options_.preferences->setString(QStringLiteral("admin_username"), admin.username);
    options_.preferences->setString(QStringLiteral("admin_full_name"), admin.adminFullName);

    // Read once so that the profile and the settings carry the same creation time.
    const Timestamp now = SystemClock::instance().now();
    BusinessProfile profile;
    profile.name = business.businessName;
    profile.ownerName = business.ownerName;
    profile.type = business.businessType;
    profile.phone = business.phone;
    profile.email = onboardingNoneWhenEmpty(business.email);
    profile.taxNumber = onboardingNoneWhenEmpty(business.taxNumber);
    profile.city = business.city;
    profile.district = business.district;
    profile.currency = business.currency;
    profile.taxIncluded = business.taxIncluded;
    profile.logoPath = business.logoPath;
    profile.createdAt = now;
    options_.profiles->saveProfile(profile);

    // Starts from the defaults, so fields not set below are written with default values. Several
    // fields repeat the profile and have to change together with it.
    Settings settings;
    settings.businessName = business.businessName;
    settings.businessPhone = business.phone;
    settings.businessAddress = address(business);
    settings.adminPinCode = pinHash;
    settings.businessTaxId = onboardingNoneWhenEmpty(business.taxNumber);
    settings.businessLogo = business.logoPath;
    settings.ownerName = business.ownerName;
    settings.businessEmail = onboardingNoneWhenEmpty(business.email);
    settings.businessCity = business.city;
    settings.businessDistrict = business.district;
    settings.businessType = business.businessType;
    settings.currency = business.currency;
    settings.createdAt = now;
    options_.settings->updateSettings(settings);
    // Called after the write, so whoever is told reads the new settings.
    if (options_.settingsWritten) options_.settingsWritten();

    status(QStringLiteral("Kurulum modu uygulanıyor..."));
    co_await letStatusPaint();
    const auto seededAnswer = answer.find("starter_catalog_seeded");
    // Only a JSON true counts. A missing entry or the text "true" means not seeded, and the
    // catalog is then seeded from here.
    const bool seededByCloud = seededAnswer != answer.end() && seededAnswer->is_boolean() && seededAnswer->get<bool>();
    const std::optional<QString> companyId = options_.companyId();
    if (mode == SetupMode::demo) {
        // Demo mode runs its seeding in either case and passes the cloud's answer along; the other
        // modes seed only when the cloud did not.
        DemoSeedRequest request{business.businessType, companyId, seededByCloud};
        co_await options_.seedDemo(std::move(request));
    } else if (!seededByCloud) {
        co_await options_.seedStarterCatalog(companyId);
    }
    // Marks the company as seeded only on the cloud's word; without a company id there is no key
    // to write.
    if (seededByCloud && companyId && !companyId->trimmed().isEmpty()) {
        options_.preferences->setBool(seededFlagKey(*companyId), true);
    }
    // Removed last, so a failure in any step above leaves the key for the retry.
    options_.preferences->remove(registrationKeyKey);
    co_return codes;
}

QCoro::Task<> OnboardingController::completePostSignupCatalogSetup(bool seededByCloud) {
    const std::optional<QString> companyId = options_.companyId();
    try {
        // A failed first sync is only logged, and the catalog step below still runs.
        co_await options_.sync.waitUntilSynced();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Initial registration sync deferred: ") + QString::fromUtf8(error.what());
    }
    try {
        if (!seededByCloud) {
            const int created = co_await options_.seedStarterCatalog(companyId);
            // A sync is needed only when products were created here.
            if (created > 0) options_.sync.triggerSync();
        } else if (companyId && !companyId->trimmed().isEmpty()) {
            options_.preferences->setBool(seededFlagKey(*companyId), true);
        }
        // Runs whether the cloud or the device seeded, but is skipped when seeding throws.
        options_.sync.invalidateSynced(QStringLiteral("product"));
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Starter catalog hydration warning: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> OnboardingController::performBootstrapSync(Progress progress) {
    // Errors pass on to the caller here, unlike the sync and catalog failures above, which are
    // logged.
    co_await options_.runBootstrap(std::move(progress));
}

}  // namespace korvala

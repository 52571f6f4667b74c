#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "domain/models/settings.h"
#include "platform/timestamp.h"
#include "presentation/controllers/business_step_form.h"

namespace korvala {

// The eight texts of the page as their inputs hold them.
struct BusinessInfoFields {
    QString businessName;
    QString ownerName;
    QString phone;
    QString email;
    QString taxOffice;
    QString taxNumber;
    QString address;
    QString receiptNote;
    bool operator==(const BusinessInfoFields&) const = default;
};

struct BusinessInfoFieldErrors {
    std::optional<QString> businessName;
    std::optional<QString> ownerName;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> taxNumber;
    bool hasAny() const { return businessName || ownerName || phone || email || taxNumber; }
    bool operator==(const BusinessInfoFieldErrors&) const = default;
};

// What a picked logo file becomes: the refusal, or the name of its copy.
struct LogoPickCheck {
    std::optional<QString> refusal;
    QString extension;
};

// What the logo frame shows for a stored value.
struct LogoPreviewSource {
    enum class Kind { placeholder, bytes, address, file };
    Kind kind = Kind::placeholder;
    QByteArray bytes;
    QString text;
};

struct BusinessInfoSaveOutcome {
    bool isSaved = false;
    // Green on a save, red otherwise; none when nothing was tried (a save already running).
    std::optional<QString> notice;
    BusinessInfoFieldErrors errors;
};

// The business information page without widgets: the working copy of one opening (city,
// district and logo; the texts live in the inputs), its dirty rule, checks and the record a
// save stores. Main thread only.
class BusinessInfoForm final {
public:
    static inline const QString requiredText = QStringLiteral("Gerekli alan");
    static inline const QString emailInvalidText = QStringLiteral("Geçerli bir e-posta adresi girin");
    static inline const QString invalidFormNotice = QStringLiteral("Lütfen zorunlu veya hatalı alanları kontrol edin.");
    static inline const QString saveFailedNotice = QStringLiteral("İşletme bilgileri kaydedilemedi. Lütfen tekrar deneyin.");
    static inline const QString logoTooLargeNotice = QStringLiteral("Logo en fazla 3 MB olabilir.");
    static inline const QString logoFailedPrefix = QStringLiteral("Logo seçilirken hata: ");
    static constexpr qint64 maximumLogoBytes = 3'145'728;

    // Stores a record; true when it was saved.
    using Store = std::function<QCoro::Task<bool>(Settings)>;

    struct Options {
        Store store;
        // Whether the cloud client holds a bearer token, asked after the save.
        std::function<bool()> hasCloudToken;
        // Whether the save's company push reached the cloud.
        std::function<bool()> lastPushSucceeded;
        const Clock* clock = &SystemClock::instance();
    };

    BusinessInfoForm(Settings record, Options options);

    // The province list once it is read; none (an unreadable file) keeps it unloaded.
    void applyProvinces(std::optional<ProvinceTable> table);
    bool isCitiesLoaded() const { return isCitiesLoaded_; }
    // In Turkish alphabetical order, as the list writes them.
    const QStringList& cityNames() const { return cityNames_; }
    // The current city: a name of the list, a stored name the list does not know (kept as
    // stored), or empty.
    const QString& city() const { return city_; }
    bool isCityUnlisted() const { return !city_.isEmpty() && !districts_.contains(city_); }
    const QString& district() const { return district_; }
    // The districts of the current city; empty for none or an unlisted one.
    QStringList districtOptions() const;
    bool isDistrictUnlisted() const { return !district_.isEmpty() && !districtOptions().contains(district_); }
    // The empty text for none; any choice clears the district.
    void chooseCity(const QString& city);
    void chooseDistrict(const QString& district);

    const QString& logo() const { return logo_; }
    void setLogo(const QString& logo) { logo_ = logo; }
    void removeLogo() { logo_.clear(); }

    // The inputs' first texts; the tax text split into office and number.
    const BusinessInfoFields& initialFields() const { return initial_; }
    bool hasUnsavedChanges(const BusinessInfoFields& fields) const;
    static BusinessInfoFieldErrors validate(const BusinessInfoFields& fields);
    // The record a save stores: the one given at opening with the page's fields.
    Settings savedCopy(const BusinessInfoFields& fields) const;

    bool isSaving() const { return isSaving_; }
    // Checks, stores through the options and picks the notice. Ignored while a save runs.
    QCoro::Task<BusinessInfoSaveOutcome> save(BusinessInfoFields fields);

    // The notice of a stored save: by the cloud token, then by the push.
    static QString savedNotice(bool hasCloudToken, bool lastPushSucceeded);

    // Lower case after "İ"→"i" and "I"→"ı", trimmed: how stored and listed names are matched.
    static QString normalizeGeoName(const QString& text);
    // The entry of `names` the stored name stands for: itself, else the first of the same
    // normal form; none for a blank or unknown name.
    static std::optional<QString> resolveName(const QStringList& names, const QString& stored);

    static LogoPickCheck checkPickedLogo(const QString& fileName, qint64 size);
    // The part from the last "." when it is not the first character, at most 6 long with the
    // dot, and only letters and digits after it; else ".png".
    static QString logoExtension(const QString& fileName);
    // Copies the picked file into `folder` as "business_logo_<ms><extension>"; the path of the
    // copy. Throws with a message on failure or a name that would leave the folder.
    static QString copyPickedLogo(const QString& source, const QString& extension, const QString& folder,
                                  std::int64_t epochMilliseconds);

    static bool hasDisplayableLogo(const std::optional<QString>& value);
    // Base64 of the text after the first comma (the whole text without one); none when no
    // bytes come out.
    static std::optional<QByteArray> tryDecodeDataUri(const QString& text);
    static LogoPreviewSource previewSourceOf(const std::optional<QString>& value);

private:
    Settings record_;
    Options options_;
    BusinessInfoFields initial_;
    std::map<QString, QStringList> districts_;
    QStringList cityNames_;
    bool isCitiesLoaded_ = false;
    // As stored: matched to the list once it is read.
    QString storedCity_;
    QString storedDistrict_;
    QString initialCity_;
    QString initialDistrict_;
    QString city_;
    QString district_;
    QString initialLogo_;
    QString logo_;
    bool isSaving_ = false;
};

}  // namespace korvala

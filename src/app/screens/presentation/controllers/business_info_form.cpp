/*
 * Holds the logic behind the business details form: it splits the stored settings into editable
 * fields, tracks changes, checks input and builds the record to store. The constructor takes a
 * snapshot of the starting values, and applyProvinces may later adjust the city and district to
 * the list's spelling without that counting as an edit. Text fields are passed in at each call,
 * while city, district and logo are kept in the form itself. Saving validates first, then hands a
 * full settings copy to the store callback and picks a notice from the result. The static helpers
 * deal with place names and logo files.
 */
#include "presentation/controllers/business_info_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "config/turkish_normalization.h"
#include "domain/utils/business_tax_id.h"
#include "domain/utils/email_pattern.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The empty check is needed because all_of is true for an empty range.
bool isLetterOrDigitOnly(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

std::optional<QString> noneWhenEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

BusinessInfoForm::BusinessInfoForm(Settings record, Options options)
    : record_(std::move(record)), options_(std::move(options)) {
    // The record keeps tax office and number in one text; the form edits them apart and joins them
    // again for comparing and saving.
    const TaxOfficeAndNumber tax = splitBusinessTaxId(record_.businessTaxId);
    initial_ = BusinessInfoFields{record_.businessName,
                                  record_.ownerName,
                                  record_.businessPhone,
                                  record_.businessEmail.value_or(QString()),
                                  tax.office,
                                  tax.number,
                                  record_.businessAddress,
                                  record_.receiptFooterText};
    storedCity_ = record_.businessCity;
    storedDistrict_ = record_.businessDistrict;
    // Until the list is read every stored name is kept as it is.
    initialCity_ = city_ = storedCity_.trimmed().isEmpty() ? QString() : storedCity_;
    // A district has no meaning without its city, so it starts empty when the city is blank.
    initialDistrict_ = district_ = city_.isEmpty() || storedDistrict_.trimmed().isEmpty() ? QString() : storedDistrict_;
    initialLogo_ = logo_ = record_.businessLogo.value_or(QString());
}

// May run after the user has begun editing, so it moves the starting values to the list's spelling
// but replaces the current ones only where they are untouched. Without a table the stored names
// simply stay.
void BusinessInfoForm::applyProvinces(std::optional<ProvinceTable> table) {
    if (!table) return;
    districts_ = std::move(table->districts);
    cityNames_.clear();
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(districts_.size());
    // Sorted by a Turkish key, since comparing the names directly goes by character code and would
    // put Ç after Z. Equal keys fall back to the name itself.
    for (const auto& entry : districts_) keyed.emplace_back(turkishSortKey(entry.first), entry.first);
    std::sort(keyed.begin(), keyed.end());
    for (auto& entry : keyed) cityNames_.append(std::move(entry.second));
    isCitiesLoaded_ = true;

    // A stored name the list writes differently is shown as the list writes it; one it does
    // not know at all stays as stored, so a save does not wipe it.
    const bool wasCityChanged = city_ != initialCity_;
    const bool wasDistrictChanged = district_ != initialDistrict_;
    QString city = storedCity_.trimmed().isEmpty() ? QString() : storedCity_;
    if (const std::optional<QString> listed = resolveName(cityNames_, storedCity_)) city = *listed;
    QString district = city.isEmpty() || storedDistrict_.trimmed().isEmpty() ? QString() : storedDistrict_;
    if (const auto found = districts_.find(city); found != districts_.end()) {
        if (const std::optional<QString> listed = resolveName(found->second, storedDistrict_)) district = *listed;
    }
    initialCity_ = city;
    initialDistrict_ = district;
    if (!wasCityChanged) city_ = city;
    // A changed city also blocks the district, otherwise the stored district would reappear under
    // a city it does not belong to.
    if (!wasCityChanged && !wasDistrictChanged) district_ = district;
}

// Empty until the list is loaded, and also for a stored city the list does not know.
QStringList BusinessInfoForm::districtOptions() const {
    const auto found = districts_.find(city_);
    return found == districts_.end() ? QStringList() : found->second;
}

// Clears the district even when the same city is picked again, because the old one may not belong
// to the new city.
void BusinessInfoForm::chooseCity(const QString& city) {
    city_ = city;
    district_.clear();
}

void BusinessInfoForm::chooseDistrict(const QString& district) { district_ = district; }

// Typed text is compared without outer blanks, so an added space is no change. The tax parts are
// compared in joined form, the same form savedCopy uses to decide whether to rewrite them.
bool BusinessInfoForm::hasUnsavedChanges(const BusinessInfoFields& fields) const {
    const auto differs = [](const QString& now, const QString& before) { return now.trimmed() != before.trimmed(); };
    return differs(fields.businessName, initial_.businessName) || differs(fields.ownerName, initial_.ownerName) ||
           differs(fields.phone, initial_.phone) || differs(fields.email, initial_.email) ||
           joinBusinessTaxId(fields.taxOffice, fields.taxNumber) != joinBusinessTaxId(initial_.taxOffice, initial_.taxNumber) ||
           differs(fields.address, initial_.address) || differs(fields.receiptNote, initial_.receiptNote) ||
           city_ != initialCity_ || district_ != initialDistrict_ || logo_ != initialLogo_;
}

// Name, owner and phone must hold more than blanks. The email may be left empty and is matched
// against the pattern only when given.
BusinessInfoFieldErrors BusinessInfoForm::validate(const BusinessInfoFields& fields) {
    BusinessInfoFieldErrors errors;
    if (fields.businessName.trimmed().isEmpty()) errors.businessName = requiredText;
    if (fields.ownerName.trimmed().isEmpty()) errors.ownerName = requiredText;
    if (fields.phone.trimmed().isEmpty()) errors.phone = requiredText;
    const QString email = fields.email.trimmed();
    if (!email.isEmpty() && !matchesEmailPattern(email)) errors.email = emailInvalidText;
    errors.taxNumber = businessTaxNumberError(fields.taxNumber, false);
    return errors;
}

Settings BusinessInfoForm::savedCopy(const BusinessInfoFields& fields) const {
    // Starts from the whole stored record so that settings this form does not show survive the
    // save.
    Settings saved = record_;
    saved.businessName = fields.businessName.trimmed();
    saved.ownerName = fields.ownerName.trimmed();
    saved.businessPhone = fields.phone.trimmed();
    saved.businessAddress = fields.address.trimmed();
    saved.receiptFooterText = fields.receiptNote.trimmed();
    saved.businessEmail = noneWhenEmpty(fields.email.trimmed());
    const QString tax = joinBusinessTaxId(fields.taxOffice, fields.taxNumber);
    // Untouched parts keep the stored text as it was written.
    if (tax != joinBusinessTaxId(initial_.taxOffice, initial_.taxNumber)) {
        saved.businessTaxId = noneWhenEmpty(tax);
    } else {
        saved.businessTaxId = noneWhenEmpty(record_.businessTaxId.value_or(QString()).trimmed());
    }
    saved.businessLogo = logo_;
    saved.businessCity = city_;
    saved.businessDistrict = city_.isEmpty() ? QString() : district_;
    saved.updatedAt = options_.clock->now();
    return saved;
}

// A call made while another save runs returns at once with no errors, no notice and isSaved false.
// Invalid input returns before the store callback is touched.
QCoro::Task<BusinessInfoSaveOutcome> BusinessInfoForm::save(BusinessInfoFields fields) {
    BusinessInfoSaveOutcome outcome;
    if (isSaving_) co_return outcome;
    outcome.errors = validate(fields);
    if (outcome.errors.hasAny()) {
        outcome.notice = invalidFormNotice;
        co_return outcome;
    }
    isSaving_ = true;
    bool isStored = false;
    try {
        // The copy is built before the wait begins, so edits made while storing do not reach this
        // record. Failures other than a cancellation become the save-failed notice instead of
        // reaching the caller.
        isStored = co_await options_.store(savedCopy(fields));
    } catch (const StateError& error) {
        // The page went away: this form may be gone too.
        if (error.errorCode() == AppErrorCode::cancelled) throw;
        isStored = false;
    } catch (const std::exception&) {
        isStored = false;
    }
    isSaving_ = false;
    if (!isStored) {
        outcome.notice = saveFailedNotice;
        co_return outcome;
    }
    outcome.isSaved = true;
    // Asked after storing, so the notice can reflect a push made by the store step. A callback
    // that is not set counts as false.
    const bool hasToken = options_.hasCloudToken && options_.hasCloudToken();
    const bool pushed = options_.lastPushSucceeded && options_.lastPushSucceeded();
    outcome.notice = savedNotice(hasToken, pushed);
    co_return outcome;
}

// Without a cloud token the push result is ignored and the notice does not mention the cloud.
QString BusinessInfoForm::savedNotice(bool hasCloudToken, bool lastPushSucceeded) {
    if (!hasCloudToken) return QStringLiteral("İşletme bilgileri güncellendi.");
    if (lastPushSucceeded) return QStringLiteral("İşletme bilgileri kaydedildi ve bulutla eşitlendi.");
    return QStringLiteral("İşletme bilgileri cihaza kaydedildi (çevrimdışı — bağlantı kurulunca eşitlenecek).");
}

QString BusinessInfoForm::normalizeGeoName(const QString& text) {
    QString name = text.trimmed();
    name.replace(QChar(0x0130), QLatin1Char('i'));
    name.replace(QLatin1Char('I'), QChar(0x0131));
    return name.toLower();
}

// An exact match wins before the looser comparison is tried, and the result is spelled as in the
// list: a stored "izmir" gives "İzmir" if the list has that. Blank or unknown names give none.
std::optional<QString> BusinessInfoForm::resolveName(const QStringList& names, const QString& stored) {
    const QString name = stored.trimmed();
    if (name.isEmpty()) return std::nullopt;
    if (names.contains(name)) return name;
    const QString wanted = normalizeGeoName(name);
    for (const QString& entry : names) {
        if (normalizeGeoName(entry) == wanted) return entry;
    }
    return std::nullopt;
}

// A file of exactly the maximum size is accepted; a larger one gets the notice and no extension.
LogoPickCheck BusinessInfoForm::checkPickedLogo(const QString& fileName, qint64 size) {
    if (size > maximumLogoBytes) return {logoTooLargeNotice, {}};
    return {std::nullopt, logoExtension(fileName)};
}

// Falls back to ".png" when the extension is missing, too long or holds other characters. The
// limit of 6 includes the dot: ".jpeg" has 5 and is kept, ".backup" has 7 and is replaced. A name
// whose only dot comes first, such as ".logo", counts as having no extension. Letter case is kept.
QString BusinessInfoForm::logoExtension(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return QStringLiteral(".png");
    const QString extension = name.mid(dot);
    if (extension.size() > 6 || !isLetterOrDigitOnly(extension.mid(1))) return QStringLiteral(".png");
    return extension;
}

QString BusinessInfoForm::copyPickedLogo(const QString& source, const QString& extension, const QString& folder,
                                         std::int64_t epochMilliseconds) {
    // Checked again here because the extension becomes part of the path; letters and digits alone
    // cannot add a separator.
    if (!extension.startsWith(u'.') || !isLetterOrDigitOnly(extension.mid(1))) {
        throw AppError(AppErrorCode::refusedByRule, QStringLiteral("geçersiz dosya uzantısı"));
    }
    if (!QDir().mkpath(folder)) throw AppError(AppErrorCode::io, QStringLiteral("klasör oluşturulamadı"));
    // The canonical path is empty for a folder that does not exist, so the folder has to be
    // created first.
    const QString root = QDir(folder).canonicalPath();
    const QString target =
        QDir::cleanPath(root + QStringLiteral("/business_logo_") + QString::number(epochMilliseconds) + extension);
    // The slash is part of the comparison, so a sibling folder whose name merely begins the same
    // does not pass.
    if (!target.startsWith(root + u'/')) throw AppError(AppErrorCode::refusedByRule, QStringLiteral("geçersiz dosya yolu"));
    // QFile::copy refuses to overwrite, so a file already carrying this timestamp has to go first.
    QFile::remove(target);
    QFile file(source);
    if (!file.copy(target)) throw AppError(AppErrorCode::io, file.errorString());
    return target;
}

// Data and web addresses are judged by their prefix alone, without decoding or fetching; other
// text must name an existing file.
bool BusinessInfoForm::hasDisplayableLogo(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return false;
    if (value->startsWith(u"data:image/") || value->startsWith(u"http://") || value->startsWith(u"https://")) return true;
    return QFileInfo(*value).isFile();
}

// Takes what follows the first comma, or the whole text if there is none. Decoding stops at a bad
// character instead of skipping it, so damaged data gives none rather than broken bytes.
std::optional<QByteArray> BusinessInfoForm::tryDecodeDataUri(const QString& text) {
    const qsizetype comma = text.indexOf(u',');
    const QString payload = comma < 0 ? text : text.mid(comma + 1);
    const auto decoded = QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

// A data address can pass the check above and still fail to decode; it then gives the same empty
// source as a missing logo. What is neither data nor a web address is a file that was just found
// to exist.
LogoPreviewSource BusinessInfoForm::previewSourceOf(const std::optional<QString>& value) {
    if (!hasDisplayableLogo(value)) return {};
    if (value->startsWith(u"data:image/")) {
        const std::optional<QByteArray> bytes = tryDecodeDataUri(*value);
        if (!bytes) return {};
        return {LogoPreviewSource::Kind::bytes, *bytes, {}};
    }
    if (value->startsWith(u"http://") || value->startsWith(u"https://")) return {LogoPreviewSource::Kind::address, {}, *value};
    return {LogoPreviewSource::Kind::file, {}, *value};
}

}  // namespace korvala

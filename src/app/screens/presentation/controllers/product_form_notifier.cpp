/*
 * Holds the product form's state from first display to save. Field texts are filtered as they are
 * typed, stay text in the state, and are parsed only by validate and buildEntity, so both must
 * read them with the same product_form helpers. State changes pass through update, which also
 * marks the form as edited unless told otherwise. Saving validates, builds the entity, stores it,
 * and then carries the category's VAT rate into the settings. The settings steps log their
 * failures instead of throwing, because the product matters more than the list.
 */
#include "presentation/controllers/product_form_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/repositories/base_repository.h"
#include "domain/services/barcode_standard.h"
#include "domain/utils/safe_money.h"
#include "domain/utils/turkish_text.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "domain/utils/amount_ceiling.h"
#include "platform/file_name_rule.h"
#include "platform/uuid.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

namespace {

const QString kImageFailure = QStringLiteral("Ürün görseli kaydedilemedi.");

void productLogFailure(const std::exception& error, const QString& context, TelemetryLevel level) {
    TelemetryService::instance().logError(error, QString(), context, level);
}

std::size_t indexOf(ProductFormField field) { return static_cast<std::size_t>(field); }

// What may be typed into stock depends on the sale type: "1,5" stays "1,5" for a weighed product
// but becomes "15" for pieces. Text fields such as the name and the barcode pass unchanged.
QString filtered(ProductFormField field, const QString& text, bool isWeighed) {
    switch (field) {
        case ProductFormField::price:
        case ProductFormField::purchasePrice:
            return product_form::decimalDigits(text);
        case ProductFormField::quantity:
        case ProductFormField::minStock:
            return isWeighed ? product_form::leadingDecimal(text) : product_form::digitsOnly(text);
        case ProductFormField::vat:
        case ProductFormField::minimumWeight:
            return product_form::digitsOnly(text);
        default:
            return text;
    }
}

// Stock and critical stock as the field shows them: whole piece counts without decimals, a
// weight with the decimal comma and every digit it has.
QString productQuantityText(double value, bool isWeighed) {
    return (isWeighed ? plainDecimalText(value) : plainNumberText(value)).replace(u'.', u',');
}

// A missing or null name reads as empty text, so callers can compare entries without checking
// their shape first.
QString writtenName(const Json& element) {
    const auto name = element.find("name");
    if (name == element.end() || name->is_null()) return {};
    return map_read::textOf(*name);
}

// Replaces only vatCategories in the settings copy and hands the rest back as it was read. The
// services and the list are references, so a caller must keep them alive until the task ends, as
// both do by awaiting it at once.
QCoro::Task<> writeVatList(const ProductFormNotifier::Services& services, Settings settings,
                           const std::vector<Json>& list) {
    Json array = Json::array();
    for (const Json& element : list) array.push_back(element);
    settings.vatCategories = dumpJson(array);
    co_await services.updateSettings(std::move(settings));
}

}  // namespace

// The key is what the form state stores; selectUnit turns it into unit and sale type, and
// initialState goes the other way for a stored product. Only kilograms are sold by weight; litres
// count as pieces.
const std::vector<ProductUnitOption>& productUnitOptions() {
    static const std::vector<ProductUnitOption> options{
        {QStringLiteral("piece_adet"), QStringLiteral("Adet"), QStringLiteral("piece"), QStringLiteral("adet")},
        {QStringLiteral("weighed_kg"), QStringLiteral("Kg (Tartılı)"), QStringLiteral("weighed"), QStringLiteral("kg")},
        {QStringLiteral("piece_paket"), QStringLiteral("Paket"), QStringLiteral("piece"), QStringLiteral("paket")},
        {QStringLiteral("piece_lt"), QStringLiteral("Litre"), QStringLiteral("piece"), QStringLiteral("lt")},
        {QStringLiteral("piece_koli"), QStringLiteral("Koli"), QStringLiteral("piece"), QStringLiteral("koli")},
    };
    return options;
}

const std::vector<int>& productVatChoices() {
    static const std::vector<int> rates{1, 10, 20, 0};
    return rates;
}

namespace product_form {

// Reads a price into whole kuruş without going through a double. "12,5" gives 1250, and "12,345"
// gives 1234 plus one for the third digit, so 1235. Comma and dot are both decimal marks, never
// thousands marks: "1.234,56" has two and is refused. Null also for empty text or a lone
// separator, while ",5" is 50.
std::optional<std::int64_t> parseKurus(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^([0-9]*)(?:\\.([0-9]*))?$"));
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    const QRegularExpressionMatch match = decimal.match(plain);
    if (!match.hasMatch()) return std::nullopt;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    // Beyond this the kuruş would not fit; no shop types such a price.
    if (whole.size() > 15) return std::nullopt;
    std::int64_t kurus = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    // Padding before the cut makes "5" into "50" and an empty fraction into "00", so the two
    // digits always mean kuruş.
    const QString cents = (fraction + QStringLiteral("00")).left(2);
    kurus += cents.toLongLong();
    if (fraction.size() > 2 && fraction.at(2) >= u'5') ++kurus;
    return kurus;
}

std::optional<double> parseQuantity(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    if (!decimal.match(plain).hasMatch()) return std::nullopt;
    bool isNumber = false;
    const double value = plain.toDouble(&isNumber);
    if (!isNumber) return std::nullopt;
    return value;
}

std::optional<int> parseWholeNumber(const QString& text) {
    // Nine digits at most keeps the largest value, 999999999, inside an int, so toInt cannot
    // overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString plain = text.trimmed();
    if (!digits.match(plain).hasMatch()) return std::nullopt;
    return plain.toInt();
}

// Converts to whole kuruş first, the same unit parseKurus reads the field back into.
QString priceText(double lira) { return NumberFormatting::kurusToEditable(SafeMoney::toCents(lira)); }

// Tells a generated id from a real barcode; initialState uses it to leave the barcode field empty
// for products that never had one.
bool isUuidText(const QString& text) {
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(text).hasMatch();
}

// Compares with the ASCII range because QChar's own digit test also accepts digits of other
// scripts, which the parsers' patterns refuse.
QString digitsOnly(const QString& text) {
    QString kept;
    for (const QChar character : text) {
        if (character >= u'0' && character <= u'9') kept += character;
    }
    return kept;
}

// Keeps every separator, even a second one, and leaves it to parseKurus to refuse the text. A
// minus sign is dropped, so "-5" becomes "5".
QString decimalDigits(const QString& text) {
    QString kept;
    for (const QChar character : text) {
        if ((character >= u'0' && character <= u'9') || character == u'.' || character == u',') kept += character;
    }
    return kept;
}

// Every part of the pattern is optional, so it always matches, if only the empty text. "1,5kg"
// gives "1,5", "1,2,3" gives "1,2" and "a5" gives nothing.
QString leadingDecimal(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^[0-9]*[.,]?[0-9]*"));
    return leading.match(text).captured(0);
}

// Never throws for bad content. Empty text is a normal state and is not logged, broken JSON is
// logged as a warning, and a value that is not an array gives an empty list. Entries that are not
// objects are skipped, so callers can use find on each element.
std::vector<Json> parseVatCategories(const QString& text) {
    std::vector<Json> list;
    if (text.isEmpty()) return list;
    const std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (!decoded) {
        productLogFailure(StateError(QStringLiteral("vatCategories is not JSON")), QStringLiteral("product_form_vat_parse"),
                          TelemetryLevel::warning);
        return list;
    }
    if (!decoded->is_array()) return list;
    for (const Json& element : *decoded) {
        if (element.is_object()) list.push_back(element);
    }
    return list;
}

// Returns the index of the first match, or -1. The trimmed flag applies to both sides: writers
// pass true so that "Gıda " does not become a second entry, while selectCategory compares the
// names as they are written.
int findVatCategory(const std::vector<Json>& list, const QString& name, bool trimmed) {
    // Turkish case on both sides: "GIDA" is the stored "Gıda", never a second "Gida".
    const QString wanted = turkishToLower(trimmed ? name.trimmed() : name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString candidate = writtenName(list[i]);
        if (turkishToLower(trimmed ? candidate.trimmed() : candidate) == wanted) return static_cast<int>(i);
    }
    return -1;
}

// Shows the first six of the pool plus the selected one. With a selection inside those six there
// are six chips; with one further down the pool there are seven, so the current choice is always
// visible.
std::vector<QString> categoryPills(const std::vector<QString>& pool, const std::optional<QString>& selected) {
    std::vector<QString> pills;
    if (selected && !selected->isEmpty()) pills.push_back(*selected);
    int taken = 0;
    for (const QString& name : pool) {
        if (taken == 6) break;
        // Counted before the duplicate check, so a selected name among the first six uses up its
        // own place and does not pull in a seventh entry.
        ++taken;
        if (std::find(pills.begin(), pills.end(), name) == pills.end()) pills.push_back(name);
    }
    // In alphabetical order whatever is chosen, so a chip is where the hand remembers it.
    std::stable_sort(pills.begin(), pills.end(),
                     [](const QString& a, const QString& b) { return turkishSortKey(a) < turkishSortKey(b); });
    return pills;
}

QString categoryPickerButtonText(const std::vector<QString>& pool) {
    // Uses the same limit as categoryPills: up to six names are all on chips, so the button has
    // only a new category to offer.
    return pool.size() <= 6 ? QStringLiteral("Yeni Kategori") : QStringLiteral("Tümü / Yeni");
}

std::vector<QString> pickerMatches(const std::vector<QString>& pool, const QString& query) {
    const QString wanted = turkishToLower(query.trimmed());
    std::vector<QString> matches;
    for (const QString& name : pool) {
        // An empty query is contained in every name, so a blank search lists the whole pool.
        if (turkishToLower(name).contains(wanted)) matches.push_back(name);
    }
    return matches;
}

// Offers to add the query unless it is blank or already a category. With "Gıda" in the pool,
// "gıda" offers nothing, while "gıd" does, although "Gıda" is still listed as a match.
std::optional<QString> pickerAddLabel(const std::vector<QString>& pool, const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString wanted = turkishToLower(trimmed);
    // Looking through the matches is enough, because a name equal to the query also contains it.
    for (const QString& name : pickerMatches(pool, trimmed)) {
        if (turkishToLower(name) == wanted) return std::nullopt;
    }
    return QStringLiteral("\"") + trimmed + QStringLiteral("\" kategorisini ekle");
}

QString productImageTarget(const QString& supportFolder, const QString& name, const QString& pickedPath) {
    // The name is outside text (a typed barcode, a pulled id): it names a file only once reduced.
    const QString reduced = file_name_rule::reduce(name);
    if (reduced.isEmpty()) throw StateError(kImageFailure);
    const QString suffix = QFileInfo(pickedPath).suffix();
    const QString extension = suffix.isEmpty() ? QStringLiteral(".jpg") : QStringLiteral(".") + suffix;
    const QString folder = QDir::cleanPath(QDir(supportFolder).absoluteFilePath(QStringLiteral("product_images")));
    const QString target = QDir::cleanPath(QDir(folder).absoluteFilePath(reduced + extension));
    // The extension comes from the picked file and is not reduced like the name, so the finished
    // path is checked once more to lie directly in the image folder. Both paths were cleaned
    // before, which makes plain text comparison valid.
    if (QFileInfo(target).absolutePath() != folder) throw StateError(kImageFailure);
    return target;
}

}  // namespace product_form

// The base class is initialised first, so initialState reads the product before it is moved into
// product_.
ProductFormNotifier::ProductFormNotifier(Services services, bool isEdit, std::optional<ProductEntity> product)
    : StateNotifier<ProductFormState>(initialState(product)),
      services_(std::move(services)),
      isEdit_(isEdit),
      product_(std::move(product)) {}

ProductFormState ProductFormNotifier::initialState(const std::optional<ProductEntity>& product) {
    ProductFormState state;
    auto& texts = state.texts;
    // These three defaults match the fallbacks in buildEntity (5, 1 and 20); change them together,
    // or a cleared field saves something other than what a new form shows.
    texts[indexOf(ProductFormField::minStock)] = QStringLiteral("5");
    texts[indexOf(ProductFormField::vat)] = QStringLiteral("1");
    texts[indexOf(ProductFormField::minimumWeight)] = QStringLiteral("20");
    if (!product) return state;
    const ProductEntity& p = *product;
    const bool isWeighed = p.isWeighed();
    texts[indexOf(ProductFormField::name)] = p.name;
    texts[indexOf(ProductFormField::price)] = product_form::priceText(p.price);
    texts[indexOf(ProductFormField::purchasePrice)] = p.purchasePrice > 0 ? product_form::priceText(p.purchasePrice) : QString();
    // Empty stands for untracked stock, and buildEntity turns it back into trackStock = false.
    // Showing 0 here would switch tracking on at the next save.
    texts[indexOf(ProductFormField::quantity)] = p.trackStock ? productQuantityText(p.quantity, isWeighed) : QString();
    texts[indexOf(ProductFormField::minStock)] = productQuantityText(p.minStock, isWeighed);
    texts[indexOf(ProductFormField::vat)] = p.vat ? QString::number(*p.vat) : QStringLiteral("1");
    texts[indexOf(ProductFormField::barcode)] = product_form::isUuidText(p.id) ? QString() : p.id;
    texts[indexOf(ProductFormField::minimumWeight)] = QString::number(p.minimumWeightGrams);
    state.selectedCategory = p.category;
    state.imageUrl = p.imageUrl;
    if (isWeighed) {
        state.unitKey = QStringLiteral("weighed_kg");
        state.unit = QStringLiteral("kg");
        state.saleType = QStringLiteral("weighed");
    } else {
        // A unit outside the options keeps this key but also its own text in state.unit, so saving
        // does not rewrite it unless another unit is selected.
        state.unitKey = QStringLiteral("piece_adet");
        for (const ProductUnitOption& option : productUnitOptions()) {
            if (option.saleType == u"piece" && option.unit == p.unit) state.unitKey = option.key;
        }
        state.unit = p.unit.isEmpty() ? QStringLiteral("adet") : p.unit;
        state.saleType = QStringLiteral("piece");
    }
    return state;
}

// Used on the errors already shown, with the fresh ones passed in. If name and price were shown
// and now price and category fail, only price is kept: a corrected field loses its message, and an
// untouched one does not gain a message early.
ProductFormErrors ProductFormErrors::stillStanding(const ProductFormErrors& now) const {
    ProductFormErrors kept;
    if (name) kept.name = now.name;
    if (category) kept.category = now.category;
    if (price) kept.price = now.price;
    if (stock) kept.stock = now.stock;
    if (vat) kept.vat = now.vat;
    if (minimumWeight) kept.minimumWeight = now.minimumWeight;
    return kept;
}

// Returns every failing field at once and changes nothing. Purchase price and critical stock are
// not checked here; buildEntity falls back to 0 and 5 when they do not parse.
ProductFormErrors ProductFormNotifier::validate(const ProductFormState& state) {
    ProductFormErrors errors;
    if (state.text(ProductFormField::name).trimmed().isEmpty()) errors.name = QStringLiteral("Lütfen ürün adı giriniz.");
    if (!state.selectedCategory || state.selectedCategory->trimmed().isEmpty()) {
        errors.category = QStringLiteral("Lütfen bir kategori seçiniz.");
    }
    const QString price = state.text(ProductFormField::price).trimmed();
    if (price.isEmpty()) {
        errors.price = QStringLiteral("Fiyat giriniz.");
    } else if (const std::optional<std::int64_t> kurus = product_form::parseKurus(price); !kurus) {
        errors.price = QStringLiteral("Geçerli fiyat giriniz.");
    } else if (const std::optional<QString> tooLarge = amountCeilingError(MoneyCents(*kurus), QStringLiteral("Fiyat"))) {
        errors.price = *tooLarge;
    }
    const QString stock = state.text(ProductFormField::quantity).trimmed();
    // Empty stock is allowed, since it means the product is not tracked.
    if (!stock.isEmpty() && !product_form::parseQuantity(stock)) errors.stock = QStringLiteral("Geçerli stok giriniz.");
    // The extra fields are checked only while they are shown; when hidden, text that does not
    // parse gets buildEntity's fallback.
    if (state.showExtras) {
        const QString vat = state.text(ProductFormField::vat).trimmed();
        const std::optional<int> rate = product_form::parseWholeNumber(vat);
        if (vat.isEmpty()) {
            errors.vat = QStringLiteral("KDV");
        } else if (!rate || *rate > 100) {
            // A rate is a whole percent of the price, never more than it.
            errors.vat = QStringLiteral("Sayı");
        }
        if (state.isWeighed()) {
            const std::optional<int> grams = product_form::parseWholeNumber(state.text(ProductFormField::minimumWeight));
            if (!grams || *grams < 1) errors.minimumWeight = QStringLiteral("Geçerli minimum gram giriniz.");
        }
    }
    return errors;
}

// Expects a state that validate has accepted; the value_or fallbacks would otherwise quietly turn
// an unreadable price into 0. Description, brand, shelf code and origin have no field in this
// form, so they are copied from the edited product to survive the save.
ProductEntity ProductFormNotifier::buildEntity() const {
    const ProductFormState& s = state();
    ProductEntity entity;
    QString id = s.text(ProductFormField::barcode).trimmed();
    // The typed barcode is the id. When it is empty, an edit keeps the product's present id, which
    // matters for generated ids that the field hides, and a new product gets a fresh UUID.
    if (id.isEmpty()) {
        if (isEdit_) {
            if (!product_) throw StateError(QStringLiteral("Düzenlenecek ürün yok."));
            id = product_->id;
        } else {
            id = services_.uuids ? services_.uuids->next() : uuidV4();
        }
    }
    entity.id = BarcodeStandard::normalize(id);
    entity.name = s.text(ProductFormField::name).trimmed();
    entity.description = product_ ? product_->description : QString();
    entity.price = SafeMoney::fromCents(product_form::parseKurus(s.text(ProductFormField::price)).value_or(0));
    entity.purchasePrice = SafeMoney::fromCents(product_form::parseKurus(s.text(ProductFormField::purchasePrice)).value_or(0));
    const QString stock = s.text(ProductFormField::quantity).trimmed();
    entity.quantity = stock.isEmpty() ? 0.0 : product_form::parseQuantity(stock).value_or(0.0);
    entity.minStock = product_form::parseQuantity(s.text(ProductFormField::minStock)).value_or(5.0);
    entity.brand = product_ ? product_->brand : QString();
    entity.unit = s.isWeighed() ? QStringLiteral("kg") : s.unit;
    entity.shelfCode = product_ ? product_->shelfCode : QString();
    entity.category = s.selectedCategory.value_or(QString());
    entity.vat = product_form::parseWholeNumber(s.text(ProductFormField::vat)).value_or(1);
    entity.imageUrl = s.imageUrl;
    entity.saleType = s.saleType;
    entity.minimumWeightGrams = product_form::parseWholeNumber(s.text(ProductFormField::minimumWeight)).value_or(20);
    entity.origin = product_ ? product_->origin : QStringLiteral("TÜRKİYE");
    // "0" is tracked stock that has run out, while an empty field is not tracked at all; the
    // quantity is 0 in both cases.
    entity.trackStock = !stock.isEmpty();
    return entity;
}

// Changes a copy and sets it once, so a change of several fields is never visible half done.
void ProductFormNotifier::update(const std::function<void(ProductFormState&)>& change, bool marksDirty) {
    ProductFormState next = state();
    change(next);
    if (marksDirty) next.isDirty = true;
    setState(std::move(next));
}

void ProductFormNotifier::setText(ProductFormField field, const QString& text) {
    update([&](ProductFormState& s) { s.texts[indexOf(field)] = filtered(field, text, s.isWeighed()); });
}

// Unlike setText, this records that the user chose the rate, which stops selectCategory from
// overwriting it.
void ProductFormNotifier::typeVat(const QString& text) {
    update([&](ProductFormState& s) {
        s.texts[indexOf(ProductFormField::vat)] = product_form::digitsOnly(text);
        s.vatManuallySet = true;
    });
}

// Key, unit and sale type must change together, because the filters and validate go by the sale
// type while buildEntity stores the unit. An unknown key changes nothing.
void ProductFormNotifier::selectUnit(const QString& key) {
    const auto option = std::find_if(productUnitOptions().begin(), productUnitOptions().end(),
                                     [&key](const ProductUnitOption& o) { return o.key == key; });
    if (option == productUnitOptions().end()) return;
    update([&](ProductFormState& s) {
        s.unitKey = option->key;
        s.unit = option->unit;
        s.saleType = option->saleType;
    });
}

void ProductFormNotifier::pickVatRate(int rate) {
    update([rate](ProductFormState& s) {
        s.vatManuallySet = true;
        s.texts[indexOf(ProductFormField::vat)] = QString::number(rate);
    });
}

void ProductFormNotifier::setShowExtras(bool isShown) {
    // Opening or closing the section is not an edit, so the form does not become dirty.
    update([isShown](ProductFormState& s) { s.showExtras = isShown; }, false);
}

void ProductFormNotifier::setImageUrl(std::optional<QString> url) {
    update([&url](ProductFormState& s) { s.imageUrl = std::move(url); });
}

QString ProductFormNotifier::applyScan(const QString& code) {
    const QString normalized = BarcodeStandard::normalize(code);
    update([&normalized](ProductFormState& s) {
        s.texts[indexOf(ProductFormField::barcode)] = normalized;
        // Showing the extras also makes validate check the VAT and minimum weight from now on.
        s.showExtras = true;
    });
    return normalized;
}

void ProductFormNotifier::generateInternalBarcode() {
    const QString code = BarcodeStandard::generateInternalEan13(services_.clock ? *services_.clock : SystemClock::instance());
    setText(ProductFormField::barcode, code);
}

// The category is always taken, but the VAT rate follows only if the user has not set one. The
// early returns leave the lambda, not the update, so an unknown category or one without a rate
// still gets selected and keeps the present VAT text.
void ProductFormNotifier::selectCategory(const QString& name, const std::vector<Json>& vatList) {
    update([&](ProductFormState& s) {
        s.selectedCategory = name;
        if (s.vatManuallySet) return;
        const int found = product_form::findVatCategory(vatList, name, false);
        if (found < 0) return;
        const Json& element = vatList[static_cast<std::size_t>(found)];
        const auto rate = element.find("rate");
        if (rate == element.end() || rate->is_null()) return;
        s.texts[indexOf(ProductFormField::vat)] = map_read::textOf(*rate);
    });
}

// The arguments are taken by value because they are used again after the suspension. Blank answers
// are ignored. A name missing from the pool is first added to the settings with the VAT now in the
// form, then selected like any other.
QCoro::Task<> ProductFormNotifier::choosePickedCategory(QString answer, std::vector<QString> pool,
                                                        std::vector<Json> vatList) {
    if (answer.trimmed().isEmpty()) co_return;
    const QString name = canonicalTurkishCategoryName(answer);
    const QString wanted = turkishToLower(name);
    const bool isInPool = std::any_of(pool.begin(), pool.end(),
                                      [&wanted](const QString& entry) { return turkishToLower(entry) == wanted; });
    if (!isInPool) {
        co_await addNewCategoryToSettings(name, product_form::parseWholeNumber(state().text(ProductFormField::vat)));
    }
    selectCategory(name, vatList);
}

// Adds the name only if no entry matches it when trimmed and in Turkish case. A missing rate is
// stored as null, which selectCategory later treats as no rate.
QCoro::Task<> ProductFormNotifier::addNewCategoryToSettings(QString name, std::optional<int> rate) {
    try {
        const std::optional<Settings> settings = services_.currentSettings ? services_.currentSettings() : std::nullopt;
        if (settings) {
            std::vector<Json> list = decodeVatCategoryList(settings->vatCategories);
            if (product_form::findVatCategory(list, name, true) < 0) {
                Json element = Json::object();
                element["name"] = toStd(name);
                element["rate"] = rate ? Json(*rate) : Json(nullptr);
                list.push_back(std::move(element));
                co_await writeVatList(services_, *settings, list);
            }
        }
    } catch (const std::exception& error) {
        productLogFailure(error, QStringLiteral("product_form_add_category"), TelemetryLevel::warning);
    }
    // A block of its own, so the categories are refreshed even when writing the settings failed.
    try {
        if (services_.invalidateCategories) services_.invalidateCategories();
    } catch (const std::exception& error) {
        productLogFailure(error, QStringLiteral("product_form_add_category"), TelemetryLevel::warning);
    }
}

// Makes the saved product's rate the rate of its category, adding the category if needed. Its
// failures are only logged: save calls this after the product is stored, and a throw would report
// that product as not saved.
QCoro::Task<> ProductFormNotifier::syncVatCategoryToSettings(ProductEntity entity) {
    try {
        const std::optional<Settings> settings = services_.currentSettings ? services_.currentSettings() : std::nullopt;
        const std::optional<QString> selected = state().selectedCategory;
        if (!settings || !selected) co_return;
        std::vector<Json> list = decodeVatCategoryList(settings->vatCategories);
        const QString name = selected->trimmed();
        const Json rate = entity.vat ? Json(*entity.vat) : Json(nullptr);
        const int found = product_form::findVatCategory(list, name, true);
        if (found < 0) {
            Json element = Json::object();
            element["name"] = toStd(name);
            element["rate"] = rate;
            list.push_back(std::move(element));
        } else {
            Json& element = list[static_cast<std::size_t>(found)];
            const auto stored = element.find("rate");
            // No write when nothing changes: a stored 10 with a product at 10 ends here, while a
            // stored 1 is replaced.
            if (stored != element.end() && *stored == rate) co_return;
            element["rate"] = rate;
        }
        co_await writeVatList(services_, *settings, list);
    } catch (const std::exception& error) {
        productLogFailure(error, QStringLiteral("product_form_sync_vat"), TelemetryLevel::warning);
    }
}

// Copies the picked file into the image folder and returns its path. The form state is not
// touched, so the picture belongs to the product only once imageUrl holds that path. An edited
// product's id names the file; a new product gets a fresh name, separate from the id buildEntity
// gives it later.
QString ProductFormNotifier::storePickedImage(const QString& pickedPath, const QString& supportFolder) const {
    const QString name = isEdit_ && product_ ? product_->id : (services_.uuids ? services_.uuids->next() : uuidV4());
    const QString target = product_form::productImageTarget(supportFolder, name, pickedPath);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) throw StateError(kImageFailure);
    // Copied beside the target first, so a failed copy leaves the old picture in place.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover from an interrupted copy would block this one.
    QFile::remove(partial);
    if (!QFile::copy(pickedPath, partial)) throw StateError(kImageFailure);
    // QFile::rename also refuses an existing target, so the old picture has to go first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw StateError(kImageFailure);
    }
    return target;
}

// Reports the result through the outcome instead of throwing. A call during a running save returns
// a default outcome, and one with errors returns them before anything is stored.
QCoro::Task<ProductFormNotifier::SaveOutcome> ProductFormNotifier::save() {
    SaveOutcome outcome;
    if (state().isSaving) co_return outcome;
    outcome.errors = validate(state());
    if (!outcome.errors.isEmpty()) co_return outcome;
    update([](ProductFormState& s) { s.isSaving = true; }, false);
    // Taken before the first suspension, so the failure notice names the product as it was when
    // the save began.
    const QString typedName = state().text(ProductFormField::name).trimmed();
    try {
        if (isEdit_ && !product_) throw StateError(QStringLiteral("Düzenlenecek ürün yok."));
        const ProductEntity entity = buildEntity();
        if (isEdit_) {
            // The old id goes along separately, because a changed barcode gives the entity a new
            // one.
            co_await services_.updateProduct(entity, product_->id);
        } else {
            co_await services_.addProduct(entity);
        }
        co_await syncVatCategoryToSettings(entity);
        if (services_.afterSave) services_.afterSave();
        outcome.kind = SaveOutcome::Kind::saved;
        outcome.notice = entity.name + (isEdit_ ? QStringLiteral(" güncellendi.") : QStringLiteral(" eklendi."));
    } catch (...) {
        // Kept as a pointer so it can be rethrown to tell standard exceptions from others; the
        // others have no what() and are turned into text by ErrorBoundary.
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            productLogFailure(error, QStringLiteral("product_form_save"), TelemetryLevel::error);
        } catch (...) {
            productLogFailure(StateError(ErrorBoundary::errorText(failure)), QStringLiteral("product_form_save"),
                              TelemetryLevel::error);
        }
        outcome.kind = SaveOutcome::Kind::failed;
        outcome.notice = isEdit_ ? (typedName.isEmpty() ? QStringLiteral("Ürün") : typedName) +
                                       QStringLiteral(" güncellenemedi. Bilgileri kontrol edin.")
                                 : QStringLiteral("Ürün eklenemedi. Barkod başka bir ürüne ait olabilir.");
    }
    // The form may have been closed while the save was waiting, and a disposed notifier must not
    // be given a new state.
    if (!isDisposed()) update([](ProductFormState& s) { s.isSaving = false; }, false);
    co_return outcome;
}

}  // namespace korvala

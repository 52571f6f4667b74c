/*
 * Holds the values of the label editor, fills them from stored profiles and writes them back.
 * Loading happens once: a profile is picked for each of the two label kinds, and
 * labelValuesFromStores merges them with the printer's and the shop's sizes. Edits then change a
 * copy of the state and mark it as changed. Saving writes both design profiles, then the printer's
 * size, then the shop settings if given, and reports the result as an outcome. Loading must have
 * succeeded before a save, or the save is refused. The free functions hold the rules for values
 * and preview and touch no state.
 */
#include "presentation/controllers/label_template_editor_notifier.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

const QString kNoProfiles = QStringLiteral("Etiket tasarım profili bulunamadı.");
const QString kNotLoaded = QStringLiteral("Etiket tasarımları yüklenemedi; sayfayı yeniden açıp tekrar deneyin.");

// A switch is on unless the definition holds a real boolean false. A missing key, null or the text
// "false" all leave it on, so older definitions without the key show the field.
bool switchOn(const Json& definition, const char* key) {
    if (!definition.is_object()) return true;
    const auto found = definition.find(key);
    return !(found != definition.end() && found->is_boolean() && !found->get<bool>());
}

// The first present number among the sources, fractions dropped.
std::optional<int> firstSize(std::initializer_list<const Json*> sources, const char* key) {
    for (const Json* source : sources) {
        if (!source || !source->is_object()) continue;
        const auto found = source->find(key);
        if (found == source->end() || found->is_null()) continue;
        if (found->is_number()) return int(std::trunc(found->get<double>()));
        // A size of another kind is not expected; a number in text form is still read.
        if (found->is_string()) {
            bool isNumber = false;
            const double value = fromStd(found->get<std::string>()).toDouble(&isNumber);
            if (isNumber) return int(std::trunc(value));
        }
    }
    return std::nullopt;
}

QString editorErrorText(const std::exception& error) {
    // An AppError carries its own message; for other exceptions what() is read as UTF-8.
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

const std::vector<LabelSizePreset>& labelSizePresets() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Each size lies inside the 30–100 by 20–100 mm limits used for loading and
    // saving, so a preset is never altered by them.
    static const std::vector<LabelSizePreset> presets{{40, 20}, {50, 30}, {58, 40}, {60, 40}, {100, 50}};
    return presets;
}

// Lets the three known words through unchanged and turns all else, including non-text and other
// letter case, into "Orta".
QString normalizeFontSize(const Json& value) {
    if (value.is_string()) {
        const QString text = fromStd(value.get<std::string>());
        if (text == QStringLiteral("Küçük") || text == QStringLiteral("Orta") || text == QStringLiteral("Büyük")) return text;
    }
    return QStringLiteral("Orta");
}

// The first profile marked as default wins, then simply the first in the list; only an empty list
// gives none.
std::optional<PrintDesignProfile> pickDesignProfile(const std::vector<PrintDesignProfile>& profiles) {
    const auto marked = std::find_if(profiles.begin(), profiles.end(), [](const PrintDesignProfile& p) { return p.isDefault; });
    if (marked != profiles.end()) return *marked;
    if (profiles.empty()) return std::nullopt;
    return profiles.front();
}

// Switches and font sizes come from each kind's own definition, but there is a single label size
// for both kinds, searched through printer, product, order and shop settings in that order.
LabelTemplateValues labelValuesFromStores(const PrintDesignProfile& product, const PrintDesignProfile& order,
                                          const std::optional<PrinterDeviceProfile>& device,
                                          const std::optional<Settings>& settings) {
    const Json& p = product.definition;
    const Json& o = order.definition;
    LabelTemplateValues values;
    values.productShowBusinessName = switchOn(p, "showBusinessName");
    values.productShowBrand = switchOn(p, "showBrand");
    values.productShowBarcode = switchOn(p, "showBarcode");
    values.productShowPrice = switchOn(p, "showPrice");
    values.productShowVat = switchOn(p, "showVat");
    // value() throws on JSON that is not an object, so the kind is tested first; null then becomes
    // "Orta".
    values.productFontSize = normalizeFontSize(p.is_object() ? p.value("fontSize", Json()) : Json());
    values.orderShowBusinessName = switchOn(o, "showBusinessName");
    values.orderShowCustomerName = switchOn(o, "showCustomerName");
    values.orderShowOrderNo = switchOn(o, "showOrderNo");
    values.orderShowDate = switchOn(o, "showDate");
    values.orderShowTotalAmount = switchOn(o, "showTotalAmount");
    values.orderShowItemsCount = switchOn(o, "showItemsCount");
    values.orderFontSize = normalizeFontSize(o.is_object() ? o.value("fontSize", Json()) : Json());
    const Json* capabilities = device ? &device->capabilities : nullptr;
    // The shop's sizes are wrapped as JSON so that firstSize can treat them like any other source.
    const Json fallback = settings ? Json{{"widthMm", settings->labelWidthMm}, {"heightMm", settings->labelHeightMm}}
                                   : Json::object();
    // The printer keeps its size under another key, so it is wrapped again under the name the
    // other sources use.
    const Json capabilityWidth = capabilities && capabilities->is_object() && capabilities->contains("mediaWidthMm")
                                     ? Json{{"widthMm", (*capabilities)["mediaWidthMm"]}}
                                     : Json::object();
    const Json capabilityHeight = capabilities && capabilities->is_object() && capabilities->contains("mediaHeightMm")
                                      ? Json{{"heightMm", (*capabilities)["mediaHeightMm"]}}
                                      : Json::object();
    // Width and height are searched separately and may come from different sources. A printer
    // width of 120 becomes 100; if no source has a width, 50 is used. The height falls back to 30
    // in the same way.
    values.widthMm = std::clamp(firstSize({&capabilityWidth, &p, &o, &fallback}, "widthMm").value_or(50), 30, 100);
    values.heightMm = std::clamp(firstSize({&capabilityHeight, &p, &o, &fallback}, "heightMm").value_or(30), 20, 100);
    return values;
}

Json productLabelDefinition(const LabelTemplateValues& values, const Json& stored) {
    // Starts from the stored definition, so keys the editor knows nothing about survive a save.
    // Anything but an object is replaced by an empty one.
    Json definition = stored.is_object() ? stored : Json::object();
    definition["showBusinessName"] = values.productShowBusinessName;
    definition["showBrand"] = values.productShowBrand;
    definition["showBarcode"] = values.productShowBarcode;
    definition["showPrice"] = values.productShowPrice;
    definition["showVat"] = values.productShowVat;
    definition["fontSize"] = toStd(normalizeFontSize(toStd(values.productFontSize)));
    // Limited again here, because edits can put any number into the values.
    definition["widthMm"] = std::clamp(values.widthMm, 30, 100);
    definition["heightMm"] = std::clamp(values.heightMm, 20, 100);
    return definition;
}

Json orderLabelDefinition(const LabelTemplateValues& values, const Json& stored) {
    Json definition = stored.is_object() ? stored : Json::object();
    // Written on each save, whatever the stored definition said; product labels get neither key.
    definition["useCanvas"] = true;
    definition["engine"] = "canvas";
    definition["showBusinessName"] = values.orderShowBusinessName;
    definition["showCustomerName"] = values.orderShowCustomerName;
    definition["showOrderNo"] = values.orderShowOrderNo;
    definition["showDate"] = values.orderShowDate;
    definition["showTotalAmount"] = values.orderShowTotalAmount;
    definition["showItemsCount"] = values.orderShowItemsCount;
    definition["fontSize"] = toStd(normalizeFontSize(toStd(values.orderFontSize)));
    definition["widthMm"] = std::clamp(values.widthMm, 30, 100);
    definition["heightMm"] = std::clamp(values.heightMm, 20, 100);
    return definition;
}

// Works on its own copy and changes just the label fields, so the other settings go back to the
// store as the caller passed them.
Settings withLabelFields(Settings settings, const LabelTemplateValues& values) {
    settings.labelWidthMm = values.widthMm;
    settings.labelHeightMm = values.heightMm;
    settings.labelShowBusinessName = values.productShowBusinessName;
    settings.labelShowBrand = values.productShowBrand;
    settings.labelShowBarcode = values.productShowBarcode;
    settings.labelShowPrice = values.productShowPrice;
    settings.labelShowVat = values.productShowVat;
    settings.labelFontSize = values.productFontSize;
    settings.labelOrderShowBusinessName = values.orderShowBusinessName;
    settings.labelOrderShowCustomerName = values.orderShowCustomerName;
    settings.labelOrderShowOrderNo = values.orderShowOrderNo;
    settings.labelOrderShowDate = values.orderShowDate;
    settings.labelOrderShowTotalAmount = values.orderShowTotalAmount;
    settings.labelOrderShowItemsCount = values.orderShowItemsCount;
    settings.labelOrderFontSize = values.orderFontSize;
    return settings;
}

double previewScale(int widthMm, int heightMm, const QString& fontSize) {
    // A 50 by 30 mm label is the reference with factor 1, and the tighter side decides. For 60 by
    // 40 that is min(1.2, 1.33) = 1.2; with "Büyük" the result is 1.2 × 1.15 = 1.38.
    const double sizeFactor = std::min(widthMm / 50.0, heightMm / 30.0);
    const QString normalized = normalizeFontSize(toStd(fontSize));
    const double textFactor = normalized == QStringLiteral("Küçük") ? 0.85 : normalized == QStringLiteral("Büyük") ? 1.15 : 1.0;
    return textFactor * sizeFactor;
}

// `low` must not exceed `high`, as std::clamp requires.
double previewSize(double base, double k, double low, double high) { return std::clamp(base * k, low, high); }

QSizeF previewCardSize(LabelPreviewKind kind, int widthMm, int heightMm) {
    const bool isProduct = kind == LabelPreviewKind::product;
    // The width is 4.8 per millimetre within limits, and the height follows from the label's
    // ratio. 50 by 30 gives 240 by 144. 100 by 50 would be 480 wide, so a product card is held at
    // 420 by 210 and an order card at 440 by 220.
    const double width = std::clamp(widthMm * 4.8, 240.0, isProduct ? 420.0 : 440.0);
    // The lower bound of 1 keeps a zero height from dividing by zero.
    const double ratio = double(widthMm) / double(std::max(heightMm, 1));
    const double height = std::clamp(width / ratio, isProduct ? 110.0 : 130.0, isProduct ? 420.0 : 480.0);
    return {width, height};
}

LabelTemplateEditorNotifier::LabelTemplateEditorNotifier(Services services)
    : StateNotifier(LabelTemplateEditorState{}), services_(std::move(services)) {}

void LabelTemplateEditorNotifier::loadFromProfiles(const std::vector<PrintDesignProfile>& productProfiles,
                                                   const std::vector<PrintDesignProfile>& orderProfiles,
                                                   const std::optional<PrinterDeviceProfile>& device,
                                                   const std::optional<Settings>& settings) {
    // Later calls change nothing, so a reload of the profiles cannot overwrite what the user is
    // editing.
    if (state().loadedFromProfiles) return;
    const auto product = pickDesignProfile(productProfiles);
    const auto order = pickDesignProfile(orderProfiles);
    // Leaves the state unmarked while either kind has no profile, so a later call with both can
    // still load.
    if (!product || !order) return;
    LabelTemplateEditorState next = state();
    next.loadedFromProfiles = true;
    next.values = labelValuesFromStores(*product, *order, device, settings);
    setState(next);
}

// The change works on a copy that is then set as a whole, so listeners never see half an edit. The
// state is marked as changed even if the new value equals the old one.
void LabelTemplateEditorNotifier::edit(const std::function<void(LabelTemplateValues&)>& change) {
    LabelTemplateEditorState next = state();
    change(next.values);
    next.hasChanges = true;
    setState(next);
}

void LabelTemplateEditorNotifier::choosePreset(const LabelSizePreset& preset) {
    // Both sides go through one edit, so no state with the new width and the old height is ever
    // published.
    edit([&](LabelTemplateValues& values) {
        values.widthMm = preset.widthMm;
        values.heightMm = preset.heightMm;
    });
}

void LabelTemplateEditorNotifier::writeDesigns(const LabelTemplateValues& values) {
    // Picked anew from the store rather than kept from loading, so the definitions being extended
    // are the current ones.
    const auto product = pickDesignProfile(services_.designProfiles(PrintDocumentKind::productLabel));
    const auto order = pickDesignProfile(services_.designProfiles(PrintDocumentKind::orderLabel));
    if (!product || !order) throw StateError(kNoProfiles);
    // Without the one-time load the values are only the initial ones: never write them.
    if (!state().loadedFromProfiles) throw StateError(kNotLoaded);
    // One time for both profiles, from the system clock when none was handed in.
    const Timestamp now = services_.clock ? services_.clock->now() : SystemClock::instance().now();
    PrintDesignProfile productSaved = *product;
    productSaved.definition = productLabelDefinition(values, product->definition);
    // The picked profile may only have been the first in its list; marking it makes the next load
    // choose it as a default.
    productSaved.isDefault = true;
    productSaved.updatedAt = now;
    PrintDesignProfile orderSaved = *order;
    orderSaved.definition = orderLabelDefinition(values, order->definition);
    orderSaved.isDefault = true;
    orderSaved.updatedAt = now;
    // Both profiles are fully built before the first is written, so an error while building leaves
    // the store untouched.
    services_.saveDesignProfile(productSaved);
    services_.saveDesignProfile(orderSaved);
}

QCoro::Task<LabelTemplateEditorNotifier::SaveOutcome> LabelTemplateEditorNotifier::save(std::optional<Settings> settings) {
    // Keeps the notifier alive until the save ends, even if its owner lets go during a wait. It
    // must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    LabelTemplateEditorState saving = self->state();
    saving.isSaving = true;
    self->setState(saving);
    // The save works from this copy throughout, so edits made during a wait cannot give the
    // profiles, the printer and the settings different values.
    const LabelTemplateValues values = saving.values;
    SaveOutcome outcome;
    try {
        // Runs first and throws if no profile exists or nothing was loaded, so in those cases
        // neither printer nor settings are touched.
        self->writeDesigns(values);
        QCoro::Task<void> sizing = self->services_.updateLabelPrinterDimensions(values.widthMm, values.heightMm);
        co_await std::move(sizing);
        // Stays true when no settings were passed: there was nothing to store, so that part cannot
        // fail the save.
        bool isSettingsSaved = true;
        if (settings) {
            QCoro::Task<bool> storing = self->services_.updateSettings(withLabelFields(*settings, values));
            isSettingsSaved = co_await std::move(storing);
        }
        if (self->services_.invalidateDesigns) self->services_.invalidateDesigns();
        // A refused settings update arrives as false, not as an exception, and turns the whole
        // outcome into a failure although the earlier steps went through.
        outcome.isSuccess = isSettingsSaved;
        outcome.message = isSettingsSaved ? kSavedMessage
                                          : QStringLiteral("Kaydetme hatası: etiket ayarları kaydedilemedi.");
    } catch (const std::exception& error) {
        // The failure ends here as a log line and an outcome with a message; a caller must look at
        // isSuccess and not wait for an exception.
        qWarning().noquote() << "[LabelTemplateEditor] save failed:" << editorErrorText(error);
        outcome.isSuccess = false;
        outcome.message = QStringLiteral("Kaydetme hatası: ") + editorErrorText(error);
    }
    // Taken afresh, because the copy made at the start would undo edits that arrived during the
    // waits. This also clears isSaving after a failure.
    LabelTemplateEditorState done = self->state();
    done.isSaving = false;
    // Edits made during the save stay marked: only values the save wrote count as saved.
    if (outcome.isSuccess && done.values == values) done.hasChanges = false;
    self->setState(done);
    co_return outcome;
}

}  // namespace korvala

/*
 * Checks how label values are worked out from the stores, how the preview is scaled, and what the
 * editor writes on save. The first tests call the plain functions with designs made by hand. The
 * save tests run the notifier over the fixture's repository and registry, and each writing service
 * adds a word to a shared step list before it acts, so a test can compare the order of a save or
 * show that nothing was written. A save counts only after a load, and a refused one has to leave
 * the changed mark set.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/label_template_editor_notifier.h"
#include "registry_fixture.h"

namespace korvala::testing {
namespace {

// Both kinds get the same id, which does no harm because these profiles are handed straight to the
// function and never stored.
PrintDesignProfile design(PrintDocumentKind kind, Json definition) {
    PrintDesignProfile profile;
    profile.id = QStringLiteral("p");
    profile.kind = kind;
    profile.definition = std::move(definition);
    profile.isDefault = true;
    return profile;
}

// The size comes from the first source that has one: printer, product design, order design,
// settings, then 50x30. Widths end up within 30 to 100 and heights within 20 to 100.
TEST(LabelTemplateLoad, SwitchesFontSizesAndSizePrecedence) {
    PrinterDeviceProfile printer;
    // 57.9 is cut to 57, not rounded to 58, and the height of 5 is raised to the lower limit of
    // 20.
    printer.capabilities = Json{{"mediaWidthMm", 57.9}, {"mediaHeightMm", 5}};
    Settings settings;
    settings.labelWidthMm = 60;
    settings.labelHeightMm = 40;
    struct Case {
        const char* name;
        Json product;
        Json order;
        std::optional<PrinterDeviceProfile> device;
        std::optional<Settings> settings;
        int width, height;
    };
    // In the second row the product's 120x45 wins over the order's 70, and 120 is lowered to 100.
    // In the third the empty product design is passed over, so the order's 10x200 becomes 30x100
    // although the settings hold 60x40.
    const std::vector<Case> cases = {
        {"printer first, fraction cut, height clamped", Json{{"widthMm", 80}}, Json::object(), printer, settings, 57, 20},
        {"product design", Json{{"widthMm", 120}, {"heightMm", 45}}, Json{{"widthMm", 70}}, std::nullopt, settings, 100, 45},
        {"order design", Json::object(), Json{{"widthMm", 10}, {"heightMm", 200}}, std::nullopt, settings, 30, 100},
        {"settings fallback", Json::object(), Json::object(), std::nullopt, settings, 60, 40},
        {"defaults", Json::object(), Json::object(), std::nullopt, std::nullopt, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelTemplateValues values = labelValuesFromStores(design(PrintDocumentKind::productLabel, c.product),
                                                                 design(PrintDocumentKind::orderLabel, c.order), c.device,
                                                                 c.settings);
        EXPECT_EQ(values.widthMm, c.width);
        EXPECT_EQ(values.heightMm, c.height);
    }

    // Only a JSON false turns a switch off. The text "false", the number 0 and a missing key all
    // leave it on. A font size that is no known name, or no text at all, reads as "Orta".
    const LabelTemplateValues switches = labelValuesFromStores(
        design(PrintDocumentKind::productLabel,
               Json{{"showBrand", false}, {"showPrice", "false"}, {"showVat", 0}, {"fontSize", "orta"}}),
        design(PrintDocumentKind::orderLabel, Json{{"showDate", false}, {"fontSize", 12}}), std::nullopt, std::nullopt);
    EXPECT_FALSE(switches.productShowBrand);
    EXPECT_TRUE(switches.productShowPrice);
    EXPECT_TRUE(switches.productShowVat);
    EXPECT_TRUE(switches.productShowBarcode);
    EXPECT_FALSE(switches.orderShowDate);
    EXPECT_TRUE(switches.orderShowItemsCount);
    EXPECT_EQ(switches.productFontSize, QStringLiteral("Orta"));
    EXPECT_EQ(switches.orderFontSize, QStringLiteral("Orta"));
    EXPECT_EQ(normalizeFontSize("Büyük"), QStringLiteral("Büyük"));
    // Names are matched exactly: lower-case "küçük" is not taken for "Küçük" but falls back to
    // "Orta".
    EXPECT_EQ(normalizeFontSize("küçük"), QStringLiteral("Orta"));
    EXPECT_EQ(normalizeFontSize(nullptr), QStringLiteral("Orta"));
}

TEST(LabelTemplatePreview, ScaleAndCardSizes) {
    // 50x30 in "Orta" is the base with scale 1, so a size of 13 stays 13 within its limits of 9
    // and 18.
    EXPECT_DOUBLE_EQ(previewScale(50, 30, QStringLiteral("Orta")), 1.0);
    EXPECT_DOUBLE_EQ(previewSize(13, previewScale(50, 30, QStringLiteral("Orta")), 9, 18), 13);
    // The larger label and font would take 20 past the upper limit, so the result stops at 28.
    EXPECT_DOUBLE_EQ(previewSize(20, previewScale(100, 50, QStringLiteral("Büyük")), 12, 28), 28);
    // The height ratio 20/30 counts here, being smaller than the width ratio 40/50. With the 0.85
    // for "Küçük" the scale is about 0.57.
    EXPECT_DOUBLE_EQ(previewScale(40, 20, QStringLiteral("Küçük")), 0.85 * (20.0 / 30.0));
    struct Case {
        int width, height;
        QSizeF product, order;
    };
    // Cards keep the label's proportions within limits: 50x30 at width 240 gives 240 * 30 / 50 =
    // 144. For 30x100 the same sum gives 800, which is cut to 420 for the product and 480 for the
    // order. At 40x20 the order card is held at 130 where the proportion gives 120.
    for (const Case& c : {Case{40, 20, {240, 120}, {240, 130}}, Case{100, 50, {420, 210}, {440, 220}},
                          Case{50, 30, {240, 144}, {240, 144}}, Case{30, 100, {240, 420}, {240, 480}}}) {
        // Packs both sizes into one number for the failure text: 40x20 shows as 40020.
        SCOPED_TRACE(c.width * 1000 + c.height);
        EXPECT_EQ(previewCardSize(LabelPreviewKind::product, c.width, c.height), c.product);
        EXPECT_EQ(previewCardSize(LabelPreviewKind::order, c.width, c.height), c.order);
    }
}

// The editor over the real print store, the registry's label printers and a recorded
// settings save.
class LabelEditorSaveTest : public RegistryTest {
protected:
    // The preference is stored before start(), so everything started there finds it in place. The
    // services capture the fixture, so the editor must not be used after it.
    void SetUp() override {
        RegistryTest::SetUp();
        preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
        start();
        LabelTemplateEditorNotifier::Services services;
        services.designProfiles = [this](PrintDocumentKind kind) { return repository_->getDesignProfiles(kind); };
        services.saveDesignProfile = [this](const PrintDesignProfile& profile) {
            steps_ << QStringLiteral("design ") + printingName(profile.kind);
            repository_->saveDesignProfile(profile);
        };
        services.updateLabelPrinterDimensions = [this](int width, int height) -> QCoro::Task<void> {
            steps_ << QStringLiteral("printers %1x%2").arg(width).arg(height);
            co_await notifier_->updateLabelPrinterDimensions(width, height);
        };
        services.updateSettings = [this](Settings settings) -> QCoro::Task<bool> {
            steps_ << QStringLiteral("settings");
            // Keeps what the editor passed even when the save is told to fail.
            savedSettings_ = settings;
            co_return settingsSaveSucceeds_;
        };
        services.invalidateDesigns = [this] { steps_ << QStringLiteral("invalidate"); };
        // The editor reads the fixture's clock through this pointer, so a test sets the time of a
        // save by advancing it.
        services.clock = &clock_;
        editor_ = std::make_shared<LabelTemplateEditorNotifier>(services);
    }
    void load() {
        editor_->loadFromProfiles(repository_->getDesignProfiles(PrintDocumentKind::productLabel),
                                  repository_->getDesignProfiles(PrintDocumentKind::orderLabel), std::nullopt, Settings{});
    }
    // The store must hold a profile of this kind, because the picked result is dereferenced at
    // once.
    PrintDesignProfile stored(PrintDocumentKind kind) { return *pickDesignProfile(repository_->getDesignProfiles(kind)); }

    std::shared_ptr<LabelTemplateEditorNotifier> editor_;
    QStringList steps_;
    std::optional<Settings> savedSettings_;
    bool settingsSaveSucceeds_ = true;
};

TEST_F(LabelEditorSaveTest, SaveWritesDesignsPrintersAndSettingsInOrder) {
    HardwareDevice label = makeDevice(QStringLiteral("etiket"), HardwareDeviceType::labelPrinter,
                                      HardwareConnectionType::tcp, Json{{"host", "10.0.0.5"}, {"dpi", 300}});
    runTask(notifier_->save(label));
    load();
    editor_->edit([](LabelTemplateValues& v) {
        v.productShowBrand = false;
        v.orderFontSize = QStringLiteral("Büyük");
    });
    // The preset sets width and height together for both labels, and these reach the designs, the
    // printers and the settings.
    editor_->choosePreset({58, 40});
    EXPECT_TRUE(editor_->state().hasChanges);
    // Moves the time on, so the update times checked below can only come from this save.
    clock_.advanceMilliseconds(1000);

    const auto outcome = runTask(editor_->save(Settings{}));
    EXPECT_TRUE(outcome.isSuccess);
    EXPECT_EQ(outcome.message, QStringLiteral("Etiket tasarımları başarıyla kaydedildi."));
    // Designs are dropped from the cache last, so whoever reads them again gets what the earlier
    // steps wrote.
    EXPECT_EQ(steps_, QStringList({"design productLabel", "design orderLabel", "printers 58x40", "settings", "invalidate"}));
    EXPECT_FALSE(editor_->state().hasChanges);
    EXPECT_FALSE(editor_->state().isSaving);

    const PrintDesignProfile product = stored(PrintDocumentKind::productLabel);
    const PrintDesignProfile order = stored(PrintDocumentKind::orderLabel);
    // Every key the editor knows has to be written, not only the few changed above.
    for (const char* key : {"showBusinessName", "showBrand", "showBarcode", "showPrice", "showVat", "fontSize", "widthMm",
                            "heightMm"}) {
        EXPECT_TRUE(product.definition.contains(key)) << key;
    }
    for (const char* key : {"useCanvas", "engine", "showBusinessName", "showCustomerName", "showOrderNo", "showDate",
                            "showTotalAmount", "showItemsCount", "fontSize", "widthMm", "heightMm"}) {
        EXPECT_TRUE(order.definition.contains(key)) << key;
    }
    EXPECT_EQ(product.definition["showBrand"], false);
    EXPECT_EQ(product.definition["widthMm"], 58);
    EXPECT_EQ(order.definition["fontSize"], "Büyük");
    EXPECT_EQ(order.definition["engine"], "canvas");
    EXPECT_TRUE(product.isDefault && order.isDefault);
    EXPECT_EQ(product.updatedAt, clock_.now());
    EXPECT_EQ(order.updatedAt, product.updatedAt);
    const PrinterDeviceProfile printer = *repository_->getDevice(QStringLiteral("etiket"));
    EXPECT_EQ(printer.capabilities["mediaWidthMm"], 58);
    // The printable width follows from the new media width and the device's 300 dpi: 58 / 25.4 *
    // 300 is about 685 dots.
    EXPECT_EQ(printer.capabilities["printableWidthDots"], 685);
    ASSERT_TRUE(savedSettings_);
    // The save started from default settings, so these values were laid over them by the editor.
    EXPECT_EQ(savedSettings_->labelWidthMm, 58);
    EXPECT_FALSE(savedSettings_->labelShowBrand);
    EXPECT_EQ(savedSettings_->labelOrderFontSize, QStringLiteral("Büyük"));
}

// A save has to add its values to the stored definition. Building the definition afresh from the
// editor's values would lose these two keys.
TEST_F(LabelEditorSaveTest, KeysTheEditorDoesNotShowSurviveASave) {
    PrintDesignProfile order = stored(PrintDocumentKind::orderLabel);
    order.definition["showQrCode"] = false;
    order.definition["paginateOnOverflow"] = true;
    repository_->saveDesignProfile(order);
    load();
    runTask(editor_->save(std::nullopt));
    const Json definition = stored(PrintDocumentKind::orderLabel).definition;
    EXPECT_EQ(definition["showQrCode"], false);
    EXPECT_EQ(definition["paginateOnOverflow"], true);
    // Settings not loaded: that step is skipped.
    EXPECT_FALSE(steps_.contains(QStringLiteral("settings")));
}

TEST_F(LabelEditorSaveTest, RefusalsWriteNothingAndKeepTheChangedMark) {
    const PrintDesignProfile before = stored(PrintDocumentKind::productLabel);
    // The load never ran: the initial values must not reach the stores.
    editor_->edit([](LabelTemplateValues& v) { v.productShowPrice = false; });
    auto outcome = runTask(editor_->save(Settings{}));
    EXPECT_FALSE(outcome.isSuccess);
    EXPECT_EQ(outcome.message,
              QStringLiteral("Kaydetme hatası: Etiket tasarımları yüklenemedi; sayfayı yeniden açıp tekrar deneyin."));
    EXPECT_TRUE(steps_.isEmpty());
    EXPECT_EQ(stored(PrintDocumentKind::productLabel), before);
    EXPECT_TRUE(editor_->state().hasChanges);

    load();
    // This refusal comes at the settings step, which follows the designs and printers in a save.
    // The changed mark stays, so the user can save again.
    settingsSaveSucceeds_ = false;
    outcome = runTask(editor_->save(Settings{}));
    EXPECT_FALSE(outcome.isSuccess);
    EXPECT_EQ(outcome.message, QStringLiteral("Kaydetme hatası: etiket ayarları kaydedilemedi."));
    EXPECT_TRUE(editor_->state().hasChanges);

    // Routes refer to a design profile by id, so they are removed before the profile.
    db().execute(QStringLiteral("DELETE FROM printer_routes"));
    db().execute(QStringLiteral("DELETE FROM print_design_profiles WHERE kind = 'orderLabel'"));
    // The failed attempt above left its steps in the list. Once cleared, an empty list shows that
    // the missing order design was noticed before the product design was written.
    steps_.clear();
    outcome = runTask(editor_->save(Settings{}));
    EXPECT_EQ(outcome.message, QStringLiteral("Kaydetme hatası: Etiket tasarım profili bulunamadı."));
    EXPECT_TRUE(steps_.isEmpty());
}

}  // namespace
}  // namespace korvala::testing

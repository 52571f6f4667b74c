#pragma once

#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/printing/print_design_profile.h"
#include "domain/printing/printer_device_profile.h"
#include "platform/json.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class Clock;

// The values the label editor shows; one size for both label kinds.
struct LabelTemplateValues {
    bool productShowBusinessName = true;
    bool productShowBrand = true;
    bool productShowBarcode = true;
    bool productShowPrice = true;
    bool productShowVat = true;
    QString productFontSize = QStringLiteral("Orta");
    bool orderShowBusinessName = true;
    bool orderShowCustomerName = true;
    bool orderShowOrderNo = true;
    bool orderShowDate = true;
    bool orderShowTotalAmount = true;
    bool orderShowItemsCount = true;
    QString orderFontSize = QStringLiteral("Orta");
    int widthMm = 50;
    int heightMm = 30;

    bool operator==(const LabelTemplateValues&) const = default;
};

struct LabelTemplateEditorState {
    LabelTemplateValues values;
    bool loadedFromProfiles = false;
    bool isSaving = false;
    bool hasChanges = false;

    bool operator==(const LabelTemplateEditorState&) const = default;
};

struct LabelSizePreset {
    int widthMm;
    int heightMm;
};
const std::vector<LabelSizePreset>& labelSizePresets();

// "Küçük", "Orta" or "Büyük" exactly; anything else is "Orta".
QString normalizeFontSize(const Json& value);
// The default profile of a list, else its first; none for an empty list.
std::optional<PrintDesignProfile> pickDesignProfile(const std::vector<PrintDesignProfile>& profiles);
// The values the stores hold: switches on unless stored as the boolean false; the size from
// the product-label printer, then the two designs, then the settings, cut and clamped.
LabelTemplateValues labelValuesFromStores(const PrintDesignProfile& product, const PrintDesignProfile& order,
                                          const std::optional<PrinterDeviceProfile>& device,
                                          const std::optional<Settings>& settings);
// The stored definition with the editor's keys set over it; keys the editor does not show stay.
Json productLabelDefinition(const LabelTemplateValues& values, const Json& stored);
Json orderLabelDefinition(const LabelTemplateValues& values, const Json& stored);
Settings withLabelFields(Settings settings, const LabelTemplateValues& values);

// The preview's scale: text factor × the smaller of width ÷ 50 and height ÷ 30.
double previewScale(int widthMm, int heightMm, const QString& fontSize);
// base × k clamped to [low, high].
double previewSize(double base, double k, double low, double high);
enum class LabelPreviewKind { product, order };
QSizeF previewCardSize(LabelPreviewKind kind, int widthMm, int heightMm);

// The label editor's rules without widgets: the one-time load, the changed mark and the
// ordered save (designs, label printers, settings). Main thread; hold it in a shared_ptr.
class LabelTemplateEditorNotifier final : public StateNotifier<LabelTemplateEditorState>,
                                          public std::enable_shared_from_this<LabelTemplateEditorNotifier> {
public:
    struct Services {
        // Fresh from the store; may throw.
        std::function<std::vector<PrintDesignProfile>(PrintDocumentKind)> designProfiles;
        std::function<void(const PrintDesignProfile&)> saveDesignProfile;
        std::function<QCoro::Task<void>(int widthMm, int heightMm)> updateLabelPrinterDimensions;
        // The settings notifier's save: false when it failed.
        std::function<QCoro::Task<bool>(Settings)> updateSettings;
        // After a save: every screen reads the designs and the route printers again.
        std::function<void()> invalidateDesigns;
        const Clock* clock = nullptr;
    };
    struct SaveOutcome {
        bool isSuccess = false;
        QString message;
    };

    static inline const QString kSavedMessage = QStringLiteral("Etiket tasarımları başarıyla kaydedildi.");

    explicit LabelTemplateEditorNotifier(Services services);

    // Runs once, when both design lists are non-empty and the printer lookup has ended
    // (`device` may be none); later calls change nothing.
    void loadFromProfiles(const std::vector<PrintDesignProfile>& productProfiles,
                          const std::vector<PrintDesignProfile>& orderProfiles,
                          const std::optional<PrinterDeviceProfile>& device, const std::optional<Settings>& settings);

    // Any edit marks the screen changed, even one that sets the value it had.
    void edit(const std::function<void(LabelTemplateValues&)>& change);
    void choosePreset(const LabelSizePreset& preset);

    // The ordered save; `settings` none while they are loading (that step is skipped then).
    // Never throws: the outcome carries the notice text.
    QCoro::Task<SaveOutcome> save(std::optional<Settings> settings);

private:
    void writeDesigns(const LabelTemplateValues& values);

    const Services services_;
};

}  // namespace korvala

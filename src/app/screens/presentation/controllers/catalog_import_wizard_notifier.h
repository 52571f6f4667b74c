#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/import_strategy.h"
#include "domain/models/parsed_catalog_data.h"
#include "domain/services/dataset_import_executor.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class CloudCatalogService;
class Clock;

// The file the wizard analyses and imports.
struct PickedCatalogFile {
    QString name;
    qint64 size = 0;
    QString path;
    bool operator==(const PickedCatalogFile&) const = default;
};

// The import options as the preview shows them; they live as long as the page.
struct CatalogImportOptions {
    bool addNewProducts = true;
    bool updateExisting = true;
    bool updatePrices = true;
    bool updateStock = false;
    bool updateDescriptions = true;
    bool updateImages = true;
    bool deactivateUnmatched = false;
    DuplicateResolution duplicateResolution = DuplicateResolution::update;
    bool operator==(const CatalogImportOptions&) const = default;
};

struct CatalogImportWizardState {
    int currentStep = 0;  // 0 file, 1 analysis, 2 preview, 3 import, 4 results
    std::optional<PickedCatalogFile> selectedFile;
    std::optional<QString> selectedFilePath;
    std::optional<QString> downloadedCatalogPath;
    bool isDownloadingCloud = false;
    double cloudProgress = 0;
    QString cloudStatus = QStringLiteral("Bulut kataloğuna bağlanılıyor...");
    bool isAnalyzing = false;
    double analysisProgress = 0;
    QString analysisStatus = QStringLiteral("Hazırlanıyor...");
    std::chrono::microseconds analysisElapsed{0};
    // Shared: a progress report must not copy twenty thousand rows.
    std::shared_ptr<const ParsedCatalogData> parsedData;
    int parsedCategoryCount = 0;
    std::optional<QString> analysisError;
    CatalogImportOptions options;
    bool isImporting = false;
    double importProgress = 0;
    QString importStatus = QStringLiteral("Hazırlanıyor...");
    std::optional<DatasetImportExecutor::Result> importResult;
    std::optional<QString> importError;
};

namespace catalog_import_wizard {

inline const std::array<QString, 5> kStepNames{QStringLiteral("Dosya Seç"), QStringLiteral("Çözümle"), QStringLiteral("Önizleme"),
                                               QStringLiteral("Aktar"), QStringLiteral("Sonuç")};
struct AnalysisStage {
    QString label;
    double threshold;
};
inline const std::array<AnalysisStage, 4> kStages{
    AnalysisStage{QStringLiteral("Dosyayı ve arşivi denetle"), 0.02}, AnalysisStage{QStringLiteral("Excel ve görselleri bul"), 0.08},
    AnalysisStage{QStringLiteral("Excel tablosunu aç"), 0.62}, AnalysisStage{QStringLiteral("Ürün satırlarını oku"), 0.88}};
inline const QString kCloudFileName = QStringLiteral("Korvala-Hazir-Katalog.zip");

enum class StageMark { pending, active, done };
StageMark stageMark(double progress, double threshold);

// What the card shows, in the order the page chooses it.
enum class View { analysisError, importError, download, fileSelection, analysis, preview, importProgress, results };
View viewOf(const CatalogImportWizardState& state);

ImportStrategy strategyOf(const CatalogImportOptions& options);
// "37%": truncated; the download's "%37": rounded.
QString percentLabel(double progress);
QString downloadPercentLabel(double progress);
// "42 sn", "2 dk 05 sn"; minutes are not folded into hours.
QString elapsedLabel(std::chrono::microseconds elapsed);
// "37% · Geçen süre: 1 dk 04 sn"
QString analysisProgressLabel(const CatalogImportWizardState& state);
// "12.47 MB"
QString sizeLabel(qint64 bytes);
// "Adım 3/5 · Önizleme"
QString compactStepLabel(int step);
// Distinct non-empty categories, compared exactly.
int categoryCount(const ParsedCatalogData& data);
// An error's text without "Exception:" (every one, or the first only), trimmed.
QString cleanedError(QString text, bool firstOnly = false);

}  // namespace catalog_import_wizard

// The analysis clock's one-second beat; tests beat it by hand.
class WizardTicker {
public:
    virtual ~WizardTicker() = default;
    virtual void start(std::function<void()> onTick) = 0;
    virtual void stop() = 0;
};
// Over a QTimer of one second.
std::unique_ptr<WizardTicker> makeSecondTicker();

struct CatalogImportWizardServices {
    std::function<QCoro::Task<ParsedCatalogData>(QString path, CatalogProgress progress)> analyze;
    std::function<QCoro::Task<DatasetImportExecutor::Result>(QString path, CatalogProgress progress, ImportStrategy strategy,
                                                             bool fromCloud)>
        import;
    // A new service for each download; none when no cloud is set up.
    std::function<std::shared_ptr<CloudCatalogService>()> createCloudService;
    // After a successful import, beside the controller's own resets.
    std::function<void()> afterImport;
    const Clock* clock = nullptr;
    std::unique_ptr<WizardTicker> ticker;
};

// The catalogue import wizard's steps, options and progress, with no widget. Work started here
// ends with the notifier: later reports and answers are dropped. Main thread.
class CatalogImportWizardNotifier final : public QObject, public StateNotifier<CatalogImportWizardState> {
public:
    CatalogImportWizardNotifier(CatalogImportWizardServices services, bool fromCloud, QObject* parent = nullptr);
    ~CatalogImportWizardNotifier() override;

    bool isFromCloud() const { return fromCloud_; }
    // The back arrow leaves only while no analysis or import runs; a system back also waits for
    // a download.
    bool canLeave() const;
    bool canSystemBack() const;

    // A picked path: its name and size read from the disk.
    void selectFile(const QString& path);
    void setOptions(const CatalogImportOptions& options);
    void goBackToFileSelection();
    // The error view's button.
    QCoro::Task<> retry();

    QCoro::Task<> startAnalysis();
    QCoro::Task<> downloadCloudCatalog();
    QCoro::Task<> startImport();

    // Stops the clock and deletes a downloaded catalogue, without waiting.
    void dispose() override;

private:
    void update(const std::function<void(CatalogImportWizardState&)>& change);
    void startAnalysisClock();
    void stopAnalysisClock();
    std::chrono::microseconds sinceStart() const;

    CatalogImportWizardServices services_;
    const bool fromCloud_;
    std::shared_ptr<CloudCatalogService> cloud_;
    std::optional<std::int64_t> analysisStartedAt_;  // microseconds of the clock
};

}  // namespace korvala

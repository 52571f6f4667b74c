/*
 * Drives a catalog import from file choice or cloud download through analysis, preview and import
 * to the results. The whole wizard is one state value that update() copies, changes and sets
 * again. startAnalysis() takes it from step 0 over 1 to 2 and startImport() over 3 to 4; a failure
 * sets an error text and falls back to step 0 or 2. These long tasks are coroutines that can
 * resume after the notifier is gone, so they check that it still lives before touching a member.
 * The free functions derive views and labels from the state.
 */
#include "presentation/controllers/catalog_import_wizard_notifier.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "infrastructure/services/cloud_catalog_service.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/timestamp.h"

namespace korvala {

namespace catalog_import_wizard {

// A stage is active for 0.14 of progress from its threshold on and then done. With a threshold of
// 0.30, a progress of 0.20 is pending, 0.35 active and 0.50 done.
StageMark stageMark(double progress, double threshold) {
    if (progress >= threshold + 0.14) return StageMark::done;
    if (progress >= threshold) return StageMark::active;
    return StageMark::pending;
}

// Errors are looked at before the step, because a failed analysis goes back to step 0 and a failed
// import to step 2; otherwise the file selection or the preview would cover the error.
View viewOf(const CatalogImportWizardState& state) {
    if (state.analysisError) return View::analysisError;
    if (state.importError) return View::importError;
    switch (state.currentStep) {
        case 1: return View::analysis;
        case 2: return View::preview;
        case 3: return View::importProgress;
        case 4: return View::results;
        default: return state.isDownloadingCloud ? View::download : View::fileSelection;
    }
}

// Copied field by field: an option added to CatalogImportOptions has no effect on the import until
// it is copied here too.
ImportStrategy strategyOf(const CatalogImportOptions& options) {
    ImportStrategy strategy;
    strategy.addNewProducts = options.addNewProducts;
    strategy.updateExisting = options.updateExisting;
    strategy.updateStock = options.updateStock;
    strategy.updatePrices = options.updatePrices;
    strategy.updateDescriptions = options.updateDescriptions;
    strategy.updateImages = options.updateImages;
    strategy.deactivateUnmatched = options.deactivateUnmatched;
    strategy.duplicateResolution = options.duplicateResolution;
    return strategy;
}

// Cuts off instead of rounding, so 100% appears only when the progress is complete: 0.996 gives
// 99%.
QString percentLabel(double progress) {
    return QString::number(static_cast<int>(std::trunc(std::clamp(progress, 0.0, 1.0) * 100))) + u'%';
}

// Rounds, unlike percentLabel(), and puts the sign in front: 0.996 gives %100.
QString downloadPercentLabel(double progress) {
    return u'%' + QString::number(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 100)));
}

// Fractions of a second are cut off and a negative span, as after the clock was set back, counts
// as 0. 45.9 seconds give "45 sn"; 125 seconds are 2 minutes and 125 - 120 = 5 seconds, so "2 dk
// 05 sn".
QString elapsedLabel(std::chrono::microseconds elapsed) {
    const std::int64_t micros = std::max<std::int64_t>(0, elapsed.count());
    const std::int64_t minutes = micros / 60'000'000;
    const std::int64_t seconds = micros / 1'000'000 - minutes * 60;
    if (minutes == 0) return QString::number(seconds) + QStringLiteral(" sn");
    return QStringLiteral("%1 dk %2 sn").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString analysisProgressLabel(const CatalogImportWizardState& state) {
    return percentLabel(state.analysisProgress) + QStringLiteral(" · Geçen süre: ") + elapsedLabel(state.analysisElapsed);
}

QString sizeLabel(qint64 bytes) { return NumberFormatting::toTurkishFixed(static_cast<double>(bytes) / 1048576.0, 2) + QStringLiteral(" MB"); }

// Steps count from 0 in the state and from 1 on screen: step 2 reads "Adım 3/5". The clamp keeps
// the index into kStepNames between 0 and 4.
QString compactStepLabel(int step) {
    const int shown = std::clamp(step, 0, 4);
    return QStringLiteral("Adım %1/5 · %2").arg(shown + 1).arg(kStepNames.at(static_cast<std::size_t>(shown)));
}

// Counts distinct names, compared exactly; rows without a category add nothing.
int categoryCount(const ParsedCatalogData& data) {
    QSet<QString> names;
    for (const CatalogRow& row : data.rows) {
        if (!row.category.isEmpty()) names.insert(row.category);
    }
    return static_cast<int>(names.size());
}

// For "Exception: Exception: x", firstOnly leaves "Exception: x", while the other mode leaves just
// "x".
QString cleanedError(QString text, bool firstOnly) {
    const QString mark = QStringLiteral("Exception:");
    if (firstOnly) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0) text.remove(at, mark.size());
    } else {
        text.remove(mark);
    }
    return text.trimmed();
}

}  // namespace catalog_import_wizard

namespace {

QString errorText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->message();
    return QString::fromUtf8(error.what());
}

// Lets the coroutines end a cancelled run without showing it as an error.
bool wizardIsCancelled(const std::exception& error) {
    const auto* known = dynamic_cast<const AppError*>(&error);
    return known && known->errorCode() == AppErrorCode::cancelled;
}

class SecondTicker final : public WizardTicker {
public:
    void start(std::function<void()> onTick) override {
        // Drops a running timer first, so a second start replaces the callback instead of ticking
        // twice.
        stop();
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(1000);
        // The timer is also the connection's context, so destroying it in stop() ends the
        // callbacks.
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), std::move(onTick));
        timer_->start();
    }
    void stop() override { timer_.reset(); }

private:
    std::unique_ptr<QTimer> timer_;
};

// The service and the path are taken by value, so they live in the coroutine's frame and the
// removal needs nothing from the notifier. A failure is only logged, because dispose() does not
// wait for the result.
QCoro::Task<> removeQuietly(std::shared_ptr<CloudCatalogService> service, QString path) {
    try {
        QCoro::Task<> removal = service->cleanup(std::move(path));
        co_await std::move(removal);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CatalogImportWizard]" << errorText(error);
    }
}

}  // namespace

std::unique_ptr<WizardTicker> makeSecondTicker() { return std::make_unique<SecondTicker>(); }

CatalogImportWizardNotifier::CatalogImportWizardNotifier(CatalogImportWizardServices services, bool fromCloud, QObject* parent)
    : QObject(parent), StateNotifier<CatalogImportWizardState>(CatalogImportWizardState{}), services_(std::move(services)),
      fromCloud_(fromCloud) {
    // Clock and ticker get defaults here, so the analysis clock can use both without checking for
    // null.
    if (!services_.clock) services_.clock = &SystemClock::instance();
    if (!services_.ticker) services_.ticker = makeSecondTicker();
}

CatalogImportWizardNotifier::~CatalogImportWizardNotifier() {
    // The qualified call names the version that runs: during destruction a virtual call would not
    // reach a derived class either. An owner that has already disposed the notifier skips it.
    if (!isDisposed()) CatalogImportWizardNotifier::dispose();
}

void CatalogImportWizardNotifier::dispose() {
    if (isDisposed()) return;
    // The tick callback captures this, so it has to stop before the notifier goes away.
    if (services_.ticker) services_.ticker->stop();
    if (state().downloadedCatalogPath && cloud_) {
        // Not awaited: the task's frame lives on until the file is gone.
        QCoro::Task<> removal = removeQuietly(cloud_, *state().downloadedCatalogPath);
        Q_UNUSED(removal);
    }
    StateNotifier::dispose();
}

bool CatalogImportWizardNotifier::canLeave() const { return !state().isAnalyzing && !state().isImporting; }
// Stricter than canLeave(): a running cloud download blocks the system's back action but not
// leaving as such.
bool CatalogImportWizardNotifier::canSystemBack() const { return canLeave() && !state().isDownloadingCloud; }

// All fields changed by one callback are set together, so no state is published with, say, a new
// step but an old busy flag.
void CatalogImportWizardNotifier::update(const std::function<void(CatalogImportWizardState&)>& change) {
    CatalogImportWizardState next = state();
    change(next);
    setState(std::move(next));
}

// Clearing the analysis error also brings viewOf() back from the error view to the file selection.
// The analysis itself reads only selectedFilePath.
void CatalogImportWizardNotifier::selectFile(const QString& path) {
    const QFileInfo info(path);
    update([&](CatalogImportWizardState& s) {
        s.selectedFile = PickedCatalogFile{info.fileName(), info.size(), path};
        s.selectedFilePath = path;
        s.analysisError.reset();
    });
}

void CatalogImportWizardNotifier::setOptions(const CatalogImportOptions& options) {
    update([&](CatalogImportWizardState& s) { s.options = options; });
}

void CatalogImportWizardNotifier::goBackToFileSelection() {
    // Going back is possible only from the preview. The chosen file and the options stay as they
    // are.
    if (state().currentStep != 2 || state().isImporting) return;
    update([](CatalogImportWizardState& s) { s.currentStep = 0; });
}

QCoro::Task<> CatalogImportWizardNotifier::retry() {
    if (state().analysisError) {
        // In cloud mode a missing path means the download never finished, so it is run again. With
        // a path the file is there and only its analysis failed; then the error is cleared and
        // startAnalysis() has to be called anew.
        if (fromCloud_ && !state().selectedFilePath) {
            QCoro::Task<> download = downloadCloudCatalog();
            co_await std::move(download);
            co_return;
        }
        update([](CatalogImportWizardState& s) { s.analysisError.reset(); });
    } else if (state().importError) {
        // A failed import has already set step 2, so clearing the error shows the preview again.
        update([](CatalogImportWizardState& s) { s.importError.reset(); });
    }
}

std::chrono::microseconds CatalogImportWizardNotifier::sinceStart() const {
    if (!analysisStartedAt_) return std::chrono::microseconds{0};
    return std::chrono::microseconds{services_.clock->now().microseconds() - *analysisStartedAt_};
}

void CatalogImportWizardNotifier::startAnalysisClock() {
    services_.ticker->stop();
    analysisStartedAt_ = services_.clock->now().microseconds();
    update([](CatalogImportWizardState& s) { s.analysisElapsed = std::chrono::microseconds{0}; });
    // Each tick computes the time from the start instead of adding a second, so late or missed
    // ticks do not add up to a wrong figure.
    services_.ticker->start([this] {
        if (isDisposed() || !analysisStartedAt_) return;
        const std::chrono::microseconds elapsed = sinceStart();
        update([elapsed](CatalogImportWizardState& s) { s.analysisElapsed = elapsed; });
    });
}

void CatalogImportWizardNotifier::stopAnalysisClock() {
    services_.ticker->stop();
    // Takes a last reading, since the end seldom falls on a tick: an analysis that stops after 2.4
    // seconds keeps 2.4, not the value of the last tick.
    if (analysisStartedAt_) {
        const std::chrono::microseconds elapsed = sinceStart();
        update([elapsed](CatalogImportWizardState& s) { s.analysisElapsed = elapsed; });
    }
}

QCoro::Task<> CatalogImportWizardNotifier::startAnalysis() {
    if (!state().selectedFilePath || state().isAnalyzing || state().isImporting) co_return;
    const QString path = *state().selectedFilePath;
    // The busy flag is set before the first co_await, so a second call made while this one is
    // suspended returns at the check above.
    update([](CatalogImportWizardState& s) {
        s.currentStep = 1;
        s.isAnalyzing = true;
        s.analysisProgress = 0;
        s.analysisStatus = QStringLiteral("Dosya yükleniyor...");
        s.analysisError.reset();
    });
    startAnalysisClock();
    // Becomes null once this object is destroyed. It must be tested before isDisposed(), which
    // itself needs a living object.
    const QPointer<QObject> alive(this);
    CatalogProgress progress = [alive, this](double fraction, const QString& status) {
        if (!alive || isDisposed()) return;
        update([&](CatalogImportWizardState& s) {
            s.analysisProgress = fraction;
            s.analysisStatus = status;
        });
    };
    std::optional<ParsedCatalogData> data;
    std::optional<QString> failure;
    try {
        QCoro::Task<ParsedCatalogData> analysis = services_.analyze(path, std::move(progress));
        QCoro::Task<ParsedCatalogData> watched = GuardedTaskRunner::guarded(this, std::move(analysis));
        data = co_await std::move(watched);
    } catch (const std::exception& error) {
        if (!alive || wizardIsCancelled(error)) co_return;
        // The failure is only stored here, so that success and failure both pass the lifetime
        // check and the stopping of the clock below.
        failure = catalog_import_wizard::cleanedError(errorText(error));
    }
    if (!alive || isDisposed()) co_return;
    stopAnalysisClock();
    if (failure) {
        // The last reported stage goes into the error text, so the user sees where the analysis
        // stopped as well as why.
        const QString status = state().analysisStatus;
        update([&](CatalogImportWizardState& s) {
            s.analysisError = QStringLiteral("İşlem “") + status + QStringLiteral("” aşamasında durdu.\n\n") + *failure;
            s.isAnalyzing = false;
            s.currentStep = 0;
        });
        co_return;
    }
    // The rows sit behind a shared pointer to const, so the state copies made by update() share
    // them instead of copying the catalog.
    auto parsed = std::make_shared<const ParsedCatalogData>(std::move(*data));
    const int categories = catalog_import_wizard::categoryCount(*parsed);
    update([&](CatalogImportWizardState& s) {
        s.parsedData = parsed;
        s.parsedCategoryCount = categories;
        s.isAnalyzing = false;
        s.currentStep = 2;
    });
}

// The download is awaited without GuardedTaskRunner, unlike the analysis and the import, so this
// coroutine also resumes after the page has gone and can remove the file.
QCoro::Task<> CatalogImportWizardNotifier::downloadCloudCatalog() {
    if (state().isDownloadingCloud || state().isAnalyzing || state().isImporting) co_return;
    update([](CatalogImportWizardState& s) {
        s.isDownloadingCloud = true;
        s.cloudProgress = 0;
        s.cloudStatus = QStringLiteral("Bulut kataloğuna bağlanılıyor...");
        s.analysisError.reset();
    });
    const QPointer<QObject> alive(this);
    std::optional<CloudCatalogDownload> download;
    std::optional<QString> failure;
    // Held here: a download that ends after the page is gone still removes its file.
    std::shared_ptr<CloudCatalogService> service;
    try {
        service = services_.createCloudService ? services_.createCloudService() : nullptr;
        // Thrown inside the try, so a missing service takes the same path as a failed download and
        // ends as an error text.
        if (!service) throw StateError(QStringLiteral("Bulut kataloğu bu kurulumda kullanılamıyor."));
        // Kept as a member as well, because dispose() needs the service to remove the file later.
        cloud_ = service;
        CloudCatalogService::Progress progress = [alive, this](double fraction, const QString& status) {
            if (!alive || isDisposed()) return;
            update([&](CatalogImportWizardState& s) {
                s.cloudProgress = fraction;
                s.cloudStatus = status;
            });
        };
        QCoro::Task<CloudCatalogDownload> fetching = service->download(std::move(progress));
        download = co_await std::move(fetching);
    } catch (const std::exception& error) {
        failure = catalog_import_wizard::cleanedError(errorText(error), true);
    }
    if (!alive || isDisposed()) {
        // The path never reached the state, so dispose() could not know of this file. Only locals
        // are used here, as the notifier may no longer exist.
        if (download) {
            QCoro::Task<> removal = removeQuietly(service, download->path);
            co_await std::move(removal);
        }
        co_return;
    }
    if (failure) {
        update([&](CatalogImportWizardState& s) {
            s.isDownloadingCloud = false;
            // Download failures share the analysis error. On a first download selectedFilePath is
            // still unset, which is how retry() tells the two apart.
            s.analysisError = *failure;
        });
        co_return;
    }
    update([&](CatalogImportWizardState& s) {
        // From here on dispose() is the one that removes the file, which stays on disk for the
        // analysis and the import.
        s.downloadedCatalogPath = download->path;
        s.selectedFile = PickedCatalogFile{catalog_import_wizard::kCloudFileName, download->receivedBytes, download->path};
        s.selectedFilePath = download->path;
        s.isDownloadingCloud = false;
    });
    // The download flag had to be cleared first, so the view can change with the step. This task
    // ends only when the analysis has ended.
    QCoro::Task<> analysis = startAnalysis();
    co_await std::move(analysis);
}

QCoro::Task<> CatalogImportWizardNotifier::startImport() {
    if (!state().selectedFilePath || state().isImporting || state().isAnalyzing) co_return;
    const QString path = *state().selectedFilePath;
    // Path and strategy are fixed before the first co_await, so options changed during the import
    // do not affect it.
    const ImportStrategy strategy = catalog_import_wizard::strategyOf(state().options);
    update([](CatalogImportWizardState& s) {
        s.currentStep = 3;
        s.isImporting = true;
        s.importProgress = 0;
        s.importStatus = QStringLiteral("Veritabanı bağlantısı kuruluyor...");
        s.importError.reset();
    });
    const QPointer<QObject> alive(this);
    CatalogProgress progress = [alive, this](double fraction, const QString& status) {
        if (!alive || isDisposed()) return;
        update([&](CatalogImportWizardState& s) {
            s.importProgress = fraction;
            s.importStatus = status;
        });
    };
    std::optional<DatasetImportExecutor::Result> result;
    std::optional<QString> failure;
    try {
        QCoro::Task<DatasetImportExecutor::Result> import = services_.import(path, std::move(progress), strategy, fromCloud_);
        QCoro::Task<DatasetImportExecutor::Result> watched = GuardedTaskRunner::guarded(this, std::move(import));
        result = co_await std::move(watched);
    } catch (const std::exception& error) {
        if (!alive || wizardIsCancelled(error)) co_return;
        failure = catalog_import_wizard::cleanedError(errorText(error));
    }
    if (!alive || isDisposed()) co_return;
    if (failure) {
        update([&](CatalogImportWizardState& s) {
            s.importError = *failure;
            s.isImporting = false;
            // Back to the preview with the parsed data still in the state, so the import can be
            // started again without a new analysis.
            s.currentStep = 2;
        });
        co_return;
    }
    // Runs only after a successful import with the notifier still alive, and before the results
    // step is set.
    if (services_.afterImport) services_.afterImport();
    update([&](CatalogImportWizardState& s) {
        s.importResult = *result;
        s.isImporting = false;
        s.currentStep = 4;
    });
}

}  // namespace korvala

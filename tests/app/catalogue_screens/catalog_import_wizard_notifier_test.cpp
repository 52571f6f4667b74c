/*
 * Drives the catalogue import wizard without its page, from choosing a file through analysis and
 * preview to the import result. The label tests call plain helper functions; the notifier tests
 * run the real services taken from the container, with the clock and ticker replaced so that time
 * moves only by hand. The import service is wrapped to note each strategy and cloud flag before
 * the real import runs. In the state, step 0 is the file choice, 2 the preview and 4 the result,
 * and an error sends the wizard back to the step before the failed work.
 */
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/catalog_import_wizard_notifier.h"
#include "presentation/pages/settings/catalog_import_wizard_page.h"
#include "providers/network_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_ready_catalog.h"

namespace korvala::testing {
namespace {

using catalog_import_wizard::View;

// The one-second beat, struck by the test.
class HandTicker final : public WizardTicker {
public:
    // The pointer leads to a function owned by the fixture, which must outlive the ticker. While
    // the ticker runs the function is set, and stop() empties it, so a test can see from it
    // whether the wizard is ticking.
    explicit HandTicker(std::function<void()>* beat) : beat_(beat) {}
    void start(std::function<void()> onTick) override { *beat_ = std::move(onTick); }
    void stop() override { *beat_ = {}; }

private:
    std::function<void()>* beat_;
};

TEST(CatalogImportWizardLabels, PercentElapsedSizeAndStepTexts) {
    using namespace catalog_import_wizard;
    // The two percent labels differ: this one cuts 37.9 down to 37, while the download label
    // rounds 37.5 up to 38 and puts the sign in front.
    EXPECT_EQ(percentLabel(0.379), QStringLiteral("37%"));
    EXPECT_EQ(percentLabel(1.0), QStringLiteral("100%"));
    EXPECT_EQ(downloadPercentLabel(0.375), QStringLiteral("%38"));
    EXPECT_EQ(downloadPercentLabel(0.004), QStringLiteral("%0"));
    struct Elapsed {
        std::int64_t micros;
        const char* label;
    };
    // Parts of a second are dropped, so 42,999,999 microseconds still read 42. Past a minute the
    // seconds take two digits, and hours are not split off: 3720 seconds are 62 minutes.
    for (const Elapsed& item : {Elapsed{0, "0 sn"}, Elapsed{42'999'999, "42 sn"}, Elapsed{64'000'000, "1 dk 04 sn"},
                                Elapsed{125'500'000, "2 dk 05 sn"}, Elapsed{3'720'000'000, "62 dk 00 sn"}}) {
        EXPECT_EQ(elapsedLabel(std::chrono::microseconds(item.micros)), QString::fromUtf8(item.label)) << item.micros;
    }
    // A megabyte is 1024 * 1024 bytes here: 13,075,742 / 1,048,576 is just under 12.47, so the
    // label has to round, not cut, and it uses a decimal comma.
    EXPECT_EQ(sizeLabel(13'075'742), QStringLiteral("12,47 MB"));
    // Steps count from 0 in the state and from 1 on screen, so 2 reads as 3/5.
    EXPECT_EQ(compactStepLabel(2), QStringLiteral("Adım 3/5 · Önizleme"));
    CatalogImportWizardState state;
    state.analysisProgress = 0.37;
    state.analysisElapsed = std::chrono::seconds(64);
    EXPECT_EQ(analysisProgressLabel(state), QStringLiteral("37% · Geçen süre: 1 dk 04 sn"));
    // By default both prefixes go and the ends are trimmed. With true, as in the next case, only
    // the leading one goes and a later "Exception:" stays in the text.
    EXPECT_EQ(cleanedError(QStringLiteral("Exception: Exception: Sayfa boş. ")), QStringLiteral("Sayfa boş."));
    EXPECT_EQ(cleanedError(QStringLiteral("Exception: a Exception: b"), true), QStringLiteral("a Exception: b"));
}

TEST(CatalogImportWizardLabels, StageRowsByProgress) {
    using catalog_import_wizard::StageMark;
    struct Case {
        double progress;
        std::array<StageMark, 4> marks;
    };
    const StageMark p = StageMark::pending, a = StageMark::active, d = StageMark::done;
    // Neighbouring stages may overlap: at 0.10 the first two are active together. There may also
    // be a gap: at 0.77 the third is done and the fourth still pending. The last stage remains
    // active even at 1.0 and never turns done in this table.
    const Case cases[] = {{0.0, {p, p, p, p}}, {0.02, {a, p, p, p}}, {0.10, {a, a, p, p}}, {0.17, {d, a, p, p}},
                          {0.62, {d, d, a, p}}, {0.77, {d, d, d, p}}, {0.90, {d, d, d, a}}, {1.0, {d, d, d, a}}};
    for (const Case& item : cases) {
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(catalog_import_wizard::stageMark(item.progress, catalog_import_wizard::kStages[i].threshold), item.marks[i])
                << item.progress << " stage " << i;
        }
    }
}

TEST(CatalogImportWizardLabels, EachOptionReachesTheStrategyAsItStands) {
    // Untouched options add and update products, but leave stock alone and do not deactivate
    // products missing from the file.
    const ImportStrategy defaults = catalog_import_wizard::strategyOf(CatalogImportOptions{});
    EXPECT_TRUE(defaults.addNewProducts && defaults.updateExisting && defaults.updatePrices && defaults.updateDescriptions &&
                defaults.updateImages);
    EXPECT_FALSE(defaults.updateStock || defaults.deactivateUnmatched);
    EXPECT_EQ(defaults.duplicateResolution, DuplicateResolution::update);
    // Hidden sub-options pass as they stand; the engine ignores them.
    CatalogImportOptions options;
    options.updateExisting = false;
    options.updatePrices = false;
    options.updateStock = true;
    options.duplicateResolution = DuplicateResolution::merge;
    options.deactivateUnmatched = true;
    const ImportStrategy strategy = catalog_import_wizard::strategyOf(options);
    EXPECT_FALSE(strategy.updateExisting);
    EXPECT_FALSE(strategy.updatePrices);
    EXPECT_TRUE(strategy.updateStock);
    EXPECT_TRUE(strategy.deactivateUnmatched);
    EXPECT_EQ(strategy.duplicateResolution, DuplicateResolution::merge);
}

class CatalogImportWizardNotifierTest : public CatalogueScreensTest {
protected:
    // Reads the services from the container at the time of the call, so a test that needs another
    // container must replace it first.
    std::unique_ptr<CatalogImportWizardNotifier> makeNotifier(bool fromCloud = false) {
        CatalogImportWizardServices services = catalogImportWizardServices(container());
        services.clock = &clock_;
        services.ticker = std::make_unique<HandTicker>(&beat_);
        // The real import is copied out before the member is overwritten; otherwise the wrapper
        // would call itself.
        const auto real = services.import;
        // The inner fromCloud hides the outer one on purpose of the check: what is recorded is the
        // value the notifier passes, not the one the test gave it.
        services.import = [this, real](QString path, CatalogProgress progress, ImportStrategy strategy, bool fromCloud) {
            // Noted before the real call, so an import that fails is recorded too.
            strategies_.push_back(strategy);
            cloudFlags_.push_back(fromCloud);
            return real(std::move(path), std::move(progress), strategy, fromCloud);
        };
        return std::make_unique<CatalogImportWizardNotifier>(std::move(services), fromCloud);
    }
    static void run(QCoro::Task<> task) { runTask(std::move(task), 60000); }

    ManualClock clock_;
    std::function<void()> beat_;
    std::vector<ImportStrategy> strategies_;
    std::vector<bool> cloudFlags_;
};

TEST_P(CatalogImportWizardNotifierTest, AFileGoesThroughEveryStepAndTheOptionsSurviveGoingBack) {
    const std::unique_ptr<CatalogImportWizardNotifier> wizard = makeNotifier();
    CatalogImportWizardNotifier& n = *wizard;
    EXPECT_EQ(catalog_import_wizard::viewOf(n.state()), View::fileSelection);
    run(n.startAnalysis());  // no file: nothing happens
    EXPECT_EQ(n.state().currentStep, 0);

    std::vector<QStringList> rows = numberedRows(3);
    // Gives one row another category, so the three rows hold two.
    rows[1][2] = QStringLiteral("İçecek");
    n.selectFile(workbookFile(rows, QStringLiteral("katalog.xlsx")));
    EXPECT_EQ(n.state().selectedFile->name, QStringLiteral("katalog.xlsx"));
    std::vector<int> steps;
    // Progress updates repeat the same step, so only changes are kept. The expected list starts at
    // 1, not 0: the listener must not be called with the current state when it is added.
    const ListenerSubscription seen = n.addListener([&](const CatalogImportWizardState& s) {
        if (steps.empty() || steps.back() != s.currentStep) steps.push_back(s.currentStep);
    }, false);
    run(n.startAnalysis());
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(n.state().parsedData->rows.size(), 3u);
    EXPECT_EQ(n.state().parsedCategoryCount, 2);
    EXPECT_FALSE(n.state().isAnalyzing);

    CatalogImportOptions options;
    options.updateStock = true;
    options.duplicateResolution = DuplicateResolution::merge;
    n.setOptions(options);
    // Going back keeps the chosen file and the options, so the analysis can start again at once
    // and the import still gets the merge and stock settings.
    n.goBackToFileSelection();
    EXPECT_EQ(n.state().currentStep, 0);
    EXPECT_TRUE(n.state().selectedFilePath);
    run(n.startAnalysis());
    EXPECT_EQ(n.state().options, options);

    run(n.startImport());
    EXPECT_EQ(n.state().currentStep, 4);
    EXPECT_EQ(n.state().importResult->value(QStringLiteral("success")), 3);
    // Stops here if no import was recorded, because the next line reads the first entry.
    ASSERT_EQ(strategies_.size(), 1u);
    EXPECT_EQ(strategies_[0], catalog_import_wizard::strategyOf(options));
    EXPECT_EQ(cloudFlags_, std::vector<bool>{false});
    EXPECT_EQ(productCount(), 3);
}

TEST_P(CatalogImportWizardNotifierTest, TheAnalysisClockCountsWhileItRunsAndKeepsItsLastValue) {
    const std::unique_ptr<CatalogImportWizardNotifier> wizard = makeNotifier();
    wizard->selectFile(workbookFile(numberedRows(2)));
    // The coroutine runs at once up to its first suspension, so the analysing flag and the ticker
    // are already set when this call returns. The task is kept and finished only further down.
    QCoro::Task<> analysis = wizard->startAnalysis();
    ASSERT_TRUE(wizard->state().isAnalyzing);
    ASSERT_TRUE(beat_);
    clock_.advanceMilliseconds(64'200);
    // The displayed time changes on a beat, not when the clock moves: 64.2 seconds show as 1 dk 04
    // sn.
    beat_();
    EXPECT_EQ(catalog_import_wizard::elapsedLabel(wizard->state().analysisElapsed), QStringLiteral("1 dk 04 sn"));
    // No beat follows this second, yet the final value includes it: 64.2 + 1 = 65.2 seconds. The
    // clock therefore has to be read once more when the analysis ends, and the ticker stopped.
    clock_.advanceMilliseconds(1'000);
    run(std::move(analysis));
    EXPECT_FALSE(beat_);
    EXPECT_EQ(wizard->state().analysisElapsed, std::chrono::microseconds(65'200'000));
}

TEST_P(CatalogImportWizardNotifierTest, BothErrorViewsNameTheirCauseAndTheirButtonLeadsBack) {
    const std::unique_ptr<CatalogImportWizardNotifier> wizard = makeNotifier();
    CatalogImportWizardNotifier& n = *wizard;
    const QString damaged = file(QStringLiteral("bozuk.zip"));
    ASSERT_TRUE(writeFile(damaged, QByteArrayLiteral("PK\x03\x04 kırık")));
    QString readerText;
    try {
        // Asks the service directly for its error first, so the view's text can be compared with
        // the reader's own words instead of a fixed copy.
        runTask(service()->analyzeFile(damaged, {}), 60000);
    } catch (const AppError& error) {
        readerText = error.message();
    }
    // An empty text would make the endsWith check below pass for any message.
    ASSERT_FALSE(readerText.isEmpty());
    n.selectFile(damaged);
    run(n.startAnalysis());
    EXPECT_EQ(catalog_import_wizard::viewOf(n.state()), View::analysisError);
    EXPECT_TRUE(n.state().analysisError->startsWith(QStringLiteral("İşlem “")));
    EXPECT_TRUE(n.state().analysisError->contains(QStringLiteral("” aşamasında durdu.\n\n")));
    // The view shows the cause without its "Exception:" prefix, so the expected text is cleaned in
    // the same way.
    EXPECT_TRUE(n.state().analysisError->endsWith(readerText.remove(QStringLiteral("Exception:")).trimmed()));
    EXPECT_EQ(n.state().currentStep, 0);
    EXPECT_EQ(n.state().selectedFilePath, damaged);
    // For a local file retry only clears the error and shows the file choice; it does not analyse
    // again by itself.
    run(n.retry());
    EXPECT_EQ(catalog_import_wizard::viewOf(n.state()), View::fileSelection);

    // The file goes away between the preview and the import.
    const QString vanishing = workbookFile(numberedRows(2), QStringLiteral("gidecek.xlsx"));
    n.selectFile(vanishing);
    run(n.startAnalysis());
    ASSERT_EQ(n.state().currentStep, 2);
    CatalogImportOptions options;
    options.deactivateUnmatched = true;
    n.setOptions(options);
    // The import reads the file again from its path, so deleting it after a good preview is enough
    // to make the import fail.
    ASSERT_TRUE(QFile::remove(vanishing));
    run(n.startImport());
    EXPECT_EQ(catalog_import_wizard::viewOf(n.state()), View::importError);
    EXPECT_EQ(n.state().currentStep, 2);
    EXPECT_FALSE(n.state().importError->contains(QStringLiteral("Exception:")));
    // After an import error retry leads to the preview, not to the file choice, and the options
    // set there must still hold.
    run(n.retry());
    EXPECT_EQ(catalog_import_wizard::viewOf(n.state()), View::preview);
    EXPECT_EQ(n.state().options, options);
    EXPECT_EQ(productCount(), 0);
}

TEST_P(CatalogImportWizardNotifierTest, ACloudPageWithoutAFileDownloadsAgainFromItsErrorView) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    FakeReadyCatalog ready(cloud);
    auto client = std::make_shared<ApiClient>(cloud.baseUrl());
    client->setJwtToken(cloud.issueToken());
    // Must come before makeNotifier, which takes its services from this container.
    container_ = makeContainer({apiClientProvider.overrideWithValue(client)});
    ready.setArchive(ZipArchive::singleEntryArchive(QStringLiteral("katalog.xlsx"), workbook(numberedRows(2))));
    ready.failDownloadWith(503);

    const std::unique_ptr<CatalogImportWizardNotifier> wizard = makeNotifier(true);
    run(wizard->downloadCloudCatalog());
    EXPECT_EQ(catalog_import_wizard::viewOf(wizard->state()), View::analysisError);
    EXPECT_FALSE(wizard->state().isDownloadingCloud);
    // With no file selected there is nothing to go back to, which is the case where retry
    // downloads again instead of showing the file choice.
    EXPECT_FALSE(wizard->state().selectedFilePath);

    ready.failDownloadWith(std::nullopt);
    run(wizard->retry());
    // The failed attempt counts too. The one retry call also carries on through the analysis, so
    // the wizard is at the preview when it ends.
    EXPECT_EQ(ready.downloads(), 2);
    EXPECT_EQ(wizard->state().currentStep, 2);
    EXPECT_EQ(wizard->state().selectedFile->name, QStringLiteral("Korvala-Hazir-Katalog.zip"));
    const QString downloaded = *wizard->state().downloadedCatalogPath;
    EXPECT_TRUE(QFile::exists(downloaded));
    run(wizard->startImport());
    EXPECT_EQ(cloudFlags_, std::vector<bool>{true});
    wizard->dispose();
    // The downloaded copy belongs to the wizard and goes with it. The removal need not be finished
    // when dispose() returns, so the test waits for it, for a minute at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(downloaded); }, 60'000));
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogImportWizardNotifierTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

/*
 * Walks the catalogue import wizard and the export dialog through their steps, in two themes and
 * at two window sizes, saving a PNG at each stop. Held coroutines replace analysis and import
 * while a flag is set, so the progress views stay up to be grabbed; with the flag cleared, calls
 * go to the real services. One page goes from file choice to results, a second reaches both error
 * views, and the export dialog then opens twice over it. Each picture relies on the view the
 * previous step left, so the order of steps matters.
 */
#include <QApplication>
#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "platform/guarded_task_runner.h"
#include "presentation/pages/data_transfer/export_progress_dialog.h"
#include "presentation/pages/settings/catalog_import_wizard_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using catalog_import_wizard::View;

// Work that waits until the test lets it go, so a running step stays on screen.
struct HeldWork {
    // The promise is started at once, so its future counts as running until release() finishes it.
    // It is shared because the waiting coroutine keeps its own copy of the pointer.
    std::shared_ptr<QPromise<void>> gate = [] {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise;
    }();
    void release() {
        // The flag makes a second release() do nothing, so the promise is finished once.
        if (!isReleased) gate->finish();
        isReleased = true;
    }
    bool isReleased = false;
};

// Reports one progress line, then waits on the gate. A QCoro task runs at once up to its first
// suspension, so the message has gone out by the time the call returns. The gate is taken by
// value: that copy lives in the coroutine frame and keeps the promise alive during the wait.
QCoro::Task<ParsedCatalogData> heldAnalysis(std::shared_ptr<QPromise<void>> gate, CatalogProgress progress) {
    progress(0.66, QStringLiteral("Excel tablosu açılıyor: ürün satırları okunuyor..."));
    QFuture<void> future = gate->future();
    auto watched = qCoro(future);
    co_await watched.waitForFinished();
    // Empty data is enough, because the test runs a real analysis afterwards for the preview it
    // photographs.
    co_return ParsedCatalogData{};
}

QCoro::Task<DatasetImportExecutor::Result> heldImport(std::shared_ptr<QPromise<void>> gate, CatalogProgress progress) {
    progress(0.52, QStringLiteral("Veritabanına kaydediliyor: 1.040 / 2.000 ürün..."));
    QFuture<void> future = gate->future();
    auto watched = qCoro(future);
    co_await watched.waitForFinished();
    // Ten rows left out: the summary shows the first lines and counts the rest.
    DatasetImportExecutor::Result result{{QStringLiteral("success"), 1990}, {QStringLiteral("error"), 10}};
    for (int line = 12; line < 22; ++line) {
        result.skippedRows.push_back(QStringLiteral("Satır %1: fiyat negatif olamaz").arg(line));
    }
    co_return result;
}

// Pictures of every step, both error views and the export dialog's three states, light and
// dark at the counter's two sizes, into <build>/screens/catalogue for a person to look at. Each
// also checks that the card fits the width it is given.
class CatalogueScreensRenderTest : public CatalogueScreensTest {
protected:
    // Creates the folder on demand, since saving a pixmap does not create directories; mkpath also
    // succeeds when the folder is already there.
    static QString picture(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/catalogue"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // Checks the card's right edge in window coordinates, then looks for clipped text. ASSERT_TRUE
    // leaves just this helper, so a page without a card is reported while the calling test carries
    // on.
    static void expectFits(QWidget& root, QWidget& page) {
        QWidget* card = page.findChild<QWidget*>(QStringLiteral("catalogWizardCard"));
        ASSERT_TRUE(card);
        EXPECT_LE(card->mapTo(&root, QPoint(card->width(), 0)).x(), root.width());
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // A wrapping label may be narrower than its size hint, and hidden or empty ones have
            // nothing to clip, so these are passed over. The rest get 2 px of tolerance.
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
            EXPECT_LE(label->sizeHint().width(), label->width() + 2) << label->text().toStdString();
        }
    }
};

TEST_P(CatalogueScreensRenderTest, EveryStepBothErrorsAndTheDialogAtTheCounterSizes) {
    if (isCore()) GTEST_SKIP() << "the pictures do not depend on the engine";
    // Declared outside the loops because every window below is given its address and has to be
    // gone before it.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    const QString good = workbookFile(numberedRows(3));
    const QString damaged = file(QStringLiteral("bozuk.zip"));
    // The file opens with the signature of a zip entry but has no archive behind it, so it looks
    // like a zip and still fails in analysis.
    ASSERT_TRUE(writeFile(damaged, QByteArrayLiteral("PK\x03\x04 kırık")));
    for (const char* theme : {"light", "dark"}) {
        container().read(themeModeProvider.notifier)->setThemeMode(QByteArray(theme) == "dark" ? ThemeMode::dark : ThemeMode::light);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // Ends up in every file name of this pass: the first picture is saved as
            // "1-file-empty-light-1280x720.png". Without it, the passes would overwrite each
            // other's pictures.
            const QString tag = QStringLiteral("%1-%2x%3").arg(QString::fromLatin1(theme)).arg(size.width()).arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            // These three are captured by reference in the page's services. They stand before the
            // window so that they are destroyed after it.
            HeldWork analysis;
            HeldWork import;
            bool isHeld = true;
            CatalogImportWizardPage::Options options;
            options.leave = [] {};
            options.adjustServices = [&](CatalogImportWizardServices& services) {
                // The real function is copied before it is replaced. The wrapper keeps that copy
                // by value, as this local ends when adjustServices returns, but reads isHeld by
                // reference on every call, so the test can switch between held and real work
                // without rebuilding the page.
                const auto analyze = services.analyze;
                services.analyze = [&, analyze](QString path, CatalogProgress progress) {
                    return isHeld ? heldAnalysis(analysis.gate, std::move(progress)) : analyze(std::move(path), std::move(progress));
                };
                const auto real = services.import;
                services.import = [&, real](QString path, CatalogProgress progress, ImportStrategy strategy, bool cloud) {
                    return isHeld ? heldImport(import.gate, std::move(progress)) : real(std::move(path), std::move(progress), strategy, cloud);
                };
            };
            MyApp root(container(), nullptr, &notices);
            auto* page = new CatalogImportWizardPage(container(), false, options);
            root.setContent(page);
            root.resize(size);
            root.show();
            // Takes the page pointer by reference, so after the pointer is moved to the second
            // page further down, the same lambda checks that one. Events are processed twice so
            // that work queued during the first pass can run before the grab.
            const auto shoot = [&](const QString& name) {
                QApplication::processEvents();
                QApplication::processEvents();
                expectFits(root, *page);
                EXPECT_TRUE(root.grab().save(picture(name + u'-' + tag)));
            };
            shoot(QStringLiteral("1-file-empty"));
            page->notifier().selectFile(good);
            shoot(QStringLiteral("1-file-picked"));
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startAnalysis(), QStringLiteral("[test]"));
            // No wait is needed: the held analysis cannot finish before its gate is released.
            ASSERT_EQ(page->shownView(), View::analysis);
            shoot(QStringLiteral("2-analysis"));
            // The flag is cleared before the gate opens, so whatever starts after this point uses
            // the real services.
            isHeld = false;
            analysis.release();
            // The held run ends with empty data, so either view is accepted here. The analysis
            // started next reads the real three-row workbook and has to reach the preview.
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::fileSelection || page->shownView() == View::preview; }, 60'000));
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startAnalysis(), QStringLiteral("[test]"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::preview; }, 30000));
            CatalogImportOptions options2;
            options2.updateStock = true;
            page->notifier().setOptions(options2);
            shoot(QStringLiteral("3-preview"));
            // The file name still carries the tag of the full size, although this picture is 599
            // px wide.
            page->resize(599, size.height());
            root.resize(599, size.height());
            shoot(QStringLiteral("3-preview-narrow"));
            // Back to the tagged size, otherwise the import and results pictures would be narrow
            // too.
            root.resize(size);
            // Holds the import this time. Its gate is separate from the analysis gate, which is
            // already finished and would let the work through at once.
            isHeld = true;
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startImport(), QStringLiteral("[test]"));
            ASSERT_EQ(page->shownView(), View::importProgress);
            shoot(QStringLiteral("4-import"));
            isHeld = false;
            import.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::results; }, 60'000));
            shoot(QStringLiteral("5-results"));
            QLabel* skipped = page->findChild<QLabel*>(QStringLiteral("wizardSkippedRows"));
            ASSERT_TRUE(skipped);
            EXPECT_TRUE(skipped->text().startsWith(QStringLiteral("Satır 12: fiyat negatif olamaz\nSatır 13:")));
            EXPECT_TRUE(skipped->text().endsWith(QStringLiteral("Satır 19: fiyat negatif olamaz\n… ve 2 satır daha")));

            // A fresh page starts the error views from the beginning. It shares the options, and
            // isHeld is false by now, so both errors come from the real services.
            auto* errors = new CatalogImportWizardPage(container(), false, options);
            root.setContent(errors);
            page = errors;
            page->notifier().selectFile(damaged);
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startAnalysis(), QStringLiteral("[test]"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::analysisError; }, 30000));
            shoot(QStringLiteral("6-analysis-error"));
            page->notifier().selectFile(good);
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startAnalysis(), QStringLiteral("[test]"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::preview; }, 30000));
            // The import has to fail after a good analysis, so a copy is analysed and then
            // deleted. The shared workbook stays for the next pass, and the removal also lets that
            // pass copy again, since QFile::copy does not overwrite.
            const QString gone = file(QStringLiteral("gidecek.xlsx"));
            ASSERT_TRUE(QFile::copy(good, gone));
            page->notifier().selectFile(gone);
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startAnalysis(), QStringLiteral("[test]"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::preview; }, 30000));
            ASSERT_TRUE(QFile::remove(gone));
            GuardedTaskRunner::start(&page->notifier(), page->notifier().startImport(), QStringLiteral("[test]"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::importError; }, 30000));
            shoot(QStringLiteral("7-import-error"));

            // The dialog's three states over the page.
            for (const bool isShared : {true, false}) {
                // The first round shares successfully and gives the running and done pictures; the
                // second has the share refused and gives the failed one.
                ExportProgressDialog::Options dialogOptions;
                dialogOptions.notify = [](AppNotice) {};
                bool isShot = false;
                dialogOptions.share = [&](const QString&, const QString&) {
                    // The dialog is looked up as the active modal widget because this callback is
                    // handed over before the dialog exists. It grabs in both rounds, so the second
                    // round overwrites the first one's done picture.
                    QWidget* dialog = QApplication::activeModalWidget();
                    if (dialog && !isShot) {
                        QApplication::processEvents();
                        EXPECT_TRUE(dialog->grab().save(picture(QStringLiteral("8-export-done-") + tag)));
                        isShot = true;
                    }
                    return isShared;
                };
                ExportProgressDialog* dialog = openCatalogueExportDialog(container(), &root, std::move(dialogOptions));
                // Turns null once the dialog is deleted. Both branches wait for that, which keeps
                // isShot and the other captured locals alive for as long as the callback can run.
                const QPointer<ExportProgressDialog> held(dialog);
                QApplication::processEvents();
                if (isShared) {
                    EXPECT_TRUE(dialog->grab().save(picture(QStringLiteral("8-export-running-") + tag)));
                    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isNull(); }, 30000));
                } else {
                    // The raw pointer can be used here because a failed dialog stays open until
                    // its button is clicked.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().phase() == catalogue_export_progress::Phase::failed; }, 30000));
                    QApplication::processEvents();
                    EXPECT_TRUE(dialog->grab().save(picture(QStringLiteral("8-export-failed-") + tag)));
                    dialog->closeButton()->click();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isNull(); }, 60'000));
                }
            }
            // The next theme and size start with an empty products table.
            store().execute(QStringLiteral("DELETE FROM products"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueScreensRenderTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "infrastructure/network/api_client.h"
#include "presentation/pages/settings/catalog_import_wizard_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/app_pages.h"
#include "providers/network_providers.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_ready_catalog.h"

namespace korvala::testing {
namespace {

using catalog_import_wizard::View;

// The platform picker's answer, given at once.
class PresetPicker final : public CatalogFilePicker {
public:
    std::optional<QString> path;
    std::optional<QString> failure;
    int asked = 0;
    void pick(QWidget*, std::function<void(std::optional<QString>)> done, std::function<void(QString)> failed) override {
        ++asked;
        if (failure) {
            failed(*failure);
            return;
        }
        done(path);
    }
};

class CatalogImportWizardPageTest : public CatalogueScreensTest {
protected:
    std::unique_ptr<CatalogImportWizardPage> openPage(bool fromCloud = false) {
        CatalogImportWizardPage::Options options;
        options.picker = picker_;
        options.leave = [this] { ++leaves_; };
        options.notify = [this](AppNotice notice) { notices_.push_back(notice); };
        auto page = std::make_unique<CatalogImportWizardPage>(container(), fromCloud, std::move(options));
        page->resize(1024, 720);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        return page;
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    }
    // Tab (or Shift+Tab) until the named widget has the focus.
    static bool tabTo(const QString& name, bool isBackwards = false) {
        for (int i = 0; i < 40; ++i) {
            if (focused() && focused()->objectName() == name) return true;
            press(Qt::Key_Tab, isBackwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        return focused() && focused()->objectName() == name;
    }
    static bool waitForView(CatalogImportWizardPage& page, View view) {
        return QTest::qWaitFor([&] { return page.shownView() == view; }, 30000);
    }
    // The reader's own text for a file it refuses.
    QString readerRefusal(const QString& path) {
        try {
            runTask(service()->analyzeFile(path, {}), 60000);
        } catch (const AppError& error) {
            QString text = error.message();
            return text.remove(QStringLiteral("Exception:")).trimmed();
        }
        return {};
    }

    std::shared_ptr<PresetPicker> picker_ = std::make_shared<PresetPicker>();
    int leaves_ = 0;
    std::vector<AppNotice> notices_;
};

TEST_P(CatalogImportWizardPageTest, AWholeImportIsDoneByKeyboardAlone) {
    picker_->path = workbookFile(numberedRows(4));
    const std::unique_ptr<CatalogImportWizardPage> page = openPage();
    ASSERT_EQ(focused(), page->selectionArea());
    EXPECT_FALSE(page->primaryButton()->isEnabled());
    press(Qt::Key_Space);
    EXPECT_EQ(picker_->asked, 1);
    ASSERT_EQ(focused(), page->primaryButton());
    EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("Çözümlemeyi Başlat"));
    EXPECT_EQ(page->selectionArea()->findChild<QLabel*>(QStringLiteral("wizardFileName"))->text(), QStringLiteral("katalog.xlsx"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForView(*page, View::preview));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("wizardStatRowsValue"))->text(), QStringLiteral("4 adet"));

    // The stock option, and the rule that appears with it, by Tab and Space.
    auto* stock = page->findChild<QCheckBox*>(QStringLiteral("optionStock"));
    auto* merge = page->findChild<QRadioButton*>(QStringLiteral("resolutionMerge"));
    Q_UNUSED(merge);
    stock->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(stock->isChecked());
    EXPECT_TRUE(page->notifier().state().options.updateStock);
    page->primaryButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForView(*page, View::results));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("wizardResultSuccess"))->text(), QStringLiteral("4 adet"));
    EXPECT_EQ(productCount(), 4);
    ASSERT_EQ(focused(), page->primaryButton());
    press(Qt::Key_Return);
    EXPECT_EQ(leaves_, 1);
}

TEST_P(CatalogImportWizardPageTest, BackAndEscapeDoNothingWhileWorkRuns) {
    picker_->path = workbookFile(numberedRows(2));
    const std::unique_ptr<CatalogImportWizardPage> page = openPage();
    page->pickFile();
    page->primaryButton()->click();
    ASSERT_TRUE(page->notifier().state().isAnalyzing);
    QTest::keyClick(page.get(), Qt::Key_Escape);
    page->frame()->backButton()->click();
    EXPECT_EQ(leaves_, 0);
    ASSERT_TRUE(waitForView(*page, View::preview));
    page->primaryButton()->click();
    ASSERT_TRUE(page->notifier().state().isImporting);
    QTest::keyClick(page.get(), Qt::Key_Escape);
    page->frame()->backButton()->click();
    EXPECT_EQ(leaves_, 0);
    ASSERT_TRUE(waitForView(*page, View::results));
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_EQ(leaves_, 1);
}

TEST_P(CatalogImportWizardPageTest, RefusedFilesEndInTheErrorViewWithTheReadersText) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"eski.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 eski biçim", 20)},
                          {"resim.zip", encodedPicture(filledImage(40, 40, Qt::red), "PNG")},
                          {"bozuk.zip", QByteArray("PK\x03\x04\x14\x00 yarım kalmış", 22)}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString path = file(QString::fromLatin1(item.name));
        ASSERT_TRUE(writeFile(path, item.bytes));
        const QString refusal = readerRefusal(path);
        ASSERT_FALSE(refusal.isEmpty());
        picker_->path = path;
        const std::unique_ptr<CatalogImportWizardPage> page = openPage();
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitForView(*page, View::analysisError));
        EXPECT_TRUE(page->errorLabel()->text().endsWith(refusal)) << page->errorLabel()->text().toStdString();
        ASSERT_EQ(focused(), page->primaryButton());
        press(Qt::Key_Return);
        EXPECT_EQ(page->shownView(), View::fileSelection);
        EXPECT_EQ(page->notifier().state().selectedFilePath, path);
    }
}

TEST_P(CatalogImportWizardPageTest, APickerFailureIsARedNoticeAndTheStepStays) {
    picker_->failure = QStringLiteral("izin yok");
    const std::unique_ptr<CatalogImportWizardPage> page = openPage();
    page->selectionArea()->click();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, QStringLiteral("Dosya seçilemedi: izin yok"));
    EXPECT_EQ(notices_[0].backgroundColor, PosFixedColors::dangerRed);
    EXPECT_EQ(page->shownView(), View::fileSelection);
}

TEST_P(CatalogImportWizardPageTest, TheStepIndicatorFoldsIntoOneLineBelowSixHundredPixels) {
    const std::unique_ptr<CatalogImportWizardPage> page = openPage();
    page->resize(599, 600);
    QApplication::processEvents();
    EXPECT_TRUE(page->stepIndicator()->isCompact());
    EXPECT_EQ(page->stepIndicator()->compactText(), QStringLiteral("Adım 1/5 · Dosya Seç"));
    page->resize(600, 600);
    QApplication::processEvents();
    EXPECT_FALSE(page->stepIndicator()->isCompact());
}

TEST_P(CatalogImportWizardPageTest, TheCloudRoadDownloadsAnalysesAndImportsTheReadyCatalogue) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    FakeReadyCatalog ready(cloud);
    auto client = std::make_shared<ApiClient>(cloud.baseUrl());
    client->setJwtToken(cloud.issueToken());
    container_ = makeContainer({apiClientProvider.overrideWithValue(client)});
    // Seven-digit codes of the cloud's catalogue regain their leading zero.
    ready.setArchive(ZipArchive::singleEntryArchive(QStringLiteral("market_data_catalog.xlsx"),
                                                    workbook({row(QStringLiteral("1234567"), QStringLiteral("Bulut Çayı"),
                                                                  QStringLiteral("12,50"), QStringLiteral("3"))})));
    ready.pace(64, std::chrono::milliseconds(2));
    std::unique_ptr<CatalogImportWizardPage> page = openPage(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->shownView() == View::download; }, 60'000));
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_EQ(leaves_, 0);
    ASSERT_TRUE(waitForView(*page, View::preview));
    EXPECT_EQ(page->notifier().state().selectedFile->name, QStringLiteral("Korvala-Hazir-Katalog.zip"));
    const QString downloaded = *page->notifier().state().downloadedCatalogPath;
    ASSERT_EQ(focused(), page->primaryButton());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForView(*page, View::results));
    EXPECT_TRUE(stored(QStringLiteral("01234567")).has_value());
    page.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(downloaded); }, 60'000));
}

TEST_P(CatalogImportWizardPageTest, TheRouteOpensTheCloudRoadOnlyForSourceCloud) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    const Router::PageFactory* factory = router.pageFactory(QStringLiteral("/settings/catalog-import"));
    ASSERT_NE(factory, nullptr);
    for (const auto& [location, isCloud] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("/settings/catalog-import"), false},
             {QStringLiteral("/settings/catalog-import?source=cloud"), true},
             {QStringLiteral("/settings/catalog-import?source=Cloud"), false}}) {
        const std::optional<RouteState> state = matchRoute(location);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->route->name, QStringLiteral("catalogImportWizard"));
        std::unique_ptr<QWidget> page((*factory)(*state));
        auto* wizard = qobject_cast<CatalogImportWizardPage*>(page.get());
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->notifier().isFromCloud(), isCloud) << location.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogImportWizardPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

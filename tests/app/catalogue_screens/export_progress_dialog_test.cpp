/*
 * Tests the catalogue export dialog from its status texts to its closing. The fixture opens it
 * with callbacks that record shares and notices and with a fixed clock, so file names can be
 * predicted. The share callback's answer decides the outcome: true leads to a notice and a closed
 * dialog, false to a failure that stays up until dismissed. Most tests let the event loop run
 * until a recorded notice, a phase or a vanished dialog shows that the export got there.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/documents/export_folder.h"
#include "presentation/pages/data_transfer/export_progress_dialog.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala::testing {
namespace {

using catalogue_export_progress::Phase;

TEST(ExportProgressText, EachFractionHasItsLine) {
    struct Case {
        double fraction;
        const char* text;
    };
    // The pairs sit on the borders: 0.149 still has the first text and 0.15 the second, which runs
    // until 0.85. The percentage is rounded, not cut, as 0.425 gives %43.
    const Case cases[] = {{0.05, "Katalog Excel dosyası oluşturuluyor..."}, {0.149, "Katalog Excel dosyası oluşturuluyor..."},
                          {0.15, "Görseller arşivleniyor... (%15)"},         {0.425, "Görseller arşivleniyor... (%43)"},
                          {0.85, "Arşiv sıkıştırılıyor..."},                 {0.9, "Arşiv sıkıştırılıyor..."},
                          {0.95, "Tamamlanıyor..."},                         {1.0, "Tamamlanıyor..."}};
    for (const Case& item : cases) EXPECT_EQ(catalogue_export_progress::statusText(item.fraction), QString::fromUtf8(item.text)) << item.fraction;
    // Date and time parts are padded with zeros: 31 January 2025, 14:30:05 becomes
    // 20250131_143005.
    EXPECT_EQ(ExportProgressDialog::archiveName(QDateTime(QDate(2025, 1, 31), QTime(14, 30, 5))),
              QStringLiteral("korvala_katalog_20250131_143005.zip"));
}

class ExportProgressDialogTest : public CatalogueScreensTest {
protected:
    // Opens the dialog over a visible window. The flag is what the share callback answers, and it
    // is captured by value because the callback runs after this method has returned.
    ExportProgressDialog* open(bool isShared = true) {
        ExportProgressDialog::Options options;
        options.notify = [this](AppNotice notice) { notices_.push_back(notice); };
        options.share = [this, isShared](const QString& path, const QString& subject) {
            shared_.push_back({path, subject});
            return isShared;
        };
        options.now = [] { return QDateTime(QDate(2025, 1, 31), QTime(14, 30, 5)); };
        window_.resize(800, 600);
        window_.show();
        return openCatalogueExportDialog(container(), &window_, std::move(options));
    }

    QWidget window_;
    std::vector<AppNotice> notices_;
    std::vector<std::pair<QString, QString>> shared_;
};

TEST_P(ExportProgressDialogTest, TheArchiveIsSavedRevealedAndTheDialogClosesWithAGreenNotice) {
    create(catalogueProduct(QStringLiteral("8690000000011"), QStringLiteral("Fındık Ezmesi"), 99.9, 4));
    // The dialog may be deleted once it closes, so it is held by a QPointer that turns null
    // instead of dangling.
    const QPointer<ExportProgressDialog> dialog = open();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Dışarı Aktarılıyor..."));
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Veritabanı okunuyor..."));
    // Neither Esc nor the window's close stop a running export.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    // Hidden or already deleted both count as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 30000));

    ASSERT_EQ(shared_.size(), 1u);
    EXPECT_EQ(QFileInfo(shared_[0].first).fileName(), QStringLiteral("korvala_katalog_20250131_143005.zip"));
    EXPECT_EQ(QFileInfo(shared_[0].first).absolutePath(), ExportFolder::defaultPath());
    EXPECT_EQ(shared_[0].second, QStringLiteral("Korvala OS Ürün Kataloğu Dışa Aktar"));
    QFile saved(shared_[0].first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::vector<ExportedRow> rows = sheetOf(saved.readAll());
    // One header row and one product, so index 1 is the product and its second column the name.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1].text, QStringLiteral("Fındık Ezmesi"));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, QStringLiteral("Katalog başarıyla dışarı aktarıldı."));
    EXPECT_EQ(notices_[0].backgroundColor, PosFixedColors::brandGreen);
}

TEST_P(ExportProgressDialogTest, AnEmptyCatalogueStillGivesAnArchiveAndTheNotice) {
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_.size() == 1; }, 30000));
    ASSERT_EQ(shared_.size(), 1u);
    QFile saved(shared_[0].first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // With no products the sheet holds its header row alone.
    EXPECT_EQ(sheetOf(saved.readAll()).size(), 1u);
}

TEST_P(ExportProgressDialogTest, AFailureShowsItsTextAndOnlyKapatOrEscCloses) {
    const QPointer<ExportProgressDialog> dialog = open(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().phase() == Phase::failed; }, 30000));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Dışarı Aktarma Başarısız"));
    // Just the start is compared; the text after the colon is left open.
    EXPECT_TRUE(dialog->statusLabel()->text().startsWith(QStringLiteral("Dosya paylaşılamadı: ")));
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_TRUE(notices_.empty());
    // The file written before the share failed stays.
    ASSERT_EQ(shared_.size(), 1u);
    EXPECT_TRUE(QFile::exists(shared_[0].first));
    // The same key that was ignored during a running export closes the dialog once it has failed.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 60'000));
}

TEST_P(ExportProgressDialogTest, KapatTakesEnterAfterAFailure) {
    const QPointer<ExportProgressDialog> dialog = open(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().phase() == Phase::failed; }, 30000));
    // The key goes to the dialog, not to the button, so this checks that Enter is passed on to
    // Kapat.
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 60'000));
}

TEST_P(ExportProgressDialogTest, ResultsAfterTheDialogWasHiddenAreDropped) {
    // Enough rows that the archive is still being built when the dialog goes.
    inOneTransaction([&] {
        // Each row gets its own barcode by counting up from a base too large for a 32-bit int,
        // hence the LL suffix.
        for (int i = 0; i < 3000; ++i) {
            create(catalogueProduct(QString::number(8690000100000LL + i), QStringLiteral("Fındık %1").arg(i), 9, 4));
        }
    });
    const QPointer<ExportProgressDialog> dialog = open();
    // Waits for the first progress and then makes sure the export is not done, so that hiding
    // falls in the middle of the work. If it had finished already, the checks below would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().progress > 0; }, 30000));
    ASSERT_FALSE(dialog->state().isDone);
    // hide() is used because close() is refused while an export runs.
    dialog->hide();
    // A fixed wait, since there is no event to wait for when the point is that nothing arrives.
    QTest::qWait(500);
    EXPECT_TRUE(shared_.empty());
    EXPECT_TRUE(notices_.empty());
    // The pattern covers an archive with any time stamp, so a file written late would be found as
    // well.
    EXPECT_TRUE(QDir(ExportFolder::defaultPath()).entryList({QStringLiteral("korvala_katalog_*")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ExportProgressDialogTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

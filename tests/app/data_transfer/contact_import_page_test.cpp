/*
 * Runs ContactImportPage against a customer repository and contact files written on the spot, from
 * picking a file through loading, searching and ticking to the import. show() builds the page with
 * callbacks that append to log, and pick() writes a file, stores its path in picked and clicks the
 * pick button, whose callback hands that path back. Loading and importing are coroutines that
 * finish through the event loop, so the tests wait on the model's isLoading() or isImporting(), or
 * on a line in log, before they look at the result.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <chrono>

#include "app/customers/customers_fixture.h"
#include "presentation/pages/data_transfer/contact_import_page.h"
#include "presentation/pages/data_transfer_page.h"
#include "providers/data_transfer_services.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "support/dialog_picture.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The screen over the real customer list of a legacy file; the picker answers what the test
// says, and what the screen shows and where it goes is logged.
class ContactImportPageTest : public CustomersTest {
protected:
    // The callbacks capture the fixture, so the page must not outlive it. Events are processed
    // once so that layout and visibility are settled before the caller checks them.
    std::unique_ptr<ContactImportPage> show(QSize size = {1280, 720}) {
        ContactImportPage::Options options;
        options.back = [this] { log << QStringLiteral("back"); };
        options.notify = [this](AppNotice notice) { log << QStringLiteral("notice ") + notice.text; };
        // Hands out a copy, so picked still holds the path for a later click. The coroutine has no
        // suspension point, so the answer is ready as soon as the page asks.
        options.pickFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(picked); };
        auto page = std::make_unique<ContactImportPage>(container(), std::move(options));
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return page;
    }
    // A failed ASSERT in here leaves just this helper; the calling test carries on with its next
    // line.
    void pick(ContactImportPage& page, const QString& name, const QByteArray& bytes) {
        picked = file(name);
        ASSERT_TRUE(writeFile(*picked, bytes));
        page.pickButton()->click();
        // Relies on the click having set the loading state before it returns. If loading began
        // later, this wait would end at once and the checks would meet the old state.
        ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.model().isLoading(); }, 60'000));
        QApplication::processEvents();
    }

    // No value stands for a picker closed without a choice.
    std::optional<QString> picked;
    QStringList log;
};

TEST_P(ContactImportPageTest, PickerLoadSearchTicksAndTheStrip) {
    auto page = show();
    EXPECT_EQ(page->currentView(), page->pickButton()->parentWidget()->parentWidget());
    picked.reset();
    page->pickButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(log.isEmpty()) << "nothing picked, nothing changed";

    // The header row is not counted: four lines give three contacts, with indices 0 to 2 in file
    // order.
    pick(*page, QStringLiteral("rehber.csv"), "İsim;Telefon\nİSMAİL ŞEN;0532 111 22 33\nAyşe;0533\nBurak;0534\n");
    EXPECT_EQ(log, QStringList{"notice 3 kişi dosyadan yüklendi."});
    EXPECT_EQ(page->stripLabel()->text(), QStringLiteral("rehber.csv dosyasından 3 kişi yüklendi."));
    EXPECT_TRUE(page->stripLabel()->isVisible());
    EXPECT_EQ(page->importButton()->text(), QStringLiteral("Lütfen Kişi Seçin"));
    EXPECT_FALSE(page->importButton()->isEnabled());

    // Space ticks the current contact, Ctrl+A every visible one.
    page->list()->setFocus();
    // The list needs a current index before Space can tick anything; row 1 is Ayşe, hence {1} in
    // the model.
    page->list()->setCurrentIndex(page->list()->model()->index(1, 0));
    QTest::keyClick(page->list(), Qt::Key_Space);
    EXPECT_EQ(page->model().selected(), std::vector<int>{1});
    EXPECT_EQ(page->counterLabel()->text(), QStringLiteral("1 / 3 Seçildi"));
    QTest::keyClick(page->list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page->model().selected().size(), 3u);
    EXPECT_EQ(page->selectButton()->text(), QStringLiteral("Seçilenleri Temizle"));
    EXPECT_EQ(page->importButton()->text(), QStringLiteral("Seçilenleri İçe Aktar (3)"));

    // The lower-case query with dotted i has to find "İSMAİL ŞEN", so a plain ASCII comparison
    // would not pass here.
    QTest::keyClicks(page->searchField(), QStringLiteral("ismail"));
    EXPECT_EQ(page->model().visible(), std::vector<int>{0});
    // The two numbers are counted apart: ticks survive filtering, so three ticked contacts stand
    // beside one visible contact and the first number may exceed the second.
    EXPECT_EQ(page->counterLabel()->text(), QStringLiteral("3 / 1 Seçildi"));
    page->searchField()->setText(QStringLiteral("yok"));
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_FALSE(page->list()->isVisible());

    // Closing the strip drops the loaded contacts, not merely the label.
    page->stripCloseButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(page->stripLabel()->isVisible());
    EXPECT_TRUE(page->model().contacts().empty());
    EXPECT_EQ(page->model().searchText(), QStringLiteral("yok")) << "the search stays across files";
}

TEST_P(ContactImportPageTest, BadFilesEndInTheErrorViewOrAnEmptyListNeverAHang) {
    auto page = show(QSize(1024, 600));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;  // none: loaded with this many contacts
        int loaded;
    };
    // Unreadable content and an unknown extension are errors, while an empty file or a card
    // without its END line is a successful load of 0 contacts. The last card has folded lines,
    // where a leading space continues the line before, and still counts as one contact.
    const std::vector<Case> cases{
        {"rehber.xlsx", QByteArray("bu bir çalışma kitabı değil"), "Dosya yüklenirken hata oluştu: ", 0},
        {"eski.xls", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\0'), "Dosya yüklenirken hata oluştu: ", 0},
        {"rehber.txt", QByteArray("Ad;Tel\nA;1\n"), "Dosya yüklenirken hata oluştu: Desteklenmeyen dosya formatı.", 0},
        {"bos.csv", QByteArray(), nullptr, 0},
        {"yarim.vcf", QByteArray("BEGIN:VCARD\nFN:Yarım\nTEL:1\n"), nullptr, 0},
        {"katli.vcf", QByteArray("BEGIN:VCARD\nFN:Uzun\n  Ad\nTEL:0532\n 111\nEND:VCARD\n"), nullptr, 1},
    };
    // One page takes the files one after another. click() needs the button enabled but not
    // visible, so the next file can be picked while a list is on screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        pick(*page, QString::fromLatin1(c.name), c.bytes);
        if (c.error) {
            ASSERT_TRUE(page->model().errorMessage());
            // Compared as a prefix, because what follows the colon depends on the failure; the
            // .txt case spells out its reason as well.
            EXPECT_TRUE(page->model().errorMessage()->startsWith(QString::fromUtf8(c.error)))
                << page->model().errorMessage()->toStdString();
            EXPECT_EQ(page->currentView(), page->errorLabel()->parentWidget());
            EXPECT_TRUE(log.isEmpty());
            // Retry has to clear the error, or the next case would start with this one's message.
            page->retryButton()->click();
            QApplication::processEvents();
            EXPECT_EQ(page->model().errorMessage(), std::nullopt);
        } else {
            EXPECT_EQ(log, QStringList{QStringLiteral("notice %1 kişi dosyadan yüklendi.").arg(c.loaded)});
            EXPECT_EQ(static_cast<int>(page->model().contacts().size()), c.loaded);
        }
    }
}

TEST_P(ContactImportPageTest, TheImportAddsTheTickedClosesAndShowsTheCount) {
    // The second card below carries this number as 05330000000 under another name, so the
    // duplicate is found by the phone in a normalised form and not by the name or the raw text.
    repository()->create(customer(QStringLiteral("k1"), QStringLiteral("Kayıtlı"), QStringLiteral("+90 533 000 00 00")));
    auto page = show();
    pick(*page, QStringLiteral("kisiler.vcf"),
         "BEGIN:VCARD\nVERSION:3.0\nFN:Yeni Kişi\nTEL:0532 111 22 33\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:3.0\nFN:Eski Kişi\nTEL:05330000000\nEND:VCARD\n");
    log.clear();
    // With nothing ticked this button ticks both contacts; one is then added and one skipped,
    // which makes 1 + 1 = 2 customers in the repository.
    page->selectButton()->click();
    page->importButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.contains(QStringLiteral("back")); }, 60'000)) << log.join('\n').toStdString();
    EXPECT_EQ(log, (QStringList{"notice 1 kişi rehberden başarıyla içe aktarıldı. (1 kişi zaten kayıtlı olduğu için "
                                "atlandı.)",
                                "back"}));
    EXPECT_EQ(repository()->findAll().size(), 2u);
    QApplication::processEvents();
    // The dialog may be gone or merely hidden by now, so both are accepted.
    EXPECT_TRUE(!page->progressDialog() || !page->progressDialog()->isVisible());
}

TEST_P(ContactImportPageTest, EveryStateAtTheCounterSizes) {
    // Declared ahead of the windows that get its address, so it outlives them.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    QByteArray book = "Ad Soyad;Telefon;E-posta\n";
    // The last digit comes from the text's length so far: the header has 25 bytes, so the first
    // number ends in 35. The sixth row has a phone but an empty name.
    for (const char* name : {"İSMAİL ŞAHİN", "Çağla Öztürk", "Gülşen Işık", "Ümit Ağaoğlu", "Şükrü Çelik", ""})
        book += QByteArray(name) + ";0532 111 22 3" + QByteArray::number(book.size() % 10) + ";\n";
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container().read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            MyApp root(container(), nullptr, &notices);
            ContactImportPage::Options options;
            options.notify = [](AppNotice) {};
            options.back = [] {};
            options.pickFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(picked); };
            // Each add takes a while, so that the import's progress stands still for its picture.
            options.sink = [this] {
                ContactImportSink slow = makeContactImportSink(container());
                // Replacing the add also keeps these contacts out of the repository, so they do
                // not turn into duplicates in the next theme or size.
                slow.addCustomer = [](CustomerEntity) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(50)); };
                return slow;
            };
            auto* page = new ContactImportPage(container(), std::move(options));
            root.setContent(page);
            root.resize(size);
            root.show();
            QApplication::processEvents();
            const QString folder = buildPath(QStringLiteral("screens"));
            QDir().mkpath(folder);
            // Takes everything by reference, so it must not be called after this pass of the loop.
            // The state goes into the file name and into the failure text.
            const auto save = [&](const QString& state) {
                QApplication::processEvents();
                EXPECT_EQ(clippedLabels(root), QStringList{}) << state.toStdString();
                EXPECT_TRUE(root.grab().save(QDir(folder).filePath(QStringLiteral("contacts-%1-%2.png").arg(state, tag))));
            };
            save(QStringLiteral("picker"));
            picked = file(QStringLiteral("musteri_rehberi.csv"));
            ASSERT_TRUE(writeFile(*picked, book));
            {
                // Grabbed before the worker's answer can come back through the event loop.
                QCoro::Task<> loading = page->loadFile(*picked);
                // The call runs loadFile() up to its first suspension, so the flag must be set
                // already, without a turn of the event loop.
                ASSERT_TRUE(page->model().isLoading());
                EXPECT_TRUE(root.grab().save(QDir(folder).filePath(QStringLiteral("contacts-loading-%1.png").arg(tag))));
                ASSERT_TRUE(QTest::qWaitFor([&page] { return !page->model().isLoading(); }, 60'000));
            }
            // Two ticks mean two slowed adds in the import further down.
            page->toggleRow(0);
            page->toggleRow(2);
            save(QStringLiteral("list"));
            {
                QCoro::Task<> importing = page->importSelected();
                ASSERT_TRUE(page->progressDialog());
                EXPECT_TRUE(saveOverWindow(root, *page->progressDialog(), QStringLiteral("contacts-importing-") + tag));
                ASSERT_TRUE(QTest::qWaitFor([&page] { return !page->model().isImporting(); }, 60'000));
                QApplication::processEvents();
            }
            page->searchField()->setText(QStringLiteral("bulunmayan"));
            save(QStringLiteral("empty"));
            page->searchField()->clear();
            // pick() works on this page too, because its pickFile answers from the same picked
            // field.
            pick(*page, QStringLiteral("rehber.txt"), "x");
            save(QStringLiteral("error"));
            page->retryButton()->click();
        }
    }
}

// The suite is parameterised by backend but runs with the legacy one alone; listBackendName
// supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Backends, ContactImportPageTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing

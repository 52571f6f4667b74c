/*
 * Checks the state behind the contact import screen, from loading a file through searching and
 * ticking to writing the ticked contacts as customers. The first three tests use the model alone;
 * the fixture's tests run the import against the customer repository, once per storage back end.
 * What is visible and what is selected are both lists of positions in the loaded contacts, so a
 * search changes the view without touching the ticks. The import works through the selection with
 * a sink and returns its counts, a notice and whether the screen closes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/customers/customers_fixture.h"
#include "presentation/controllers/contact_import_model.h"
#include "providers/data_transfer_services.h"

namespace korvala {
namespace {

using testing::runTask;

ContactRecord contact(const char* name, const char* phone, const char* email = "") {
    return {QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(email)};
}

// A new model counts as loading until loadContacts() has run. After that beginLoad() and
// finishLoad() are called in the order a real file load has, so the tests start from the state the
// screen would be in.
ContactImportModel loaded(std::vector<ContactRecord> records) {
    ContactImportModel model;
    model.loadContacts();
    model.beginLoad();
    model.finishLoad({QStringLiteral("rehber.csv"), std::move(records)});
    return model;
}

TEST(ContactImportScreenState, LoadsShowTheirCountAndFailuresTheirText) {
    ContactImportModel model;
    EXPECT_TRUE(model.isLoading());
    model.loadContacts();
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.stripText().isEmpty());
    EXPECT_EQ(model.importButtonText(), QStringLiteral("Lütfen Kişi Seçin"));
    EXPECT_FALSE(model.canImport());

    model.beginLoad();
    // A file without contacts is a successful load: it gives a notice and a strip text with the
    // count 0, not an error message.
    const AppNotice none = model.finishLoad({QStringLiteral("boş.xlsx"), {}});
    EXPECT_EQ(none.text, QStringLiteral("0 kişi dosyadan yüklendi."));
    EXPECT_EQ(model.stripText(), QStringLiteral("boş.xlsx dosyasından 0 kişi yüklendi."));

    model.beginLoad();
    model.failLoad(QStringLiteral("Desteklenmeyen dosya formatı."));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Dosya yüklenirken hata oluştu: Desteklenmeyen dosya formatı."));
    // Closing the file also takes away the error of a failed load, so the model ends with no
    // message, no file name and no contacts.
    model.closeFile();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.fileName(), std::nullopt);
    EXPECT_TRUE(model.contacts().empty());
}

TEST(ContactImportScreenState, SearchFoldsTurkishLettersAndPhonesMatchAsTyped) {
    ContactImportModel model = loaded({contact("İSMAİL ŞAHİN", "0532 1"), contact("Işıl", "0533"),
                                       contact("Çağrı", "+90 544"), contact("ismail", "0545")});
    struct Case {
        const char* query;
        std::vector<int> visible;
    };
    // Names and query are folded alike, so "sahin" finds "ŞAHİN" and "ISIL" finds "Işıl", and
    // spaces around the query don't count. Phones are searched for the typed characters anywhere
    // in them: "54" is in "+90 544" and in "0545", which gives positions 2 and 3. An empty query
    // shows everybody.
    const std::vector<Case> cases{
        {"", {0, 1, 2, 3}}, {"ismail", {0, 3}}, {"  İsmail ", {0, 3}}, {"sahin", {0}}, {"ISIL", {1}},
        {"çağ", {2}},       {"cag", {2}},        {"+90", {2}},          {"54", {2, 3}}, {"zzz", {}},
    };
    for (const Case& c : cases) {
        model.setSearchText(QString::fromUtf8(c.query));
        EXPECT_EQ(model.visible(), c.visible) << c.query;
    }
}

TEST(ContactImportScreenState, TheSelectButtonComparesOnlyTheTwoCounts) {
    ContactImportModel model = loaded({contact("Veli", "1"), contact("Can", "2"), contact("Su", "3"),
                                       contact("Ali Can", "4"), contact("Ali Veli", "5"), contact("Ali Su", "6")});
    model.toggle(1);
    model.toggle(0);
    model.toggle(2);
    EXPECT_EQ(model.selected(), (std::vector<int>{1, 0, 2})) << "in tick order";
    // Unticking takes the position out and ticking again puts it at the end, so the order here
    // goes from 1, 0, 2 to 1, 2 and then to 1, 2, 0.
    model.toggle(0);
    EXPECT_EQ(model.selected(), (std::vector<int>{1, 2}));
    model.toggle(0);
    EXPECT_EQ(model.importButtonText(), QStringLiteral("Seçilenleri İçe Aktar (3)"));

    // Three ticked, three others shown: the counts match, so the button clears them all.
    model.setSearchText(QStringLiteral(" ali "));
    // The ticked contacts are 0, 1 and 2 and the shown ones 3, 4 and 5: equal in number with none
    // in common. The lines below mean nothing without that, hence the ASSERT.
    ASSERT_EQ(model.visible(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(model.counterText(), QStringLiteral("3 / 3 Seçildi"));
    EXPECT_EQ(model.selectButtonText(), QStringLiteral("Seçilenleri Temizle"));
    model.pressSelectButton();
    EXPECT_TRUE(model.selected().empty()) << "the whole selection goes, not only the visible part";
    EXPECT_EQ(model.selectButtonText(), QStringLiteral("Tümünü Seç"));
    // With 0 ticked and 3 shown the counts differ, so the press replaces the selection by the
    // visible positions.
    model.pressSelectButton();
    EXPECT_EQ(model.selected(), (std::vector<int>{3, 4, 5}));

    model.setSearchText(QStringLiteral("yok"));
    EXPECT_EQ(model.selectButtonText(), QStringLiteral("Tümünü Seç")) << "nothing visible";
    // Three are still ticked and none is shown, so the counts differ and the press again puts the
    // visible positions in place of the selection, which leaves it empty.
    model.pressSelectButton();
    EXPECT_TRUE(model.selected().empty()) << "replaced by the visible ones: none";
    // Upper case follows Turkish rules, where "i" becomes the dotted "İ" and not "I".
    EXPECT_EQ(ContactImportModel::initialOf(QStringLiteral("ismail")), QStringLiteral("İ"));
    EXPECT_EQ(ContactImportModel::initialOf(QString()), QString()) << "no letter: the page draws its people picture";
}

class ContactImportTest : public testing::CustomersTest {
protected:
    std::vector<CustomerEntity> stored() { return repository()->findAll(); }

    // The application's own sink with just the id source replaced, so the tests can look a
    // customer up as "c-1". The lambda holds the fixture's pointer, so the sink must not outlive
    // the test. GoogleTest builds a new fixture for each test, which starts the numbers again at
    // 1.
    ContactImportSink sink() {
        ContactImportSink made = makeContactImportSink(container());
        made.newId = [this] { return QStringLiteral("c-%1").arg(++serial_); };
        return made;
    }

    ContactImportOutcome importAll(ContactImportModel& model) {
        model.setSearchText({});
        // The search is cleared first so that all contacts are visible. The button is pressed only
        // when the counts differ, because with equal counts the press would clear the selection
        // instead of filling it.
        if (model.selected().size() != model.visible().size()) model.pressSelectButton();
        ContactImportOutcome outcome = runTask(model.importSelected(sink()));
        // Lets queued work run, and then work which that may have queued, before a test counts the
        // sync requests.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return outcome;
    }

    int serial_ = 0;
};

// A contact is known if its ten-digit key or, where it has no digits, its exact text is already
// there. "05321234567" and "+90 532 123 45 67" share the key 5321234567. Contacts added during the
// run count as well, so "Aynı Numara" is skipped because of "Yeni Ayşe" just before it. That
// leaves two imported and three skipped.
TEST_P(ContactImportTest, KnownPhonesAreSkippedByKeyOrExactTextAndTheListsAreRebuiltOnce) {
    repository()->create(customer(QStringLiteral("k1"), QStringLiteral("Kayıtlı"), QStringLiteral("+90 532 123 45 67")));
    repository()->create(customer(QStringLiteral("k2"), QStringLiteral("Harfli"), QStringLiteral("dahili")));
    ContactImportModel model = loaded({contact("Örnek", "05321234567"),       // same last ten digits
                                       contact("Dahili Hat", "dahili"),        // no digits, same text
                                       contact("Yeni Ayşe", "0544 000 00 00", "ayse@x.io"),
                                       contact("Aynı Numara", "+905440000000"),  // the key just imported
                                       contact("İsimsiz", "0555")});
    // Taken after the two customers were stored, so the difference covers the import alone.
    const int requestsBefore = syncRequests();
    const ContactImportOutcome outcome = importAll(model);
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(outcome.skipped, 3);
    EXPECT_TRUE(outcome.closesScreen());
    EXPECT_EQ(outcome.notice.text,
              QStringLiteral("2 kişi rehberden başarıyla içe aktarıldı. (3 kişi zaten kayıtlı olduğu için atlandı.)"));
    EXPECT_EQ(outcome.notice.backgroundColor, ContactImportModel::kGreen);
    std::optional<CustomerEntity> ayse;
    for (const CustomerEntity& entity : stored()) {
        // "Yeni Ayşe" is third in the file but gets the first id, since the two skipped contacts
        // before it ask for none.
        if (entity.id == QStringLiteral("c-1")) ayse = entity;
    }
    ASSERT_TRUE(ayse);
    EXPECT_EQ(ayse->name, QStringLiteral("Yeni Ayşe"));
    EXPECT_EQ(ayse->phone, QStringLiteral("0544 000 00 00")) << "as the file had it";
    EXPECT_EQ(ayse->email, QStringLiteral("ayse@x.io"));
    EXPECT_EQ(ayse->balance, 0.0);
    EXPECT_EQ(stored().size(), 4u);
    EXPECT_EQ(syncRequests() - requestsBefore, 1) << "one rebuild of the lists, not one per contact";
    EXPECT_EQ(auditRows().filter(QStringLiteral("customer_created")).size(), 2);
}

// Nothing was added, yet this is no failure: the screen still closes, with its own text and
// colour.
TEST_P(ContactImportTest, AllKnownGivesTheAmberNotice) {
    repository()->create(customer(QStringLiteral("k1"), QStringLiteral("Kayıtlı"), QStringLiteral("0532 000 00 00")));
    ContactImportModel model = loaded({contact("Aynı", "+90 532 000 00 00")});
    const int requestsBefore = syncRequests();
    const ContactImportOutcome outcome = importAll(model);
    EXPECT_EQ(outcome.notice.text, QStringLiteral("Seçilen kişilerin tamamı zaten sistemde kayıtlı."));
    EXPECT_EQ(outcome.notice.backgroundColor, ContactImportModel::kAmber);
    EXPECT_TRUE(outcome.closesScreen());
    EXPECT_EQ(syncRequests(), requestsBefore) << "nothing written, nothing rebuilt";
}

TEST_P(ContactImportTest, ARefusedContactStopsTheImportAndKeepsThoseAddedBefore) {
    // A phone that ends in a stored one without sharing its key: the customer list refuses it.
    repository()->create(customer(QStringLiteral("k1"), QStringLiteral("Mehmet"), QStringLiteral("532 12 34")));
    // "+90 532 12 34" has nine digits and the stored number seven, so both keys are kept whole,
    // 905321234 and 5321234, and differ. The skip check lets the contact through and the refusal
    // comes while it is being stored. "Sonra" follows it in the list and is never tried.
    ContactImportModel model =
        loaded({contact("Önce", "0501 111 22 33"), contact("Başka", "+90 532 12 34"), contact("Sonra", "0502 111 22 33")});
    const int requestsBefore = syncRequests();
    const ContactImportOutcome outcome = importAll(model);
    ASSERT_TRUE(outcome.failure);
    // The screen stays open after a failure, and the count of imported contacts still includes the
    // one stored before it.
    EXPECT_FALSE(outcome.closesScreen());
    EXPECT_EQ(outcome.imported, 1);
    EXPECT_EQ(outcome.notice.backgroundColor, ContactImportModel::kRed);
    EXPECT_TRUE(outcome.notice.text.startsWith(QStringLiteral("1 kişi eklendi, ardından içe aktarma durdu: ")))
        << outcome.notice.text.toStdString();
    EXPECT_TRUE(outcome.notice.text.contains(QStringLiteral("Mehmet"))) << outcome.notice.text.toStdString();
    QStringList names;
    for (const CustomerEntity& entity : stored()) names << entity.name;
    // Sorted because the order in which the repository returns customers is not what this test is
    // about. "Ö" comes after "M" by character code.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Mehmet"), QStringLiteral("Önce")}));
    EXPECT_EQ(syncRequests() - requestsBefore, 1) << "the added one still reaches the lists";
    // The importing state has to end on the failure path too, or the model would stay busy after
    // the refusal.
    EXPECT_FALSE(model.isImporting());
}

// Runs each of the fixture's tests once on the legacy back end and once on the core one, so both
// must give the same counts, texts and sync requests.
INSTANTIATE_TEST_SUITE_P(Backends, ContactImportTest,
                         ::testing::Values(testing::ListBackend::legacy, testing::ListBackend::core),
                         testing::listBackendName);

}  // namespace
}  // namespace korvala

/*
 * Runs the customer form page against a repository and follows a save from the typed text through
 * the duplicate questions to the stored row, the notice and the way out. Each test opens a page,
 * drives it by key or click, and lets the event loop run before it looks at the result, because
 * saving goes on after the click returns. Notices and leaving are only recorded, so the page stays
 * alive and can be inspected after a save.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "customers_fixture.h"
#include "platform/uuid.h"
#include "presentation/pages/customer_form_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/country_code_picker.h"
#include "presentation/widgets/pos_form_guard.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// Gives new-1, new-2 and so on, so a test knows the id of a new customer in advance. Each opened
// page gets its own source and starts again at new-1.
class CountingUuids final : public UuidSource {
public:
    QString next() override { return QStringLiteral("new-%1").arg(++count_); }

private:
    int count_ = 0;
};

// The form page shown offscreen over a real file; notices and the way out are recorded.
class CustomerFormPageTest : public CustomersTest {
protected:
    // The callbacks write into the fixture, so a page must not outlive it; the tests hold their
    // pages as locals. The window is made active because the focus checks need it.
    std::unique_ptr<CustomerFormPage> open(bool isEdit, std::optional<CustomerEntity> customer) {
        CustomerFormPage::Options options;
        options.uuids = std::make_shared<CountingUuids>();
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        options.leave = [this] { ++leaves_; };
        auto page = std::make_unique<CustomerFormPage>(container(), isEdit, std::move(customer), std::move(options));
        page->resize(1024, 600);
        page->show();
        QApplication::setActiveWindow(page.get());
        QCoreApplication::processEvents();
        return page;
    }
    static void type(QWidget* field, const QString& text) {
        field->setFocus();
        typeText(field, text);
    }
    // The open message box of that name, waiting for the save to reach it.
    static QMessageBox* box(const QString& name) {
        // The box appears only once the duplicate lookup is done, so events are run between the
        // looks. After 200 rounds it gives up with null, which the callers assert on before using
        // the box.
        for (int round = 0; round < 200; ++round) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* found = qobject_cast<QMessageBox*>(widget);
                if (found && found->objectName() == name && found->isVisible()) return found;
            }
            QCoreApplication::processEvents();
        }
        return nullptr;
    }
    // Picks the button by its visible label, so a changed wording fails the test as well. It
    // returns right after the click, as the box may be closing and its buttons are not needed any
    // more.
    static void press(QMessageBox* shown, const QString& label) {
        for (QAbstractButton* button : shown->buttons()) {
            if (button->text() == label) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    // Waits until the page is no longer busy, but for at most 200 rounds so that a stuck save
    // cannot hang the test, and then runs what is still queued.
    void settle(CustomerFormPage& page) {
        for (int round = 0; round < 200 && page.isBusy(); ++round) QCoreApplication::processEvents();
        flushQueued();
    }

    // Shared by the pages of one test, so a test that opens several resets what it wants to count
    // anew.
    QStringList notices_;
    int leaves_ = 0;
};

TEST_P(CustomerFormPageTest, EnterWalksTheFieldsAndNeverSaves) {
    const auto page = open(false, std::nullopt);
    const std::array<QWidget*, 5> chain = page->focusChain();
    // With a name the form is valid, so an Enter that saved by mistake would leave a row and be
    // noticed by the empty repository check below.
    type(chain[0], QStringLiteral("yeni"));
    std::vector<QWidget*> visited;
    for (QWidget* field : chain) {
        // The focus is set again for each field, so one wrong step shows up as a single wrong
        // entry and does not shift the rest of the walk.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{chain[1], chain[2], chain[3], chain[4], page->saveButton()}));
    // The address takes several lines, where Enter would normally break the line; here it has to
    // move the focus on instead.
    EXPECT_TRUE(page->addressField()->toPlainText().isEmpty());  // no line break typed
    settle(*page);
    EXPECT_TRUE(repository()->findAll().empty());

    // Keyboard only: Enter on the save button saves.
    QTest::keyClick(page->saveButton(), Qt::Key_Return);
    settle(*page);
    EXPECT_EQ(names(repository()->findAll()), std::vector<QString>{"YENİ"});
    EXPECT_EQ(notices_, QStringList{"YENİ eklendi."});
    EXPECT_EQ(leaves_, 1);
}

TEST_P(CustomerFormPageTest, EscOnADirtyFormAsksAndOnACleanOneLeaves) {
    const auto clean = open(false, std::nullopt);
    QTest::keyClick(clean->field(CustomerFormField::name), Qt::Key_Escape);
    // No question means the guard saw nothing to lose, and the page left at once.
    EXPECT_EQ(clean->guard()->question(), nullptr);
    EXPECT_EQ(leaves_, 1);

    leaves_ = 0;
    const auto dirty = open(true, customer(QStringLiteral("c1"), QStringLiteral("VELİ")));
    dirty->countryButton()->setSelected(phoneCountries()[1]);
    type(dirty->field(CustomerFormField::taxOffice), QStringLiteral("Ordu"));
    QTest::keyClick(dirty->field(CustomerFormField::taxOffice), Qt::Key_Escape);
    ASSERT_NE(dirty->guard()->question(), nullptr);
    EXPECT_EQ(leaves_, 0);
    dirty->guard()->question()->reject();  // "Kal"
    QCoreApplication::processEvents();
    EXPECT_EQ(leaves_, 0);
    // The close button takes the same way as Esc and asks again, since the earlier answer kept the
    // changes on the form.
    dirty->closeButton()->click();
    ASSERT_NE(dirty->guard()->question(), nullptr);
    dirty->guard()->question()->accept();  // "Çık"
    QCoreApplication::processEvents();
    EXPECT_EQ(leaves_, 1);
}

TEST_P(CustomerFormPageTest, TheDuplicateQuestionsDecideWhatIsWritten) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("AYŞE KAYA"), QStringLiteral("+905321112233")));
    struct Case {
        const char* what;
        QString name;
        QString box;
        QString button;
        bool isStored;
    };
    // "ayşe kaya" in capitals and the phone in its stored form both match c1, which only allows
    // going back. "mehmet" shares just the phone, so the user may decide. The case that stores
    // comes last, because from then on new-1 exists and would spoil the check of a case after it.
    for (const Case& c : {Case{"exact match", "ayşe kaya", "customerExactMatchBox", "Anladım", false},
                          Case{"phone, Vazgeç", "mehmet", "customerPhoneConflictBox", "Vazgeç", false},
                          Case{"phone, Yine de Kaydet", "mehmet", "customerPhoneConflictBox", "Yine de Kaydet", true}}) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        leaves_ = 0;
        const auto page = open(false, std::nullopt);
        type(page->field(CustomerFormField::name), c.name);
        type(page->field(CustomerFormField::phone), QStringLiteral("0532 111 22 33"));
        page->saveButton()->click();
        QMessageBox* shown = box(c.box);
        ASSERT_NE(shown, nullptr);
        // Names go into the text of the box, and with automatic format Qt could read tags in them
        // as markup.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        press(shown, c.button);
        settle(*page);
        const bool stored = repository()->exists(QStringLiteral("new-1"));
        EXPECT_EQ(stored, c.isStored);
        EXPECT_EQ(leaves_, c.isStored ? 1 : 0);
        EXPECT_EQ(notices_, c.isStored ? QStringList{"MEHMET eklendi."} : QStringList{});
        // The field still shows the name as typed; the capitals are made for the record and not
        // written back.
        EXPECT_EQ(page->field(CustomerFormField::name)->text(), c.name);  // the input survives
    }
}

TEST_P(CustomerFormPageTest, AnEditToAnotherCustomersPhoneIsSavedAfterYineDeKaydet) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("AYŞE KAYA"), QStringLiteral("+905321112233")));
    // Written straight to the repository, so the name keeps its small letters and tags until the
    // form saves it.
    repository()->create(customer(QStringLiteral("c2"), QStringLiteral("Ali \"Baba\" <b>😀</b>"), QStringLiteral("+905339998877")));
    const auto page = open(true, repository()->findById(QStringLiteral("c2")));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Müşteri Düzenle"));
    EXPECT_EQ(page->field(CustomerFormField::name)->text(), QStringLiteral("Ali \"Baba\" <b>😀</b>"));
    // Emptied first, so the typed digits stand alone and do not mix with the old number.
    page->field(CustomerFormField::phone)->clear();
    type(page->field(CustomerFormField::phone), QStringLiteral("5321112233"));
    page->saveButton()->click();
    QMessageBox* shown = box(QStringLiteral("customerPhoneConflictBox"));
    ASSERT_NE(shown, nullptr);
    // The question already quotes the name in the form it will be stored in, tags and quotes
    // included.
    EXPECT_TRUE(shown->text().contains(QStringLiteral("Yine de \"ALİ \"BABA\" <B>😀</B>\" adıyla"))) << shown->text().toStdString();
    press(shown, QStringLiteral("Yine de Kaydet"));
    settle(*page);
    // The edit updates c2 under its own id, although the phone now equals that of c1.
    const CustomerEntity stored = repository()->findById(QStringLiteral("c2")).value();
    EXPECT_EQ(stored.phone, QStringLiteral("+905321112233"));
    EXPECT_EQ(stored.name, QStringLiteral("ALİ \"BABA\" <B>😀</B>"));
    EXPECT_EQ(notices_, QStringList{"ALİ \"BABA\" <B>😀</B> güncellendi."});
}

TEST_P(CustomerFormPageTest, AnEditWithoutItsRecordFailsWithTheRedNotice) {
    const auto page = open(true, std::nullopt);
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Müşteri Düzenle"));
    type(page->field(CustomerFormField::name), QStringLiteral("kayıp"));
    page->saveButton()->click();
    settle(*page);
    // The record has an empty id, which matches no customer, so the update fails; the page stays
    // open and no new row is created in its place.
    EXPECT_EQ(notices_, QStringList{"Müşteri kaydedilemedi. Lütfen bilgileri kontrol edip tekrar deneyin."});
    EXPECT_EQ(leaves_, 0);
    EXPECT_TRUE(repository()->findAll().empty());

    // Validators show under their fields on save.
    page->field(CustomerFormField::name)->clear();
    type(page->field(CustomerFormField::taxNumber), QStringLiteral("12345"));
    page->saveButton()->click();
    settle(*page);
    EXPECT_EQ(page->errorLabel(CustomerFormField::name)->text(), QStringLiteral("Ad zorunludur"));
    EXPECT_EQ(page->errorLabel(CustomerFormField::taxNumber)->text(),
              QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır"));
}

TEST_P(CustomerFormPageTest, AboveEightHundredTheFormIsACardOverTheBackdrop) {
    const auto page = open(false, std::nullopt);
    // The limit is exclusive: 801 shows the card and 800 does not. The order goes from card to
    // full page and back, so a resize has to switch in both directions.
    for (const auto& [width, isCard] : std::vector<std::pair<int, bool>>{{801, true}, {800, false}, {1280, true}}) {
        SCOPED_TRACE(width);
        page->resize(width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->frame()->isCardShown(), isCard);
        const QRect card = page->frame()->card()->geometry();
        // The card never exceeds 620 by 760, even in a window 1280 wide; without the card only the
        // window's own size is the bound.
        EXPECT_LE(card.width(), isCard ? 620 : width);
        EXPECT_LE(card.height(), isCard ? 760 : 900);
    }
}

// The page is tested over both list backends, which have to give the same rows and notices.
INSTANTIATE_TEST_SUITE_P(Backends, CustomerFormPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing

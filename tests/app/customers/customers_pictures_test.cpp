/*
 * Draws the customer screens into picture files and fails when a picture cannot be saved, a label
 * of the list page is clipped or an expected dialog does not open. SetUp fixes the installment
 * data through provider overrides, builds the application root for its style and then seeds
 * customers, so the pages read real rows. The single test walks each theme and size, brings every
 * screen into the wanted state by using its fields and buttons, and saves it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "customers_fixture.h"
#include "platform/uuid.h"
#include "presentation/pages/customer_form_page.h"
#include "presentation/pages/customers_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/installment_providers.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// Gives pic-1, pic-2 and so on, so ids repeat from run to run. The two forms of a round share one
// source through the options and so do not draw the same id.
class PictureUuids final : public UuidSource {
public:
    QString next() override { return QStringLiteral("pic-%1").arg(++count_); }

private:
    int count_ = 0;
};

// The customers tab, the form with its dialogs and the due sheet under the application's own
// style, light and dark, at the counter's two sizes; pictures under <build>/screens/customers.
class CustomersPictures : public CustomersTest {
protected:
    // The order matters: the base creates what signedIn() and makeContainer() use, the root needs
    // the final container and the notice host, and seed() writes through that same container.
    void SetUp() override {
        CustomersTest::SetUp();
        CustomerInstallmentEntity late;
        late.customerId = QStringLiteral("c0");
        late.installmentNo = 3;
        late.dueDate = QStringLiteral("2020-03-01");
        late.amount = 1250.0;
        CustomerInstallmentEntity orphan = late;
        // The second row has no customer and a due date that is not a date, so the sheet is also
        // drawn with incomplete data.
        orphan.customerId.clear();
        orphan.installmentNo = 1;
        orphan.dueDate = QStringLiteral("ay sonu");
        std::vector<ProviderOverride> overrides = signedIn();
        overrides.push_back(dueInstallmentsSummaryProvider.overrideWithValue(
            std::make_shared<std::map<QString, std::int64_t>>(std::map<QString, std::int64_t>{{"overdue", 2}, {"today", 1}})));
        overrides.push_back(upcomingInstallmentsProvider.overrideWithValue(
            std::make_shared<std::vector<CustomerInstallmentEntity>>(std::vector{late, orphan})));
        container_ = makeContainer(std::move(overrides));
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        seed();
    }
    // The root holds a plain pointer to the notice host and uses the container, so it goes first,
    // then the host, then what the base owns.
    void TearDown() override {
        root_.reset();
        notices_.reset();
        CustomersTest::TearDown();
    }

    void seed() {
        const QStringList names{
            "Şükrü Çağlayan Gümüşoğlu İnşaat Taahhüt ve Ticaret Limited Şirketi", "Ayşe Öztürk", "İsmail Işıklı",
            "Gülşen Ünlü", "Ömer Faruk Çelik", "Zeynep Ilgaz", "Hüseyin Ağaoğlu Fındık Tarım Ürünleri Sanayi",
            "Çiğdem Şahin", "Mustafa Özgür Ertuğrul", "Ece Doğan"};
        const auto repository = this->repository();
        // The index decides each customer's data. Phones count up from +905321112230, so c1 has
        // +905321112231, the number typed into the form later. c1, c4 and c7 start with a balance
        // of 2500.75; c1, c5 and c9 get an address.
        for (int i = 0; i < names.size(); ++i) {
            CustomerEntity entity = customer(QStringLiteral("c%1").arg(i), names[i],
                                             QStringLiteral("+9053%1").arg(21112230 + i), i % 3 == 0 ? 0.0 : i % 3 == 1 ? 2500.75 : 0.0);
            if (i % 4 == 1) entity.address = QStringLiteral("Cumhuriyet Mahallesi, Atatürk Caddesi No: 12/4, Fatsa / Ordu");
            repository->create(entity);
        }
        // The debt is in cents: c0 gets 1234567, which is 12345.67. These three customers started
        // at a balance of 0.
        for (int i : {0, 3, 6}) {
            runTask(page().recordManualDebt(QStringLiteral("c%1").arg(i), QStringLiteral("açılış"), MoneyCents(1234567 + i)));
        }
        // c6 now has both a debt and an escrow lot, and c4 has a lot beside its opening balance,
        // so the pictures include both combinations.
        escrowLot(QStringLiteral("l1"), QStringLiteral("c6"), 1234.5);
        escrowLot(QStringLiteral("l2"), QStringLiteral("c4"), 80.0);
        flushQueued();
    }
    // The events are run so that the new theme has been applied before the next widgets are built.
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
    }
    // For example "page", dark, 1024 by 600 gives customers/page_dark_1024x600; save() adds the
    // folder in front and the .png at the end.
    static QString pictureName(const QString& what, bool isDark, QSize size) {
        return QStringLiteral("customers/%1_%2_%3x%4").arg(what, isDark ? "dark" : "light").arg(size.width()).arg(size.height());
    }
    static bool save(QWidget& widget, const QString& name) {
        const QString path = buildPath(QStringLiteral("screens/") + name + QStringLiteral(".png"));
        QDir().mkpath(QFileInfo(path).path());
        return widget.grab().save(path);
    }
    static void show(QWidget& widget, QSize size) {
        widget.resize(size);
        widget.show();
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    // The form opens its boxes itself and hands out no pointer, so the box is looked up by object
    // name among the top-level widgets. The visibility test skips a closed box of an earlier round
    // that still exists. After 200 passes the result is null, so callers must check it.
    static QMessageBox* openBox(const QString& name) {
        for (int round = 0; round < 200; ++round) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->objectName() == name && box->isVisible()) return box;
            }
            QCoreApplication::processEvents();
        }
        return nullptr;
    }

    // Declared before root_, so that it is also destroyed after it.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(CustomersPictures, PageFormDialogsAndDueSheet) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            SCOPED_TRACE(pictureName(QString(), isDark, size).toStdString());
            CustomersPage::Options pageOptions;
            pageOptions.push = [](const QString&) {};
            CustomersPage list(container(), pageOptions);
            show(list, size);
            EXPECT_TRUE(clippedLabels(list).isEmpty()) << clippedLabels(list).join(", ").toStdString();
            ASSERT_TRUE(save(list, pictureName("page", isDark, size)));
            list.showDueInstallmentsSheet();
            for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
            ASSERT_NE(list.dueSheet(), nullptr);
            ASSERT_TRUE(saveOverWindow(list, *list.dueSheet(), pictureName("due_sheet", isDark, size)));
            // Closes the modal sheet before the forms of the same round are shown.
            list.dueSheet()->reject();

            CustomerFormPage::Options options;
            options.uuids = std::make_shared<PictureUuids>();
            options.notify = [](AppNotice) {};
            options.leave = [] {};
            CustomerFormPage fresh(container(), false, std::nullopt, options);
            show(fresh, size);
            ASSERT_TRUE(save(fresh, pictureName("form_new", isDark, size)));

            CustomerFormPage editing(container(), true, repository()->findById(QStringLiteral("c0")), options);
            show(editing, size);
            // An incomplete tax number, so that saving leaves the form open with its messages,
            // which the picture is meant to show.
            editing.field(CustomerFormField::taxNumber)->setText(QStringLiteral("12345"));
            editing.saveButton()->click();
            for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
            ASSERT_TRUE(save(editing, pictureName("form_edit_messages", isDark, size)));

            // The name and phone of another customer, then that customer's phone alone.
            editing.field(CustomerFormField::taxNumber)->clear();
            // c0 now carries the name and phone seeded for c1; the phone is typed without its +90.
            // Both match, which leads to the exact-match box.
            editing.field(CustomerFormField::name)->setText(QStringLiteral("Ayşe Öztürk"));
            editing.field(CustomerFormField::phone)->setText(QStringLiteral("5321112231"));
            editing.saveButton()->click();
            QMessageBox* exact = openBox(QStringLiteral("customerExactMatchBox"));
            ASSERT_NE(exact, nullptr);
            ASSERT_TRUE(saveOverWindow(editing, *exact, pictureName("dialog_exact", isDark, size)));
            // Answers with the first button; the form has to stay usable, because the next step
            // goes on editing it.
            exact->buttons().front()->click();
            for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
            // With another name only the phone still matches c1, so the other box appears. The
            // quotes and the emoji also test how the box draws such a name.
            editing.field(CustomerFormField::name)->setText(QStringLiteral("Şükrü \"Usta\" Çağlayan 🌰"));
            editing.saveButton()->click();
            QMessageBox* conflict = openBox(QStringLiteral("customerPhoneConflictBox"));
            ASSERT_NE(conflict, nullptr);
            ASSERT_TRUE(saveOverWindow(editing, *conflict, pictureName("dialog_phone", isDark, size)));
            conflict->reject();
            // Lets the form finish handling the answer before the round's widgets go out of scope.
            for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
        }
    }
}

// One backend is enough for the pictures, and a second would write over the same file names.
INSTANTIATE_TEST_SUITE_P(Backends, CustomersPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing

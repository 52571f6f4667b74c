#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "app/product_form/product_form_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "presentation/pages/product_form_page.h"
#include "presentation/pages/product_form_sections.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/product_image.h"
#include "support/holding_fetch_gate.h"
#include "support/typed_text.h"

namespace korvala::testing {

// The next picks, as a user answers the file dialog: a path, nothing, or a failure.
class ScriptedImagePicker final : public ProductImagePicker {
public:
    std::optional<QString> answer;
    bool fails = false;
    std::optional<QString> pickImage(QWidget*) override {
        if (fails) throw StateError(QStringLiteral("dosya iletişim kutusu açılamadı"));
        return answer;
    }
};

// The form's page shown offscreen over the real files; notices land in `notices_` as
// "green|red <text> <ms>", leaving marks `hasLeft_`. The support folder is the test's own.
class ProductFormPageTest : public ProductFormTest {
protected:
    void SetUp() override {
        ProductFormTest::SetUp();
        support_ = file(QStringLiteral("support"));
        container_ = makeContainer({appDocumentsDirectoryProvider.overrideWithValue(std::make_shared<QString>(support_)),
                                    listFetchGateProvider.overrideWithValue(gate_)});
    }
    void TearDown() override {
        page_.reset();
        ProductFormTest::TearDown();
    }

    ProductFormPage& open(bool isEdit = false, std::optional<ProductEntity> product = std::nullopt,
                          QSize size = QSize(1024, 600)) {
        ProductFormPage::Options options;
        options.picker = picker_;
        options.uuids = std::shared_ptr<UuidSource>(std::shared_ptr<void>(), &uuids_);
        options.clock = &clock_;
        options.notify = [this](AppNotice notice) {
            const bool isRed = notice.backgroundColor == PosFixedColors::dangerRed;
            notices_.append((isRed ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text + u' ' +
                            QString::number(notice.duration.count()));
        };
        options.leave = [this] {
            hasLeft_ = true;
            if (page_) page_->hide();
        };
        page_ = std::make_unique<ProductFormPage>(container(), isEdit, std::move(product), options);
        page_->resize(size);
        page_->show();
        page_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page_.get()));
        return *page_;
    }

    QLineEdit* edit(ProductFormField field) const { return page_->sections()->field(field)->edit(); }
    QString shownMessage(ProductFormField field) const {
        const QLabel* message = page_->sections()->field(field)->message();
        return message->isVisibleTo(page_.get()) ? message->text() : QString();
    }

    // Keys as the platform delivers them: to the focused window first (where the wedge listens),
    // then to the focused widget.
    static void key(Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    bool isRepeat = false) {
        QWidget* focused = QApplication::focusWidget();
        QWindow* window = focused ? focused->window()->windowHandle() : QGuiApplication::focusWindow();
        if (!window) return;
        QTest::simulateEvent(window, true, code, modifiers, text, isRepeat);
        if (!isRepeat) QTest::simulateEvent(window, false, code, modifiers, text, false);
    }
    static Qt::Key codeOf(QChar letter) {
        const QChar upper = letter.toUpper();
        return upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
    }
    // A person at the keyboard: keys well apart, so no burst reads as a scan.
    void typeByHand(const QString& text) {
        for (const QChar letter : text) {
            clock_.advanceMilliseconds(250);
            key(codeOf(letter), QString(letter));
        }
    }
    void pressKey(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        clock_.advanceMilliseconds(250);
        const QString text = code == Qt::Key_Space ? QStringLiteral(" ")
                             : code == Qt::Key_Return ? QStringLiteral("\r")
                             : code == Qt::Key_Tab ? QStringLiteral("\t")
                                                   : QString();
        key(code, modifiers == Qt::NoModifier ? text : QString(), modifiers);
    }
    // Text put in at once, as a paste.
    static void paste(const QString& text) { key(Qt::Key_unknown, text); }
    // The wedge, after a pause: characters 10 ms apart into the focused field, then Enter.
    void scan(const QString& code) {
        clock_.advanceMilliseconds(250);
        for (const QChar letter : code) {
            clock_.advanceMilliseconds(10);
            key(codeOf(letter), QString(letter));
        }
        clock_.advanceMilliseconds(10);
        key(Qt::Key_Return, QStringLiteral("\r"));
    }
    // Tab until `wanted` holds the focus; false after `limit` presses.
    bool tabTo(const std::function<bool(QWidget*)>& wanted, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() && wanted(QApplication::focusWidget())) return true;
            pressKey(Qt::Key_Tab);
        }
        return false;
    }
    // Until the page's tasks are over.
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !page_->isBusy(); }, 60'000));
        QCoreApplication::processEvents();
    }
    void fillValid(const QString& name, const QString& price, const QString& barcode = {}) {
        ProductFormNotifier& form = page_->notifier();
        form.setText(ProductFormField::name, name);
        form.setText(ProductFormField::price, price);
        form.setText(ProductFormField::barcode, barcode);
        form.selectCategory(QStringLiteral("Genel"), {});
    }

    QString support_;
    // Passes every list fetch unless a test holds one.
    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
    std::shared_ptr<ScriptedImagePicker> picker_ = std::make_shared<ScriptedImagePicker>();
    std::unique_ptr<ProductFormPage> page_;
    QStringList notices_;
    bool hasLeft_ = false;
};

}  // namespace korvala::testing

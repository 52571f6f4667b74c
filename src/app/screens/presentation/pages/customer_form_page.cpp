/*
 * Shows the customer form and connects it to the model, the customers controller and the router.
 * An accepted change is written to the model first and the page is then redrawn from it, which
 * also tells the guard whether leaving needs a question. A save runs as a task that holds the
 * model, controller and dialogs itself, so the page may be destroyed meanwhile; the result comes
 * back through a guarded pointer. One flag marks the page as left, and from then on new saves,
 * results and exits are ignored. The card has to be built before the guard, and the guard before
 * the first redraw.
 */
#include "presentation/pages/customer_form_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <any>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "platform/uuid.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/country_code_picker.h"
#include "presentation/widgets/customer_picker_model.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/customer_providers.h"

namespace korvala {

namespace {

std::size_t slotOf(CustomerFormField field) { return static_cast<std::size_t>(field); }

// The form's two questions as message boxes over the page, opened without a nested event loop.
// A box that goes with its page answers as its plain button would.
class FormDuplicateDialogs final : public CustomerDuplicateDialogs {
public:
    explicit FormDuplicateDialogs(QWidget* parent) : parent_(parent) {}

    QCoro::Task<ExactMatchChoice> askExactMatch(CustomerEntity, QString text) override {
        // The box is a child of the page and can vanish while it is awaited; the QPointer lets
        // answerOf notice that.
        const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Müşteri Zaten Kayıtlı"),
                                                          text, QMessageBox::NoButton, parent_);
        box->setObjectName(QStringLiteral("customerExactMatchBox"));
        // The text contains a customer's name; as plain text, a "<b>" in it shows as typed instead
        // of being taken for markup.
        box->setTextFormat(Qt::PlainText);
        QPushButton* understood = box->addButton(QStringLiteral("Anladım"), QMessageBox::AcceptRole);
        understood->setProperty("posRole", QStringLiteral("dialogConfirm"));
        // The clicked button is ignored, since closing is the one answer here, however the box
        // goes.
        co_await answerOf(box);
        co_return ExactMatchChoice::close;
    }
    QCoro::Task<PhoneConflictChoice> askPhoneConflict(CustomerEntity, QString text) override {
        const QPointer<QMessageBox> box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Telefon Numarası Kayıtlı"), text, QMessageBox::NoButton, parent_);
        box->setObjectName(QStringLiteral("customerPhoneConflictBox"));
        box->setTextFormat(Qt::PlainText);
        // As the box's single reject button this is also what Escape stands for, so Escape
        // declines.
        box->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
        QPushButton* anyway = box->addButton(QStringLiteral("Yine de Kaydet"), QMessageBox::AcceptRole);
        anyway->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 6px 14px; border-radius: 6px;")
                                  .arg(PosFixedColors::warningAmber.name()));
        const QAbstractButton* clicked = co_await answerOf(box);
        // Null stands for a box that was destroyed or closed without a button, and counts as
        // cancel. The pointers are compared and not followed, so it does not matter that the box
        // is already due for deletion.
        co_return clicked && clicked == anyway ? PhoneConflictChoice::createAnyway : PhoneConflictChoice::cancel;
    }

private:
    static QCoro::Task<const QAbstractButton*> answerOf(QPointer<QMessageBox> box) {
        // open() returns at once and the coroutine waits below, so the event loop keeps serving
        // the rest of the application.
        box->open();
        DialogClosed closed{box.data()};
        co_await closed;
        // If the box was destroyed during the wait the pointer is null, so this test has to come
        // before any use of it.
        if (!box) co_return nullptr;
        // Deletion is left to the event loop, so the clicked button can still be read on the next
        // line.
        box->deleteLater();
        co_return box->clickedButton();
    }

    // Guarded because a running save shares ownership of this object and can outlive the page; the
    // pointer then reads null instead of dangling.
    QPointer<QWidget> parent_;
};

// A head and shoulders, for the avatar.
QPixmap personPicture(const QColor& color) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(10, 3, 12, 12));
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. Its
    // box runs from y 17 to 43 with the centre at 30, which puts the flat edge of the shoulders at
    // 30, inside the 32 px picture.
    painter.drawPie(QRectF(4, 17, 24, 26), 0, 180 * 16);
    return picture;
}

// Takes its arguments by value because they then live in the coroutine frame: the shared model
// stays alive for the member coroutine awaited below, even after the page has dropped its own
// reference.
QCoro::Task<> runFormSave(std::shared_ptr<CustomerFormModel> model, std::shared_ptr<CustomersController> controller,
                          std::shared_ptr<CustomerDuplicateDialogs> dialogs, QString newId, Timestamp now,
                          std::function<void(const CustomerFormSaveOutcome&)> done) {
    const CustomerFormSaveOutcome outcome =
        co_await model->save(std::move(controller), std::move(dialogs), std::move(newId), now);
    done(outcome);
}

}  // namespace

// ---- page ----

CustomerFormPage::CustomerFormPage(ProviderContainer& container, bool isEdit, std::optional<CustomerEntity> customer,
                                   Options options, QWidget* parent)
    : QWidget(parent),
      container_(container),
      options_(std::move(options)),
      model_(std::make_shared<CustomerFormModel>(isEdit, std::move(customer))) {
    setObjectName(QStringLiteral("customerFormPage"));
    // Filled in here so that startSave can use dialogs and uuids without a null test. A missing
    // clock, notify or leave is handled where it is used.
    if (!options_.dialogs) options_.dialogs = std::make_shared<FormDuplicateDialogs>(this);
    if (!options_.uuids) options_.uuids = std::make_shared<RandomUuidSource>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new CustomerFormFrame(buildCard());
    guard_ = new PosFormGuard(frame_, this);
    layout->addWidget(guard_);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });
    connect(frame_, &CustomerFormFrame::backdropPressed, this, [this] { requestClose(); });
    // Needs the guard and the save button, so it cannot run from within buildCard; it sets the
    // first icon, spinner and dirty state.
    render();
    edits_[slotOf(CustomerFormField::name)]->setFocus();
}

// Turns startSave, leave and the result part of afterSave into no-ops while the page is being torn
// down.
CustomerFormPage::~CustomerFormPage() { hasLeft_ = true; }

// Null for the address, whose QPlainTextEdit is kept in address_ while its slot in edits_ stays
// empty.
QLineEdit* CustomerFormPage::field(CustomerFormField which) const { return edits_[slotOf(which)]; }
QLabel* CustomerFormPage::errorLabel(CustomerFormField which) const { return errors_[slotOf(which)]; }

std::array<QWidget*, 5> CustomerFormPage::focusChain() const {
    // The country button is left out: Enter goes from the name straight to the phone, while Tab
    // stops at the button in between. The order has to match the enum, since the first four are
    // taken by index.
    return {edits_[0], edits_[1], edits_[2], edits_[3], address_};
}

QWidget* CustomerFormPage::buildField(CustomerFormField which, const QString& label, const QString& hint, QWidget* input) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setProperty("posRole", QStringLiteral("fieldLabel"));
    column->addWidget(caption);
    if (auto* edit = qobject_cast<QLineEdit*>(input)) edit->setPlaceholderText(hint);
    if (auto* text = qobject_cast<QPlainTextEdit*>(input)) text->setPlaceholderText(hint);
    if (which == CustomerFormField::phone) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // Places the country button in front of the number, so country_ has to be created before
        // the phone field is built.
        row->addWidget(country_);
        row->addWidget(input, 1);
        column->addLayout(row);
    } else {
        column->addWidget(input);
    }
    auto* error = new QLabel(box);
    error->setObjectName(QStringLiteral("customerFormError"));
    error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(PosFixedColors::dangerRed.name()));
    error->setTextFormat(Qt::PlainText);
    // Hidden until a save reports an error for this field; afterSave finds the label through
    // errors_.
    error->hide();
    errors_[slotOf(which)] = error;
    column->addWidget(error);
    // Sends the input's key presses through eventFilter first, which turns Enter into a step to
    // the next field.
    input->installEventFilter(this);
    return box;
}

QWidget* CustomerFormPage::buildCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("customerFormCard"));
    card->setProperty("posRole", QStringLiteral("page"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(18, 12, 10, 8);
    title_ = new QLabel(model_->title(), card);
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    bar->addWidget(title_, 1);
    closeButton_ = new QToolButton(card);
    closeButton_->setObjectName(QStringLiteral("customerFormClose"));
    closeButton_->setText(QStringLiteral("✕"));
    closeButton_->setToolTip(QStringLiteral("Kapat"));
    closeButton_->setAutoRaise(true);
    // Keeps the button out of the Tab order, and a click on it does not take the focus from the
    // field being edited.
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setMinimumSize(36, 36);
    connect(closeButton_, &QToolButton::clicked, this, [this] { requestClose(); });
    bar->addWidget(closeButton_);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(card);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 4, 20, 12);
    rows->setSpacing(10);

    const PosColorPalette& colors = posColors(this);
    auto* avatar = new QLabel(body);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(64, 64);
    avatar->setPixmap(personPicture(colors.success.text));
    avatar->setStyleSheet(QStringLiteral("border-radius: 32px; background: %1;").arg(colors.success.tint.name()));
    rows->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* subtitle = new QLabel(model_->subtitle(), body);
    subtitle->setProperty("posRole", QStringLiteral("secondaryText"));
    subtitle->setAlignment(Qt::AlignCenter);
    rows->addWidget(subtitle);

    auto* section = new QFrame(body);
    section->setObjectName(QStringLiteral("customerFormSection"));
    section->setProperty("posRole", QStringLiteral("card"));
    section->setFrameShape(QFrame::StyledPanel);
    auto* fields = new QVBoxLayout(section);
    fields->setContentsMargins(16, 12, 16, 14);
    fields->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Temel Bilgiler"), section);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    fields->addWidget(heading);

    const auto lineEdit = [this](CustomerFormField which, const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        // Set before the signal is connected, so the opening text does not call render() while the
        // guard and the save button are still missing.
        edit->setText(model_->text(which));
        edit->setMinimumHeight(40);
        // Every change, typed, pasted or cleared, goes through the model's filter.
        connect(edit, &QLineEdit::textChanged, this, [this, edit, which](const QString& typed) {
            // Ends the echo: the setText(accepted) below emits this signal again, and by then the
            // model already holds that text.
            if (typed == model_->text(which)) return;
            const QString accepted = model_->setText(which, typed);
            if (accepted != typed) {
                // Read before setText, which moves the cursor to the end. The limit keeps it
                // inside a shortened text: with the cursor at 12 and 11 accepted characters it
                // lands at 11.
                const int cursor = std::min(edit->cursorPosition(), int(accepted.size()));
                edit->setText(accepted);
                edit->setCursorPosition(cursor);
            }
            render();
        });
        edits_[slotOf(which)] = edit;
        return edit;
    };
    // The callback stores the country before redrawing, because both the phone hint and the dirty
    // state are derived from it.
    country_ = new CountryCodePrefixWidget(model_->country(), [this](const CountryCode& chosen) {
        model_->setCountry(chosen);
        render();
    });
    fields->addWidget(buildField(CustomerFormField::name, QStringLiteral("Müşteri / Firma Adı *"), QString(),
                                 lineEdit(CustomerFormField::name, "customerFormName")));
    fields->addWidget(buildField(CustomerFormField::phone, QStringLiteral("Telefon Numarası"), model_->phoneHint(),
                                 lineEdit(CustomerFormField::phone, "customerFormPhone")));
    edits_[slotOf(CustomerFormField::phone)]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    fields->addWidget(buildField(CustomerFormField::taxNumber, QStringLiteral("TC Kimlik No / Vergi No (Opsiyonel)"),
                                 QStringLiteral("11 hane TCKN veya 10 hane VKN (Müstahsil/Fatura)"),
                                 lineEdit(CustomerFormField::taxNumber, "customerFormTaxNumber")));
    edits_[slotOf(CustomerFormField::taxNumber)]->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->addWidget(buildField(CustomerFormField::taxOffice, QStringLiteral("Vergi Dairesi (Opsiyonel)"),
                                 QStringLiteral("Örn: Ordu, Fatsa, Giresun..."),
                                 lineEdit(CustomerFormField::taxOffice, "customerFormTaxOffice")));
    address_ = new QPlainTextEdit;
    address_->setObjectName(QStringLiteral("customerFormAddress"));
    address_->setPlainText(model_->text(CustomerFormField::address));
    // Otherwise Tab would insert a tab character and the keyboard focus would stay caught in the
    // address.
    address_->setTabChangesFocus(true);
    // Two text lines plus 20 px: a line spacing of 18 gives 56.
    address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 2 + 20);
    connect(address_, &QPlainTextEdit::textChanged, this, [this] {
        // Skips a signal that leaves the text as the model has it, for example a change of
        // formatting alone.
        if (address_->toPlainText() == model_->text(CustomerFormField::address)) return;
        model_->setText(CustomerFormField::address, address_->toPlainText());
        render();
    });
    fields->addWidget(buildField(CustomerFormField::address, QStringLiteral("Adres"),
                                 QStringLiteral("Mahalle, cadde, sokak, no..."), address_));
    rows->addWidget(section);
    rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* saveBar = new QHBoxLayout;
    saveBar->setContentsMargins(16, 8, 16, 14);
    saveButton_ = new QPushButton(model_->saveLabel(), card);
    saveButton_->setObjectName(QStringLiteral("customerFormSave"));
    saveButton_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    saveButton_->setFixedHeight(50);
    saveButton_->setIcon(style()->standardIcon(model_->isEdit() ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogApplyButton));
    saveButton_->installEventFilter(this);
    connect(saveButton_, &QPushButton::clicked, this, [this] { startSave(); });
    // A child of the button outside any layout, so render() has to position it.
    saveSpinner_ = new PosSpinner(Qt::white, 18, saveButton_);
    saveSpinner_->setObjectName(QStringLiteral("customerFormSaveSpinner"));
    saveSpinner_->hide();
    saveBar->addWidget(saveButton_);
    column->addLayout(saveBar);

    // Done last because setTabOrder needs both widgets in the same window, and the inputs join the
    // card's window once the scroll area has taken the body.
    QWidget* previous = nullptr;
    for (QWidget* next : std::array<QWidget*, 7>{edits_[0], country_, edits_[1], edits_[2], edits_[3], address_,
                                                saveButton_}) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    }
    return card;
}

void CustomerFormPage::render() {
    const bool isSaving = model_->isSaving();
    // The example number follows the selected country, so it is set again on each redraw.
    if (QLineEdit* phone = edits_[slotOf(CustomerFormField::phone)]) phone->setPlaceholderText(model_->phoneHint());
    saveButton_->setEnabled(!isSaving);
    saveButton_->setIcon(isSaving ? QIcon()
                                  : style()->standardIcon(model_->isEdit() ? QStyle::SP_DialogSaveButton
                                                                           : QStyle::SP_DialogApplyButton));
    if (isSaving) {
        const int textWidth = saveButton_->fontMetrics().horizontalAdvance(saveButton_->text());
        // Puts the 18 px spinner 10 px left of the centred label: a 400 px button with a 100 px
        // text gives 150 - 28 = 122, so the spinner ends at 140 and the text starts at 150. On a
        // narrow button it stops at 8 px from the edge.
        saveSpinner_->move(std::max(8, (saveButton_->width() - textWidth) / 2 - 28), (saveButton_->height() - 18) / 2);
    }
    saveSpinner_->setVisible(isSaving);
    // The model reports no changes while it saves, so during the write the guard is told there is
    // nothing to hold back.
    guard_->setDirty(model_->isDirty());
}

bool CustomerFormPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as a plain
    // one. With Shift, Ctrl or Alt the key goes on to the widget, so Shift+Enter still reaches the
    // address editor.
    if (!isEnter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::eventFilter(watched, event);
    if (watched == saveButton_) {
        // A held Enter walks through the fields and arrives here as auto-repeat, which is
        // swallowed without saving. Returning true also keeps the key from the button's own
        // handling.
        if (!key->isAutoRepeat()) startSave();
        return true;
    }
    // A field's Enter moves on; the address hands over to the save button, which needs its own press.
    const std::array<QWidget*, 5> chain = focusChain();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (watched != chain[i]) continue;
        QWidget* next = i + 1 < chain.size() ? chain[i + 1] : saveButton_;
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomerFormPage::startSave() {
    // Click and Enter both end here; a second one during a write, or after the page was left, does
    // nothing.
    if (model_->isSaving() || hasLeft_) return;
    std::shared_ptr<CustomersController> controller;
    try {
        // Read before anything is counted or started, so a failure here has nothing to undo beyond
        // telling the user.
        controller = container_.read(customersControllerProvider.notifier);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerFormPage] list unavailable:" << error.what();
        notify(QStringLiteral("Müşteri kaydedilemedi. Lütfen bilgileri kontrol edip tekrar deneyin."), true);
        return;
    }
    // The callback below may run after the page is gone, so it captures this guarded pointer and
    // not the page itself.
    const QPointer<CustomerFormPage> page(this);
    const Timestamp now = options_.clock ? options_.clock->now() : SystemClock::instance().now();
    // Counted before the start: a refused validation calls afterSave, which counts down again,
    // before the start has returned.
    ++pending_;
    // Held by the container, not the page: a write under way completes when the page goes.
    QObject* const anchor = container_.read(containerAnchorProvider).get();
    GuardedTaskRunner::start(anchor,
                             runFormSave(model_, std::move(controller), options_.dialogs, options_.uuids->next(), now,
                                         [page](const CustomerFormSaveOutcome& outcome) {
                                             if (page) page->afterSave(outcome);
                                         }),
                             QStringLiteral("[CustomerFormPage] save"));
    // A QCoro task runs at once up to its first wait, so a save under way has already raised the
    // model's flag and this shows the spinner. After a refused validation afterSave has already
    // run, and this draws the idle state again.
    render();
}

void CustomerFormPage::afterSave(const CustomerFormSaveOutcome& outcome) {
    using Kind = CustomerFormSaveOutcome::Kind;
    // Counted down before the test below, so isBusy() is right even for a page that has been left.
    --pending_;
    if (hasLeft_) return;
    // Goes through all five fields, not just the refused ones, so a message from an earlier
    // attempt disappears once its field passes.
    for (const CustomerFormField which : kCustomerFormFields) {
        QLabel* label = errors_[slotOf(which)];
        const auto found = outcome.fieldErrors.find(which);
        label->setText(found == outcome.fieldErrors.end() ? QString() : found->second);
        label->setVisible(found != outcome.fieldErrors.end());
    }
    // Comes after the model has cleared its saving flag, so the button is enabled again and the
    // guard gets the real dirty state.
    render();
    if (outcome.kind == Kind::saved) {
        // Noticed before leaving: the router may delete this page as it pops it.
        notify(outcome.notice, false);
        leave();
    } else if (outcome.kind == Kind::failed) {
        notify(outcome.notice, true);
    }
}

void CustomerFormPage::requestClose() {
    // Also true while a save is writing: the page then closes without a question and the write
    // continues under the container.
    if (!model_->isDirty()) {
        leave();
    } else {
        guard_->requestBack();
    }
}

void CustomerFormPage::leave() {
    if (hasLeft_) return;
    // Set before calling out, so a further exit triggered by the callback or the router ends at
    // the test above instead of popping a second page.
    hasLeft_ = true;
    if (options_.leave) {
        options_.leave();
        return;
    }
    try {
        // A missing router is tolerated: nothing is popped.
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) router->pop();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerFormPage] leaving failed:" << error.what();
    }
}

void CustomerFormPage::notify(const QString& text, bool isError) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(4000);
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void registerCustomerFormPages(Router& router, ProviderContainer& container) {
    // The container is captured by reference, so it has to outlive the router's use of these
    // builders.
    router.registerPage(QStringLiteral("/customers/add"), [&container](const RouteState&) {
        return new CustomerFormPage(container, false, std::nullopt);
    });
    router.registerPage(QStringLiteral("/customers/edit/:id"), [&container](const RouteState& state) {
        std::optional<CustomerEntity> customer;
        // The pointer form of any_cast gives null instead of throwing when the extra value is
        // empty or of another type. The form then opens as an edit with empty fields; the id in
        // the path is not read here.
        if (const auto* handed = std::any_cast<CustomerEntity>(&state.extra)) customer = *handed;
        return new CustomerFormPage(container, true, std::move(customer));
    });
}

}  // namespace korvala

/*
 * Shows a modal dialog that takes one receipt through a form, an SMS confirmation and a signed
 * page, and provides the coroutine that prepares and opens it. The notifier holds the state: edits
 * and clicks go to it, and `render` writes each state it reports back into the widgets. The pages
 * are built once in the constructor and switched by step, so the listener is added after the last
 * widget exists. Closing passes through `done`, which closes the notifier before the waiting
 * coroutine learns of the result. The opening coroutine checks the portal settings first, then
 * reads the producer again and looks up an existing record before it creates the dialog.
 */
#include "presentation/widgets/gib/gib_mustahsil_dialog.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_customer_repository.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/customer_repository_providers.h"
#include "providers/gib_invoice_controller_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/gib_invoice_screen_providers.h"

namespace korvala {

namespace {

// An upper limit: over a window 480 wide the constructor takes 440 instead.
constexpr int kWidth = 500;

// The selector carries the object name because QLabel is a QFrame too: a bare "QFrame" rule would
// also draw the border and background around the labels inside.
QFrame* box(QWidget* parent, const QString& name, const PosColorPalette::Tone& tone) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(name, tone.tint.name(), tone.border.name()));
    return frame;
}

QPushButton* plainButton(QWidget* parent, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    // A focused auto-default button would click itself on Enter. With this off the key travels up
    // to the dialog, where keyPressEvent() runs the step's action.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0 14px; }"));
    return button;
}

}  // namespace

// `notifier` must not be null: its state, producer and summary are read while the widgets are
// being built.
GibMustahsilDialog::GibMustahsilDialog(QWidget* parent, std::shared_ptr<GibMustahsilNotifier> notifier)
    : QDialog(parent), notifier_(std::move(notifier)) {
    setObjectName(QStringLiteral("gibMustahsilDialog"));
    setWindowTitle(QStringLiteral("GİB e-Müstahsil Makbuzu (e-MM)"));
    setModal(true);
    setFixedWidth(parent ? std::min(kWidth, parent->window()->width() - 40) : kWidth);
    setMaximumHeight(gib_parts::availableHeight(parent));
    // The form as it was on opening, which `render` compares with the current one to decide
    // whether there are changes to guard.
    initialForm_ = notifier_->state().form;

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(gib_parts::header(content, QStringLiteral("GİB e-Müstahsil Makbuzu (e-MM)"),
                                        notifier_->producer().name, [this] { reject(); }));

    // `inner` is the part that scrolls. The header and the row of buttons sit in `content` outside
    // it, so they stay in view in a short window.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildSummary());
    error_ = gib_parts::errorBox(inner);
    column->addWidget(error_);
    // The order of the pages is a contract with `render`, which uses the numeric value of the step
    // as the page index. A new step needs its page at the matching position.
    steps_ = new QStackedWidget(inner);
    steps_->addWidget(buildForm());
    steps_->addWidget(buildSmsStep());
    steps_->addWidget(buildSignedStep());
    column->addWidget(steps_);
    column->addStretch(1);
    // The 150 is height left to what lies outside the scroll area: a window 800 high gives 776 for
    // the dialog and 626 for this part. `render` and showEvent() subtract the same number, so the
    // three must change together.
    scroll_ = gib_parts::scrolling(inner, gib_parts::availableHeight(parent) - 150);
    layout->addWidget(scroll_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancel_ = plainButton(content, QStringLiteral("Vazgeç"), QStringLiteral("gibMmCancel"));
    // The draft and SMS buttons are created without a text; `render` labels them according to the
    // state.
    draft_ = gib_parts::actionButton(content, QString(), QStringLiteral("gibMmDraft"), PosFixedColors::brandGreen);
    leave_ = plainButton(content, QStringLiteral("Taslakta Bırak (Gün Sonu İmzala)"), QStringLiteral("gibMmLeave"));
    sms_ = gib_parts::actionButton(content, QString(), QStringLiteral("gibMmSms"), PosFixedColors::brandGreen);
    finish_ = gib_parts::actionButton(content, QStringLiteral("Tamam"), QStringLiteral("gibMmFinish"),
                                      PosFixedColors::brandGreen);
    // actionButton() leaves auto-default on, so it is turned off here for the same reason as in
    // plainButton().
    for (QPushButton* button : {draft_, sms_, finish_}) button->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(leave_);
    buttons->addStretch(1);
    buttons->addWidget(draft_);
    buttons->addWidget(sms_);
    buttons->addWidget(finish_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(draft_, &QPushButton::clicked, this, [this] {
        // textEdited is not emitted for text set from code, so the fields are pushed once more to
        // submit what they show now.
        pushForm();
        run(notifier_->submitDraft(), "[GibMustahsil] draft");
    });
    connect(leave_, &QPushButton::clicked, this, [this] {
        // The notifier has to hear of this before accept(), because closing the dialog also closes
        // the notifier.
        notifier_->leaveAsDraft();
        accept();
    });
    // One button serves two actions. The flag is read at the moment of the click: while no code
    // has been requested it asks for one, afterwards it signs with the code typed. The labels in
    // `render` follow the same flag and must stay in step with this branch.
    connect(sms_, &QPushButton::clicked, this, [this] {
        if (notifier_->state().isSmsRequested) {
            run(notifier_->signWithSms(code_->text()), "[GibMustahsil] sign");
        } else {
            run(notifier_->requestSms(), "[GibMustahsil] sms");
        }
    });
    connect(finish_, &QPushButton::clicked, this, [this] { accept(); });

    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    // This comes last because `render` touches the widgets of all three pages, the buttons and the
    // guard, whichever step is shown.
    subscription_ = notifier_->addListener([this](const GibMustahsilState& state) { render(state); });
}

// Covers a dialog deleted without having been closed, for instance together with its parent. After
// a normal close done() has already called close(), so that call has to tolerate being repeated.
GibMustahsilDialog::~GibMustahsilDialog() { notifier_->close(); }

// Built once from the notifier's summary; `render` does not refresh it. The card has no parent
// until the constructor's layout adopts it.
QWidget* GibMustahsilDialog::buildSummary() {
    QFrame* card = box(nullptr, QStringLiteral("gibMmSummary"), posColors(this).neutral);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const GibMustahsilSummaryRow& line : notifier_->summary()) {
        // The divider takes a grid row of its own. With two plain lines and a total, the lines use
        // rows 0 and 1, the divider row 2 and the total row 3.
        if (line.isTotal) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).divider.name()));
            grid->addWidget(divider, row++, 0, 1, 2);
        }
        auto* label = new QLabel(line.label, card);
        auto* value = new QLabel(line.value, card);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(line.isTotal ? QStringLiteral("gibMmNet") : QString());
        if (line.isTotal) {
            label->setStyleSheet(QStringLiteral("font-weight: bold;"));
            value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px; color: %1;")
                                     .arg(PosFixedColors::brandGreen.name()));
        }
        grid->addWidget(label, row, 0);
        // The row advances only here, after both the label and the value have been placed in it.
        grid->addWidget(value, row++, 1);
    }
    grid->setColumnStretch(0, 1);
    return card;
}

QWidget* GibMustahsilDialog::buildForm() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    name_ = gib_parts::field(page, layout, QStringLiteral("Üretici Adı Soyadı *"), QString(), &nameError_);
    name_->setObjectName(QStringLiteral("gibMmName"));
    // Put together by hand because field() creates an unrestricted line edit, while this one
    // accepts digits only. Any count from 0 to 11 can be typed; a complaint about the number
    // arrives as `state.taxError`.
    layout->addWidget(gib_parts::caption(page, QStringLiteral("Üretici TCKN (11) / VKN (10) *")));
    tax_ = gib_parts::digitsField(page, 11);
    tax_->setObjectName(QStringLiteral("gibMmTax"));
    layout->addWidget(tax_);
    taxError_ = gib_parts::errorLine(page);
    layout->addWidget(taxError_);
    // Null means no error line: a message about the city or the note has no place of its own on
    // this page.
    city_ = gib_parts::field(page, layout, QStringLiteral("Şehir *"), QString(), nullptr);
    city_->setObjectName(QStringLiteral("gibMmCity"));
    product_ = gib_parts::field(page, layout, QStringLiteral("Mal / Ürün Adı *"), QString(), &productError_);
    product_->setObjectName(QStringLiteral("gibMmProduct"));
    note_ = gib_parts::field(page, layout, QStringLiteral("Belge Notu"), QString(), nullptr);
    note_->setObjectName(QStringLiteral("gibMmNote"));
    for (QLineEdit* edit : {name_, tax_, city_, product_, note_}) {
        edit->setMinimumHeight(36);
        // textEdited rather than textChanged: it fires for the user's edits but not for setText(),
        // so `render` can write the fields without starting another round through pushForm().
        connect(edit, &QLineEdit::textEdited, this, [this] { pushForm(); });
    }
    return page;
}

// The code field and the line above it exist from the start, but `render` shows them only once a
// code has been requested. Until then the page holds just the box with the draft's number.
QWidget* GibMustahsilDialog::buildSmsStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFrame* ready = box(page, QStringLiteral("gibMmReady"), posColors(this).info);
    auto* row = new QHBoxLayout(ready);
    row->setContentsMargins(12, 8, 8, 8);
    draftEttn_ = new QLabel(ready);
    draftEttn_->setObjectName(QStringLiteral("gibMmDraftEttn"));
    draftEttn_->setWordWrap(true);
    draftEttn_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copy_ = new QToolButton(ready);
    copy_->setObjectName(QStringLiteral("gibMmCopy"));
    copy_->setText(QStringLiteral("Kopyala"));
    copy_->setToolTip(QStringLiteral("ETTN Kopyala"));
    copy_->setAutoRaise(true);
    row->addWidget(draftEttn_, 1);
    row->addWidget(copy_);
    layout->addWidget(ready);
    connect(copy_, &QToolButton::clicked, this, [this] { notifier_->copyEttn(); });
    smsLine_ = new QLabel(page);
    smsLine_->setObjectName(QStringLiteral("gibMmSmsLine"));
    smsLine_->setWordWrap(true);
    layout->addWidget(smsLine_);
    // The code is not part of the form. It is read when the sign button is clicked, and `render`
    // does not write its text, so what was typed survives a state change.
    code_ = gib_parts::digitsField(page, 6);
    code_->setObjectName(QStringLiteral("gibMmCode"));
    code_->setPlaceholderText(QStringLiteral("6 Haneli GİB SMS Kodu"));
    code_->setAlignment(Qt::AlignCenter);
    code_->setStyleSheet(QStringLiteral("font-size: 20px; letter-spacing: 6px;"));
    layout->addWidget(code_);
    layout->addStretch(1);
    return page;
}

QWidget* GibMustahsilDialog::buildSignedStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFrame* done = box(page, QStringLiteral("gibMmSigned"), posColors(this).success);
    auto* texts = new QVBoxLayout(done);
    texts->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(QStringLiteral("✔  GİB e-Müstahsil Makbuzu İmzalandı"), done);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: %1;")
                             .arg(posColors(this).success.text.name()));
    signedEttn_ = new QLabel(done);
    signedEttn_->setObjectName(QStringLiteral("gibMmSignedEttn"));
    signedEttn_->setWordWrap(true);
    signedEttn_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(title);
    texts->addWidget(signedEttn_);
    layout->addWidget(done);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    auto* print = plainButton(page, QStringLiteral("Termal Yazdır"), QStringLiteral("gibMmPrint"));
    auto* pdf = plainButton(page, QStringLiteral("A4 PDF Aç"), QStringLiteral("gibMmPdf"));
    auto* share = plainButton(page, QStringLiteral("PDF Paylaş"), QStringLiteral("gibMmShare"));
    whatsApp_ = plainButton(page, QStringLiteral("WhatsApp Gönder"), QStringLiteral("gibMmWhatsApp"));
    grid->addWidget(print, 0, 0);
    grid->addWidget(pdf, 0, 1);
    grid->addWidget(share, 1, 0);
    grid->addWidget(whatsApp_, 1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Decided once, while building: a producer without a phone number gets no WhatsApp button for
    // as long as this dialog lives.
    whatsApp_->setVisible(notifier_->hasProducerPhone());
    connect(print, &QPushButton::clicked, this, [this] { run(notifier_->printThermal(), "[GibMustahsil] print"); });
    connect(pdf, &QPushButton::clicked, this, [this] { notifier_->openPdf(); });
    connect(share, &QPushButton::clicked, this, [this] { notifier_->sharePdf(); });
    connect(whatsApp_, &QPushButton::clicked, this,
            [this] { run(notifier_->shareWhatsApp(), "[GibMustahsil] WhatsApp"); });
    return page;
}

// Replaces the whole form instead of patching one field. A field added to GibMustahsilForm has to
// be copied here and listed in `render`, or the next keystroke resets it to its default.
void GibMustahsilDialog::pushForm() {
    GibMustahsilForm form;
    form.name = name_->text();
    form.taxNumber = tax_->text();
    form.city = city_->text();
    form.product = product_->text();
    form.note = note_->text();
    notifier_->setForm(std::move(form));
}

void GibMustahsilDialog::runStepAction() {
    QPushButton* action = nullptr;
    switch (notifier_->state().step) {
        case GibMustahsilStep::draftForm: action = draft_; break;
        case GibMustahsilStep::sms: action = sms_; break;
        case GibMustahsilStep::signed_: action = finish_; break;
    }
    // click() does nothing on a disabled button but does work on a hidden one, hence the check for
    // visibility. While a request runs the draft and SMS buttons are disabled, so pressing Enter
    // again does not send it twice.
    if (action && action->isEnabled() && action->isVisible()) action->click();
}

// The common way to start the notifier's coroutines from a click. `tag` is expected to be UTF-8
// and names the action.
void GibMustahsilDialog::run(QCoro::Task<> task, const char* tag) {
    GuardedTaskRunner::start(this, std::move(task), QString::fromUtf8(tag));
}

// Writes the complete state into the widgets, so it can run any number of times and in any step
// without depending on what was shown before.
void GibMustahsilDialog::render(const GibMustahsilState& state) {
    const int step = static_cast<int>(state.step);
    // `shownStep_` starts at -1, so the first call always selects a page. Later the page is
    // changed and measured again only when the step differs.
    if (step != shownStep_) {
        shownStep_ = step;
        steps_->setCurrentIndex(step);
        gib_parts::fitHeight(scroll_, gib_parts::availableHeight(parentWidget()) - 150);
        // The dialog takes its natural size only before it is shown; once open it is not resized
        // under the user.
        if (!isVisible()) adjustSize();
    }
    error_->setText(state.error.value_or(QString()));
    error_->setVisible(state.error.has_value());
    const GibMustahsilForm& form = state.form;
    const std::pair<QLineEdit*, const QString*> fields[] = {
        {name_, &form.name}, {tax_, &form.taxNumber}, {city_, &form.city}, {product_, &form.product}, {note_, &form.note}};
    for (const auto& [edit, text] : fields) {
        // setText() moves the cursor to the end and drops the undo history. Skipping equal texts
        // keeps the cursor in place when the user's own keystroke comes back as a new state.
        if (edit->text() != *text) edit->setText(*text);
    }
    gib_parts::setError(nameError_, state.nameError);
    gib_parts::setError(taxError_, state.taxError);
    gib_parts::setError(productError_, state.productError);

    const bool isForm = state.step == GibMustahsilStep::draftForm;
    const bool isSms = state.step == GibMustahsilStep::sms;
    const bool isSigned = state.step == GibMustahsilStep::signed_;
    cancel_->setVisible(isForm);
    draft_->setVisible(isForm);
    leave_->setVisible(isSms);
    sms_->setVisible(isSms);
    finish_->setVisible(isSigned);
    // `finish_` is not in this list, so it stays enabled while busy.
    for (QWidget* widget : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(draft_),
                            static_cast<QWidget*>(leave_), static_cast<QWidget*>(sms_)}) {
        widget->setEnabled(!state.isBusy);
    }
    // Read-only instead of disabled, because disabling the focused field would take the focus away
    // from it.
    for (QLineEdit* edit : {name_, tax_, city_, product_, note_, code_}) edit->setReadOnly(state.isBusy);
    draft_->setText(state.isBusy ? QStringLiteral("Gönderiliyor...") : QStringLiteral("⇪  GİB e-MM Taslağı Oluştur"));
    if (state.isSmsRequested) {
        sms_->setText(state.isBusy ? QStringLiteral("İmzalanıyor...") : QStringLiteral("Resmi Olarak İmzala"));
    } else {
        sms_->setText(state.isBusy ? QStringLiteral("İsteniyor...") : QStringLiteral("SMS Kodu Gönder"));
    }
    // Empty when there is no record as well as when the record has no number yet. The draft page
    // then shows "-".
    const QString ettn = state.record ? state.record->gibUuid.value_or(QString()) : QString();
    draftEttn_->setText(QStringLiteral("GİB Taslağı Hazır • ETTN: ") + (ettn.isEmpty() ? QStringLiteral("-") : ettn));
    // A missing or blank phone falls back to words for the registered phone, so the sentence stays
    // complete.
    const QString phone = state.phoneShown.value_or(QString()).trimmed();
    smsLine_->setText(QStringLiteral("Onay kodu ") + (phone.isEmpty() ? QStringLiteral("kayıtlı telefona") : phone) +
                      QStringLiteral(" gönderildi:"));
    smsLine_->setVisible(state.isSmsRequested);
    code_->setVisible(state.isSmsRequested);
    signedEttn_->setText(QStringLiteral("ETTN: ") +
                         (ettn.isEmpty() && state.record ? state.record->id : ettn));
    // Only the form step can be dirty. Typing a letter and removing it again makes the forms equal
    // and clears the flag, and after the draft step there is nothing left for the guard to ask
    // about.
    guard_->setDirty(isForm && form != initialForm_);
    // Runs on every idle state after a code was requested, so the cursor also returns to the code
    // after a failed attempt. Before the dialog is visible, showEvent() chooses the focus instead.
    if (isSms && state.isSmsRequested && !state.isBusy && isVisible()) code_->setFocus();
}

void GibMustahsilDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The fit made while building used a width from before the dialog was laid out. Wrapped texts
    // need another height at the real width, so it is measured again here.
    gib_parts::fitHeight(scroll_, gib_parts::availableHeight(parentWidget()) - 150);
    if (notifier_->state().step == GibMustahsilStep::draftForm) name_->setFocus();
    else if (notifier_->state().step == GibMustahsilStep::sms) sms_->setFocus();
    else finish_->setFocus();
}

void GibMustahsilDialog::keyPressEvent(QKeyEvent* event) {
    // Enter is consumed even when the action is disabled; otherwise QDialog would look for a
    // default button to press. Other keys, Esc among them, keep QDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        runStepAction();
        return;
    }
    QDialog::keyPressEvent(event);
}

// "Vazgeç", the header's cross, Esc and closing the window all end up here, so one check covers
// them. accept() does not pass through it.
void GibMustahsilDialog::reject() {
    // A request on its way keeps the dialog: its answer decides the step.
    if (notifier_->state().isBusy) return;
    QDialog::reject();
}

// Both accept() and reject() lead here. The notifier is closed before the base class emits
// finished(), so it is already closed when awaitClosed() resumes.
void GibMustahsilDialog::done(int result) {
    notifier_->close();
    QDialog::done(result);
}

namespace {

// Opens without blocking and suspends until finished() arrives, so no nested event loop is needed.
// It also takes over deleting the dialog.
QCoro::Task<int> awaitClosed(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int code = co_await qCoro(dialog, &QDialog::finished);
    // The dialog may have been destroyed during the wait, hence the guarded pointer. Deletion is
    // deferred because this code can be running inside the dialog's own signal.
    if (guard) guard->deleteLater();
    co_return code;
}

}  // namespace

// `producer` and `cut` are taken by value, so they live in the coroutine's frame across the waits.
// `container` is a reference and has to outlive the call.
QCoro::Task<> showCreateGibMustahsilDialog(QWidget* context, ProviderContainer& container, CustomerEntity producer,
                                           HazelnutPriceCutEntity cut) {
    const QPointer<QWidget> over(context);
    QWidget* parent = context ? context->window() : nullptr;
    const GibCredentials credentials = container.read(gibCredentialsProvider.notifier)->state();
    if (!credentials.isConfigured()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("GİB Portal Ayarları Eksik"),
                                      QStringLiteral("GİB e-Müstahsil Makbuzu (e-MM) kesebilmek için Ayarlar üzerinden "
                                                     "GİB İnteraktif Vergi Dairesi kullanıcı kodu ve şifrenizi "
                                                     "girmelisiniz."),
                                      QMessageBox::NoButton, parent);
        alert->setObjectName(QStringLiteral("gibMmSettingsMissing"));
        alert->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
        QPushButton* open = alert->addButton(QStringLiteral("Ayarları Aç"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("gibMmOpenSettings"));
        // The click comes while the coroutine is suspended: the container must still exist then,
        // whereas the window may be gone and is therefore held by a guarded pointer.
        ProviderContainer* const c = &container;
        const QPointer<QWidget> window(parent);
        QObject::connect(open, &QPushButton::clicked, alert, [c, window] {
            GibSettingsDialog::show(window, *c);
        });
        co_await awaitClosed(alert);
        co_return;
    }
    // The producer as stored now: the page that asks may have been built before his TCKN or
    // address were entered, and the receipt is a legal document.
    if (!producer.id.isEmpty()) {
        // A refresh that fails or finds nothing does not stop the receipt: the producer passed in
        // is used as it is, and a failure is logged.
        try {
            if (std::optional<CustomerEntity> stored = container.read(customerRepositoryProvider)->findById(producer.id)) {
                producer = std::move(*stored);
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "[GibMustahsil] the producer could not be read again:" << userMessageOf(error);
        }
    }
    // Deliberately outside the try block above: without an answer the notifier could not be told
    // about a receipt that already exists for this cut.
    const std::optional<GibInvoiceRecord> existing =
        container.read(gibInvoiceControllerProvider)->getMustahsilForPriceCut(cut.id);
    // A null `context` is allowed and gives a dialog without a parent. Only a context that was
    // given and has since been destroyed ends the call here.
    if (context && !over) co_return;
    auto notifier = std::make_shared<GibMustahsilNotifier>(
        gibMustahsilServices(container, QPointer<QObject>(parent)), std::move(producer), std::move(cut), existing,
        GibPortalLogin{credentials.username, credentials.password});
    auto* dialog = new GibMustahsilDialog(parent, std::move(notifier));
    co_await awaitClosed(dialog);
}

}  // namespace korvala

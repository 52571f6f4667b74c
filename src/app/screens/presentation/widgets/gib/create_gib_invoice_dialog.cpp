/*
 * Walks one sale through four pages in a QStackedWidget: buyer form, SMS code, signed result and
 * draft result. The notifier owns the state and the dialog mirrors it: edits and clicks go to the
 * notifier, and its listener calls render(), which writes the state back into the widgets. The
 * integer value of the state's step selects the heading, the page and the default button, so those
 * three tables share one order. Asynchronous actions start through run(), and the notifier is
 * closed both when the dialog finishes and when it is destroyed.
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/gib_invoice_screen_providers.h"

namespace korvala {

namespace {

// Both strings are UTF-8 literals, so they must be read with QString::fromUtf8 to keep the Turkish
// letters intact.
struct StepTexts {
    const char* title;
    const char* subtitle;
};
// Indexed by the step's integer value. The order has to match the pages added to steps_ and the
// default button names in render(): 0 form, 1 SMS code, 2 signed, 3 draft. A new step needs an
// entry in all three places.
constexpr StepTexts kStepTexts[] = {
    {"Resmi GİB e-Arşiv Fatura Kes", "0 TL Maliyetle Doğrudan GİB e-Arşiv Portalı"},
    {"SMS Doğrulama & İmza", "GİB Güvenlik Onayı"},
    {"Fatura Başarıyla Kesildi", "Fatura resmiyet kazandı"},
    {"Fatura Taslağı GİB'e İletildi", "Kasayı bekletmeden kaydedildi; gün sonu toplu imzalanabilir"},
};

// The style sheet ends with a semicolon, which lets buildDoneStep() append a colour rule to the
// same string.
QLabel* heading(QWidget* parent, const QString& text, int size) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(size));
    return label;
}

}  // namespace

// Builds all four pages up front, then subscribes to the notifier. The order matters because
// render() writes to widgets on all the pages, whichever one is showing, and reads guard_ and
// initialForm_ as well.
CreateGibInvoiceDialog::CreateGibInvoiceDialog(QWidget* parent, ProviderContainer& container,
                                               CreateGibInvoiceServices services, SaleEntity sale,
                                               std::optional<CustomerEntity> customer)
    : QDialog(parent), container_(container) {
    setObjectName(QStringLiteral("createGibInvoiceDialog"));
    setWindowTitle(QString::fromUtf8(kStepTexts[0].title));
    setModal(true);
    setMaximumWidth(620);
    // A parent window 600 wide gives a minimum of 560, leaving 40 pixels free, while the maximum
    // stays at 620. From 660 upwards both limits are 620 and the width is fixed.
    setMinimumWidth(parent ? std::min(620, parent->window()->width() - 40) : 620);
    // The counter's smallest screens are 600 high: the steps scroll inside instead.
    setMaximumHeight(gib_parts::availableHeight(parent));
    // The callback is stored with the notifier, which is held by shared_ptr and so can outlive the
    // dialog. The QPointer turns null when the dialog is destroyed and the call then does nothing.
    // It has to be set before services is moved away below.
    const QPointer<CreateGibInvoiceDialog> self(this);
    services.promptMissingSettings = [self] {
        if (self) self->promptMissingSettings();
    };
    notifier_ = std::make_shared<CreateGibInvoiceNotifier>(std::move(services), std::move(sale), std::move(customer));
    // Snapshot of the form as the notifier prefilled it. render() compares against it, so customer
    // data that was filled in beforehand does not count as a change by the user.
    initialForm_ = notifier_->state().form;

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    // The header starts with empty texts because render() fills them for each step. Its labels are
    // looked up by object name, so these two names must agree with the ones header() assigns.
    QWidget* head = gib_parts::header(content, QString(), QString(), [this] { reject(); });
    title_ = head->findChild<QLabel*>(QStringLiteral("gibTitle"));
    subtitle_ = head->findChild<QLabel*>(QStringLiteral("gibSubtitle"));
    layout->addWidget(head);
    error_ = gib_parts::errorBox(content);
    layout->addWidget(error_);
    steps_ = new QStackedWidget(content);
    steps_->addWidget(buildForm());
    steps_->addWidget(buildSmsStep());
    // The signed page must be added before the draft page: they become indexes 2 and 3, as in
    // kStepTexts.
    steps_->addWidget(buildDoneStep(true));
    steps_->addWidget(buildDoneStep(false));
    // The 120 pixels are held back from the available height for what lies outside the scroll
    // area. fitStep() subtracts the same number, so change both together.
    scroll_ = gib_parts::scrolling(steps_, gib_parts::availableHeight(parent) - 120);
    layout->addWidget(scroll_, 1);

    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    // Comes after all the widgets exist, since the listener dereferences them without null checks.
    subscription_ = notifier_->addListener([this](const CreateGibInvoiceState& state) { render(state); });
    identifier_->setFocus();
}

// Covers a dialog destroyed without passing through done(), for example together with its parent.
// After a normal close this is the second close() on the same notifier.
CreateGibInvoiceDialog::~CreateGibInvoiceDialog() { notifier_->close(); }

// Creates the buyer fields, the empty box for the invoice lines and the two submit buttons. No
// values are set here: render() copies them in from the state.
QWidget* CreateGibInvoiceDialog::buildForm() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* kind = new QHBoxLayout;
    kind->addWidget(gib_parts::caption(page, QStringLiteral("Alıcı Türü:")));
    consumer_ = new QPushButton(QStringLiteral("Nihai Tüketici (11111111111)"), page);
    consumer_->setObjectName(QStringLiteral("gibConsumerChip"));
    consumer_->setProperty("posRole", QStringLiteral("chip"));
    consumer_->setAutoDefault(false);
    kind->addWidget(consumer_);
    kind->addStretch(1);
    layout->addLayout(kind);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // Each logical row takes three grid rows: caption, field and error line. Logical row 1
    // therefore uses grid rows 3, 4 and 5. The error label is created only when the caller passes
    // a place to store it; otherwise the third row stays empty.
    auto place = [&](int row, int column, const QString& label, QLineEdit* edit, QLabel** error = nullptr) {
        grid->addWidget(gib_parts::caption(page, label), row * 3, column);
        grid->addWidget(edit, row * 3 + 1, column);
        if (error) {
            *error = gib_parts::errorLine(page);
            grid->addWidget(*error, row * 3 + 2, column);
        }
    };
    identifier_ = gib_parts::digitsField(page, 11);
    identifier_->setObjectName(QStringLiteral("gibIdentifier"));
    identifier_->setPlaceholderText(QStringLiteral("11 hane TCKN veya 10 hane VKN"));
    name_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("gibName"));
    place(0, 0, QStringLiteral("TCKN / VKN / Kimlik No"), identifier_, &identifierError_);
    place(0, 1, QStringLiteral("Müşteri Adı / Şirket Unvanı"), name_, &nameError_);
    city_ = new QLineEdit(page);
    district_ = new QLineEdit(page);
    place(1, 0, QStringLiteral("İl / Şehir"), city_);
    place(1, 1, QStringLiteral("İlçe"), district_);
    taxOffice_ = new QLineEdit(page);
    taxOffice_->setPlaceholderText(QStringLiteral("Şirketler için"));
    place(2, 0, QStringLiteral("Vergi Dairesi"), taxOffice_);
    // The +90 prefix is a separate label beside the field, so it is not part of the text that
    // pushForm() reads from phone_.
    auto* phoneBox = new QWidget(page);
    auto* phoneRow = new QHBoxLayout(phoneBox);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    phoneRow->addWidget(new QLabel(QStringLiteral("+90 "), phoneBox));
    phone_ = new QLineEdit(phoneBox);
    phone_->setObjectName(QStringLiteral("gibPhone"));
    // Accepts up to 16 digits and spaces, including an empty field. A validator restricts typing
    // but not setText(), so a number that render() copies from the state is shown as it is.
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,16}")), phone_));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone_->setMinimumHeight(36);
    phoneRow->addWidget(phone_, 1);
    // Placed by hand because place() takes a QLineEdit and this cell holds a box around one. Rows
    // 6 and 7 are logical row 2 (2 * 3 and 2 * 3 + 1), next to the tax office field.
    grid->addWidget(gib_parts::caption(page, QStringLiteral("Telefon (WhatsApp İçin)")), 6, 1);
    grid->addWidget(phoneBox, 7, 1);
    address_ = new QLineEdit(page);
    place(3, 0, QStringLiteral("Açık Adres"), address_);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (QLineEdit* edit : {name_, city_, district_, taxOffice_, address_}) edit->setMinimumHeight(36);
    layout->addLayout(grid);
    // textEdited fires for user input but not for setText(). With textChanged, the writes in
    // render() would call pushForm() again while the fields are still being filled and push a
    // half-updated form.
    for (QLineEdit* edit : {identifier_, name_, city_, district_, taxOffice_, phone_, address_}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { pushForm(); });
    }
    // Nothing is written to the fields here: the defaults reach them through the notifier's state
    // and render().
    connect(consumer_, &QPushButton::clicked, this, [this] { notifier_->useConsumerDefaults(); });

    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("gibLinesBox"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // draw the border around the labels inside the box too.
    box->setStyleSheet(QStringLiteral("QFrame#gibLinesBox { border: 1px solid %1; border-radius: 10px; }")
                           .arg(posColors(page).border.name()));
    // Holds a single child, linesBody_, which renderLines() replaces as a whole.
    linesLayout_ = new QVBoxLayout(box);
    linesLayout_->setSpacing(4);
    layout->addWidget(box);

    auto* buttons = new QHBoxLayout;
    // Created without text because the label depends on whether a request is running; render()
    // sets it.
    draft_ = gib_parts::actionButton(page, QString(), QStringLiteral("gibDraftOnly"), PosFixedColors::brandGreen);
    sign_ = gib_parts::actionButton(page, QStringLiteral("✉  Şimdi SMS İle İmzala"), QStringLiteral("gibDraftAndSign"),
                         PosFixedColors::infoBlue);
    buttons->addWidget(draft_, 3);
    buttons->addWidget(sign_, 2);
    layout->addLayout(buttons);
    // Pushes the fields first, so that text set by code through setText(), which sends no
    // textEdited, is also part of what is submitted.
    connect(draft_, &QPushButton::clicked, this, [this] {
        pushForm();
        run(notifier_->submitDraftOnly(), "[CreateGibInvoice] draft");
    });
    connect(sign_, &QPushButton::clicked, this, [this] {
        pushForm();
        run(notifier_->submitDraftAndSign(), "[CreateGibInvoice] sign road");
    });
    return page;
}

// The SMS code is not part of the form in the state. It is read from code_ at the moment of the
// click, and render() does not overwrite it, so a typed code stays in the field if signing fails.
QWidget* CreateGibInvoiceDialog::buildSmsStep() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto* title = gib_parts::caption(page, QStringLiteral("GİB SMS Onay Kodu Gönderildi!"));
    layout->addWidget(title);
    smsText_ = gib_parts::infoBox(page, QString());
    smsText_->setObjectName(QStringLiteral("gibSmsText"));
    layout->addWidget(smsText_);
    layout->addWidget(gib_parts::caption(page, QStringLiteral("GİB SMS Onay Şifresi")));
    code_ = gib_parts::digitsField(page, 6);
    code_->setObjectName(QStringLiteral("gibSmsCode"));
    code_->setPlaceholderText(QStringLiteral("6 haneli şifreyi giriniz"));
    code_->setAlignment(Qt::AlignCenter);
    code_->setStyleSheet(QStringLiteral("font-size: 20px; letter-spacing: 6px;"));
    layout->addWidget(code_);
    verify_ = gib_parts::actionButton(page, QString(), QStringLiteral("gibVerify"), PosFixedColors::brandGreen);
    layout->addWidget(verify_);
    layout->addStretch(1);
    connect(verify_, &QPushButton::clicked, this,
            [this] { run(notifier_->verifySmsAndSign(code_->text()), "[CreateGibInvoice] sign"); });
    return page;
}

// Called once for each outcome, so two similar pages exist side by side. Each call fills its own
// member pointers (signedEttn_, signedBuyer_ and signedTotal_, or draftEttn_); both calls are
// needed because render() writes to all of them.
QWidget* CreateGibInvoiceDialog::buildDoneStep(bool isSigned) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    QLabel* mark = heading(page, isSigned ? QStringLiteral("✔") : QString(), 40);
    if (isSigned) {
        mark->setStyleSheet(mark->styleSheet() + QStringLiteral("color: %1;").arg(PosFixedColors::brandGreen.name()));
    } else {
        mark->setPixmap(gib_parts::receiptIcon(PosFixedColors::infoBlue, 48));
    }
    layout->addWidget(mark);
    layout->addWidget(heading(page,
                              isSigned ? QStringLiteral("e-Arşiv Fatura Resmiyet Kazandı!")
                                       : QStringLiteral("Fatura Taslağı GİB Sistemine İletildi!"),
                              17));
    auto* ettn = new QLabel(page);
    ettn->setAlignment(Qt::AlignCenter);
    ettn->setWordWrap(true);
    // Lets the user select the identifier with the mouse and copy it.
    ettn->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ettn->setObjectName(isSigned ? QStringLiteral("gibSignedEttn") : QStringLiteral("gibDraftEttn"));
    layout->addWidget(ettn);
    if (isSigned) {
        signedEttn_ = ettn;
        auto* box = new QFrame(page);
        box->setObjectName(QStringLiteral("gibSignedBox"));
        box->setStyleSheet(QStringLiteral("QFrame#gibSignedBox { border: 1px solid %1; border-radius: 10px; }")
                               .arg(posColors(page).border.name()));
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Alıcı:"), box), 0, 0);
        signedBuyer_ = new QLabel(box);
        signedBuyer_->setAlignment(Qt::AlignRight);
        grid->addWidget(signedBuyer_, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Toplam Tutar:"), box), 1, 0);
        signedTotal_ = new QLabel(box);
        signedTotal_->setObjectName(QStringLiteral("gibSignedTotal"));
        signedTotal_->setAlignment(Qt::AlignRight);
        signedTotal_->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(signedTotal_, 1, 1);
        layout->addWidget(box);
    } else {
        draftEttn_ = ettn;
        layout->addWidget(gib_parts::infoBox(
            page, QStringLiteral("Fatura taslağı GİB portalına başarıyla yüklendi. Kasa akışını aksatmadan satış "
                                 "kapatılabilir. Gün sonunda patron tüm taslakları tek bir SMS ile toplu olarak "
                                 "onaylayabilir.")));
    }
    // Both result pages live in the same dialog, so their button names need different endings.
    // render() finds the default buttons as gibFinishSigned and gibFinishDraft.
    const QString suffix = isSigned ? QStringLiteral("Signed") : QStringLiteral("Draft");
    auto* row = new QHBoxLayout;
    auto* thermal = gib_parts::actionButton(page, QStringLiteral("Termal Fiş Bas"), QStringLiteral("gibThermal") + suffix,
                                 QColor(0x37, 0x41, 0x51));
    auto* pdf = gib_parts::actionButton(page, QStringLiteral("PDF Aç"), QStringLiteral("gibPdf") + suffix,
                             PosFixedColors::dangerRed);
    auto* whatsApp = gib_parts::actionButton(page, QStringLiteral("WhatsApp İle Paylaş"),
                                  QStringLiteral("gibWhatsApp") + suffix, QColor(0x16, 0xA3, 0x4A));
    // Without autoDefault, Enter on a focused print, PDF or share button is left to the dialog,
    // which presses its default button, the finish button of the page.
    for (QPushButton* button : {thermal, pdf, whatsApp}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    // The doubled ampersand shows as one; a single one would be taken as a keyboard mnemonic
    // marker.
    auto* finish = gib_parts::actionButton(page, isSigned ? QStringLiteral("Tamamla") : QStringLiteral("Tamamla && Kapat"),
                                QStringLiteral("gibFinish") + suffix, PosFixedColors::brandGreen);
    layout->addWidget(finish);
    layout->addStretch(1);
    connect(thermal, &QPushButton::clicked, this, [this] { run(notifier_->printThermal(), "[CreateGibInvoice] print"); });
    connect(pdf, &QPushButton::clicked, this, [this] { notifier_->openPdf(); });
    connect(whatsApp, &QPushButton::clicked, this,
            [this] { run(notifier_->shareWhatsApp(), "[CreateGibInvoice] WhatsApp"); });
    connect(finish, &QPushButton::clicked, this, [this] { accept(); });
    return page;
}

// Starts from a copy of the current form, so any value without a field here is kept. All the
// fields are read before setForm(), because the resulting render() may write to the same widgets.
void CreateGibInvoiceDialog::pushForm() {
    CreateGibInvoiceForm form = notifier_->state().form;
    form.identifier = identifier_->text();
    form.name = name_->text();
    form.city = city_->text();
    form.district = district_->text();
    form.taxOffice = taxOffice_->text();
    form.phone = phone_->text();
    form.address = address_->text();
    notifier_->setForm(std::move(form));
}

// Switches the page and refits the scroll area. The dialog itself is resized only while hidden;
// once it is on screen its size is left alone, so it does not jump under the user's hand.
void CreateGibInvoiceDialog::fitStep(int step) {
    steps_->setCurrentIndex(step);
    // As tall as the tallest step (the form), so the dialog keeps its place from step to step.
    gib_parts::fitHeight(scroll_, gib_parts::availableHeight(parentWidget()) - 120);
    if (!isVisible()) adjustSize();
}

// Measures again on show, when the widgets have been polished with their final fonts and styles.
// The dialog already counts as visible here, so fitStep() skips adjustSize().
void CreateGibInvoiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitStep(steps_->currentIndex());
}

// Shared start for the notifier's coroutines. The task is move-only and is handed on with
// std::move; the tag names the action.
void CreateGibInvoiceDialog::run(QCoro::Task<> task, const char* tag) {
    GuardedTaskRunner::start(this, std::move(task), QString::fromUtf8(tag));
}

void CreateGibInvoiceDialog::renderLines(const CreateGibInvoiceState& state) {
    // shownLines_ is empty before the first call and an empty optional equals no value, so the
    // first pass builds the box even for a sale without lines. Later passes, such as one per
    // keystroke, return here.
    if (shownLines_ == state.lines) return;
    shownLines_ = state.lines;
    // Built again only when the lines change (a rate saved from the settings prompt).
    discardLater(linesBody_);
    linesBody_ = new QWidget(linesLayout_->parentWidget());
    auto* body = new QVBoxLayout(linesBody_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(linesLayout_->spacing());
    linesLayout_->addWidget(linesBody_);
    QWidget* box = linesBody_;
    body->addWidget(gib_parts::caption(box, QStringLiteral("Fatura Kalemleri & KDV Dağılımı")));
    // Shows name, quantity and unit on the left, VAT rate and gross amount on the right. A rate of
    // 20 gives "%20 KDV" before the amount, with the percent sign first as in Turkish.
    for (const GibInvoiceLine& line : state.lines.lines) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(line.item.name + QStringLiteral(" (") + gibQuantityText(line.item.quantity) +
                                    QLatin1Char(' ') + gibUnitWordOf(line.item.unit) + QLatin1Char(')'),
                                box);
        name->setWordWrap(true);
        auto* amount = new QLabel(QStringLiteral("%") + QString::number(static_cast<long long>(line.item.vatRate)) +
                                      QStringLiteral(" KDV  •  ") + gibAmountText(line.gross),
                                  box);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name, 1);
        row->addWidget(amount);
        body->addLayout(row);
    }
    // The totals come ready from the state and are not summed from the rows above, so the box
    // cannot drift from the figures the notifier holds.
    const std::pair<const char*, MoneyCents> totals[] = {
        {"KDV Hariç Matrah:", state.lines.totalWithoutVat},
        {"Hesaplanan Toplam KDV:", state.lines.totalVat},
        {"Genel Toplam (Ödenecek):", state.lines.totalAmount},
    };
    for (const auto& [label, value] : totals) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(QString::fromUtf8(label), box);
        auto* figure = new QLabel(gibAmountText(value), box);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figure->setStyleSheet(QStringLiteral("font-weight: bold;"));
        row->addWidget(text, 1);
        row->addWidget(figure);
        body->addLayout(row);
    }
}

// Brings all the widgets in line with one state and can be called repeatedly with the same one.
// The step value must stay within 0 to 3, since it indexes kStepTexts and the default button names
// directly.
void CreateGibInvoiceDialog::render(const CreateGibInvoiceState& state) {
    const int step = static_cast<int>(state.step);
    title_->setText(QString::fromUtf8(kStepTexts[step].title));
    subtitle_->setText(QString::fromUtf8(kStepTexts[step].subtitle));
    setWindowTitle(title_->text());
    // shownStep_ starts at -1, so the first render always sets up its page. Afterwards, changes
    // within a step neither refit the page nor reassign the default button.
    if (step != shownStep_) {
        shownStep_ = step;
        fitStep(step);
        // Enter runs the step's own action.
        const QString defaults[] = {QStringLiteral("gibDraftOnly"), QStringLiteral("gibVerify"),
                                    QStringLiteral("gibFinishSigned"), QStringLiteral("gibFinishDraft")};
        if (auto* main = findChild<QPushButton*>(defaults[step])) main->setDefault(true);
    }
    error_->setText(state.error.value_or(QString()));
    error_->setVisible(state.error.has_value());
    renderLines(state);
    const CreateGibInvoiceForm& form = state.form;
    const std::pair<QLineEdit*, const QString*> fields[] = {
        {identifier_, &form.identifier}, {name_, &form.name},           {city_, &form.city},
        {district_, &form.district},     {taxOffice_, &form.taxOffice}, {phone_, &form.phone},
        {address_, &form.address}};
    // Writing only on a difference protects typing: setText() moves the cursor to the end and
    // clears the undo history. After pushForm() the state normally equals the field, so a
    // correction in the middle of a name keeps its cursor position.
    for (const auto& [edit, text] : fields) {
        if (edit->text() != *text) edit->setText(*text);
    }
    gib_parts::setError(identifierError_, state.identifierError);
    gib_parts::setError(nameError_, state.nameError);
    draft_->setEnabled(!state.isBusy);
    sign_->setEnabled(!state.isBusy);
    // isBusy is one flag for all the actions, so the step is checked as well: the sending text
    // belongs to work started from the form, not to signing on the SMS page.
    draft_->setText(state.isBusy && state.step == CreateGibInvoiceStep::form
                        ? QStringLiteral("GİB'e İletiliyor...")
                        : QStringLiteral("⚡  Taslak Kaydet (Hızlı Kasa - SMS Beklemez)"));
    // Falls back to a general wording when the number is absent or blank, so a value of two spaces
    // is treated like none. The presence check must come first, as it guards the dereference.
    const QString phone = state.phoneShown && !state.phoneShown->trimmed().isEmpty() ? *state.phoneShown
                                                                                     : QStringLiteral("yetkili telefon");
    smsText_->setText(QStringLiteral("Gelir İdaresi Başkanlığı sistemine kayıtlı yetkili cep telefonunuza (") + phone +
                      QStringLiteral(") 6 haneli bir SMS şifresi gönderildi."));
    verify_->setEnabled(!state.isBusy);
    code_->setEnabled(!state.isBusy);
    verify_->setText(state.isBusy ? QStringLiteral("GİB Tarafından İmzalanıyor...")
                                  : QStringLiteral("Faturayı Doğrula ve Resmileştir (İmzala)"));
    // Empty until a record with an identifier exists; the labels then carry just their prefix.
    // Both result pages are updated, although at most one is showing.
    const QString ettn = state.record ? state.record->gibUuid.value_or(QString()) : QString();
    signedEttn_->setText(QStringLiteral("ETTN / UUID: ") + ettn);
    draftEttn_->setText(QStringLiteral("ETTN / UUID: ") + ettn);
    signedBuyer_->setText(form.name);
    signedTotal_->setText(gibAmountText(state.lines.totalAmount));
    // Closing needs confirmation only on the form step with changed data. Because values are
    // compared, typing a letter and deleting it again makes the form clean, and later steps never
    // count as dirty.
    guard_->setDirty(state.step == CreateGibInvoiceStep::form && form != initialForm_);
    // Must follow the setEnabled() call above, since a disabled field cannot take focus. It also
    // returns the cursor to the code after a failed attempt, during which the field was disabled.
    if (state.step == CreateGibInvoiceStep::smsCode && !state.isBusy && isVisible()) code_->setFocus();
}

void CreateGibInvoiceDialog::promptMissingSettings() {
    // prompt_ is a QPointer and the box deletes itself on close, so it becomes null by itself.
    // Repeated requests while the box is open are ignored, and a later one can open a new box.
    if (prompt_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("GİB Ayarları Eksik"),
                                QStringLiteral("e-Arşiv fatura kesebilmek için önce Ayarlar bölümünden GİB İnteraktif "
                                               "Vergi Dairesi kullanıcı adı ve şifrenizi tanımlamalısınız."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("gibSettingsMissing"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QStringLiteral("Kapat"), QMessageBox::RejectRole);
    QPushButton* open = box->addButton(QStringLiteral("Ayarları Aç"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("gibOpenSettings"));
    const QPointer<CreateGibInvoiceDialog> self(this);
    connect(open, &QPushButton::clicked, this, [self] {
        if (!self) return;
        GibSettingsDialog::show(self, self->container_);
        // The lines show the saved default rate once the settings close.
        const QList<GibSettingsDialog*> opened = self->findChildren<GibSettingsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (!opened.isEmpty()) {
            connect(opened.last(), &QDialog::finished, self, [self] {
                if (self) self->notifier_->refreshDefaultRate();
            });
        }
    });
    prompt_ = box;
    box->open();
}

// accept(), reject(), Esc and the window's close button all end up here. The notifier is closed
// before QDialog::done() hides the dialog and emits its finished signal.
void CreateGibInvoiceDialog::done(int result) {
    notifier_->close();
    QDialog::done(result);
}

// The dialog deletes itself on close, so a caller that keeps the returned pointer should hold it
// in a QPointer. A null context opens the dialog without a parent.
CreateGibInvoiceDialog* CreateGibInvoiceDialog::show(QWidget* context, ProviderContainer& container,
                                                     std::optional<CustomerEntity> customer, const SaleEntity& sale,
                                                     MoneyCents total) {
    Q_UNUSED(total);
    QWidget* parent = context ? context->window() : nullptr;
    auto* dialog = new CreateGibInvoiceDialog(parent, container,
                                              createGibInvoiceServices(container, QPointer<QObject>(parent)), sale,
                                              std::move(customer));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace korvala

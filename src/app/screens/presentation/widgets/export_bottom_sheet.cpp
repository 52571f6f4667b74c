/*
 * Shows a customer's statement exports as three tiles in a frameless dialog at the bottom edge of
 * its window. A click goes through `start` to a coroutine that runs the action on the shared
 * StatementExportSheet, and `finish` then closes the dialog or leaves it open with a notice. The
 * summary action gets a callback that asks the user for consent in a second dialog. The sheet
 * object holds the state, and `render` copies it onto the tiles after each step. The coroutine
 * shares ownership of that object, so an action can outlive the dialog.
 */
#include "presentation/widgets/export_bottom_sheet.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/customer_money_providers.h"
#include "presentation/widgets/bottom_sheet_frame.h"

namespace korvala {

namespace {

using Action = StatementExportSheet::Action;

const QColor kWhatsAppGreen(0x25, 0xD3, 0x66);

// The fixed part of a tile. The accent colours the icon's background, the spinner and the focus
// border; `name` becomes the button's object name.
struct TileLook {
    Action action;
    QString icon;
    QColor accent;
    QString name;
};

// `render` pairs tiles with the sheet's options by index, so this order must be the order of
// `options()`. A new action needs its place in both.
const std::array<TileLook, 3>& tileLooks() {
    static const std::array<TileLook, 3> looks{{
        {Action::whatsAppSummary, QStringLiteral("WA"), kWhatsAppGreen, QStringLiteral("whatsAppSummaryOption")},
        {Action::pdf, QStringLiteral("PDF"), PosFixedColors::dangerRed, QStringLiteral("pdfOption")},
        {Action::excel, QStringLiteral("XLS"), PosFixedColors::brandGreen, QStringLiteral("excelOption")},
    }};
    return looks;
}

void notify(const QString& text, const QColor& color) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    AppNotificationHost::show(std::move(notice));
}

// Everything is taken by value because a coroutine's frame keeps its parameters across a wait,
// while references could dangle. The shared pointer keeps the sheet object alive until the action
// has ended. `confirm` is used by the summary only; the file exports ask nothing.
QCoro::Task<> runAction(std::shared_ptr<StatementExportSheet> sheet, Action action,
                        StatementExportSheet::Confirm confirm, std::function<void(StatementExportSheet::Outcome)> done) {
    QCoro::Task<StatementExportSheet::Outcome> running =
        action == Action::whatsAppSummary ? sheet->sendSummary(std::move(confirm)) : sheet->exportFile(action);
    const StatementExportSheet::Outcome outcome = co_await std::move(running);
    done(outcome);
}

}  // namespace

ExportBottomSheet::ExportBottomSheet(QWidget* parent, CustomerEntity customer,
                                     std::vector<FinancialTransactionEntity> transactions,
                                     StatementExportServices services)
    : QDialog(parent ? parent->window() : nullptr),
      sheet_(std::make_shared<StatementExportSheet>(std::move(customer), std::move(transactions), std::move(services))) {
    setObjectName(QStringLiteral("exportBottomSheet"));
    // The window itself stays see-through, so only what `paintEvent` draws is visible as the
    // sheet's shape.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Dışa Aktar"));
    const PosColorPalette& colors = posColors(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 18);
    layout->setSpacing(10);
    auto* handle = new QFrame(this);
    handle->setFixedSize(44, 5);
    handle->setStyleSheet(QStringLiteral("background: #9CA3AF; border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout;
    auto* upload = new QLabel(QStringLiteral("↑"), this);
    upload->setFixedSize(40, 40);
    upload->setAlignment(Qt::AlignCenter);
    upload->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-size: 20px;")
                              .arg(colors.info.tint.name(), colors.info.text.name()));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Dışa Aktar"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* name = new QLabel(sheet_->customer().name, this);
    name->setObjectName(QStringLiteral("exportCustomerName"));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    // Ignoring the width hint keeps a long name from widening the sheet; the tooltip has it in
    // full.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(sheet_->customer().name);
    titles->addWidget(title);
    titles->addWidget(name);
    header->addWidget(upload);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    count_ = new QLabel(sheet_->countLine(), this);
    count_->setObjectName(QStringLiteral("exportCountLine"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    layout->addWidget(count_);

    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        const TileLook& look = tileLooks()[index];
        Tile& tile = tiles_[index];
        tile.action = look.action;
        tile.button = new QPushButton(this);
        tile.button->setObjectName(look.name);
        tile.button->setMinimumHeight(64);
        tile.button->setAutoDefault(true);
        tile.button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: "
                                                  "10px; background: %2; } QPushButton:focus { border: 2px solid %3; }")
                                       .arg(colors.border.name(), colors.card.name(), look.accent.name()));
        // The button carries no text of its own; a layout inside it holds the labels that make up
        // the tile.
        auto* row = new QHBoxLayout(tile.button);
        row->setContentsMargins(12, 8, 12, 8);
        tile.icon = new QLabel(look.icon, tile.button);
        tile.icon->setFixedSize(38, 38);
        tile.icon->setAlignment(Qt::AlignCenter);
        QColor tint = look.accent;
        tint.setAlpha(40);
        // HexArgb keeps the alpha, which plain `name()` would drop. An alpha of 40 is hex 28, so
        // the colour 25D366 becomes #2825d366, a tint of about 16 %.
        tile.icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; font-size: 13px; font-weight: bold;")
                                     .arg(tint.name(QColor::HexArgb)));
        tile.spinner = new PosSpinner(look.accent, 22, tile.button);
        tile.spinner->hide();
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        tile.title = new QLabel(tile.button);
        tile.title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        tile.subtitle = new QLabel(tile.button);
        tile.subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors.textSecondary.name()));
        tile.subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(tile.title);
        texts->addWidget(tile.subtitle);
        tile.chevron = new QLabel(QStringLiteral("›"), tile.button);
        tile.chevron->setStyleSheet(QStringLiteral("font-size: 20px; color: %1;").arg(colors.textMuted.name()));
        for (QWidget* part : std::initializer_list<QWidget*>{tile.icon, tile.spinner, tile.title, tile.subtitle, tile.chevron}) {
            // The parts lie on top of the button; presses pass through them, so the whole tile
            // reacts as one button.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        row->addWidget(tile.icon);
        row->addWidget(tile.spinner);
        row->addLayout(texts, 1);
        row->addWidget(tile.chevron);
        const Action action = look.action;
        connect(tile.button, &QPushButton::clicked, this, [this, action] { start(action); });
        layout->addWidget(tile.button);
    }
    // Gives the titles and subtitles their first texts, which `place` needs before it measures the
    // height.
    render();
}

// Places the sheet before showing it, so it does not appear elsewhere first, then focuses the
// first enabled tile, if there is one. The sheet deletes itself on closing, so a caller that keeps
// the pointer must guard it, for instance with a QPointer.
ExportBottomSheet* ExportBottomSheet::open(ProviderContainer& container, QWidget* parent, const CustomerEntity& customer,
                                           std::vector<FinancialTransactionEntity> transactions) {
    auto* sheet = new ExportBottomSheet(parent, customer, std::move(transactions), statementExportServices(container));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->place();
    // Qualified because the static `open` of this class hides QDialog's.
    sheet->QDialog::open();
    for (const Tile& tile : sheet->tiles_) {
        if (tile.button->isEnabled()) {
            tile.button->setFocus();
            break;
        }
    }
    return sheet;
}

// The awaitable form of `open`: it completes once the sheet has closed or been destroyed. The
// container is used only before the wait, so the reference need not last beyond it; the customer
// and transactions are taken by value.
QCoro::Task<> ExportBottomSheet::show(ProviderContainer& container, QWidget* parent, CustomerEntity customer,
                                      std::vector<FinancialTransactionEntity> transactions) {
    ExportBottomSheet* sheet = open(container, parent, customer, std::move(transactions));
    DialogClosed closed{sheet};
    co_await closed;
}

QPushButton* ExportBottomSheet::optionButton(Action action) const {
    for (const Tile& tile : tiles_) {
        if (tile.action == action) return tile.button;
    }
    return nullptr;
}

// Sits the sheet centred on the bottom edge of the parent's window, at most as wide as
// `maximumWidth` and leaving at least 24 pixels free above. Without a parent it assumes an area of
// 1280 by 720.
void ExportBottomSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    const int width = std::min(area.width(), maximumWidth);
    // Brings the layout up to date so that the size hint counts the current texts.
    layout()->activate();
    const int height = std::min(area.height() - 24, layout()->sizeHint().height());
    setFixedSize(width, height);
    // QRect's `bottom()` is one less than y plus height, hence the + 1. For a window 720 high at y
    // = 0 and a sheet of 400, y is 719 + 1 - 400 = 320, and the sheet ends exactly at 720.
    move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - height);
}

// Brings every tile in line with the sheet's current options and may be called at any time. A
// loading tile swaps its icon and chevron for the spinner and is not dimmed, even when disabled; a
// tile that is disabled without loading is dimmed. `options()` must return at least one entry per
// tile, as the index is not checked.
void ExportBottomSheet::render() {
    const PosColorPalette& colors = posColors(this);
    const std::vector<StatementExportSheet::Option> options = sheet_->options();
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        const StatementExportSheet::Option& option = options[index];
        Tile& tile = tiles_[index];
        tile.title->setText(option.title);
        tile.subtitle->setText(option.subtitle);
        tile.button->setEnabled(option.isEnabled);
        tile.button->setToolTip(option.tooltip.value_or(QString()));
        tile.icon->setVisible(!option.isLoading);
        tile.spinner->setVisible(option.isLoading);
        tile.chevron->setVisible(!option.isLoading);
        const bool isDimmed = !option.isEnabled && !option.isLoading;
        tile.title->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;")
                                      .arg((isDimmed ? colors.textMuted : colors.textPrimary).name()));
        // Drawn at 40 % when it cannot be used.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tile.button->graphicsEffect());
        // The effect is created only when missing and removed only when present, so repeated
        // renders do not stack or rebuild it. The button owns it, and setting null deletes it.
        if (isDimmed && !effect) {
            effect = new QGraphicsOpacityEffect(tile.button);
            effect->setOpacity(0.4);
            tile.button->setGraphicsEffect(effect);
        } else if (!isDimmed && effect) {
            tile.button->setGraphicsEffect(nullptr);
        }
    }
}

// Runs one action at a time: a click while the sheet is busy does nothing. The callbacks hold the
// dialog through a QPointer, since it may be destroyed before the action ends.
void ExportBottomSheet::start(Action action) {
    if (sheet_->isBusy()) return;
    const QPointer<ExportBottomSheet> self(this);
    // A plain lambda, not a coroutine: `self` is copied into the frame of `askThrough`, so the
    // question does not depend on the lambda's captures staying alive.
    StatementExportSheet::Confirm confirm = [self](StatementExportSheet::SummaryQuestion question) {
        return askThrough(self, std::move(question));
    };
    // The action ends even if the sheet is gone; only its notices need the sheet.
    GuardedTaskRunner::start(QCoreApplication::instance(),
                             runAction(sheet_, action, std::move(confirm),
                                       [self](StatementExportSheet::Outcome outcome) {
                                           if (self) self->finish(outcome);
                                       }),
                             QStringLiteral("[ExportBottomSheet] action"));
    // A QCoro task runs up to its first wait as soon as it is called, so this render already shows
    // what the action has changed by then, such as a loading tile.
    render();
}

// Refreshes the tiles first, so they leave the loading state even when the dialog stays open. A
// hidden dialog shows no notice. An outcome that closes the sheet gets a green notice, one that
// keeps it open a red one, and either may have none.
void ExportBottomSheet::finish(const StatementExportSheet::Outcome& outcome) {
    render();
    if (!isVisible()) return;
    if (outcome.closes) {
        accept();
        if (outcome.notice) notify(*outcome.notice, PosFixedColors::brandGreen);
        return;
    }
    if (outcome.notice) notify(*outcome.notice, PosFixedColors::dangerRed);
}

// Answers no when the dialog has gone before the question could be asked.
QCoro::Task<bool> ExportBottomSheet::askThrough(QPointer<ExportBottomSheet> self,
                                                StatementExportSheet::SummaryQuestion question) {
    if (!self) co_return false;
    co_return co_await self->askSummary(std::move(question));
}

// Asks for consent in a dialog on top of the sheet and returns true only if it was accepted. That
// dialog is a child of the sheet and dies with it, which also ends the wait; so nothing after the
// `co_await` may touch a member.
QCoro::Task<bool> ExportBottomSheet::askSummary(StatementExportSheet::SummaryQuestion question) {
    render();
    const PosColorPalette& colors = posColors(this);
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("whatsAppSummaryConfirmation"));
    dialog->setWindowTitle(question.title);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(question.title, dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: %1;").arg(kWhatsAppGreen.name()));
    auto* body = new QLabel(question.body, dialog);
    body->setWordWrap(true);
    body->setMinimumWidth(360);
    auto* recipient = new QLabel(question.recipient, dialog);
    recipient->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* balance = new QLabel(question.balanceText, dialog);
    balance->setObjectName(QStringLiteral("summaryBalance"));
    // A balance that is neither positive nor negative gets the muted colour.
    const QColor tone = question.tone == StatementExportSheet::Tone::positive   ? colors.success.text
                        : question.tone == StatementExportSheet::Tone::negative ? colors.danger.text
                                                                                 : colors.textMuted;
    balance->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(tone.name()));
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addWidget(recipient);
    layout->addWidget(balance);
    auto* buttons = new QHBoxLayout;
    auto* no = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    no->setObjectName(QStringLiteral("summaryNo"));
    auto* yes = new QPushButton(QStringLiteral("WhatsApp İlet"), dialog);
    yes->setObjectName(QStringLiteral("summaryYes"));
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 8px 16px; "
                                      "border-radius: 6px; }")
                           .arg(PosFixedColors::brandGreen.name()));
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    // Enter confirms, as the sending button is both the default and the focused one.
    yes->setDefault(true);
    yes->setFocus();
    // The result lives outside the dialog, which deletes itself on closing and may be gone when
    // the coroutine resumes. It starts as false, so a dialog destroyed without finishing counts as
    // a no.
    const auto isAccepted = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, dialog, [isAccepted](int result) { *isAccepted = result == QDialog::Accepted; });
    confirmation_ = dialog;
    dialog->open();
    DialogClosed closed{dialog};
    co_await closed;
    co_return *isAccepted;
}

// QDialog sends both Escape and a close request through here, so neither can close the sheet while
// an action runs. `finish` closes it with `accept`, which this does not hold back.
void ExportBottomSheet::reject() {
    if (sheet_->isBusy()) return;
    QDialog::reject();
}

void ExportBottomSheet::paintEvent(QPaintEvent*) { paintBottomSheetFrame(*this, posColors(this).surface); }

}  // namespace korvala

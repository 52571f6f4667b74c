/*
 * Shows a working list of permissions as switches in group cards and saves it in the background.
 * The model holds the state: a click on a switch, label or group header changes the model first,
 * and refresh() then copies the model back into the widgets. Saving runs as a coroutine that holds
 * the model and the callback itself and only watches the sheet, so it can finish after the sheet
 * is gone. Success calls the callback and closes the sheet; failure shows a notice and leaves it
 * open. The caller positions the sheet with place().
 */
#include "presentation/pages/settings/widgets/permissions_sheet.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/bottom_sheet_frame.h"

namespace korvala {

namespace {

void setWeight(QWidget* widget, QFont::Weight weight) {
    QFont font = widget->font();
    font.setWeight(weight);
    widget->setFont(font);
}

}  // namespace

// The model must not be null, as its title is read at once. Without a taskOwner the sheet itself
// owns the save task. The widgets are built first and refresh() comes last, since it writes to the
// counter, spinner, button and group rows.
PermissionsSheet::PermissionsSheet(std::shared_ptr<PermissionsSheetModel> model, std::function<void()> saved,
                                   QObject* taskOwner, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), saved_(std::move(saved)), taskOwner_(taskOwner ? taskOwner : this) {
    setObjectName(QStringLiteral("permissionsSheet"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(model_->title());
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 10, 18, 12);
    column->setSpacing(8);
    auto* handle = new QFrame(this);
    handle->setFixedSize(44, 5);
    handle->setStyleSheet(QStringLiteral("background: #9CA3AF; border-radius: 2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(model_->title(), this);
    title->setObjectName(QStringLiteral("permissionsTitle"));
    title->setTextFormat(Qt::PlainText);
    setWeight(title, QFont::Bold);
    texts->addWidget(title);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("permissionsCounter"));
    counter_->setProperty("posRole", QStringLiteral("secondaryText"));
    texts->addWidget(counter_);
    header->addLayout(texts, 1);
    spinner_ = new PosSpinner(colors.accent, 18, this);
    spinner_->hide();
    header->addWidget(spinner_);
    save_ = new QPushButton(QStringLiteral("Kaydet"), this);
    save_->setObjectName(QStringLiteral("permissionsSave"));
    // The minimum size holds the button's shape while refresh() empties its text during a save.
    save_->setMinimumSize(96, 40);
    // QDialog lets Enter press an auto-default button; with this off here and on the group
    // headers, a stray Enter neither saves nor flips a group.
    save_->setAutoDefault(false);
    save_->setToolTip(QStringLiteral("Kaydet (Ctrl+S)"));
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 700; }"
                                        "QPushButton:disabled { background: %2; }")
                             .arg(PosFixedColors::brandGreen.name(), colors.border.name()));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    header->addWidget(save_);
    column->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("posRole", QStringLiteral("divider"));
    column->addWidget(line);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget;
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 4, 4, 4);
    cardColumn->setSpacing(10);
    // Sized before the cards are built, because buildGroup() writes into groups_[index]. Index i
    // means the same group here and in PermissionWorkingList::groups().
    groups_.resize(PermissionWorkingList::groups().size());
    for (int i = 0; i < static_cast<int>(groups_.size()); ++i) cardColumn->addWidget(buildGroup(i));
    cardColumn->addStretch(1);
    scroll->setWidget(cards);
    column->addWidget(scroll, 1);

    refresh();
}

// Builds the card for one group and records its header and rows in groups_[index] for refresh()
// and switchFor(). The card is returned without a parent and gets one when it is added to the card
// column.
QWidget* PermissionsSheet::buildGroup(int index) {
    const PermissionGroup& source = PermissionWorkingList::groups().at(index);
    const PosColorPalette& colors = posColors(this);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("permissionGroup"));
    // Limited to the card by its object name: the row labels are QFrames too and would otherwise
    // get the border.
    card->setStyleSheet(QStringLiteral("QFrame#permissionGroup { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(colors.card.name(), colors.border.name()));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(2);
    Group& group = groups_[index];
    group.header = new QPushButton(card);
    group.header->setObjectName(QStringLiteral("permissionGroupHeader"));
    group.header->setAutoDefault(false);
    group.header->setMinimumHeight(36);
    group.header->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; font-weight: 700; }"));
    // Captures the index and looks the group up again at each click, as the local references end
    // with this call.
    connect(group.header, &QPushButton::clicked, this, [this, index] {
        model_->toggleGroup(PermissionWorkingList::groups().at(index));
        refresh();
    });
    rows->addWidget(group.header);
    for (Permission permission : source.permissions) {
        Row row;
        row.code = Permissions::code(permission);
        auto* line = new QWidget(card);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(28, 2, 0, 2);
        row.label = new QLabel(Permissions::turkishLabel(permission), line);
        row.label->setTextFormat(Qt::PlainText);
        // A QLabel has no clicked signal, so eventFilter() watches it and finds the matching
        // switch through the permissionCode property.
        row.label->installEventFilter(this);
        row.label->setProperty("permissionCode", row.code);
        lineLayout->addWidget(row.label, 1);
        row.toggle = new QCheckBox(line);
        row.toggle->setObjectName(QStringLiteral("permissionSwitch"));
        row.toggle->setProperty("permissionCode", row.code);
        row.toggle->setAccessibleName(Permissions::turkishLabel(permission));
        row.toggle->setStyleSheet(
            QStringLiteral("QCheckBox::indicator { width: 38px; height: 22px; border-radius: 11px; background: %1; }"
                           "QCheckBox::indicator:checked { background: %2; }"
                           "QCheckBox::indicator:disabled { background: %3; }"
                           "QCheckBox:focus { border: 2px solid %4; border-radius: 12px; }")
                .arg(colors.border.name(), PosFixedColors::brandGreen.name(), colors.mutedSurface.name(), colors.accent.name()));
        const QString code = row.code;
        // The clicked signal is not emitted by setChecked(), so refresh() can set the switches
        // without coming back here. The handler has its own copy of the code because row ends with
        // this pass of the loop.
        connect(row.toggle, &QCheckBox::clicked, this, [this, code](bool isOn) {
            model_->setOn(code, isOn);
            refresh();
        });
        lineLayout->addWidget(row.toggle);
        rows->addWidget(line);
        group.rows.push_back(row);
    }
    return card;
}

// Searches the groups in order and gives nullptr for an unknown code, so callers have to check the
// result.
QCheckBox* PermissionsSheet::switchFor(const QString& code) const {
    for (const Group& group : groups_) {
        for (const Row& row : group.rows) {
            if (row.code == code) return row.toggle;
        }
    }
    return nullptr;
}

// Must follow a change to the model, since nothing here listens to it. It rewrites the widgets in
// full, so a group toggle that changes many rows needs no special case.
void PermissionsSheet::refresh() {
    const PermissionWorkingList& list = model_->list();
    counter_->setText(list.counterText());
    const bool isSaving = model_->isSaving();
    save_->setEnabled(!isSaving);
    save_->setText(isSaving ? QString() : QStringLiteral("Kaydet"));
    spinner_->setVisible(isSaving);
    for (int i = 0; i < static_cast<int>(groups_.size()); ++i) {
        const PermissionGroup& source = PermissionWorkingList::groups().at(i);
        Group& group = groups_[i];
        const bool isFull = list.isGroupFull(source);
        group.header->setText(source.icon + QStringLiteral("  ") + source.label +
                              (isFull ? QStringLiteral("        ●  Hepsi Seçili") : QStringLiteral("        ○  Hepsini Seç")));
        group.header->setProperty("isFull", isFull);
        group.header->setEnabled(model_->isGroupEnabled(source));
        for (Row& row : group.rows) {
            const bool isOn = list.contains(row.code);
            // Set from the list even right after a click, so the switch shows what the model holds
            // and not just what was pressed.
            row.toggle->setChecked(isOn);
            row.toggle->setEnabled(model_->isSwitchEnabled(row.code));
            setWeight(row.label, isOn ? QFont::DemiBold : QFont::Normal);
        }
    }
}

void PermissionsSheet::save() {
    // Ctrl+S gets here even while the button is disabled, so the button state alone would not stop
    // a second save.
    if (model_->isSaving()) return;
    // The lambda captures nothing and takes its values as parameters. Parameters are kept in the
    // coroutine's frame, while captures would end with the lambda object when save() returns.
    auto run = [](QPointer<PermissionsSheet> sheet, std::shared_ptr<PermissionsSheetModel> model,
                  std::function<void()> saved) -> QCoro::Task<> {
        // A QCoro task starts when called, so the model has already run up to its first wait when
        // refresh() shows the saving state. The result is awaited only after that.
        QCoro::Task<UserSaveOutcome> saving = model->save();
        if (sheet) sheet->refresh();
        const UserSaveOutcome outcome = co_await std::move(saving);
        if (sheet) sheet->refresh();
        if (outcome.kind == UserSaveOutcome::Kind::saved) {
            if (saved) saved();
            // Tested again because the callback just called may have destroyed the sheet.
            if (sheet) sheet->accept();
        } else if (outcome.kind == UserSaveOutcome::Kind::failed) {
            AppNotice notice;
            notice.text = outcome.notice;
            notice.backgroundColor = PosFixedColors::dangerRed;
            AppNotificationHost::show(std::move(notice));
        }
    };
    GuardedTaskRunner::start(taskOwner_.data(), run(QPointer<PermissionsSheet>(this), model_, saved_),
                             QStringLiteral("[Users] permissions"));
}

bool PermissionsSheet::eventFilter(QObject* watched, QEvent* event) {
    // A tap on a row's label turns its switch, as a tap on the switch does.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString code = watched->property("permissionCode").toString();
        // A disabled switch leaves the event to the base class, so a label can't change what its
        // switch would refuse.
        if (QCheckBox* toggle = switchFor(code); toggle && toggle->isEnabled()) {
            model_->toggle(code);
            refresh();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PermissionsSheet::keyPressEvent(QKeyEvent* event) {
    // Keys the switches leave reach the sheet; no window-wide shortcut, so another page's
    // Ctrl+S never fires under it.
    if (event->matches(QKeySequence::Save)) {
        save();
        event->accept();
        return;
    }
    // The base class turns Esc into reject().
    QDialog::keyPressEvent(event);
}

// Centres the sheet on the parent's window and rests it on the bottom edge. For the 1280 x 720
// fallback it is 760 wide and 612 high, at x = 260 and y = 108.
void PermissionsSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    const int width = std::min(area.width(), maximumWidth);
    const int height = static_cast<int>(area.height() * heightShare);
    setFixedSize(width, height);
    // QRect::bottom() is the last row inside the area, one less than y plus height, hence the + 1.
    move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - height);
}

void PermissionsSheet::paintEvent(QPaintEvent*) { paintBottomSheetFrame(*this, posColors(this).surface); }

}  // namespace korvala

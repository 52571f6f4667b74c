/*
 * Draws a dialog's cancel and confirm buttons from one stored config and runs that config's
 * callbacks. Both setters change the config and call render, which derives texts, enabled states
 * and the spinner from it. Once shown, the footer also filters its window's key presses and turns
 * an otherwise unused Enter into a button click, so keyboard and mouse end in the same handlers.
 */
#include "presentation/widgets/pos_dialog_footer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/window_event_watch.h"

namespace korvala {

namespace {

// Style sheet rules that select on a dynamic property are matched again only on a new polish, so
// changing "busy" or "destructive" alone would leave the old look.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

PosDialogFooter::PosDialogFooter(PosDialogFooterConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      cancel_(new QPushButton(this)),
      confirm_(new QPushButton(this)),
      spinner_(new PosSpinner(QColor(Qt::white), 20, confirm_)) {
    setObjectName(QStringLiteral("posDialogFooter"));
    cancel_->setObjectName(QStringLiteral("posDialogCancel"));
    confirm_->setObjectName(QStringLiteral("posDialogConfirm"));
    cancel_->setProperty("posRole", QStringLiteral("dialogCancel"));
    confirm_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    for (QPushButton* button : {cancel_, confirm_}) {
        button->setFixedHeight(buttonHeight);
        // A focused auto-default button takes Enter itself; with this off the key travels up to
        // the window, where eventFilter picks the button.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Stretch shares what the spacing leaves: in a width of 512, 500 remain, 200 for cancel and
    // 300 for confirm.
    layout->addWidget(cancel_, 2);
    layout->addWidget(confirm_, 3);
    auto* spinnerLayout = new QHBoxLayout(confirm_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (config_.onCancel && !config_.isBusy) config_.onCancel();
    });
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (config_.onConfirm && !config_.isBusy) config_.onConfirm();
    });
    render();
}

void PosDialogFooter::setConfig(PosDialogFooterConfig config) {
    config_ = std::move(config);
    render();
}

void PosDialogFooter::setBusy(bool isBusy) {
    config_.isBusy = isBusy;
    render();
}

void PosDialogFooter::render() {
    cancel_->setText(config_.cancelLabel);
    cancel_->setEnabled(!config_.isBusy);
    // The spinner is centred on this same button, so the text makes room for it; the accessible
    // name keeps the label meanwhile.
    confirm_->setText(config_.isBusy ? QString() : config_.confirmLabel);
    confirm_->setAccessibleName(config_.confirmLabel);
    confirm_->setEnabled(!config_.isBusy && bool(config_.onConfirm));
    confirm_->setProperty("destructive", config_.isDestructive);
    confirm_->setProperty("busy", config_.isBusy);
    spinner_->setVisible(config_.isBusy);
    repolish(confirm_);
}

void PosDialogFooter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchOwnWindow(this, filteredWindow_);
}

bool PosDialogFooter::eventFilter(QObject* watched, QEvent* event) {
    // Enter reaches the window when the focused field did not use it.
    if (watched == filteredWindow_ && event->type() == QEvent::KeyPress && isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A held key repeats; one confirm is what was meant.
            if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return true;
            QPushButton* target = cancel_->hasFocus() ? cancel_ : confirm_;
            if (target->isEnabled()) target->click();
            // Swallowed even when the target is disabled, so Enter during busy does not go on to
            // the window's own key handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvala

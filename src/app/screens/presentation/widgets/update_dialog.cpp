#include "presentation/widgets/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "infrastructure/services/release_manager_service.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/dialog_closed.h"

namespace korvala {

UpdateDialog::UpdateDialog(std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer, QWidget* parent)
    : QDialog(parent), notifier_(std::make_shared<UpdateDialogNotifier>(std::move(releases), std::move(offer))) {
    setObjectName(QStringLiteral("updateDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Güncelleme"));
    setMinimumWidth(480);
    const UpdateInfo& shown = notifier_->offer();

    auto* title = new QLabel(QStringLiteral("Yeni sürüm hazır: %1").arg(shown.version), this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: 600;"));
    title->setWordWrap(true);
    auto* notes = new QPlainTextEdit(shown.notes.isEmpty() ? QStringLiteral("Sürüm notu yok.") : shown.notes, this);
    notes->setObjectName(QStringLiteral("updateNotes"));
    notes->setReadOnly(true);
    notes->setFocusPolicy(Qt::NoFocus);
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("updateStatus"));
    status_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("updateProgress"));
    progress_->setFormat(QStringLiteral("%p%"));
    installButton_ = new QPushButton(QStringLiteral("Şimdi güncelle"), this);
    installButton_->setObjectName(QStringLiteral("updateInstall"));
    installButton_->setDefault(true);
    laterButton_ = new QPushButton(QStringLiteral("Daha sonra"), this);
    laterButton_->setObjectName(QStringLiteral("updateLater"));
    laterButton_->setVisible(!shown.isForced);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(laterButton_);
    buttons->addWidget(installButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    if (shown.isForced) {
        auto* forced = new QLabel(QStringLiteral("Bu güncelleme zorunludur."), this);
        forced->setObjectName(QStringLiteral("updateForced"));
        layout->addWidget(forced);
    }
    layout->addWidget(notes, 1);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    connect(installButton_, &QPushButton::clicked, this, [this] { install(); });
    connect(laterButton_, &QPushButton::clicked, this, [this] { reject(); });
    subscription_ = notifier_->addListener([this](const UpdateDialogState& state) { render(state); });
}

UpdateDialog::~UpdateDialog() {
    subscription_.cancel();
    notifier_->dispose();
}

void UpdateDialog::install() {
    GuardedTaskRunner::start(this, notifier_->install(), QStringLiteral("[UpdateDialog]"));
}

void UpdateDialog::reject() {
    const UpdateDialogState& state = notifier_->state();
    if (notifier_->offer().isForced || state.isBusy() || state.phase == UpdateDialogState::Phase::started) return;
    QDialog::reject();
}

void UpdateDialog::render(const UpdateDialogState& state) {
    using Phase = UpdateDialogState::Phase;
    progress_->setVisible(state.isBusy() || state.phase == Phase::started);
    if (state.total > 0) {
        progress_->setRange(0, 1000);
        progress_->setValue(static_cast<int>(state.received * 1000 / state.total));
    } else {
        progress_->setRange(0, state.phase == Phase::downloading ? 0 : 1000);
        progress_->setValue(state.phase == Phase::started ? 1000 : 0);
    }
    status_->setText(state.message);
    status_->setStyleSheet(state.phase == Phase::failed ? QStringLiteral("color: #b3261e;") : QString());
    installButton_->setEnabled(!state.isBusy() && state.phase != Phase::started);
    installButton_->setText(state.phase == Phase::failed ? QStringLiteral("Tekrar dene") : QStringLiteral("Şimdi güncelle"));
    laterButton_->setEnabled(!state.isBusy() && state.phase != Phase::started);
    if (state.phase == Phase::started) accept();
}

QCoro::Task<bool> showUpdateDialog(QWidget* context, QString deviceIdentity, std::optional<QString> accessToken,
                                   std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer) {
    Q_UNUSED(deviceIdentity);
    Q_UNUSED(accessToken);
    if (!offer.isUpdateAvailable || !releases) co_return false;
    const QPointer<QDialog> dialog = new UpdateDialog(std::move(releases), std::move(offer), context);
    dialog->open();
    DialogClosed closed{dialog};
    co_await closed;
    if (!dialog) co_return false;
    const bool isStarted = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return isStarted;
}

}  // namespace korvala

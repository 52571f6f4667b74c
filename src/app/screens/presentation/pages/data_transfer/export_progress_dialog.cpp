/*
 * Runs a catalogue export inside a modal dialog and then passes the finished zip on for saving.
 * The first show arms a timer, the timer starts run(), and run() takes a State value through
 * progress to done or failed. Changes of that state go through apply(), which sets the widgets
 * from it. The phase also decides who may close the dialog: the user can do so only after a
 * failure, while a successful run closes it by itself and posts a notice.
 */
#include "presentation/pages/data_transfer/export_progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "config/theme/pos_color_palette.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/dataset_import_controller.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/catalogue_providers.h"

namespace korvala {

using catalogue_export_progress::Phase;
using catalogue_export_progress::State;

namespace {

// An AppError gives its own message(); any other exception falls back to what(), decoded as UTF-8
// so that non-ASCII letters come through.
QString failureText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

ExportProgressDialog::ExportProgressDialog(ProviderContainer& container, Options options, QWidget* parent)
    : QDialog(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("exportProgressDialog"));
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    setWindowTitle(state_.title());
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(14);
    title_ = new QLabel(state_.title(), this);
    title_->setObjectName(QStringLiteral("exportTitle"));
    title_->setProperty("posRole", QStringLiteral("sectionTitle"));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    auto* symbols = new QHBoxLayout;
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 40, this);
    sign_ = new QLabel(this);
    sign_->setObjectName(QStringLiteral("exportSign"));
    sign_->setAlignment(Qt::AlignCenter);
    // The 44 pixel square goes with the 22 pixel radius in apply(), which makes the sign a circle;
    // change both together.
    sign_->setFixedSize(44, 44);
    symbols->addStretch(1);
    symbols->addWidget(spinner_);
    symbols->addWidget(sign_);
    symbols->addStretch(1);
    column->addLayout(symbols);
    status_ = new QLabel(state_.statusText, this);
    status_->setObjectName(QStringLiteral("exportStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    column->addWidget(status_);
    bar_ = new QProgressBar(this);
    // The bar counts in thousandths, and apply() multiplies the fraction by the same 1000.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    column->addWidget(bar_);
    close_ = new QPushButton(QStringLiteral("Kapat"), this);
    close_->setObjectName(QStringLiteral("exportClose"));
    close_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    close_->setAutoDefault(true);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (state_.phase() == Phase::failed) QDialog::reject();
    });
    column->addWidget(close_, 0, Qt::AlignHCenter);
    // apply() takes its argument by value, so passing state_ itself works on a copy. The call
    // brings the visibility of spinner, sign, bar and button in line with the starting phase
    // before the dialog is shown.
    apply(state_);
}

// The time is written without separators and to the second, so 14:07:09 ends the name in
// "_140709.zip". Names sort in order of time, and two archives of the same second get the same
// name.
QString ExportProgressDialog::archiveName(const QDateTime& localTime) {
    return QStringLiteral("korvala_katalog_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
}

void ExportProgressDialog::apply(State next) {
    state_ = std::move(next);
    const Phase phase = state_.phase();
    setWindowTitle(state_.title());
    title_->setText(state_.title());
    spinner_->setVisible(phase == Phase::running);
    sign_->setVisible(phase != Phase::running);
    const bool isFailed = phase == Phase::failed;
    const QColor colour = isFailed ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    sign_->setText(isFailed ? QStringLiteral("!") : QStringLiteral("✓"));
    sign_->setStyleSheet(QStringLiteral("QLabel { border-radius: 22px; background: %1; color: white; font-size: 22px; font-weight: 700; }")
                             .arg(colour.name()));
    // The failed phase has to come with a filled errorText, as it is dereferenced without a test;
    // run() sets the text in both of its failure branches.
    status_->setText(isFailed ? *state_.errorText : state_.statusText);
    bar_->setVisible(phase == Phase::running);
    // Clamped first, then cut to a whole step: 0.4375 becomes 437, and a fraction of 1.2 stays at
    // 1000.
    bar_->setValue(static_cast<int>(std::clamp(state_.progress, 0.0, 1.0) * 1000));
    close_->setVisible(isFailed);
    if (isFailed) close_->setFocus(Qt::OtherFocusReason);
}

// A dialog gets a show event each time it is shown again, so the flag lets only the first one arm
// the timer. With the dialog as the timer's context, the call is dropped if the dialog is
// destroyed before it fires.
void ExportProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (isScheduled_) return;
    isScheduled_ = true;
    QTimer::singleShot(150, this, &ExportProgressDialog::startExport);
}

void ExportProgressDialog::startExport() {
    if (isStarted_ || !isVisible()) return;
    isStarted_ = true;
    GuardedTaskRunner::start(this, run(), QStringLiteral("[ExportProgressDialog]"));
}

void ExportProgressDialog::reject() {
    // Running or about to close by itself: the export is not cancelled.
    if (state_.phase() == Phase::failed) QDialog::reject();
}

// Requests to close the window arrive here. Outside the failed phase the event is ignored, which
// keeps the dialog open while the export goes on.
void ExportProgressDialog::closeEvent(QCloseEvent* event) {
    if (state_.phase() == Phase::failed) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

QCoro::Task<> ExportProgressDialog::run() {
    // The pointer turns null when the dialog is destroyed. The lambdas hold copies of it, so a
    // late progress report ends at the check without reaching a dead dialog.
    const QPointer<ExportProgressDialog> alive(this);
    const auto shown = [alive] { return alive && alive->isVisible(); };
    std::function<void(double)> progress = [alive, shown](double fraction) {
        if (!shown()) return;
        // Starts from a copy of the current state, so a report changes only the fraction and its
        // text and leaves the other fields alone.
        State next = alive->state_;
        next.progress = fraction;
        next.statusText = catalogue_export_progress::statusText(fraction);
        alive->apply(std::move(next));
    };
    std::optional<QString> failure;
    QByteArray zip;
    try {
        // Held in the coroutine, so the controller lives until the archive is written.
        const std::shared_ptr<DatasetImportController> controller = container_.read(datasetImportControllerProvider);
        QCoro::Task<QByteArray> writing = controller->exportToZip(std::move(progress));
        QCoro::Task<QByteArray> watched = GuardedTaskRunner::guarded(this, std::move(writing));
        zip = co_await std::move(watched);
    } catch (const std::exception& error) {
        if (!alive) co_return;
        failure = failureText(error);
    }
    // Members are used from here on, so the dialog must still exist. If it is gone or hidden, the
    // result is dropped and nothing is saved.
    if (!shown()) co_return;
    if (failure) {
        State failed = state_;
        failed.errorText = *failure;
        apply(std::move(failed));
        co_return;
    }
    State done = state_;
    done.isDone = true;
    done.progress = 1;
    done.statusText = catalogue_export_progress::kDoneStatus;
    apply(std::move(done));
    try {
        const QDateTime now = options_.now ? options_.now() : QDateTime::currentDateTime();
        saved_ = FileSaverHelper::saveAndShareFile(zip, this, archiveName(now), options_.share);
    } catch (const std::exception& error) {
        State failed = state_;
        failed.errorText = failureText(error);
        apply(std::move(failed));
        co_return;
    }
    if (!isVisible()) co_return;
    AppNotice notice;
    notice.text = catalogue_export_progress::kSavedNotice;
    notice.backgroundColor = PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(4000);
    // Copied out before accept(), which may schedule the dialog's deletion; after that call only
    // locals are used.
    const std::function<void(AppNotice)> notify = options_.notify;
    QDialog::accept();
    if (notify) {
        notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// Returns at once, with the export still to come. The dialog deletes itself on closing, so a
// caller that keeps the pointer needs a QPointer.
ExportProgressDialog* openCatalogueExportDialog(ProviderContainer& container, QWidget* parent, ExportProgressDialogOptions options) {
    auto* dialog = new ExportProgressDialog(container, std::move(options), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace korvala

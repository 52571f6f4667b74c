#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/models/permission.h"
#include "platform/guarded_task_runner.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/notification_settings_providers.h"

namespace korvala {

namespace {

// Fits with the expiry notice on a 600-pixel screen.
constexpr int kQrSide = 200;
QLabel* wrapped(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QString filledButton(const QColor& fill) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 18px;"
                          " font-weight: 600; } QPushButton:focus { outline: 2px solid %2; }")
        .arg(fill.name(), fill.darker(140).name());
}

// One numbered step: a green circle with the number beside its text.
QWidget* step(const QString& number, const QString& text, const PosColorPalette& colors, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* badge = new QLabel(number, row);
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 11px; font-weight: 700;")
                             .arg(PosFixedColors::brandGreen.name()));
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    layout->addWidget(badge);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

// The view left fades out while the new one fades in. The new one is the live view under an
// opacity effect, so it shows the flow's newest at every frame and no change waits for the fade.
class EvolutionQrFade final : public QWidget {
public:
    EvolutionQrFade(QWidget* incoming, QWidget* parent) : QWidget(parent), incoming_(incoming) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(kFade);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (!isFading()) return;
            progress_ = value.toReal();
            if (effect_) effect_->setOpacity(progress_);
            update();
        });
        connect(animation_, &QVariantAnimation::finished, this, [this] { finish(); });
        hide();
    }

    void start(QPixmap picture, const QRect& place) {
        finish();
        picture_ = std::move(picture);
        progress_ = 0.0;
        effect_ = new QGraphicsOpacityEffect(incoming_);
        effect_->setOpacity(0.0);
        incoming_->setGraphicsEffect(effect_);
        setGeometry(place);
        show();
        animation_->start();
    }

    // Both views take their end look at once: the old one gone, the new one whole and without
    // the effect, exactly as drawn when no fade runs.
    void finish() {
        animation_->stop();
        progress_ = 1.0;
        if (effect_) incoming_->setGraphicsEffect(nullptr);
        hide();
        picture_ = QPixmap();
    }

    bool isFading() const { return animation_->state() == QAbstractAnimation::Running; }
    qreal incomingOpacity() const { return effect_ ? effect_->opacity() : 1.0; }
    qreal outgoingOpacity() const { return isVisible() && !picture_.isNull() ? 1.0 - progress_ : 0.0; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.setOpacity(1.0 - progress_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    static constexpr int kFade = 300;
    QWidget* incoming_;
    QVariantAnimation* animation_ = nullptr;
    QPointer<QGraphicsOpacityEffect> effect_;
    QPixmap picture_;
    qreal progress_ = 1.0;
};

EvolutionQRDialog::EvolutionQRDialog(EvolutionQrServices services, ProviderContainer* container, QWidget* parent,
                                     EvolutionQrTimings timings)
    : QDialog(parent), container_(container) {
    setObjectName(QStringLiteral("evolutionQrDialog"));
    setWindowTitle(QStringLiteral("WhatsApp Bağla"));
    setModal(true);
    setMinimumWidth(360);
    setMaximumWidth(440);
    flow_ = new EvolutionQrFlow(std::move(services), timings, this);
    const PosColorPalette& colors = posColors(parent ? parent : this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* tile = new QLabel(QStringLiteral("✆"), this);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; font-size: 18pt;").arg(colors.success.tint.name()));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("WhatsApp Bağla"), this);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: 700; color: %1;").arg(colors.textPrimary.name()));
    auto* subtitle = new QLabel(QStringLiteral("QR kodu WhatsApp ile tara"), this);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("evolutionQrClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setAccessibleName(QStringLiteral("Kapat"));
    connect(close_, &QToolButton::clicked, this, [this] { flow_->close(); });
    header->addWidget(tile);
    header->addLayout(titles, 1);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    views_ = new QStackedWidget(this);
    column->addWidget(views_, 1);
    fade_ = new EvolutionQrFade(views_, this);
    fade_->stackUnder(views_);

    // loading
    auto* loading = new QWidget(views_);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new PosSpinner(PosFixedColors::brandGreen, 32, loading), 0, Qt::AlignHCenter);
    loadingColumn->addWidget(wrapped(QStringLiteral("QR kodu hazırlanıyor…"), loading,
                                     QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    loadingColumn->addStretch(1);
    views_->addWidget(loading);

    // waiting for the scan
    auto* waiting = new QWidget(views_);
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->setSpacing(10);
    qr_ = new QLabel(waiting);
    qr_->setObjectName(QStringLiteral("evolutionQrImage"));
    qr_->setFixedSize(kQrSide, kQrSide);
    qr_->setAlignment(Qt::AlignCenter);
    qr_->setStyleSheet(QStringLiteral("background: white; border-radius: 8px; padding: 8px;"));
    waitingColumn->addWidget(qr_, 0, Qt::AlignHCenter);
    auto* steps = new QFrame(waiting);
    steps->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 8px; }").arg(colors.mutedSurface.name()));
    auto* stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(12, 10, 12, 10);
    stepsColumn->addWidget(step(QStringLiteral("1"), QStringLiteral("WhatsApp'ı aç → ⋮ → Bağlı Cihazlar"), colors, steps));
    stepsColumn->addWidget(step(QStringLiteral("2"), QStringLiteral("\"Cihaz Ekle\" ye dokun"), colors, steps));
    stepsColumn->addWidget(step(QStringLiteral("3"), QStringLiteral("Yukarıdaki QR kodu tara"), colors, steps));
    waitingColumn->addWidget(steps);
    expired_ = wrapped(QStringLiteral("QR kodun süresi doldu. Yeni kod almak için yenileyin."), waiting,
                       QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 8px;")
                           .arg(colors.warning.tint.name(), colors.warning.text.name(), colors.warning.border.name()));
    expired_->setObjectName(QStringLiteral("evolutionQrExpired"));
    waitingColumn->addWidget(expired_);
    expiredRefresh_ = new QPushButton(QStringLiteral("QR'ı Yenile"), waiting);
    expiredRefresh_->setObjectName(QStringLiteral("evolutionQrRenew"));
    expiredRefresh_->setStyleSheet(filledButton(PosFixedColors::brandGreen));
    waitingColumn->addWidget(expiredRefresh_);
    waitingRow_ = new QWidget(waiting);
    auto* waitingLine = new QHBoxLayout(waitingRow_);
    waitingLine->setContentsMargins(0, 0, 0, 0);
    waitingLine->addWidget(new PosSpinner(PosFixedColors::brandGreen, 14, waitingRow_));
    auto* waitingText = new QLabel(QStringLiteral("Bağlantı bekleniyor…"), waitingRow_);
    waitingText->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    waitingLine->addWidget(waitingText, 1);
    refresh_ = new QPushButton(QStringLiteral("QR'ı Yenile"), waitingRow_);
    refresh_->setObjectName(QStringLiteral("evolutionQrRefresh"));
    refresh_->setFlat(true);
    waitingLine->addWidget(refresh_);
    waitingColumn->addWidget(waitingRow_);
    views_->addWidget(waiting);
    connect(refresh_, &QPushButton::clicked, this, [this] { flow_->reload(); });
    connect(expiredRefresh_, &QPushButton::clicked, this, [this] { flow_->reload(); });

    // connected
    auto* connected = new QWidget(views_);
    auto* connectedColumn = new QVBoxLayout(connected);
    connectedColumn->addStretch(1);
    auto* check = new QLabel(QStringLiteral("✓"), connected);
    check->setFixedSize(64, 64);
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 32px; font-size: 26pt; font-weight: 700;")
                             .arg(PosFixedColors::brandGreen.name()));
    connectedColumn->addWidget(check, 0, Qt::AlignHCenter);
    connectedColumn->addWidget(wrapped(QStringLiteral("WhatsApp Bağlandı!"), connected,
                                       QStringLiteral("font-size: 14pt; font-weight: 700; color: %1;")
                                           .arg(colors.success.text.name())));
    connectedName_ = wrapped(QString(), connected, QStringLiteral("font-weight: 600; color: %1;").arg(colors.textPrimary.name()));
    connectedName_->setObjectName(QStringLiteral("evolutionQrAccount"));
    connectedColumn->addWidget(connectedName_);
    connectedColumn->addWidget(wrapped(QStringLiteral("Müşteri bildirimleri artık WhatsApp üzerinden gidecek."), connected,
                                       QStringLiteral("color: %1;").arg(colors.textSecondary.name())));
    unlink_ = new QPushButton(QStringLiteral("Bağlantıyı Kes"), connected);
    unlink_->setObjectName(QStringLiteral("evolutionQrUnlink"));
    unlink_->setFlat(true);
    unlink_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(PosFixedColors::dangerRed.name()));
    connectedColumn->addWidget(unlink_, 0, Qt::AlignHCenter);
    connectedColumn->addStretch(1);
    views_->addWidget(connected);
    connect(unlink_, &QPushButton::clicked, this, [this] { askUnlink(); });

    // error
    auto* failed = new QWidget(views_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    failedColumn->addWidget(wrapped(QStringLiteral("⚠"), failed,
                                    QStringLiteral("font-size: 28pt; color: %1;").arg(PosFixedColors::dangerRed.name())));
    error_ = wrapped(QString(), failed, QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    error_->setObjectName(QStringLiteral("evolutionQrError"));
    failedColumn->addWidget(error_);
    retry_ = new QPushButton(QStringLiteral("Tekrar Dene"), failed);
    retry_->setObjectName(QStringLiteral("evolutionQrRetry"));
    retry_->setStyleSheet(filledButton(PosFixedColors::brandGreen));
    failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    views_->addWidget(failed);
    connect(retry_, &QPushButton::clicked, this, [this] { flow_->reload(); });

    loadingGrace_ = new QTimer(this);
    loadingGrace_->setSingleShot(true);
    loadingGrace_->setInterval(timings.loadingGrace);
    connect(loadingGrace_, &QTimer::timeout, this, [this] {
        if (flow_->state() == EvolutionQrState::loading) showView(0);
    });
    connect(flow_, &EvolutionQrFlow::changed, this, [this] { render(); });
    connect(flow_, &EvolutionQrFlow::finished, this, [this](std::optional<bool> result) {
        if (question_) question_->reject();
        emit finishedWith(result);
        done(result == true ? QDialog::Accepted : QDialog::Rejected);
    });
    render();
}

EvolutionQRDialog::~EvolutionQRDialog() {
    // Whoever waits for the result hears it once, also when the dialog goes with its parent.
    const bool isTold = flow_->isClosed();
    flow_->dispose();
    if (!isTold) emit finishedWith(std::nullopt);
}

void EvolutionQRDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (isStarted_) return;
    isStarted_ = true;
    flow_->reload();
}

void EvolutionQRDialog::reject() {
    // Esc and the window's close go the close button's way, so a link made is still told.
    if (!flow_->isClosed()) {
        flow_->close();
        return;
    }
    QDialog::reject();
}

void EvolutionQRDialog::hideEvent(QHideEvent* event) {
    fade_->finish();
    QDialog::hideEvent(event);
}

bool EvolutionQRDialog::isFading() const { return fade_->isFading(); }

qreal EvolutionQRDialog::incomingOpacity() const { return fade_->incomingOpacity(); }

qreal EvolutionQRDialog::outgoingOpacity() const { return fade_->outgoingOpacity(); }

void EvolutionQRDialog::showView(int index) {
    if (views_->currentIndex() == index) return;
    // A fade under way ends at once; the view it was bringing in is the one that now goes.
    fade_->finish();
    if (isVisible() && views_->currentWidget()) fade_->start(views_->currentWidget()->grab(), views_->geometry());
    views_->setCurrentIndex(index);
}

void EvolutionQRDialog::render() {
    const EvolutionQrFlow& flow = *flow_;
    if (flow.state() != EvolutionQrState::loading) loadingGrace_->stop();
    switch (flow.state()) {
    case EvolutionQrState::loading:
        // A renewal keeps the code in sight for a moment: a quick answer replaces it without
        // the spinner drawn in between.
        if (views_->currentIndex() == 1 && isVisible()) {
            if (!loadingGrace_->isActive()) loadingGrace_->start();
        } else {
            showView(0);
        }
        break;
    case EvolutionQrState::waitingForScan: showView(1); break;
    case EvolutionQrState::connected: showView(2); break;
    case EvolutionQrState::error: showView(3); break;
    }
    // Every redraw of the flow comes here; the picture is made again only for a new code.
    if (!flow.qrImage().isNull() && flow.qrImage().cacheKey() != shownImageKey_) {
        shownImageKey_ = flow.qrImage().cacheKey();
        qr_->setPixmap(QPixmap::fromImage(flow.qrImage().scaled(kQrSide - 16, kQrSide - 16, Qt::KeepAspectRatio,
                                                                Qt::FastTransformation)));
    }
    expired_->setVisible(flow.isExpired());
    expiredRefresh_->setVisible(flow.isExpired());
    waitingRow_->setVisible(!flow.isExpired());
    const QString account = flow.name().value_or(flow.phone().value_or(QString()));
    connectedName_->setText(account);
    connectedName_->setVisible(!account.isEmpty());
    unlink_->setVisible(!flow.isDisconnecting());
    error_->setText(flow.error().value_or(QStringLiteral("Bir hata oluştu.")));
}

void EvolutionQRDialog::askUnlink() {
    if (flow_->isDisconnecting() || question_) return;
    const auto ask = [this](const QString&, const QString&) {
        flow_->beginUnlink();
        const QPointer<EvolutionQRDialog> self(this);
        question_ = openConfirmQuestion(
            this, QStringLiteral("evolutionUnlinkQuestion"), QStringLiteral("WhatsApp Bağlantısını Kes"),
            QStringLiteral("Bağlantı kesilecek ve WhatsApp bildirimleri devre dışı kalacak. Devam etmek istiyor musunuz?"),
            QStringLiteral("Bağlantıyı Kes"), true,
            [self](bool isConfirmed) {
                if (!self) return;
                self->question_ = nullptr;
                if (isConfirmed) self->startUnlink();
            },
            QStringLiteral("İptal"));
    };
    if (!container_) {
        ask(QString(), QString());
        return;
    }
    requirePermissionAccess(this, *container_, ask, Permission::settingsFinance,
                            QStringLiteral("WhatsApp Bağlantısını Kesme"));
}

void EvolutionQRDialog::startUnlink() {
    if (flow_->isClosed()) return;
    const QPointer<EvolutionQRDialog> self(this);
    auto run = [](QPointer<EvolutionQRDialog> dialog) -> QCoro::Task<> {
        const std::optional<QString> notice = co_await dialog->flow_->unlink();
        if (!notice) co_return;
        AppNotice shown;
        shown.text = *notice;
        shown.backgroundColor = PosFixedColors::dangerRed;
        AppNotificationHost::show(std::move(shown));
    };
    GuardedTaskRunner::start(this, run(self), QStringLiteral("[EvolutionQR] unlink"));
}

EvolutionQRDialog* openEvolutionQrDialog(QWidget* parent, ProviderContainer& container,
                                         std::function<void(std::optional<bool>)> closed) {
    auto* dialog = new EvolutionQRDialog(evolutionQrServices(container), &container, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) {
        QObject::connect(dialog, &EvolutionQRDialog::finishedWith, dialog,
                         [closed = std::move(closed)](std::optional<bool> result) { closed(result); });
    }
    dialog->open();
    return dialog;
}

}  // namespace korvala

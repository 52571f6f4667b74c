#include "presentation/pages/settings/widgets/sms_sub_widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

QPushButton* smsActionButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

SmsTemplateTileWidget::SmsTemplateTileWidget(SmsTemplateTileActions actions, QWidget* parent)
    : QFrame(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("smsTemplateTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("smsTemplateTileHeader"));
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setCursor(Qt::PointingHandCursor);
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    switch_ = new QCheckBox(header_);
    switch_->setObjectName(QStringLiteral("templateSwitch"));
    switch_->setAccessibleName(QStringLiteral("WhatsApp bildirimi"));
    connect(switch_, &QCheckBox::clicked, this, [this](bool checked) {
        // The list decides: the box shows the stored value until it is drawn again.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(!checked);
        if (actions_.onSwitch) actions_.onSwitch(checked);
    });
    row->addWidget(switch_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    name_ = new QLabel(header_);
    name_->setObjectName(QStringLiteral("templateName"));
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(name_, 1);
    badge_ = new QLabel(QStringLiteral("Özel"), header_);
    badge_->setObjectName(QStringLiteral("templateCustomBadge"));
    nameRow->addWidget(badge_);
    texts->addLayout(nameRow);
    trigger_ = new QLabel(header_);
    trigger_->setObjectName(QStringLiteral("templateTrigger"));
    trigger_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(trigger_);
    row->addLayout(texts, 1);
    edit_ = new QToolButton(header_);
    edit_->setObjectName(QStringLiteral("templateEditButton"));
    edit_->setText(QStringLiteral("✎"));
    edit_->setToolTip(QStringLiteral("Mesaj metnini düzenle"));
    edit_->setAccessibleName(QStringLiteral("Mesaj metnini düzenle"));
    edit_->setAutoRaise(true);
    edit_->setMinimumSize(34, 34);
    connect(edit_, &QToolButton::clicked, this, [this] {
        if (actions_.onEdit) actions_.onEdit();
    });
    row->addWidget(edit_);
    arrow_ = new QLabel(QStringLiteral("▸"), header_);
    arrow_->setFixedWidth(16);
    row->addWidget(arrow_);
    column->addWidget(header_);

}

// The open part is made on the first opening: most tiles of a long list are never opened, and
// their widgets would be most of the page's opening.
void SmsTemplateTileWidget::buildBody() {
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("smsTemplateTileBody"));
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 4, 0, 0);
    bodyColumn->setSpacing(8);
    auto* line = new QFrame(body_);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("smsTileDivider"));
    bodyColumn->addWidget(line);
    preview_ = new QLabel(body_);
    preview_->setObjectName(QStringLiteral("templatePreview"));
    preview_->setWordWrap(true);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyColumn->addWidget(preview_);
    auto* actionsRow = new QHBoxLayout;
    actionsRow->addStretch(1);
    link_ = smsActionButton(QStringLiteral("▣ Açmak için Bağla"), QStringLiteral("templateLinkButton"), body_);
    reset_ = smsActionButton(QStringLiteral("Varsayılana Dön"), QStringLiteral("templateResetButton"), body_);
    delete_ = smsActionButton(QStringLiteral("Sil"), QStringLiteral("templateDeleteButton"), body_);
    connect(link_, &QPushButton::clicked, this, [this] {
        if (actions_.onLink) actions_.onLink();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (actions_.onReset) actions_.onReset();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (actions_.onDelete) actions_.onDelete();
    });
    for (QPushButton* button : {link_, reset_, delete_}) actionsRow->addWidget(button);
    bodyColumn->addLayout(actionsRow);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    // Made late, they would come last in the window's Tab order: put them after this header.
    setTabOrder(edit_, link_);
    setTabOrder(link_, reset_);
    setTabOrder(reset_, delete_);
}

QWidget* SmsTemplateTileWidget::followInTabOrder(QWidget* before) {
    QWidget* last = before;
    for (QWidget* next : {header_, static_cast<QWidget*>(switch_), static_cast<QWidget*>(edit_),
                          static_cast<QWidget*>(link_), static_cast<QWidget*>(reset_), static_cast<QWidget*>(delete_)}) {
        if (!next) continue;
        setTabOrder(last, next);
        last = next;
    }
    return last;
}

QWidget* SmsTemplateTileWidget::lastInTabOrder() const { return delete_ ? static_cast<QWidget*>(delete_) : edit_; }

void SmsTemplateTileWidget::render(const SmsTemplateTile& tile, bool isExpanded) {
    if (shown_ == tile && isExpanded_ == isExpanded) return;
    const bool isHighlightChanged = !shown_ || shown_->isHighlighted != tile.isHighlighted;
    shown_ = tile;
    isExpanded_ = isExpanded;
    {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(tile.isOn);
    }
    switch_->setEnabled(tile.canToggle);
    name_->setText(name_->fontMetrics().elidedText(tile.name, Qt::ElideRight, std::max(80, name_->width())));
    name_->setToolTip(tile.name);
    badge_->setVisible(tile.isCustom);
    trigger_->setText(tile.trigger);
    arrow_->setText(isExpanded ? QStringLiteral("▾") : QStringLiteral("▸"));
    header_->setAccessibleName(tile.name);
    if (isExpanded && !body_) buildBody();
    if (body_) body_->setVisible(isExpanded);
    if (isExpanded) {
        preview_->setText(tile.preview);
        link_->setVisible(tile.offersLink);
        reset_->setVisible(tile.offersReset);
        delete_->setVisible(tile.offersDelete);
    }
    if (isHighlightChanged) update();
}

void SmsTemplateTileWidget::paintEvent(QPaintEvent* event) {
    // Painted, not styled: a tile lit or dimmed by the link redraws without a new polish.
    const PosColorPalette& colors = posColors(this);
    const bool isLit = shown_ && shown_->isHighlighted;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isLit ? colors.success.border : colors.border, 1));
    painter.setBrush(isLit ? colors.success.tint : colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QFrame::paintEvent(event);
}

QString smsTemplateTileStyle(const PosColorPalette& colors) {
    return QStringLiteral("#templateTrigger { color: %1; }"
                          "#templateCustomBadge { color: %2; background: %3; border-radius: 6px; padding: 1px 6px; }"
                          "#templatePreview { background: %4; color: %5; border-radius: 8px; padding: 10px; }"
                          "#smsTemplateTileHeader:focus { background: %6; border-radius: 8px; }"
                          "#templateLinkButton { color: %7; font-weight: 600; }"
                          "#templateDeleteButton { color: %8; font-weight: 600; }")
        .arg(colors.textSecondary.name(), colors.info.text.name(), colors.info.tint.name(), colors.mutedSurface.name(),
             colors.textPrimary.name(), colors.hover.name(), colors.warning.text.name(), colors.danger.text.name());
}

bool SmsTemplateTileWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            if (actions_.onExpand) actions_.onExpand();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (actions_.onExpand) actions_.onExpand();
                return true;
            }
        }
        if (event->type() == QEvent::Resize && shown_) {
            name_->setText(name_->fontMetrics().elidedText(shown_->name, Qt::ElideRight, std::max(80, name_->width())));
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace korvala

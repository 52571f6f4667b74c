#include "presentation/pages/settings/widgets/sms_templates_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/sms_settings_controller.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/pages/settings/widgets/sms_form_widgets.h"
#include "presentation/pages/settings/widgets/sms_sub_widgets.h"

namespace korvala {

namespace {

// Made before the first frame: more than the tallest screen shows of the list.
constexpr std::size_t kFirstTiles = 16;
// Made per turn of the event loop after it: keys and clicks are answered meanwhile.
constexpr std::size_t kTilesPerTurn = 8;

}  // namespace

SmsTemplatesSection::SmsTemplatesSection(SmsSettingsController& controller, SmsTemplatesSectionActions actions,
                                         QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("smsTemplatesSection"));
    const PosColorPalette& colors = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(smsSectionHeading(QStringLiteral("✉"), QStringLiteral("WhatsApp Otomasyonları"), this), 1);
    add_ = new QPushButton(QStringLiteral("+ Şablon Ekle"), this);
    add_->setObjectName(QStringLiteral("addTemplateButton"));
    add_->setFlat(true);
    add_->setAutoDefault(false);
    add_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.success.text.name()));
    connect(add_, &QPushButton::clicked, this, [this] {
        if (!actions_.editTemplate) return;
        SmsSettingsController* owner = &controller_;
        actions_.editTemplate(std::nullopt, [owner](Json entry) { owner->appendTemplate(std::move(entry)); });
    });
    header->addWidget(add_, 0, Qt::AlignBottom);
    column->addLayout(header);
    auto* hint = new QLabel(QStringLiteral("İşlem bazlı otomatik WhatsApp mesajlarını açıp kapatın; önizleme veya düzenleme için "
                                           "satıra dokunun."),
                            this);
    hint->setProperty("posRole", QStringLiteral("secondaryText"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    unreadable_ = new QLabel(QStringLiteral("Kayıtlı mesaj şablonları listesi okunamadı: yerine varsayılan şablonlar gösteriliyor. "
                                            "Bu liste kaydedilene kadar otomatik WhatsApp mesajı gönderilmez."),
                             this);
    unreadable_->setObjectName(QStringLiteral("unreadableTemplatesWarning"));
    unreadable_->setWordWrap(true);
    unreadable_->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 10px;")
                                   .arg(colors.warning.tint.name(), colors.warning.text.name(), colors.warning.border.name()));
    unreadable_->setVisible(controller_.isStoredListUnreadable());
    column->addWidget(unreadable_);
    empty_ = new QLabel(QStringLiteral("Tanımlı şablon bulunamadı. Lütfen yeni şablon ekleyin."), this);
    empty_->setObjectName(QStringLiteral("noTemplatesLabel"));
    empty_->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(empty_);
    tileHolder_ = new QWidget(this);
    tileHolder_->setStyleSheet(smsTemplateTileStyle(colors));
    tileColumn_ = new QVBoxLayout(tileHolder_);
    tileColumn_->setContentsMargins(0, 0, 0, 0);
    tileColumn_->setSpacing(8);
    column->addWidget(tileHolder_);
    growth_ = new QTimer(this);
    growth_->setInterval(0);
    connect(growth_, &QTimer::timeout, this, [this] { growTiles(); });
    render();
}

void SmsTemplatesSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!isComplete()) growth_->start();
}

void SmsTemplatesSection::growTiles() {
    const std::size_t from = tiles_.size();
    addTiles(std::min(kTilesPerTurn, tileCount_ - from));
    renderTiles(from);
}

void SmsTemplatesSection::rebuildTiles() {
    // A tile may be the sender of the change that removed it: let it go after the signal.
    for (SmsTemplateTileWidget* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    tileCount_ = controller_.templates().size();
    tiles_.reserve(tileCount_);
    addTiles(std::min(kFirstTiles, tileCount_));
    if (isComplete()) {
        growth_->stop();
    } else if (isVisible()) {
        growth_->start();
    }
}

void SmsTemplatesSection::addTiles(std::size_t count) {
    SmsSettingsController* owner = &controller_;
    QWidget* before = tiles_.empty() ? static_cast<QWidget*>(add_) : tiles_.back()->lastInTabOrder();
    for (std::size_t made = 0; made < count; ++made) {
        const int index = static_cast<int>(tiles_.size());
        SmsTemplateTileActions actions;
        actions.onSwitch = [owner, index](bool on) { owner->setTemplateWhatsAppEnabled(index, on); };
        actions.onExpand = [owner, index] { owner->toggleTile(index); };
        actions.onReset = [owner, index] { owner->resetTemplate(index); };
        actions.onDelete = [owner, index] { owner->removeTemplate(index); };
        actions.onLink = actions_.link;
        const auto edit = actions_.editTemplate;
        actions.onEdit = [owner, index, edit] {
            if (!edit || index >= static_cast<int>(owner->templates().size())) return;
            edit(owner->templates()[static_cast<std::size_t>(index)],
                 [owner, index](Json entry) { owner->replaceTemplate(index, std::move(entry)); });
        };
        auto* tile = new SmsTemplateTileWidget(std::move(actions), tileHolder_);
        tileColumn_->addWidget(tile);
        // Made after the footer, a tile would come after it on Tab.
        before = tile->followInTabOrder(before);
        tiles_.push_back(tile);
    }
    if (isComplete()) growth_->stop();
}

void SmsTemplatesSection::render() {
    const Json& list = controller_.templates();
    if (tileCount_ != list.size()) rebuildTiles();
    empty_->setVisible(list.empty());
    renderTiles(0);
    add_->setEnabled(!controller_.isSaving());
}

void SmsTemplatesSection::renderTiles(std::size_t from) {
    const Json& list = controller_.templates();
    const bool isLinked = controller_.isWhatsAppConnected();
    const std::set<int>& expanded = controller_.expandedTiles();
    for (std::size_t index = from; index < tiles_.size(); ++index) {
        tiles_[index]->render(smsTemplateTile(list[index], isLinked), expanded.count(static_cast<int>(index)) > 0);
    }
}

}  // namespace korvala

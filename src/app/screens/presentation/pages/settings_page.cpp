#include "presentation/pages/settings_page.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/drawn_icons.h"
#include "config/theme/theme_providers.h"
#include "domain/models/auth_user.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/auth_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QColor kLogoutRed{0xDC, 0x26, 0x26};

QLabel* stateLabel(const QString& text, double factor, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    label->setFont(font);
    return label;
}

QIcon searchSymbol(const QColor& colour) {
    QPixmap picture(QSize(20, 20));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    painter.drawLine(QPointF(11.5, 11.5), QPointF(17, 17));
    return QIcon(picture);
}

QIcon clearSymbol(const QColor& colour) {
    QPixmap picture(QSize(20, 20));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(QPointF(5, 5), QPointF(15, 15));
    painter.drawLine(QPointF(15, 5), QPointF(5, 15));
    return QIcon(picture);
}

// Rows with a divider between each two.
std::vector<QWidget*> withDividers(const std::vector<QWidget*>& rows, QWidget* parent) {
    std::vector<QWidget*> out;
    for (QWidget* row : rows) {
        if (!out.empty()) out.push_back(new IOSDivider(parent));
        out.push_back(row);
    }
    return out;
}

}  // namespace

SettingsPage::SettingsPage(ProviderContainer& container, Router& router, QWidget* parent,
                           std::function<void()> playSaleSuccess)
    : QWidget(parent),
      container_(container),
      router_(router),
      actions_(std::make_unique<SettingsHubActions>(container, std::move(playSaleSuccess))) {
    setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Ayarlar"), true, this);
    frame_->onBack = [this] { goBack(); };
    column->addWidget(frame_);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("settingsSearch"));
    search_->setPlaceholderText(QStringLiteral("Ayarlarda ara..."));
    search_->addAction(searchSymbol(posColors(this).textSecondary), QLineEdit::LeadingPosition);
    // Drawn here: the style's own clear icon is missing on some desktops.
    clearAction_ = search_->addAction(clearSymbol(posColors(this).textSecondary), QLineEdit::TrailingPosition);
    clearAction_->setObjectName(QStringLiteral("settingsSearchClear"));
    clearAction_->setToolTip(QStringLiteral("Aramayı Temizle"));
    clearAction_->setVisible(false);
    connect(clearAction_, &QAction::triggered, this, [this] { clearSearch(); });
    search_->setMinimumHeight(40);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { onQueryEdited(); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!search_->text().isEmpty()) {
            clearSearch();
        } else {
            frame_->requestBack();
        }
    });

    renderDelay_.setSingleShot(true);
    renderDelay_.setInterval(0);
    connect(&renderDelay_, &QTimer::timeout, this, [this] { render(); });
    const auto later = [this](const auto&) { queueRender(); };
    subscriptions_.push_back(container_.listen(currentUserProvider, later));
    subscriptions_.push_back(container_.listen(settingsNotifierProvider.state, later));
    subscriptions_.push_back(container_.listen(themeModeProvider.state, later));
    subscriptions_.push_back(container_.listen(fontScaleProvider.state, later));
    render();
}

SettingsPage::~SettingsPage() {
    subscriptions_.clear();
    renderDelay_.stop();
    if (!search_) return;
    // The field outlives this part of the page as a child of the body: it must not call back.
    search_->removeEventFilter(this);
    search_->disconnect(this);
    // The field may stand outside any body at this moment.
    if (!search_->parent()) delete search_.data();
}

int SettingsPage::hubWidth() const {
    const QMargins margins = frame_->bodyMargins();
    return std::max(0, frame_->width() - margins.left() - margins.right());
}

void SettingsPage::queueRender() { renderDelay_.start(); }

void SettingsPage::render() {
    renderDelay_.stop();
    user_ = container_.read(currentUserProvider);
    const std::shared_ptr<const AsyncValue<Settings>> settings = container_.read(settingsNotifierProvider.state);
    settings_ = settings ? settings->latest() : std::nullopt;
    errorText_ = settings ? settings->errorMessage() : QString();
    if (!user_) {
        state_ = BodyState::signedOut;
    } else if (settings && settings->hasError() && !settings->latest()) {
        state_ = BodyState::failed;
    } else if (!settings_) {
        state_ = BodyState::loading;
    } else {
        state_ = BodyState::ready;
    }
    const bool hadFocus = search_ && search_->hasFocus();
    // A rebuild (a saved switch, a new theme) keeps the keys on the same row.
    QWidget* focused = QApplication::focusWidget();
    const QString focusedRow = focused && focused != search_ && isAncestorOf(focused) ? focused->objectName() : QString();
    // The field leaves the old body before it goes.
    search_->setParent(nullptr);
    QWidget* body = state_ == BodyState::ready ? buildHub() : buildStateBody();
    frame_->setBody(body);
    // Shown now rather than at the next turn of the loop, so that the field keeps the keys
    // between two letters.
    if (isVisible()) body->show();
    if (hadFocus && search_->isVisible()) search_->setFocus();
    if (!focusedRow.isEmpty()) {
        if (QWidget* again = body->findChild<QWidget*>(focusedRow)) again->setFocus();
    }
}

QWidget* SettingsPage::buildStateBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("settingsStateBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 48, 0, 0);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    switch (state_) {
        case BodyState::signedOut: {
            auto* lock = new QLabel(body);
            lock->setObjectName(QStringLiteral("settingsLockIcon"));
            lock->setAlignment(Qt::AlignCenter);
            lock->setPixmap(lockIcon(posColors(this).textMuted, 44));
            column->addWidget(lock);
            column->addWidget(stateLabel(QStringLiteral("Ayarları görüntülemek için lütfen giriş yapın."), 1.1, body));
            auto* signIn = new QPushButton(QStringLiteral("Giriş Yap"), body);
            signIn->setObjectName(QStringLiteral("settingsSignIn"));
            signIn->setProperty("posRole", QStringLiteral("dialogConfirm"));
            signIn->setMinimumHeight(44);
            connect(signIn, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/login")); });
            column->addWidget(signIn, 0, Qt::AlignHCenter);
            break;
        }
        case BodyState::loading:
            column->addWidget(new PosSpinner(posColors(this).accent, 32, body), 0, Qt::AlignHCenter);
            break;
        case BodyState::failed: {
            column->addWidget(stateLabel(QStringLiteral("⚠"), 3.0, body));
            auto* error = stateLabel(QStringLiteral("Ayarlar yüklenemedi: ") + errorText_, 1.1, body);
            error->setObjectName(QStringLiteral("settingsLoadError"));
            error->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(this).danger.text.name()));
            column->addWidget(error);
            break;
        }
        case BodyState::ready:
            break;
    }
    return body;
}

QWidget* SettingsPage::buildHub() {
    SettingsHubInput input;
    input.user = user_.get();
    input.businessName = settings_->businessName;
    input.query = search_->text();
    input.themeLabel = container_.read(themeModeProvider.notifier)->currentLabel();
    input.fontScaleLabel = AppFontScaleInfo::labelOf(container_.read(fontScaleProvider.notifier)->state());
    const std::shared_ptr<SettingsEntryRegistry> registry = container_.read(settingsEntryRegistryProvider);
    input.hasOpener = [registry](const QString& key) { return registry->hasOpener(key); };
    view_ = evaluateSettingsHub(input);
    layout_ = arrangeSettingsHub(view_, hubWidth());

    auto* hub = new QWidget;
    hub->setObjectName(QStringLiteral("settingsHub"));
    hub->setMaximumWidth(layout_.maxContentWidth);
    auto* column = new QVBoxLayout(hub);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    if (layout_.isAccountBesideSearch) top->addWidget(buildBlock({SettingsHubBlock::accountCard}, hub), 1);
    top->addWidget(search_, 1, Qt::AlignVCenter);
    column->addLayout(top);
    if (view_.isEmptySearch) {
        column->addWidget(buildEmptySearch(hub));
    } else {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(20);
        for (const std::vector<PlacedSettingsBlock>& blocks : layout_.columns) {
            auto* stack = new QVBoxLayout;
            stack->setSpacing(20);
            for (const PlacedSettingsBlock& block : blocks) stack->addWidget(buildBlock(block, hub));
            stack->addStretch(1);
            columns->addLayout(stack, 1);
        }
        column->addLayout(columns);
    }
    column->addStretch(1);
    // Centred within the frame's body.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    row->addWidget(hub, 1);
    row->addStretch(0);
    orderFocus(hub);
    return holder;
}

QWidget* SettingsPage::buildBlock(const PlacedSettingsBlock& block, QWidget* parent) {
    switch (block.kind) {
        case SettingsHubBlock::accountCard: {
            auto* row = new SettingsCategoryRow(QColor(0x25, 0x63, 0xEB), QStringLiteral("☺"), QStringLiteral("Hesabım"),
                                                view_.accountSubtitle, [this] {
                                                    openSettingsEntry(this, container_, router_, accountEntryKey);
                                                });
            row->setObjectName(QStringLiteral("settingsAccountRow"));
            return settingsRoundedCard({row}, parent);
        }
        case SettingsHubBlock::logoutCard: {
            auto* row = new SettingsCategoryRow(kLogoutRed, QStringLiteral("⎋"), QStringLiteral("Oturumu Kapat"), QString(),
                                                [this] { handleLogout(); });
            row->setObjectName(QStringLiteral("settingsLogoutRow"));
            row->setTitleColor(kLogoutRed);
            return settingsRoundedCard({row}, parent);
        }
        case SettingsHubBlock::section:
            break;
    }
    const ShownSettingsSection* shown = view_.section(block.section);
    std::vector<QWidget*> rows;
    for (const ShownSettingsEntry& item : shown->entries) rows.push_back(buildEntryRow(item, parent));
    QWidget* made = settingsSectionBlock(settingsSectionCaption(block.section), withDividers(rows, parent), parent);
    made->setProperty("settingsSection", static_cast<int>(block.section));
    return made;
}

QWidget* SettingsPage::buildEntryRow(const ShownSettingsEntry& shown, QWidget* parent) {
    const SettingsEntry& entry = *shown.entry;
    if (entry.kind == SettingsEntryKind::soundSwitch) {
        auto* row = new SettingsSwitchRow(settings_->soundNotificationEnabled, [this](bool wanted) {
            start(actions_->setSoundEnabled(this, wanted), "[Settings] sound switch");
        }, parent);
        return row;
    }
    std::function<void()> tap;
    switch (entry.kind) {
        case SettingsEntryKind::themeRow:
            tap = [this] { openThemeDialog(this, container_); };
            break;
        case SettingsEntryKind::fontScaleRow:
            tap = [this] { openFontScaleDialog(this, container_); };
            break;
        case SettingsEntryKind::opener:
        case SettingsEntryKind::soundSwitch: {
            const QString key = entry.key;
            tap = [this, key] { openSettingsEntry(this, container_, router_, key); };
            break;
        }
    }
    auto* row = new SettingsCategoryRow(entry.accent, entry.symbol, entry.title, shown.subtitle, std::move(tap), parent);
    row->setObjectName(QStringLiteral("settingsEntry_") + entry.key);
    if (entry.key == QStringLiteral("dangerZone")) row->setTitleColor(kLogoutRed);
    return row;
}

QWidget* SettingsPage::buildEmptySearch(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("settingsEmptySearch"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 40, 0, 0);
    column->setSpacing(10);
    column->addWidget(stateLabel(QStringLiteral("⌕̸"), 3.0, panel));
    column->addWidget(stateLabel(QStringLiteral("Aramanızla eşleşen ayar bulunamadı."), 1.15, panel));
    QLabel* hint = stateLabel(view_.emptySearchHint, 1.0, panel);
    hint->setObjectName(QStringLiteral("settingsEmptySearchHint"));
    hint->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(this).textSecondary.name()));
    column->addWidget(hint);
    auto* clear = new QPushButton(QStringLiteral("Aramayı Temizle"), panel);
    clear->setObjectName(QStringLiteral("settingsClearSearch"));
    clear->setProperty("posRole", QStringLiteral("textAction"));
    connect(clear, &QPushButton::clicked, this, [this] { clearSearch(); });
    column->addWidget(clear, 0, Qt::AlignHCenter);
    return panel;
}

void SettingsPage::orderFocus(QWidget* hub) {
    // Tab follows the reading order of the arrangement: the search, then column by column.
    QWidget* previous = search_;
    const QList<QWidget*> all = hub->findChildren<QWidget*>();
    std::vector<QWidget*> targets;
    for (QWidget* widget : all) {
        if (dynamic_cast<SettingsCategoryRow*>(widget) || dynamic_cast<SettingsSwitchRow*>(widget) ||
            widget->objectName() == QStringLiteral("settingsClearSearch")) {
            targets.push_back(widget);
        }
    }
    for (QWidget* widget : targets) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void SettingsPage::onQueryEdited() {
    clearAction_->setVisible(!search_->text().isEmpty());
    if (state_ != BodyState::ready) return;
    render();
}

void SettingsPage::clearSearch() {
    search_->clear();
    search_->setFocus();
}

QCoro::Task<bool> SettingsPage::updateSettingField(Settings settings) {
    return actions_->updateSettingField(this, std::move(settings));
}

void SettingsPage::handleLogout() {
    openLogoutQuestion(this, [this, alive = QPointer<SettingsPage>(this)](bool isConfirmed) {
        if (!isConfirmed || !alive) return;
        start([](SettingsPage* page, SettingsHubActions* actions, Router* router) -> QCoro::Task<> {
            try {
                co_await actions->logout(page);
            } catch (const StateError& error) {
                if (error.errorCode() == AppErrorCode::cancelled) throw;
                qWarning().noquote() << "[Settings] logout failed:" << error.what();
            } catch (const std::exception& error) {
                qWarning().noquote() << "[Settings] logout failed:" << error.what();
            }
            // Signed out or not, the way on is the sign-in.
            router->go(QStringLiteral("/login"));
        }(this, actions_.get(), &router_), "[Settings] logout");
    });
}

void SettingsPage::goBack() {
    if (router_.canPop()) {
        router_.pop();
    } else {
        router_.go(QStringLiteral("/"));
    }
}

void SettingsPage::start(QCoro::Task<> task, const char* tag) {
    GuardedTaskRunner::start(this, std::move(task), QString::fromLatin1(tag));
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (state_ != BodyState::ready) return;
    // The frame sets its margins in its own resize, which runs before this one.
    const SettingsHubLayout next = arrangeSettingsHub(view_, hubWidth());
    if (next.isTwoColumns != layout_.isTwoColumns) render();
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (search_ && search_->isVisible()) search_->setFocus();
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void registerSettingsPage(Router& router, ProviderContainer& container) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/settings"), [&container, routerPointer](const RouteState&) -> QWidget* {
        return new SettingsPage(container, *routerPointer);
    });
}

}  // namespace korvala

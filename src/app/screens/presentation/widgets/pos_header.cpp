/*
 * Builds the header row left to right in the constructor and keeps two insertion indexes into its
 * layout, so pages can add widgets later between the fixed ones. leadingIndex_ is the slot after
 * the title and search field; actionIndex_ is the slot after the stretch, before refresh and the
 * standing buttons. Changes to the row's widgets end in orderTabs, which links the tab chain again
 * from the layout. The standing buttons read PosHeaderHooks when clicked, but the connection
 * light's factory is read once, during construction.
 */
#include "presentation/widgets/pos_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace korvala {

// One object for the whole process, made on the first call. It is handed out by reference, so a
// hook assigned here reaches the headers that already exist.
PosHeaderHooks& PosHeaderHooks::instance() {
    static PosHeaderHooks hooks;
    return hooks;
}

QToolButton* makeHeaderButton(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    // "&" would mark a shortcut letter; the label means the character itself.
    button->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setToolTip(toolTip);
    button->setProperty("posRole", QStringLiteral("headerAction"));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

PosHeader::PosHeader(PosHeaderConfig config, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), title_(new QLabel(config.title, this)) {
    setObjectName(QStringLiteral("posHeader"));
    setProperty("posRole", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(height);
    row_->setContentsMargins(20, 8, 12, 8);
    row_->setSpacing(6);
    title_->setObjectName(QStringLiteral("posHeaderTitle"));
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    title_->setTextFormat(Qt::PlainText);
    // The title keeps its whole width; the search field gives way first.
    title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row_->addWidget(title_);
    leadingIndex_ = row_->count();
    if (config.hasSearch) {
        search_ = new QLineEdit(this);
        search_->setObjectName(QStringLiteral("posHeaderSearch"));
        search_->setPlaceholderText(config.searchHint);
        search_->setClearButtonEnabled(true);
        search_->setMinimumWidth(160);
        search_->setMaximumWidth(420);
        connect(search_, &QLineEdit::textChanged, this, &PosHeader::searchChanged);
        row_->addWidget(search_, 1);
        ++leadingIndex_;
    }
    row_->addStretch(1);
    // Counted before refresh and the standing buttons go in: title and stretch give 2, or 3 with a
    // search field. Later actions push those buttons to the right.
    actionIndex_ = row_->count();
    if (config.onRefresh) {
        refresh_ = makeHeaderButton(QStringLiteral("⟳ Yenile"), QStringLiteral("Yenile"), this);
        refresh_->setObjectName(QStringLiteral("posHeaderRefresh"));
        connect(refresh_, &QToolButton::clicked, this, [run = config.onRefresh] { run(); });
        row_->addWidget(refresh_);
    }
    reports_ = makeHeaderButton(QStringLiteral("Kasa & Raporlar"), QStringLiteral("Kasa & Raporlar"), this);
    reports_->setObjectName(QStringLiteral("posHeaderReports"));
    settings_ = makeHeaderButton(QStringLiteral("Ayarlar"), QStringLiteral("Ayarlar"), this);
    settings_->setObjectName(QStringLiteral("posHeaderSettings"));
    connect(reports_, &QToolButton::clicked, this, [] {
        if (auto& open = PosHeaderHooks::instance().open) open(reportsPath, QStringLiteral("reports:view"));
    });
    connect(settings_, &QToolButton::clicked, this, [] {
        if (auto& open = PosHeaderHooks::instance().open) open(settingsPath, QStringLiteral("settings:view"));
    });
    row_->addWidget(reports_);
    row_->addWidget(settings_);
    // The hook must be set before a header is built, or that header stays without a light. The
    // factory may also return null.
    if (auto& make = PosHeaderHooks::instance().makeConnectionLight) {
        light_ = make(this);
        if (light_) row_->addWidget(light_);
    }
    orderTabs();
}

void PosHeader::orderTabs() {
    QWidget* previous = nullptr;
    for (int i = 0; i < row_->count(); ++i) {
        // The stretch is a layout item without a widget, so it yields null here and is skipped.
        QWidget* widget = row_->itemAt(i)->widget();
        if (!widget || widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void PosHeader::setTitle(const QString& title) { title_->setText(title); }

void PosHeader::addAction(QWidget* action) {
    action->setParent(this);
    // The index moves on with each insert, so actions keep their call order: the first goes to 2,
    // the next to 3.
    row_->insertWidget(actionIndex_++, action);
    orderTabs();
}

void PosHeader::addLeadingWidget(QWidget* widget) {
    widget->setParent(this);
    row_->insertWidget(leadingIndex_++, widget);
    // The new widget sits left of the action slot and shifts it by one. Without this step the next
    // action would land before the stretch, beside the title.
    ++actionIndex_;
    orderTabs();
}

}  // namespace korvala

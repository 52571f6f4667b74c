/*
 * Builds a page with two calculators behind a tab bar and registers it with the router. The page
 * creates one notifier per calculator and hands it to that calculator's tab widget, so both stay
 * alive while the bar merely switches the stack between them. Tab order and stack order must
 * match, since the bar's index is used directly as the stack's index. Each resize sets the stack's
 * width and cuts the title to fit, and the back button and Escape both lead to goBack().
 */
#include "presentation/pages/calculators_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "config/router.h"
#include "domain/services/mixture_preset_store.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/mixture_calculator_notifier.h"
#include "presentation/controllers/rendiment_calculator_notifier.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/calculators/mixture_calculator_tab.h"
#include "presentation/widgets/calculators/rendiment_calculator_tab.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

namespace {

// Kept apart from the label, whose own text may be a shortened copy.
const QString kTitle = QStringLiteral("Hesaplama Araçları");

}  // namespace

CalculatorsPage::CalculatorsPage(std::shared_ptr<MixturePresetStore> presets, Router* router, int initialTab, QWidget* parent)
    : QWidget(parent),
      router_(router),
      mixtureNotifier_(std::make_shared<MixtureCalculatorNotifier>(std::move(presets))),
      rendimentNotifier_(std::make_shared<RendimentCalculatorNotifier>()),
      back_(makeBackButton(this)),
      title_(new QLabel(kTitle, this)),
      tabs_(new QTabBar(this)),
      stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("calculatorsPage"));
    setProperty("posRole", QStringLiteral("page"));
    // A plain QWidget subclass paints a background from a style sheet only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground);
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    // An explicit minimum replaces the label's own, which is as wide as its text. Without it the
    // title would hold the page wide and could not be shortened.
    title_->setMinimumWidth(40);
    auto* accent = new QWidget(this);
    accent->setObjectName(QStringLiteral("calculatorsAccent"));
    accent->setFixedSize(4, 22);
    accent->setStyleSheet(QStringLiteral("background: #C89B3C; border-radius: 2px;"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 16, 6);
    header->setSpacing(10);
    header->addWidget(back_);
    header->addWidget(accent);
    header->addWidget(title_, 1);
    connect(back_, &QPushButton::clicked, this, &CalculatorsPage::goBack);

    tabs_->setObjectName(QStringLiteral("calculatorsTabs"));
    // "&&": a lone "&" would mark a shortcut letter.
    tabs_->addTab(QStringLiteral("\u25D4  Karışım && Reçete"));
    tabs_->addTab(QStringLiteral("\u2696  Fındık Randıman"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setFocusPolicy(Qt::StrongFocus);
    auto* divider = new QFrame(this);
    divider->setProperty("posRole", QStringLiteral("divider"));

    mixture_ = new MixtureCalculatorTab(mixtureNotifier_, {}, stack_);
    rendiment_ = new RendimentCalculatorTab(rendimentNotifier_, {}, stack_);
    // Same order as the tabs above: index 0 is the mixture, index 1 the rendiment.
    stack_->addWidget(mixture_);
    stack_->addWidget(rendiment_);
    stack_->setMaximumWidth(kMaxContentWidth);
    connect(tabs_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
    // Out-of-range values go to the nearest tab: 5 becomes 1 and -3 becomes 0. The stack is set as
    // well, because the bar emits no change when the wanted tab is already current.
    const int tab = std::clamp(initialTab, 0, 1);
    tabs_->setCurrentIndex(tab);
    stack_->setCurrentIndex(tab);

    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(stack_, 1, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 0, 12, 0);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    layout->addWidget(divider);
    layout->addLayout(centred, 1);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 18px; font-weight: 600; }"
                                        "QTabBar::tab:selected { border-bottom: 3px solid #11875D; }"));
}

CalculatorsPage::~CalculatorsPage() = default;

int CalculatorsPage::currentTab() const { return tabs_->currentIndex(); }

// Returns to the page below when there is one, else goes to the root location, as when this page
// was opened directly. Without a router it does nothing.
void CalculatorsPage::goBack() {
    if (!router_) return;
    if (router_->canPop()) {
        router_->pop();
    } else {
        router_->go(QStringLiteral("/"));
    }
}

// Escape arrives here when the focused child has not consumed it, and it stops here. Other keys go
// to the base class, which lets them travel on to the parent.
void CalculatorsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The stack takes the full width up to the limit: a page 1200 wide gives 1200, one 1920 wide gives
// 1440 with 240 free on either side.
void CalculatorsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The stack is centred: the layout gives it no more than its hint unless asked.
    stack_->setFixedWidth(std::min(width(), kMaxContentWidth));
    fitTitle();
}

void CalculatorsPage::fitTitle() {
    // Always shortened from the full title, so text cut on a narrow page comes back when it
    // widens. The tooltip keeps the whole title readable.
    title_->setText(title_->fontMetrics().elidedText(kTitle, Qt::ElideRight, std::max(0, title_->width())));
    title_->setToolTip(kTitle);
}

void registerCalculatorsPage(Router& router, ProviderContainer& container) {
    // The factory runs long after this function returns, so it holds a copied pointer to the
    // router and a reference to the container; both must outlive the registration.
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/calculators"), [&container, routerPointer](const RouteState& state) -> QWidget* {
        // The comparison is case-sensitive, and a missing parameter reads as an empty string, so
        // "Randiman" or no tab at all opens the mixture.
        const int tab = state.queryParameters.value(QStringLiteral("tab")) == QStringLiteral("randiman") ? 1 : 0;
        // Each page gets its own store over the shared preferences, which is how saved recipes
        // carry over from one page to the next.
        auto store = std::make_shared<MixturePresetStore>(container.read(sharedPreferencesProvider));
        return new CalculatorsPage(std::move(store), routerPointer, tab);
    });
}

}  // namespace korvala

/*
 * Builds the controls of the reports page: a day or period selector, the tab bar, the export menu,
 * and the picker dialogs the selectors open. State flows one way. A present() call writes the
 * shown day, period and texts into the widgets, while a press only emits a signal with the wanted
 * value. The stored day or period stays as it was until the next present(), so the listener must
 * call it for a choice to show. Today's date is read from the clock when it is needed, which keeps
 * a page left open overnight correct.
 */
#include "presentation/pages/reports/reports_controls.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/painted_box.h"

namespace korvala {

namespace {

// The glyph alone tells a screen reader nothing, so the tooltip text is also the accessible name.
// Auto-default is off so that inside a dialog the button does not become the one Enter presses.
QPushButton* iconButton(const QString& glyph, const QString& tip, const char* name, QWidget* parent) {
    auto* button = new QPushButton(glyph, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoDefault(false);
    button->setFixedSize(36, 36);
    return button;
}

// In the selected form %2 appears twice, so one accent colour serves both the text and the border.
// The unselected form takes a separate border colour as %3.
QString chipStyle(const PosColorPalette& colors, bool selected) {
    return selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 16px; "
                                     "padding: 6px 14px; font-weight: bold; }")
                          .arg(colors.accentTint.name(), colors.accent.name())
                    : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; "
                                     "padding: 6px 14px; }")
                          .arg(colors.surface.name(), colors.textPrimary.name(), colors.border.name());
}

// The period chips' look, as `chipStyle` gives the custom-range button: its corners are wider
// than half a chip's height, which the style sheet drew square.
BoxLook chipLook(const PosColorPalette& colors, bool selected) {
    return selected ? BoxLook{.fill = colors.accentTint,
                              .border = colors.accent,
                              .text = colors.accent,
                              .radius = 2,
                              .paddingX = 14,
                              .paddingY = 6,
                              .isBold = true}
                    : BoxLook{.fill = colors.surface,
                              .border = colors.border,
                              .text = colors.textPrimary,
                              .radius = 2,
                              .paddingX = 14,
                              .paddingY = 6};
}

// Enter on a button presses it, as Space does.
class EnterPresses final : public QObject {
public:
    using QObject::QObject;

protected:
    // Return and the keypad's Enter are reported as handled even when the button is disabled, so
    // the key does not travel on to the button or its parents. Other keys and events pass through
    // untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                if (button->isEnabled()) button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The tab bar reads "&" as a mnemonic mark: "Satış & Ürün" keeps its ampersand.
QString tabText(int index, bool compact) { return reports_page::tabLabel(index, compact).replace(u'&', QStringLiteral("&&")); }

// The filter keeps no state about any button, so one instance serves them all. It is created on
// first use and owned by the application object, which therefore has to exist by then.
void pressOnEnter(QAbstractButton* button) {
    static EnterPresses* filter = nullptr;
    if (!filter) filter = new EnterPresses(QCoreApplication::instance());
    button->installEventFilter(filter);
}

}  // namespace

// Shared by both pickers so they look and behave alike: Turkish names, weeks from Monday, no week
// numbers. Days outside first to last cannot be chosen.
QCalendarWidget* makeTurkishCalendar(QDate first, QDate last, QDate initial, QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    calendar->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    return calendar;
}

// A click on a day is already the full choice and closes the dialog. The apply button serves those
// who moved the selection with the keyboard or accept the initial day as it stands.
DayPickerDialog::DayPickerDialog(const reports_page::PickerBounds& bounds, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dayPicker"));
    setWindowTitle(QStringLiteral("Gün seçin"));
    auto* column = new QVBoxLayout(this);
    calendar_ = makeTurkishCalendar(bounds.first, bounds.last, bounds.initial, this);
    column->addWidget(calendar_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("dayPickerCancel"));
    auto* pick = new QPushButton(QStringLiteral("Seç"), this);
    pick->setObjectName(QStringLiteral("dayPickerApply"));
    pick->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    column->addLayout(buttons);
    // The day is emitted before accept(), so the listener has it while the dialog is still open.
    // Rejecting the dialog emits no day.
    const auto choose = [this](QDate day) {
        emit dayPicked(day);
        accept();
    };
    connect(calendar_, &QCalendarWidget::activated, this, choose);
    connect(calendar_, &QCalendarWidget::clicked, this, choose);
    // The button's clicked signal carries no date, so the calendar's current selection is read at
    // the moment of the press.
    connect(pick, &QPushButton::clicked, this, [this, choose] { choose(calendar_->selectedDate()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus starts in the calendar, so the arrow keys move the day at once, without tabbing to it
    // first.
    calendar_->setFocus();
}

QDate DayPickerDialog::picked() const { return calendar_->selectedDate(); }

// Unlike the day picker, a click in a calendar here only moves that side's selection. Nothing is
// sent until the apply button reads both sides together through chosen().
RangePickerDialog::RangePickerDialog(const reports_page::RangePickerBounds& bounds, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("rangePicker"));
    setWindowTitle(QStringLiteral("Özel tarih aralığı"));
    auto* column = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("RAPOR DÖNEMİNİ SEÇİN"), this);
    help->setObjectName(QStringLiteral("rangePickerHelp"));
    help->setStyleSheet(QStringLiteral("font-weight: bold; letter-spacing: 1px;"));
    column->addWidget(help);
    auto* calendars = new QHBoxLayout;
    // Builds one titled calendar and adds it to the shared row. Both sides get the same first and
    // last day and differ only in their initial date; the caller sets the object names, since the
    // lambda serves both.
    const auto side = [this, calendars](const QString& title, QDate initial, const reports_page::RangePickerBounds& b) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(title, this));
        QCalendarWidget* calendar = makeTurkishCalendar(b.first, b.last, initial, this);
        box->addWidget(calendar);
        calendars->addLayout(box);
        return calendar;
    };
    start_ = side(QStringLiteral("Başlangıç"), bounds.initialStart, bounds);
    start_->setObjectName(QStringLiteral("rangeStart"));
    end_ = side(QStringLiteral("Bitiş"), bounds.initialEnd, bounds);
    end_->setObjectName(QStringLiteral("rangeEnd"));
    column->addLayout(calendars);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel_->setObjectName(QStringLiteral("rangePickerCancel"));
    apply_ = new QPushButton(QStringLiteral("Uygula"), this);
    apply_->setObjectName(QStringLiteral("rangePickerApply"));
    apply_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    column->addLayout(buttons);
    connect(apply_, &QPushButton::clicked, this, [this] {
        emit rangePicked(chosen());
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads both calendars at the time of the call and leaves building the period to customPeriod, so
// the dialog keeps no copy of the range that could fall out of step.
DateRange RangePickerDialog::chosen() const {
    return reports_page::customPeriod(start_->selectedDate(), end_->selectedDate());
}

// The texts that depend on the day stay empty until present() is called. The buttons do not change
// day_ themselves; they emit the day they lead to.
SingleDaySelector::SingleDaySelector(const Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("singleDaySelector"));
    const PosColorPalette& colors = posColors(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    previous_ = iconButton(QStringLiteral("‹"), QStringLiteral("Önceki gün"), "previousDay", this);
    auto* label = new PaintedButton(QString(), this);
    label->setLook({.fill = colors.surface,
                    .border = colors.border,
                    .text = colors.textPrimary,
                    .radius = 10,
                    .paddingX = 10,
                    .isBold = true,
                    .pixelSize = 15});
    label_ = label;
    label_->setObjectName(QStringLiteral("dayLabel"));
    label_->setFlat(true);
    label_->setAutoDefault(false);
    label_->setMinimumHeight(36);
    // The day label gets this widget as its filter instead of the shared Enter filter, because its
    // arrow keys step through the days and Enter opens the picker.
    label_->installEventFilter(this);
    badge_ = new PaintedBox(
        QStringLiteral("Bugün"),
        {.fill = colors.accentTint, .text = colors.accent, .radius = 8, .paddingX = 8, .paddingY = 2, .isBold = true}, this);
    badge_->setObjectName(QStringLiteral("todayBadge"));
    next_ = iconButton(QStringLiteral("›"), QStringLiteral("Sonraki gün"), "nextDay", this);
    today_ = new QPushButton(this);
    today_->setObjectName(QStringLiteral("backToToday"));
    today_->setAutoDefault(false);
    today_->setMinimumHeight(36);
    refresh_ = iconButton(QStringLiteral("⟳"), QStringLiteral("Verileri yenile"), "refreshDay", this);
    row->addWidget(previous_);
    row->addWidget(label_);
    row->addWidget(badge_);
    row->addWidget(next_);
    row->addWidget(today_);
    row->addStretch(1);
    row->addWidget(refresh_);
    // The casts give the braced list a single element type. The day label is left out, as its keys
    // are handled in eventFilter().
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(previous_), static_cast<QAbstractButton*>(next_),
                                    static_cast<QAbstractButton*>(today_), static_cast<QAbstractButton*>(refresh_)}) {
        pressOnEnter(button);
    }
    // The step is counted from day_, the day last presented. Two presses with no present() between
    // them therefore ask for the same day.
    connect(previous_, &QPushButton::clicked, this, [this] { emit daySelected(reports_page::stepDay(day_, -1)); });
    connect(next_, &QPushButton::clicked, this, [this] { emit daySelected(reports_page::stepDay(day_, 1)); });
    // Today is worked out at the press, not when the button was made, so after midnight it leads
    // to the new day.
    connect(today_, &QPushButton::clicked, this, [this] { emit daySelected(today()); });
    connect(label_, &QPushButton::clicked, this, [this] { openPicker(); });
    connect(refresh_, &QPushButton::clicked, this, &SingleDaySelector::refreshPressed);
}

QDate SingleDaySelector::today() const { return reports_page::todayOf(clock_); }

// The badge and the way back exclude each other. With today at 15 March, presenting the 15th shows
// the badge, hides the back button and disables the next button; presenting the 14th does the
// reverse.
void SingleDaySelector::present(QDate day, bool compact) {
    day_ = day;
    const bool isToday = day == today();
    label_->setText(reports_page::dayLabel(day, compact));
    badge_->setVisible(isToday);
    next_->setEnabled(!isToday);
    today_->setVisible(!isToday);
    today_->setText(compact ? QStringLiteral("Bugün") : QStringLiteral("Bugüne Dön"));
}

// open() returns at once, so the chosen day arrives later through daySelected. The returned
// pointer is good only until the dialog closes, because closing deletes it.
DayPickerDialog* SingleDaySelector::openPicker() {
    auto* dialog = new DayPickerDialog(reports_page::dayPickerBounds(day_, today()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DayPickerDialog::dayPicked, this, &SingleDaySelector::daySelected);
    dialog->open();
    return dialog;
}

// Keys on the day label go through the buttons' own click(), so keyboard and mouse share one path
// to daySelected.
bool SingleDaySelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left) {
            previous_->click();
            return true;
        }
        if (key == Qt::Key_Right) {
            // On today the next button is disabled and nothing is emitted, yet the key still
            // counts as handled. Otherwise the label, being a button, would use the arrow to move
            // the focus away.
            if (next_->isEnabled()) next_->click();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openPicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The chips sit in a strip that scrolls sideways when the window is narrow, while the custom-range
// button stays outside it and remains in view. No chips exist until present() makes them.
DateRangeSelector::DateRangeSelector(const Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("dateRangeSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("periodChipsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    chipRow_ = new QWidget;
    chipRow_->setObjectName(QStringLiteral("periodChips"));
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 2, 0, 2);
    chips->setSpacing(8);
    // This stretch stays last and pushes the chips to the left, since present() inserts them in
    // front of it.
    chips->addStretch(1);
    // The scroll area takes ownership of the chip row here. The row must already have its layout,
    // or it would not become visible.
    scroll->setWidget(chipRow_);
    custom_ = iconButton(QStringLiteral("⚙"), QStringLiteral("Özel tarih aralığı"), "customRange", this);
    pressOnEnter(custom_);
    row->addWidget(scroll, 1);
    row->addWidget(custom_);
    connect(custom_, &QPushButton::clicked, this, [this] { openPicker(); });
}

// Keeps the period for the next picker, then replaces all the chips and marks those that match it.
void DateRangeSelector::present(const DateRange& period) {
    period_ = period;
    const PosColorPalette& colors = posColors(this);
    auto* layout = static_cast<QHBoxLayout*>(chipRow_->layout());
    for (QPushButton* chip : chips_) {
        // The old chips leave the layout first so the new ones can take positions from 0. They are
        // hidden because deleteLater() waits for the event loop, and deletion is put off because
        // this call may come from a chip's own click, when deleting it at once would destroy the
        // sender mid-signal.
        layout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    // Made anew each time: a page left open past midnight offers the new day's periods.
    const std::vector<reports_page::PeriodChip> periods = reports_page::periodChips(clock_);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const bool selected = reports_page::isChipSelected(periods[i], period);
        auto* chip = new PaintedButton(periods[i].label, chipRow_);
        chip->setObjectName(QStringLiteral("periodChip"));
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setAutoDefault(false);
        chip->setLook(chipLook(colors, selected));
        pressOnEnter(chip);
        // The list of periods is gone when this function returns, so the click handler captures
        // its own copy of the period.
        const DateRange chosen = periods[i].period;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { emit periodSelected(chosen); });
        // With only the stretch left in the layout, chip 0 goes to place 0 and moves the stretch
        // to 1, chip 1 goes to place 1, and so on, which keeps the order of the list.
        layout->insertWidget(static_cast<int>(i), chip);
        chips_.push_back(chip);
    }
    const bool isCustom = period.preset == DateRangePreset::custom;
    custom_->setText(isCustom ? QStringLiteral("✓") : QStringLiteral("⚙"));
    // An empty style sheet removes the selected look again when the period goes from custom back
    // to a preset.
    custom_->setStyleSheet(isCustom ? chipStyle(colors, true) : QString());
}

// The picker starts from the period last presented and takes its limits from today's date. As with
// the day picker, the result comes by signal and the dialog deletes itself on closing.
RangePickerDialog* DateRangeSelector::openPicker() {
    auto* dialog = new RangePickerDialog(reports_page::rangePickerBounds(period_, reports_page::todayOf(clock_)), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &RangePickerDialog::rangePicked, this, &DateRangeSelector::periodSelected);
    dialog->open();
    return dialog;
}

ReportsControls::ReportsControls(const Clock& clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportsControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(8);
    selectors_ = new QStackedWidget(this);
    // The empty place first: a stack shows the first widget it is given, and a selector shown
    // before its texts are set would be laid out once for nothing.
    selectors_->addWidget(new QWidget(selectors_));
    day_ = new SingleDaySelector(clock, selectors_);
    range_ = new DateRangeSelector(clock, selectors_);
    // Inserting at 0 and 1 pushes the empty page to index 2 and leaves it current. The day
    // selector then answers to tab 0 and the range selector to tab 1, which present() relies on.
    selectors_->insertWidget(0, day_);
    selectors_->insertWidget(1, range_);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("reportTabBar"));
    tabs_->setDocumentMode(true);
    tabs_->setExpanding(false);
    for (int i = 0; i < reports_page::kTabCount; ++i) tabs_->addTab(tabText(i, false));
    column->addWidget(selectors_);
    column->addWidget(tabs_);
}

// Both selectors are filled whichever tab is shown, and before the stack switches, so a selector
// appears with its texts set. In the tab bar only the labels change here, not the current tab.
void ReportsControls::present(int tab, QDate day, const DateRange& period, bool compact) {
    day_->present(day, compact);
    range_->present(period);
    for (int i = 0; i < reports_page::kTabCount; ++i) tabs_->setTabText(i, tabText(i, compact));
    selectors_->setCurrentIndex(tab);
    // Tabs 0 and 1 have a selector. From tab 2 on the whole stack is hidden, so it takes no room
    // in the column.
    selectors_->setVisible(tab < 2);
}

// Visibility is asked relative to this widget, so the answer is right even while the page itself
// is not on screen. The empty page counts as no selector and gives null.
QWidget* ReportsControls::shownSelector() const {
    if (!selectors_->isVisibleTo(this)) return nullptr;
    QWidget* current = selectors_->currentWidget();
    return current == day_ || current == range_ ? current : nullptr;
}

// A menu sets the text after a tab character in its right-hand column, where shortcuts usually
// stand, so the formats line up there.
ExportItem::ExportItem(const reports_page::ExportMenuEntry& entry, QObject* parent)
    : QAction(entry.icon + QStringLiteral("  ") + entry.label + u'\t' + entry.format, parent), key_(entry.key) {
    setObjectName(QStringLiteral("exportItem_") + entry.key);
}

ExportMenu::ExportMenu(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("exportMenu"));
    setToolTip(QStringLiteral("Raporu dışa aktar"));
    setAccessibleName(QStringLiteral("Raporu dışa aktar"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumHeight(36);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("exportItems"));
    setMenu(menu_);
    // Listening on the menu rather than on each item means that rebuilding the items needs no new
    // connections. An action that is not an ExportItem is ignored.
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
        if (auto* item = dynamic_cast<ExportItem*>(action)) emit chosen(item->key());
    });
}

void ExportMenu::present(bool compact, bool isSignedIn) {
    setText(compact ? QStringLiteral("⇪") : QStringLiteral("⇪  Dışa aktar  ▾"));
    isCompact_ = compact;
    // The entries depend only on the sign-in state, so a change of width alters just the button
    // text. For example, present(false, true) builds the menu and a following present(true, true)
    // stops here. isBuilt_ lets the first call through whatever isSignedIn_ holds.
    if (isBuilt_ && isSignedIn == isSignedIn_) return;
    isBuilt_ = true;
    isSignedIn_ = isSignedIn;
    menu_->clear();
    for (const reports_page::ExportMenuEntry& entry : reports_page::exportMenuEntries(isSignedIn)) {
        if (entry.isDivider()) {
            menu_->addSeparator();
        } else {
            // The menu is the item's parent, so the clear() above deletes it at the next rebuild.
            // Pointers to items should not be kept across a change of sign-in state.
            menu_->addAction(new ExportItem(entry, menu_));
        }
    }
}

QStringList ExportMenu::keys() const {
    QStringList keys;
    for (QAction* action : menu_->actions()) {
        auto* item = dynamic_cast<ExportItem*>(action);
        // A divider adds an empty string rather than being skipped, so positions in the list match
        // those in the menu: item, divider, item gives three entries.
        keys << (item ? item->key() : QString());
    }
    return keys;
}

// Return and the keypad's Enter open the menu; other keys keep the tool button's own handling.
// showMenu() returns only once the menu has closed, so the event is accepted after that.
void ExportMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showMenu();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

}  // namespace korvala

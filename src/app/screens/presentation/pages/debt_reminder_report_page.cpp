/*
 * Builds a scrolling report page once, then redraws its parts as their sources change. The
 * constructor lays out the fixed frame, draws the filter chips and starts following the report and
 * the message list. Messages come in two steps: the provider hands over a load object for the
 * current filter, and that object has a state of its own to listen to. The report picks one of
 * three stacked views, loading, failure or the cards, while a failed message list shows its error
 * inside the first card. A changed filter redraws the chips and follows the list that belongs to
 * it.
 */
#include "presentation/pages/debt_reminder_report_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/debt_reminder_report_model.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/reports_page_model.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace report = debt_reminder_report;

namespace {

// Plain text matters here because message bodies, phone numbers and error texts pass through: a
// body holding "<b>" shows those characters instead of turning bold. An empty style skips
// setStyleSheet().
QLabel* textLabel(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// A card with its bold title; its body goes into the returned layout.
QVBoxLayout* addCard(QVBoxLayout* cards, const QString& title, QWidget* parent, QWidget** made = nullptr) {
    const PosColorPalette& colors = posColors(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("reportCard"));
    // card() finds a card by this property, so the title is stored here as well as in the heading
    // label.
    card->setProperty("cardTitle", title);
    // QLabel is itself a QFrame, so without the object name in the selector the labels inside the
    // card would get the border and background too.
    card->setStyleSheet(QStringLiteral("QFrame#reportCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(colors.surface.name(), colors.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* heading = textLabel(title, card, QStringLiteral("font-weight: bold; font-size: 15px;"));
    heading->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(heading);
    cards->addWidget(card);
    // The return value is the layout, so a caller that also needs the card widget gets it through
    // this pointer. The status card is taken this way, since renderStatus() searches inside it.
    if (made) *made = card;
    return column;
}

QFrame* line(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(posColors(parent).divider.name()));
    return divider;
}

// A head line with its status at the right, the text at most three lines, then extras.
QWidget* entry(const QString& head, const report::StatusLook& status, const QString& text, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("reportEntry"));
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->addWidget(textLabel(head, widget, QStringLiteral("font-size: 12px; color: %1;")
                                               .arg(posColors(parent).textSecondary.name())),
                   1);
    auto* badge = textLabel(status.label, widget, QStringLiteral("font-weight: bold; color: %1;").arg(status.colour.name()));
    badge->setObjectName(QStringLiteral("entryStatus"));
    // With wrapping off the status stays on one line, and the head text beside it, which has the
    // stretch, gives way when the page is narrow.
    badge->setWordWrap(false);
    top->addWidget(badge);
    column->addLayout(top);
    auto* body = textLabel(text, widget);
    body->setObjectName(QStringLiteral("entryBody"));
    // Three lines at most: the rest is cut with an ellipsis.
    const QFontMetrics metrics(body->font());
    // The limit follows from the label's font: at 16 pixels a line it is 16 * 3 + 2 = 50. It also
    // bounds one long line that wraps, which the count of newlines below does not see.
    body->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
    // Counts lines by newline: "a, b, c, d" on four lines becomes a, b and "c…", while a text of
    // exactly three lines stays as it is.
    QStringList lines = text.split(u'\n');
    if (lines.size() > 3) {
        lines = lines.mid(0, 3);
        lines.last() += QStringLiteral("…");
        body->setText(lines.join(u'\n'));
    }
    column->addWidget(body);
    return widget;
}

}  // namespace

// The order matters: the widgets and their layouts come first, because the render and follow calls
// at the end write into them at once.
DebtReminderReportPage::DebtReminderReportPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("debtReminderReportPage"));
    const PosColorPalette& colors = posColors(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("messagesTopBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    back_ = new QPushButton(QStringLiteral("←"), bar);
    back_->setObjectName(QStringLiteral("messagesBack"));
    back_->setToolTip(QStringLiteral("Geri"));
    back_->setFixedSize(36, 36);
    auto* title = new QLabel(QStringLiteral("Giden Mesajlar Raporu"), bar);
    title->setObjectName(QStringLiteral("messagesTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    refresh_ = new QPushButton(QStringLiteral("⟳"), bar);
    refresh_->setObjectName(QStringLiteral("messagesRefresh"));
    refresh_->setToolTip(QStringLiteral("Yenile"));
    refresh_->setFixedSize(36, 36);
    barLayout->addWidget(back_);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(refresh_);
    column->addWidget(bar);
    column->addWidget(line(this));

    auto* stackHolder = new QWidget(this);
    stack_ = new QStackedLayout(stackHolder);
    loading_ = new QWidget(stackHolder);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new PosSpinner(colors.accent, 28, loading_), 0, Qt::AlignCenter);
    failure_ = textLabel(QString(), stackHolder);
    failure_->setObjectName(QStringLiteral("reportFailure"));
    failure_->setAlignment(Qt::AlignCenter);
    auto* scroll = new QScrollArea(stackHolder);
    scroll->setObjectName(QStringLiteral("messagesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("messagesBody"));
    cards_ = new QVBoxLayout(body_);
    cards_->setContentsMargins(16, 16, 16, 16);
    cards_->setSpacing(12);
    // The body gets its layout before it is handed over, as QScrollArea expects, and belongs to
    // the scroll area from here on.
    scroll->setWidget(body_);
    // renderReport() shows the scroll area by its index 2, so these three views must be added in
    // this order.
    stack_->addWidget(loading_);
    stack_->addWidget(failure_);
    stack_->addWidget(scroll);
    column->addWidget(stackHolder, 1);

    // The first card lives as long as the page: a new list replaces only its list.
    QVBoxLayout* first = addCard(cards_, QStringLiteral("Tüm giden mesajlar (WhatsApp ve SMS)"), body_);
    chipsRow_ = new QWidget(body_);
    chipsRow_->setObjectName(QStringLiteral("filterChips"));
    // A layout built with a widget installs itself on it. The pointer is not kept, and
    // renderChips() gets the layout back through chipsRow_->layout().
    new PosFlowLayout(chipsRow_, 6);
    first->addWidget(chipsRow_);
    messagesArea_ = new QWidget(body_);
    messagesArea_->setObjectName(QStringLiteral("messagesArea"));
    auto* messagesLayout = new QVBoxLayout(messagesArea_);
    messagesLayout->setContentsMargins(0, 0, 0, 0);
    messagesLayout->setSpacing(4);
    first->addWidget(messagesArea_);
    QVBoxLayout* status = addCard(cards_, QStringLiteral("Otomatik borç hatırlatma durumu"), body_, &statusCard_);
    auto* statusRows = new QWidget(statusCard_);
    // renderStatus() looks this widget up by its name and uses the result without a null check, so
    // the two names must stay equal.
    statusRows->setObjectName(QStringLiteral("statusRows"));
    new QVBoxLayout(statusRows);
    statusRows->layout()->setContentsMargins(0, 0, 0, 0);
    status->addWidget(statusRows);
    // Holds the cards that depend on the report's data. They are thrown away and built again with
    // a new report, while the two cards above stay in place.
    reportCards_ = new QWidget(body_);
    reportCards_->setObjectName(QStringLiteral("reportCards"));
    auto* rest = new QVBoxLayout(reportCards_);
    rest->setContentsMargins(0, 0, 0, 0);
    rest->setSpacing(12);
    cards_->addWidget(reportCards_);
    // The stretch takes the spare height, so a short report keeps its cards at the top.
    cards_->addStretch(1);

    connect(back_, &QPushButton::clicked, this, [this] {
        // The close action is optional, and calling an empty std::function would throw.
        if (options_.close) options_.close();
    });
    connect(refresh_, &QPushButton::clicked, this, &DebtReminderReportPage::refresh);
    // A change of the settings redraws the status rows alone; the report's other cards do not
    // depend on them.
    if (const std::shared_ptr<SettingsNotifier> settings = container_.read(settingsNotifierProvider.notifier)) {
        settingsState_ = settings->addListener([this](const AsyncValue<Settings>&) { renderStatus(); }, false);
    }
    renderChips();
    followReport();
    followMessages();
}

// The subscription members are destroyed before the QWidget base deletes the child widgets that
// their callbacks draw into.
DebtReminderReportPage::~DebtReminderReportPage() = default;

void DebtReminderReportPage::followReport() {
    reportSubscription_ = container_.listenUntilAlone(
        debtReminderReportProvider, [this](const std::shared_ptr<const AsyncValue<DebtReminderReportData>>& value) {
            report_ = value;
            renderReport();
        });
    // The first drawing does not wait for a change: the value the provider has now is read and
    // drawn here.
    report_ = container_.read(debtReminderReportProvider);
    renderReport();
}

void DebtReminderReportPage::followMessages() {
    // Takes over a load object, whether it is the first one for a filter or one the provider
    // replaced later. The lambda captures just the page, since the provider's listener keeps it
    // after this method has returned.
    const auto hear = [this](const std::shared_ptr<OutgoingMessagesLoad>& load) {
        // Ends the listening to the old load first. When the new load is null nothing is assigned
        // below, so this line alone keeps the old one from drawing again.
        messagesState_.cancel();
        messages_ = load;
        // The load's own state changes, such as from loading to a list, arrive here; the current
        // state is drawn by the call that follows.
        if (messages_) messagesState_ = messages_->addListener([this](const OutgoingMessagesValue&) { renderMessages(); }, false);
        renderMessages();
    };
    // The previous filter's member goes once nothing listens to it.
    ListenerSubscription next = outgoingMessagesProvider.listen(container_, filter_, hear);
    // The new filter's member is already listened to when this assignment replaces the old
    // subscription, so the old one is held until its successor is in place.
    messagesMember_ = std::move(next);
    hear(container_.read(outgoingMessagesProvider.of(filter_)));
}

void DebtReminderReportPage::setChannel(const QString& channel) {
    // An equal value changes nothing, so neither the chips are rebuilt nor the list followed anew.
    // Pressing the selected chip ends here.
    if (channel == filter_.channel) return;
    filter_.channel = channel;
    renderChips();
    followMessages();
}

// Works like setChannel() for the other half of the filter; the channel stays as chosen.
void DebtReminderReportPage::setStatus(const QString& status) {
    if (status == filter_.status) return;
    filter_.status = status;
    renderChips();
    followMessages();
}

// Draws nothing itself. The listeners set up by followReport() and followMessages() draw what the
// invalidated providers deliver, and the filter stays as it is.
void DebtReminderReportPage::refresh() {
    container_.invalidate(debtReminderReportProvider);
    outgoingMessagesProvider.invalidateAll(container_);
}

QPushButton* DebtReminderReportPage::chip(const QString& label) const {
    for (QPushButton* button : chipsRow_->findChildren<QPushButton*>()) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

QWidget* DebtReminderReportPage::card(const QString& titleStart) const {
    for (QFrame* frame : body_->findChildren<QFrame*>(QStringLiteral("reportCard"))) {
        // Matching the start of the title lets a caller find the card whose title ends in a count:
        // "Cihazdaki" finds "Cihazdaki hatırlatma denemeleri (son 12)" whatever the number.
        if (frame->property("cardTitle").toString().startsWith(titleStart) && !frame->isHidden()) return frame;
    }
    return nullptr;
}

void DebtReminderReportPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (options_.close) options_.close();
        // Esc is accepted even when no close action is set, so it does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds the whole row again from filter_, so the selection shown follows from the filter and not
// from the buttons' own checked state.
void DebtReminderReportPage::renderChips() {
    const PosColorPalette& colors = posColors(this);
    clearLayoutLater(chipsRow_->layout());
    const auto addChip = [&](const report::FilterChip& chip, bool selected, bool isChannel) {
        auto* button = new QPushButton(chip.label, chipsRow_);
        button->setObjectName(QStringLiteral("filterChip"));
        button->setCheckable(true);
        button->setChecked(selected);
        button->setAutoDefault(false);
        button->setStyleSheet(
            selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 14px; "
                                      "padding: 4px 12px; font-weight: bold; }")
                           .arg(colors.accentTint.name(), colors.accent.name())
                     : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                                      "padding: 4px 12px; }")
                           .arg(colors.surface.name(), colors.textPrimary.name(), colors.border.name()));
        // The chip belongs to the list being looped over, which is gone by the time of a click, so
        // the button's handler keeps a copy of the value.
        const QString value = chip.value;
        connect(button, &QPushButton::clicked, this, [this, value, isChannel, button] {
            // A click toggles a checkable button, so pressing the selected chip would uncheck it.
            // The setter then returns early on the equal value and redraws nothing, which leaves
            // this line to keep the chip checked.
            button->setChecked(true);
            // The chips are made again after the event that pressed one.
            QMetaObject::invokeMethod(
                this, [this, value, isChannel] { isChannel ? setChannel(value) : setStatus(value); }, Qt::QueuedConnection);
        });
        chipsRow_->layout()->addWidget(button);
    };
    for (const report::FilterChip& chip : report::channelChips()) addChip(chip, chip.value == filter_.channel, true);
    auto* gap = new QWidget(chipsRow_);
    gap->setFixedWidth(12);
    chipsRow_->layout()->addWidget(gap);
    for (const report::FilterChip& chip : report::statusChips()) addChip(chip, chip.value == filter_.status, false);
}

// Replaces the content of the message area with one of four things: a spinner, an error, a note
// that nothing matches, or the count followed by the messages.
void DebtReminderReportPage::renderMessages() {
    QLayout* layout = messagesArea_->layout();
    clearLayoutLater(layout);
    const PosColorPalette& colors = posColors(this);
    // A missing load object is treated like one still loading. A reload therefore shows the
    // spinner in place of the former list.
    if (!messages_ || messages_->state().isLoading()) {
        auto* spinner = new PosSpinner(colors.accent, 18, messagesArea_);
        spinner->setObjectName(QStringLiteral("messagesLoading"));
        layout->addWidget(spinner);
        return;
    }
    const OutgoingMessagesValue& value = messages_->state();
    if (value.hasError()) {
        auto* error = textLabel(QStringLiteral("Mesajlar yüklenemedi: ") + value.errorMessage(), messagesArea_,
                                QStringLiteral("color: #DC2626;"));
        error->setObjectName(QStringLiteral("messagesError"));
        layout->addWidget(error);
        return;
    }
    // The value is dereferenced unchecked, which relies on the loading and error states having
    // returned above.
    const std::vector<OutgoingMessage>& messages = *value.value();
    if (messages.empty()) {
        auto* none = textLabel(QStringLiteral("Bu filtreye uygun giden mesaj yok."), messagesArea_);
        none->setObjectName(QStringLiteral("messagesEmpty"));
        layout->addWidget(none);
        return;
    }
    auto* count = textLabel(QString::number(messages.size()) + QStringLiteral(" mesaj"), messagesArea_,
                            QStringLiteral("font-weight: bold;"));
    count->setObjectName(QStringLiteral("messagesCount"));
    layout->addWidget(count);
    for (const OutgoingMessage& message : messages) {
        QWidget* item = entry(report::timeText(message.createdAt) + QStringLiteral(" • ") +
                                  report::channelLabel(message.channel) + QStringLiteral(" • ") + message.recipient,
                              report::messageStatus(message.status), message.body, messagesArea_);
        // The cast holds because entry() gives its widget a QVBoxLayout; the delivery time and the
        // error are appended below the body.
        auto* column = static_cast<QVBoxLayout*>(item->layout());
        if (message.deliveredAt) column->addWidget(textLabel(QStringLiteral("Teslim: ") + report::timeText(*message.deliveredAt), item));
        if (message.errorMessage && !message.errorMessage->isEmpty()) {
            column->addWidget(textLabel(*message.errorMessage, item, QStringLiteral("color: #DC2626;")));
        }
        layout->addWidget(item);
        layout->addWidget(line(messagesArea_));
    }
}

// Runs for two reasons, a change of the settings or a newly arrived report, and reads both sources
// afresh each time.
void DebtReminderReportPage::renderStatus() {
    auto* rows = statusCard_->findChild<QWidget*>(QStringLiteral("statusRows"));
    clearLayoutLater(rows->layout());
    std::optional<Settings> settings;
    if (const std::shared_ptr<SettingsNotifier> notifier = container_.read(settingsNotifierProvider.notifier)) {
        settings = notifier->state().value();
    }
    // While there is no report value the last check is passed as absent, so the rows can be drawn
    // from the settings alone.
    const std::optional<DebtReminderRunRecord> lastCheck =
        report_ && report_->value() ? report_->value()->lastCheck : std::nullopt;
    for (const auto& [label, value] : report::statusRows(settings, lastCheck)) {
        auto* row = new QHBoxLayout;
        auto* name = textLabel(label, rows, QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
        name->setFixedWidth(210);
        auto* shown = textLabel(value, rows, QStringLiteral("font-weight: bold;"));
        shown->setObjectName(QStringLiteral("statusValue"));
        shown->setProperty("rowLabel", label);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(shown, 1);
        // QLayout has no addLayout(), hence the cast to the type the constructor installed.
        static_cast<QVBoxLayout*>(rows->layout())->addLayout(row);
    }
}

// Chooses the view and, once there is data, rebuilds the cards that depend on it. Loading and
// failure return early and leave the old cards untouched behind the other view.
void DebtReminderReportPage::renderReport() {
    if (!report_ || report_->isLoading()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (report_->hasError()) {
        failure_->setText(QStringLiteral("Rapor yüklenemedi: ") + report_->errorMessage());
        stack_->setCurrentWidget(failure_);
        return;
    }
    stack_->setCurrentIndex(2);
    // The last check shown in the status card is part of the report, so that card is drawn again
    // as well.
    renderStatus();
    const DebtReminderReportData& data = *report_->value();
    auto* rest = static_cast<QVBoxLayout*>(reportCards_->layout());
    clearLayoutLater(rest);
    // The current day comes from the clock provider rather than straight from the system, and
    // decides which log entries count as today's.
    const QDate today = reports_page::todayOf(*container_.read(reportClockProvider));
    const report::TodayCounts counts = report::todayCounts(data.logs, today);
    QVBoxLayout* todayCard = addCard(rest, QStringLiteral("Bugün"), reportCards_);
    for (const auto& [label, number] : {std::pair{QStringLiteral("Gönderilen / kuyruğa alınan"), counts.sent},
                                        std::pair{QStringLiteral("Başarısız"), counts.failed}}) {
        auto* row = new QHBoxLayout;
        // The labels start under reportCards_, but adding the row to the card's layout moves them
        // to the card, so they go away together with it.
        auto* name = textLabel(label, reportCards_);
        name->setFixedWidth(210);
        auto* value = textLabel(QString::number(number), reportCards_, QStringLiteral("font-weight: bold;"));
        value->setObjectName(QStringLiteral("todayCount"));
        row->addWidget(name);
        row->addWidget(value, 1);
        todayCard->addLayout(row);
    }
    QVBoxLayout* history = addCard(rest, QStringLiteral("Çalışma geçmişi"), reportCards_);
    if (data.history.empty()) history->addWidget(textLabel(QStringLiteral("Henüz otomatik çalışma kaydı yok."), reportCards_));
    // Shows at most the first 15 runs in the order given: of 20 runs, those at index 0 to 14
    // appear.
    for (std::size_t i = 0; i < data.history.size() && i < 15; ++i) {
        auto* item = textLabel(report::timeText(data.history[i].at) + QStringLiteral(" — ") + report::describe(data.history[i]),
                               reportCards_);
        item->setObjectName(QStringLiteral("historyLine"));
        history->addWidget(item);
    }
    QVBoxLayout* logs = addCard(
        rest, QStringLiteral("Cihazdaki hatırlatma denemeleri (son %1)").arg(data.logs.size()), reportCards_);
    if (data.logs.empty()) logs->addWidget(textLabel(QStringLiteral("Henüz hatırlatma mesajı kaydı yok."), reportCards_));
    for (const SmsLogEntry& log : data.logs) {
        QWidget* item = entry(report::timeText(log.createdAt) + QStringLiteral(" • ") + log.phone,
                              report::logStatus(log.status), log.message, reportCards_);
        // Overwrites the name entry() has set, so attempts from this computer can be told apart
        // from the cloud's messages.
        item->setObjectName(QStringLiteral("logEntry"));
        if (log.errorMessage && !log.errorMessage->isEmpty()) item->layout()->addWidget(textLabel(*log.errorMessage, item));
        logs->addWidget(item);
        logs->addWidget(line(reportCards_));
    }
}

// The registered function runs later, when the route is opened, so the router and the container
// must both outlive the registration.
void registerDebtReminderReportPage(Router& router, ProviderContainer& container) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/reports/messages"), [&container, routerPointer](const RouteState&) -> QWidget* {
        DebtReminderReportPageOptions options;
        options.close = [routerPointer] { routerPointer->pop(); };
        // The page is created without a parent; whoever receives it from the router has to take it
        // over.
        return new DebtReminderReportPage(container, std::move(options));
    });
}

}  // namespace korvala

/*
 * Lets the user load a phone book file, tick contacts and import them, with one shared
 * ContactImportModel holding the state. Buttons, keys and the search field change that model and
 * then call render(), which sets the strip, the current view, the list and the button states from
 * it. The list model and its delegate read the same object, using row numbers that are places in
 * its visible() list. Picking, loading and importing are coroutines; a load goes from beginLoad()
 * to either finishLoad() or failLoad(), with a render after each step.
 */
#include "presentation/pages/data_transfer/contact_import_page.h"

#include <QAbstractListModel>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/drawn_icons.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/pages/data_transfer_page.h"
#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/data_transfer_services.h"

namespace korvala {

// The visible contacts of the model, one row each; reset whole on every change, which for a
// list view costs only the rows it shows.
class ContactListModel final : public QAbstractListModel {
public:
    // Keeps a reference, not a copy: the rows are read live from the import model, and views learn
    // of a change only through refresh().
    ContactListModel(const ContactImportModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat, so a valid parent has no children; zero keeps a view from finding rows
        // below rows.
        return parent.isValid() ? 0 : static_cast<int>(model_.visible().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        // A row is a place in visible(), which holds indexes into contacts(). With visible() = {0,
        // 4, 7}, row 1 is contact 4, and isSelected() takes that 4, not the row.
        const int at = model_.visible()[static_cast<std::size_t>(index.row())];
        const ContactRecord& contact = model_.contacts()[static_cast<std::size_t>(at)];
        switch (role) {
        case Qt::DisplayRole: return contact.name;
        // The phone travels under the tooltip role: it is the hover text and also the second line
        // the delegate paints, so a change here shows in both.
        case Qt::ToolTipRole: return contact.phone;
        case Qt::CheckStateRole: return model_.isSelected(at) ? Qt::Checked : Qt::Unchecked;
        default: return {};
        }
    }
    void refresh() {
        // An empty reset is enough because nothing is cached here. It makes the view ask for its
        // rows again, but also drops the current index, which render() has to put back.
        beginResetModel();
        endResetModel();
    }

private:
    const ContactImportModel& model_;
};

namespace {

const QColor kGreen = PosFixedColors::brandGreen;

// Tick box, round badge with the initial, the name over the phone.
class ContactRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Two text lines plus 18 pixels, and at least 52 so that the 36 pixel badge keeps a margin: a
    // font height of 16 gives 50 and so 52, one of 20 gives 58. The index is ignored, which the
    // list's uniform item sizes rely on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {200, std::max(52, 2 * option.fontMetrics.height() + 18)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const PosColorPalette& colors = posColors(view);
        // The view paints its rows with one painter, so pen, brush, font and render hint are saved
        // here and restored at the end; otherwise they would leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) painter->fillRect(r, colors.hover);
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Everything is placed from the left edge. In a row from x 0 to 399 the box spans 14 to
        // 31, the badge 45 to 80, and the text starts at 94 with 293 pixels of width.
        // QRect::right() is left + width - 1, which gives the uneven ends.
        const QRect box(r.left() + 14, r.center().y() - 9, 18, 18);
        painter->setPen(QPen(checked ? kGreen : colors.border, 2));
        painter->setBrush(checked ? kGreen : Qt::transparent);
        painter->drawRoundedRect(box, 4, 4);
        if (checked) {
            painter->setPen(QPen(Qt::white, 2));
            // The two strokes of the tick share the point 8 pixels in from the left and 4 up from
            // the bottom, so both lines must change together.
            painter->drawLine(box.left() + 4, box.center().y(), box.left() + 8, box.bottom() - 4);
            painter->drawLine(box.left() + 8, box.bottom() - 4, box.right() - 3, box.top() + 4);
        }
        const QString name = index.data(Qt::DisplayRole).toString();
        const QRect badge(box.right() + 14, r.center().y() - 18, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.accentTint);
        painter->drawEllipse(badge);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(colors.accent);
        const QString initial = ContactImportModel::initialOf(name);
        if (initial.isEmpty()) {
            // A nameless contact: the drawn people picture, as no font here has one.
            painter->drawPixmap(badge.adjusted(8, 8, -8, -8), peopleIcon(colors.accent, 40));
        } else {
            painter->drawText(badge, Qt::AlignCenter, initial);
        }
        const int left = badge.right() + 14;
        // In a very narrow view the space left for text would go below zero, so it stops at zero
        // before it is used for the rectangles and the eliding.
        const int width = std::max(0, r.right() - left - 12);
        const QFontMetrics boldMetrics(bold);
        // Centres both lines as one block with 2 pixels between them: two heights of 16 make 34,
        // so the name starts 17 above the middle. The bold font is measured on its own because its
        // height may differ.
        const int top = r.center().y() - (boldMetrics.height() + option.fontMetrics.height() + 2) / 2;
        painter->setPen(colors.textPrimary);
        painter->drawText(QRect(left, top, width, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          boldMetrics.elidedText(name, Qt::ElideRight, width));
        painter->setFont(option.font);
        painter->setPen(colors.textSecondary);
        painter->drawText(QRect(left, top + boldMetrics.height() + 2, width, option.fontMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::ToolTipRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }
};

// Opens the dialog without blocking and waits for its finished signal, so the event loop keeps
// running meanwhile. Only an accepted dialog with a file gives a path; a cancelled one, or one
// already destroyed when control returns, gives nullopt.
QCoro::Task<std::optional<QString>> pickWithDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Rehber Dosyası Seçin"));
    dialog->setObjectName(QStringLiteral("contactFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(KnownFolders::fileDialogStart(false));
    dialog->setNameFilter(QStringLiteral("Rehber dosyaları (*.xlsx *.xls *.csv *.vcf)"));
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int code = co_await qCoro(dialog, &QDialog::finished);
    if (!guard) co_return std::nullopt;
    const QStringList files = guard->selectedFiles();
    // Deleted only now: a dialog deleted on close would be gone before the await resumes.
    guard->deleteLater();
    if (code != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.front();
}

QLabel* wrapped(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* filledButton(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("posRole", QStringLiteral("dialogConfirm"));
    button->setMinimumHeight(44);
    button->setMinimumWidth(180);
    return button;
}

}  // namespace

// Builds the views first, connects the signals next and fills the page last. The order matters
// because render() uses the widgets without null checks, so each of them has to exist before the
// first signal or the closing render() can reach it.
ContactImportPage::ContactImportPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("contactImportPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Rehberden İçe Aktar"), false, this);
    frame_->onBack = [this] { leave(); };
    column->addWidget(frame_);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    strip_ = new QWidget(body);
    strip_->setObjectName(QStringLiteral("contactStrip"));
    strip_->setStyleSheet(QStringLiteral("#contactStrip { background: rgba(17,135,93,0.12); border-radius: 10px; }"));
    auto* stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(14, 8, 8, 8);
    stripText_ = new QLabel(strip_);
    stripText_->setObjectName(QStringLiteral("contactStripText"));
    stripClose_ = new QPushButton(QStringLiteral("✕"), strip_);
    stripClose_->setObjectName(QStringLiteral("contactStripClose"));
    stripClose_->setToolTip(QStringLiteral("Dosyayı kapat"));
    stripClose_->setFlat(true);
    stripRow->addWidget(stripText_, 1);
    stripRow->addWidget(stripClose_);
    layout->addWidget(strip_);

    views_ = new QStackedWidget(body);
    loadingView_ = new QWidget(views_);
    auto* loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new PosSpinner(kGreen, 32, loadingView_), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);

    errorView_ = new QWidget(views_);
    auto* errorLayout = new QVBoxLayout(errorView_);
    errorLayout->addStretch(1);
    error_ = wrapped({}, errorView_, "contactError");
    error_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    retry_ = filledButton(QStringLiteral("Yeniden Dene"), errorView_, "contactRetry");
    errorLayout->addWidget(error_);
    errorLayout->addWidget(retry_, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);

    pickerView_ = new QWidget(views_);
    auto* pickerLayout = new QVBoxLayout(pickerView_);
    pickerLayout->addStretch(1);
    auto* card = new QWidget(pickerView_);
    card->setObjectName(QStringLiteral("contactPickerCard"));
    // Wide enough that the wrapped text gets the height it needs.
    card->setFixedWidth(520);
    card->setProperty("posRole", QStringLiteral("surface"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 28, 28, 28);
    cardLayout->setSpacing(12);
    auto* symbol = wrapped(QStringLiteral("☺"), card, "contactPickerSymbol");
    QFont big = symbol->font();
    big.setPointSizeF(big.pointSizeF() * 2.4);
    symbol->setFont(big);
    symbol->setStyleSheet(QStringLiteral("color: #11875D;"));
    auto* title = wrapped(QStringLiteral("Rehber Yedek Dosyası Yükle"), card, "contactPickerTitle");
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    auto* text = wrapped(QStringLiteral("Müşterilerinizi toplu olarak eklemek için Excel (.xlsx), CSV (.csv) veya vCard "
                                        "(.vcf) formatındaki rehber dosyanızı seçin."),
                         card, "contactPickerText");
    pick_ = filledButton(QStringLiteral("Dosya Seçin"), card, "contactPick");
    cardLayout->addWidget(symbol);
    cardLayout->addWidget(title);
    cardLayout->addWidget(text);
    cardLayout->addWidget(pick_, 0, Qt::AlignCenter);
    pickerLayout->addWidget(card, 0, Qt::AlignHCenter);
    pickerLayout->addStretch(1);

    listView_ = new QWidget(views_);
    auto* listLayout = new QVBoxLayout(listView_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    search_ = new QLineEdit(listView_);
    search_->setObjectName(QStringLiteral("contactSearch"));
    search_->setPlaceholderText(QStringLiteral("Rehberde Ara..."));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(40);
    auto* selectRow = new QHBoxLayout;
    select_ = new QPushButton(listView_);
    select_->setObjectName(QStringLiteral("contactSelectAll"));
    select_->setFlat(true);
    counter_ = new QLabel(listView_);
    counter_->setObjectName(QStringLiteral("contactCounter"));
    selectRow->addWidget(select_);
    selectRow->addStretch(1);
    selectRow->addWidget(counter_);
    list_ = new QListView(listView_);
    list_->setObjectName(QStringLiteral("contactList"));
    // The view takes one size for all rows instead of asking for each, so a long phone book is
    // laid out without measuring every contact.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // model_ comes from its member initialiser, so it already exists here. The pointer is const,
    // so the list model refers to the same object for as long as the page lives.
    rows_ = new ContactListModel(*model_, list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new ContactRowDelegate(list_));
    empty_ = wrapped(QStringLiteral("Aranan kişi bulunamadı."), listView_, "contactEmpty");
    import_ = filledButton({}, listView_, "contactImport");
    listLayout->addWidget(search_);
    listLayout->addLayout(selectRow);
    listLayout->addWidget(list_, 1);
    listLayout->addWidget(empty_, 1);
    listLayout->addWidget(import_);

    for (QWidget* view : {loadingView_, errorView_, pickerView_, listView_}) views_->addWidget(view);
    layout->addWidget(views_, 1);
    frame_->setBody(body);
    frame_->setBodyFillsHeight();

    // Copied by value into the click handlers below, because this local ends with the constructor.
    // A click handler cannot await a task, so the runner takes it over, with the tag naming its
    // origin.
    const auto start = [this](QCoro::Task<> task, const char* tag) {
        GuardedTaskRunner::start(this, std::move(task), QString::fromLatin1(tag));
    };
    connect(pick_, &QPushButton::clicked, this, [this, start] { start(importFromFile(), "[ContactImport] pick"); });
    // This does not read the same file again, as the page keeps no path. It closes the file and
    // lets render() pick the view that fits the model afterwards.
    connect(retry_, &QPushButton::clicked, this, [this] {
        model_->closeFile();
        render();
    });
    connect(stripClose_, &QPushButton::clicked, this, [this] {
        model_->closeFile();
        render();
    });
    // Runs on each change of the text, the clear button included, so the list follows the typing
    // without a separate search step.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        model_->setSearchText(typed);
        render();
    });
    connect(select_, &QPushButton::clicked, this, [this] {
        model_->pressSelectButton();
        render();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { toggleRow(index.row()); });
    connect(import_, &QPushButton::clicked, this, [this, start] { start(importSelected(), "[ContactImport] import"); });
    // Active while the focus is anywhere inside the page. A focused line edit claims Ctrl+A for
    // itself first, so in the search field the key marks the typed text, not the contacts.
    auto* selectAll = new QShortcut(QKeySequence::SelectAll, this);
    selectAll->setContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QShortcut::activated, this, [this] { selectAllVisible(); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, search_, [this] { search_->setFocus(); });
    // Key presses meant for the list reach eventFilter() before the view's own handling.
    list_->installEventFilter(this);

    model_->loadContacts();
    render();
}

// Coroutines hold their own copy of this shared flag, so the flag itself outlives the page and
// tells them that the page is gone.
ContactImportPage::~ContactImportPage() { *alive_ = false; }

QWidget* ContactImportPage::currentView() const { return views_->currentWidget(); }

// Brings the model's state to the widgets and has to follow every change of the model. Loading
// wins over an error, an error over a missing file name, and the list view comes up only when none
// of the three applies.
void ContactImportPage::render() {
    const QString strip = model_->stripText();
    strip_->setVisible(!strip.isEmpty());
    stripText_->setText(strip);
    if (model_->isLoading()) {
        views_->setCurrentWidget(loadingView_);
    } else if (model_->errorMessage()) {
        error_->setText(*model_->errorMessage());
        views_->setCurrentWidget(errorView_);
    } else if (!model_->fileName()) {
        views_->setCurrentWidget(pickerView_);
    } else {
        views_->setCurrentWidget(listView_);
    }
    // The refresh clears the current index, so its row is remembered and set again; without this
    // each Space would lose the place in the list. The row is kept, not the contact: when a search
    // leaves 3 rows, row 1 stays current with whatever contact is there now, and row 5 is dropped.
    const int current = list_->currentIndex().row();
    rows_->refresh();
    if (current >= 0 && current < rows_->rowCount()) list_->setCurrentIndex(rows_->index(current));
    const bool isEmpty = model_->visible().empty();
    list_->setVisible(!isEmpty);
    empty_->setVisible(isEmpty);
    select_->setText(model_->selectButtonText());
    // The selection is frozen while an import runs. Switching the button off covers only the
    // mouse, so toggleRow() and selectAllVisible() test the same flag for clicks on rows and for
    // keys.
    select_->setEnabled(!model_->isImporting());
    counter_->setText(model_->counterText());
    import_->setText(model_->importButtonText());
    import_->setEnabled(model_->canImport());
    pick_->setEnabled(!model_->isLoading());
}

// Turns a row of the visible list into the contact index the model expects. Rows past the end are
// ignored, and so is -1, the row of an invalid current index, so callers can pass what the list
// gives them.
void ContactImportPage::toggleRow(int visibleRow) {
    if (visibleRow < 0 || visibleRow >= static_cast<int>(model_->visible().size()) || model_->isImporting()) return;
    model_->toggle(model_->visible()[static_cast<std::size_t>(visibleRow)]);
    render();
}

bool ContactImportPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Space ticks; with a modifier the key goes on to the view. Returning true
        // ends the event here, so the view does not act on it a second time.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            toggleRow(list_->currentIndex().row());
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            selectAllVisible();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ContactImportPage::selectAllVisible() {
    // Makes the same model call as the button, but only past this check: 12 selected with 12
    // visible returns early, 5 with 12 goes on. An empty list and a running import stop here too.
    if (model_->visible().empty() || model_->selected().size() == model_->visible().size() || model_->isImporting()) return;
    model_->pressSelectButton();
    render();
}

QCoro::Task<> ContactImportPage::importFromFile() {
    // The copy lives in the coroutine, since the page can be destroyed while the file dialog is
    // open.
    const auto alive = alive_;
    std::optional<QString> path;
    if (options_.pickFile) {
        path = co_await options_.pickFile(window());
    } else {
        path = co_await pickWithDialog(window());
    }
    // The flag is tested before any member is used again. No path means a cancelled dialog, and as
    // the model has not been touched yet, the page stays as it was.
    if (!*alive || !path) co_return;
    QCoro::Task<> loading = loadFile(*path);
    co_await std::move(loading);
}

QCoro::Task<> ContactImportPage::loadFile(QString path) {
    const auto alive = alive_;
    // Marked and drawn before the wait, because render() takes both the spinner view and the
    // disabled pick button from isLoading().
    model_->beginLoad();
    render();
    std::optional<LoadedContacts> loaded;
    QString failure;
    // The handler only turns the exception into text in a local, as the page may be gone by then.
    // The model hears of the failure after the flag test below, where an empty `loaded` marks it.
    try {
        QCoro::Task<LoadedContacts> loading = loadContactFile(path, options_.limits);
        loaded = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = userMessageOf(error);
    }
    if (!*alive) co_return;
    if (!loaded) {
        model_->failLoad(failure);
        render();
        co_return;
    }
    // The order counts: finishLoad() fills the model, render() brings up the list view with its
    // rows, and only then can the list take the focus and a current row. With row 0 current, Space
    // works at once.
    AppNotice notice = model_->finishLoad(std::move(*loaded));
    render();
    list_->setFocus();
    if (rows_->rowCount() > 0) list_->setCurrentIndex(rows_->index(0));
    notify(std::move(notice));
}

QCoro::Task<> ContactImportPage::importSelected() {
    // Tested here as well as on the button, because the method is public and can be called without
    // a click.
    if (!model_->canImport()) co_return;
    const auto alive = alive_;
    auto* dialog = new ResetProgressDialog(QStringLiteral("Kişiler içe aktarılıyor..."), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    progress_ = dialog;
    dialog->open();
    ContactImportSink sink = options_.sink ? options_.sink() : makeContactImportSink(container_);
    const std::shared_ptr<ContactImportModel> model = model_;
    QCoro::Task<ContactImportOutcome> running = model->importSelected(std::move(sink));
    // A QCoro task runs at once up to its first suspension. Drawing between the start and the
    // await therefore shows what the model has set by then, instead of leaving the buttons as they
    // were until the import ends.
    render();
    const ContactImportOutcome outcome = co_await std::move(running);
    if (progress_) progress_->finish();
    if (!*alive) {
        AppNotificationHost::show(outcome.notice);
        co_return;
    }
    render();
    notify(outcome.notice);
    // Comes last because going back can end the page, and nothing of it is used afterwards. An
    // outcome that does not close the screen leaves the redrawn page open.
    if (outcome.closesScreen()) leave();
}

void ContactImportPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// Shared by the frame's back action and a finished import, so both follow the same route and the
// same `back` option.
void ContactImportPage::leave() { goBackFromSettingsPage(container_, options_.back, QStringLiteral("ContactImport")); }

}  // namespace korvala

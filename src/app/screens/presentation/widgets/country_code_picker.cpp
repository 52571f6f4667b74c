/*
 * Lets the user choose a phone country code. The prefix widget shows the current flag and dial
 * code; a click or key starts a coroutine that awaits picker_ and applies what it returns. The
 * sheet filters the countries by a search text and closes as accepted when a row is chosen, and
 * showCountryPickerModal() turns that closing into an optional country. An empty optional means
 * that nothing was chosen.
 */
#include "presentation/widgets/country_code_picker.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/drawn_icons.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

// Keeps the order of phoneCountries(), and an empty or blank text returns all of them. The text
// may stand anywhere in name, dial code or ISO code, so "49" finds a dial code of +49 as well.
// fill() and the click handler both depend on getting the same order for the same text.
std::vector<CountryCode> matchingCountries(const QString& searchText) {
    const QString text = searchText.toLower().trimmed();
    std::vector<CountryCode> found;
    for (const CountryCode& country : phoneCountries()) {
        if (text.isEmpty() || country.name.toLower().contains(text) || country.dialCode.contains(text) ||
            country.isoCode.toLower().contains(text)) {
            found.push_back(country);
        }
    }
    return found;
}

CountryPickerSheet::CountryPickerSheet(const CountryCode& selected, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), selected_(selected) {
    setModal(true);
    setObjectName(QStringLiteral("countryPickerSheet"));
    const PosColorPalette& colors = posColors(parent);
    setStyleSheet(QStringLiteral("#countryPickerSheet { background: white; border-top-left-radius: 20px; "
                                 "border-top-right-radius: 20px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: #C8C8C8; border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Ülke Kodu Seçin"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Ülke adı veya alan kodu ara (örn. Almanya, +49)..."));
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    clear_ = new QToolButton(this);
    clear_->setText(QStringLiteral("✕"));
    clear_->setToolTip(QStringLiteral("Temizle"));
    clear_->setVisible(false);
    // clear() emits textChanged, so this one connection also refills the list and hides the
    // button.
    connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    layout->addLayout(searchRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.divider.name()));
    layout->addWidget(divider);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; padding: 8px 4px; }")
                             .arg(colors.divider.name()));
    layout->addWidget(list_, 1);
    empty_ = new QLabel(QStringLiteral("Eşleşen ülke bulunamadı."), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: grey;"));
    layout->addWidget(empty_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        fill();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // List items carry no country; the row number is the only link. Since every text change
        // refills the list at once, the same search gives the same sequence, and the row is a
        // valid index into it.
        const auto countries = matchingCountries(search_->text());
        const int row = list_->row(item);
        if (row < 0 || row >= static_cast<int>(countries.size())) return;
        chosen_ = countries[static_cast<std::size_t>(row)];
        accept();
    });
    // Passes activation, such as Enter on a row, on to the click signal, so keyboard and mouse
    // share one handler.
    connect(list_, &QListWidget::itemActivated, list_, &QListWidget::itemClicked);
    // No textChanged has come yet, so the first fill is made by hand. It needs search_, list_ and
    // empty_, hence its place at the end.
    fill();
}

void CountryPickerSheet::fill() {
    list_->clear();
    const std::vector<CountryCode> countries = matchingCountries(search_->text());
    for (const CountryCode& country : countries) {
        const bool isSelected = country == selected_;
        // Given list_ as its parent, the item appends itself, which makes its row equal to the
        // country's index.
        auto* item = new QListWidgetItem(QIcon(countryFlag(country, 16)), country.name + QStringLiteral("   ") +
                                             country.dialCode + (isSelected ? QStringLiteral("  ✓") : QString()),
                                         list_);
        QFont font = item->font();
        font.setBold(isSelected);
        item->setFont(font);
        if (isSelected) item->setForeground(QColor(0x0B, 0x6B, 0x3A));
    }
    // Exactly one of the two is visible; both have the same stretch, so the message takes over the
    // list's space.
    list_->setVisible(!countries.empty());
    empty_->setVisible(countries.empty());
}

void CountryPickerSheet::showEvent(QShowEvent* event) {
    // A sheet on the bottom edge of the window, at most three quarters of its height.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent window the sheet falls back to the screen's free area, and without a screen
    // to a fixed rectangle.
    const QRect area = window ? window->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    // At least half the height as well: in an area 800 px high, a hint of 300 gives 400 and a hint
    // of 700 is cut to 600.
    const int height = std::min(area.height() * 3 / 4, std::max(sizeHint().height(), area.height() / 2));
    setGeometry(area.x(), area.y() + area.height() - height, area.width(), height);
    QDialog::showEvent(event);
    search_->setFocus();
}

// Takes the country by value, because the coroutine outlives the call that started it. Closing the
// sheet without a choice gives nullopt.
QCoro::Task<std::optional<CountryCode>> showCountryPickerModal(QWidget* parent, CountryCode selected) {
    const QPointer<CountryPickerSheet> sheet = new CountryPickerSheet(selected, parent);
    sheet->open();
    DialogClosed closed{sheet.data()};
    co_await closed;
    // The parent may have deleted the sheet during the wait; the QPointer is then null and there
    // is no result to read.
    if (!sheet) co_return std::nullopt;
    const std::optional<CountryCode> chosen = sheet->result() == QDialog::Accepted ? sheet->chosen() : std::nullopt;
    // Deleted later and not at once, as the coroutine may be resumed while the sheet is still
    // handling its own closing.
    sheet->deleteLater();
    co_return chosen;
}

CountryCodePrefixWidget::CountryCodePrefixWidget(CountryCode selected,
                                                 std::function<void(const CountryCode&)> onChanged, QWidget* parent)
    : QWidget(parent), selected_(std::move(selected)), onChanged_(std::move(onChanged)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Ülke kodu"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(6);
    flag_ = new QLabel(this);
    flag_->setObjectName(QStringLiteral("countryFlag"));
    layout->addWidget(flag_);
    label_ = new QLabel(this);
    layout->addWidget(label_);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(22);
    layout->addWidget(separator);
    setSelected(selected_);
}

// Changes only the display and the stored country; onChanged_ is not called, so setting a country
// from code does not report back. The constructor passes selected_ itself, which makes the
// assignment one to itself.
void CountryCodePrefixWidget::setSelected(const CountryCode& country) {
    selected_ = country;
    flag_->setPixmap(countryFlag(country, 14));
    flag_->setToolTip(country.name);
    label_->setText(QStringLiteral("<b>") + country.dialCode + QStringLiteral("</b> ▾"));
}

void CountryCodePrefixWidget::pick() {
    // One sheet at a time. A QCoro task runs at once up to its first suspension, so isPicking_ is
    // already set when the call below returns.
    if (isPicking_) return;
    GuardedTaskRunner::start(this, pickAndApply(), QStringLiteral("[CountryCodePicker] pick"));
}

QCoro::Task<> CountryCodePrefixWidget::pickAndApply() {
    isPicking_ = true;
    // The widget may be destroyed while the sheet is open, so after the await self is checked
    // before any member is touched.
    const QPointer<CountryCodePrefixWidget> self(this);
    std::optional<CountryCode> chosen;
    try {
        chosen = co_await picker_(this, selected_);
    } catch (const std::exception& error) {
        // A failed sheet ends like a cancelled one: chosen stays empty, the flag is released and
        // the selection is kept.
        qWarning().noquote() << "[CountryCodePicker] the sheet failed:" << error.what();
    }
    if (!self) co_return;
    // Released before the check for a choice, or a cancelled sheet would block every later pick.
    isPicking_ = false;
    if (!chosen) co_return;
    setSelected(*chosen);
    // Called last, so the callback finds the new country already shown. It also runs when the same
    // country is chosen again.
    if (onChanged_) onChanged_(*chosen);
}

void CountryCodePrefixWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the widget before release does not open the sheet.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) pick();
    QWidget::mouseReleaseEvent(event);
}

void CountryCodePrefixWidget::keyPressEvent(QKeyEvent* event) {
    // These keys are used up here; all others go to the base class, so that the parent can still
    // handle them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pick();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvala

/*
 * Builds the catalogue import wizard page: a step indicator above one card whose content follows
 * the state held by a CatalogImportWizardNotifier. User actions go to the notifier, and its state
 * changes come back through the subscription into render. There a key made by structureKey decides
 * whether rebuild replaces the card's widgets, and refresh then writes the changing values into
 * the ones that stand. The member pointers to buttons, labels and bars belong to the view on
 * screen, so rebuild clears them and the build functions set the ones their view has. Files are
 * picked through a replaceable picker that answers by callback, and leaving the page is first put
 * to the notifier.
 */
#include "presentation/pages/settings/catalog_import_wizard_page.h"
#include "presentation/pages/settings/settings_page_back.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/cloud_catalog_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/dataset_import_controller.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/product_image.h"
#include "providers/catalogue_providers.h"
#include "providers/network_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala {

using catalog_import_wizard::View;

namespace {

const QString kImportTitle = QStringLiteral("Katalog İçe Aktarma Sihirbazı");
// Page width in pixels under which the indicator shows one line and a bar instead of five circles:
// 599 is compact, 600 is still wide.
constexpr int kCompactBelow = 600;
constexpr int kCardWidth = 760;

// The switch in symbol has one case for each value and no default, so a value added here without a
// case would come out as an empty transparent picture.
enum class Symbol { upload, file, cloud, check, warning, error, stageDone, stageActive, stagePending };

// Drawn here: the counter's fonts carry none of these symbols.
QPixmap symbol(Symbol kind, const QColor& colour, int size) {
    // The pixmap has twice the pixels in each direction and a device pixel ratio of 2, so painting
    // still uses coordinates from 0 to size. With size 20 it holds 40 by 40 pixels but takes 20 by
    // 20 in a layout. All shapes below are fractions of s and scale with it.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The stroke grows with the size but has a floor so small symbols stay readable: size 56 gives
    // 56 / 14 = 4.0, size 20 would give about 1.43 and gets 1.6.
    QPen pen(colour, std::max(1.6, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
        case Symbol::upload:
        case Symbol::cloud: {
            QPainterPath cloud;
            cloud.moveTo(s * 0.28, s * 0.72);
            cloud.cubicTo(s * 0.05, s * 0.72, s * 0.05, s * 0.40, s * 0.30, s * 0.42);
            cloud.cubicTo(s * 0.32, s * 0.16, s * 0.70, s * 0.14, s * 0.72, s * 0.40);
            cloud.cubicTo(s * 0.97, s * 0.40, s * 0.97, s * 0.72, s * 0.74, s * 0.72);
            painter.drawPath(cloud);
            const bool isUp = kind == Symbol::upload;
            painter.drawLine(QPointF(s * 0.5, s * 0.48), QPointF(s * 0.5, s * 0.86));
            // Both kinds share the cloud and the arrow's shaft; just the head differs. For upload
            // the tip is at 0.48 with the wings lower at 0.60, so it points up; for cloud the tip
            // is at 0.86 with the wings higher at 0.74, so it points down. Y grows downwards.
            const double tip = isUp ? 0.48 : 0.86;
            const double wing = isUp ? 0.60 : 0.74;
            painter.drawLine(QPointF(s * 0.5, s * tip), QPointF(s * 0.40, s * wing));
            painter.drawLine(QPointF(s * 0.5, s * tip), QPointF(s * 0.60, s * wing));
            break;
        }
        case Symbol::file: {
            QPainterPath page;
            page.moveTo(s * 0.25, s * 0.12);
            page.lineTo(s * 0.60, s * 0.12);
            page.lineTo(s * 0.78, s * 0.30);
            page.lineTo(s * 0.78, s * 0.88);
            page.lineTo(s * 0.25, s * 0.88);
            page.closeSubpath();
            painter.drawPath(page);
            painter.drawLine(QPointF(s * 0.36, s * 0.52), QPointF(s * 0.66, s * 0.52));
            painter.drawLine(QPointF(s * 0.36, s * 0.68), QPointF(s * 0.66, s * 0.68));
            break;
        }
        case Symbol::check:
        case Symbol::stageDone:
            painter.setBrush(colour);
            // The disc is filled without an outline, then a white pen is set for the tick. The
            // brush may stay on, because drawPolyline does not fill.
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
            painter.setPen(QPen(Qt::white, std::max(1.8, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({QPointF(s * 0.30, s * 0.52), QPointF(s * 0.44, s * 0.66), QPointF(s * 0.70, s * 0.38)}));
            break;
        case Symbol::warning: {
            QPainterPath triangle;
            triangle.moveTo(s * 0.5, s * 0.12);
            triangle.lineTo(s * 0.92, s * 0.86);
            triangle.lineTo(s * 0.08, s * 0.86);
            triangle.closeSubpath();
            painter.drawPath(triangle);
            painter.drawLine(QPointF(s * 0.5, s * 0.40), QPointF(s * 0.5, s * 0.62));
            // A point drawn with a wide round-capped pen comes out as a dot, which makes the lower
            // part of the exclamation mark here and in the error symbol.
            painter.drawPoint(QPointF(s * 0.5, s * 0.75));
            break;
        }
        case Symbol::error:
            painter.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            painter.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.56));
            painter.drawPoint(QPointF(s * 0.5, s * 0.7));
            break;
        case Symbol::stageActive:
            painter.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(s * 0.32, s * 0.32, s * 0.36, s * 0.36));
            break;
        case Symbol::stagePending:
            painter.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
            break;
    }
    return pixmap;
}

QLabel* symbolLabel(Symbol kind, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbol(kind, colour, size));
    // The label's size equals the pixmap's logical size, not its doubled pixel count, so nothing
    // is cut off or padded.
    label->setFixedSize(size, size);
    return label;
}

// The label gets its look through the posRole property; no font or colour is set here. Word wrap
// is on, so long Turkish texts break inside the card instead of widening it.
QLabel* wizardTextLabel(const QString& text, const char* role, QWidget* parent, bool isCentred = false) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    if (isCentred) label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    QLabel* label = wizardTextLabel(text, "sectionTitle", parent, true);
    label->setObjectName(QStringLiteral("wizardHeading"));
    return label;
}

// The role picks between the confirm and cancel looks. Strong focus lets the button be reached by
// Tab as well as by click, which the page's Enter handling needs, since it presses the button that
// has the focus.
QPushButton* button(const QString& text, bool isPrimary, const char* name, QWidget* parent) {
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(QString::fromLatin1(name));
    pushButton->setProperty("posRole", isPrimary ? QStringLiteral("dialogConfirm") : QStringLiteral("dialogCancel"));
    pushButton->setMinimumHeight(40);
    pushButton->setFocusPolicy(Qt::StrongFocus);
    return pushButton;
}

// Puts the widget between two equal stretches so that it keeps its own width in the middle of the
// column. Adding it to the row makes holder its parent, whatever parent it was created with, so it
// is deleted together with holder.
QWidget* centred(QWidget* widget, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    return holder;
}

QWidget* warningBanner(const QString& text, const PosColorPalette& colors, QWidget* parent) {
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("wizardWarning"));
    // The rules select by object name so that the border and background stay on the frame. A
    // QLabel is a QFrame too, and a rule for plain QFrame would draw a box around the text and the
    // symbol as well.
    banner->setStyleSheet(QStringLiteral("QFrame#wizardWarning { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                         "QFrame#wizardWarning QLabel { color: %3; background: transparent; }")
                              .arg(colors.warning.tint.name(), colors.warning.border.name(), colors.warning.text.name()));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(symbolLabel(Symbol::warning, colors.warning.text, 20, banner), 0, Qt::AlignTop);
    auto* label = new QLabel(text, banner);
    label->setObjectName(QStringLiteral("wizardWarningText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return banner;
}

// The name serves three times: as the frame's object name, as the selector in its style sheet, and
// with "Value" added as the name of the number's label. wizardStatRows thus gives
// wizardStatRowsValue. Two boxes on one page need different names to be told apart.
QWidget* statItem(const QString& label, int value, const PosColorPalette& colors, const char* name, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }"
                                      "QFrame#%1 QLabel { border: none; background: transparent; }")
                           .arg(QString::fromLatin1(name), colors.border.name(), colors.mutedSurface.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(wizardTextLabel(label, "secondaryText", box, true));
    QLabel* figure = wizardTextLabel(QString::number(value) + QStringLiteral(" adet"), "sectionTitle", box, true);
    figure->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    column->addWidget(figure);
    return box;
}

QWidget* resultRow(const QString& label, const QString& value, const QColor& colour, const char* name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new QLabel(label, row), 1);
    auto* shown = new QLabel(value, row);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(colour.name()));
    layout->addWidget(shown);
    return row;
}

// The picker that the page uses when its options bring none. It does not wait for the user: pick
// returns once the dialog is open, and the answer comes later through done, with nullopt for a
// cancelled dialog. Callers must therefore expect to be gone or changed by the time the answer
// arrives.
class FileDialogPicker final : public CatalogFilePicker {
public:
    void pick(QWidget* parent, std::function<void(std::optional<QString>)> done, std::function<void(QString)> failed) override {
        try {
            auto* dialog = new QFileDialog(parent, QStringLiteral("Katalog Dosyası Seçin"));
            // The dialog deletes itself when it closes, so nobody keeps the pointer. The
            // connections below use the dialog as their context object and end with it.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setDirectory(KnownFolders::fileDialogStart(false));
            dialog->setNameFilter(QStringLiteral("Katalog dosyaları (*.zip *.xlsx)"));
            // Shared by the two handlers, which both outlive this call. It records that a path was
            // handed over, so a rejection arriving after that cannot call done a second time.
            auto answered = std::make_shared<bool>(false);
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
                *answered = true;
                done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
            });
            QObject::connect(dialog, &QDialog::rejected, dialog, [done, answered] {
                if (!*answered) done(std::nullopt);
            });
            dialog->open();
        } catch (const std::exception& error) {
            // This catches what is thrown while the dialog is set up and opened, so failed can run
            // before pick returns, unlike done, which is called from the dialog's signals.
            failed(QString::fromUtf8(error.what()));
        }
    }
};

}  // namespace

std::shared_ptr<CatalogFilePicker> makeCatalogFileDialogPicker() { return std::make_shared<FileDialogPicker>(); }

// Creates no child widgets; build does that on the first setStep. Until then compactLabel_ is not
// there, which is why compactText checks it and returns an empty string.
CatalogWizardStepIndicator::CatalogWizardStepIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalogWizardSteps"));
}

// Makes both forms of the indicator once, the row of five circles and the narrow line with its
// bar. setStep afterwards shows one and hides the other, so a change of width needs no new
// widgets. Texts that depend on the step, and the colours, are left to setStep.
void CatalogWizardStepIndicator::build() {
    isBuilt_ = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    wide_ = new QWidget(this);
    auto* row = new QHBoxLayout(wide_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    for (std::size_t i = 0; i < 5; ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(QStringLiteral("›"), wide_);
            chevron->setProperty("posRole", QStringLiteral("mutedText"));
            row->addWidget(chevron);
        }
        circles_[i] = new QLabel(wide_);
        // Side 32 goes with the 16 pixel border radius set in setStep: half the side turns the
        // square into a circle. Change the two together.
        circles_[i]->setFixedSize(32, 32);
        circles_[i]->setAlignment(Qt::AlignCenter);
        row->addWidget(circles_[i]);
        names_[i] = new QLabel(catalog_import_wizard::kStepNames[i], wide_);
        names_[i]->setObjectName(QStringLiteral("catalogWizardStepName%1").arg(i));
        row->addWidget(names_[i]);
    }
    row->addStretch(1);
    column->addWidget(wide_);
    narrow_ = new QWidget(this);
    auto* compact = new QHBoxLayout(narrow_);
    compact->setContentsMargins(0, 0, 0, 0);
    compactLabel_ = new QLabel(narrow_);
    compactLabel_->setObjectName(QStringLiteral("catalogWizardCompactStep"));
    compactLabel_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    compact->addWidget(compactLabel_, 1);
    compactBar_ = new QProgressBar(narrow_);
    // The bar counts steps from 1 to 5, whereas step_ runs from 0 to 4, so setStep adds one.
    compactBar_->setRange(0, 5);
    compactBar_->setTextVisible(false);
    compactBar_->setFixedSize(96, 6);
    compact->addWidget(compactBar_);
    column->addWidget(narrow_);
}

// Called on each state change and each resize, so it returns early when neither the step nor the
// form has changed, which spares ten style sheets. Steps count from 0. With step 2 the first two
// circles show a tick, the third a 3 on green, the last two 4 and 5 on the muted colour, and the
// bar stands at 3 of 5.
void CatalogWizardStepIndicator::setStep(int step, bool isCompact) {
    if (!isBuilt_) build();
    if (step == step_ && isCompact == isCompact_) return;
    // Clamped because step_ is used as a position among the five circles and names and is passed
    // on to compactStepLabel.
    step_ = std::clamp(step, 0, 4);
    isCompact_ = isCompact;
    wide_->setVisible(!isCompact);
    narrow_->setVisible(isCompact);
    compactLabel_->setText(catalog_import_wizard::compactStepLabel(step_));
    compactBar_->setValue(step_ + 1);
    const PosColorPalette& colors = posColors(this);
    for (int i = 0; i < 5; ++i) {
        const bool isDone = i < step_;
        const bool isCurrent = i == step_;
        const QColor fill = isDone || isCurrent ? PosFixedColors::brandGreen : colors.mutedSurface;
        const QColor ink = isDone || isCurrent ? QColor(Qt::white) : colors.textSecondary;
        circles_[i]->setText(isDone ? QStringLiteral("✓") : QString::number(i + 1));
        circles_[i]->setStyleSheet(QStringLiteral("border-radius: 16px; background: %1; color: %2; font-weight: 700;")
                                       .arg(fill.name(), ink.name()));
        const QColor nameInk = isDone ? PosFixedColors::brandGreen : isCurrent ? colors.textPrimary : colors.textSecondary;
        names_[i]->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;").arg(nameInk.name()).arg(isDone || isCurrent ? 700 : 400));
    }
}

QString CatalogWizardStepIndicator::compactText() const { return compactLabel_ ? compactLabel_->text() : QString(); }

CatalogImportWizardServices catalogImportWizardServices(ProviderContainer& container) {
    // The functions keep this bare pointer, so the container must outlive the returned services
    // and the notifier that takes them over. They read the providers when called, not here, so
    // building the services reads no provider.
    ProviderContainer* const target = &container;
    CatalogImportWizardServices services;
    services.analyze = [target](QString path, CatalogProgress progress) {
        return target->read(datasetImportControllerProvider)->analyzeFile(std::move(path), std::move(progress));
    };
    services.import = [target](QString path, CatalogProgress progress, ImportStrategy strategy, bool fromCloud) {
        return target->read(datasetImportControllerProvider)
            ->importFromFile(std::move(path), std::move(progress), strategy, fromCloud);
    };
    services.createCloudService = [target]() -> std::shared_ptr<CloudCatalogService> {
        return createCloudCatalogService(target->read(apiClientProvider));
    };
    // The controller has read the lists again; the low-stock list and the pictures are the wizard's.
    services.afterImport = [target] {
        // The exists test comes first so that a low-stock list that was not read so far is left
        // alone; one that is there is marked to be read again.
        if (target->exists(lowStockProductsProvider)) target->invalidate(lowStockProductsProvider);
        ProductImage::clearCache();
    };
    return services;
}

CatalogImportWizardPage::CatalogImportWizardPage(ProviderContainer& container, bool fromCloud, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("catalogImportWizardPage"));
    // A picker given in the options wins; the system dialog is just the fallback. pickFile can
    // then use options_.picker without a null check.
    if (!options_.picker) options_.picker = makeCatalogFileDialogPicker();
    CatalogImportWizardServices services = catalogImportWizardServices(container);
    // adjustServices gets the complete default set and may replace single functions in it. It has
    // to run before the next line, because the notifier takes the services by move.
    if (options_.adjustServices) options_.adjustServices(services);
    notifier_ = new CatalogImportWizardNotifier(std::move(services), fromCloud, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(kImportTitle, true, this);
    // The frame's back control asks like the page's own cancel and close buttons; Escape asks a
    // different question, see requestLeave.
    frame_->onBack = [this] { requestLeave(false); };
    column->addWidget(frame_);

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 12, 0, 16);
    bodyColumn->setSpacing(16);
    indicator_ = new CatalogWizardStepIndicator(body);
    bodyColumn->addWidget(indicator_);
    card_ = new QFrame(body);
    card_->setObjectName(QStringLiteral("catalogWizardCard"));
    card_->setProperty("posRole", QStringLiteral("card"));
    card_->setMaximumWidth(kCardWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(24, 24, 24, 24);
    bodyColumn->addWidget(card_, 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);
    frame_->setBody(body);

    // Subscribing comes last because render uses indicator_, card_ and cardLayout_. All three must
    // exist before the first state can reach the listener.
    subscription_ = notifier_->addListener([this](const CatalogImportWizardState& state) { render(state); });
}

// This and the next five accessors return null when the view on screen has no such part. The
// download, analysis and import views have no buttons, the results view has just the primary one,
// and errorLabel is set in the two error views alone. Ask again after a state change, because
// rebuild replaces the widgets and the old ones are deleted soon after.
QPushButton* CatalogImportWizardPage::primaryButton() const { return primary_; }
QPushButton* CatalogImportWizardPage::secondaryButton() const { return secondary_; }
QPushButton* CatalogImportWizardPage::selectionArea() const { return selection_; }
QLabel* CatalogImportWizardPage::errorLabel() const { return error_; }
QLabel* CatalogImportWizardPage::percentLabel() const { return percent_; }
QLabel* CatalogImportWizardPage::statusLabel() const { return status_; }

CatalogImportWizardPage::~CatalogImportWizardPage() {
    // The listener captures this page, so it is cancelled before the notifier is disposed; no
    // state change can then call render on a page that is being taken down.
    subscription_.cancel();
    notifier_->dispose();
}

void CatalogImportWizardPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page may be hidden and shown again. The flag keeps the first focus and the start of the
    // cloud download to the first time.
    if (hasStarted_) return;
    hasStarted_ = true;
    // Without a chosen file the keyboard starts on the file area, otherwise on the main button.
    // Views without buttons leave both null, and then the focus stays where it is.
    if (QWidget* first = selection_ && !notifier_->state().selectedFilePath ? selection_.data() : primary_.data()) {
        first->setFocus(Qt::OtherFocusReason);
    }
    // After the first frame, as a page that opened for the cloud promises.
    if (notifier_->isFromCloud()) {
        // The zero timer runs once control is back in the event loop. With this page as its
        // context it does not fire if the page is destroyed before that.
        QTimer::singleShot(0, this, [this] { run(notifier_->downloadCloudCatalog()); });
    }
}

void CatalogImportWizardPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps 16 pixels free on each side, between a floor of 280 and the card's full width. A page
    // 1000 wide gives 760, one 500 wide gives 468, and one 300 wide would give 268 but gets 280.
    card_->setFixedWidth(std::min(kCardWidth, std::max(280, width() - 32)));
    indicator_->setStep(notifier_->state().currentStep, width() < kCompactBelow);
}

// The one place where the notifier's tasks start: download, analysis, import and retry, all with
// the same owner and label. Calls that return no task, such as selectFile or setOptions, go to the
// notifier directly.
void CatalogImportWizardPage::run(QCoro::Task<> task) {
    GuardedTaskRunner::start(notifier_, std::move(task), QStringLiteral("[CatalogImportWizard]"));
}

void CatalogImportWizardPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void CatalogImportWizardPage::requestLeave(bool isSystemBack) {
    // The notifier is asked one of two questions: canSystemBack for the Escape key, canLeave for
    // the frame's back control and the page's buttons. On a no the request is dropped without a
    // message and the page stays.
    if (!(isSystemBack ? notifier_->canSystemBack() : notifier_->canLeave())) return;
    goBackFromSettingsPage(container_, options_.leave, QStringLiteral("CatalogImportWizard"));
}

void CatalogImportWizardPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        requestLeave(true);
        // Accepted even when leaving was refused, so that the key does not travel on to a parent
        // widget that might close something by itself.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Buttons outside a dialog take only Space by themselves.
        if (auto* pressed = qobject_cast<QAbstractButton*>(focusWidget()); pressed && isAncestorOf(pressed) && pressed->isEnabled()) {
            // QAbstractButton covers check boxes and radio buttons too, so in the preview Enter
            // toggles the focused option just as Space does. A disabled button is left out by the
            // condition, and the key then goes on to the base class.
            pressed->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void CatalogImportWizardPage::pickFile() {
    // The picker answers after this method has returned, and the page may have been closed in the
    // meantime. Both callbacks hold this guarded pointer instead of a bare this and do nothing
    // once it is null.
    const QPointer<CatalogImportWizardPage> alive(this);
    options_.picker->pick(
        this,
        [alive](std::optional<QString> path) {
            // A cancelled dialog gives no path. The notifier is then not called, so a file chosen
            // earlier stays chosen.
            if (!alive || !path || path->isEmpty()) return;
            alive->notifier_->selectFile(*path);
        },
        [alive](QString failure) {
            if (!alive) return;
            AppNotice notice;
            notice.text = QStringLiteral("Dosya seçilemedi: ") + failure;
            notice.backgroundColor = PosFixedColors::dangerRed;
            alive->notify(std::move(notice));
        });
}

namespace {

// Names what the card's widgets depend on: the view's number plus whatever forces new widgets
// within that view. States with equal keys share the same widgets and differ only in what refresh
// writes. A value that is shown by a build function but neither part of this key nor written by
// refresh would go stale on screen.
QString structureKey(const CatalogImportWizardState& state) {
    const View view = catalog_import_wizard::viewOf(state);
    QString key = QString::number(static_cast<int>(view));
    switch (view) {
        // Dereferenced without a check, here and in rebuild: this relies on viewOf choosing an
        // error view only when that error's text is set.
        case View::analysisError: return key + *state.analysisError;
        case View::importError: return key + *state.importError;
        case View::fileSelection: return key + state.selectedFilePath.value_or(QString());
        // The digit changes from 0 to 1 once, when the first progress above zero arrives. Later
        // progress, say 0.2 and then 0.7, keeps the key, so the bar moves without new widgets.
        case View::download: return key + (state.cloudProgress > 0 ? u'1' : u'0');
        case View::preview:
            // The address of the parsed data stands for its content: a new analysis result gives a
            // new preview, while ticking an option keeps the key. The box being clicked and its
            // focus therefore survive the click.
            return key + QString::number(reinterpret_cast<quintptr>(state.parsedData.get()));
        default: return key;
    }
}

}  // namespace

// The single way from state to screen. refresh follows a rebuild too, since the build functions
// leave status texts, bars, stage marks and option boxes unset for it to fill.
void CatalogImportWizardPage::render(const CatalogImportWizardState& state) {
    indicator_->setStep(state.currentStep, width() < kCompactBelow);
    const QString key = structureKey(state);
    if (key != shownKey_) {
        shownKey_ = key;
        rebuild(state);
    }
    refresh(state);
}

void CatalogImportWizardPage::rebuild(const CatalogImportWizardState& state) {
    // Asked before the old content is hidden, because hiding a focused widget takes the focus away
    // from it.
    const bool hadFocus = content_ && content_->isAncestorOf(focusWidget());
    if (content_) {
        content_->hide();
        // Deletion waits for the event loop because a rebuild may run inside the clicked signal of
        // a button in this very content, as with the preview's back button. Deleting at once would
        // destroy the sender in the middle of its signal. Until then the content is hidden, so it
        // takes no room in the card.
        content_->deleteLater();
    }
    // Cleared before the new view is built, since each view sets only some of these. What stays
    // null tells the accessors and the focus choice below that this view has no such part.
    primary_ = nullptr;
    secondary_ = nullptr;
    selection_ = nullptr;
    error_ = nullptr;
    status_ = nullptr;
    percent_ = nullptr;
    bar_ = nullptr;
    stageMarks_ = {};
    stageLabels_ = {};
    checks_.clear();
    subOptions_ = nullptr;
    resolution_ = nullptr;
    merge_ = nullptr;
    replace_ = nullptr;

    content_ = new QWidget(card_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // refresh goes by this stored view and uses its widgets without null checks, so it has to
    // match what the switch below builds.
    shownView_ = catalog_import_wizard::viewOf(state);
    switch (shownView_) {
        case View::analysisError: buildError(*state.analysisError, column); break;
        case View::importError: buildError(*state.importError, column); break;
        case View::download: buildDownload(column); break;
        case View::fileSelection: buildFileSelection(state, column); break;
        case View::analysis: buildAnalysis(column); break;
        case View::preview: buildPreview(state, column); break;
        case View::importProgress: buildImport(column); break;
        case View::results: buildResults(state, column); break;
    }
    cardLayout_->addWidget(content_);
    // The keyboard goes on where the step's main action is.
    QWidget* first = selection_ && !state.selectedFilePath ? selection_.data() : primary_.data();
    // The progress and download views have no button to focus, so the page takes the focus itself;
    // Escape then still arrives at keyPressEvent.
    if (first && (hadFocus || isVisible())) first->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
}

// Serves analysis and import errors alike. The button only calls retry, so the step to return to
// is decided by the notifier, not here.
void CatalogImportWizardPage::buildError(const QString& text, QVBoxLayout* column) {
    const PosColorPalette& colors = posColors(this);
    column->addWidget(centred(symbolLabel(Symbol::error, colors.danger.text, 48, content_), content_));
    column->addWidget(heading(QStringLiteral("Bir Hata Oluştu"), content_));
    error_ = new QLabel(text, content_);
    error_->setObjectName(QStringLiteral("wizardErrorText"));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    // Lets the user mark and copy the error text with the mouse.
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 12px; }")
                              .arg(colors.danger.tint.name(), colors.danger.text.name(), colors.danger.border.name()));
    column->addWidget(error_);
    primary_ = button(QStringLiteral("Geri Git ve Tekrar Dene"), true, "wizardRetry", content_);
    connect(primary_, &QPushButton::clicked, this, [this] { run(notifier_->retry()); });
    column->addWidget(centred(primary_, content_));
}

void CatalogImportWizardPage::buildDownload(QVBoxLayout* column) {
    const PosColorPalette& colors = posColors(this);
    column->addWidget(centred(symbolLabel(Symbol::cloud, PosFixedColors::brandGreen, 56, content_), content_));
    column->addWidget(heading(QStringLiteral("Hazır Katalog Buluttan İndiriliyor"), content_));
    status_ = wizardTextLabel(QString(), "secondaryText", content_, true);
    status_->setObjectName(QStringLiteral("wizardStatus"));
    column->addWidget(status_);
    // No range is set here: refresh switches between the busy display and 0 to 1000, depending on
    // whether progress has been reported.
    bar_ = new QProgressBar(content_);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    column->addWidget(bar_);
    percent_ = wizardTextLabel(QString(), "secondaryText", content_, true);
    percent_->setObjectName(QStringLiteral("wizardPercent"));
    column->addWidget(percent_);
    Q_UNUSED(colors);
}

// The file area is one large push button with a layout inside, so it can be focused and pressed
// from the keyboard like other buttons. Choosing a file changes the structure key, the view is
// built again with the file's name and size, and rebuild moves the focus to the start button.
void CatalogImportWizardPage::buildFileSelection(const CatalogImportWizardState& state, QVBoxLayout* column) {
    const PosColorPalette& colors = posColors(this);
    column->addWidget(heading(QStringLiteral("Katalog Dosyası Seçin"), content_));
    column->addWidget(wizardTextLabel(QStringLiteral("Ayrıştırma yapmak için ürün bilgilerini içeren bir Excel (.xlsx) veya ürün "
                                                     "görselleriyle paketlenmiş bir ZIP (.zip) dosyası yükleyin."),
                                "secondaryText", content_, true));
    selection_ = new QPushButton(content_);
    selection_->setObjectName(QStringLiteral("wizardFileArea"));
    selection_->setFixedHeight(160);
    selection_->setFocusPolicy(Qt::StrongFocus);
    selection_->setCursor(Qt::PointingHandCursor);
    const bool hasFile = state.selectedFile.has_value();
    // The visible words are child labels and the button has no text of its own, so screen readers
    // need the name set here.
    selection_->setAccessibleName(hasFile ? state.selectedFile->name : QStringLiteral("Tıklayın ve Dosya Seçin"));
    selection_->setStyleSheet(QStringLiteral("QPushButton#wizardFileArea { border: 2px dashed %1; border-radius: 14px; background: %2; }"
                                             "QPushButton#wizardFileArea:focus { border-style: solid; }")
                                  .arg((hasFile ? PosFixedColors::brandGreen : colors.border).name(), colors.mutedSurface.name()));
    auto* inside = new QVBoxLayout(selection_);
    inside->setSpacing(6);
    inside->addStretch(1);
    inside->addWidget(centred(symbolLabel(hasFile ? Symbol::file : Symbol::upload, hasFile ? PosFixedColors::brandGreen : colors.textSecondary,
                                          44, selection_),
                              selection_));
    QLabel* first = wizardTextLabel(hasFile ? state.selectedFile->name : QStringLiteral("Tıklayın ve Dosya Seçin"), "sectionTitle", selection_, true);
    first->setObjectName(QStringLiteral("wizardFileName"));
    QLabel* second = wizardTextLabel(hasFile ? catalog_import_wizard::sizeLabel(state.selectedFile->size)
                                       : QStringLiteral("Desteklenen formatlar: .zip, .xlsx"),
                               "secondaryText", selection_, true);
    second->setObjectName(QStringLiteral("wizardFileSize"));
    // Without this the two labels would be the target of mouse events over them; this way the
    // events go to the button beneath.
    for (QLabel* label : {first, second}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(first);
    inside->addWidget(second);
    inside->addStretch(1);
    connect(selection_, &QPushButton::clicked, this, &CatalogImportWizardPage::pickFile);
    column->addWidget(selection_);

    auto* buttons = new QHBoxLayout;
    secondary_ = button(QStringLiteral("İptal Et"), false, "wizardCancel", content_);
    connect(secondary_, &QPushButton::clicked, this, [this] { requestLeave(false); });
    primary_ = button(QStringLiteral("Çözümlemeyi Başlat"), true, "wizardStartAnalysis", content_);
    // Analysis can be started only once a path is chosen. There is no need to switch the button
    // later, because a new path builds this view again.
    primary_->setEnabled(state.selectedFilePath.has_value());
    connect(primary_, &QPushButton::clicked, this, [this] { run(notifier_->startAnalysis()); });
    buttons->addWidget(secondary_);
    buttons->addStretch(1);
    buttons->addWidget(primary_);
    column->addLayout(buttons);
}

// The running steps' spinner, title, status line, bar and percent.
void CatalogImportWizardPage::addProgressHead(QVBoxLayout* column, const QString& title) {
    column->addWidget(centred(new PosSpinner(PosFixedColors::brandGreen, 44, content_), content_));
    column->addWidget(heading(title, content_));
    status_ = wizardTextLabel(QString(), "secondaryText", content_, true);
    status_->setObjectName(QStringLiteral("wizardStatus"));
    column->addWidget(status_);
    bar_ = new QProgressBar(content_);
    // A thousand steps let the bar move by tenths of a percent: progress 0.256 becomes 256.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    column->addWidget(bar_);
    percent_ = wizardTextLabel(QString(), "secondaryText", content_, true);
    percent_->setObjectName(QStringLiteral("wizardPercent"));
    column->addWidget(percent_);
}

void CatalogImportWizardPage::buildAnalysis(QVBoxLayout* column) {
    addProgressHead(column, QStringLiteral("Katalog Dosyası Çözümleniyor"));
    auto* stages = new QWidget(content_);
    auto* stageColumn = new QVBoxLayout(stages);
    stageColumn->setContentsMargins(24, 8, 24, 0);
    // Marks and labels are stored at the same index as their entry in kStages, which refresh
    // relies on. The marks stay blank here; the first refresh paints them.
    for (std::size_t i = 0; i < catalog_import_wizard::kStages.size(); ++i) {
        auto* row = new QHBoxLayout;
        stageMarks_[i] = new QLabel(stages);
        stageMarks_[i]->setFixedSize(20, 20);
        stageLabels_[i] = new QLabel(catalog_import_wizard::kStages[i].label, stages);
        stageLabels_[i]->setObjectName(QStringLiteral("wizardStage%1").arg(i));
        row->addWidget(stageMarks_[i]);
        row->addWidget(stageLabels_[i], 1);
        stageColumn->addLayout(row);
    }
    column->addWidget(stages);
}

// Adds a check box tied to one bool of CatalogImportOptions through a member pointer, so a single
// function serves all the options. The column must already be set on a widget, because the new box
// takes its parent from there. The state is the source of truth: a click changes the state, and
// refresh sets the box from it.
QCheckBox* CatalogImportWizardPage::checkbox(const QString& title, const QString& description, const char* name,
                                             bool CatalogImportOptions::*field, QVBoxLayout* column, bool isSub) {
    QWidget* parent = column->parentWidget();
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFocusPolicy(Qt::StrongFocus);
    if (!isSub) box->setStyleSheet(QStringLiteral("QCheckBox { font-weight: 600; }"));
    column->addWidget(box);
    if (!description.isEmpty()) {
        QLabel* line = wizardTextLabel(description, "secondaryText", parent);
        line->setContentsMargins(26, 0, 0, 4);
        column->addWidget(line);
    }
    connect(box, &QCheckBox::toggled, this, [this, field](bool isOn) {
        // Starts from the options in the current state and changes one field, so choices made in
        // the other boxes since this one was built are kept.
        CatalogImportOptions options = notifier_->state().options;
        options.*field = isOn;
        notifier_->setOptions(options);
    });
    // refresh walks this list to set the boxes; a box missing from it would not follow the state.
    checks_.emplace_back(box, field);
    return box;
}

void CatalogImportWizardPage::buildPreview(const CatalogImportWizardState& state, QVBoxLayout* column) {
    const PosColorPalette& colors = posColors(this);
    column->addWidget(heading(QStringLiteral("Önizleme ve İçe Aktarma Seçenekleri"), content_));
    const ParsedCatalogData empty;
    // With no parsed data the empty object stands in, so the figures show 0 and the view still
    // builds. The reference is good for this call only, since empty is a local.
    const ParsedCatalogData& data = state.parsedData ? *state.parsedData : empty;
    auto* figures = new QHBoxLayout;
    figures->addWidget(statItem(QStringLiteral("Toplam Ürün"), static_cast<int>(data.rows.size()), colors, "wizardStatRows", content_));
    figures->addWidget(statItem(QStringLiteral("Paketli Görsel"), static_cast<int>(data.images.size()), colors, "wizardStatImages", content_));
    figures->addWidget(statItem(QStringLiteral("Kategoriler"), state.parsedCategoryCount, colors, "wizardStatCategories", content_));
    column->addLayout(figures);
    if (data.skippedImages > 0) {
        column->addWidget(warningBanner(QString::number(data.skippedImages) +
                                            QStringLiteral(" bozuk veya desteklenmeyen görsel atlandı. Ürünler yine de içe aktarılabilir."),
                                        colors, content_));
    }
    auto* line = new QFrame(content_);
    line->setProperty("posRole", QStringLiteral("divider"));
    line->setFixedHeight(1);
    column->addWidget(line);
    column->addWidget(wizardTextLabel(QStringLiteral("İçe Aktarma Stratejisi"), "sectionTitle", content_));
    checkbox(QStringLiteral("Yeni Ürünleri Ekle"), QStringLiteral("Katalogda bulunup veritabanında olmayan yeni ürünleri kaydeder."),
             "optionAddNew", &CatalogImportOptions::addNewProducts, column, false);
    checkbox(QStringLiteral("Mevcut Ürünleri Güncelle"), QStringLiteral("Aynı barkoda sahip mevcut ürünleri yeni verilerle günceller."),
             "optionUpdateExisting", &CatalogImportOptions::updateExisting, column, false);
    // The finer options sit in a container of their own so that refresh can hide them together
    // when existing products are not to be updated.
    subOptions_ = new QWidget(content_);
    auto* subColumn = new QVBoxLayout(subOptions_);
    subColumn->setContentsMargins(28, 0, 0, 0);
    subColumn->setSpacing(4);
    checkbox(QStringLiteral("Fiyatları Güncelle"), {}, "optionPrices", &CatalogImportOptions::updatePrices, subColumn, true);
    checkbox(QStringLiteral("Stok Miktarlarını Güncelle"), {}, "optionStock", &CatalogImportOptions::updateStock, subColumn, true);
    checkbox(QStringLiteral("Açıklamaları Güncelle"), {}, "optionDescriptions", &CatalogImportOptions::updateDescriptions, subColumn, true);
    checkbox(QStringLiteral("Görselleri Güncelle"), {}, "optionImages", &CatalogImportOptions::updateImages, subColumn, true);
    resolution_ = new QWidget(subOptions_);
    auto* choice = new QVBoxLayout(resolution_);
    choice->setContentsMargins(0, 6, 0, 0);
    choice->addWidget(wizardTextLabel(QStringLiteral("Eşleşen Ürünlerde Stok Davranışı:"), "secondaryText", resolution_));
    merge_ = new QRadioButton(QStringLiteral("Mevcut Stoka Ekle (Topla)"), resolution_);
    merge_->setObjectName(QStringLiteral("resolutionMerge"));
    replace_ = new QRadioButton(QStringLiteral("Yeni Stokla Değiştir (Üzerine Yaz)"), resolution_);
    replace_->setObjectName(QStringLiteral("resolutionUpdate"));
    // The group makes the two radio buttons exclusive: checking one unchecks the other.
    auto* group = new QButtonGroup(resolution_);
    group->addButton(merge_);
    group->addButton(replace_);
    for (QRadioButton* radio : {merge_.data(), replace_.data()}) {
        radio->setFocusPolicy(Qt::StrongFocus);
        choice->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool isOn) {
            // One click makes two toggled signals, off for the old choice and on for the new one.
            // Only the second is used, so the options are set once.
            if (!isOn) return;
            CatalogImportOptions options = notifier_->state().options;
            options.duplicateResolution = radio == merge_ ? DuplicateResolution::merge : DuplicateResolution::update;
            notifier_->setOptions(options);
        });
    }
    subColumn->addWidget(resolution_);
    column->addWidget(subOptions_);
    QCheckBox* risky = checkbox(QStringLiteral("Eşleşmeyen Ürünleri Pasifleştir (Riskli!)"),
                                QStringLiteral("Excel listesinde bulunmayan veritabanındaki tüm eski aktif ürünleri pasif hale getirir."),
                                "optionDeactivate", &CatalogImportOptions::deactivateUnmatched, column, false);
    // This replaces the style sheet that checkbox has set, so the bold weight is repeated next to
    // the warning colour.
    risky->setStyleSheet(QStringLiteral("QCheckBox { font-weight: 600; color: %1; }").arg(colors.danger.text.name()));

    auto* buttons = new QHBoxLayout;
    secondary_ = button(QStringLiteral("Geri Git"), false, "wizardBack", content_);
    connect(secondary_, &QPushButton::clicked, this, [this] { notifier_->goBackToFileSelection(); });
    primary_ = button(QStringLiteral("İçe Aktarmayı Başlat"), true, "wizardStartImport", content_);
    // No options are passed: each click has already stored them in the notifier's state.
    connect(primary_, &QPushButton::clicked, this, [this] { run(notifier_->startImport()); });
    buttons->addWidget(secondary_);
    buttons->addStretch(1);
    buttons->addWidget(primary_);
    column->addLayout(buttons);
}

void CatalogImportWizardPage::buildImport(QVBoxLayout* column) {
    addProgressHead(column, QStringLiteral("Katalog Veritabanına Yazılıyor"));
}

void CatalogImportWizardPage::buildResults(const CatalogImportWizardState& state, QVBoxLayout* column) {
    const PosColorPalette& colors = posColors(this);
    // A missing result falls back to an empty one, and counts that are absent from it read as 0,
    // so the view can be built in either case.
    const DatasetImportExecutor::Result result = state.importResult.value_or(DatasetImportExecutor::Result{});
    const int success = result.value(QStringLiteral("success"), 0);
    const int failed = result.value(QStringLiteral("error"), 0);
    const int pictures = result.value(QStringLiteral("imageError"), 0);
    column->addWidget(centred(symbolLabel(Symbol::check, PosFixedColors::brandGreen, 56, content_), content_));
    column->addWidget(heading(QStringLiteral("İçe Aktarma Tamamlandı!"), content_));
    column->addWidget(wizardTextLabel(QStringLiteral("Seçilen katalog başarıyla sisteme aktarıldı ve veritabanı kayıtları güncellendi."),
                                      "secondaryText", content_, true));
    if (pictures > 0) {
        column->addWidget(warningBanner(
            QString::number(pictures) + QStringLiteral(" bozuk görsel atlandı; kalan ürün ve görseller başarıyla aktarıldı."), colors,
            content_));
    }
    auto* box = new QFrame(content_);
    box->setObjectName(QStringLiteral("wizardResults"));
    box->setStyleSheet(QStringLiteral("QFrame#wizardResults { border: 1px solid %1; border-radius: 12px; }"
                                      "QFrame#wizardResults QLabel { border: none; }")
                           .arg(colors.border.name()));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->addWidget(resultRow(QStringLiteral("Başarıyla İşlenen Ürün:"), QString::number(success) + QStringLiteral(" adet"),
                              PosFixedColors::brandGreen, "wizardResultSuccess", box));
    rows->addWidget(resultRow(QStringLiteral("Hatalı / Atlanan Ürün:"), QString::number(failed) + QStringLiteral(" adet"),
                              failed > 0 ? PosFixedColors::dangerRed : colors.textSecondary, "wizardResultError", box));
    column->addWidget(box);
    if (!result.skippedRows.empty()) {
        // A long list would push the close button off the page: the first lines and a count.
        constexpr std::size_t shown = 8;
        QStringList lines;
        // With 11 skipped rows this gives eight lines and then a ninth that says 3 more; with
        // exactly eight there is no extra line, because the test below is a strict greater-than.
        for (std::size_t i = 0; i < std::min(shown, result.skippedRows.size()); ++i) lines << result.skippedRows[i];
        if (result.skippedRows.size() > shown) {
            lines << QStringLiteral("… ve %1 satır daha").arg(result.skippedRows.size() - shown);
        }
        QLabel* skipped = wizardTextLabel(lines.join(QLatin1Char('\n')), "secondaryText", content_, true);
        skipped->setObjectName(QStringLiteral("wizardSkippedRows"));
        column->addWidget(skipped);
    }
    primary_ = button(QStringLiteral("Sihirbazı Kapat"), true, "wizardClose", content_);
    connect(primary_, &QPushButton::clicked, this, [this] { requestLeave(false); });
    column->addWidget(centred(primary_, content_));
}

// Writes the values that change while a view stands. It must run after any rebuild for the same
// state, since it trusts shownView_ and the widgets made for that view.
void CatalogImportWizardPage::refresh(const CatalogImportWizardState& state) {
    const PosColorPalette& colors = posColors(this);
    switch (shownView_) {
        case View::download:
            status_->setText(state.cloudStatus);
            if (state.cloudProgress > 0) {
                bar_->setRange(0, 1000);
                bar_->setValue(static_cast<int>(state.cloudProgress * 1000));
                percent_->setText(catalog_import_wizard::downloadPercentLabel(state.cloudProgress));
            } else {
                // A range of 0 to 0 turns the bar into a busy indicator, shown as long as no
                // progress has been reported.
                bar_->setRange(0, 0);
                percent_->setText(QStringLiteral("Bağlantı kuruluyor"));
            }
            break;
        case View::analysis:
            status_->setText(state.analysisStatus);
            // Clamped because QProgressBar ignores a value outside its range: 1.02 would give 1020
            // and leave the bar at its last position instead of full.
            bar_->setValue(static_cast<int>(std::clamp(state.analysisProgress, 0.0, 1.0) * 1000));
            percent_->setText(catalog_import_wizard::analysisProgressLabel(state));
            for (std::size_t i = 0; i < catalog_import_wizard::kStages.size(); ++i) {
                using catalog_import_wizard::StageMark;
                const StageMark mark = catalog_import_wizard::stageMark(state.analysisProgress, catalog_import_wizard::kStages[i].threshold);
                const Symbol kind = mark == StageMark::done ? Symbol::stageDone
                                    : mark == StageMark::active ? Symbol::stageActive
                                                                : Symbol::stagePending;
                const QString tag = QString::number(static_cast<int>(mark));
                // Progress is reported far more often than a stage changes, so a mark is painted
                // again only when its state differs. A fresh label has no such property and yields
                // an empty string, which equals no number, so the first pass paints each mark.
                if (stageMarks_[i]->property("mark").toString() == tag) continue;
                stageMarks_[i]->setProperty("mark", tag);
                stageMarks_[i]->setPixmap(symbol(kind, mark == StageMark::pending ? colors.textSecondary : PosFixedColors::brandGreen, 20));
                stageLabels_[i]->setProperty("stage", QString::fromLatin1(mark == StageMark::done     ? "done"
                                                                         : mark == StageMark::active ? "active"
                                                                                                     : "pending"));
                stageLabels_[i]->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                                   .arg((mark == StageMark::pending ? colors.textSecondary : colors.textPrimary).name())
                                                   .arg(mark == StageMark::active ? 700 : 400));
            }
            break;
        case View::importProgress:
            status_->setText(state.importStatus);
            bar_->setValue(static_cast<int>(std::clamp(state.importProgress, 0.0, 1.0) * 1000));
            percent_->setText(catalog_import_wizard::percentLabel(state.importProgress));
            break;
        case View::preview: {
            for (const auto& [box, field] : checks_) {
                // The box is being set from the state. Without the blocker its toggled signal
                // would call setOptions and start another state change from inside this one.
                const QSignalBlocker quiet(box.data());
                box->setChecked(state.options.*field);
            }
            subOptions_->setVisible(state.options.updateExisting);
            // Adding to or replacing stock matters only if stock of existing products is updated,
            // so both options must be on.
            resolution_->setVisible(state.options.updateExisting && state.options.updateStock);
            // Both buttons are silenced before either is set, since checking one also changes the
            // other.
            const QSignalBlocker quietMerge(merge_.data());
            const QSignalBlocker quietReplace(replace_.data());
            merge_->setChecked(state.options.duplicateResolution == DuplicateResolution::merge);
            // A checked button in an exclusive group ignores setChecked(false), so on a change
            // from merge to update it is this call with true that also unchecks merge_. A
            // resolution other than merge is shown as replace.
            replace_->setChecked(state.options.duplicateResolution != DuplicateResolution::merge);
            break;
        }
        // The error, file selection and results views are filled completely when built, and their
        // texts do not change without a rebuild.
        default: break;
    }
}

void registerCatalogImportWizardPage(Router& router, ProviderContainer& container) {
    // The container is captured by reference, so it must outlive the registration. The route with
    // source=cloud opens the page for the download; a missing or different value opens it for
    // choosing a file. The page is created without a parent, so whoever calls this function takes
    // it over.
    router.registerPage(QStringLiteral("/settings/catalog-import"), [&container](const RouteState& state) -> QWidget* {
        return new CatalogImportWizardPage(container, state.queryParameters.value(QStringLiteral("source")) == u"cloud");
    });
}

}  // namespace korvala

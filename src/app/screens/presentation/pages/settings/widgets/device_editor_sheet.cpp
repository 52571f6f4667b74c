#include "presentation/pages/settings/widgets/device_editor_sheet.h"

#include <QDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/theme/my_app.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/pages/settings/widgets/device_editor_details.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/pages/settings/widgets/hardware_device_cards.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "presentation/widgets/deferred_rebuild.h"

namespace korvala {

struct DeviceEditorSheet::Fields {
    std::map<QString, QLineEdit*> edits;
};

namespace {

QString connectionIcon(HardwareConnectionType connection) {
    switch (connection) {
        case HardwareConnectionType::embedded: return QStringLiteral("phone");
        case HardwareConnectionType::windows: return QStringLiteral("desktop");
        case HardwareConnectionType::bluetooth: return QStringLiteral("bluetooth");
        case HardwareConnectionType::serial: return QStringLiteral("usb");
        case HardwareConnectionType::tcp: return QStringLiteral("network");
        case HardwareConnectionType::keyboard: return QStringLiteral("keyboard");
        case HardwareConnectionType::cloud: break;
    }
    return QStringLiteral("cloud");
}

// The ten text fields by key.
QString DeviceEditorDraft::* draftMember(const QString& key) {
    static const std::map<QString, QString DeviceEditorDraft::*> members{
        {QStringLiteral("name"), &DeviceEditorDraft::name},           {QStringLiteral("host"), &DeviceEditorDraft::host},
        {QStringLiteral("port"), &DeviceEditorDraft::port},           {QStringLiteral("serialPort"), &DeviceEditorDraft::serialPort},
        {QStringLiteral("baudRate"), &DeviceEditorDraft::baudRate},   {QStringLiteral("printerName"), &DeviceEditorDraft::printerName},
        {QStringLiteral("labelWidth"), &DeviceEditorDraft::labelWidth}, {QStringLiteral("labelHeight"), &DeviceEditorDraft::labelHeight},
        {QStringLiteral("labelGap"), &DeviceEditorDraft::labelGap},   {QStringLiteral("labelCopies"), &DeviceEditorDraft::labelCopies},
    };
    return members.at(key);
}

QString draftText(const DeviceEditorDraft& d, const QString& key) { return d.*draftMember(key); }
void setDraftText(DeviceEditorDraft& d, const QString& key, const QString& text) { d.*draftMember(key) = text; }

// Everything that shapes the step area except what is typed into the fields.
QString structureKey(const DeviceEditorState& s) {
    QStringList parts{QString::number(s.step), memberName(s.draft.type), memberName(s.draft.connection),
                      QString::number(s.busy), QString::number(s.scanningWindows), QString::number(s.scanningNetwork),
                      QString::number(s.scanningSerial), QString::number(s.loadingShared), s.message.value_or(QString()),
                      s.selectedShared ? s.selectedShared->id : QString(), s.draft.vendor, s.draft.protocol, s.draft.defaultUnit,
                      QString::number(s.draft.paperWidth), QString::number(s.draft.dpi), QString::number(s.draft.printDirection),
                      QString::number(s.draft.autoCut), QString::number(s.draft.openDrawer), QString::number(s.draft.autoDetectLabelGap)};
    for (const auto& p : s.discoveredPrinters) parts << p.id << p.name;
    for (const auto& p : s.serialDevices) parts << p.port;
    for (const auto& p : s.sharedDevices) parts << p.id << QString::number(p.online);
    return parts.join(QChar(0x1F));
}

QPushButton* actionButton(const QString& glyph, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(glyph.isEmpty() ? text : hardwareGlyph(glyph) + QStringLiteral("  ") + text, parent);
    button->setMinimumHeight(40);
    return button;
}

// The chosen text size over the base size, as the application's font carries it.
double textScaleOf(const QWidget& widget) { return QFontInfo(widget.font()).pointSizeF() / MyApp::baseFontPointSize; }

}  // namespace

DeviceEditorSheet::DeviceEditorSheet(std::shared_ptr<DeviceEditorNotifier> notifier, bool asDialog, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)), asDialog_(asDialog), fields_(std::make_unique<Fields>()) {
    setObjectName(QStringLiteral("hardware-device-editor"));
    textScale_ = textScaleOf(*this);
    const auto& colours = posColors(this);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Narrow phones are narrower than the content's wish; the step area scrolls instead.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    if (!asDialog_) {
        auto* handle = new QFrame(this);
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setFixedSize(40, 4);
        handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(colours.border.name()));
        column->addSpacing(8);
        column->addWidget(handle, 0, Qt::AlignHCenter);
    }
    const DeviceEditorState& state = notifier_->state();
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 14, 12, 12);
    const QColor typeColour(hardwareTypeColorHex(state.draft.type));
    QColor tint = typeColour;
    tint.setAlphaF(0.15);
    auto* tile = new QLabel(hardwareGlyph(hardwareTypeIcon(state.draft.type)), header);
    tile->setObjectName(QStringLiteral("typeTile"));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;font-size:18px;}").arg(tint.name(QColor::HexArgb), typeColour.name()));
    headerRow->addWidget(tile);
    auto* titles = new QVBoxLayout;
    auto* title = new ElidedLabel(header);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;"));
    auto* subtitle = new ElidedLabel(header);
    subtitle->setObjectName(QStringLiteral("editorSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(colours.textSecondary.name()));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    title_ = title;
    subtitle_ = subtitle;
    headerRow->addLayout(titles, 1);
    close_ = new QPushButton(QStringLiteral("✕"), header);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setFlat(true);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (closed_) return;
        closed_ = true;
        notifier_->close();
        if (onClose) onClose(false);
    });
    headerRow->addWidget(close_, 0, Qt::AlignTop);
    column->addWidget(header);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stepHolder_ = new QWidget(scroll);
    stepLayout_ = new QVBoxLayout(stepHolder_);
    stepLayout_->setContentsMargins(20, 16, 20, 16);
    stepLayout_->setSpacing(12);
    // The step keeps its full height and scrolls rather than squeezing its fields.
    stepLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll->setWidget(stepHolder_);
    column->addWidget(scroll, 1);
    auto* rule2 = new QFrame(this);
    rule2->setFrameShape(QFrame::HLine);
    column->addWidget(rule2);

    actionBar_ = new QWidget(this);
    actionBar_->setObjectName(QStringLiteral("editorActions"));
    column->addWidget(actionBar_);
    back_ = actionButton(notifier_->isEditing() ? QStringLiteral("cable") : QString(),
                         notifier_->isEditing() ? QStringLiteral("Bağlantı seçimi") : QStringLiteral("← Geri"), actionBar_);
    back_->setObjectName(QStringLiteral("backButton"));
    test_ = actionButton(QStringLiteral("cable"), QStringLiteral("Bağlantıyı test et"), actionBar_);
    test_->setObjectName(QStringLiteral("testButton"));
    primary_ = actionButton(QString(), QString(), actionBar_);
    primary_->setObjectName(QStringLiteral("primaryButton"));
    primary_->setDefault(true);
    primary_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:0 16px;font-weight:600;}"
                                           "QPushButton:disabled{background:%2;}")
                                .arg(hardwareToneHex(HardwareTone::green), colours.border.name()));
    connect(back_, &QPushButton::clicked, this, [this] { notifier_->back(); });
    connect(test_, &QPushButton::clicked, this, [this] { start(notifier_->testDraft()); });
    connect(primary_, &QPushButton::clicked, this, [this] { start(notifier_->continueStep()); });

    const QList<std::pair<QString, QString>> fieldKeys{
        {QStringLiteral("name"), {}},       {QStringLiteral("host"), {}},        {QStringLiteral("port"), {}},
        {QStringLiteral("serialPort"), {}}, {QStringLiteral("baudRate"), {}},    {QStringLiteral("printerName"), {}},
        {QStringLiteral("labelWidth"), {}}, {QStringLiteral("labelHeight"), {}}, {QStringLiteral("labelGap"), {}},
        {QStringLiteral("labelCopies"), {}}};
    for (const auto& [key, unused] : fieldKeys) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(key + QStringLiteral("Field"));
        edit->hide();
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString& text) {
            notifier_->edit([&](DeviceEditorDraft& d) { setDraftText(d, key, text); });
        });
        fields_->edits[key] = edit;
    }

    subscription_ = notifier_->addListener([this](const DeviceEditorState& s) { render(s); });
}

DeviceEditorSheet::~DeviceEditorSheet() {
    // Later results of running steps are dropped.
    notifier_->close();
}

QLineEdit* DeviceEditorSheet::field(const QString& key) const {
    const auto found = fields_->edits.find(key);
    return found == fields_->edits.end() ? nullptr : found->second;
}

void DeviceEditorSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chosen text size reaches every widget as the application's font.
    if (event->type() == QEvent::FontChange) {
        textScale_ = textScaleOf(*this);
        if (actionBar_) layoutActions();
    }
}

void DeviceEditorSheet::start(QCoro::Task<void> task) {
    // The notifier catches its own failures; the guard drops what comes after the sheet is gone.
    GuardedTaskRunner::start(this, std::move(task), QStringLiteral("DeviceEditor"));
}

void DeviceEditorSheet::render(const DeviceEditorState& state) {
    for (const auto& [key, edit] : fields_->edits) {
        const QString text = draftText(state.draft, key);
        if (edit->text() != text) edit->setText(text);
    }
    const bool editing = notifier_->isEditing();
    static_cast<ElidedLabel*>(title_)->setFullText(editing ? notifier_->original()->name : QStringLiteral("Yeni aygıt ekle"));
    static_cast<ElidedLabel*>(subtitle_)->setFullText(
        editing ? QStringLiteral("Aygıt ayarları · ") + deviceFriendlyIdentity(*notifier_->original())
                : QStringLiteral("%1/3 · İşletmenize yeni bir donanım bağlayın").arg(state.step + 1));
    close_->setEnabled(!state.busy);
    back_->setVisible(notifier_->canGoBack());
    back_->setEnabled(!state.busy);
    test_->setVisible(state.step == 2 && state.draft.connection != HardwareConnectionType::cloud);
    test_->setEnabled(!state.busy);
    QString primaryText;
    if (state.step < 2) primaryText = QStringLiteral("Devam et  →");
    else if (state.draft.connection == HardwareConnectionType::cloud) primaryText = QStringLiteral("⇆  Ortak yazıcıyı kullan");
    else primaryText = editing ? QStringLiteral("✓  Ayarları kaydet") : QStringLiteral("✓  Aygıtı kaydet");
    if (state.busy) primaryText = QStringLiteral("◌  ") + primaryText;
    primary_->setText(primaryText);
    primary_->setEnabled(!state.busy);
    const QString key = structureKey(state);
    if (key != structureKey_) {
        structureKey_ = key;
        rebuildStep(state);
    }
    layoutActions();
    if (state.saved && !closed_) {
        closed_ = true;
        if (onClose) onClose(true);
    }
}

void DeviceEditorSheet::rebuildStep(const DeviceEditorState& state) {
    // The fields survive: they go back to the sheet before the old content is deleted.
    for (const auto& [key, edit] : fields_->edits) {
        edit->hide();
        edit->setParent(this);
    }
    clearLayoutLater(stepLayout_);
    if (!notifier_->isEditing()) stepLayout_->addWidget(new EditorProgress(state.step, stepHolder_));
    QWidget* content = state.step == 0 ? typeStep(state) : state.step == 1 ? connectionStep(state) : detailsStep(state);
    stepLayout_->addWidget(content);
    if (state.message) stepLayout_->addWidget(inlineError(*state.message, stepHolder_));
    stepLayout_->addStretch(1);
}

QWidget* DeviceEditorSheet::typeStep(const DeviceEditorState& state) {
    auto* step = new QWidget(stepHolder_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Ne eklemek istiyorsunuz?"), step);
    heading->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(heading);
    column->addWidget(new QLabel(QStringLiteral("Aygıt türünü seçin; uygun bağlantıları biz göstereceğiz."), step));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    const int perRow = width() - 40 >= 620 ? 2 : 1;
    int index = 0;
    for (const auto type : {HardwareDeviceType::receiptPrinter, HardwareDeviceType::labelPrinter, HardwareDeviceType::scale,
                            HardwareDeviceType::paymentTerminal}) {
        auto* card = new SelectionCard(state.draft.type == type, hardwareTypeIcon(type), QColor(hardwareTypeColorHex(type)),
                                       hardwareTypeTitle(type), hardwareTypeDescription(type),
                                       [this, type] { notifier_->selectType(type); }, step);
        grid->addWidget(card, index / perRow, index % perRow);
        ++index;
    }
    column->addLayout(grid);
    return step;
}

QWidget* DeviceEditorSheet::connectionStep(const DeviceEditorState& state) {
    auto* step = new QWidget(stepHolder_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(hardwareTypeTitle(state.draft.type) + QStringLiteral(" nasıl bağlı?"), step);
    heading->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(heading);
    column->addWidget(new QLabel(QStringLiteral("Bilmiyorsanız en tanıdık seçeneği seçin."), step));
    for (const auto connection : deviceEditorConnectionsFor(state.draft.type)) {
        column->addWidget(new SelectionCard(state.draft.connection == connection, connectionIcon(connection),
                                            QColor(hardwareToneHex(HardwareTone::green)), hardwareConnectionLabel(connection),
                                            hardwareConnectionDescription(connection),
                                            [this, connection] { notifier_->selectConnection(connection); }, step));
    }
    return step;
}

QWidget* DeviceEditorSheet::detailsStep(const DeviceEditorState& state) {
    DeviceEditorDetailsContext context{*notifier_, [this](QCoro::Task<void> task) { start(std::move(task)); },
                                       [this](const QString& key) { return field(key); }};
    return buildDeviceEditorDetails(state, context, stepHolder_);
}

void DeviceEditorSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int perRowBefore = event->oldSize().width() - 40 >= 620 ? 2 : 1;
    const int perRowNow = event->size().width() - 40 >= 620 ? 2 : 1;
    if (notifier_->state().step == 0 && perRowBefore != perRowNow) rebuildStep(notifier_->state());
    layoutActions();
}

void DeviceEditorSheet::layoutActions() {
    // The sheet's width: the bar's own lags a resize by one layout pass.
    const int available = width();
    const QString wanted = (available < 350 || textScale_ > 1.1) ? QStringLiteral("stacked")
                           : available < 520                      ? QStringLiteral("split")
                                                                  : QStringLiteral("row");
    if (wanted == actionLayout_ && actionBar_->layout()) return;
    actionLayout_ = wanted;
    delete actionBar_->layout();
    if (wanted == QLatin1String("stacked")) {
        auto* column = new QVBoxLayout(actionBar_);
        column->setContentsMargins(16, 10, 16, 12);
        column->addWidget(back_);
        column->addWidget(test_);
        column->addWidget(primary_);
    } else if (wanted == QLatin1String("split")) {
        auto* column = new QVBoxLayout(actionBar_);
        column->setContentsMargins(16, 10, 16, 12);
        column->addWidget(back_, 0, Qt::AlignLeft);
        auto* row = new QHBoxLayout;
        row->addWidget(test_, 1);
        row->addWidget(primary_, 1);
        column->addLayout(row);
    } else {
        auto* row = new QHBoxLayout(actionBar_);
        row->setContentsMargins(16, 10, 16, 12);
        row->setSpacing(10);
        row->addStretch(1);
        row->addWidget(back_);
        row->addWidget(test_);
        row->addWidget(primary_);
    }
}

namespace {

DeviceEditorSheet* showSheet(QWidget* window, std::shared_ptr<DeviceEditorNotifier> notifier, std::function<void(bool)> done) {
    const bool asDialog = !window || window->width() >= 720;
    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(asDialog ? QStringLiteral("deviceEditorDialog") : QStringLiteral("deviceEditorSheet"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* sheet = new DeviceEditorSheet(std::move(notifier), asDialog, dialog);
    layout->addWidget(sheet);
    if (asDialog) {
        dialog->setWindowTitle(QStringLiteral("Aygıt"));
        dialog->resize(680, std::min(window ? window->height() - 80 : 720, 720));
    } else {
        // A bottom sheet: full width, most of the height, anchored to the window's bottom.
        dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        const int height = int(window->height() * 0.9);
        const QPoint origin = window->mapToGlobal(QPoint(0, window->height() - height));
        dialog->setGeometry(QRect(origin, QSize(window->width(), height)));
    }
    QPointer<QDialog> guard(dialog);
    sheet->onClose = [guard, done = std::move(done)](bool saved) {
        if (done) done(saved);
        if (guard) guard->close();
    };
    dialog->show();
    if (sheet->notifier().wantsSharedDiscoveryOnOpen()) {
        QPointer<DeviceEditorSheet> alive(sheet);
        QMetaObject::invokeMethod(sheet, [alive] {
            if (alive && !alive->notifier().isClosed()) GuardedTaskRunner::start(alive.data(), alive->notifier().discoverSharedDevices(), QStringLiteral("DeviceEditor"));
        }, Qt::QueuedConnection);
    }
    return sheet;
}

}  // namespace

DeviceEditorSheet* openDeviceEditor(QWidget* window, DeviceEditorNotifier::Services services,
                                    std::optional<HardwareDevice> device, std::optional<HardwareDeviceType> initialType,
                                    std::function<void(bool)> done) {
    auto notifier = std::make_shared<DeviceEditorNotifier>(std::move(services), std::move(device), initialType);
    return showSheet(window, std::move(notifier), std::move(done));
}

DeviceEditorSheet* openDeviceEditor(QWidget* window, ProviderContainer& container, std::optional<HardwareDevice> device,
                                    std::optional<HardwareDeviceType> initialType, std::function<void(bool)> done) {
    return openDeviceEditor(window, deviceEditorServices(container), std::move(device), initialType, std::move(done));
}

}  // namespace korvala

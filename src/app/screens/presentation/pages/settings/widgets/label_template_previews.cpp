/*
 * Draws live previews of a product label and an order label from template values with sample data,
 * and supplies the font size and on/off controls that go with them. Both previews first turn the
 * values into a list of Piece items, then measure and paint that list; lines() reports the same
 * list as text and sizes, so it follows what is painted. The product label shrinks its stack to
 * fit the card, while the order label keeps its sizes and scrolls. Logos pass through
 * LabelLogoImage, which decodes or fetches them and emits logoChanged so that the product label
 * repaints.
 */
#include "presentation/pages/settings/widgets/label_template_previews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/turkish_locale.h"
#include "platform/tls_roots.h"

namespace korvala {

namespace {

// In milliseconds. Qt counts this as time without any bytes arriving, so a slow download that
// keeps moving may take longer in total.
constexpr int kLogoFetchLimitMs = 10'000;
const QColor kGrey{0x6B, 0x72, 0x80};
const QColor kDebtRed{0xDC, 0x26, 0x26};

// The size is rounded to whole pixels and kept at 1 or more, because Qt rejects a pixel size of
// zero or below: 8.5 becomes 9 and 0.3 becomes 1. An empty family keeps the application's default
// font, and a spacing of 0 leaves the font's own spacing.
QFont fontOf(double pixelSize, QFont::Weight weight, double letterSpacing = 0, const QString& family = {}) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// One drawn element of a preview: a text (left part, optional right part), a rule or a box.
struct Piece {
    enum class Kind { text, rule, barcodeBox, logo };
    Kind kind = Kind::text;
    // For a rule or a logo this is only a marker such as "[rule]" that lines() reports; it is not
    // painted.
    QString text;
    QFont font;
    QColor color = Qt::black;
    // Empty means there is no right part, and then rightFont and rightColor are not read.
    QString rightText;
    QFont rightFont;
    QColor rightColor = Qt::black;
    Qt::Alignment align = Qt::AlignHCenter;
    // Width and height are set for the fixed-size kinds; a text leaves them at 0 and is measured
    // from its font. The order label's rules also leave the width at 0, as they span the whole
    // row.
    double width = 0;
    double height = 0;
    // Read by the product label only; the order label gives each part of a row a single line.
    int maxLines = 1;
};

// A single-line piece takes the font's line height whatever its text. A longer one is wrapped at
// the given width and capped: with a line height of 17 and maxLines 2, a text that wraps to three
// lines (51) counts as 34.
double textHeight(const Piece& piece, double width) {
    const QFontMetricsF metrics(piece.font);
    if (piece.maxLines <= 1) return metrics.height();
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), int(piece.align) | Qt::TextWordWrap, piece.text);
    return std::min(bounds.height(), metrics.height() * piece.maxLines);
}

// The shadow goes first, shifted right and down, and the white card is painted over it slightly
// smaller so that the shadow shows at the right and bottom edges. The half-pixel offsets put the
// one-pixel border on pixel centres and keep it sharp. In a 200 x 100 rect the border runs from
// 0.5 to 198.5 across and from 0.5 to 97.5 down.
void drawCard(QPainter& painter, const QRectF& rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 24));
    painter.drawRoundedRect(rect.adjusted(1, 2, 1, 2), 8, 8);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x1F, 0x29, 0x37), 1));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -1.5, -2.5), 8, 8);
}

// Stands in wherever a logo has no image. The sign is a centred square of 80% of the shorter side,
// so a 120 x 40 box gives a side of 32. The pen and brush stay changed afterwards, so a caller
// that goes on painting must set its own.
void drawFallbackSign(QPainter& painter, const QRectF& box) {
    const QColor green = PosFixedColors::brandGreen;
    const double side = std::min(box.width(), box.height()) * 0.8;
    const QRectF sign(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setPen(QPen(green, std::max(1.0, side / 12)));
    painter.setBrush(Qt::NoBrush);
    // An awning over a door: the shop-front sign.
    painter.drawRect(QRectF(sign.left(), sign.top() + side * 0.35, side, side * 0.65));
    painter.setBrush(green);
    painter.drawRect(QRectF(sign.left() - side * 0.05, sign.top() + side * 0.15, side * 1.1, side * 0.2));
    painter.drawRect(QRectF(sign.center().x() - side * 0.12, sign.top() + side * 0.6, side * 0.24, side * 0.4));
}

}  // namespace

// Three outcomes must be told apart: nullopt means a web address that has to be fetched, a null
// QImage means there is nothing to show (blank text, a broken data URI or an unreadable file), and
// any other image is ready to paint. Text that is neither a data URI nor a web address is taken as
// a file path.
std::optional<QImage> decodeLabelLogo(const QString& logo) {
    const QString text = logo.trimmed();
    if (text.isEmpty()) return QImage();
    if (text.startsWith(QLatin1String("data:image/"))) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) return QImage();
        // Everything after the first comma is read as base64. One invalid character rejects the
        // whole payload instead of yielding a damaged image.
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return QImage();
        return QImage::fromData(*decoded);
    }
    if (isRemoteLogo(text)) return std::nullopt;
    return QImage(text);
}

// Looks only at the start of the trimmed text, and the match is case-sensitive. decodeLabelLogo
// relies on it to choose between fetching and opening a file.
bool isRemoteLogo(const QString& logo) {
    const QString text = logo.trimmed();
    return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
}

LabelLogoImage::LabelLogoImage(QWidget* parent) : QWidget(parent) {}

// Local logos are ready on return. For a remote one the image is cleared first, so the fallback
// sign shows until the reply arrives, and logoChanged is emitted twice: once here and once when
// the fetch ends.
void LabelLogoImage::setLogo(const std::optional<QString>& logo) {
    const QString text = logo.value_or(QString()).trimmed();
    // Setting the same logo again neither fetches nor emits. Empty text is let through, so
    // clearing the logo always repaints and notifies.
    if (text == logo_ && !text.isEmpty()) return;
    // Must be stored before fetch(), whose reply handler compares its address with this field to
    // recognise an outdated answer.
    logo_ = text;
    const std::optional<QImage> decoded = decodeLabelLogo(text);
    image_ = decoded.value_or(QImage());
    if (!decoded) fetch(text);
    update();
    emit logoChanged();
}

void LabelLogoImage::fetch(const QString& address) {
    // Created on the first remote logo and owned by this widget, so previews with local logos
    // never create one.
    if (!network_) network_ = new QNetworkAccessManager(this);
    // Has to come before the request is sent, since an https connection checks the server against
    // the installed roots.
    TlsRoots::ensureInstalled();
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(kLogoFetchLimitMs);
    QNetworkReply* reply = network_->get(request);
    // With this widget as the context object, the handler is not called once the widget is gone.
    // The signal also comes after an error or a timeout, so each request ends here.
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        // Scheduled before the early return so that an outdated reply is released too.
        reply->deleteLater();
        // A later logo replaced this one meanwhile.
        if (address != logo_) return;
        // A failed request and a body that is not an image both end in a null image, which brings
        // the fallback sign back.
        image_ = reply->error() == QNetworkReply::NoError ? QImage::fromData(reply->readAll()) : QImage();
        update();
        emit logoChanged();
    });
}

void LabelLogoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (image_.isNull()) {
        drawFallbackSign(painter, box);
        return;
    }
    // Fits the image inside the widget without distortion and centres it: a 100 x 50 image in a 40
    // x 40 widget is drawn at 40 x 20.
    const QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    // The clip follows the fitted image and not the widget, so the rounded corners fall on the
    // picture even when space is left around it.
    QPainterPath clip;
    clip.addRoundedRect(target, 6, 6);
    painter.setClipPath(clip);
    painter.drawImage(target, image_);
}

// ---- product label ----

LabelProductPreview::LabelProductPreview(QWidget* parent) : QFrame(parent), logo_(new LabelLogoImage(this)) {
    // The child stays hidden and serves only as loader and image store; the label paints the logo
    // itself in paintEvent. Its logoChanged signal is what brings a fetched logo onto the card.
    logo_->hide();
    connect(logo_, &LabelLogoImage::logoChanged, this, qOverload<>(&QWidget::update));
    setContent({}, QString(), std::nullopt);
}

void LabelProductPreview::setContent(const LabelTemplateValues& values, const QString& businessName,
                                     const std::optional<QString>& logo) {
    values_ = values;
    businessName_ = businessName;
    // Tells only that a logo was given, not that it can be shown. If it cannot be decoded or is
    // still loading, the logo slot stays and holds the fallback sign; without a logo the business
    // name is written instead.
    hasLogo_ = logo && !logo->trimmed().isEmpty();
    logo_->setLogo(hasLogo_ ? logo : std::nullopt);
    // The fixed size comes from the label's millimetres. lines() and paintEvent pass the resulting
    // width() to productPieces, so the size has to be set before either result is right.
    setFixedSize(previewCardSize(LabelPreviewKind::product, values.widthMm, values.heightMm).toSize());
    update();
}

namespace {

// Builds the label from top to bottom, leaving out the parts that are switched off; the product
// name is always there. topCount receives the index of the first piece below the name, where
// paintEvent puts the wider gap. With business name, rule, brand and name it is 4; if nothing
// follows, no piece has that index and no gap is drawn.
std::vector<Piece> productPieces(const LabelTemplateValues& v, const QString& businessName, bool hasLogo, double cardWidth,
                                 std::size_t* topCount) {
    const double k = previewScale(v.widthMm, v.heightMm, v.productFontSize);
    std::vector<Piece> pieces;
    if (v.productShowBusinessName) {
        Piece business;
        if (hasLogo) {
            business.kind = Piece::Kind::logo;
            business.height = previewSize(24, k, 10, 40);
            // The slot is three times as wide as it is high; paintEvent fits the logo inside it
            // without distortion.
            business.width = business.height * 3;
            business.text = QStringLiteral("[logo]");
        } else {
            business.text = turkishUpper(businessName);
            business.font = fontOf(previewSize(10, k, 8, 16), QFont::DemiBold, 0.5);
            business.color = kGrey;
        }
        pieces.push_back(business);
        Piece rule;
        rule.kind = Piece::Kind::rule;
        rule.text = QStringLiteral("[rule]");
        // 70% of the card within fixed limits: a card 300 wide gives 210, one 120 wide gives 100
        // instead of 84, and one 400 wide gives 260 instead of 280.
        rule.width = std::clamp(cardWidth * 0.7, 100.0, 260.0);
        rule.height = 5;
        pieces.push_back(rule);
    }
    if (v.productShowBrand) {
        Piece brand;
        brand.text = QStringLiteral("KORVALA ORGANİK");
        brand.font = fontOf(previewSize(10, k, 7, 14), QFont::Normal);
        brand.color = kGrey;
        pieces.push_back(brand);
    }
    Piece name;
    name.text = QStringLiteral("Taze Çifte Kavrulmuş Fındık 500g");
    name.font = fontOf(previewSize(13, k, 9, 18), QFont::Bold);
    name.maxLines = 2;
    pieces.push_back(name);
    *topCount = pieces.size();
    if (v.productShowBarcode) {
        Piece box;
        box.kind = Piece::Kind::barcodeBox;
        box.text = QStringLiteral("||||| ||||||| ||||||| |||||");
        box.font = fontOf(previewSize(13, k, 9, 18), QFont::Bold, 0, QStringLiteral("monospace"));
        box.height = previewSize(30, k, 14, 44);
        box.width = previewSize(160, k, 80, 220);
        pieces.push_back(box);
        Piece digits;
        digits.text = QStringLiteral("8690000123456");
        digits.font = fontOf(previewSize(9, k, 7, 12), QFont::Normal, 1.5);
        pieces.push_back(digits);
    }
    if (v.productShowPrice) {
        Piece price;
        price.text = QStringLiteral("₺185,00");
        price.font = fontOf(previewSize(20, k, 12, 28), QFont::Black);
        // The VAT note never stands without the price.
        if (v.productShowVat) {
            price.rightText = QStringLiteral("(KDV Dahil)");
            price.rightFont = fontOf(previewSize(8, k, 6, 12), QFont::Normal);
            price.rightColor = kGrey;
        }
        pieces.push_back(price);
    }
    return pieces;
}

// Joins both parts with a space for lines(), as in "₺185,00 (KDV Dahil)".
QString describe(const Piece& piece) {
    return piece.rightText.isEmpty() ? piece.text : piece.text + QLatin1Char(' ') + piece.rightText;
}

// The height a piece takes in the stack. Two parts share one row, so the taller one counts.
// paintEvent uses this both for the total and for placing the rows, so the two stay in step.
double pieceSize(const Piece& piece, double width) {
    switch (piece.kind) {
    case Piece::Kind::text:
        return piece.rightText.isEmpty() ? textHeight(piece, width)
                                         : std::max(textHeight(piece, width), QFontMetricsF(piece.rightFont).height());
    case Piece::Kind::rule:
    case Piece::Kind::barcodeBox:
    case Piece::Kind::logo:
        return piece.height;
    }
    return 0;
}

}  // namespace

// The second value is the font's pixel size for a text and the height for any other piece. These
// are the sizes before paintEvent shrinks the stack to fit the card.
std::vector<LabelPreviewLine> LabelProductPreview::lines() const {
    std::size_t top = 0;
    std::vector<LabelPreviewLine> lines;
    for (const Piece& piece : productPieces(values_, businessName_, hasLogo_, width(), &top)) {
        lines.push_back({describe(piece), piece.kind == Piece::Kind::text ? double(piece.font.pixelSize()) : piece.height});
    }
    return lines;
}

void LabelProductPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawCard(painter, rect());
    const double k = previewScale(values_.widthMm, values_.heightMm, values_.productFontSize);
    const double margin = 12 * k;
    const QRectF inner = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    std::size_t top = 0;
    const std::vector<Piece> pieces = productPieces(values_, businessName_, hasLogo_, width(), &top);
    // The lower bound keeps a usable text width on a very small card, where the margins could take
    // up nearly all of it.
    const double textWidth = std::max(inner.width(), 60.0);
    const double gap = 6 * k;
    double total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) total += pieceSize(pieces[i], textWidth) + (i == top ? gap : 2);
    // Scaled down to fit, never up.
    const double scale = std::min(1.0, inner.height() / std::max(total, 1.0));
    painter.save();
    // With the origin in the centre of the card, shrinking keeps the stack centred, and each piece
    // is placed by half its width to either side of zero. A stack of 200 in a space of 150 is
    // drawn at a scale of 0.75.
    painter.translate(inner.center().x(), inner.center().y());
    painter.scale(scale, scale);
    double y = -total / 2;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (i == top) y += gap;
        const double height = pieceSize(piece, textWidth);
        const QRectF row(-textWidth / 2, y, textWidth, height);
        switch (piece.kind) {
        case Piece::Kind::logo: {
            const QRectF box(-piece.width / 2, y, piece.width, piece.height);
            if (logo_->isFallback()) {
                drawFallbackSign(painter, box);
            } else {
                // Centred across the slot but aligned to its top, so a wide, low logo leaves its
                // spare room below.
                const QSizeF fitted = QSizeF(logo_->image().size()).scaled(box.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.top(), fitted.width(), fitted.height()),
                                  logo_->image());
            }
            break;
        }
        case Piece::Kind::rule:
            painter.setPen(QPen(QColor(0xD1, 0xD5, 0xDB), 1));
            painter.drawLine(QPointF(-piece.width / 2, y + height / 2), QPointF(piece.width / 2, y + height / 2));
            break;
        case Piece::Kind::barcodeBox: {
            const QRectF box(-piece.width / 2, y, piece.width, piece.height);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xE5, 0xE7, 0xEB));
            painter.drawRect(box);
            painter.setPen(Qt::black);
            // The bars keep inside their box on a narrow label.
            QFont bars = piece.font;
            const double barsWidth = QFontMetricsF(bars).horizontalAdvance(piece.text);
            // Reduces the font in proportion: bars 200 wide in a box of 160 may take 147.2, so 13
            // pixels become 9. The cast rounds down, which keeps the result within the limit, and
            // the font is a copy because the pieces are const.
            if (barsWidth > box.width() * 0.92) bars.setPixelSize(std::max(1, int(bars.pixelSize() * box.width() * 0.92 / barsWidth)));
            painter.setFont(bars);
            painter.drawText(box, Qt::AlignCenter, piece.text);
            break;
        }
        case Piece::Kind::text:
            painter.setFont(piece.font);
            painter.setPen(piece.color);
            // A text without a right part may wrap, and is cut with an ellipsis once it is longer
            // than maxLines rows laid end to end: 300 for two rows of 150.
            if (piece.rightText.isEmpty()) {
                painter.drawText(row, int(piece.align) | Qt::TextWordWrap,
                                 QFontMetricsF(piece.font).elidedText(piece.text, Qt::ElideRight, textWidth * piece.maxLines));
            } else {
                // Price and VAT note on one baseline, centred together.
                const double priceWidth = QFontMetricsF(piece.font).horizontalAdvance(piece.text);
                const double noteWidth = QFontMetricsF(piece.rightFont).horizontalAdvance(piece.rightText);
                // A price 60 wide and a note 40 wide make 104 with the space between them, so the
                // price starts at -52 and the note at 12.
                const double left = -(priceWidth + 4 + noteWidth) / 2;
                const double baseline = y + QFontMetricsF(piece.font).ascent();
                painter.drawText(QPointF(left, baseline), piece.text);
                painter.setFont(piece.rightFont);
                painter.setPen(piece.rightColor);
                painter.drawText(QPointF(left + priceWidth + 4, baseline), piece.rightText);
            }
            break;
        }
        y += height + 2;
    }
    painter.restore();
}

// ---- order label ----

namespace {

// Builds the order label from top to bottom with sample data. The two rules are added whatever the
// switches say, so the list is never empty.
std::vector<Piece> orderPieces(const LabelTemplateValues& v, const QString& businessName) {
    const double k = previewScale(v.widthMm, v.heightMm, v.orderFontSize);
    std::vector<Piece> pieces;
    // Makes a left-aligned piece, with its font size taken from the base size, the label's scale
    // and the two bounds. It captures k by reference, so k must be set before the first call.
    auto text = [&](QString left, double base, double low, double high, QFont::Weight weight, QColor color = Qt::black) {
        Piece piece;
        piece.text = std::move(left);
        piece.font = fontOf(previewSize(base, k, low, high), weight);
        piece.color = color;
        piece.align = Qt::AlignLeft;
        return piece;
    };
    // Adds a right part to a copy of a piece, with its own font and colour; the left part is
    // unchanged.
    auto right = [&](Piece piece, QString rightText, double base, double low, double high, QFont::Weight weight,
                     QColor color = Qt::black) {
        piece.rightText = std::move(rightText);
        piece.rightFont = fontOf(previewSize(base, k, low, high), weight);
        piece.rightColor = color;
        return piece;
    };
    auto rule = [] {
        Piece piece;
        piece.kind = Piece::Kind::rule;
        piece.text = QStringLiteral("[rule]");
        piece.height = 7;
        return piece;
    };
    if (v.orderShowBusinessName) {
        Piece business = text(turkishUpper(businessName), 10, 8.5, 14, QFont::ExtraBold);
        business.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        business.align = Qt::AlignHCenter;
        pieces.push_back(business);
    }
    if (v.orderShowOrderNo || v.orderShowDate) {
        // The order number and the date share a row. With the date alone the left part is empty,
        // the date still stands at the right, and lines() reports it with a leading space.
        Piece line = v.orderShowOrderNo ? text(QStringLiteral("SİPARİŞ #ORD-2026-0042"), 12, 10, 18, QFont::Bold)
                                        : text(QString(), 11, 9, 16, QFont::DemiBold);
        if (v.orderShowDate) line = right(line, QStringLiteral("31.07.2026 14:30"), 11, 9, 16, QFont::DemiBold, kGrey);
        pieces.push_back(line);
    }
    if (v.orderShowCustomerName) {
        // Below 65 mm the name and the phone number get a row each; from 65 mm on they share one.
        // A 60 mm label therefore has one piece more here than an 80 mm one.
        if (v.widthMm < 65) {
            pieces.push_back(right(text(QStringLiteral("MÜŞTERİ: "), 11, 9, 16, QFont::DemiBold, kGrey),
                                   QStringLiteral("Ayşe Yılmaz"), 12, 10, 18, QFont::Bold));
            pieces.push_back(right(text(QStringLiteral("TELEFON:"), 10.5, 8.5, 15, QFont::DemiBold, kGrey),
                                   QStringLiteral("0555 123 45 67"), 11, 9, 16, QFont::Normal));
        } else {
            pieces.push_back(right(text(QStringLiteral("MÜŞTERİ: Ayşe Yılmaz"), 12, 10, 18, QFont::Bold),
                                   QStringLiteral("Tel: 0555 123 45 67"), 10.5, 8.5, 15, QFont::Normal));
        }
        // The old debt belongs to the customer block and disappears with the customer name.
        pieces.push_back(right(text(QStringLiteral("Eski borç:"), 10.5, 8.5, 15, QFont::Normal, kGrey),
                               QStringLiteral("₺150,00"), 10.5, 8.5, 15, QFont::DemiBold, kDebtRed));
    }
    pieces.push_back(rule());
    if (v.orderShowItemsCount) {
        pieces.push_back(text(QStringLiteral("SİPARİŞ İÇERİĞİ:"), 11, 9, 16, QFont::Bold, kGrey));
        pieces.push_back(text(QStringLiteral("Taze Çifte Kavrulmuş Fındık 500g"), 12, 10, 18, QFont::Bold));
        pieces.push_back(right(text(QStringLiteral("  2x 200,00 TL"), 11, 9, 16, QFont::Normal),
                               QStringLiteral("400,00 TL"), 11, 9, 16, QFont::DemiBold));
        pieces.push_back(text(QStringLiteral("Anamur Muz 1kg"), 12, 10, 18, QFont::Bold));
        pieces.push_back(right(text(QStringLiteral("  1x 20,00 TL"), 11, 9, 16, QFont::Normal), QStringLiteral("20,00 TL"),
                               11, 9, 16, QFont::DemiBold));
    }
    pieces.push_back(rule());
    if (v.orderShowTotalAmount) {
        pieces.push_back(right(text(QStringLiteral("TOPLAM:"), 13, 10, 20, QFont::Bold), QStringLiteral("₺420,00"), 17, 13,
                               26, QFont::Black));
    }
    return pieces;
}

}  // namespace

// The painted sheet inside the scroll area. It works out its own height from the rows, and the
// scroll area scrolls when that exceeds the card.
class LabelOrderPreview::Content final : public QWidget {
public:
    explicit Content(QWidget* parent) : QWidget(parent) {}
    // The width is given and the height follows: two margins plus each row's height and 3 pixels
    // after it. Rows of 15, 7 and 20 with a margin of 12 give 24 + 42 + 9 = 75. paintEvent steps
    // through the rows with the same heights and spacing, so a change in one must be made in both.
    void setContent(const LabelTemplateValues& values, const QString& businessName, double width) {
        values_ = values;
        pieces_ = orderPieces(values, businessName);
        const double k = previewScale(values.widthMm, values.heightMm, values.orderFontSize);
        margin_ = 12 * k;
        double height = 2 * margin_;
        for (const Piece& piece : pieces_) height += rowHeight(piece, width - 2 * margin_) + 3;
        // Rounded up so that a fraction of a pixel is not cut from the bottom. The scroll area
        // does not resize this widget, so the size set here is the one it scrolls.
        setFixedSize(int(width), int(std::ceil(height)));
        update();
    }
    const std::vector<Piece>& pieces() const { return pieces_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double available = width() - 2 * margin_;
        double y = margin_;
        for (const Piece& piece : pieces_) {
            const double height = rowHeight(piece, available);
            drawRow(painter, piece, QRectF(margin_, y, available, height));
            y += height + 3;
        }
    }

private:
    // True when both parts and the 6 pixels between them are wider than the row: 120 + 80 + 6 =
    // 206 does not fit into 200. rowHeight and drawRow must ask with the same width, or a row
    // would be measured as one line and painted as two.
    static bool isSplit(const Piece& piece, double available) {
        if (piece.rightText.isEmpty()) return false;
        return QFontMetricsF(piece.font).horizontalAdvance(piece.text) +
                   QFontMetricsF(piece.rightFont).horizontalAdvance(piece.rightText) + 6 >
               available;
    }
    static double rowHeight(const Piece& piece, double available) {
        if (piece.kind == Piece::Kind::rule) return piece.height;
        const double left = QFontMetricsF(piece.font).height();
        if (piece.rightText.isEmpty()) return left;
        const double rightHeight = QFontMetricsF(piece.rightFont).height();
        // Parts that do not fit side by side wrap onto a second line.
        return isSplit(piece, available) ? left + rightHeight : std::max(left, rightHeight);
    }
    static void drawRow(QPainter& painter, const Piece& piece, const QRectF& row) {
        if (piece.kind == Piece::Kind::rule) {
            painter.setPen(QPen(QColor(0x9C, 0xA3, 0xAF), 1));
            painter.drawLine(QPointF(row.left(), row.center().y()), QPointF(row.right(), row.center().y()));
            return;
        }
        const QFontMetricsF metrics(piece.font);
        painter.setFont(piece.font);
        painter.setPen(piece.color);
        const bool isSplitRow = isSplit(piece, row.width());
        const double rightWidth = piece.rightText.isEmpty()
                                      ? 0
                                      : QFontMetricsF(piece.rightFont).horizontalAdvance(piece.rightText);
        // On a shared line the left part gives way and is cut with an ellipsis, while the right
        // part is drawn in full: in a row of 200 with a right part of 80, the left gets 114. On a
        // line of its own the left part has the whole width.
        const double leftRoom = isSplitRow || piece.rightText.isEmpty() ? row.width() : row.width() - rightWidth - 6;
        painter.drawText(QRectF(row.left(), row.top(), leftRoom, metrics.height()), int(piece.align) | Qt::AlignVCenter,
                         metrics.elidedText(piece.text, Qt::ElideRight, leftRoom));
        if (piece.rightText.isEmpty()) return;
        painter.setFont(piece.rightFont);
        painter.setPen(piece.rightColor);
        // A wrapped right part starts below the left one and stays aligned to the right edge.
        const double top = isSplitRow ? row.top() + metrics.height() : row.top();
        painter.drawText(QRectF(row.left(), top, row.width(), row.bottom() - top), Qt::AlignRight | Qt::AlignVCenter,
                         piece.rightText);
    }

    LabelTemplateValues values_;
    std::vector<Piece> pieces_;
    double margin_ = 12;
};

LabelOrderPreview::LabelOrderPreview(QWidget* parent) : QFrame(parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the scroll area and the sheet inside it are transparent, so the white background of the
    // card shows through.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } "
                                          "QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new Content(scroll_);
    scroll_->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    // These margins take 3 pixels across and 4 down. setContent subtracts the same 3 and 4 from
    // the card, so they have to change together.
    layout->setContentsMargins(1, 1, 2, 3);
    layout->addWidget(scroll_);
    // The style rule below selects by this name, which keeps the border and background off the
    // child widgets.
    setObjectName(QStringLiteral("orderLabelCard"));
    setStyleSheet(QStringLiteral("#orderLabelCard { background: white; border: 1px solid #1F2937; border-radius: 8px; }"));
    setContent({}, QString());
}

// Lays the sheet out at full width first, because only then is its height known. If it is too
// tall, it is laid out again with room for the scroll bar: a card 200 wide gives 197, and 182
// beside a bar of 15. The narrower rows may wrap and make the sheet taller still, which scrolling
// takes care of.
void LabelOrderPreview::setContent(const LabelTemplateValues& values, const QString& businessName) {
    const QSize card = previewCardSize(LabelPreviewKind::order, values.widthMm, values.heightMm).toSize();
    setFixedSize(card);
    const int room = card.width() - 3;
    content_->setContent(values, businessName, room);
    // Taller than the card: it scrolls, and the bar takes its width from the lines.
    if (content_->height() > card.height() - 4) {
        content_->setContent(values, businessName, room - scroll_->verticalScrollBar()->sizeHint().width());
    }
}

// Follows the same convention as the product label: font pixel size for a text, height for a rule.
// Nothing is scaled afterwards, so these are the sizes on screen.
std::vector<LabelPreviewLine> LabelOrderPreview::lines() const {
    std::vector<LabelPreviewLine> lines;
    for (const Piece& piece : content_->pieces()) {
        lines.push_back({describe(piece), piece.kind == Piece::Kind::text ? double(piece.font.pixelSize()) : piece.height});
    }
    return lines;
}

// ---- controls ----

LabelFontSizeSelector::LabelFontSizeSelector(QWidget* parent) : QFrame(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("fontSizeSelector"));
    setStyleSheet(QStringLiteral("#fontSizeSelector { border: 1px solid %1; border-radius: 10px; }")
                      .arg(posColors(this).border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* label = new QLabel(QStringLiteral("Yazı Boyutu"), this);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    row->addWidget(label);
    row->addStretch(1);
    group_->setExclusive(true);
    // The visible text is also the value: setSize and segment compare against it and sizeChosen
    // sends it, so changing a caption changes the stored choice as well.
    for (const QString& size : {QStringLiteral("Küçük"), QStringLiteral("Orta"), QStringLiteral("Büyük")}) {
        auto* segment = new QPushButton(size, this);
        segment->setCheckable(true);
        segment->setObjectName(QStringLiteral("fontSize_") + size);
        group_->addButton(segment);
        row->addWidget(segment);
    }
    setSize(QStringLiteral("Orta"));
    // buttonClicked comes from a click and not from setChecked, so sizeChosen reports the user's
    // choice and not a call to setSize.
    connect(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) { emit sizeChosen(button->text()); });
}

// Unchecking the checked button of an exclusive group has no effect in Qt; the old segment is
// released when the matching one is checked. If no segment matches the normalized text, the
// current choice stays.
void LabelFontSizeSelector::setSize(const QString& size) {
    const QString normalized = normalizeFontSize(toStd(size));
    for (QAbstractButton* button : group_->buttons()) {
        const QSignalBlocker blocker(button);
        button->setChecked(button->text() == normalized);
    }
}

// Empty when no segment is checked.
QString LabelFontSizeSelector::size() const { return group_->checkedButton() ? group_->checkedButton()->text() : QString(); }

// Expects the exact caption, without the normalizing that setSize does; returns null if there is
// no such segment.
QAbstractButton* LabelFontSizeSelector::segment(const QString& size) const {
    for (QAbstractButton* button : group_->buttons()) {
        if (button->text() == size) return button;
    }
    return nullptr;
}

LabelToggleTile::LabelToggleTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title, this)), switch_(new QCheckBox(this)) {
    setObjectName(QStringLiteral("toggleTile"));
    setStyleSheet(QStringLiteral("#toggleTile { border: 1px solid %1; border-radius: 10px; }")
                      .arg(posColors(this).border.name()));
    QFont bold = title_->font();
    bold.setWeight(QFont::Bold);
    title_->setFont(bold);
    auto* subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setWordWrap(true);
    QFont small = subtitleLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    subtitleLabel->setFont(small);
    subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitleLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addLayout(texts, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // The check box has no text of its own, so a screen reader needs the title from here.
    switch_->setAccessibleName(title);
    // The check box's signal is passed straight on as the tile's own, and it would also fire for a
    // change made in code; setValue blocks it for that reason.
    connect(switch_, &QCheckBox::toggled, this, &LabelToggleTile::toggled);
}

// Sets the switch without emitting toggled, so loading stored values into the tiles is not taken
// for an edit by the user.
void LabelToggleTile::setValue(bool isOn) {
    const QSignalBlocker blocker(switch_);
    switch_->setChecked(isOn);
}

bool LabelToggleTile::value() const { return switch_->isChecked(); }
QString LabelToggleTile::title() const { return title_->text(); }

}  // namespace korvala

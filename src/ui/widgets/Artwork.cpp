#include "ui/widgets/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

using namespace Qt::StringLiterals;

namespace velmaru::artwork {
namespace {

// One small palette for all pictures, so they look like one family.
const QColor OnAirRed(0xd9, 0x2b, 0x2b);
const QColor IdleGrey(0x86, 0x8c, 0x94);
const QColor Navy(0x1c, 0x2a, 0x48);
const QColor Glyph(Qt::white);

constexpr int PageIconSize = 32;
constexpr std::array<int, 5> TrayIconSizes{16, 22, 32, 48, 64};

QPixmap transparentPixmap(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The program's mark: a transmitter dot with waves on each side. `unit` is the dot radius.
void drawBroadcastMark(QPainter& p, QPointF centre, double unit, const QColor& colour, int waves = 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, unit, unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, unit * 0.8, Qt::SolidLine, Qt::RoundCap));
    for (int wave = 1; wave <= waves; ++wave) {
        const double radius = unit * (0.8 + 1.6 * wave);
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        constexpr int Span = 80 * 16;
        p.drawArc(circle, -Span / 2, Span);
        p.drawArc(circle, 180 * 16 - Span / 2, Span);
    }
}

QPixmap trayPixmap(int size, const QColor& base) {
    QPixmap pixmap = transparentPixmap(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    const double radius = size / 2.0 - 0.5;
    QRadialGradient shade(centre.x() - radius / 3, centre.y() - radius / 3, radius * 1.6);
    shade.setColorAt(0, base.lighter(135));
    shade.setColorAt(1, base.darker(125));
    p.setPen(QPen(base.darker(160), 1.0));
    p.setBrush(shade);
    p.drawEllipse(centre, radius - 0.5, radius - 0.5);
    // Two waves blur together at small sizes; one bolder wave stays legible there.
    const bool small = size < 24;
    drawBroadcastMark(p, centre, small ? size / 9.0 : size / 12.0, Glyph, small ? 1 : 2);
    return pixmap;
}

QIcon trayIcon(const QColor& base) {
    QIcon icon;
    for (const int size : TrayIconSizes) {
        icon.addPixmap(trayPixmap(size, base));
    }
    return icon;
}

// Every page icon shares this tile; only the hue and the glyph tell them apart.
void drawTile(QPainter& p, int index) {
    const QColor base = QColor::fromHsl((index - 1) * 40 % 360, 110, 105);
    QLinearGradient shade(0, 0, 0, PageIconSize);
    shade.setColorAt(0, base.lighter(125));
    shade.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(150), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1.5, 1.5, PageIconSize - 3, PageIconSize - 3), 6, 6);
}

QPen glyphPen(double width = 2.0) {
    return QPen(Glyph, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawGear(QPainter& p) {
    const QPointF centre(16, 16);
    constexpr int Teeth = 8;
    QPainterPath gear;
    gear.addEllipse(centre, 8.0, 8.0);
    for (int i = 0; i < Teeth; ++i) {
        QPainterPath tooth;
        tooth.addRect(QRectF(-2.3, -11.5, 4.6, 5.0));
        QTransform place;
        place.translate(centre.x(), centre.y());
        place.rotate(360.0 * i / Teeth);
        gear = gear.united(place.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, 3.5, 3.5);
    p.fillPath(gear.subtracted(hole), Glyph);
}

void drawFaders(QPainter& p) {
    const std::array<QPointF, 3> knobs{QPointF(10, 19), QPointF(16, 12), QPointF(22, 16)};
    for (const QPointF& knob : knobs) {
        p.setPen(glyphPen(1.5));
        p.drawLine(QPointF(knob.x(), 7), QPointF(knob.x(), 25));
        p.setPen(Qt::NoPen);
        p.setBrush(Glyph);
        p.drawRoundedRect(QRectF(knob.x() - 3.5, knob.y() - 2.5, 7, 5), 1.5, 1.5);
    }
}

void drawTransmitter(QPainter& p) {
    drawBroadcastMark(p, QPointF(16, 12), 2.4, Glyph);
    p.setPen(glyphPen());
    p.drawLine(QPointF(16, 14), QPointF(16, 25));
    p.drawLine(QPointF(11, 25), QPointF(21, 25));
}

void drawPlayButton(QPainter& p) {
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 10.0, 10.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawPolygon(QPolygonF{QPointF(13.5, 10.5), QPointF(13.5, 21.5), QPointF(22, 16)});
}

void drawMicrophone(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawRoundedRect(QRectF(12, 5, 8, 13), 4, 4);
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9, 7, 14, 14), 180 * 16, 180 * 16);
    p.drawLine(QPointF(16, 21), QPointF(16, 25));
    p.drawLine(QPointF(11.5, 25.5), QPointF(20.5, 25.5));
}

void drawPads(QPainter& p) {
    constexpr double Pad = 6;
    constexpr double Gap = 2;
    constexpr double Origin = 16 - (3 * Pad + 2 * Gap) / 2;
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool lit = (row == 0 && column == 2) || (row == 1 && column == 0);
            QColor fill = Glyph;
            fill.setAlphaF(lit ? 1.0F : 0.45F);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(Origin + column * (Pad + Gap), Origin + row * (Pad + Gap), Pad, Pad),
                              1.2, 1.2);
        }
    }
}

void drawScope(QPainter& p) {
    const QRectF screen(5, 7, 22, 18);
    p.setPen(glyphPen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(screen, 2.5, 2.5);
    QColor grid = Glyph;
    grid.setAlphaF(0.4F);
    p.setPen(QPen(grid, 1.0));
    p.drawLine(QPointF(screen.left() + 2, screen.center().y()),
               QPointF(screen.right() - 2, screen.center().y()));
    p.drawLine(QPointF(screen.center().x(), screen.top() + 2),
               QPointF(screen.center().x(), screen.bottom() - 2));
    QPainterPath wave(QPointF(8, 16));
    wave.cubicTo(QPointF(10.5, 8), QPointF(13.5, 8), QPointF(16, 16));
    wave.cubicTo(QPointF(18.5, 24), QPointF(21.5, 24), QPointF(24, 16));
    p.setPen(glyphPen(1.8));
    p.drawPath(wave);
}

void drawListener(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawEllipse(QPointF(16, 12), 4.5, 4.5);
    p.drawChord(QRectF(7, 19, 18, 14), 0, 180 * 16);
    p.setPen(glyphPen(1.8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9, 5, 14, 14), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Glyph);
    p.drawRoundedRect(QRectF(7.5, 10, 3.5, 6), 1.2, 1.2);
    p.drawRoundedRect(QRectF(21, 10, 3.5, 6), 1.2, 1.2);
}

void drawWrench(QPainter& p) {
    // Drawn with the head at the origin and the handle along +x, then turned to lie diagonally.
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 6.0, 6.0);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(0, -2.5, 17, 5), 2.5, 2.5);
    QPainterPath jaw;
    jaw.addRect(QRectF(-7, -2.2, 5.5, 4.4));
    QTransform place;
    place.translate(21, 11);
    place.rotate(135);
    p.fillPath(place.map(head.united(handle).subtracted(jaw)), Glyph);
}

struct BadgeColour {
    QStringView name;
    QColor colour;
};

// Each project's badge keeps its colour, so the same project looks the same wherever it is shown.
QColor badgeColour(const QString& name) {
    const std::array<BadgeColour, 5> colours{{
        {u"LAME", QColor(0x8e, 0x24, 0x24)},
        {u"Vorbis", QColor(0x2b, 0x5a, 0x8c)},
        {u"Opus", QColor(0x1f, 0x7a, 0x78)},
        {u"fdk-aac", QColor(0x5a, 0x3e, 0x8e)},
        {u"FFmpeg", QColor(0x2e, 0x7d, 0x32)},
    }};
    for (const BadgeColour& entry : colours) {
        if (entry.name == name) {
            return entry.colour;
        }
    }
    return Navy;
}

using GlyphPainter = void (*)(QPainter&);
constexpr std::array<GlyphPainter, 9> PageGlyphs{drawGear,       drawFaders,     drawTransmitter,
                                                 drawPlayButton, drawMicrophone, drawPads,
                                                 drawScope,      drawListener,   drawWrench};

} // namespace

QIcon trayIdle() {
    return trayIcon(IdleGrey);
}

QIcon trayOnAir() {
    return trayIcon(OnAirRed);
}

QIcon pageIcon(int index) {
    if (index < 1 || index > static_cast<int>(PageGlyphs.size())) {
        return {};
    }
    QPixmap pixmap = transparentPixmap(PageIconSize, PageIconSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawTile(p, index);
    PageGlyphs[static_cast<std::size_t>(index - 1)](p);
    p.end();
    return QIcon(pixmap);
}

QPixmap onAirPicture(bool onAir) {
    constexpr int Width = 96;
    constexpr int Height = 32;
    QPixmap pixmap = transparentPixmap(Width, Height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x26, 0x2a));
    p.drawRoundedRect(QRectF(0, 0, Width, Height), 6, 6);

    const QRectF lamp(3, 3, Width - 6, Height - 6);
    const QColor lampColour = onAir ? OnAirRed : QColor(0x4a, 0x4c, 0x52);
    QLinearGradient shade(0, lamp.top(), 0, lamp.bottom());
    shade.setColorAt(0, lampColour.lighter(onAir ? 140 : 115));
    shade.setColorAt(1, lampColour.darker(onAir ? 110 : 120));
    p.setBrush(shade);
    p.drawRoundedRect(lamp, 4, 4);

    // A soft gloss on the upper half makes it read as a lit glass panel.
    QColor gloss(Qt::white);
    gloss.setAlphaF(onAir ? 0.22F : 0.08F);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(lamp.left() + 2, lamp.top() + 1, lamp.width() - 4, lamp.height() / 2 - 1), 3, 3);

    QFont font = p.font();
    font.setPixelSize(15);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    p.setFont(font);
    p.setPen(onAir ? QColor(Qt::white) : QColor(0x90, 0x92, 0x98));
    p.drawText(lamp, Qt::AlignCenter, onAir ? u"ON AIR"_s : u"OFF AIR"_s);
    return pixmap;
}

QPixmap splashPicture() {
    constexpr int Width = 400;
    constexpr int Height = 120;
    QPixmap pixmap(Width, Height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, Width, Height);
    background.setColorAt(0, Navy);
    background.setColorAt(1, QColor(0x3a, 0x2c, 0x5c));
    p.fillRect(QRect(0, 0, Width, Height), background);

    const QPointF markCentre(62, 60);
    QRadialGradient glow(markCentre, 44);
    QColor glowColour = OnAirRed;
    glowColour.setAlphaF(0.45F);
    glow.setColorAt(0, glowColour);
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(markCentre, 44.0, 44.0);
    constexpr int BadgeSize = 64;
    p.drawPixmap((markCentre - QPointF(BadgeSize / 2.0, BadgeSize / 2.0)).toPoint(),
                 trayPixmap(BadgeSize, OnAirRed));

    QFont title = p.font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Glyph);
    p.drawText(QRectF(124, 14, Width - 134, 52), Qt::AlignLeft | Qt::AlignVCenter, u"ベルマル"_s);

    p.setPen(QPen(OnAirRed, 2.0));
    p.drawLine(QPointF(126, 70), QPointF(Width - 24, 70));

    QFont subtitle = p.font();
    subtitle.setPixelSize(18);
    subtitle.setBold(false);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(subtitle);
    p.setPen(QColor(0xc8, 0xd2, 0xe6));
    p.drawText(QRectF(126, 74, Width - 136, 24), Qt::AlignLeft | Qt::AlignVCenter, u"VelMaru"_s);

    QFont tagline = p.font();
    tagline.setPixelSize(11);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(tagline);
    p.setPen(QColor(0x9a, 0xa6, 0xc0));
    p.drawText(QRectF(126, 96, Width - 136, 16), Qt::AlignLeft | Qt::AlignVCenter,
               u"Internet radio broadcaster"_s);
    return pixmap;
}

QPixmap encoderBadge(const QString& name) {
    constexpr int Width = 88;
    constexpr int Height = 32;
    QPixmap pixmap = transparentPixmap(Width, Height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor base = badgeColour(name);
    const QRectF badge(0.5, 0.5, Width - 1, Height - 1);
    QLinearGradient shade(0, 0, 0, Height);
    shade.setColorAt(0, base.lighter(130));
    shade.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(150), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(badge, 8, 8);

    QFont font = p.font();
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Glyph);
    p.drawText(badge, Qt::AlignCenter, name);
    return pixmap;
}

QIcon standardIconAtSize(const QAbstractButton& button, QStyle::StandardPixmap which) {
    return QIcon(button.style()->standardIcon(which, nullptr, &button).pixmap(button.iconSize()));
}

} // namespace velmaru::artwork

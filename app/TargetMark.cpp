/*
 * Picks one character from a target's name and paints it on a small badge, which SetMark shows,
 * repaints or hides.
 */
#include "app/TargetMark.h"

#include <QFont>
#include <QPainter>

namespace {

// Big enough to read a CJK character at the basket's 54 px, small enough to leave the picture seen.
constexpr int kMarkSize = 20;

}  // namespace

QChar TargetMarkOf(const QString& name)
{
    // A QChar holds one UTF-16 unit, so characters needing a surrogate pair are skipped: "- 2nd"
    // gives '2'.
    for (const QChar c : name)
        if (c.isLetterOrNumber() && !c.isSurrogate())
            return c.toUpper();
    return {};
}

TargetMark::TargetMark(QWidget* parent, const QRect& picture) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // QRect::right() is the last pixel inside, hence the + 1: a 54-pixel picture at 0 puts the
    // mark at 34 to 53.
    setGeometry(picture.right() + 1 - kMarkSize, picture.bottom() + 1 - kMarkSize, kMarkSize, kMarkSize);
    hide();
}

void TargetMark::SetMark(QChar mark)
{
    mark_ = mark;
    setVisible(!mark.isNull());
    update();
}

void TargetMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Base), 1.5));
    painter.setBrush(palette().color(QPalette::Highlight));
    // The inset keeps the 1.5-pixel outline, which reaches 0.75 outwards, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(kMarkSize - 6);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect(), Qt::AlignCenter, QString(mark_));
}

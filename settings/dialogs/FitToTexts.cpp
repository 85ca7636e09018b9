#include "settings/dialogs/FitToTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// A widget closer than this to its box's right edge keeps to that edge.
constexpr int kAnchorDistance = 24;

std::vector<QWidget*> PlacedChildren(QWidget* box)
{
    std::vector<QWidget*> children;
    if (box->layout())
        return children;  // a layout places and sizes them itself
    for (QObject* object : box->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow())
            children.push_back(child);
    return children;
}

bool ShowsText(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty();
    return qobject_cast<const QLabel*>(widget) != nullptr;
}

// What the widget's text needs. A push button's size hint is at least a style's usual button
// width, more than a short caption needs; its text and the style's margins are what count.
QSize Needed(const QWidget* widget)
{
    const auto* button = qobject_cast<const QPushButton*>(widget);
    if (!button)
        return widget->sizeHint();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const int margin = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    return {text.width() + margin, button->height()};  // a line of text fits any button's height
}

bool SameRow(const QRect& a, const QRect& b) { return a.top() < b.bottom() && b.top() < a.bottom(); }
bool SameColumn(const QRect& a, const QRect& b) { return a.left() < b.right() && b.left() < a.right(); }

// Moves and stretches the children of a box whose width grew from oldWidth: those that stood
// against its right edge keep their distance to it, boxes by growing, others by moving.
void KeepRightEdge(QWidget* box, int oldWidth);

void Stretch(QWidget* widget, int width)
{
    const int old = widget->width();
    if (width <= old)
        return;
    widget->resize(width, widget->height());
    KeepRightEdge(widget, old);
}

void KeepRightEdge(QWidget* box, int oldWidth)
{
    for (QWidget* child : PlacedChildren(box)) {
        const int margin = oldWidth - (child->x() + child->width());
        if (margin < 0 || margin > kAnchorDistance)
            continue;
        const int shift = box->width() - margin - (child->x() + child->width());
        if (shift <= 0)
            continue;
        if (!PlacedChildren(child).empty() || qobject_cast<QGroupBox*>(child))
            Stretch(child, child->width() + shift);
        else
            child->move(child->x() + shift, child->y());
    }
}

void Fit(QWidget* box)
{
    std::vector<QWidget*> children = PlacedChildren(box);
    std::vector<QRect> before;
    for (QWidget* child : children) {
        before.push_back(child->geometry());
        if (!PlacedChildren(child).empty())
            Fit(child);
        if (ShowsText(child)) {
            const QSize hint = Needed(child);
            child->resize(std::max(child->width(), hint.width()), std::max(child->height(), hint.height()));
        } else if (qobject_cast<QGroupBox*>(child) && child->layout()) {
            const QSize hint = child->minimumSizeHint();
            child->resize(std::max(child->width(), hint.width()), std::max(child->height(), hint.height()));
        }
    }
    // Left to right, each widget pushes the ones to its right on its row by what it grew; then
    // top to bottom, the ones below it in its column.
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before[a].x() < before[b].x(); });
    for (std::size_t i : order)
        for (std::size_t j : order) {
            const QRect& a = before[i];
            const QRect& b = before[j];
            if (j == i || !SameRow(a, b) || b.left() < a.left() + a.width() / 2)
                continue;
            const int gap = b.left() - (a.left() + a.width());
            const int push = children[i]->x() + children[i]->width() + gap - children[j]->x();
            if (push > 0)
                children[j]->move(children[j]->x() + push, children[j]->y());
        }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before[a].y() < before[b].y(); });
    for (std::size_t i : order)
        for (std::size_t j : order) {
            const QRect& a = before[i];
            const QRect& b = before[j];
            if (j == i || !SameColumn(a, b) || b.top() < a.top() + a.height() / 2)
                continue;
            const int gap = b.top() - (a.top() + a.height());
            const int push = children[i]->y() + children[i]->height() + gap - children[j]->y();
            if (push > 0)
                children[j]->move(children[j]->x(), children[j]->y() + push);
        }
    // The box holds its children with the margins it had.
    int oldRight = 0, newRight = 0, oldBottom = 0, newBottom = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        oldRight = std::max(oldRight, before[i].x() + before[i].width());
        oldBottom = std::max(oldBottom, before[i].y() + before[i].height());
        newRight = std::max(newRight, children[i]->x() + children[i]->width());
        newBottom = std::max(newBottom, children[i]->y() + children[i]->height());
    }
    const int oldWidth = box->width();
    const int width = std::max(oldWidth, oldWidth + newRight - oldRight);
    const int height = std::max(box->height(), box->height() + newBottom - oldBottom);
    box->resize(width, height);
    if (width > oldWidth)
        KeepRightEdge(box, oldWidth);
}

}  // namespace

void FitToTexts(QWidget* form)
{
    form->ensurePolished();
    Fit(form);
}

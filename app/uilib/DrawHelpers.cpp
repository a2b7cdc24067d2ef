/*
 * Skin drawing and placing helpers that share no state. They fill rectangles, draw one-pixel lines
 * and vertical gradients in COLORREF colours, centre a row of buttons along a parent's foot, keep
 * a qint64 with each combo box item, and build rounded-corner regions for window masks. Each
 * returns early on a null painter, widget or combo box. CenterButtonsAtBottom is LayoutButtonRow
 * with a fixed margin, and RoundWindowCorners masks a window with RoundedRegion.
 */
#include "DrawHelpers.h"

#include <QComboBox>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <cmath>

void DrawFillRect(QPainter* painter, const QRect& rect, COLORREF color) {
    if (painter && !rect.isEmpty())
        painter->fillRect(rect, ColorRefToQColor(color));
}

void DrawLine(QPainter* painter, const QPoint& from, const QPoint& to, COLORREF color) {
    if (!painter)
        return;
    // Saving and restoring keeps the pen and render hint from leaking into the caller's painter;
    // with antialiasing off, the line covers whole pixels only.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ColorRefToQColor(color), 1));
    painter->drawLine(from, to);
    painter->restore();
}

void DrawGradientRect(QPainter* painter, const QRect& rect, COLORREF top, COLORREF bottom) {
    if (!painter || rect.isEmpty())
        return;
    // The gradient runs along y only, from the rectangle's top edge to its bottom edge; for rect
    // (0, 10, 50, 20) it spans y 10 to 30.
    QLinearGradient gradient(0, rect.top(), 0, rect.top() + rect.height());
    gradient.setColorAt(0, ColorRefToQColor(top));
    gradient.setColorAt(1, ColorRefToQColor(bottom));
    painter->fillRect(rect, gradient);
}

void LayoutButtonRow(QWidget* const* buttons, int count, QWidget* parent, int bottomMargin) {
    if (!buttons || !parent || count <= 0)
        return;
    const int gap = count == 3 ? 15 : count == 2 ? 30 : 5;
    int total = 0;
    for (int i = 0; i < count; ++i)
        if (buttons[i])
            total += buttons[i]->width() + gap;
    const QRect client = parent->rect();
    // Total counts one gap too many, so adding a gap back leaves the free width; e.g. two 80-pixel
    // buttons with gap 30 give total 220, and a 400-wide parent gives offset (400 + 30 - 220) / 2
    // = 105, leaving 105 pixels on each side.
    const int offset = (client.width() + gap - total) / 2;
    // A row as wide as the parent gives 0 here and is not moved either.
    if (offset <= 0)
        return;
    int x = client.left() + offset;
    for (int i = 0; i < count; ++i) {
        QWidget* b = buttons[i];
        if (!b)
            continue;
        b->move(x, client.top() + client.height() - bottomMargin - b->height());
        x += b->width() + gap;
    }
}

void CenterButtonsAtBottom(QWidget* parent, std::initializer_list<QWidget*> buttons) {
    LayoutButtonRow(buttons.begin(), static_cast<int>(buttons.size()), parent, 12);
}

void MoveWindowTo(int x, int y, QWidget* window) {
    if (window)
        window->move(x, y);
}

int ComboInsertItemWithData(QComboBox* combo, int index, const QString& text, qint64 data) {
    if (!combo)
        return -1;
    // Clamping to append makes the returned index the item's real position.
    if (index < 0 || index > combo->count())
        index = combo->count();
    combo->insertItem(index, text, QVariant::fromValue(data));
    return index;
}

int ComboAddItemWithData(QComboBox* combo, const QString& text, qint64 data) {
    return ComboInsertItemWithData(combo, -1, text, data);
}

int ComboSelectByItemData(QComboBox* combo, qint64 data, bool select) {
    if (!combo)
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant v = combo->itemData(i);
        // Items without data are skipped, and with duplicate data the lowest index wins.
        if (v.isValid() && v.toLongLong() == data) {
            if (select)
                combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

QRegion RoundedRegion(const QRect& rect, int ellipseWidth, int ellipseHeight, int corners) {
    const double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
    if (rect.isEmpty() || rx <= 0 || ry <= 0)
        return QRegion(rect);
    QRegion region;
    // Only the rows within the ellipse's half-height are rounded, and never more rows than the
    // rectangle has.
    const int rows = std::min(static_cast<int>(std::ceil(ry)), rect.height());
    // Each corner row keeps the pixels whose centres lie inside the corner's ellipse.
    auto inset = [&](int row) {
        // Worked for a 6 x 6 ellipse (rx = ry = 3): row 0 gives an inset of 1, while rows 1 and 2
        // give 0, so only the outermost row loses a pixel at each end.
        const double dy = (ry - (row + 0.5)) / ry;
        const double dx = std::sqrt(std::max(0.0, 1.0 - dy * dy));
        return std::max(0, static_cast<int>(std::ceil(rx - dx * rx - 0.5)));
    };
    int top = rect.top(), bottom = rect.bottom();
    for (int row = 0; row < rows; ++row) {
        // Capping the inset at half the width keeps each row's width from going negative.
        const int in = std::min(inset(row), rect.width() / 2);
        if (corners & kRoundTop) {
            region += QRect(rect.left() + in, rect.top() + row, rect.width() - 2 * in, 1);
            // top and bottom end up just past the last rounded row, bounding the plain middle
            // band.
            top = rect.top() + row + 1;
        }
        if (corners & kRoundBottom) {
            region += QRect(rect.left() + in, rect.bottom() - row, rect.width() - 2 * in, 1);
            bottom = rect.bottom() - row - 1;
        }
    }
    // When the rounded rows meet or overlap in a short rectangle, no middle band is left to add.
    if (bottom >= top)
        region += QRect(rect.left(), top, rect.width(), bottom - top + 1);
    return region;
}

void RoundWindowCorners(QWidget* window) {
    if (window)
        window->setMask(RoundedRegion(window->rect(), 6, 6));
}

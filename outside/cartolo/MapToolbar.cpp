/*
 * Builds the map's small toolbar: two zoom buttons and a combo box filled from the given types,
 * with `current` preselected. A click on a zoom button is forwarded as ZoomIn or ZoomOut, and a
 * user's choice in the combo is sent as TypeChosen with the type's value. The chooser starts
 * hidden; ShowChooser switches it and resizes the bar to fit. paintEvent draws a translucent
 * rounded panel behind the children.
 */
#include "MapToolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

CMapToolbar::CMapToolbar(const std::vector<std::pair<int, QString>>& types, int current,
                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto makeButton = [this](const QString& text, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        button->setFixedSize(28, 28);
        QFont font = button->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        button->setFont(font);
        // Clicking a button leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_zoomIn = makeButton(QStringLiteral("+"), QStringLiteral("Zoom in"));
    // U+2212 is the true minus sign, closer in width to the plus than a hyphen.
    m_zoomOut = makeButton(QString(QChar(0x2212)), QStringLiteral("Zoom out"));
    m_chooser = new QComboBox(this);
    m_chooser->setToolTip(QStringLiteral("Map type"));
    m_chooser->setFocusPolicy(Qt::NoFocus);
    for (const auto& [value, caption] : types) {
        // The value is kept as item data and read back by index, so types with the same caption
        // still report their own value.
        m_chooser->addItem(caption, value);
        // If `current` is not listed, the combo keeps its first item; if it is listed twice, the
        // last match is selected.
        if (value == current)
            m_chooser->setCurrentIndex(m_chooser->count() - 1);
    }
    layout->addWidget(m_zoomIn);
    layout->addWidget(m_zoomOut);
    layout->addWidget(m_chooser);
    m_chooser->hide();
    connect(m_zoomIn, &QToolButton::clicked, this, &CMapToolbar::ZoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &CMapToolbar::ZoomOut);
    // activated fires only on a user's choice, not on setCurrentIndex, so the preselection above
    // emits nothing.
    connect(m_chooser, &QComboBox::activated, this,
            [this](int index) { emit TypeChosen(m_chooser->itemData(index).toInt()); });
    // Sized to the layout now, because the bar is moved but never placed in a layout by its
    // parent.
    adjustSize();
}

void CMapToolbar::ShowChooser(bool show) {
    m_chooser->setVisible(show);
    // Resized again so the bar grows or shrinks with the chooser.
    adjustSize();
}

bool CMapToolbar::ChooserShown() const {
    // isHidden reports the chooser's own flag, so the answer holds even while the toolbar itself
    // is hidden.
    return !m_chooser->isHidden();
}

void CMapToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x80, 0x80, 0x80, 180));
    painter.setBrush(QColor(255, 255, 255, 220));
    // Inset by half a pixel so the 1-pixel antialiased border falls on pixel centres inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

/*
 * Builds the strip's four chart windows, all laid over one rectangle right of the tree with only
 * one visible at a time, and three hidden chart buttons whose clicks reach ShowCurve through
 * OnCommand and the kChartButtons table. The tree gets this widget as its owner, through which it
 * picks charts and template items via ShowCurve and SetTemplateItem. Layout gives every chart the
 * same geometry on each resize, and paintEvent draws the shaded tree band, outline, corner marks
 * and separator.
 */
#include "DlgCurve.h"

#include <QPainter>

#include "CxTressloButton.h"
#include "DrawHelpers.h"
#include "Language.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "WndCurveTemplate.h"
#include "WndIO.h"
#include "WndSensor.h"
#include "WndSpeedCurve.h"

namespace {

constexpr int kTreeColumn = 204;   // the charts start this far from the left
constexpr int kShadedWidth = 220;  // the tree's shaded band
constexpr int kSeparatorX = 200;   // the line between tree and chart
constexpr COLORREF kShadeTop = 0xFFFFFF;
constexpr COLORREF kShadeBottom = 0xE8E8E8;
constexpr COLORREF kOutline = 0x7F7F7F;
constexpr COLORREF kCorner = 0xE6E6E6;
constexpr COLORREF kSeparatorTop = 0x808080;
constexpr COLORREF kSeparatorBottom = 0x7A7A7A;

// The command of each chart button and the chart it shows.
struct ChartButton {
    int id;
    int chart;
};
constexpr ChartButton kChartButtons[] = {
    {CDlgCurve::IDC_BTN_SENSOR, CDlgCurve::kSensor},
    {CDlgCurve::IDC_BTN_SPEED, CDlgCurve::kSpeed},
    {CDlgCurve::IDC_BTN_IO, CDlgCurve::kIO},
};

}  // namespace

CDlgCurve::CDlgCurve(QWidget* parent) : QWidget(parent) {
    m_speed = new CWndSpeedCurve(this);
    m_io = new CWndIO(this);
    m_sensor = new CWndSensor(this);
    m_template = new CWndCurveTemplate(this);
    // Listed in chart order (speed, IO, sensor, template), so chart i is named from ids[i]: the
    // speed chart becomes "chart201", the template chart "chart204".
    const int ids[] = {IDC_SPEED, IDC_IO, IDC_SENSOR, IDC_TEMPLATE};
    for (int i = 0; i < kChartCount; ++i) {
        GetCurve(i)->setObjectName(QStringLiteral("chart%1").arg(ids[i]));
        // Only the speed chart starts visible; ShowCurve(kSpeed) below repeats this and also sets
        // m_shown.
        GetCurve(i)->setVisible(i == kSpeed);
    }

    const QString theme = CSetting::Instance()->GetThemePath();
    CLanguage* language = CLanguage::Instance();
    // captions[i] belongs to kChartButtons[i], so the first text captions the sensor button, the
    // second the speed button and the literal the IO button.
    const QString captions[] = {language->GetString(10316), language->GetString(10318),
                                QStringLiteral("IO")};
    // m_buttons holds three slots, one per kChartButtons entry, so both are indexed by the same i.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int id = kChartButtons[i].id;
        auto* button = new CCxTressloButton(this, id);
        button->SetImages(theme + QLatin1String("curve_btn.jpg"),
                          theme + QLatin1String("curve_btn_sel.jpg"));
        button->SetText(captions[i]);
        button->resize(60, 24);
        button->hide();
        // The id is captured by value, so each button sends its own command.
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons[i] = button;
    }

    m_tree = new CWndTree(this);
    m_tree->SetOwner(this);
    ShowCurve(kSpeed);
}

CDlgCurve::~CDlgCurve() {
    // The tree goes before the charts it points into.
    m_tree->SetOwner(nullptr);
}

CWndCurveBase* CDlgCurve::GetCurve(int index) const {
    switch (index) {
        case kSpeed:
            return m_speed;
        case kIO:
            return m_io;
        case kSensor:
            return m_sensor;
        case kTemplate:
            return m_template;
        default:
            return nullptr;
    }
}

// A linear search over the three button ids; each index matches its slot in m_buttons.
CCxTressloButton* CDlgCurve::GetButton(int id) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (kChartButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

void CDlgCurve::ShowCurve(int index) {
    // An index outside 0 to 3 leaves m_shown and every chart's visibility as they were.
    if (index < 0 || index >= kChartCount)
        return;
    m_shown = index;
    for (int i = 0; i < kChartCount; ++i)
        GetCurve(i)->setVisible(i == index);
}

void CDlgCurve::SetTemplateItem(int id) {
    m_template->SetItem(id);
}

// Ids outside the table do nothing; 1133 maps to kIO and shows chart 1.
void CDlgCurve::OnCommand(int id) {
    for (const ChartButton& button : kChartButtons)
        if (button.id == id)
            ShowCurve(button.chart);
}

void CDlgCurve::Layout() {
    // While the charts are absent there is nothing to place.
    if (!m_speed)
        return;
    // With a 800 by 200 strip the charts span x 204 to 796 and y 2 to 198.
    const QRect chart = RectFromLTRB(kTreeColumn, 2, width() - 4, height() - 2);
    for (int i = 0; i < kChartCount; ++i)
        GetCurve(i)->setGeometry(chart);
    // The tree spans x 14 to 194, left of the separator at x 200.
    m_tree->setGeometry(14, 10, 180, height() - 20);
}

void CDlgCurve::resizeEvent(QResizeEvent*) {
    Layout();
}

void CDlgCurve::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int right = width();
    const int bottom = height();
    DrawFillRect(&painter, rect(), RGB(255, 255, 255));
    // The 220-pixel band runs past the separator at 200 and under the chart start at 204.
    DrawGradientRect(&painter, QRect(0, 0, kShadedWidth, bottom), kShadeTop, kShadeBottom);
    DrawRoundRect(painter, 0, 0, right, bottom, 8, 8, ColorRefToQColor(kOutline));
    DrawCornerMarks(painter, 0, 0, right, bottom, ColorRefToQColor(kCorner), true, true, true,
                    true);
    // A one-pixel-wide gradient draws the separator as a vertical line.
    DrawGradientRect(&painter, QRect(kSeparatorX, 0, 1, bottom), kSeparatorTop, kSeparatorBottom);
}

#pragma once

// CDlgCurve: the strip along the bottom of the video panel that shows one chart of the
// playing recording at a time (speed, input/output lines, G-sensor or a status item), with
// the curve-kind tree at its left from which the operator picks the chart. The owner feeds
// the charts through the accessors.

#include <QWidget>
#include <array>

#include "WndTree.h"

class CCxTressloButton;
class CWndCurveBase;
class CWndCurveTemplate;
class CWndIO;
class CWndSensor;
class CWndSpeedCurve;

class CDlgCurve : public QWidget, public CWndTreeOwner {
    Q_OBJECT
public:
    enum { IDD = 161 };
    // The chart buttons stay hidden; their commands still pick a chart.
    enum { IDC_BTN_SPEED = 1132, IDC_BTN_IO = 1133, IDC_BTN_SENSOR = 1135 };
    enum { IDC_SPEED = 201, IDC_IO = 202, IDC_SENSOR = 203, IDC_TEMPLATE = 204 };
    enum Chart { kSpeed = 0, kIO = 1, kSensor = 2, kTemplate = 3, kChartCount = 4 };

    explicit CDlgCurve(QWidget* parent = nullptr);
    ~CDlgCurve() override;

    // Shows chart `index` and hides the other three; any other index changes nothing.
    void ShowCurve(int index) override;
    // The status item the template chart draws.
    void SetTemplateItem(int id) override;
    // The chart shown now.
    int GetShownCurve() const { return m_shown; }

    // A command of the chart buttons: 1132 speed, 1133 input/output, 1135 G-sensor.
    void OnCommand(int id);

    CWndSpeedCurve* GetSpeedCurve() const { return m_speed; }
    CWndIO* GetIOCurve() const { return m_io; }
    CWndSensor* GetSensorCurve() const { return m_sensor; }
    CWndCurveTemplate* GetTemplateCurve() const { return m_template; }
    CWndTree* GetTree() const { return m_tree; }
    // Chart `index` (0 to 3), null for any other.
    CWndCurveBase* GetCurve(int index) const;
    // One of the chart buttons by its control id, null for any other.
    CCxTressloButton* GetButton(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();

    std::array<CCxTressloButton*, 3> m_buttons{};
    CWndSpeedCurve* m_speed = nullptr;
    CWndIO* m_io = nullptr;
    CWndSensor* m_sensor = nullptr;
    CWndTree* m_tree = nullptr;
    CWndCurveTemplate* m_template = nullptr;
    int m_shown = kSpeed;
};

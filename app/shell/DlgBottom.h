#pragma once

#include <QWidget>

// CDlgBottom: a plain gradient strip along the foot of the main dialog and of the video panel.
class CDlgBottom : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 148 };
    explicit CDlgBottom(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

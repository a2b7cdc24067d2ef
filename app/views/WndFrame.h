#pragma once

// A plain framed host window with one child (id 401) that another part fills, as the video
// panel does with a window of its own.

#include <QWidget>

class CWndFrame : public QWidget {
    Q_OBJECT
public:
    enum { kClientId = 401 };

    explicit CWndFrame(QWidget* parent = nullptr);
    ~CWndFrame() override;

    // The child window, placed inside the frame.
    QWidget* GetClientWnd() const { return m_client; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_client;
};

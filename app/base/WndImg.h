#pragma once

// A small window showing one picture file stretched over it, cropped by the [WNDOFFEST]
// margins, with an optional caption centred over it in white. Clicks, double clicks and right
// clicks are posted to receivers of the owner's choosing, each as (value, 0). The file is
// decoded once, when it is set; a window without a picture, or whose picture does not load,
// is black.

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class CWndImg : public QWidget {
    Q_OBJECT
public:
    explicit CWndImg(QWidget* parent = nullptr);
    ~CWndImg() override;

    // False (and the previous picture kept) when the file does not exist; otherwise the
    // picture shows it.
    bool SetImageFile(const QString& path);
    void Clear();
    bool HasImage() const { return !m_path.isEmpty(); }
    QString GetImageFile() const { return m_path; }
    void SetCaption(const QString& caption);
    QString GetCaption() const { return m_caption; }

    // The value every notification carries as wParam.
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }
    // Receiver ids (PrivateMessages.h) and messages; receiver 0 posts nothing.
    void SetClickTarget(uintptr_t receiver, int message);
    void SetDoubleClickTarget(uintptr_t receiver, int message);
    void SetRightClickTarget(uintptr_t receiver, int message);

    // The part of a picture of `size` that shows when the margins (left, right, top, bottom)
    // are cut off; each margin is kept within the picture, leaving at least one pixel.
    static QRect CropRect(const QSize& size, const int margins[4]);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Target {
        uintptr_t receiver = 0;
        int message = 0;
    };
    void Notify(const Target& target) const;

    QString m_path;
    QImage m_picture;
    QString m_caption;
    QFont m_font;
    int m_value = 0;
    Target m_doubleClick;
    Target m_click;
    Target m_rightClick;
};

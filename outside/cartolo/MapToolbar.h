#pragma once

#include <QWidget>
#include <utility>
#include <vector>

class QComboBox;
class QToolButton;

// The map's toolbar: zoom in, zoom out and, when asked for, the map-type chooser.
class CMapToolbar : public QWidget {
    Q_OBJECT
public:
    // `types`: value and caption of each map type the chooser offers.
    CMapToolbar(const std::vector<std::pair<int, QString>>& types, int current, QWidget* parent);

    void ShowChooser(bool show);
    bool ChooserShown() const;
    QComboBox* Chooser() const { return m_chooser; }
    QToolButton* ZoomInButton() const { return m_zoomIn; }
    QToolButton* ZoomOutButton() const { return m_zoomOut; }

signals:
    void ZoomIn();
    void ZoomOut();
    // The operator picked a map type in the chooser.
    void TypeChosen(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_zoomIn;
    QToolButton* m_zoomOut;
    QComboBox* m_chooser;
};

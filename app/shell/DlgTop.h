#pragma once

// CDlgTop: the bar along the main window's top edge that stands in for a window caption: the
// logo, the program's title, the file and video tabs, the window buttons (minimise, maximise
// or restore, close) and the settings button with the system menu (system settings, user
// management for the administrator, status-window setup, about). Dragging the bar moves the
// main window unless it fills the screen's width. Only the top corners are rounded.
//
// The tabs post WM_SWITCH_PANEL to the main dialog. What the main window must do at once is
// signalled: openSettings after the system settings were accepted (WM_OPEN_SETTINGS) and
// statusItemsChanged when the status-window setup changed the hidden items.

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "WndChildBase.h"

class CCxTressloButton;
class CDlgStautsWndSetup;
class CImgBase;
class QMenu;

class CDlgTop : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 147,
        IDC_BTN_MIN = 1110,
        IDC_BTN_CLOSE = 1111,
        IDC_BTN_REPOSITION = 1112,
        IDC_BTN_FILE = 1113,
        IDC_BTN_VIDEO = 1114,
        IDC_BTN_CONFIG = 1187,
        ID_MENU_CONFIG = 32786,
        ID_MENU_ABOUT = 32787,
        ID_MENU_USERS = 32788,
        ID_MENU_STATUS_SETUP = 32824,
    };
    static constexpr int kTabTop = 16;
    static constexpr int kTabWidth = 131;
    static constexpr int kTabHeight = 44;
    static constexpr int kFileTabLeft = 200;
    static constexpr int kVideoTabLeft = 334;

    explicit CDlgTop(QWidget* parent = nullptr);
    ~CDlgTop() override;

    // The modal dialog a menu command runs (system settings, about): (parent) -> result.
    // Whoever builds those dialogs registers them; a command without one does nothing.
    using DialogRunner = std::function<int(QWidget* parent)>;
    static void SetDialogRunner(int command, DialogRunner runner);

    // A button or menu command.
    void OnCommand(int id);
    // Fills `menu` with the system menu's items (each action's data is its command).
    void BuildSystemMenu(QMenu* menu) const;
    // Begins dragging the main window from a press at `global`; false (nothing happens) while
    // the main window is as wide as the screen's available area, or more.
    bool BeginDrag(const QPoint& global);

    CCxTressloButton* Button(int id) const;
    // The title buttons that are shown (settings, minimise, restore, close), together with the
    // bar's edge above them, in the main window's coordinates: a drag of the main window never
    // takes them off the screen.
    QRect TitleButtonsInWindow() const;
    const QString& GetTitle() const { return m_strTitle; }
    // The normal picture of the reposition button now.
    const QString& RepositionPicture() const { return m_repositionPicture; }
    CDlgStautsWndSetup* StatusSetup() const { return m_statusSetup; }
    // The rectangle the logo is drawn into (empty without a logo) and the title's box.
    QRect LogoRect() const;
    QRect TitleBox() const;
    // Where the title's text goes in its box: centred vertically while it is lower than the
    // box, word-wrapped from the box's top otherwise.
    static QRect TitleTextRect(const QFont& font, const QString& title, const QRect& box);

signals:
    void openSettings();
    void statusItemsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnInitDialog();
    void SetRepositionImages(bool restore);
    void ShowSystemMenu();
    void ShowStatusSetup();
    QWidget* MainWindow() const;
    bool MainWindowFillsScreen() const;

    CCxTressloButton* m_btnConfig;
    CCxTressloButton* m_btnVideo;
    CCxTressloButton* m_btnFile;
    CCxTressloButton* m_btnReposition;
    CCxTressloButton* m_btnMin;
    CCxTressloButton* m_btnClose;
    QString m_strTitle;
    std::unique_ptr<CImgBase> m_logo;
    CDlgStautsWndSetup* m_statusSetup = nullptr;
    QString m_repositionPicture;
    CWindowDrag m_drag;
};

/*
 * Draws and runs the main window's title bar: the logo, the title text, the File and Video tabs,
 * and the config, minimise, reposition and close buttons. Every button click goes through
 * OnCommand by its id. The tabs post WM_SWITCH_PANEL to the main dialog, and the config button
 * opens a menu whose chosen command comes back into OnCommand. The config and about dialogs run
 * through callbacks registered with SetDialogRunner in one static map shared by all bars. A
 * left-button drag on the bar moves the main window through m_drag, and the status setup dialog is
 * made on first use and kept after that.
 */
#include "DlgTop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "CxTressloButton.h"
#include "DlgStautsWndSetup.h"
#include "DlgUserMgr.h"
#include "DrawHelpers.h"
#include "GlobalFont.h"
#include "ImgBase.h"
#include "Language.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "UserMgr.h"
#include "WindowPlacement.h"

namespace {

// resizeEvent places the four small buttons from the right edge at 19-pixel steps. With a width of
// 800, close starts at x 782, reposition at 763, minimise at 744 and config at 725.
constexpr int kButtonSize = 14;
constexpr int kButtonTop = 5;
constexpr int kLogoLeft = 17;
constexpr int kLogoTop = 10;
constexpr COLORREF kTitleColour = 0xA76F16;
constexpr int kTitleFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

std::map<int, CDlgTop::DialogRunner>& DialogRunners() {
    // A function-local static, built on first use and shared by every CDlgTop.
    static std::map<int, CDlgTop::DialogRunner> runners;
    return runners;
}

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

QString Theme(const char* name) {
    return CSetting::Instance()->GetThemePath() + QLatin1String(name);
}

}  // namespace

void CDlgTop::SetDialogRunner(int command, DialogRunner runner) {
    // Registering a command again replaces its earlier runner.
    DialogRunners()[command] = std::move(runner);
}

CDlgTop::CDlgTop(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    auto make = [this](int id) {
        auto* button = new CCxTressloButton(this, id);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        // The buttons never take focus, so keys keep going to the bar, which takes strong focus.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        return button;
    };
    m_btnConfig = make(IDC_BTN_CONFIG);
    m_btnVideo = make(IDC_BTN_VIDEO);
    m_btnFile = make(IDC_BTN_FILE);
    m_btnReposition = make(IDC_BTN_REPOSITION);
    m_btnMin = make(IDC_BTN_MIN);
    m_btnClose = make(IDC_BTN_CLOSE);
    // Called only after all six buttons exist, because OnInitDialog uses each of them.
    OnInitDialog();
}

CDlgTop::~CDlgTop() {
    delete m_statusSetup;
}

void CDlgTop::OnInitDialog() {
    const CSetting* setting = CSetting::Instance();
    m_btnFile->SetImages(Theme("top_btn_file.jpg"), Theme("top_btn_file_sel.jpg"));
    m_btnVideo->SetImages(Theme("top_btn_video.jpg"), Theme("top_btn_video_sel.jpg"));
    m_btnFile->SetText(Text(11115));
    m_btnVideo->SetText(Text(11116));
    // Both tabs share colours, text indent and font; only their text top differs (6 and 8).
    for (CCxTressloButton* tab : {m_btnFile, m_btnVideo}) {
        tab->SetTextColors(0x787878, 0);
        tab->SetTextLeft(46);
        tab->SetFontSize(14, 700);
    }
    m_btnFile->SetTextTop(6);
    m_btnVideo->SetTextTop(8);
    m_btnMin->SetImages(Theme("top_tag_btn_min.jpg"), Theme("top_tag_btn_min_over.jpg"));
    SetRepositionImages(true);
    m_btnClose->SetImages(Theme("top_tag_btn_exit.jpg"), Theme("top_tag_btn_exit_over.jpg"));
    m_btnConfig->SetImages(Theme("top_btn_config.jpg"), Theme("top_btn_config_sel.jpg"));

    m_logo = CreateImage(1);
    m_logo->LoadFile(Theme("logo/logo.png"));
    m_btnConfig->setVisible(setting->IsShowParamSetting() != 0);
    m_strTitle = setting->GetAppTitle();
    // Without a parent, window() is the bar itself, so the title is set only when the bar sits
    // inside another window.
    if (parentWidget())
        window()->setWindowTitle(m_strTitle);
    // The tabs are placed here too, so that LogoRect and TitleBox can read the File tab's x before
    // the first resize.
    m_btnFile->setGeometry(kFileTabLeft, kTabTop, kTabWidth, kTabHeight);
    m_btnVideo->setGeometry(kVideoTabLeft, kTabTop, kTabWidth, kTabHeight);
}

void CDlgTop::SetRepositionImages(bool restore) {
    // True sets the "normal" pictures and false the "max" ones; m_repositionPicture records the
    // base name chosen.
    if (restore) {
        m_repositionPicture = QStringLiteral("top_tag_btn_reposition_normal.jpg");
        m_btnReposition->SetImages(Theme("top_tag_btn_reposition_normal.jpg"),
                                   Theme("top_tag_btn_reposition_normal_over.jpg"));
    } else {
        m_repositionPicture = QStringLiteral("top_tag_btn_reposition_max.jpg");
        m_btnReposition->SetImages(Theme("top_tag_btn_reposition_max.jpg"),
                                   Theme("top_tag_btn_reposition_max_over.jpg"));
    }
}

// Returns the first of the six buttons whose control id matches, or null when none does.
CCxTressloButton* CDlgTop::Button(int id) const {
    for (CCxTressloButton* button :
         {m_btnConfig, m_btnVideo, m_btnFile, m_btnReposition, m_btnMin, m_btnClose})
        if (button->GetDlgCtrlID() == id)
            return button;
    return nullptr;
}

QWidget* CDlgTop::MainWindow() const {
    return window();
}

// "Narrower than the full-screen width" is measured against the screen's available area.
bool CDlgTop::MainWindowFillsScreen() const {
    const QWidget* main = MainWindow();
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    // Also true when there is no screen at all, which makes BeginDrag refuse.
    return !screen || main->width() >= screen->availableGeometry().width();
}

void CDlgTop::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_btnFile->setGeometry(kFileTabLeft, kTabTop, kTabWidth, kTabHeight);
    m_btnVideo->setGeometry(kVideoTabLeft, kTabTop, kTabWidth, kTabHeight);
    m_btnClose->setGeometry(w - 18, kButtonTop, kButtonSize, kButtonSize);
    m_btnReposition->setGeometry(w - 37, kButtonTop, kButtonSize, kButtonSize);
    m_btnMin->setGeometry(w - 56, kButtonTop, kButtonSize, kButtonSize);
    m_btnConfig->setGeometry(w - 75, kButtonTop, kButtonSize, kButtonSize);
    // Rounded over an area reaching 6 pixels below the bar: only the top corners show round.
    setMask(RoundedRegion(QRect(0, 0, w, height() + 6), 6, 6) & QRegion(rect()));
    update();
}

// Returns an empty rectangle when there is no image or it has zero height. The width is scaled by
// the bar's height when the bar is shorter: a 200 x 60 logo in a 40-pixel bar gets 200 * 40 / 60 =
// 133. The right edge is cut to 5 pixels before the File tab when there is not enough room.
QRect CDlgTop::LogoRect() const {
    if (!m_logo || !m_logo->IsValid() || m_logo->GetHeight() == 0)
        return {};
    const int clientHeight = height();
    int width = static_cast<int>(m_logo->GetWidth());
    const int logoHeight = static_cast<int>(m_logo->GetHeight());
    if (clientHeight < logoHeight)
        width = width * clientHeight / logoHeight;
    const int limit = m_btnFile->x() - 5;
    const int right = limit >= width ? kLogoLeft + width : limit;
    return RectFromLTRB(kLogoLeft, kLogoTop, right, clientHeight - 2);
}

QRect CDlgTop::TitleBox() const {
    const QRect logo = LogoRect();
    // The title starts 2 pixels right of the logo, or at the logo's left edge when there is no
    // logo.
    const int left = logo.isNull() ? kLogoLeft : logo.right() + 2;
    return RectFromLTRB(left, kLogoTop, m_btnFile->x() - 5, height() - 2);
}

// Measures against a 10000-pixel-tall box so the wrapped height is never cut short. A 20-pixel
// text in a 40-pixel box moves down by (40 - 20) / 2 = 10; text taller than the box stays
// top-aligned.
QRect CDlgTop::TitleTextRect(const QFont& font, const QString& title, const QRect& box) {
    const QFontMetrics metrics(font);
    const QRect measured =
        metrics.boundingRect(QRect(box.left(), box.top(), box.width(), 10000), kTitleFlags, title);
    QRect text(box.left(), box.top(), box.width(), measured.height());
    if (measured.height() < box.height())
        text.moveTop(box.top() + (box.height() - measured.height()) / 2);
    return text;
}

void CDlgTop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawGradientRect(&painter, rect(), 0xE6E6E6, 0xB7B7B7);
    const QRect logo = LogoRect();
    if (!logo.isNull())
        m_logo->DrawInRect(&painter, logo);
    const QFont& font = CGlobalFont::Instance().GetBigBoldFont();
    const QRect box = TitleBox();
    // Nothing is drawn when the tabs leave the title no width, or when the title is empty.
    if (box.width() <= 0 || m_strTitle.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(ColorRefToQColor(kTitleColour));
    // Clipping keeps a long wrapped title from drawing over the tabs or below the box.
    painter.setClipRect(box);
    painter.drawText(TitleTextRect(font, m_strTitle, box), kTitleFlags, m_strTitle);
}

bool CDlgTop::BeginDrag(const QPoint& global) {
    if (MainWindowFillsScreen())
        return false;
    return m_drag.BeginMove(MainWindow(), global, TitleButtonsInWindow());
}

QRect CDlgTop::TitleButtonsInWindow() const {
    QRect buttons;
    // Only the visible buttons are joined, so a hidden config button adds no area.
    for (const CCxTressloButton* button : {m_btnConfig, m_btnMin, m_btnReposition, m_btnClose}) {
        if (button->isVisibleTo(this))
            buttons |= button->geometry();
    }
    if (buttons.isEmpty())
        return buttons;
    // With the bar's edge above them, so that the window's top stays on the screen too.
    buttons.setTop(0);
    return QRect(mapTo(MainWindow(), buttons.topLeft()), buttons.size());
}

void CDlgTop::mousePressEvent(QMouseEvent* event) {
    // A drag starts only with the left button and when BeginDrag agrees; every other press goes on
    // to QWidget.
    if (event->button() == Qt::LeftButton && BeginDrag(event->globalPosition().toPoint()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CDlgTop::mouseMoveEvent(QMouseEvent* event) {
    // Moves and releases go to m_drag only while a drag is running.
    if (m_drag.IsDragging())
        m_drag.Follow(event->globalPosition().toPoint(), event->buttons(), event->modifiers());
    else
        QWidget::mouseMoveEvent(event);
}

void CDlgTop::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag.IsDragging())
        m_drag.End(event->globalPosition().toPoint());
    else
        QWidget::mouseReleaseEvent(event);
}

// Escape closes the main window; Enter and F1 do nothing.
void CDlgTop::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Queued, so the window closes after this key handler has returned.
            QMetaObject::invokeMethod(MainWindow(), "close", Qt::QueuedConnection);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F1:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

bool CDlgTop::event(QEvent* event) {
    // Both What's-This events are taken here, so Qt's What's-This handling never acts on the bar.
    if (event->type() == QEvent::WhatsThis || event->type() == QEvent::QueryWhatsThis) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CDlgTop::OnCommand(int id) {
    QWidget* main = MainWindow();
    switch (id) {
        case IDC_BTN_MIN:
            main->showMinimized();
            break;
        case IDC_BTN_CLOSE:
            QMetaObject::invokeMethod(main, "close", Qt::QueuedConnection);
            break;
        case IDC_BTN_REPOSITION:
            // The window's place is set here as well as its state: without a window manager
            // the state alone moves nothing, and the window starts with the whole work area as
            // its normal place, which a restore would give back unchanged.
            if (const QScreen* screen =
                    main->screen() ? main->screen() : QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // From a smaller window, the window is maximised over the available area and the
                // restore pictures are shown. From a full-width window, it goes to three quarters
                // of the area, centred and never smaller than its minimum size: a 1920 x 1040 area
                // gives 1440 x 780.
                if (!MainWindowFillsScreen()) {
                    main->setGeometry(area);
                    main->showMaximized();
                    SetRepositionImages(true);
                } else {
                    main->showNormal();
                    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
                    main->setGeometry(
                        QRect(area.center() - QPoint(size.width() / 2, size.height() / 2),
                              size.expandedTo(main->minimumSize())));
                    SetRepositionImages(false);
                }
            }
            break;
        case IDC_BTN_FILE:
        case IDC_BTN_VIDEO:
            // Exactly one tab ends up checked. The repaint shows it at once, and the tab's id
            // travels as the message's first value.
            m_btnFile->SetCheck(id == IDC_BTN_FILE);
            m_btnVideo->SetCheck(id == IDC_BTN_VIDEO);
            m_btnFile->repaint();
            m_btnVideo->repaint();
            PostMessageTo(kReceiverMainDialog, WM_SWITCH_PANEL, static_cast<uintptr_t>(id), 0);
            break;
        case IDC_BTN_CONFIG:
            ShowSystemMenu();
            break;
        case ID_MENU_CONFIG:
        case ID_MENU_ABOUT: {
            // When no runner is registered, or the registered runner is empty, the command does
            // nothing. A result of 1 from the config runner emits openSettings.
            const auto runner = DialogRunners().find(id);
            if (runner == DialogRunners().end() || !runner->second)
                break;
            const int result = runner->second(main);
            if (id == ID_MENU_CONFIG && result == 1)
                emit openSettings();
            break;
        }
        case ID_MENU_USERS: {
            // Modal on the stack; the dialog is destroyed when exec returns.
            CDlgUserMgr users(main);
            users.exec();
            break;
        }
        case ID_MENU_STATUS_SETUP:
            ShowStatusSetup();
            break;
        default:
            break;
    }
}

void CDlgTop::BuildSystemMenu(QMenu* menu) const {
    // Cleared first, so filling the same menu again does not repeat entries. Each action stores
    // its command id, which ShowSystemMenu reads back.
    menu->clear();
    auto add = [menu](const QString& text, int command) {
        menu->addAction(text)->setData(command);
    };
    add(Text(10602), ID_MENU_CONFIG);
    const CUserMgr* users = CUserMgr::Instance();
    // The users entry appears only when the current user is an administrator.
    if (users->IsAdministrator(users->GetCurrentUser()))
        add(Text(20106), ID_MENU_USERS);
    menu->addSeparator();
    add(Text(10330), ID_MENU_STATUS_SETUP);
    menu->addSeparator();
    add(QStringLiteral("%1 %2").arg(Text(10201), m_strTitle), ID_MENU_ABOUT);
}

void CDlgTop::ShowSystemMenu() {
    QMenu menu(this);
    BuildSystemMenu(&menu);
    // Opens just below the config button's left corner; it is null when the menu is dismissed
    // without a choice.
    const QAction* chosen = menu.exec(m_btnConfig->mapToGlobal(QPoint(0, m_btnConfig->height())));
    if (chosen)
        OnCommand(chosen->data().toInt());
}

void CDlgTop::ShowStatusSetup() {
    // Made and connected only once, so the forwarded signal is never connected twice.
    if (!m_statusSetup) {
        m_statusSetup = new CDlgStautsWndSetup(this);
        connect(m_statusSetup, &CDlgStautsWndSetup::statusItemsChanged, this,
                &CDlgTop::statusItemsChanged);
    }
    // Placed over the main window only when it is hidden, so an open dialog the operator moved
    // keeps its place.
    if (!m_statusSetup->isVisible())
        PlaceOver(m_statusSetup, MainWindow());
    m_statusSetup->show();
    m_statusSetup->raise();
    m_statusSetup->activateWindow();
}

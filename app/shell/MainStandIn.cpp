/*
 * Stands in as the main window while it owns the folder search and its busy dialog. It feeds the
 * search the start-up path, dropped paths and paths handed over in WM_OPEN_PATH messages. All
 * other messages addressed to the main dialog receiver go straight to the search.
 */
#include "MainStandIn.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "Language.h"
#include "Setting.h"
#include "UiLog.h"

CMainStandIn::CMainStandIn(QWidget* parent)
    : QWidget(parent),
      m_busy(new CDlgLoading(this)),
      m_search(std::make_unique<CFolderSearch>(std::make_shared<CLinkedSearchEngine>(),
                                               kReceiverMainDialog)) {
    setWindowTitle(CLanguage::Instance()->GetString(10005));
    resize(1024, 700);
    setAcceptDrops(true);
    SearchViews views;
    views.busy = m_busy;
    m_search->SetViews(views);
    // The search can close this window when it asks to.
    connect(m_search.get(), &CFolderSearch::CloseRequested, this, &QWidget::close);
}

CMainStandIn::~CMainStandIn() {
    // Shutdown runs while the window and its busy dialog still exist. m_search itself is destroyed
    // only after this body has finished.
    m_search->Shutdown();
}

void CMainStandIn::OpenStartPath() {
    CSetting* setting = CSetting::Instance();
    // A start file takes precedence over a start folder, and with neither set nothing is opened.
    if (!setting->GetStartFile().isEmpty()) {
        LogText(2, QStringLiteral("start-up: open file: %1").arg(setting->GetStartFile()));
        m_search->OpenFile(setting->GetStartFile());
    } else if (!setting->GetStartFolder().isEmpty()) {
        LogText(2, QStringLiteral("start-up: search folder: %1").arg(setting->GetStartFolder()));
        m_search->StartSearch(setting->GetStartFolder(), true);
    }
}

void CMainStandIn::OnMessage(CMessageEvent& message) {
    if (message.Message() != WM_OPEN_PATH) {
        m_search->HandleMessage(message);
        return;
    }
    // The window is shown only when the search accepts the handed-over path.
    if (!m_search->OnOpenPath(message.WParam()))
        return;
    // Shown without taking the focus from the operator's current window.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (isMinimized())
        showNormal();
    else
        show();
    // The attribute is reset so that later shows activate the window as usual.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CMainStandIn::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainStandIn::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
            // Only the first local file among the dropped URLs is taken.
            break;
        }
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // OnDropPaths runs synchronously, so the wait cursor covers all its work and is restored
    // afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    activateWindow();
    m_search->OnDropPaths(paths);
    QApplication::restoreOverrideCursor();
}

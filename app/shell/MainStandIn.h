#pragma once

// The main window until the main dialog is built: an empty window with the program's title
// that already runs the folder search (with its busy window) for the start folder or file of
// the command line, for dropped paths and for the paths a second start hands over.

#include <QWidget>
#include <memory>

#include "DlgLoading.h"
#include "FolderSearch.h"
#include "PrivateMessages.h"
#include "TressloApp.h"

class CMainStandIn : public QWidget, public CMainWindowHooks {
    Q_OBJECT
public:
    explicit CMainStandIn(QWidget* parent = nullptr);
    ~CMainStandIn() override;

    // The start file or start folder of the command line.
    void OpenStartPath();
    CFolderSearch& Search() { return *m_search; }

    bool CancelLongWork() override { return m_search->CancelSearch(); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnMessage(CMessageEvent& message);

    CDlgLoading* m_busy;
    std::unique_ptr<CFolderSearch> m_search;
    CMessageReceiver m_messages{this, [this](CMessageEvent& m) { OnMessage(m); },
                                kReceiverMainDialog};
};

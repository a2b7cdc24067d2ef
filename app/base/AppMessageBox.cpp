/*
 * Routes every message box through one process-wide handler slot. SetMessageBoxHandler stores the
 * handler under a mutex, and ShowMessageBox asks it first, falling back to a modal CDlgMsgTip.
 * AfxMessageBox adds a check that it runs on the UI thread, and its numbered form looks up the
 * language text first.
 */
#include "AppMessageBox.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

#include "DlgMsgTip.h"
#include "Language.h"
#include "LogWriter.h"

namespace {

std::mutex g_lock;
MessageBoxHandler g_handler;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = std::move(handler);
}

MessageBoxHandler CurrentMessageBoxHandler() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_handler;
}

int ShowMessageBox(const QString& text, unsigned type, QWidget* parent) {
    // The handler is copied out under the lock and called after the lock is released, so a handler
    // may itself set or clear the handler.
    if (MessageBoxHandler handler = CurrentMessageBoxHandler())
        return handler(text, type, parent);
    CDlgMsgTip box(type, parent);
    box.SetText(text, QString());
    return box.exec();
}

int AfxMessageBox(const QString& text, unsigned type, QWidget* parent) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        KLOG(2, "message box asked for off the UI thread: %s", text.toUtf8().constData());
        return IDCANCEL;
    }
    return ShowMessageBox(text, type, parent);
}

int AfxMessageBox(int languageNumber, unsigned type, QWidget* parent) {
    return AfxMessageBox(CLanguage::Instance()->GetString(languageNumber), type, parent);
}

/*
 * Sends every AfxMessageBox call to one process-wide handler guarded by a mutex. When no handler
 * is set, it uses a QMessageBox built here, whose buttons follow the type's low four bits and
 * whose answer is mapped back to IDOK, IDCANCEL, IDYES or IDNO.
 */
#include "AppMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <mutex>

#include "Language.h"
#include "LogWriter.h"

namespace {

std::mutex g_lock;
MessageBoxHandler g_handler;

int StandInBox(const QString& text, unsigned type, QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(CLanguage::Instance()->GetString(10005));
    box.setText(text);
    // The icon bits (0x30, 0x40) are masked off. MB_OK and any button code not listed get a single
    // OK button.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = std::move(handler);
}

int AfxMessageBox(const QString& text, unsigned type, QWidget* parent) {
    QCoreApplication* app = QCoreApplication::instance();
    // Before the application exists, or from any thread other than its own, nothing is shown and
    // the caller gets IDCANCEL.
    if (!app || QThread::currentThread() != app->thread()) {
        KLOG(2, "message box asked for off the UI thread: %s", text.toUtf8().constData());
        return IDCANCEL;
    }
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
    }
    return handler ? handler(text, type, parent) : StandInBox(text, type, parent);
}

int AfxMessageBox(int languageNumber, unsigned type, QWidget* parent) {
    return AfxMessageBox(CLanguage::Instance()->GetString(languageNumber), type, parent);
}

/*
 * Asks for a recording's password and handles password text while clearing the copies it makes.
 * AskRecordingPassword works only on the application's own thread. It calls the handler set
 * through SetPasswordPromptHandler, or the password dialog when none is set. MakePasswordEntry
 * checks the length in characters and in UTF-8 bytes, then copies the text into an entry. The
 * WipePassword overloads zero an entry or a string's characters.
 */
#include "PasswordPrompt.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <mutex>

#include "DlgPassword.h"
#include "LogWriter.h"

namespace {

std::mutex g_lock;
PasswordPromptHandler g_handler;

void ZeroBytes(void* data, size_t size) {
    // Through a volatile pointer, so the compiler keeps the stores of memory about to die.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

}  // namespace

void SetPasswordPromptHandler(PasswordPromptHandler handler) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = std::move(handler);
}

bool AskRecordingPassword(PasswordAnswer* answer) {
    if (!answer)
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        KLOG(2, "password prompt: asked off the UI thread, taken as cancelled");
        return false;
    }
    PasswordPromptHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The handler is copied and called outside the lock, so a handler that sets a new handler
        // does not deadlock on the mutex.
        handler = g_handler;
    }
    return handler ? handler(answer) : CDlgPassword::Ask(answer);
}

bool IsAcceptablePassword(const QString& text) {
    if (text.isEmpty() || text.size() > kPasswordMaxChars)
        return false;
    QByteArray utf8 = text.toUtf8();
    const bool fits = utf8.size() <= kPasswordMaxBytes;
    ZeroBytes(utf8.data(), static_cast<size_t>(utf8.size()));
    return fits;
}

bool MakePasswordEntry(const QString& text, PasswordEntry* entry) {
    if (!entry)
        return false;
    // Zeroed before the check, so a rejected text leaves the entry all zero.
    ZeroBytes(entry, sizeof *entry);
    if (!IsAcceptablePassword(text))
        return false;
    QByteArray utf8 = text.toUtf8();
    std::memcpy(entry->password, utf8.constData(), static_cast<size_t>(utf8.size()));
    ZeroBytes(utf8.data(), static_cast<size_t>(utf8.size()));
    return true;
}

void WipePassword(PasswordEntry* entry) {
    if (entry)
        ZeroBytes(entry, sizeof *entry);
}

void WipePassword(QString* text) {
    if (!text)
        return;
    if (!text->isEmpty())
        ZeroBytes(text->data(), static_cast<size_t>(text->size()) * sizeof(QChar));
    text->clear();
}

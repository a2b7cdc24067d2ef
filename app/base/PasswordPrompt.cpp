/*
 * Routes the recording-password question to a replaceable handler or the real dialog, turns typed
 * text into a zero-filled fixed-size entry, and zeroes each temporary copy of the text once used.
 * OpenWithPasswordPrompt drives the loop: it calls the open callback with no typed password, and
 * while the callback answers 2 it asks, retries with the typed entry, and then saves or clears the
 * stored passwords by the remember setting. The handler is shared under a mutex and copied out
 * before it is called, so the lock is not held while a prompt runs.
 */
#include "PasswordPrompt.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <mutex>

#include "DlgPassword.h"
#include "LogWriter.h"
#include "Setting.h"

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
    // Checked before the handler is read, so neither a test handler nor the dialog is ever run off
    // the application's thread.
    if (!app || QThread::currentThread() != app->thread()) {
        KLOG(2, "password prompt: asked off the UI thread, taken as cancelled");
        return false;
    }
    PasswordPromptHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
    }
    return handler ? handler(answer) : CDlgPassword::Ask(answer);
}

bool IsAcceptablePassword(const QString& text) {
    if (text.isEmpty() || text.size() > kPasswordMaxChars)
        return false;
    QByteArray utf8 = text.toUtf8();
    const bool fits = utf8.size() <= kPasswordMaxBytes;
    // This UTF-8 copy holds the password, so it is zeroed before it is freed, whether or not it
    // fits.
    ZeroBytes(utf8.data(), static_cast<size_t>(utf8.size()));
    return fits;
}

bool MakePasswordEntry(const QString& text, PasswordEntry* entry) {
    if (!entry)
        return false;
    // Zeroed first, so the entry is all zero when the text is refused, and the bytes after the
    // text are zero when it is taken.
    ZeroBytes(entry, sizeof *entry);
    if (!IsAcceptablePassword(text))
        return false;
    QByteArray utf8 = text.toUtf8();
    // At most kPasswordMaxBytes (36) bytes are copied, as IsAcceptablePassword checked, so at
    // least four trailing zero bytes remain.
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

namespace {

// Asks until the prompt hands back a usable password; false when the operator cancelled.
bool AskForPassword(PasswordEntry* typed, int* remember) {
    PasswordAnswer answer;
    answer.remember = CSetting::Instance()->IsSavePassword();
    // A prompt that hands back no usable password is asked again, as the prompt itself
    // stays open on one.
    while (AskRecordingPassword(&answer)) {
        const bool usable = MakePasswordEntry(answer.text, typed);
        WipePassword(&answer.text);
        if (usable) {
            *remember = answer.remember ? 1 : 0;
            return true;
        }
    }
    WipePassword(&answer.text);
    return false;
}

}  // namespace

int OpenWithPasswordPrompt(const std::function<int(const PasswordEntry* typed)>& open) {
    constexpr int kNeedPassword = 2;
    PasswordEntry typed{};
    bool haveTyped = false;
    int remember = 0;
    // First attempt uses only the saved passwords; a result other than 2 skips the prompt
    // altogether.
    int result = open(nullptr);
    while (result == kNeedPassword) {
        if (!AskForPassword(&typed, &remember))
            break;
        haveTyped = true;
        CSetting::Instance()->SetSavePassword(remember);
        result = open(&typed);
    }
    CSetting* setting = CSetting::Instance();
    // Saved only when the last open succeeded (0) after a typed password and remember was ticked;
    // a cancelled prompt saves nothing.
    if (result == 0 && haveTyped && remember)
        setting->AddPassword(typed, remember);
    WipePassword(&typed);
    if (setting->IsSavePassword() == 0) {
        // No password outlives the open.
        const PasswordEntry empty{};
        setting->AddPassword(empty, 0);
    }
    return result;
}

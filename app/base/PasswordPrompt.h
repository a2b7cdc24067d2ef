#pragma once

// The recording-password prompt as the engine wrapper sees it: a question on the UI thread
// that the operator answers with a password and the "remember" choice, or cancels. The real
// prompt is CDlgPassword; tests answer it through SetPasswordPromptHandler.

#include <QString>
#include <functional>

#include "AVFileRecords.h"

struct PasswordAnswer {
    QString text;
    int remember = 1;  // filled with [PASSWORD] SAVE before the question
};

// True with the answer filled; false when the operator cancelled.
using PasswordPromptHandler = std::function<bool(PasswordAnswer* answer)>;

// Replaces the prompt (tests); an empty handler restores the real one, CDlgPassword.
void SetPasswordPromptHandler(PasswordPromptHandler handler);
// Asks on the UI thread; false (cancelled) on any other thread.
bool AskRecordingPassword(PasswordAnswer* answer);

// Longest password the prompt takes, in characters, and the bytes of its UTF-8 form that fit
// the entry (the rest of the 40 bytes stays zero).
constexpr int kPasswordMaxChars = 32;
constexpr int kPasswordMaxBytes = 36;

// True when the text can be a password: not empty, at most kPasswordMaxChars characters and
// kPasswordMaxBytes bytes of UTF-8.
bool IsAcceptablePassword(const QString& text);
// The zeroed 40-byte entry holding the text's UTF-8 form; false (entry all zero) when the
// text is not acceptable.
bool MakePasswordEntry(const QString& text, PasswordEntry* entry);
// Overwrites a password's memory with zeros.
void WipePassword(PasswordEntry* entry);
void WipePassword(QString* text);

// An open on the UI thread that may need the recording's password: `open` is tried with the
// saved passwords (typed null), and while it answers 2 the prompt is asked and `open` tried
// again with the typed password beside them. A typed password is saved only when the engine
// took it and "remember" was ticked; with [PASSWORD] SAVE 0 the saved list holds only an empty
// entry afterwards. The last result of `open` (2 also after a cancelled prompt).
int OpenWithPasswordPrompt(const std::function<int(const PasswordEntry* typed)>& open);

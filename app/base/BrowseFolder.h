#pragma once

// CBrowseFolder: picks a folder with Qt's own folder dialog, titled with language text 10101,
// opened at the initial folder when that still exists (else at the dialog's default place).
// Users keep one as a member; it remembers the last initial folder and the last choice.
// Tests answer the dialog through SetBrowseFolderHandler.

#include <QString>
#include <functional>

class QWidget;

// (initial folder or empty, title, owner) -> the chosen folder, empty when cancelled.
using BrowseFolderHandler =
    std::function<QString(const QString& initial, const QString& title, QWidget* owner)>;
// Replaces the dialog (tests); an empty handler restores Qt's dialog.
void SetBrowseFolderHandler(BrowseFolderHandler handler);

class CBrowseFolder {
public:
    CBrowseFolder() = default;
    virtual ~CBrowseFolder() = default;

    // The chosen folder's path, empty when the operator cancelled. A non-empty `initial` is
    // kept as the folder to start at.
    QString Browse(const QString& initial, QWidget* owner);

    const QString& InitialFolder() const { return m_initial; }
    const QString& LastResult() const { return m_result; }

private:
    QString m_initial;
    QString m_result;
};

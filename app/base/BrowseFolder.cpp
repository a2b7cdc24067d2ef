/*
 * Shows a folder picker: either Qt's non-native directory dialog or a handler installed
 * process-wide under a mutex. CBrowseFolder::Browse keeps the last non-empty start folder and the
 * last result across calls.
 */
#include "BrowseFolder.h"

#include <QFileDialog>
#include <QFileInfo>
#include <mutex>

#include "Language.h"

namespace {

std::mutex g_lock;
BrowseFolderHandler g_handler;

QString QtFolderDialog(const QString& initial, const QString& title, QWidget* owner) {
    return QFileDialog::getExistingDirectory(
        owner, title, initial, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

}  // namespace

void SetBrowseFolderHandler(BrowseFolderHandler handler) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = std::move(handler);
}

QString CBrowseFolder::Browse(const QString& initial, QWidget* owner) {
    if (!initial.isEmpty())
        m_initial = initial;
    // A folder that is gone is not offered: the dialog opens at its default place.
    const QFileInfo start(m_initial);
    // A folder that no longer exists stays remembered in m_initial; only this call starts from
    // nothing.
    const QString from = !m_initial.isEmpty() && start.isDir() ? m_initial : QString();
    BrowseFolderHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
    }
    const QString title = CLanguage::Instance()->GetString(10101);
    // m_result is overwritten on every call, so a cancel leaves it empty.
    m_result = handler ? handler(from, title, owner) : QtFolderDialog(from, title, owner);
    return m_result;
}

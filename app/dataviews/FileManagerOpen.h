#pragma once

// Showing the operator's exports in the desktop's file manager: a folder is opened with the
// desktop's handler for folders; a file is shown selected in its folder through the file
// manager's D-Bus service (org.freedesktop.FileManager1.ShowItems), or its folder is opened
// when no such service answers. No command line is built. Tests answer through
// SetFileManagerHandler.

#include <QString>
#include <functional>

enum class FileManagerAction { kOpenFolder, kSelectFile };

// (action, path) -> true when the desktop took it.
using FileManagerHandler = std::function<bool(FileManagerAction action, const QString& path)>;
// Replaces the desktop (tests); an empty handler restores it.
void SetFileManagerHandler(FileManagerHandler handler);

// Opens the folder; false when it is empty or the desktop refused it.
bool OpenFolderInFileManager(const QString& folder);
// Shows the file selected in its folder; false for an empty path.
bool SelectFileInFileManager(const QString& path);

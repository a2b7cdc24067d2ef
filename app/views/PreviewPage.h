#pragma once

// IPreviewPage: what the folder search needs of the file panel's preview pages (CDlgPreview):
// stop their worker, forget their thumbnails, take the groups found, and make the thumbnails
// of the current page on the search's thumbnail worker.

#include <vector>

#include "ShellFunctions.h"

class CEvent;

using FileGroupList = std::vector<FileGroupCopy>;

class IPreviewPage {
public:
    virtual ~IPreviewPage() = default;
    virtual void StopWorker() = 0;
    virtual void ResetThumbnails() = 0;
    virtual void SetFileGroups(const FileGroupList& list) = 0;
    // How many recordings of the day the filters (kind, alarm types, hours) leave out of the
    // groups given: the page says so beside its count.
    virtual void SetHiddenCount(int /*hidden*/) {}
    // The thumbnails of the current page; runs on the thumbnail worker, returns early once
    // `stop` is set. Touches no widget.
    virtual void ThumbnailWorker(CEvent* stop) = 0;
};

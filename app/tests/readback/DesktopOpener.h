#pragma once

// The desktop's opener as the program finds it: an "xdg-open" first on PATH that notes every
// request in a file and opens nothing. What the desktop was asked to open is read back as
// local paths, in order.

#include <QString>
#include <QStringList>

namespace readback {

class DesktopOpener {
public:
    // Made in `folder` (created when missing) and put first on PATH for the rest of the run:
    // the program keeps the opener it found first.
    explicit DesktopOpener(const QString& folder);

    // Every request since the opener was made, as local paths.
    QStringList Asked() const;
    // Waits until more than `before` requests came; the request after them, empty when none
    // came within `ms`.
    QString WaitForRequest(int before, int ms) const;

private:
    QString m_log;
};

}  // namespace readback

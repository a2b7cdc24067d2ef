#pragma once

#include <QByteArray>
#include <QString>

// The program logs through the shared library's process-wide writer (CLogWriter: "LOG.INI"
// and the "Log/" folder beside the executable, shared with the engine and the plug-ins, so all
// count against one size quota). Texts cross as UTF-8: a lone surrogate becomes U+FFFD, and a
// text too long for one line is cut at a character boundary.

// The bytes LogText writes for `text`.
QByteArray ToLogText(const QString& text);
// Writes one line at `level` (dropped below the configured level).
void LogText(int level, const QString& text);

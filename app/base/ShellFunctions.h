#pragma once

// Helper functions the player's windows share: painting shortcuts, text measuring, window
// placement that keeps an aspect ratio, calendar and time conversions, duration and date
// texts, the text of a recording's alarm types, private temporary files, local drives,
// starting a program, the copy of a search result into the program's file-group record, and
// the ordinal order of wide strings. None keeps state (but for the temporary folder).
//
// Rectangles given as left, top, right, bottom exclude the right and bottom edge, as the
// recording views compute them.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "AVFileRecords.h"
#include "SystemTime.h"

class QPainter;
class QWidget;

// The program's form of every found recording: the file-group record as the plug-in reported
// it, followed by the path of its preview picture (empty until the thumbnail is made).
#pragma pack(push, 1)
struct FileGroupCopy {
    FileGroupRecord group;
    char previewPath[AV_PATH_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(FileGroupCopy) == 4856, "file-group copy is 4856 bytes");
static_assert(offsetof(FileGroupCopy, previewPath) == 4596);

// ---- painting (every function restores the painter's state) ----

// The system's UI font at `size` pixels and `weight` (400 normal, 700 bold).
QFont CreateUIFont(int size, int weight);
void FillSolidRect(QPainter& painter, const QRect& rect, const QColor& colour);
// A one-pixel outline of (left, top, right, bottom).
void DrawFrameRect(QPainter& painter, int left, int top, int right, int bottom,
                   const QColor& colour);
// A rounded rectangle filled with the colour and outlined with the painter's pen.
void FillRoundRect(QPainter& painter, int left, int top, int right, int bottom, int ellipseWidth,
                   int ellipseHeight, const QColor& colour);
// A rounded rectangle's one-pixel outline.
void DrawRoundRect(QPainter& painter, int left, int top, int right, int bottom, int ellipseWidth,
                   int ellipseHeight, const QColor& colour);
// An arc around (x, y); angles in degrees, counter-clockwise from three o'clock.
void DrawArc(QPainter& painter, const QColor& colour, int x, int y, int radius, float startAngle,
             float sweepAngle);
// Three-pixel L-shaped marks in the chosen corners.
void DrawCornerMarks(QPainter& painter, int left, int top, int right, int bottom,
                     const QColor& colour, bool topLeft, bool topRight, bool bottomLeft,
                     bool bottomRight);
// A BMP file at its own size; a null image when it does not load.
QImage LoadBitmapFile(const QString& path);
struct BitmapInfo {
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    int bmPlanes = 0;
    int bmBitsPixel = 0;
};
// The picture's size record (zeroed for a null picture).
void GetBitmapInfo(BitmapInfo* out, const QImage& bitmap);
// Draws a BMP file stretched into the rectangle (smoothly); nothing when it does not load.
void StretchBitmapFile(QPainter& painter, const QString& path, const QRect& rect);
// Gives the window a rounded-rectangle shape and repaints it.
void SetWindowRoundRectRgn(QWidget* window, int left, int top, int right, int bottom,
                           int ellipseWidth, int ellipseHeight);
// The same over the window's whole area; nothing for a null window.
void SetRoundWindowRgn(QWidget* window, int ellipseWidth, int ellipseHeight);

// ---- text ----

// Width of the first `count` characters of the text in the font (a negative count: all);
// never counts past the terminator. 0 for a null or empty text. `height` gets the line height.
int MeasureText(const QFont& font, const char16_t* text, int count, int* height = nullptr);
int MeasureText(QPainter& painter, const char16_t* text, int count, int* height = nullptr);
int GetTextWidth(QPainter& painter, const QString& text, int* height = nullptr);
int GetTextWidthWithFont(QPainter& painter, int fontSize, const char16_t* text, int count,
                         int* height = nullptr);
// Appends the piece, after the separator when the text is not empty; nothing for an empty
// piece.
void AppendWithSeparator(QString& text, const QString& piece, const QString& separator);
// The alarm types of a recording: empty for 0, text 40000 for exactly 1, else the texts
// 40000 + bit of each set bit 1 to 31 joined with ","; types without a text are left out.
QString FormatAlarmTypes(uint32_t alarmWord);
QString FormatAlarmTypes(const FileGroupRecord& group);
// A recording's length, or a position in it, in whole seconds rounded to the nearest (0 for
// less than half a second, negative times too): every length and position the operator reads
// is rounded so. The readers that time a recording from its first to its last frame leave
// out the last frame's own time (a 20 s recording at 25 pictures a second lasts 19.96 s from
// first to last), which cutting down would turn into a whole second too few.
int RoundedSeconds(int64_t milliseconds);
// "hh:mm:ss" from one hour on, else "mm:ss".
QString FormatDuration(int seconds);
// "59s" under a minute, "mm:ss" under an hour, else "hh:mm:ss".
QString FormatDurationShort(int seconds);
// "YYYY-MM-DD hh:mm:ss".
QString FormatDateTime(const SYSTEMTIME& time);

// ---- time and calendar ----

bool IsLeapYear(int year);
// 28 to 31; 30 for a month outside 1 to 12.
int GetDaysInMonth(int year, int month);
// Seconds since 1970 of the record taken as local time (the C library decides daylight-saving
// time) or as UTC.
int64_t SystemTimeToTime64(const SYSTEMTIME& time, bool local);
// The record of the seconds in local time or UTC; all zero for 0 or less, or for seconds
// that are no date.
SYSTEMTIME Time64ToSystemTime(int64_t seconds, bool local);
// The record moved by the seconds, reckoned in UTC (no daylight-saving effects).
void AddSecondsUtc(SYSTEMTIME* out, const SYSTEMTIME& in, int64_t seconds);
// The x of a value on a scale from minimum to maximum across the rectangle's width; 0 when
// the scale or the rectangle is empty.
int ValueToX(const QRect& rect, double value, double minimum, double maximum);

// ---- windows and the system ----

// Places the window in (left, top, right, bottom): mode 1 fills it; mode 2 keeps 16:9,
// mode 3 4:3, any other the rectangle's own ratio, centred. Nothing for a null window or an
// empty rectangle.
void MoveWindowKeepRatio(QWidget* window, int left, int top, int right, int bottom, int mode);
// A new empty file "<prefix>XXXXXX<extension>" made exclusively with owner-only access in
// the program's private temporary folder, which is removed with its files at exit. The file
// stays, so no other process can take the name. Empty when it cannot be made.
QString MakeTempFileName(const QString& prefix, const QString& extension);
// The program's private temporary folder (made on first use, owner-only), with '/'.
QString PrivateTempFolder();
// A mounted volume as the system reports it.
struct VolumeInfo {
    QString rootPath;
    QByteArray fileSystemType;
    QString label;  // the volume's name, empty when it has none
    bool ready = true;
};
// A local drive: its mount path and the caption shown for it (its label, else the path's
// last part).
struct LocalDrive {
    QString path;
    QString caption;
    bool operator==(const LocalDrive&) const = default;
};
// The local drives among the volumes: those ready and mounted at or below /media, /run/media
// or /mnt, without pseudo, RAM and optical file systems, in mount-path order. A mount path
// holding bytes that are not text (shown as U+FFFD) is left out: it could not be opened.
std::vector<LocalDrive> SelectLocalDrives(const std::vector<VolumeInfo>& volumes);
// Every mounted volume.
std::vector<VolumeInfo> MountedVolumes();
// The local drives of the mounted volumes.
void GetLocalDrives(std::vector<LocalDrive>* drives);
// Their mount paths.
void GetLocalDrives(std::vector<QString>* drives);
// True for a mount point where removable and added drives appear.
bool IsLocalDriveRoot(const QString& mountPoint);
// Starts the program arguments[0] with the other arguments (no shell), detached; true when
// it started. Nothing for an empty list.
bool RunCommandLine(const QStringList& arguments);
// Copies a search result into the program's record and clears its preview path. A record
// with more than 16 paths or an unterminated path among them is refused (false, logged,
// `destination` unchanged); nothing is read past a path's 260 bytes.
bool CopyFileGroupRecord(FileGroupCopy* destination, const FileGroupRecord& source);
// Ordinal order of 16-bit code units: the user list's order.
struct WideStringLess {
    bool operator()(const QString& a, const QString& b) const;
};

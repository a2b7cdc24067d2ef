/*
 * Implements the shared helpers: thin QPainter wrappers that save and restore the painter's state,
 * text measuring through QFontMetrics, duration, date and alarm texts, calendar conversions built
 * on the SystemTime functions, aspect-ratio window placement, and system helpers. The private
 * temporary folder is the only shared state; a function-local static makes it on the first call of
 * PrivateTempFolder or MakeTempFileName, and its destructor deletes it with its contents at
 * program exit. Drive listing runs from QStorageInfo through MountedVolumes into
 * SelectLocalDrives, which filters, sorts with WideStringLess and drops repeated paths.
 * CopyFileGroupRecord checks the source before it writes, so the destination changes only on
 * success.
 */
#include "ShellFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegion>
#include <QStorageInfo>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Language.h"
#include "LogWriter.h"

namespace {

// The half-pixel offset puts a one-pixel pen on pixel centres, and the size shrinks by one so the
// outline stays inside the exclusive right and bottom edges. For example, (0, 0, 10, 10) gives a
// rectangle from 0.5 to 9.5, so the last pixels drawn are in column and row 9.
QRectF RoundedRect(int left, int top, int right, int bottom) {
    return QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
}

// The private temporary folder: made once, owner-only, removed with its files at exit.
class PrivateFolder {
public:
    // mkdtemp fills in the six X's in place and creates the folder with owner-only access. On
    // failure m_path stays empty, and MakeTempFileName then returns an empty name.
    PrivateFolder() {
        const QByteArray base = QDir::tempPath().toUtf8();
        std::string pattern = std::string(base.constData()) + "/korvane-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern + "/";
        else
            KLOG(2, "temporary folder %s could not be made", pattern.c_str());
    }
    // remove_all with an error_code reports errors instead of throwing, which matters in a
    // destructor run at exit. Nothing is removed when the folder was never made.
    ~PrivateFolder() {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The static is built on the first call (the language makes this initialisation thread-safe) and
// destroyed at normal program exit, which removes the folder.
PrivateFolder& TempFolder() {
    static PrivateFolder folder;
    return folder;
}

// Slashes become underscores so that a prefix or extension cannot name a subfolder or point out of
// the private folder. NUL characters are removed because they would cut the C-string pattern
// short.
QString SafeNamePart(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.remove(QChar(0));
    return text;
}

}  // namespace

// ---- painting ----------------------------------------------------------------------------

QFont CreateUIFont(int size, int weight) {
    QFont font = QApplication::font();
    // A size of zero or less falls back to 12 pixels, and a weight of zero or less to 400. The
    // weight is then clamped to 1 to 1000, the range QFont accepts.
    font.setPixelSize(size > 0 ? size : 12);
    font.setWeight(static_cast<QFont::Weight>(qBound(1, weight > 0 ? weight : 400, 1000)));
    return font;
}

void FillSolidRect(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.fillRect(rect, colour);
}

void DrawFrameRect(QPainter& painter, int left, int top, int right, int bottom,
                   const QColor& colour) {
    // An empty or inverted rectangle draws nothing.
    if (right <= left || bottom <= top)
        return;
    // The outline is four one-pixel strips: the top and bottom rows span the width, and the left
    // and right columns span the height. The corner pixels are painted twice in the same colour.
    FillSolidRect(painter, QRect(left, top, right - left, 1), colour);
    FillSolidRect(painter, QRect(left, bottom - 1, right - left, 1), colour);
    FillSolidRect(painter, QRect(left, top, 1, bottom - top), colour);
    FillSolidRect(painter, QRect(right - 1, top, 1, bottom - top), colour);
}

void FillRoundRect(QPainter& painter, int left, int top, int right, int bottom, int ellipseWidth,
                   int ellipseHeight, const QColor& colour) {
    painter.save();
    painter.setBrush(colour);
    // Qt takes radii, so the callers' ellipse width and height are halved. The pen is not set
    // here, so the outline uses whatever pen the painter already holds.
    painter.drawRoundedRect(RoundedRect(left, top, right, bottom), ellipseWidth / 2.0,
                            ellipseHeight / 2.0);
    painter.restore();
}

void DrawRoundRect(QPainter& painter, int left, int top, int right, int bottom, int ellipseWidth,
                   int ellipseHeight, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 1));
    // With NoBrush only the outline is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(RoundedRect(left, top, right, bottom), ellipseWidth / 2.0,
                            ellipseHeight / 2.0);
    painter.restore();
}

void DrawArc(QPainter& painter, const QColor& colour, int x, int y, int radius, float startAngle,
             float sweepAngle) {
    painter.save();
    painter.setPen(QPen(colour, 1));
    // QPainter arc angles are in sixteenths of a degree, so a start angle of 90.0 becomes 1440.
    painter.drawArc(QRectF(x - radius, y - radius, 2.0 * radius, 2.0 * radius),
                    qRound(startAngle * 16), qRound(sweepAngle * 16));
    painter.restore();
}

void DrawCornerMarks(QPainter& painter, int left, int top, int right, int bottom,
                     const QColor& colour, bool topLeft, bool topRight, bool bottomLeft,
                     bool bottomRight) {
    // The lambda takes right and bottom as exclusive, like the callers' rectangles.
    auto fill = [&](int l, int t, int r, int b) {
        FillSolidRect(painter, QRect(l, t, r - l, b - t), colour);
    };
    if (topLeft) {
        // Each corner gets a horizontal strip three pixels long and a vertical strip three pixels
        // tall; the two share the corner pixel.
        fill(left, top, left + 3, top + 1);
        fill(left, top, left + 1, top + 3);
    }
    if (topRight) {
        fill(right - 3, top, right, top + 1);
        fill(right - 1, top, right, top + 3);
    }
    if (bottomLeft) {
        fill(left, bottom - 1, left + 3, bottom);
        fill(left, bottom - 3, left + 1, bottom);
    }
    if (bottomRight) {
        fill(right - 3, bottom - 1, right, bottom);
        fill(right - 1, bottom - 3, right, bottom);
    }
}

QImage LoadBitmapFile(const QString& path) {
    // The "BMP" argument tells QImage to read the file as BMP instead of guessing the format.
    return QImage(path, "BMP");
}

void GetBitmapInfo(BitmapInfo* out, const QImage& bitmap) {
    if (!out)
        return;
    *out = BitmapInfo{};
    // The record was zeroed just before, so a null image leaves every field at 0.
    if (bitmap.isNull())
        return;
    out->bmWidth = bitmap.width();
    out->bmHeight = bitmap.height();
    // bytesPerLine is QImage's scan-line length, padding included. The plane count is always 1.
    out->bmWidthBytes = static_cast<int>(bitmap.bytesPerLine());
    out->bmPlanes = 1;
    out->bmBitsPixel = bitmap.depth();
}

void StretchBitmapFile(QPainter& painter, const QString& path, const QRect& rect) {
    const QImage image = LoadBitmapFile(path);
    if (image.isNull())
        return;
    painter.save();
    // Smooth scaling is set only between save and restore, so the caller's render hints are
    // unchanged afterwards.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, image);
    painter.restore();
}

void SetWindowRoundRectRgn(QWidget* window, int left, int top, int right, int bottom,
                           int ellipseWidth, int ellipseHeight) {
    if (!window)
        return;
    QPainterPath path;
    // Right and bottom are exclusive, so the width is right minus left. The window mask is the
    // polygon approximation of the rounded path.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0,
                        ellipseHeight / 2.0);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    window->update();
}

void SetRoundWindowRgn(QWidget* window, int ellipseWidth, int ellipseHeight) {
    if (!window)
        return;
    const QRect r = window->rect();
    // The right edge is passed as left plus width, not QRect::right(), which is one less, to match
    // the exclusive-edge convention.
    SetWindowRoundRectRgn(window, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                          ellipseWidth, ellipseHeight);
}

// ---- text --------------------------------------------------------------------------------

int MeasureText(const QFont& font, const char16_t* text, int count, int* height) {
    // A null pointer, a count of 0 or an empty text returns 0 at once, and height is left
    // untouched.
    if (!text || count == 0 || !text[0])
        return 0;
    qsizetype length = 0;
    // The length stops at `count` when it is not negative, and always at the first 0 terminator.
    // For "abc", a count of 2 gives length 2, and a count of -1 gives 3.
    while ((count < 0 || length < count) && text[length])
        ++length;
    const QFontMetrics metrics(font);
    if (height)
        *height = metrics.height();
    return metrics.horizontalAdvance(QString::fromUtf16(text, length));
}

int MeasureText(QPainter& painter, const char16_t* text, int count, int* height) {
    return MeasureText(painter.font(), text, count, height);
}

int GetTextWidth(QPainter& painter, const QString& text, int* height) {
    // The QString's size bounds the scan, but MeasureText still stops at an embedded NUL, so only
    // the text before it is measured.
    return MeasureText(painter, reinterpret_cast<const char16_t*>(text.utf16()),
                       static_cast<int>(text.size()), height);
}

int GetTextWidthWithFont(QPainter& painter, int fontSize, const char16_t* text, int count,
                         int* height) {
    painter.save();
    // The font is swapped only between save and restore, so the painter's font is unchanged after
    // measuring.
    painter.setFont(CreateUIFont(fontSize, 400));
    const int width = MeasureText(painter, text, count, height);
    painter.restore();
    return width;
}

void AppendWithSeparator(QString& text, const QString& piece, const QString& separator) {
    if (piece.isEmpty())
        return;
    if (!text.isEmpty())
        text += separator;
    text += piece;
}

QString FormatAlarmTypes(uint32_t alarmWord) {
    // 0 gives an empty text, and bit 0 alone gives text 40000. Bit 0 contributes nothing when any
    // other bit is set, because the loop starts at bit 1. For example, 6 (bits 1 and 2) gives
    // texts 40001 and 40002 joined by ","; empty texts are skipped by AppendWithSeparator.
    if (alarmWord == 0)
        return QString();
    CLanguage* language = CLanguage::Instance();
    if (alarmWord == 1)
        return language->GetString(40000);
    QString text;
    for (int bit = 1; bit < 32; ++bit) {
        if (alarmWord & (1u << bit))
            AppendWithSeparator(text, language->GetString(40000 + bit), QStringLiteral(","));
    }
    return text;
}

QString FormatAlarmTypes(const FileGroupRecord& group) {
    return FormatAlarmTypes(static_cast<uint32_t>(group.eventFlag));
}

QString FormatDuration(int seconds) {
    // 3725 s gives "01:02:05", and 125 s gives "02:05". Below an hour the minutes are never
    // reduced modulo 60.
    if (seconds >= 3600)
        return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

int RoundedSeconds(int64_t milliseconds) {
    if (milliseconds <= 0)
        return 0;
    // Adding 500 before the integer division rounds half up: 19960 ms gives 20 and 499 ms gives 0.
    // The result is capped at INT32_MAX.
    return static_cast<int>(std::min<int64_t>((milliseconds + 500) / 1000, INT32_MAX));
}

QString FormatDurationShort(int seconds) {
    // 59 gives "59s", and 60 goes through FormatDuration to give "01:00".
    if (seconds < 60)
        return QString::asprintf("%ds", seconds);
    return FormatDuration(seconds);
}

QString FormatDateTime(const SYSTEMTIME& time) {
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
                             time.wHour, time.wMinute, time.wSecond);
}

// ---- time and calendar -------------------------------------------------------------------

bool IsLeapYear(int year) {
    // This is the Gregorian rule: 1900 is not a leap year, but 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int GetDaysInMonth(int year, int month) {
    switch (month) {
        case 2:
            return IsLeapYear(year) ? 29 : 28;
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        default:
            // The default covers April, June, September and November, and also any month outside 1
            // to 12.
            return 30;
    }
}

int64_t SystemTimeToTime64(const SYSTEMTIME& time, bool local) {
    // The local case calls the one-argument SystemTime conversion; the other case calls the UTC
    // one.
    return local ? SystemTimeToTime64(time) : SystemTimeToUnixUtc(time);
}

SYSTEMTIME Time64ToSystemTime(int64_t seconds, bool local) {
    SYSTEMTIME out{};
    // Zero or negative seconds, and a failed conversion, both give an all-zero record.
    if (seconds <= 0)
        return out;
    const bool ok = local ? Time64ToSystemTime(&out, seconds) : UnixUtcToSystemTime(seconds, &out);
    if (!ok)
        return SYSTEMTIME{};
    // The milliseconds are cleared because whole seconds carry none.
    out.wMilliseconds = 0;
    return out;
}

void AddSecondsUtc(SYSTEMTIME* out, const SYSTEMTIME& in, int64_t seconds) {
    if (out)
        *out = Time64ToSystemTime(SystemTimeToTime64(in, false) + seconds, false);
}

int ValueToX(const QRect& rect, double value, double minimum, double maximum) {
    if (minimum >= maximum || rect.isEmpty())
        return 0;
    // The value is divided by units per pixel. For example, 50 on a 0 to 100 scale across a width
    // of 200 starting at x 10 gives 10 + 50 / 0.5 = 110. Values outside the scale land outside the
    // rectangle, and the result is truncated toward zero.
    return static_cast<int>(rect.left() + (value - minimum) / ((maximum - minimum) / rect.width()));
}

// ---- windows and the system --------------------------------------------------------------

void MoveWindowKeepRatio(QWidget* window, int left, int top, int right, int bottom, int mode) {
    if (!window || left >= right || top >= bottom)
        return;
    const int width = right - left, height = bottom - top;
    if (mode == 1) {
        window->setGeometry(left, top, width, height);
        window->update();
        return;
    }
    // The ratio is height over width: 0.5625 is 9/16 and 0.75 is 3/4. Any other mode uses the
    // rectangle's own ratio, so the window fills it unchanged.
    const double ratio = mode == 3   ? 0.75
                         : mode == 2 ? 0.5625
                                     : static_cast<double>(height) / width;
    int w = width, h = height;
    // When the area is taller than the ratio the height shrinks; otherwise the width does. For
    // example, mode 2 in a 400 by 400 area gives h = 225, placed 87 pixels below the top.
    if (static_cast<double>(height) / width > ratio)
        h = static_cast<int>(width * ratio);
    else
        w = static_cast<int>(height / ratio);
    window->setGeometry(left + (width - w) / 2, top + (height - h) / 2, w, h);
    window->update();
}

QString PrivateTempFolder() {
    return QString::fromStdString(TempFolder().Path());
}

QString MakeTempFileName(const QString& prefix, const QString& extension) {
    const std::string& folder = TempFolder().Path();
    if (folder.empty())
        return QString();
    const QByteArray suffix = SafeNamePart(extension).toUtf8();
    // The six X's must come right before the suffix, and mkostemps is given the suffix length so
    // the extension is kept.
    std::string pattern =
        folder + SafeNamePart(prefix).toStdString() + "XXXXXX" + std::string(suffix.constData());
    // mkostemps makes the name unique and the file new (O_EXCL), readable by its owner only.
    const int fd = mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        KLOG(2, "temporary file %s could not be made", pattern.c_str());
        return QString();
    }
    // The descriptor is closed, but the empty file stays so the name remains reserved.
    close(fd);
    return QString::fromStdString(pattern);
}

bool IsLocalDriveRoot(const QString& mountPoint) {
    // A path matches when it is a base or lies below one. A bare /media or /run/media returns
    // false, since only the entries inside them are drives, but /mnt itself counts. For example,
    // "/media/usb" is true, "/media" false, "/mnt" true and "/mediax" false.
    for (const char* base : {"/media", "/run/media", "/mnt"}) {
        const QString b = QLatin1String(base);
        if (mountPoint == b || mountPoint.startsWith(b + QLatin1Char('/')))
            return mountPoint.size() > b.size() || b == QLatin1String("/mnt");
    }
    return false;
}

std::vector<LocalDrive> SelectLocalDrives(const std::vector<VolumeInfo>& volumes) {
    // Kernel, RAM and optical file systems are never recorder drives.
    static const char* const kSkipped[] = {
        "proc",    "sysfs",           "devtmpfs",   "devpts",      "tmpfs",
        "ramfs",   "cgroup",          "cgroup2",    "securityfs",  "pstore",
        "bpf",     "tracefs",         "debugfs",    "configfs",    "fusectl",
        "mqueue",  "hugetlbfs",       "autofs",     "binfmt_misc", "rpc_pipefs",
        "nsfs",    "efivarfs",        "iso9660",    "udf",         "squashfs",
        "overlay", "fuse.gvfsd-fuse", "fuse.portal"};
    std::vector<LocalDrive> drives;
    for (const VolumeInfo& volume : volumes) {
        // Volumes that are not ready, the root, paths outside the drive roots, and paths
        // containing U+FFFD are skipped.
        if (!volume.ready || volume.rootPath == QLatin1String("/") ||
            !IsLocalDriveRoot(volume.rootPath) ||
            volume.rootPath.contains(QChar::ReplacementCharacter))
            continue;
        // The lowercased type must equal a listed name exactly, so FUSE types not in the list
        // still pass.
        const QByteArray type = volume.fileSystemType.toLower();
        if (std::any_of(std::begin(kSkipped), std::end(kSkipped),
                        [&](const char* skipped) { return type == skipped; }))
            continue;
        QString caption = volume.label;
        // Without a label the caption is the last non-empty path section: "/media/user/DISK" gives
        // "DISK".
        if (caption.isEmpty())
            caption = volume.rootPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        drives.push_back({volume.rootPath, caption});
    }
    // Sorting first lets std::unique, which removes only adjacent equal entries, drop every
    // repeated path. One entry of each set of equal paths is kept.
    std::sort(drives.begin(), drives.end(), [](const LocalDrive& a, const LocalDrive& b) {
        return WideStringLess()(a.path, b.path);
    });
    drives.erase(
        std::unique(drives.begin(), drives.end(),
                    [](const LocalDrive& a, const LocalDrive& b) { return a.path == b.path; }),
        drives.end());
    return drives;
}

std::vector<VolumeInfo> MountedVolumes() {
    std::vector<VolumeInfo> volumes;
    // Invalid QStorageInfo entries are left out.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid())
            volumes.push_back(
                {volume.rootPath(), volume.fileSystemType(), volume.name(), volume.isReady()});
    }
    return volumes;
}

void GetLocalDrives(std::vector<LocalDrive>* drives) {
    if (drives)
        *drives = SelectLocalDrives(MountedVolumes());
}

void GetLocalDrives(std::vector<QString>* drives) {
    if (!drives)
        return;
    drives->clear();
    // This gives the same selection and order as the LocalDrive overload, with the paths only.
    for (const LocalDrive& drive : SelectLocalDrives(MountedVolumes()))
        drives->push_back(drive.path);
}

bool RunCommandLine(const QStringList& arguments) {
    // An empty list, or an empty program name, returns false without starting anything.
    // startDetached hands the arguments to the program directly.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return false;
    return QProcess::startDetached(arguments.first(), arguments.mid(1));
}

bool CopyFileGroupRecord(FileGroupCopy* destination, const FileGroupRecord& source) {
    if (!destination)
        return false;
    // The count is checked before any path is read.
    if (source.count < 0 || source.count > AV_MAX_GROUP_FILES) {
        KLOG(2, "file group with %d paths not listed", source.count);
        return false;
    }
    for (int i = 0; i < source.count; ++i) {
        // Each of the first `count` paths must hold a NUL within AV_PATH_SIZE bytes, or the record
        // is refused.
        if (!std::memchr(source.paths[i], 0, AV_PATH_SIZE)) {
            KLOG(2, "file group with an unterminated path %d not listed", i);
            return false;
        }
    }
    // The value-initialised copy is all zero bytes, previewPath included, which is why the preview
    // path comes out empty.
    FileGroupCopy copy{};
    for (int i = 0; i < AV_MAX_GROUP_FILES; ++i) {
        // Every slot up to AV_MAX_GROUP_FILES is copied, including those past `count`. strnlen is
        // bounded by AV_PATH_SIZE - 1, so each copied path keeps at least its last byte 0 from the
        // zeroed copy.
        const size_t length = strnlen(source.paths[i], AV_PATH_SIZE - 1);
        std::memcpy(copy.group.paths[i], source.paths[i], length);
        copy.group.channels[i] = source.channels[i];
    }
    // The destination is written in one assignment after all fields are set, so a refusal earlier
    // leaves it untouched.
    copy.group.count = source.count;
    copy.group.start = source.start;
    copy.group.durationMs = source.durationMs;
    copy.group.eventFlag = source.eventFlag;
    copy.group.ioName = source.ioName;
    *destination = copy;
    return true;
}

bool WideStringLess::operator()(const QString& a, const QString& b) const {
    // UTF-16 code units are compared without regard to locale, so "Z" sorts before "a". When one
    // string is a prefix of the other, the shorter sorts first: "ab" before "abc".
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

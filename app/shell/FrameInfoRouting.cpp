/*
 * Takes apart each frame-information block of a playing recording and turns its parts into display
 * texts. SplitFrameInfo reads the flags and copies each GPS, G-sensor and status part that fits
 * into a post, each with the same 8-byte time. PostFrameInfo then sends those posts to the main
 * dialog, tagged with the play number. The play number is a counter shared between the thread that
 * posts and the one that ends plays. The remaining functions format fixes, speeds, directions and
 * statuses for the map popup, and coordinates may pass through the map given in CoordinateContext.
 */
#include "FrameInfoRouting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <QStringList>

#include "GMap.h"
#include "Language.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "UiLog.h"

namespace {

// The header takes four bytes; only the first two are read as flags, and the first part starts
// right after the header.
constexpr int kFlagsBytes = 4;

// This is atomic because PostFrameInfo reads it while EndFrameInfoPlay may increment it from
// another thread, with no lock between them.
std::atomic<uint32_t> g_playNumber{0};

// Little-endian: byte i holds bits 8i to 8i+7, so 0x0102 becomes 02 01 00 00 00 00 00 00.
// FrameInfoTime reverses this.
QByteArray TimeBlock(uint64_t time) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(time >> (8 * i));
    return QByteArray(reinterpret_cast<const char*>(bytes), 8);
}

template <typename Part>
Part ReadPart(const uint8_t* at) {
    Part part;
    std::memcpy(&part, at, sizeof(Part));
    return part;
}

// Seven decimals with a point, whatever the locale.
QString CoordinateText(double value) {
    return QString::number(value, 'f', 7);
}

// The unit after a speed: miles per hour for unit 2, knots for unit 3, else km/h.
QLatin1String SpeedUnitSuffix(int unit) {
    return QLatin1String(unit == 2 ? " mp/h" : unit == 3 ? " kn" : " km/h");
}

// Only the caption is escaped here; callers must escape `text` themselves when it comes from the
// recording.
QString Row(int caption, const QString& text) {
    return QStringLiteral("<span class ='b'>") +
           CLanguage::Instance()->GetString(caption).toHtmlEscaped() + QStringLiteral(":</span>") +
           text + QStringLiteral("<br/>");
}

}  // namespace

std::vector<FrameInfoPost> SplitFrameInfo(const uint8_t* data, int32_t length, uint64_t time) {
    std::vector<FrameInfoPost> posts;
    // A null block, or one shorter than the header (including a negative length), yields no posts.
    if (!data || length < kFlagsBytes)
        return posts;
    // The length is clamped, so a larger length never makes the parser read past
    // kFrameInfoMaxLength bytes.
    const size_t size = static_cast<size_t>(std::min(length, kFrameInfoMaxLength));
    // The flags are a little-endian 16-bit value taken from bytes 0 and 1.
    const uint16_t flags = static_cast<uint16_t>(data[0] | data[1] << 8);
    const QByteArray timeBlock = TimeBlock(time);
    size_t at = kFlagsBytes;
    // Each part is checked to fit before it is read. For example, a 44-byte GPS part at offset 4
    // needs a size of at least 48.
    auto holds = [&](size_t bytes) { return at + bytes <= size; };

    if (flags & FRAMEINFO_GPS) {
        // A truncated part ends parsing, because the offsets of the parts after it depend on its
        // size.
        if (!holds(sizeof(GpsInfo)))
            return posts;
        const GpsInfo gps = ReadPart<GpsInfo>(data + at);
        // An invalid fix is not posted, but its bytes are still skipped so the later parts line
        // up.
        if (gps.valid != 0) {
            posts.push_back({WM_GPS_INFO,
                             QByteArray(reinterpret_cast<const char*>(data + at), sizeof(GpsInfo)),
                             timeBlock});
        }
        at += sizeof(GpsInfo);
    }
    if (flags & FRAMEINFO_GSENSOR) {
        if (!holds(sizeof(GSensorInfo)))
            return posts;
        const GSensorInfo entry = ReadPart<GSensorInfo>(data + at);
        if (entry.divisor != 0) {
            posts.push_back(
                {WM_GSENSOR_INFO,
                 QByteArray(reinterpret_cast<const char*>(data + at), sizeof(GSensorInfo)),
                 timeBlock});
        }
        at += sizeof(GSensorInfo);  // the first entry only, however many the writer put
    }
    // Status is the last part, so a short block simply leaves it out.
    if ((flags & FRAMEINFO_STATUS) && holds(sizeof(StatusInfo))) {
        posts.push_back({WM_STATUS_INFO,
                         QByteArray(reinterpret_cast<const char*>(data + at), sizeof(StatusInfo)),
                         timeBlock});
    }
    return posts;
}

int PostFrameInfo(const uint8_t* data, int32_t length, uint64_t time) {
    int posted = 0;
    // Each post's buffers are moved into PostMessageTo, and the play number is read at the moment
    // each post is sent.
    for (FrameInfoPost& post : SplitFrameInfo(data, length, time)) {
        if (post.message == WM_GPS_INFO) {
            const GpsInfo gps =
                ReadPart<GpsInfo>(reinterpret_cast<const uint8_t*>(post.part.constData()));
            // A line for every fix (one a second): a tracing aid, below the default level.
            LogText(kFixTraceLevel, QStringLiteral("GpsAngle:%1").arg(gps.direction));
        }
        // Only successful posts are counted; a failed one is not retried.
        if (PostMessageTo(kReceiverMainDialog, post.message, std::move(post.part),
                          std::move(post.time), FrameInfoPlayNumber()))
            ++posted;
    }
    return posted;
}

uint32_t FrameInfoPlayNumber() {
    return g_playNumber.load();
}

void EndFrameInfoPlay() {
    // This is an atomic increment, so posts already made keep the old number and can be told
    // apart.
    ++g_playNumber;
}

uint64_t FrameInfoTime(const QByteArray& time) {
    // Bytes beyond the eighth are ignored.
    if (time.size() < 8)
        return 0;
    uint64_t value = 0;
    // Starting from the last byte and shifting left rebuilds the value TimeBlock stored, so 02 01
    // followed by six zeros gives 0x0102.
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(time[i]);
    return value;
}

CoordinateContext CoordinateContext::FromSettings(const CGMap* map) {
    CoordinateContext context;
    context.mapType = CSetting::Instance()->GetMapType();
    context.fixGps = CSetting::Instance()->IsFixGps();
    context.map = map;
    return context;
}

bool GpsCoordinateText(const GpsInfo& gps, const CoordinateContext& context, QString* longitude,
                       QString* latitude) {
    if (gps.valid == 0)
        return false;
    double lon = gps.longitude;
    double lat = gps.latitude;
    // A map that converts or corrects the fix gives the place shown; when it cannot, the
    // fix is shown as it came.
    if (context.map) {
        double outLon = 0, outLat = 0;
        bool done = false;
        // Map type 3 goes through ConvertGps, and type 0 through FixGps only when correction is
        // on. Every other type shows the fix unchanged.
        if (context.mapType == 3)
            done = context.map->ConvertGps(0, lon, lat, 2, &outLon, &outLat);
        else if (context.mapType == 0 && context.fixGps)
            done = context.map->FixGps(lon, lat, &outLon, &outLat);
        // A failed call or a non-finite result keeps the raw fix.
        if (done && std::isfinite(outLon) && std::isfinite(outLat)) {
            lon = outLon;
            lat = outLat;
        }
    }
    *longitude = CoordinateText(lon);
    *latitude = CoordinateText(lat);
    return true;
}

int DirectionSector(int degrees) {
    // Adding 22 rounds to the nearest 45 degrees, and & 7 folds 8 back to 0. For example, 337
    // gives 359 / 45 = 7, while 338 gives 360 / 45 = 8, which becomes sector 0.
    return ((degrees + 22) / 45) & 7;
}

QString DirectionName(int degrees) {
    // Sectors 0 to 7 map to string ids 20077 to 20084.
    return CLanguage::Instance()->GetString(20077 + DirectionSector(degrees));
}

QString SpeedLabel(int tenths, int unit) {
    // For example, 654 tenths gives "65.4". abs keeps the digit after the point unsigned.
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(std::abs(tenths % 10)) +
           SpeedUnitSuffix(unit);
}

QString SpeedPopupText(int tenths, int unit, int showDirection, int degrees) {
    // Knots read "kn" here as in the label and the picture sheet.
    const QString speed = QString::number(tenths / 10.0, 'f', 2) + SpeedUnitSuffix(unit);
    if (showDirection == 0)
        return speed;
    return speed + QLatin1Char('(') + DirectionName(degrees) + QLatin1Char(')');
}

QString StatusTexts(const StatusInfo& status) {
    CLanguage* language = CLanguage::Instance();
    QStringList pieces;
    if (status.acc == 1)
        pieces << language->GetString(62006);
    else if (status.acc == 0)
        pieces << language->GetString(62007);
    if (status.signal != 0)
        pieces << language->GetString(63000);
    if (status.signalBits & 1)
        pieces << language->GetString(63001);
    if (status.signalBits & 2)
        pieces << language->GetString(63002);
    return pieces.join(QLatin1Char(','));
}

QString FormatVehicleInfoHtml(const GpsInfo& gps, const StatusInfo& status, const SYSTEMTIME& time,
                              const QString& driver, const CoordinateContext& context) {
    QString longitude, latitude;
    // The return value is not checked. For an invalid fix both texts stay empty and the position
    // row shows only ", ".
    GpsCoordinateText(gps, context, &longitude, &latitude);
    const QString when = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth,
                                           time.wDay, time.wHour, time.wMinute, time.wSecond);
    QString html;
    html += Row(10153, when);
    html += Row(11112,
                SpeedPopupText(gps.speed / 10, gps.speedUnit, status.showDirection, gps.direction)
                    .toHtmlEscaped());
    html += Row(11111, driver.toHtmlEscaped());
    html += Row(10037, longitude + QStringLiteral(", ") + latitude);
    html += Row(10160, QString());
    html += Row(10157, StatusTexts(status).toHtmlEscaped());
    // The trailing non-breaking space follows the last row.
    html += QStringLiteral("&nbsp;");
    return html;
}

bool ScaleGSensor(const GSensorInfo& entry, SensorSample* sample) {
    if (entry.divisor == 0)
        return false;
    // Integer arithmetic truncates toward zero. For example, x = 512 with divisor 256 gives 2048.
    sample->x = entry.x * 1024 / entry.divisor;
    sample->y = entry.y * 1024 / entry.divisor;
    sample->z = entry.z * 1024 / entry.divisor;
    return true;
}

bool CMapUpdateThrottle::Due(uint32_t nowTick, uint32_t intervalMs) {
    // Unsigned subtraction stays correct across a tick wrap. With m_last = 0xFFFFFF00 and nowTick
    // = 0x100, the difference is 0x200 (512 ms).
    if (nowTick - m_last < intervalMs)
        return false;
    m_last = nowTick;
    return true;
}

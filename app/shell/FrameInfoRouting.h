#pragma once
// Information blocks of a playing recording, taken apart on the engine's thread and turned
// into the texts the map vehicle and its popup show.
//
// SplitFrameInfo is the body of the frame-information callback: it reads the block's flags
// and copies each part it carries (a valid GPS fix, a G-sensor entry whose divisor is not 0,
// the status part) into the blocks the main dialog receives with WM_GPS_INFO,
// WM_GSENSOR_INFO and WM_STATUS_INFO. It touches no window; a part the block's length does
// not hold whole is not read.

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "AVFileRecords.h"
#include "SystemTime.h"

class CGMap;

// The longest block the callback reads, whatever length it is given: the header, a GPS
// part, ten G-sensor entries and the status part.
constexpr int32_t kFrameInfoMaxLength = 316;

struct FrameInfoPost {
    int message = 0;  // WM_GPS_INFO, WM_GSENSOR_INFO or WM_STATUS_INFO
    QByteArray part;  // 44, 24 or 28 bytes
    QByteArray time;  // the block's time in microseconds, 8 bytes, low half first
};

// The parts of one block in the order the callback posts them.
std::vector<FrameInfoPost> SplitFrameInfo(const uint8_t* data, int32_t length, uint64_t time);

// The log level of the direction line written for each valid fix ("GpsAngle:<degrees>"):
// below the default level 2, so it is written only when the log is set to trace.
constexpr int kFixTraceLevel = 1;

// Copies the parts out of `data` and posts them to the main dialog, each with the number of
// the play it belongs to as its wParam; a block whose post fails is dropped. Returns the
// number of parts posted.
int PostFrameInfo(const uint8_t* data, int32_t length, uint64_t time);

// The number of the present play. A stop ends it (`EndFrameInfoPlay`, once the engine has
// stopped calling back): parts still on their way from the ended play carry an older number,
// so the dialog knows them and keeps them off the map it has cleared.
uint32_t FrameInfoPlayNumber();
void EndFrameInfoPlay();

// The block's time back from its 8-byte form; 0 when the block is short.
uint64_t FrameInfoTime(const QByteArray& time);

// How coordinates are shown: the map type and GPS correction flag of the settings, and the
// map that converts or corrects them (none: the texts stay as the fix gives them).
struct CoordinateContext {
    int mapType = 0;
    int fixGps = 0;
    const CGMap* map = nullptr;
    // The settings' map type and correction flag with `map`.
    static CoordinateContext FromSettings(const CGMap* map);
};

// Longitude and latitude with seven decimals and a decimal point in every locale; false,
// texts untouched, for a fix that is not valid.
bool GpsCoordinateText(const GpsInfo& gps, const CoordinateContext& context, QString* longitude,
                       QString* latitude);

// 0 north, then clockwise in steps of 45 degrees.
int DirectionSector(int degrees);
// The language's name of the sector.
QString DirectionName(int degrees);
// "65.4 km/h" from tenths of the unit: " mp/h" for unit 2, " kn" for unit 3, else " km/h".
QString SpeedLabel(int tenths, int unit);
// "65.40 km/h", with "(North-east)" after it when `showDirection` is not 0.
QString SpeedPopupText(int tenths, int unit, int showDirection, int degrees);
// The status texts joined by ",": ACC on or off, the vehicle signal, left and right turn.
QString StatusTexts(const StatusInfo& status);
// The map vehicle's popup: time, speed, driver, position, alarm and status rows. Every text
// from the recording is escaped, so it never becomes markup.
QString FormatVehicleInfoHtml(const GpsInfo& gps, const StatusInfo& status, const SYSTEMTIME& time,
                              const QString& driver, const CoordinateContext& context);

// A sensor sample as the curve takes it: each axis * 1024 / divisor.
struct SensorSample {
    int x = 0, y = 0, z = 0;
};
// False for an entry whose divisor is 0.
bool ScaleGSensor(const GSensorInfo& entry, SensorSample* sample);

// Lets the map move at most once per interval: the first call after `intervalMs` have
// passed since the last one it allowed (ticks wrap at 2^32) says yes.
class CMapUpdateThrottle {
public:
    explicit CMapUpdateThrottle(uint32_t startTick) : m_last(startTick) {}
    bool Due(uint32_t nowTick, uint32_t intervalMs);

private:
    uint32_t m_last;
};

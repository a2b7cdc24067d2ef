#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SystemTime.h"

// One position fix along a route.
struct GpsFix {
    int64_t offsetUs = 0;  // from the start of the recording
    SYSTEMTIME time{};     // wall-clock time of the fix (no time zone)
    bool valid = true;     // false: the receiver had no fix (NMEA status V)
    double latitude = 0;   // degrees, negative south
    double longitude = 0;  // degrees, negative west
    double speedKmh = 0;
    double headingDeg = 0;  // 0 to below 360
};

// One acceleration sample, in g.
struct GSensorSample {
    int64_t offsetUs = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    // The axis as a stored integer when `divisor` stands for 1 g (1024 and 100 are in use).
    static int16_t Scaled(double g, int divisor);
};

// The vehicle's status and input/output lines at one moment.
struct StatusSample {
    int64_t offsetUs = 0;
    bool acc = true;     // ignition on
    uint8_t ioMask = 0;  // bit n = input line n active
};

struct RouteSpec {
    double startLatitude = 22.5431;
    double startLongitude = 114.0579;
    SYSTEMTIME start{2024, 5, 2, 14, 8, 30, 0, 0};
    int durationMs = 60000;
    int fixIntervalMs = 1000;
    int gsensorPerFix = 10;  // samples spread evenly over each fix interval
    double speedKmh = 40;    // mean speed; the speed swings around it
    double headingDeg = 60;
    double turnDegPerFix = 2;
    // Fixes [noFixFrom, noFixFrom + noFixCount) are reported without a fix.
    int noFixFrom = -1;
    int noFixCount = 0;
    int ioPeriodFixes = 5;  // the active input line moves on every this many fixes
    // From fix speedStepFix on the speed jumps to speedStepKmh; before it the speed stays at
    // speedKmh. Both without the swing. -1: the swinging speed throughout.
    int speedStepFix = -1;
    double speedStepKmh = 0;

    // Ready-made routes: "north-east" (the default), "south-west", "south-east",
    // "north-west", "greenwich" (crosses longitude 0 going east), "equator" (crosses
    // latitude 0 going north) and "speed-step" (20 km/h, then 100 km/h from the eleventh fix
    // on). False for another name.
    static bool Preset(const std::string& name, RouteSpec* spec);
    static std::vector<std::string> PresetNames();
};

// A deterministic drive: fixes at a fixed interval, G-sensor samples between them (with one
// hard brake a third of the way in), and the status lines. The same spec gives the same
// route, so a test can compare what a reader gives back with what a writer stored.
class GpsRoute {
public:
    explicit GpsRoute(const RouteSpec& spec);

    const RouteSpec& spec() const { return m_spec; }
    const std::vector<GpsFix>& fixes() const { return m_fixes; }
    const std::vector<GSensorSample>& gsensor() const { return m_gsensor; }
    const std::vector<StatusSample>& status() const { return m_status; }

    // The G-sensor samples that belong to fix `index` (gsensorPerFix of them).
    std::vector<GSensorSample> GSensorOfFix(size_t index) const;

private:
    RouteSpec m_spec;
    std::vector<GpsFix> m_fixes;
    std::vector<GSensorSample> m_gsensor;
    std::vector<StatusSample> m_status;
};

/*
 * Builds a repeatable drive from a RouteSpec. The constructor steps fix by fix, working out each
 * next position from the current speed and heading. For each fix it appends one status sample and
 * gsensorPerFix acceleration samples, so the vectors stay aligned and GSensorOfFix can slice them
 * by index.
 */
#include "GpsRoute.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMetresPerDegree = 111320.0;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// start + offset milliseconds, carrying into the seconds.
SYSTEMTIME AddMilliseconds(const SYSTEMTIME& start, int64_t ms) {
    // Start 750 ms plus 1500 ms gives 2250: 2 whole seconds are added through SystemTimeAddSeconds
    // to the start with its milliseconds zeroed, and 250 becomes the millisecond field.
    int64_t total = start.wMilliseconds + ms;
    SYSTEMTIME out{};
    SYSTEMTIME base = start;
    base.wMilliseconds = 0;
    SystemTimeAddSeconds(&out, base, total / 1000);
    out.wMilliseconds = static_cast<uint16_t>(total % 1000);
    return out;
}

}  // namespace

// Rounds and clamps to the int16 range instead of wrapping; with divisor 1024, -0.6 g becomes
// -614.
int16_t GSensorSample::Scaled(double g, int divisor) {
    double v = std::round(g * divisor);
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

bool RouteSpec::Preset(const std::string& name, RouteSpec* spec) {
    // Each preset overrides the defaults only where it differs; an unknown name returns false and
    // leaves *spec unchanged.
    RouteSpec s;
    if (name == "north-east") {
        // the defaults
    } else if (name == "south-west") {
        s.startLatitude = -33.4489;
        s.startLongitude = -70.6693;
        s.headingDeg = 200;
    } else if (name == "south-east") {
        s.startLatitude = -33.8688;
        s.startLongitude = 151.2093;
        s.headingDeg = 300;
    } else if (name == "north-west") {
        s.startLatitude = 40.7128;
        s.startLongitude = -74.0060;
        s.headingDeg = 20;
    } else if (name == "greenwich") {
        s.startLatitude = 51.4779;
        s.startLongitude = -0.0030;
        s.headingDeg = 90;
        s.turnDegPerFix = 0;
        s.speedKmh = 60;
    } else if (name == "equator") {
        s.startLatitude = -0.0030;
        s.startLongitude = 32.5825;
        s.headingDeg = 0;
        s.turnDegPerFix = 0;
        s.speedKmh = 60;
    } else if (name == "speed-step") {
        s.speedKmh = 20;
        s.speedStepFix = 10;
        s.speedStepKmh = 100;
    } else {
        return false;
    }
    *spec = s;
    return true;
}

std::vector<std::string> RouteSpec::PresetNames() {
    return {"north-east", "south-west", "south-east", "north-west",
            "greenwich",  "equator",    "speed-step"};
}

GpsRoute::GpsRoute(const RouteSpec& spec) : m_spec(spec) {
    // Intervals below 1 ms become 1 so nothing divides by zero; the defaults give 60 fixes with
    // the hard brake on fix 20.
    const int interval = std::max(1, spec.fixIntervalMs);
    const int count = std::max(0, spec.durationMs) / interval;
    const double dt = interval / 1000.0;
    const int perFix = std::max(0, spec.gsensorPerFix);
    double lat = spec.startLatitude, lon = spec.startLongitude;
    double heading = spec.headingDeg;
    const int brakeFix = count / 3;

    for (int i = 0; i < count; ++i) {
        const int64_t offsetMs = static_cast<int64_t>(i) * interval;
        GpsFix fix;
        fix.offsetUs = offsetMs * 1000;
        fix.time = AddMilliseconds(spec.start, offsetMs);
        // The defaults (-1 and 0) make the range empty, so every fix is valid.
        fix.valid = !(i >= spec.noFixFrom && i < spec.noFixFrom + spec.noFixCount);
        if (spec.speedStepFix >= 0)
            fix.speedKmh = i < spec.speedStepFix ? spec.speedKmh : spec.speedStepKmh;
        else
            fix.speedKmh = std::max(0.0, spec.speedKmh + 0.25 * spec.speedKmh * std::sin(i / 7.0));
        // Headings in hundredths of a degree, as the sentences print them.
        double h = std::round(std::fmod(std::fmod(heading, 360.0) + 360.0, 360.0) * 100.0) / 100.0;
        // Rounding can turn 359.996 into 360.00, which is stored as 0 to stay below 360.
        fix.headingDeg = h >= 360.0 ? 0.0 : h;
        fix.latitude = lat;
        fix.longitude = lon;
        m_fixes.push_back(fix);

        StatusSample st;
        st.offsetUs = fix.offsetUs;
        st.acc = true;
        // With ioPeriodFixes 5, fixes 0 to 4 set bit 0, fixes 5 to 9 set bit 1, and fix 20 is back
        // at bit 0.
        st.ioMask = static_cast<uint8_t>(1u << ((i / std::max(1, spec.ioPeriodFixes)) % 4));
        m_status.push_back(st);

        for (int k = 0; k < perFix; ++k) {
            GSensorSample g;
            // An interval of 1000 ms with 10 samples per fix gives offsets +0, +100000, up to
            // +900000 us.
            g.offsetUs = fix.offsetUs + static_cast<int64_t>(interval) * 1000 * k / perFix;
            const double t = g.offsetUs / 1e6;
            g.x = 0.05 * std::sin(2.0 * t);
            g.y = 0.02 * std::cos(3.0 * t);
            g.z = 1.0 + 0.01 * std::sin(t);
            // All samples of the brake fix read -0.6 g on x; routes of two fixes or fewer get no
            // brake.
            if (i == brakeFix && count > 2)
                g.x = -0.6;
            m_gsensor.push_back(g);
        }

        // Flat-earth step using the rounded heading. The longitude scale uses the new latitude's
        // cosine, floored at 0.01 so it cannot divide by zero near the poles.
        const double metres = fix.speedKmh / 3.6 * dt;
        lat += metres * std::cos(Radians(fix.headingDeg)) / kMetresPerDegree;
        lon += metres * std::sin(Radians(fix.headingDeg)) /
               (kMetresPerDegree * std::max(0.01, std::cos(Radians(lat))));
        heading += spec.turnDegPerFix;
    }
}

std::vector<GSensorSample> GpsRoute::GSensorOfFix(size_t index) const {
    const size_t perFix = static_cast<size_t>(std::max(0, m_spec.gsensorPerFix));
    std::vector<GSensorSample> out;
    // An index past the last fix, or gsensorPerFix 0, gives an empty vector.
    if (index >= m_fixes.size())
        return out;
    auto first = m_gsensor.begin() + static_cast<std::ptrdiff_t>(index * perFix);
    out.assign(first, first + static_cast<std::ptrdiff_t>(perFix));
    return out;
}

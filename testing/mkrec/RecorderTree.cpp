/*
 * Turns a TreeSpec into the time-ordered RecordingPlans of a whole card and hands them to a
 * RecorderFormat. Validate keeps the spec's numbers in range. Plan lays out each day from those
 * numbers alone. Check runs Validate and then the format's Check on every plan. Write calls Check
 * before writing anything, so a plan the format refuses anywhere in the tree stops the run before
 * its first file; it then writes the plans in order and stops at the first write that fails.
 */
#include "RecorderTree.h"

#include <algorithm>

// Only the format changes; every other field keeps TreeSpec's defaults: two days from 2024-05-14,
// four 352x288 channels at 25 fps, and two 20 s normal recordings plus one 10 s alarm a day.
TreeSpec TreeSpec::Demo() {
    TreeSpec spec;
    spec.format = "larch";
    return spec;
}

// The rules are tested in order and the first one broken gives the message, so a spec with several
// faults reports only the earliest.
std::string TreeSpec::Validate() const {
    if (!IsValidSystemTime(firstDay) || firstDay.wYear < 2000 || firstDay.wYear > 2037) {
        return "first day must be a date from 2000 to 2037";
    }
    if (days < 1 || days > kMaxDays)
        return "days must be 1 to 366";
    if (channels < 1 || channels > 16)
        return "channels must be 1 to 16";
    if (normalPerDay < 0 || normalPerDay > 20 || alarmPerDay < 0 || alarmPerDay > 20) {
        return "recordings per day must be 0 to 20";
    }
    if (everyMinutes < 0 || everyMinutes > 1440)
        return "the interval must be 0 to 1440 minutes";
    // Each recording must fit inside one interval: with every 10 minutes a length of 599 s passes
    // and 600 s is refused.
    if (everyMinutes > 0 && lengthS >= everyMinutes * 60)
        return "a recording must end before the next one starts";
    // With an interval set, Plan ignores normalPerDay and alarmPerDay, so both may then be zero.
    if (everyMinutes == 0 && normalPerDay + alarmPerDay == 0)
        return "a day needs at least one recording";
    for (int code : alarmCodes)
        if (code < 1 || code > 255)
            return "alarm codes must be 1 to 255";
    if (lengthS < 1 || lengthS > 3600 || alarmLengthS < 1 || alarmLengthS > 3600) {
        return "lengths must be 1 to 3600 seconds";
    }
    if (fps < 1 || fps > 60)
        return "frame rate must be 1 to 60";
    if (staggerSeconds < 0 || staggerSeconds > 600)
        return "the stagger must be 0 to 600 seconds";
    return {};
}

std::vector<RecordingPlan> RecorderTree::Plan(const TreeSpec& spec) {
    std::vector<RecordingPlan> plans;
    // Only kinds that are actually planned count: with 30 s normals and 60 s alarms this is 60;
    // with no alarms a day it is just the normal length.
    const int longest = std::max(spec.normalPerDay > 0 ? spec.lengthS : 0,
                                 spec.alarmPerDay > 0 ? spec.alarmLengthS : 0);
    // Two minutes between recordings, counted from the last channel's end.
    const int slot = longest + (spec.channels - 1) * spec.staggerSeconds + 120;
    const bool allDay = spec.everyMinutes > 0;
    int sequence = 0;
    for (int d = 0; d < spec.days; ++d) {
        SYSTEMTIME day{};
        // Whole days are added as seconds, so month and year rollover come from
        // SystemTimeAddSeconds: 2024-02-28 plus two days is 2024-03-01.
        SystemTimeAddSeconds(&day, spec.firstDay, static_cast<int64_t>(d) * 86400);
        day.wHour = allDay ? 0 : 8;
        day.wMinute = day.wSecond = day.wMilliseconds = 0;
        // Normal and alarm recordings take turns while both remain.
        int normal = allDay ? 1440 / spec.everyMinutes : spec.normalPerDay;
        int alarm = allDay ? 0 : spec.alarmPerDay;
        const int step = allDay ? spec.everyMinutes * 60 : slot;
        size_t alarmsMade = 0;
        for (int k = 0; normal > 0 || alarm > 0; ++k) {
            // Odd slots go to alarms while both kinds remain, and then the rest go to whichever
            // kind is left. One normal and three alarms give N A A A.
            const bool isAlarm = alarm > 0 && (normal == 0 || k % 2 == 1);
            (isAlarm ? alarm : normal)--;
            RecordingPlan p;
            // The step is fixed, so an alarm's slot is as long as the longest recording, whatever
            // its own length.
            SystemTimeAddSeconds(&p.start, day, static_cast<int64_t>(k) * step);
            p.durationMs = (isAlarm ? spec.alarmLengthS : spec.lengthS) * 1000;
            p.alarm = isAlarm;
            if (isAlarm && !spec.alarmCodes.empty())
                p.alarmCode = spec.alarmCodes[alarmsMade++ % spec.alarmCodes.size()];
            p.channels = spec.channels;
            p.codec = spec.codec;
            p.width = spec.width;
            p.height = spec.height;
            p.fps = spec.fps;
            // Every plan of the tree gets the same clip length, longest x fps (60 s at 25 fps is
            // 1500 frames), so the recordings share one clip.
            p.clipFrames = longest * spec.fps;
            p.audio = spec.audio;
            p.gps = spec.gps;
            p.route = spec.route;
            p.staggerSeconds = spec.staggerSeconds;
            p.channelTones = spec.channelTones;
            // The sequence counts across all days and does not restart each day.
            p.sequence = sequence++;
            plans.push_back(p);
        }
    }
    // Only the final plan of the whole tree is left open, not the last one of each day.
    if (spec.unclosedLast && !plans.empty())
        plans.back().closed = false;
    return plans;
}

std::string RecorderTree::Check(const RecorderFormat& format, const TreeSpec& spec) {
    std::string why = spec.Validate();
    if (!why.empty())
        return why;
    // Plan is built only after Validate passes, so the format sees plans whose numbers are in
    // range; the first refusal wins.
    for (const RecordingPlan& p : Plan(spec)) {
        why = format.Check(p);
        if (!why.empty())
            return why;
    }
    return {};
}

bool RecorderTree::Write(const RecorderFormat& format, const std::string& root,
                         const TreeSpec& spec, std::vector<std::string>* files,
                         std::string* error) {
    // Every plan is checked before any write, so a refused recording late in the tree leaves no
    // earlier files behind.
    const std::string why = Check(format, spec);
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    // Plan is recomputed from the same spec and yields the same list that Check saw; paths from
    // all plans accumulate in files.
    for (const RecordingPlan& p : Plan(spec)) {
        if (!format.Write(root, p, files, error))
            return false;
    }
    return true;
}

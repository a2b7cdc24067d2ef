/*
 * Exports recordings from a media part of a disk image into ASF files under
 * ./<name>/<YYYY-MM-DD>/. Run first turns each ticked day into its recordings with a search, then
 * calls ExportOne for each file in order. It reports lines, progress and frame counts through the
 * sink's optional callbacks, and it checks Cancelled() between files and between frames. ExportOne
 * opens a read, takes the stream parameters from the recording's information, makes the folders
 * while remembering those it created, picks a free file name, and copies frames of the recording's
 * channel into that channel's writer slot. When the run ends, folders it made that are still empty
 * are removed.
 */
#include "ExportRoutine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "AsfExport.h"
#include "CivilTime.h"
#include "DiskwalkText.h"
#include "OutputFiles.h"

namespace {

// Creates a folder, or accepts a real folder that exists (never a link to somewhere else).
// `made` is set when this call created it.
bool MakeFolder(const std::string& path, std::string* error, bool* made) {
    *made = false;
    // Only a folder this call created is reported as made, so only such a folder may later be
    // removed by RemoveEmptyFolders.
    if (::mkdir(path.c_str(), 0777) == 0) {
        *made = true;
        return true;
    }
    int e = errno;
    struct stat st {};
    // errno is saved before lstat can change it. lstat does not follow links, so a link to a
    // folder fails S_ISDIR and is refused.
    if (e == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    *error =
        path + ": " +
        (e == EEXIST ? std::string("exists and is not a folder") : std::string(std::strerror(e)));
    return false;
}

// Releases the read and its stream whatever way the export of a file ends.
struct ReadSession {
    // Filled in after construction. The destructor runs on every return from ExportOne and stops
    // the stream (stream > 0 only after DR_StartRead succeeded) before quitting the read (0 means
    // DR_Read_Init failed).
    uint32_t read = 0;
    int stream = 0;
    ~ReadSession() {
        if (stream > 0)
            DR_StopRead(read, stream);
        if (read)
            DR_Read_Quit(read);
    }
};

}  // namespace

CExportRoutine::CExportRoutine(std::string image, const MediaPartEntry& part, Sink sink,
                               const std::atomic<bool>* cancel)
    : m_image(std::move(image)), m_part(part), m_sink(std::move(sink)), m_cancel(cancel) {}

// Lines are dropped when the sink has no line callback.
void CExportRoutine::Line(const std::string& text) const {
    if (m_sink.line)
        m_sink.line(text);
}

// Recordings are numbered from 1 in the search's order. An empty vector comes back when the search
// cannot be opened or DR_Search returns a negative count. Once the search is open, both the list
// and the search are released on either path.
std::vector<ExportItem> CExportRoutine::ListDay(const ExportItem& day) {
    std::vector<ExportItem> out;
    Line(StrPrintf("Start to Search: %s\n", day.text.c_str()));
    uint32_t search = DR_Search_Init(m_image.c_str(), m_part.firstSector, m_part.sectorCount,
                                     m_part.serial, m_part.sectorSize);
    if (!search) {
        Line("Search Init Failed\n");
        return out;
    }
    CCommList<RecordItem_t> records;
    // The window covers the whole day inclusively: a day starting at 1714608000 runs to
    // 1714694399, the last second before the next day.
    DiskSearchCondition condition{0, 0, day.dayStart, day.dayStart + 86399u, 255};
    int n = DR_Search(search, &condition, &records);
    if (n < 0) {
        Line(StrPrintf("Search Failed (%d)\n", n));
    } else {
        Line(StrPrintf("Get %d Records\n", n));
        int position = 0;
        for (auto* node = records.Head(); node; node = node->next) {
            ExportItem item;
            item.position = ++position;
            item.record = node->value;
            item.text = RecordText(node->value);
            out.push_back(item);
        }
    }
    DR_FreeSearch(&records);
    DR_Search_Quit(search);
    return out;
}

// The total is counted after the days are expanded, so progress reads (i + 1, total), for example
// 3 of 7 across every file. A cancel stops both the expansion and the copying.
void CExportRoutine::Run(const std::vector<ExportItem>& items) {
    WriteLog("Start Export\n");
    std::vector<ExportItem> files;
    for (const ExportItem& item : items) {
        if (Cancelled())
            break;
        if (item.kind == ExportItem::Kind::Day) {
            std::vector<ExportItem> listed = ListDay(item);
            files.insert(files.end(), listed.begin(), listed.end());
        } else {
            files.push_back(item);
        }
    }
    int total = static_cast<int>(files.size());
    for (int i = 0; i < total && !Cancelled(); ++i) {
        if (m_sink.progress)
            m_sink.progress(i + 1, total);
        m_results.push_back(ExportOne(files[i]));
    }
    if (Cancelled())
        Line("Export Cancelled\n");
    if (!m_results.empty()) {
        Line("Export Summary:\n");
        for (const ExportFileResult& r : m_results) {
            if (!r.ok && !r.cancelled) {
                // For a RecordText label, the first 17 characters are the file name, for example
                // "T081542000300.asf" (13 + 4).
                Line(r.text.substr(0, 17) + ": FAILED: " + r.error + "\n");
                continue;
            }
            Line(StrPrintf("%s: %d frames written, %d dropped, %s\n", r.path.c_str(), r.written,
                           r.dropped, r.ok ? "OK" : "cancelled (the file ends there)"));
        }
    }
    // Runs after a cancel too, so folders left empty by a cut run are removed.
    RemoveEmptyFolders();
    WriteLog("End Export\n");
    Line("ALL FINISHED\n");
}

void CExportRoutine::RemoveEmptyFolders() {
    // Newest first, so that a day folder goes before the folder that holds it. A folder that
    // holds anything refuses to go, and one that existed before the export is not listed.
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it) {
        if (::rmdir(it->c_str()) == 0)
            WriteLog("Empty Folder Removed: %s\n", it->c_str());
    }
    m_madeFolders.clear();
}

// `fail` is used only before a writer exists, so there is nothing to discard. It returns a copy of
// the result with the error filled in.
ExportFileResult CExportRoutine::ExportOne(const ExportItem& item) {
    ExportFileResult result;
    result.record = item.record;
    result.text = item.text;
    Line(StrPrintf("Export Node: %d, %s\n", item.position, item.text.c_str()));
    WriteLog("ExportOneFile[%d]: %s\n", item.position, item.text.c_str());
    auto fail = [&](const std::string& error) {
        result.error = error;
        Line("Export Failed: " + error + "\n");
        WriteLog("ExportOneFile Failed: %s\n", error.c_str());
        return result;
    };
    const RecordItem_t& record = item.record;
    uint32_t channel = RecordChannel(record);
    // The channel indexes the writer table, which has kSlots slots.
    if (channel >= CAsfExport::kSlots)
        return fail(StrPrintf("channel %u has no writer slot", channel));
    CAsfExport* writers = CAsfExport::GetInstance();
    if (!writers)
        return fail("no memory for the writer table");

    // Declared before the first return that follows it, so every fail() below releases the read
    // and the stream.
    ReadSession session;
    session.read = DR_Read_Init(m_image.c_str(), m_part.firstSector, m_part.sectorCount,
                                m_part.serial, m_part.sectorSize);
    if (!session.read)
        return fail("the disk cannot be read");
    session.stream = DR_StartRead(session.read, 0, &record);
    if (session.stream <= 0)
        return fail(StrPrintf("the recording cannot be read (%d: ", session.stream) +
                    PlatterioResultText(session.stream) + ")");
    DiskRecordInfo info{};
    int r = DR_GetInfo(session.read, &info, &record);
    if (r < 0)
        return fail(StrPrintf("the recording's information cannot be read (%d: ", r) +
                    PlatterioResultText(r) + ")");
    AsfVideoParams video;
    AsfAudioParams audio;
    uint8_t statusBlock[kStatusBlockSize];
    uint32_t statusSize = 0;
    GetStreamParams(info, &video, &audio, statusBlock, &statusSize);

    std::string error;
    // For a recording named "Cam" that starts on 2024-05-02, the folders are "./Cam" and
    // "./Cam/2024-05-02".
    std::string folder = "./" + SafeFolderName(info.name, sizeof info.name);
    CivilTime start = CivilTimeOf(record.w4);
    std::string dayFolder =
        folder + StrPrintf("/%04d-%02d-%02d", start.year, start.month, start.day);
    // The parent is made before the day folder, so m_madeFolders lists it first and the backward
    // walk removes it last.
    for (const std::string& f : {folder, dayFolder}) {
        bool made = false;
        const bool ok = MakeFolder(f, &error, &made);
        if (made)
            m_madeFolders.push_back(f);
        if (!ok)
            return fail(error);
    }
    std::string stem = dayFolder + "/" + AsfFileStem(record);
    std::string path;
    // Tries stem.asf, then stem_1.asf, and so on up to stem_9999.asf, moving on only while
    // CreateWriter reports HALVOR_E_EXISTS. If all of them exist, r is still HALVOR_E_EXISTS and
    // the last path is reported.
    for (int n = 0; n < 10000; ++n) {
        path = n == 0 ? stem + ".asf" : stem + "_" + std::to_string(n) + ".asf";
        r = writers->CreateWriter(channel, path.c_str(), video, audio, statusBlock, statusSize,
                                  &error);
        if (r != HALVOR_E_EXISTS)
            break;
    }
    if (r != 0)
        return fail(path + " cannot be created: " + error);
    result.path = path;
    Line("Start to Export:\n" + path + "\n");
    WriteLog("ExportOneFile Start\n");

    // A dot is printed whenever a frame's time passes the last dotted time by more than 5000000.
    // Because mark starts at 0, the first frame prints a dot when its time is above 5000000.
    uint64_t mark = 0;
    bool dotted = false;
    uint8_t status[sizeof(AsfStatusRecord)];
    while (true) {
        if (Cancelled()) {
            result.cancelled = true;
            break;
        }
        DiskFrameHeader header{};
        uint8_t* raw = nullptr;
        r = DR_ReadFrame(session.read, session.stream, &header, &raw);
        // The holder uses DR_FreeFrame as its deleter, so the frame is freed at the end of each
        // pass, on the breaks as well.
        std::unique_ptr<uint8_t*, int (*)(uint8_t**)> frame(&raw, &DR_FreeFrame);
        // 1 ends the stream normally. Any other non-zero result counts as damage and stops the
        // file.
        if (r == 1)
            break;
        if (r != 0) {
            const int frames = result.written + result.dropped;
            result.error = StrPrintf("the recording is damaged after %d frame%s (%s)", frames,
                                     frames == 1 ? "" : "s", PlatterioResultText(r).c_str());
            break;
        }
        if (header.time > mark + 5000000) {
            Line(".");
            dotted = true;
            mark = header.time;
        }
        // -1 means the frame was skipped and is counted as dropped: another channel, a type of 4
        // or above 5, or a status frame that converts to nothing. 0 means written, and any other
        // writer result is a write failure.
        int written = -1;
        if (header.channel != channel) {
            // a frame of another camera inside this recording: not this file's
        } else if (header.type <= 3) {
            written = writers->WriteFrame(header, raw);
        } else if (header.type == 5) {
            std::memset(status, 0, sizeof status);
            int length = ConvertInfoFrame(writers->StatusRecord(channel), header, raw, status);
            if (length > 0) {
                DiskFrameHeader converted = header;
                converted.length = static_cast<uint32_t>(length);
                written = writers->WriteFrame(converted, status);
            }
        }
        if (written == 0) {
            ++result.written;
            if (m_sink.frameWritten)
                m_sink.frameWritten(result.written);
        } else if (written == -1) {
            ++result.dropped;
        } else {
            result.error = StrPrintf("writing failed after %d frames: ", result.written) +
                           CAsfExport::LastError();
            break;
        }
    }
    // A file with no error is closed. A cancelled one is then renamed as partial, and if the
    // rename fails it stays under its own name.
    if (result.error.empty()) {
        // Whole (or cut where the operator cancelled): finished and put under its name; a
        // cut one under a name that says it is partial.
        r = writers->CloseWriter(channel, &error);
        if (r != 0) {
            result.error = "the file cannot be finished: " + error;
        } else if (result.cancelled) {
            const std::string partial = RenameAsPartial(path, &error);
            if (!partial.empty())
                path = result.path = partial;
            else
                Line("The cancelled file cannot be named partial: " + error + "\n");
        }
    } else {
        writers->DiscardWriter(channel);
    }
    // ok holds only when there is no error and no cancel.
    result.ok = result.error.empty() && !result.cancelled;
    if (dotted)
        Line("\n");
    if (result.ok) {
        Line("Export Finished\n");
        WriteLog("ExportOneFile Finished\n");
    } else if (result.error.empty()) {
        Line("Export Cancelled: " + path + " ends here (kept as partial)\n");
        WriteLog("ExportOneFile Cancelled: %s ends after %d frames (kept as partial)\n",
                 path.c_str(), result.written);
    } else {
        // Nothing of a failed file stays under its name.
        result.cancelled = false;
        Line("Export Failed: " + path + ": " + result.error + "; no file was kept\n");
        WriteLog("ExportOneFile Failed: %s: %s; no file was kept\n", path.c_str(),
                 result.error.c_str());
        result.error = path + ": " + result.error;
        result.path.clear();
    }
    return result;
}

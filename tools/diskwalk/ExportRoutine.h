#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platterio.h"

// What the export was asked for, taken from the tree on the UI thread.
struct ExportItem {
    enum class Kind { Record, Day };
    Kind kind = Kind::Record;
    int position = 0;       // the item's data: its 1-based place under its parent
    std::string text;       // the item's text, for the lines
    RecordItem_t record{};  // Kind::Record: the recording as the disk listed it
    uint32_t dayStart = 0;  // Kind::Day: a ticked day whose recordings were never listed
};

// How one file went.
struct ExportFileResult {
    RecordItem_t record{};  // the recording, to find its item again
    std::string text;       // the item text
    std::string path;       // the ASF file (empty when none was kept)
    int written = 0;        // frames written
    int dropped = 0;        // frames left out: before the first key frame, of another channel,
                            // information frames too short for their sub-type, unknown types
    bool ok = false;
    bool cancelled = false;
    std::string error;  // why it failed: nothing of it is left under its name
};

// The export: every recording asked for becomes an ASF file under
// "./<name>/<YYYY-MM-DD>/", through the disk library and the writer table. Runs on the
// export thread; it reaches the dialog only through the sink.
class CExportRoutine {
public:
    struct Sink {
        std::function<void(const std::string&)> line;       // a text for the information box
        std::function<void(int done, int total)> progress;  // file n of m is starting
        std::function<void(int written)> frameWritten;      // after each frame written
    };

    CExportRoutine(std::string image, const MediaPartEntry& part, Sink sink,
                   const std::atomic<bool>* cancel);
    void Run(const std::vector<ExportItem>& items);
    const std::vector<ExportFileResult>& Results() const { return m_results; }

private:
    void Line(const std::string& text) const;
    bool Cancelled() const { return m_cancel && m_cancel->load(); }
    // The recordings of a day that was ticked without being listed.
    std::vector<ExportItem> ListDay(const ExportItem& day);
    ExportFileResult ExportOne(const ExportItem& item);
    // Removes the folders this export created that nothing landed in (all its files failed).
    void RemoveEmptyFolders();

    std::string m_image;
    MediaPartEntry m_part;
    Sink m_sink;
    const std::atomic<bool>* m_cancel;
    std::vector<ExportFileResult> m_results;
    std::vector<std::string> m_madeFolders;  // in the order they were made
};

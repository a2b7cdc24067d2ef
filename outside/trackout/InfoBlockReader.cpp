/*
 * Reads raw information blocks from each channel file and merges them in time order. SetSpan
 * places a reader. Next pulls frames through ReadFrame and queues the blocks that fall in the
 * span. The merger keeps one waiting block per reader, repeatedly gives the earliest, and skips a
 * copy of a block already given at the same time.
 */
#include "InfoBlockReader.h"

#include <algorithm>
#include <cstring>

#include "AVFile.h"

CChannelBlockReader::CChannelBlockReader(std::unique_ptr<CAVFile> file, int channel,
                                         const std::atomic<bool>* stop)
    : m_file(std::move(file)), m_channel(channel), m_stop(stop) {}

CChannelBlockReader::~CChannelBlockReader() {
    Close();
}

void CChannelBlockReader::Close() {
    if (m_file)
        m_file->Close();
    m_file.reset();
    m_done = true;
}

bool CChannelBlockReader::GetFileInfo(PlayInfo* info) {
    std::memset(info, 0, sizeof *info);
    return m_file && m_file->GetFileInfo(info) == 0;
}

void CChannelBlockReader::SetSpan(uint64_t fileStart, uint64_t from, uint64_t to) {
    m_from = from;
    m_to = to;
    m_pending.clear();
    // A reader without a file (already closed) is done at once, so Next gives false.
    m_done = !m_file;
    if (m_done)
        return;
    bool placed = false;
    // The reader seeks only when `from` lies more than kSeekAheadUs past the file start. The
    // 64-bit target is passed as low and high 32-bit halves. Example: fileStart 0 and from 5000000
    // give a target of 3000000.
    if (from > fileStart + kSeekAheadUs) {
        const uint64_t target = from - kSeekAheadUs;
        placed = m_file->SeekIFrame(static_cast<uint32_t>(target),
                                    static_cast<uint32_t>(target >> 32)) == 0;
    }
    if (!placed)
        m_file->SeekBegin();
}

void CChannelBlockReader::Take(const AVFrameRecord& record) {
    if (record.type != AVFRAME_INFO || record.length == 0 || !record.data)
        return;
    if (record.time < m_from || record.time > m_to)
        return;
    InfoBlock block;
    block.channel = m_channel;
    block.time = record.time;
    block.bytes.assign(record.data, record.data + record.length);
    m_pending.push_back(std::move(block));
}

bool CChannelBlockReader::Next(InfoBlock* block) {
    // One ReadFrame can queue zero, one or two blocks, so reading goes on until a block is queued
    // or the reader is done.
    while (m_pending.empty() && !m_done) {
        if (m_stop && m_stop->load()) {
            m_done = true;
            break;
        }
        AVFrameRecord frame{}, request{};
        request.type = AVFRAME_REQ_INFO;
        if (m_file->ReadFrame(&frame, &request) != 0) {
            m_done = true;
            break;
        }
        Take(request);
        Take(frame);
        // Only non-audio frames with data can end the read. The end test is skipped when m_to +
        // kReadPastUs would wrap, so a span ending at UINT64_MAX reads to the file's end. Example:
        // m_to 10000000 ends at the first such frame later than 12000000.
        const bool timed = frame.length != 0 && frame.type != AVFRAME_AUDIO;
        if (timed && m_to <= UINT64_MAX - kReadPastUs && frame.time > m_to + kReadPastUs)
            m_done = true;
    }
    if (m_pending.empty())
        return false;
    *block = std::move(m_pending.front());
    m_pending.pop_front();
    return true;
}

CInfoBlockMerger::CInfoBlockMerger(std::vector<CChannelBlockReader*> readers) {
    for (CChannelBlockReader* reader : readers)
        m_heads.push_back(Head{reader, InfoBlock{}, false, false});
}

void CInfoBlockMerger::Fill(Head* head) {
    // Each head is read at most once per block it holds, and a head that has ended is never read
    // again.
    if (head->has || head->ended)
        return;
    head->has = head->reader->Next(&head->block);
    head->ended = !head->has;
}

bool CInfoBlockMerger::Next(InfoBlock* block) {
    for (;;) {
        Head* earliest = nullptr;
        for (Head& head : m_heads) {
            Fill(&head);
            // On equal times the strict '<' keeps the earlier head in reader order.
            if (head.has && (!earliest || head.block.time < earliest->block.time))
                earliest = &head;
        }
        if (!earliest)
            return false;
        InfoBlock next = std::move(earliest->block);
        earliest->has = false;
        // A block is skipped only when its time equals the last given time and its bytes equal a
        // block given at that time. A new time clears the list, so equal blocks separated by
        // another time are both given.
        if (m_anyGiven && next.time == m_lastTime) {
            const bool given =
                std::any_of(m_givenAtLastTime.begin(), m_givenAtLastTime.end(),
                            [&](const std::vector<uint8_t>& bytes) { return bytes == next.bytes; });
            if (given)
                continue;
        } else {
            m_givenAtLastTime.clear();
        }
        m_anyGiven = true;
        m_lastTime = next.time;
        m_givenAtLastTime.push_back(next.bytes);
        *block = std::move(next);
        return true;
    }
}

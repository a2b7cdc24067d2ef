/*
 * Wraps one engine conversion handle. OpenConvert stops and closes anything already open, checks
 * its arguments, then runs OpenOnce through OpenWithPasswordPrompt, which may call OpenOnce again
 * with a typed password. OpenOnce passes the saved passwords, plus any typed one, to the engine,
 * wipes its copies, and keeps the handle only on success. Every later call acts only while
 * m_handle is nonzero; CloseConvert sets it back to 0, and the destructor stops and closes.
 */
#include "AVConvertor.h"

#include <vector>

#include "PasswordPrompt.h"
#include "Setting.h"
#include "TextConvert.h"

// A null engine selects the linked engine. The reference is held but not owned, so the engine must
// outlive this object.
CAVConvertor::CAVConvertor(IConvertEngine* engine)
    : m_engine(engine ? *engine : LinkedConvertEngine()) {}

CAVConvertor::~CAVConvertor() {
    StopConvert();
    CloseConvert();
}

int CAVConvertor::OpenOnce(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                           const int32_t* channels, int count, int reencode, int audioChannel,
                           int32_t* widths, int32_t* heights, const PasswordEntry* typed) {
    const CSetting* setting = CSetting::Instance();
    // The saved passwords are copied so a typed one can be appended without touching the saved
    // list.
    std::vector<PasswordEntry> table;
    if (const PasswordEntry* saved = setting->GetSavedPasswords())
        table.assign(saved, saved + setting->GetSavedPasswordCount());
    // A typed password goes to the engine beside the saved ones until the engine took it.
    if (typed)
        table.push_back(*typed);
    AVPLAY_HANDLE handle = 0;
    // An empty key is passed as null, and an empty table as null with a count of 0.
    const int32_t result =
        m_engine.OpenConvert(key && key[0] ? key : nullptr, paths, channels, count, reencode,
                             audioChannel, table.empty() ? nullptr : table.data(),
                             static_cast<int32_t>(table.size()), widths, heights, &handle);
    // The copies are wiped whatever the engine answered.
    for (PasswordEntry& entry : table)
        WipePassword(&entry);
    // On failure m_handle stays 0, since OpenConvert closed any earlier handle first.
    if (result == AVPLAY_OK)
        m_handle = handle;
    return result;
}

int CAVConvertor::OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                              const int32_t* channels, int count, int reencode, int audioChannel,
                              int32_t* widths, int32_t* heights) {
    // Stopping and closing first keeps an open handle from being overwritten and lost.
    StopConvert();
    CloseConvert();
    // The group must hold between 1 and AV_MAX_GROUP_FILES files, and every array must be given.
    if (count < 1 || count > AV_MAX_GROUP_FILES || !paths || !channels || !widths || !heights)
        return AVPLAY_FAIL;
    return OpenWithPasswordPrompt([&](const PasswordEntry* typed) {
        return OpenOnce(key, paths, channels, count, reencode, audioChannel, widths, heights,
                        typed);
    });
}

// Always true: the engine's answer is ignored, and with nothing open the call does nothing.
bool CAVConvertor::SetConvertCallBack(void* user, AVPLAY_ConvertCallBack callback) {
    if (m_handle)
        m_engine.SetConvertCallBack(m_handle, user, callback);
    return true;
}

bool CAVConvertor::StartConvert(int startMs, int endMs, const QString& path, int twoFrameDiffTime) {
    if (!m_handle)
        return false;
    char ansi[AVPLAY_PATH_SIZE] = {};
    // A zero result or an empty string means the path is empty or did not fit the buffer, so
    // nothing is started.
    if (WideToAnsi(path, ansi, sizeof ansi) == 0 || ansi[0] == 0)
        return false;
    return m_engine.StartConvert(m_handle, startMs, endMs, ansi, twoFrameDiffTime) == AVPLAY_OK;
}

// Nothing open counts as stopped.
bool CAVConvertor::StopConvert() {
    if (!m_handle)
        return true;
    return m_engine.StopConvert(m_handle) == AVPLAY_OK;
}

void CAVConvertor::CloseConvert() {
    if (!m_handle)
        return;
    m_engine.CloseConvert(m_handle);
    m_handle = 0;
}

int CAVConvertor::OutputError() const {
    int32_t error = 0;
    // A nonzero engine result, such as the interface's default of 1, means no reason is known, so
    // 0 is returned.
    if (m_handle == 0 || m_engine.GetConvertError(m_handle, &error) != 0)
        return 0;
    return error;
}

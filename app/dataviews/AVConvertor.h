#pragma once

// CAVConvertor: one engine conversion of a file group. Opening asks for the recording's
// password when the engine wants one, and tries again with the typed one beside the saved
// ones; a typed password is saved only once the engine took it and "remember" was ticked.
// Used on the UI thread. Destruction stops and closes what is open.

#include <QString>
#include <cstdint>

#include "ConvertEngine.h"

class CAVConvertor {
public:
    // `engine`: null for the linked engine (tests hand a stand-in, which must outlive this).
    explicit CAVConvertor(IConvertEngine* engine = nullptr);
    virtual ~CAVConvertor();
    CAVConvertor(const CAVConvertor&) = delete;
    CAVConvertor& operator=(const CAVConvertor&) = delete;

    // The engine's last result: 0 open, 2 password still missing (also after a cancelled
    // prompt), anything else a failure. `widths` and `heights` hold `count` values.
    int OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE], const int32_t* channels,
                    int count, int reencode, int audioChannel, int32_t* widths, int32_t* heights);
    bool SetConvertCallBack(void* user, AVPLAY_ConvertCallBack callback);
    // False when nothing is open, the path does not fit the engine's path field whole, or the
    // engine refused.
    bool StartConvert(int startMs, int endMs, const QString& path, int twoFrameDiffTime);
    // False when the engine could not finish the file.
    bool StopConvert();
    void CloseConvert();
    bool IsOpen() const { return m_handle != 0; }
    // Why the output failed, as the system said (errno: a full disk, a read-only folder); 0
    // when nothing is open, it did not fail, or the engine knows no such reason.
    int OutputError() const;

private:
    int OpenOnce(const char* key, const char (*paths)[AVPLAY_PATH_SIZE], const int32_t* channels,
                 int count, int reencode, int audioChannel, int32_t* widths, int32_t* heights,
                 const PasswordEntry* typed);

    IConvertEngine& m_engine;
    AVPLAY_HANDLE m_handle = 0;
};

#include "XvidEncore.h"

#include <xvid.h>

#include <cstring>
#include <mutex>

namespace {

// The encoder API generation the structures below are filled for (1.2.2).
constexpr int kXvidApiVersion = XVID_MAKE_VERSION(1, 2, 2);
// No helper threads: Xvid makes its threads anew for every picture, and they wait for each
// other's rows by yielding in a loop. On four D1 channels tiled (250 pictures of 1440x1152,
// 8 cores, nearly idle) the encoder alone took 1.7 to 1.9 s without them, 2.0 to 3.0 s with
// 2, 2.1 s with 4 and 2.8 s with 8, writing the same bytes; on a busy machine more threads
// cost far more still.
constexpr int kThreads = 0;
constexpr int kProfile = XVID_PROFILE_S_L3;
constexpr int kFrameRate = 25;
constexpr int kMotionFlags = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_ADVANCEDDIAMOND8 |
                             XVID_ME_HALFPELREFINE16 | XVID_ME_HALFPELREFINE8 |
                             XVID_ME_CHROMA_PVOP | XVID_ME_CHROMA_BVOP;
constexpr int kVopFlags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;

// The library is initialised once per process, before its first encoder.
void InitialiseXvid() {
    static std::once_flag once;
    std::call_once(once, [] {
        xvid_gbl_init_t init;
        std::memset(&init, 0, sizeof init);
        init.version = kXvidApiVersion;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

}  // namespace

CXvidEncore::~CXvidEncore() {
    Destroy();
}

int CXvidEncore::Create(int width, int height) {
    if (m_handle || width <= 0 || height <= 0)
        return 0;
    InitialiseXvid();
    xvid_enc_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = kXvidApiVersion;
    create.profile = kProfile;
    create.width = width;
    create.height = height;
    create.max_bframes = 0;
    create.num_threads = kThreads;
    create.fincr = 1;
    create.fbase = kFrameRate;
    create.max_key_interval = kMaxKeyInterval;
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle)
        return 0;
    m_handle = create.handle;
    return 1;
}

int CXvidEncore::Encode(const uint8_t* picture, int stride, uint8_t* output, int room,
                        int* keyFrame, int* length) {
    if (keyFrame)
        *keyFrame = 0;
    if (length)
        *length = 0;
    if (!m_handle)
        return 0;
    xvid_enc_frame_t frame;
    std::memset(&frame, 0, sizeof frame);
    frame.version = kXvidApiVersion;
    frame.bitstream = output;
    frame.length = room;
    if (picture) {
        frame.input.csp = XVID_CSP_I420;
        // Xvid reads but does not write the input picture.
        frame.input.plane[0] = const_cast<uint8_t*>(picture);
        frame.input.stride[0] = stride;
    } else {
        frame.input.csp = XVID_CSP_NULL;
    }
    frame.vol_flags = 0;
    frame.vop_flags = kVopFlags;
    frame.motion = kMotionFlags;
    frame.type = XVID_TYPE_AUTO;
    frame.quant = kQuantiser;
    const int result = xvid_encore(m_handle, XVID_ENC_ENCODE, &frame, nullptr);
    if (length)
        *length = result;
    if (keyFrame)
        *keyFrame = (frame.out_flags & XVID_KEYFRAME) ? 1 : 0;
    return 1;
}

void CXvidEncore::Destroy() {
    if (!m_handle)
        return;
    xvid_encore(m_handle, XVID_ENC_DESTROY, nullptr, nullptr);
    m_handle = nullptr;
}

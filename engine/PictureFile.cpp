#include "PictureFile.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through a callback that must not return.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegNoMessage(j_common_ptr) {}

// Everything that lives across the setjmp stays in here, so no local is changed after it.
struct JpegJob {
    jpeg_compress_struct cinfo{};
    JpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~JpegJob() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

}  // namespace

bool EncodeJpeg(const uint8_t* bgr, int width, int height, int quality, std::vector<uint8_t>* out) {
    if (!out)
        return false;
    out->clear();
    if (!bgr || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION)
        return false;
    auto job = std::make_unique<JpegJob>();
    job->cinfo.err = jpeg_std_error(&job->error.mgr);
    job->error.mgr.error_exit = JpegErrorExit;
    job->error.mgr.output_message = JpegNoMessage;
    if (setjmp(job->error.jump))
        return false;
    jpeg_create_compress(&job->cinfo);
    jpeg_mem_dest(&job->cinfo, &job->buffer, &job->size);
    job->cinfo.image_width = static_cast<JDIMENSION>(width);
    job->cinfo.image_height = static_cast<JDIMENSION>(height);
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, quality, TRUE);
    jpeg_start_compress(&job->cinfo, TRUE);
    // Rows are packed: each starts width * 3 bytes after the previous one.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr + job->cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    if (!job->buffer || job->size == 0)
        return false;
    out->assign(job->buffer, job->buffer + job->size);
    return true;
}

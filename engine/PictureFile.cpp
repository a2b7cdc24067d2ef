#include "PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "ByteReader.h"

std::vector<uint8_t> EncodeBmp24(const uint8_t* bgr, int width, int height) {
    std::vector<uint8_t> file;
    if (!bgr || width <= 0 || height <= 0)
        return file;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t rowSize = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
    const size_t imageSize = rowSize * static_cast<size_t>(height);
    if (54 + imageSize > 0xFFFFFFFFu)
        return file;
    file.assign(54 + imageSize, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    StoreLE32(h + 2, static_cast<uint32_t>(54 + imageSize));
    StoreLE32(h + 10, 54);
    StoreLE32(h + 14, 40);
    StoreLE32(h + 18, static_cast<uint32_t>(width));
    StoreLE32(h + 22, static_cast<uint32_t>(height));
    StoreLE16(h + 26, 1);
    StoreLE16(h + 28, 24);
    StoreLE32(h + 34, static_cast<uint32_t>(imageSize));
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = bgr + static_cast<size_t>(height - 1 - row) * rowBytes;
        std::memcpy(h + 54 + static_cast<size_t>(row) * rowSize, src, rowBytes);
    }
    return file;
}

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

PictureWrite WritePictureFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (!path || !*path)
        return PictureWrite::kOpenFailed;
    // A file made here may be removed again on failure; one that was there already is only
    // overwritten. Never block on a FIFO and never write into anything but a regular file.
    bool created = true;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return PictureWrite::kOpenFailed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return PictureWrite::kOpenFailed;
    }
    bool ok = created || ::ftruncate(fd, 0) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        if (created)
            ::unlink(path);
        return PictureWrite::kWriteFailed;
    }
    return PictureWrite::kWritten;
}

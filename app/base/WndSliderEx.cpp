/*
 * Overrides the slider's two paint hooks to draw the track, and the thumb in a row, from three
 * pictures each: two fixed-width caps around a stretched middle. The pictures come from
 * SetTrackImages and SetThumbImages and are checked again at each paint, so a part falls back to
 * the base drawing while any of its three pictures is not valid.
 */
#include "WndSliderEx.h"

#include <QPainter>

CWndSliderEx::CWndSliderEx(int controlId, QWidget* parent) : CWndPickerSlider(controlId, parent) {}

CWndSliderEx::~CWndSliderEx() = default;

bool CWndSliderEx::LoadThree(CImgGdiPlus (&images)[3], const QString& left, const QString& middle,
                             const QString& right) {
    const QString* paths[3] = {&left, &middle, &right};
    bool all = true;
    for (int i = 0; i < 3; ++i)
        all = images[i].LoadFile(*paths[i]) == 1 && all;
    return all;
}

bool CWndSliderEx::AllValid(const CImgGdiPlus (&images)[3]) {
    return images[0].IsValid() && images[1].IsValid() && images[2].IsValid();
}

bool CWndSliderEx::SetTrackImages(const QString& left, const QString& middle,
                                  const QString& right) {
    const bool all = LoadThree(m_track, left, middle, right);
    // The widget repaints whether or not the loads succeeded, so a failed set shows at once as the
    // base drawing.
    update();
    return all;
}

bool CWndSliderEx::SetThumbImages(const QString& left, const QString& middle,
                                  const QString& right) {
    const bool all = LoadThree(m_thumb, left, middle, right);
    update();
    return all;
}

void CWndSliderEx::DrawTrack(QPainter* painter, int left, int top, int right, int bottom,
                             bool vertical) {
    if (!AllValid(m_track))
        return CWndPickerSlider::DrawTrack(painter, left, top, right, bottom, vertical);
    // Example in a row with left 0, right 200: start cap at 0 (5 wide), middle at 5 (190 wide),
    // end cap at 195 (5 wide), exactly covering the 200 pixels.
    const int cap = 5;
    if (!vertical) {
        const int height = bottom - top;
        m_track[0].Draw(painter, left, top, cap, height);
        m_track[1].Draw(painter, left + cap, top, right - left - 2 * cap, height);
        m_track[2].Draw(painter, right - cap, top, cap, height);
    } else {
        const int width = right - left;
        m_track[0].Draw(painter, left, top, width, cap);
        m_track[1].Draw(painter, left, top + cap, width, bottom - top - 2 * cap);
        m_track[2].Draw(painter, left, bottom - cap, width, cap);
    }
}

void CWndSliderEx::DrawThumb(QPainter* painter, const QRect& thumb, bool vertical) {
    // A column thumb always uses the base rounded drawing, even when the thumb pictures are
    // loaded.
    if (vertical || !AllValid(m_thumb))
        return CWndPickerSlider::DrawThumb(painter, thumb, vertical);
    const int x = thumb.x();
    const int y = thumb.y();
    const int w = thumb.width();
    const int h = thumb.height();
    m_thumb[0].Draw(painter, x, y, 5, h);
    // The middle is 11 narrower than the thumb, so the 5-pixel and 6-pixel caps fill it exactly:
    // for w = 48 the parts sit at x, x + 5 (37 wide) and x + 42 (6 wide).
    m_thumb[1].Draw(painter, x + 5, y, w - 11, h);
    m_thumb[2].Draw(painter, x + w - 6, y, 6, h);
}

#pragma once

// A CWndPickerSlider painted from picture files: the track as a 5-pixel start cap, a stretched
// middle and a 5-pixel end cap; the thumb (in a row) as a 5-pixel left cap, a stretched middle
// and a 6-pixel right cap. A part whose three pictures are not all loaded is drawn as the plain
// slider draws it.

#include <memory>

#include "ImgGdiPlus.h"
#include "WndPickerSlider.h"

class CWndSliderEx : public CWndPickerSlider {
    Q_OBJECT
public:
    explicit CWndSliderEx(int controlId = 0, QWidget* parent = nullptr);
    ~CWndSliderEx() override;

    // True when all three pictures loaded.
    bool SetTrackImages(const QString& left, const QString& middle, const QString& right);
    bool SetThumbImages(const QString& left, const QString& middle, const QString& right);

protected:
    void DrawTrack(QPainter* painter, int left, int top, int right, int bottom,
                   bool vertical) override;
    void DrawThumb(QPainter* painter, const QRect& thumb, bool vertical) override;

private:
    static bool LoadThree(CImgGdiPlus (&images)[3], const QString& left, const QString& middle,
                          const QString& right);
    static bool AllValid(const CImgGdiPlus (&images)[3]);

    CImgGdiPlus m_track[3];
    CImgGdiPlus m_thumb[3];
};

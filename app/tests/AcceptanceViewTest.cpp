// The operator's acceptance table of the video page's views: the channel windows' menu
// (picture modes, full screen, map, curves and control bar, layouts), the mouse on the
// channel windows, the picker column, the charts and their curve-kind tree, the file page's
// channel-record bar, and the picture sheet with its map and printed notes (see
// AcceptanceTable.h for how a table runs).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AcceptanceTable.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgCtrlBar.h"
#include "DlgCurve.h"
#include "DlgGetPicture.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgPrintNotes.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "DrawTimeScale.h"
#include "FolderSearch.h"
#include "GpsRoute.h"
#include "QtTestSupport.h"
#include "ScreenInput.h"
#include "TressloDlg.h"
#include "WndChannelRecord.h"
#include "WndCurveBase.h"
#include "WndFrame.h"
#include "WndImg.h"
#include "WndPicker.h"
#include "WndPickerManager.h"
#include "WndPickerSlider.h"
#include "WndPopoTitle.h"
#include "WndPreview.h"
#include "WndSensor.h"
#include "WndSliderEx.h"
#include "WndSpeedCurve.h"
#include "WndTree.h"
#include "WndVideo.h"
#include "WndView.h"

using namespace acceptance;

namespace {

// Looked up through Main() on every call rather than kept, so each row reaches whatever video
// panel Main() returns at that moment; Curves() and the other helpers go through it the same way.
CDlgPanelVideo* Panel() {
    return Main()->GetVideoPanel();
}
// Reached through Panel() on each call, so a row that switches pages or trees still gets the chart
// dialog the panel holds then.
CDlgCurve* Curves() {
    return Panel()->GetCurveDlg();
}

// The screen's area of a rectangle given in `widget`'s coordinates.
QImage AreaAt(const QImage& screen, const QWidget* widget, const QRect& rect) {
    // mapToGlobal moves only the corner, and the size is kept. For a widget at screen (100, 50)
    // and rect (10, 10, 20 x 20) the area is (110, 60, 20 x 20). Intersecting with the screen's
    // rectangle clips a part lying off the screen. A rect wholly off the screen, or an empty one,
    // gives a null image, which callers treat as nothing shown.
    const QRect area = QRect(widget->mapToGlobal(rect.topLeft()), rect.size()) & screen.rect();
    return area.isEmpty() ? QImage() : screen.copy(area);
}

// The share of pixels two pictures of one size have alike (0 when the sizes differ).
double SameShare(const QImage& a, const QImage& b) {
    // A null `a` or a size mismatch scores 0, so a missing area never counts as alike; two null
    // images also score 0, because `a` is checked first.
    if (a.isNull() || a.size() != b.size())
        return 0;
    long same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += a.pixel(x, y) == b.pixel(x, y);
    // Pixels are compared as whole QRgb values, alpha included, with no tolerance. The result runs
    // from 0 to 1; in a 100 x 100 pair with 9 900 equal pixels it is 0.99, the bar that
    // StandingMap and the map rows use.
    return same / double(a.width() * a.height());
}

// A channel window's own grey, its frame's colours (unselected and selected) round the picture.
bool WindowGrey(QRgb p) {
    // Each channel may differ by up to 3 from a listed colour, so (246, 243, 241) still counts as
    // the first grey; anything farther counts as picture.
    const auto near = [p](int r, int g, int b) {
        return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - g) <= 3 &&
               std::abs(qBlue(p) - b) <= 3;
    };
    return near(244, 244, 244) || near(242, 245, 249) || near(194, 194, 194) || near(255, 0, 50);
}

// Where the picture of channel window `window` shows on the screen, in the window's
// coordinates: the columns and rows of its middle half that are mostly not the window's grey.
QRect PictureExtent(const QImage& screen, int window) {
    // A window off the screen yields a null area of width 0, which the size check just below turns
    // into an empty result.
    const QImage area = AreaOf(screen, Video()->GetChannelWnd(window));
    const int w = area.width();
    const int h = area.height();
    // At least 40 pixels each way keeps the middle half at 20 or more pixels, enough for the
    // majority votes below to mean something.
    if (w < 40 || h < 40)
        return {};
    // Only the rows of the middle half vote. With h = 200, rows 50 to 149 are read, and the column
    // counts as picture when more than 50 of those 100 pixels are not grey. Text or a frame at the
    // window's top and bottom therefore cannot widen the extent.
    const auto column = [&](int x) {
        int picture = 0;
        for (int y = h / 4; y < h * 3 / 4; ++y)
            picture += !WindowGrey(area.pixel(x, y));
        return picture > h / 4;
    };
    const auto row = [&](int y) {
        int picture = 0;
        for (int x = w / 4; x < w * 3 / 4; ++x)
            picture += !WindowGrey(area.pixel(x, y));
        return picture > w / 4;
    };
    int left = 0;
    int right = w - 1;
    int top = 0;
    int bottom = h - 1;
    // Each edge walks inward until it meets a picture column or row. The right and bottom edges
    // stop at the left and top ones, so the edges never cross. When nothing qualifies, left
    // reaches w and the result is empty.
    while (left < w && !column(left))
        ++left;
    while (right > left && !column(right))
        --right;
    while (top < h && !row(top))
        ++top;
    while (bottom > top && !row(bottom))
        --bottom;
    // At least two columns and two rows must qualify; a one-pixel line of colour gives an empty
    // rect, which ShowsFilmMode reads as no picture.
    return left < right && top < bottom ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// Window `window` shows its picture in film mode `mode` (1 fill, 0 the picture's own 352 x 288,
// 2 16:9, 3 4:3) on the screen: the picture's extent has the mode's shape, and its test picture
// reads.
bool ShowsFilmMode(const QImage& screen, int window, int mode) {
    // Two things must hold: a readable test picture inside the extent, and an extent whose size
    // (fill) or whose width-to-height ratio (every other mode) matches `mode`.
    CWndVideo* wnd = Video()->GetChannelWnd(window);
    const QRect extent = PictureExtent(screen, window);
    if (extent.isEmpty())
        return false;
    const QImage picture = AreaOf(screen, wnd).copy(extent);
    // A negative frame from ReadMarks fails the check, so a grey-free area that is not the test
    // picture cannot pass on its shape alone.
    if (ReadMarks(picture).frame < 0)
        return false;
    // The fill mode is measured against the window less 4 pixels each way, and either side may be
    // off by 3 pixels.
    const QSize inside = wnd->size() - QSize(4, 4);
    const double ratio = extent.width() / double(extent.height());
    switch (mode) {
        case 1:
            return std::abs(extent.width() - inside.width()) <= 3 &&
                   std::abs(extent.height() - inside.height()) <= 3;
        case 0:
            // Ratios: 352/288 is about 1.222, 4:3 about 1.333 and 16:9 about 1.778. The tolerances
            // of 0.04 and 0.05 keep neighbouring modes apart; 1.222 and 1.333 lie 0.111 apart. An
            // extent of 440 x 360 gives 1.222 and so reads as mode 0.
            return std::abs(ratio - 352.0 / 288.0) < 0.04;
        case 2:
            return std::abs(ratio - 16.0 / 9.0) < 0.05;
        case 3:
            return std::abs(ratio - 4.0 / 3.0) < 0.04;
        default:
            return false;
    }
}

// How unlike `after` is to `before` with its content moved by (dx, dy) screen pixels: the mean
// grey difference over the part both show, along the rows (or columns) of the middle half
// across a move of 0; a large number when too little of them overlaps.
double MovedDifference(const QImage& before, const QImage& after, int dx, int dy) {
    // Pixel (x, y) of `before` is compared with (x + dx, y + dy) of `after`, so content that moved
    // up by 40 is matched with dy = -40.
    const int w = before.width();
    const int h = before.height();
    // A missing or mismatched picture scores 1e9; MovedBy and HorizontalShift then never take it
    // for a match.
    if (before.isNull() || before.size() != after.size())
        return 1e9;
    // For a move of 0 along an axis only its middle half is sampled. Otherwise the range keeps
    // both x and x + dx inside [0, w). With w = 100, dx = -10 reads x from 10 to 99 and dx = 10
    // reads x from 0 to 89.
    const int left = dx == 0 ? w / 4 : std::max(0, -dx);
    const int right = dx == 0 ? w * 3 / 4 : std::min(w, w - dx);
    const int top = dy == 0 ? h / 4 : std::max(0, -dy);
    const int bottom = dy == 0 ? h * 3 / 4 : std::min(h, h - dy);
    long sum = 0;
    long count = 0;
    // Only every second pixel in each direction is sampled, a quarter of the work. Its greys are
    // compared, so a colour change of equal grey goes unseen.
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2) {
            sum += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x + dx, y + dy)));
            ++count;
        }
    // Moves that leave too little overlap say nothing.
    if (count < long(w) * h / 16)
        return 1e9;
    return sum / double(count);
}

// `after` shows the content of `before` moved by (dx, dy), and not where it was.
bool MovedBy(const QImage& before, const QImage& after, int dx, int dy) {
    const double moved = MovedDifference(before, after, dx, dy);
    // The moved score must be under 3 grey levels. The unmoved score must also exceed twice that
    // plus 2, so with moved = 1.5 the unmoved one must top 5. A plain or unchanged area, where
    // both scores are near 0, therefore never counts as moved.
    return moved < 3 && MovedDifference(before, after, 0, 0) > moved * 2 + 2;
}

// How far (in screen pixels, positive to the right) the content of `after` lies from that of
// `before` along the rows of their middle half: the shift that makes them most alike. The
// mean difference of the best shift in `best`, of no shift in `none`.
int HorizontalShift(const QImage& before, const QImage& after, double* best, double* none) {
    // All shifts from -w/2 to w/2 are tried; that is w + 1 calls to MovedDifference, each sampling
    // a quarter of the overlap.
    int bestShift = 0;
    *best = 1e9;
    *none = MovedDifference(before, after, 0, 0);
    // The range matches the overlap rule. At w = 200, h = 100 and a shift of 100 there are 50
    // column steps times 25 rows, 1 250 samples, which just meets 200 * 100 / 16. Since only a
    // strictly smaller mean wins, ties keep the more negative shift, and if every shift scores 1e9
    // the result stays 0.
    for (int s = -before.width() / 2; s <= before.width() / 2; ++s) {
        const double mean = MovedDifference(before, after, s, 0);
        if (mean < *best) {
            *best = mean;
            bestShift = s;
        }
    }
    return bestShift;
}

// The middle of a tree row, found by its item id (a null point when the row is not shown).
QPoint TreeRow(int id) {
    // Groups are searched in order and the first entry with that id and a non-empty rect wins.
    // Rows under a closed heading have empty rects and so give a null point, which callers use to
    // tell whether a heading is open.
    for (const auto& group : Curves()->GetTree()->Groups())
        for (const TreeEntry& entry : group)
            if (entry.id == id && !entry.rect.isEmpty())
                return entry.rect.center();
    return {};
}

// Where the picker column shows item `index` now, in the picker's coordinates; empty when it
// is not wholly in view.
QRect PickerItemRect(int index) {
    // Items stack with a 2-pixel gap after each, offset by the scroll. With area.top() 10, extent
    // 60, index 3 and scroll 100, the item's top is 10 + 3 * 62 - 100 = 96.
    CWndPicker* picker = Panel()->GetPicker()->Picker();
    const QRect area = picker->ItemArea();
    const int extent = picker->ItemExtent();
    const int top = area.top() + index * (extent + 2) - picker->GetScrollOffset();
    // QRect::bottom() is top + height - 1, so an item reaching the area's last row is also
    // rejected; only items lying fully inside pass.
    if (top < area.top() || top + extent > area.bottom())
        return {};
    return QRect(area.left(), top, area.width(), extent);
}

// The middle of picker item `index` as the column shows it now; a null point when it is not
// wholly in view.
QPoint PickerItem(int index) {
    const QRect item = PickerItemRect(index);
    return item.isEmpty() ? QPoint() : item.center();
}

// The item the column shows outlined red (the selected one) on the screen; -1 for none or more
// than one.
int RedOutlinedItem(const QImage& screen) {
    // An item out of view gives an empty rect, AreaAt turns that into a null image, and the item
    // is skipped.
    CWndPicker* picker = Panel()->GetPicker()->Picker();
    int found = -1;
    for (int i = 0; i < picker->ItemCount(); ++i) {
        const QRect item = PickerItemRect(i);
        const QImage area = AreaAt(screen, picker, item);
        if (area.isNull())
            continue;
        // Only exact pure red counts, along the top and bottom rows and the left and right columns
        // of the item's area on the screen.
        int red = 0;
        for (int x = 0; x < area.width(); ++x)
            red += (area.pixel(x, 0) == qRgb(255, 0, 0)) +
                   (area.pixel(x, area.height() - 1) == qRgb(255, 0, 0));
        for (int y = 1; y < area.height() - 1; ++y)
            red += (area.pixel(0, y) == qRgb(255, 0, 0)) +
                   (area.pixel(area.width() - 1, y) == qRgb(255, 0, 0));
        // More than 60% of the nominal border length must be red. An item of 100 x 60 needs over
        // (160 * 2) * 6 / 10 = 192 of its 316 border pixels. A second item over the bar makes the
        // answer -1.
        if (red > (area.width() + area.height()) * 2 * 6 / 10) {
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

// How many of the file page's preview cells show a recording's picture on the screen.
int PreviewPicturesShown(const QImage& screen) {
    // Each cell is judged by the widget at its centre, or by the cell itself when nothing lies
    // there. A RampSlope above 0.1 counts as a picture, so blank cells are left out.
    int shown = 0;
    for (int cell = 0; cell < CDlgPreview::kPerPage; ++cell) {
        CWndPreview* preview = Main()->GetPreview()->Cell(cell);
        QWidget* picture = preview->childAt(preview->rect().center());
        shown += RampSlope(AreaOf(screen, picture ? picture : preview)) > 0.1;
    }
    return shown;
}

// A picker item in view that is not the recording playing now.
int OtherPickerItem() {
    // The first in-view item other than the current index wins, scanning from 0; -1 when every
    // visible item is the current one or none is in view.
    CWndPicker* picker = Panel()->GetPicker()->Picker();
    for (int i = 0; i < picker->ItemCount(); ++i)
        if (i != Video()->GetCurrentIndex() && !PickerItem(i).isNull())
            return i;
    return -1;
}

// The chart `kind` shown now, chosen with the tree's row `id` of the first heading. Its screen
// is kept as <shot>.png.
CWndCurveBase* ShowChart(int kind, int id, const QString& shot) {
    // Rows are clicked only when the chart differs from `kind`. Heading 1000 is clicked before
    // `id`, and each row's position is looked up just before its click. A row that is not shown
    // gives a null point and is skipped rather than clicked, so the wait below reports the
    // failure.
    if (Curves()->GetShownCurve() != kind) {
        for (int row : {1000, id}) {
            const QPoint at = TreeRow(row);
            if (!at.isNull())
                testsupport::ScreenClick(Curves()->GetTree(), at);
        }
    }
    EXPECT_TRUE(Wait([&] { return Curves()->GetShownCurve() == kind; }));
    CWndCurveBase* chart = Curves()->GetCurve(kind);
    EXPECT_TRUE(WaitForScreen(shot, [&](const QImage& screen) { return Painted(screen, chart); }));
    return chart;
}

// The same with the picture held: charts stand still while play is held.
CWndCurveBase* HoldChart(int kind, int id, const QString& shot) {
    // The pictures are held before the chart is shown, so the screen the chart is compared against
    // no longer changes with play.
    HoldPictures();
    return ShowChart(kind, id, shot);
}

// A click at the chart's right end puts the cursor's picture there, away from the recording's
// seconds at the left, where it would cover the traces.
void CursorAside(CWndCurveBase* chart) {
    // The click lands 4 pixels inside the curve's right edge. The wait accepts a cursor anywhere
    // within 8 pixels of that edge.
    const QRect curve = chart->CurveRect();
    testsupport::ScreenClick(chart, QPoint(curve.right() - 4, curve.center().y()));
    EXPECT_TRUE(Wait([&] { return chart->GetCursorX() >= curve.right() - 8; }))
        << "the cursor did not go to the chart's right end";
}

// The speed chart shown, with play held.
CWndCurveBase* HoldSpeedChart() {
    return HoldChart(CDlgCurve::kSpeed, 2002, QStringLiteral("Curves_held"));
}

// Recording kAnyRecording played from its start and held `ms` into it, the speed chart shown:
// the chart follows that recording alone, on the time scale the recording's open gave it.
CWndCurveBase* HoldFreshSpeedChart(int ms) {
    // Play restarts the recording and the wait lets its clock pass `ms`, so the chart holds that
    // many milliseconds of this recording only, before play is held.
    Play(kAnyRecording);
    EnsureRunning();
    EXPECT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > ms; }));
    return HoldSpeedChart();
}

// The recording open in the engine: its start as a second of the day, and the drive mkrec
// wrote into it (the "north-east" route over its 20 seconds, one fix a second).
int EngineStartSecond() {
    // Hours, minutes and seconds are folded into a second of the day; a start of 13:05:07 gives 47
    // 107. The date is not used, so charts are assumed to show the recording's own day.
    PlayInfo info{};
    EXPECT_TRUE(Video()->GetPlayer().GetFileInfo(&info));
    return info.start.wHour * 3600 + info.start.wMinute * 60 + info.start.wSecond;
}
// The route is not read from the file. It is built anew from the preset with the file's start and
// length, so its fixes match the recording only while that preset is the one the recording was
// made with.
GpsRoute EngineRoute() {
    PlayInfo info{};
    EXPECT_TRUE(Video()->GetPlayer().GetFileInfo(&info));
    RouteSpec spec;
    RouteSpec::Preset("north-east", &spec);
    spec.start = info.start;
    spec.durationMs = info.durationMs;
    return GpsRoute(spec);
}

// The speed chart's red trace where the chart shows on the screen: for each column of its
// curve area, the middle row of the trace's pixels (chart coordinates), -1 where it has none.
std::vector<int> SpeedTrace(const QImage& screen, CWndCurveBase* chart) {
    // The result always has one entry per curve column, or none for a negative width. Columns
    // clipped off the screen stay -1.
    const QRect curve = chart->CurveRect();
    const QImage area = AreaAt(screen, chart, curve);
    std::vector<int> middle(size_t(std::max(0, curve.width())), -1);
    for (int x = 0; x < area.width(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < area.height(); ++y) {
            const QRgb p = area.pixel(x, y);
            // A pixel counts as trace when red is above 200 and green and blue are below 80, which
            // lets anti-aliased edges in.
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        // The middle of the red run in that column is moved into chart coordinates. A run from
        // area row 30 to 34 in a curve whose top is 20 gives row 52.
        if (top >= 0)
            middle[size_t(x)] = curve.top() + (top + bottom) / 2;
    }
    return middle;
}

// The G-sensor chart's colours of its X, Y and Z traces.
constexpr std::array<QRgb, 3> kSensorColours{qRgb(0x14, 0x14, 0xE6), qRgb(0xEB, 0x1A, 0x20),
                                             qRgb(0x1C, 0x7C, 0x32)};

// The row (chart coordinates) where the G-sensor chart draws `value` (1/1024 G): +-2 G span the
// curve area's height about its middle.
int SensorRow(const QRect& curve, int value) {
    // The curve's height spans 4096 units, four G. With top 10 and height 200 the middle is row
    // 110; value 1024 (1 G) gives 110 - 50 = 60, and -2048 gives 210, the bottom. Integer division
    // truncates toward zero.
    const int top = curve.top();
    const int bottom = curve.top() + curve.height();
    return (top + bottom) / 2 - (bottom - top) * value / 4096;
}

// Of the pixels that trace `axis` (0 X, 1 Y, 2 Z) colours on the screen in the columns `x` - 1 to
// `x` + 1 (chart coordinates), the row (chart coordinates) farthest from the curve area's middle:
// where the trace turns at an extreme value there; -1 when the columns hold none.
int SensorTraceExtreme(const QImage& screen, CWndCurveBase* chart, int x, int axis) {
    // The middle is measured in area rows so that the distance test below works before the result
    // is turned back into chart coordinates.
    const QRect curve = chart->CurveRect();
    const QImage area = AreaAt(screen, chart, curve);
    const int middle = curve.height() / 2;
    const QRgb colour = kSensorColours[size_t(axis)];
    int farthest = -1;
    for (int column = x - 1; column <= x + 1; ++column) {
        const int c = column - curve.left();
        // Columns outside the clipped area are skipped, so a trace at the chart's edge is read
        // from the columns that remain.
        if (c < 0 || c >= area.width())
            continue;
        for (int y = 0; y < area.height(); ++y) {
            const QRgb p = area.pixel(c, y);
            // A pixel is taken for the axis when each channel lies within 40 of that axis's
            // colour; that is wide enough for anti-aliasing and narrow enough to keep the three
            // colours apart.
            if (std::abs(qRed(p) - qRed(colour)) > 40 ||
                std::abs(qGreen(p) - qGreen(colour)) > 40 ||
                std::abs(qBlue(p) - qBlue(colour)) > 40)
                continue;
            // Only a strictly farther row replaces the one found, so on ties the leftmost column
            // and topmost row seen first are kept.
            if (farthest < 0 || std::abs(y - middle) > std::abs(farthest - middle))
                farthest = y;
        }
    }
    return farthest < 0 ? -1 : curve.top() + farthest;
}

// The first column (chart coordinates) of the speed trace on the screen; -1 when none shows.
int TraceStart(const QImage& screen, CWndCurveBase* chart) {
    // Trace index x is a column offset from the curve's left, and it is turned back into a chart
    // column here.
    const std::vector<int> trace = SpeedTrace(screen, chart);
    for (size_t x = 0; x < trace.size(); ++x)
        if (trace[x] >= 0)
            return chart->CurveRect().left() + int(x);
    return -1;
}

// The map the video panel shows: the widget the map library puts into the map frame.
QWidget* MainMap() {
    // Only direct children of the frame's client window are searched. The first one that is
    // visible and exactly as big as the host is taken; nullptr when none is.
    QWidget* host = Panel()->GetMapFrame()->GetClientWnd();
    for (QWidget* child : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->size() == host->size())
            return child;
    return nullptr;
}

// The map library draws the chosen vehicle's marker orange, and, without map tiles, a grid of
// meridians and parallels in one grey at a round step of degrees (0.002 at the zoom of 16 the
// program centres the map at).
constexpr QRgb kMarkerColour = qRgb(0xef, 0x6c, 0x00);
// GridLines counts only exact matches of this grey, while MarkerIn allows a tolerance around the
// marker's orange.
constexpr QRgb kGridColour = qRgb(0xc9, 0xc3, 0xb8);
// At zoom 16 the world is 256 * 2^16 = 16 777 216 pixels across, the scale WorldX and WorldY use.
constexpr int kMapZoom = 16;
// GridLinesAround places lines at whole multiples of this step in both longitude and latitude.
constexpr double kGridStep = 0.002;

// The middle of the orange marker in a picture of the map; a null point when none shows.
QPointF MarkerIn(const QImage& map) {
    // The marker is taken as the mean position of the pixels that match its orange within 12 on
    // red and green, with blue at most 24.
    double x = 0;
    double y = 0;
    int count = 0;
    for (int row = 0; row < map.height(); ++row)
        for (int column = 0; column < map.width(); ++column) {
            const QRgb p = map.pixel(column, row);
            if (std::abs(qRed(p) - qRed(kMarkerColour)) <= 12 &&
                std::abs(qGreen(p) - qGreen(kMarkerColour)) <= 12 && qBlue(p) <= 24) {
                x += column;
                y += row;
                ++count;
            }
        }
    // Fewer than 20 matching pixels count as no marker, so stray orange pixels in a map picture
    // are not taken for the vehicle.
    return count < 20 ? QPointF() : QPointF(x / count, y / count);
}

// The grid's lines in a picture of the map: the columns (or rows) that the grid's grey fills
// for more than half their length.
std::vector<int> GridLines(const QImage& map, bool columns) {
    // Lines come out in increasing order by construction, as SameLines needs. Only exact grid grey
    // counts, so a line crossed by the marker or a label still counts if more than half of it is
    // grey.
    std::vector<int> lines;
    const int across = columns ? map.width() : map.height();
    const int along = columns ? map.height() : map.width();
    for (int i = 0; i < across; ++i) {
        int grey = 0;
        for (int j = 0; j < along; ++j)
            grey += map.pixel(columns ? i : j, columns ? j : i) == kGridColour;
        if (grey > along / 2)
            lines.push_back(i);
    }
    return lines;
}

// Web Mercator at the map's zoom: a place's world pixel, x from longitude -180 east, y from the
// north edge south.
double WorldX(double longitude) {
    // Longitude 0 gives 180 / 360 * 16 777 216 = 8 388 608, the middle of the world.
    return (longitude + 180.0) / 360.0 * 256.0 * std::ldexp(1.0, kMapZoom);
}
double WorldY(double latitude) {
    // Latitude 0 gives log(0 + 1) = 0 and so the middle row, 8 388 608. Northern latitudes give
    // smaller rows, so parallels come out in reverse order and GridLinesAround sorts them.
    const double phi = latitude * M_PI / 180.0;
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * 256.0 *
           std::ldexp(1.0, kMapZoom);
}

// Where the grid's meridians (or parallels) of a map `size` centred on `fix` fall.
std::vector<int> GridLinesAround(const GpsFix& fix, const QSize& size, bool columns) {
    // The origin is the world pixel of the map's left (or top) edge, found by placing the fix at
    // the map's centre. Each grid degree is then converted the same way and shifted by it.
    std::vector<int> lines;
    const double origin = columns ? WorldX(fix.longitude) - size.width() / 2.0
                                  : WorldY(fix.latitude) - size.height() / 2.0;
    const double centre = columns ? fix.longitude : fix.latitude;
    const int extent = columns ? size.width() : size.height();
    // The candidates are 121 multiples of the step around the centre's floor multiple. At zoom 16
    // one step of longitude is 0.002 / 360 * 16 777 216, about 93 pixels, so they cover far more
    // than any map. Only those inside the map's extent are kept.
    for (int k = -60; k <= 60; ++k) {
        const double degrees = (std::floor(centre / kGridStep) + k) * kGridStep;
        const int at = int(std::lround((columns ? WorldX(degrees) : WorldY(degrees)) - origin));
        if (at >= 0 && at < extent)
            lines.push_back(at);
    }
    // The sort puts parallels, whose rows fall as latitude rises, into the same increasing order
    // that GridLines gives.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Both lists hold the same lines, each within a pixel.
bool SameLines(const std::vector<int>& shown, const std::vector<int>& wanted) {
    // Empty lists never match, so a map without any grid showing fails instead of trivially
    // matching a place whose lines all fall outside.
    if (shown.size() != wanted.size() || shown.empty())
        return false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (std::abs(shown[i] - wanted[i]) > 1)
            return false;
    return true;
}

// A modal dialog left open longer than the table allows is closed: the waits inside the sheet
// end before that.
constexpr int kInSheetMs = 20000;

// The picture sheet of the nine windows' pictures is open; `work` runs in it.
void InSheet(const std::function<void(CDlgGetPicture*)>& work) {
    // The handler is set up before the click that opens the sheet. `work` runs inside it, after
    // the notes have shown, and the sheet is dismissed when `work` returns.
    programtest::WhenShown<CDlgGetPicture> open([&](CDlgGetPicture* sheet) {
        EXPECT_TRUE(Wait([&] { return sheet->Notes() && sheet->Notes()->isVisible(); }, 10000));
        work(sheet);
        Dismiss(sheet);
    });
    Click(Bar(CDlgCtrlBar::IDC_BTN_REPORT));
    // The wait on `open` fails the row when no sheet appeared within the row's time.
    EXPECT_TRUE(open.Wait(kRowWaitMs));
}

QString OutFile(const char* name) {
    // `name` is joined onto the rig's output folder, so files of different runs go where the rig
    // points them.
    return QDir(QString::fromStdString(g_rig->out)).filePath(QString::fromUtf8(name));
}

// The sheet's map on the screen once it is loaded and stands still (null when it never does).
QImage StandingMap(CDlgGetPicture* sheet) {
    // A map counts as standing when two grabs taken a redraw apart are over 99% alike and the
    // sheet's map has a non-zero handle. The second grab is the one kept, and the attempts stop
    // after kInSheetMs.
    QWidget* host = sheet->MapHost();
    QImage map;
    const bool standing = Wait(
        [&] {
            const QImage first = AreaOf(ScreenNow(), host);
            QTest::qWait(kRedrawMs);
            map = AreaOf(ScreenNow(), host);
            return !first.isNull() && SameShare(first, map) > 0.99 && sheet->Map().Handle() != 0;
        },
        kInSheetMs);
    return standing ? map : QImage();
}

// The first page of a PDF file as pdftoppm renders it at `dpi`, grey; null when it cannot.
QImage FirstPage(const QString& pdf, int dpi) {
    // The old page file is removed first, so a pdftoppm run that fails cannot leave an earlier
    // page to be read. With -singlefile the output is the prefix plus ".png", and QImage of a
    // missing file is null.
    const QString prefix = pdf + QStringLiteral("-page1");
    QFile::remove(prefix + QStringLiteral(".png"));
    programtest::ToolOutput(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                             QStringLiteral("1"), QStringLiteral("-r"), QString::number(dpi),
                             QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Runs of `ink` (a share of ink per line) above `least`, joined over gaps of at most `join`
// lines: each run as [first, last].
std::vector<std::pair<int, int>> InkRuns(const std::vector<double>& ink, double least, int join) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(ink.size()); ++i) {
        if (ink[size_t(i)] <= least)
            continue;
        if (!runs.empty() && i - runs.back().second - 1 <= join)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// The share of ink (anything but the paper's white) in each row (`rows`) or column of `area` of a
// page.
std::vector<double> InkShares(const QImage& page, const QRect& area, bool rows) {
    // Any pixel with a grey below 250 is ink. Each count is divided by the length of the line
    // across the area, so a share of 1 means the whole row (or column) is ink.
    std::vector<double> out(size_t(rows ? area.height() : area.width()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < 250)
                out[size_t(rows ? y - area.top() : x - area.left())] += 1;
    for (double& share : out)
        share /= rows ? area.width() : area.height();
    return out;
}

// The printed sheet page as a reader finds it: the grid of pictures (the first block of ink
// across the page below the title and texts), each picture's cell in it, and the map (the
// block below the grid).
struct SheetPage {
    // The bounding box of the first tall band of ink; an empty rect when the page holds none.
    QRect grid;
    // Left empty unless the grid splits into exactly the rows and columns that were asked for.
    std::vector<QRect> cells;  // row by row
    // The second tall band, below the grid; empty when only one band was found.
    QRect map;
};

// Bands are rows more than 30% ink, joined across white gaps of up to 8 lines. Bands shorter than
// a twentieth of the page, 110 lines on a page 2 200 tall, are dropped, so a title and lines of
// text do not count as blocks.
SheetPage ReadSheetPage(const QImage& page, int rows, int columns) {
    SheetPage read;
    const int minTall = page.height() / 20;
    std::vector<QRect> blocks;
    for (const auto& [top, bottom] : InkRuns(InkShares(page, page.rect(), true), 0.3, 8)) {
        if (bottom - top < minTall)
            continue;
        const QRect band(0, top, page.width(), bottom - top + 1);
        // Within a band, columns more than half ink give its width, from the first run's left to
        // the last run's right, so margins of white are left out of the block.
        const auto across = InkRuns(InkShares(page, band, false), 0.5, 8);
        if (across.empty())
            continue;
        blocks.push_back(
            QRect(QPoint(across.front().first, top), QPoint(across.back().second, bottom)));
    }
    if (blocks.empty())
        return read;
    read.grid = blocks[0];
    if (blocks.size() > 1)
        read.map = blocks[1];
    // The cells: the grid's rows and columns of ink between its thin white gaps.
    const auto gridRows = InkRuns(InkShares(page, read.grid, true), 0.5, 0);
    const auto gridColumns = InkRuns(InkShares(page, read.grid, false), 0.5, 0);
    if (int(gridRows.size()) != rows || int(gridColumns.size()) != columns)
        return read;
    // Cells are added row by row, moved from grid coordinates into page coordinates.
    for (const auto& [top, bottom] : gridRows)
        for (const auto& [left, right] : gridColumns)
            read.cells.push_back(QRect(QPoint(read.grid.left() + left, read.grid.top() + top),
                                       QPoint(read.grid.left() + right, read.grid.top() + bottom)));
    return read;
}

// How alike two pictures are in their shapes: the correlation of their greys (-1 to 1), both
// brought to one small size, so that lines and texts at the same places count and a plain area
// or one with its lines elsewhere does not.
double Likeness(const QImage& a, const QImage& b) {
    // A missing picture scores 0, not -1, so it never passes a likeness threshold.
    if (a.isNull() || b.isNull())
        return 0;
    // Both pictures are scaled to 160 x 96 ignoring their shapes, so a printed map of a different
    // size and ratio can still be compared place by place.
    const QSize small(160, 96);
    const QImage x = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const double n = double(small.width()) * small.height();
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int r = 0; r < small.height(); ++r)
        for (int c = 0; c < small.width(); ++c) {
            const double u = x.constScanLine(r)[c];
            const double v = y.constScanLine(r)[c];
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    // This is the Pearson correlation from running sums. A plain picture has no spread, and the
    // guard returns 0 for it instead of dividing by zero.
    const double spread = std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
    return spread > 0 ? (sxy - sx * sy / n) / spread : 0;
}

// The spread of a picture's greys (their standard deviation): 0 for a plain area.
double GreySpread(const QImage& picture) {
    // The population standard deviation of the greys. The max with 0 absorbs rounding below zero,
    // and n of at least 1 makes an empty picture give 0.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    double squares = 0;
    for (int r = 0; r < grey.height(); ++r)
        for (int c = 0; c < grey.width(); ++c) {
            const double v = grey.constScanLine(r)[c];
            sum += v;
            squares += v * v;
        }
    const double n = std::max(1, grey.width() * grey.height());
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

void ChannelMenuRows(std::vector<Row>* rows) {
    rows->push_back(
        {"ChannelMenu_PictureModes",
         "each of the four picture modes gives every window's picture its shape on the screen "
         "(filling the window, the picture's own, 16:9, 4:3) and is kept in the settings",
         [] {
             // The pictures are held first, so each mode is judged on pictures that no longer
             // change between grabs.
             HoldPictures();
             // Each menu command is paired with the FILMMODE value it must store. The list ends on
             // filling the window, so the row leaves the settings at FILMMODE=1.
             const std::array<std::pair<int, int>, 4> modes{
                 {{kCmdOwnRatio, 0}, {kCmdRatio16To9, 2}, {kCmdRatio4To3, 3}, {kCmdFillWindow, 1}}};
             for (const auto& [command, mode] : modes) {
                 // The menu is opened on window 4 only, yet every window must take the mode, so
                 // one choice applies to all nine.
                 EXPECT_TRUE(ChooseInWindow(4, command));
                 EXPECT_TRUE(WaitForScreen(
                     QStringLiteral("ChannelMenu_PictureModes_%1").arg(mode),
                     [mode](const QImage& screen) {
                         for (int w = 0; w < kWindows; ++w)
                             if (!ShowsFilmMode(screen, w, mode))
                                 return false;
                         return true;
                     },
                     kRedrawWaitMs))
                     << "mode " << mode;
                 // The settings line is checked after each mode, not only the last, so a mode
                 // shown but not stored is caught.
                 EXPECT_EQ(SettingLine("FILMMODE"), QStringLiteral("FILMMODE=%1").arg(mode));
             }
         }});
    rows->push_back(
        {"ChannelMenu_FourNineWindows",
         "the menu's four-window item shows the first four channels' pictures in the quarters, "
         "nine windows all nine",
         [] {
             // The channel tag each window shows is read from the held screen, so ShowsLayout can
             // check which channel's picture ends up in which place.
             const std::array<int, kWindows> tags = TagsShown(HoldPictures());
             // The four-window layout is chosen from window 6, which that layout leaves out, and
             // nine windows from window 2, inside it.
             EXPECT_TRUE(ChooseInWindow(6, kCmdFourWindows));
             EXPECT_TRUE(
                 WaitForScreen("ChannelMenu_FourNineWindows_four", [&](const QImage& screen) {
                     return ShowsLayout(screen, {0, 1, 2, 3}, tags);
                 }));
             EXPECT_TRUE(ChooseInWindow(2, kCmdNineWindows));
             EXPECT_TRUE(
                 WaitForScreen("ChannelMenu_FourNineWindows_nine", [&](const QImage& screen) {
                     return ShowsLayout(screen, {0, 1, 2, 3, 4, 5, 6, 7, 8}, tags);
                 }));
         }});
    rows->push_back(
        {"ChannelMenu_FullScreenAndBar",
         "full screen covers the screen with the pictures; there the bar item takes the control "
         "bar away and brings it back; leaving shows the window again",
         [] {
             HoldPictures();
             // This is an ASSERT because the steps after it assume full screen; without it they
             // would fail in confusing ways.
             EXPECT_TRUE(ChooseInWindow(0, kCmdFullScreen));
             ASSERT_TRUE(WaitForScreen("ChannelMenu_FullScreenAndBar_on", CoversScreen));
             CDlgCtrlBar* bar = Video()->GetCtrlBar();
             // The share the pictures cover with the bar is measured first. Without the bar it
             // must rise by more than 0.02 while the bar shows on less than half of its area.
             const double withBar = PicturesCover(ScreenNow());
             EXPECT_TRUE(ChooseInWindow(0, kCmdShowBar));
             EXPECT_TRUE(
                 WaitForScreen("ChannelMenu_FullScreenAndBar_nobar", [&](const QImage& screen) {
                     return AllPicturesShown(screen) && PicturesCover(screen) > withBar + 0.02 &&
                            ShownShare(screen, bar) < 0.5;
                 }));
             EXPECT_EQ(SettingLine("ShowBar"), QStringLiteral("ShowBar=0"));
             EXPECT_TRUE(ChooseInWindow(0, kCmdShowBar));
             EXPECT_TRUE(
                 WaitForScreen("ChannelMenu_FullScreenAndBar_bar", [&](const QImage& screen) {
                     return CoversScreen(screen) && Painted(screen, bar);
                 }));
             EXPECT_EQ(SettingLine("ShowBar"), QStringLiteral("ShowBar=1"));
             // Choosing full screen a second time leaves it, and ShowsWindowAgain checks the
             // window layout is back.
             EXPECT_TRUE(ChooseInWindow(0, kCmdFullScreen));
             EXPECT_TRUE(WaitForScreen("ChannelMenu_FullScreenAndBar_off", ShowsWindowAgain));
         }});
    // The map and the charts: hidden, the video's pictures take their place on the screen;
    // shown again, they are painted where they were.
    const auto showHide = [](const char* name, int command, const char* key,
                             const std::function<QWidget*()> part) {
        return Row{
            std::string("ChannelMenu_") + name,
            "the item takes the part off the screen, the pictures growing into its place, "
            "and brings it back; the choice is kept in the settings",
            [=] {
                HoldPictures();
                QWidget* shown = part();
                const QImage before = ScreenNow();
                ASSERT_TRUE(Painted(before, shown)) << name << " is not on the screen";
                // The part's place and look are kept before hiding. When it is hidden, less than
                // half its place may look as before, and the pictures must cover 10% more of the
                // screen.
                const QRect place(shown->mapToGlobal(QPoint(0, 0)), shown->size());
                const QImage look = before.copy(place);
                const double cover = PicturesCover(before);
                EXPECT_TRUE(ChooseInWindow(1, command));
                EXPECT_TRUE(WaitForScreen(
                    QStringLiteral("ChannelMenu_%1_hidden").arg(QLatin1String(name)),
                    [&](const QImage& screen) {
                        return SameShare(screen.copy(place), look) < 0.5 &&
                               AllPicturesShown(screen) && PicturesCover(screen) > cover * 1.1;
                    }));
                EXPECT_EQ(SettingLine(key), QStringLiteral("%1=0").arg(QLatin1String(key)));
                EXPECT_TRUE(ChooseInWindow(1, command));
                EXPECT_TRUE(WaitForScreen(
                    QStringLiteral("ChannelMenu_%1_shown").arg(QLatin1String(name)),
                    [&](const QImage& screen) {
                        // Shown again, the part must be at exactly its old place on the screen,
                        // not merely painted somewhere.
                        return Painted(screen, shown) &&
                               QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()) == place &&
                               AllPicturesShown(screen);
                    }));
                EXPECT_EQ(SettingLine(key), QStringLiteral("%1=1").arg(QLatin1String(key)));
            }};
    };
    rows->push_back(showHide("ShowMap", kCmdShowMap, "ShowMap",
                             [] { return static_cast<QWidget*>(Panel()->GetMapFrame()); }));
    rows->push_back(showHide("ShowCurves", kCmdShowCurves, "ShowCurve",
                             [] { return static_cast<QWidget*>(Curves()); }));
}

void ChannelWindowRows(std::vector<Row>* rows) {
    rows->push_back({"ChannelWindow_Click", "a click on a window moves the red frame to it", [] {
                         HoldPictures();
                         const int before = Video()->GetSelectedWindow();
                         // The target is window 7, or 3 when 7 is already selected, so the click
                         // always moves the frame to a different window.
                         const int target = before == 7 ? 3 : 7;
                         CWndVideo* wnd = Video()->GetChannelWnd(target);
                         testsupport::ScreenClick(wnd->GetPictureWindow());
                         // The frame's top edge, in the middle.
                         const auto frame = [](const QImage& screen, int w) {
                             const QImage area = AreaOf(screen, Video()->GetChannelWnd(w));
                             return area.isNull() ? QRgb(0) : area.pixel(area.width() / 2, 1);
                         };
                         EXPECT_TRUE(
                             WaitForScreen("ChannelWindow_Click", [&](const QImage& screen) {
                                 // Exact colours are required: the selected red on the target and
                                 // the unselected grey on the window selected before.
                                 return frame(screen, target) == qRgb(255, 0, 50) &&
                                        frame(screen, before) == qRgb(194, 194, 194);
                             }));
                     }});
    rows->push_back(
        {"ChannelWindow_DoubleClick",
         "a double click shows that window's picture over the whole video area, a second one "
         "all nine windows again",
         [] {
             const std::array<int, kWindows> tags = TagsShown(HoldPictures());
             const int target = 5;
             // The first double click on window 5's picture must leave only that channel shown,
             // and the second must bring back all nine in their places.
             testsupport::ScreenDoubleClick(Video()->GetChannelWnd(target)->GetPictureWindow(),
                                            QPoint());
             EXPECT_TRUE(WaitForScreen("ChannelWindow_DoubleClick_one", [&](const QImage& screen) {
                 return ShowsLayout(screen, {target}, tags);
             }));
             testsupport::ScreenDoubleClick(Video()->GetChannelWnd(target)->GetPictureWindow(),
                                            QPoint());
             EXPECT_TRUE(WaitForScreen("ChannelWindow_DoubleClick_nine", [&](const QImage& screen) {
                 return ShowsLayout(screen, {0, 1, 2, 3, 4, 5, 6, 7, 8}, tags);
             }));
         }});
    rows->push_back(
        {"ChannelWindow_ZoomedDrag",
         "on an enlarged picture a drag moves the picture sideways; an unzoomed one does not move",
         [] {
             HoldPictures();
             const int target = 2;
             CWndView* picture = Video()->GetChannelWnd(target)->GetPictureWindow();
             // A click first selects window 2, so the magnify buttons below act on it.
             testsupport::ScreenClick(picture);
             const QPoint middle = picture->rect().center();
             // The drag goes a quarter of the picture's width to the left from its centre, far
             // enough that HorizontalShift can find the move.
             const QPoint left = middle - QPoint(picture->width() / 4, 0);
             const auto drag = [&] { testsupport::ScreenDrag(picture, middle, left); };
             // Unzoomed, a drag leaves the picture as it is.
             const QImage still = PictureIn(ScreenNow(), target);
             drag();
             QTest::qWait(kQuietMs);
             EXPECT_GT(SameShare(PictureIn(ScreenNow(), target), still), 0.95)
                 << "an unzoomed drag moved the picture";
             // RampSlope of the unzoomed picture is the reference. Enlarging spreads the ramp, so
             // its slope must drop by more than a factor of 1.25: from 0.5 to under 0.4.
             const double flat = RampSlope(still);
             Click(Bar(CDlgCtrlBar::IDC_BTN_MAGNIFY));
             Click(Bar(CDlgCtrlBar::IDC_BTN_MAGNIFY));
             QImage zoomed;
             ASSERT_TRUE(WaitForScreen(
                 "ChannelWindow_ZoomedDrag_zoomed",
                 [&](const QImage& screen) {
                     zoomed = PictureIn(screen, target);
                     // The floor of 0.01 keeps the ratio finite when the zoomed picture shows no
                     // ramp at all.
                     return flat / std::max(0.01, RampSlope(zoomed)) > 1.25;
                 },
                 kRedrawWaitMs))
                 << "the picture did not enlarge";
             // The enlarged picture stands: two looks a redraw apart find it alike.
             EXPECT_TRUE(Wait([&] {
                 const QImage first = PictureIn(ScreenNow(), target);
                 QTest::qWait(kRedrawMs);
                 zoomed = PictureIn(ScreenNow(), target);
                 return SameShare(first, zoomed) > 0.98;
             }));
             drag();
             double best = 0;
             double none = 0;
             int shift = 0;
             EXPECT_TRUE(WaitForScreen(
                 "ChannelWindow_ZoomedDrag_dragged",
                 [&](const QImage& screen) {
                     shift = HorizontalShift(zoomed, PictureIn(screen, target), &best, &none);
                     // The best shift must be at least 4 pixels, and the unshifted difference must
                     // exceed twice the best plus 2, so a static picture cannot pass with a chance
                     // small shift.
                     return std::abs(shift) >= 4 && none > best * 2 + 2;
                 },
                 kRedrawWaitMs))
                 << "shift " << shift << ", difference " << best << " against " << none
                 << " unshifted";
             // Two shrinks undo the two magnifies. The picture's slope must come back within 5% of
             // the unzoomed one, leaving the window as it was for the next row.
             Click(Bar(CDlgCtrlBar::IDC_BTN_SHRINK));
             Click(Bar(CDlgCtrlBar::IDC_BTN_SHRINK));
             EXPECT_TRUE(Wait(
                 [&] {
                     return std::abs(RampSlope(PictureIn(ScreenNow(), target)) - flat) <
                            flat * 0.05;
                 },
                 kRedrawWaitMs));
         }});
}

void PickerRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Picker_Fold",
         "the fold button takes the picker column off the screen, the map moving into its "
         "place, and brings it back; the choice is kept in the settings",
         [] {
             EnsurePlaying();
             CWndPickerManager* picker = Panel()->GetPicker();
             CWndFrame* map = Panel()->GetMapFrame();
             QImage before;
             // Both the column and the map must be painted before the column's place and look are
             // taken.
             ASSERT_TRUE(Wait([&] {
                 before = ScreenNow();
                 return Painted(before, picker) && Painted(before, map);
             })) << "the picker column is not on the screen";
             const QRect place(picker->mapToGlobal(QPoint(0, 0)), picker->size());
             const QImage look = before.copy(place);
             // The map's screen left is remembered. Folded, the map must move left by more than
             // half the column's width; unfolded, it must be back at exactly that left.
             const int mapLeft = map->mapToGlobal(QPoint(0, 0)).x();
             Click(Panel()->GetFoldButton());
             EXPECT_TRUE(WaitForScreen("Picker_Fold_folded", [&](const QImage& screen) {
                 return SameShare(screen.copy(place), look) < 0.5 && Painted(screen, map) &&
                        map->mapToGlobal(QPoint(0, 0)).x() < mapLeft - place.width() / 2;
             }));
             EXPECT_EQ(SettingLine("ShowPicker"), QStringLiteral("ShowPicker=0"));
             Click(Panel()->GetFoldButton());
             EXPECT_TRUE(WaitForScreen("Picker_Fold_shown", [&](const QImage& screen) {
                 return Painted(screen, picker) && Painted(screen, map) &&
                        map->mapToGlobal(QPoint(0, 0)).x() == mapLeft;
             }));
             EXPECT_EQ(SettingLine("ShowPicker"), QStringLiteral("ShowPicker=1"));
         }});
    rows->push_back(
        {"Picker_DoubleClick",
         "a double click on a recording of the column plays it from its start", [] {
             EnsurePlaying();
             CWndPicker* picker = Panel()->GetPicker()->Picker();
             const int item = OtherPickerItem();
             ASSERT_GE(item, 0) << "no other recording in view in the column";
             // A double click on a recording other than the playing one, so that a change of
             // recording can be seen.
             testsupport::ScreenDoubleClick(picker, PickerItem(item));
             EXPECT_TRUE(Wait(
                 [&] { return Video()->GetCurrentIndex() == item && Video()->IsPlayerOpen(); }));
             // The shown group must match the play list's entry for that index, not merely the
             // index.
             EXPECT_TRUE(CFolderSearch::SameGroup(Shown(), Main()->Search().PlayList().at(item)));
             // The engine's clock runs from the recording's start.
             EXPECT_LT(Video()->GetPlayer().GetPlayTime(), 10000);
             EXPECT_TRUE(Advances());
         }});
    rows->push_back(
        {"Picker_RightClick",
         "a right click selects a recording, a second one opens its menu, whose copy item "
         "copies that recording's channel file",
         [] {
             EnsurePlaying();
             CWndPicker* picker = Panel()->GetPicker()->Picker();
             const int item = OtherPickerItem();
             ASSERT_GE(item, 0) << "no other recording in view in the column";
             // The target's file group is copied before any click, so the check below compares
             // against that recording even if the list changes.
             const FileGroupCopy target = Main()->Search().PlayList().at(size_t(item));
             // The first right click must only select. The selection index is checked before the
             // menu is looked for.
             testsupport::ScreenClick(picker, PickerItem(item), Qt::RightButton);
             ASSERT_TRUE(Wait([&] { return picker->GetCurSel() == item; }));
             EXPECT_TRUE(WaitForScreen("Picker_RightClick_selected", [&](const QImage& screen) {
                 return Painted(screen, picker);
             }));
             const QString copy = OutFile("picker_copy.bin");
             QFile::remove(copy);
             // The file dialog's answer and the menu choice are set up before the second right
             // click, which opens the menu.
             FileDialogAnswer answer(copy);
             MenuChoice choice(QString(), CTressloDlg::ID_COPY_CHANNEL + 1);
             testsupport::ScreenClick(picker, PickerItem(item), Qt::RightButton);
             EXPECT_TRUE(choice.Wait(kRowWaitMs)) << "no menu opened on the column";
             EXPECT_TRUE(choice.Chosen());
             EXPECT_TRUE(answer.Wait(kRowWaitMs));
             EXPECT_TRUE(Wait([&] { return !Digest(copy).isEmpty(); }));
             // The copy must have the same digest as the group's file from PathOf with 1, and it
             // is checked only once the copy has a digest at all.
             EXPECT_EQ(Digest(copy), Digest(PathOf(target.group, 1)));
         }});
    rows->push_back(
        {"Picker_LeftClick",
         "a click on a recording of the column outlines it red there and turns the file page's "
         "preview to its page; the playing recording plays on",
         [] {
             EnsureRunning();
             const int playing = EngineRecording();
             ASSERT_GE(playing, 0);
             CWndPicker* picker = Panel()->GetPicker()->Picker();
             // A recording in view of the preview page not shown now.
             const int shownPage = Main()->GetPreview()->GetCurrentPage();
             int item = -1;
             // Page numbers start at 1, and item i sits on page i / kPerPage + 1. The first item
             // in view that is on another page is taken, so the click must turn the preview.
             for (int i = 0; i < picker->ItemCount() && item < 0; ++i)
                 if (i / CDlgPreview::kPerPage + 1 != shownPage && !PickerItem(i).isNull())
                     item = i;
             ASSERT_GE(item, 0) << "no recording of another page in view in the column";
             ASSERT_NE(item, playing);
             // The play time before the click is kept. Afterwards it must have grown and the
             // engine must still play the same recording, so the click only selects.
             const int before = Video()->GetPlayer().GetPlayTime();
             testsupport::ScreenClick(picker, PickerItem(item));
             EXPECT_TRUE(WaitForScreen(
                 "Picker_LeftClick_outlined",
                 [&](const QImage& screen) { return RedOutlinedItem(screen) == item; }))
                 << "recording " << item << " is not outlined";
             EXPECT_EQ(EngineRecording(), playing);
             EXPECT_GT(Video()->GetPlayer().GetPlayTime(), before);
             EXPECT_TRUE(Advances());
             // The preview page of the clicked recording: a full first page, or the second
             // page's six.
             const int page = item / CDlgPreview::kPerPage;
             // The page is counted from 0 here. The last page holds only what is left of kPerDay
             // after the full pages before it.
             const int onPage =
                 std::min<int>(CDlgPreview::kPerPage, kPerDay - page * CDlgPreview::kPerPage);
             // The file page is opened to count its preview pictures, and the video page is opened
             // again afterwards, since the rows after this one run there.
             Click(Top(CDlgTop::IDC_BTN_FILE));
             EXPECT_TRUE(WaitForScreen("Picker_LeftClick_page",
                                       [&](const QImage& screen) {
                                           return Main()->GetFilePanel()->isVisible() &&
                                                  PreviewPicturesShown(screen) == onPage;
                                       }))
                 << "the preview does not show page " << page + 1;
             Click(Top(CDlgTop::IDC_BTN_VIDEO));
             ASSERT_TRUE(Wait([] { return Panel()->isVisible(); }));
         }});
    // The column scrolls by the wheel and by its slider; what plays stays as it was.
    rows->push_back(
        {"Picker_Wheel",
         "a wheel notch towards the operator scrolls the column 40 pixels towards its end, a "
         "notch away scrolls it back; the playing recording plays on",
         [] {
             EnsureRunning();
             const int playing = EngineRecording();
             CWndPicker* picker = Panel()->GetPicker()->Picker();
             const QRect area = picker->ItemArea();
             // The end is the largest scroll: the items' total height with a 2-pixel gap between
             // each, minus the area. With 30 items of 60 pixels and an area 600 tall it is 30 * 62
             // - 2 - 600 = 1 258.
             const int end = picker->ItemCount() * (picker->ItemExtent() + 2) - 2 - area.height();
             ASSERT_GT(end, 40) << "the column holds every recording at once";
             // Towards the end first, unless the column is there already.
             const int notch = picker->GetScrollOffset() + 40 <= end ? -1 : 1;
             QImage before;
             ASSERT_TRUE(Wait([&] {
                 before = AreaAt(ScreenNow(), picker, area);
                 return !before.isNull();
             }));
             testsupport::ScreenWheel(picker, area.center(), notch);
             EXPECT_TRUE(WaitForScreen("Picker_Wheel_scrolled",
                                       [&](const QImage& screen) {
                                           // With dy = 40 * notch, notch -1 expects the content 40
                                           // pixels higher, as the column scrolls toward its end.
                                           return MovedBy(before, AreaAt(screen, picker, area), 0,
                                                          40 * notch);
                                       }))
                 << "the column did not move " << 40 * notch << " pixels";
             testsupport::ScreenWheel(picker, area.center(), -notch);
             EXPECT_TRUE(WaitForScreen("Picker_Wheel_back", [&](const QImage& screen) {
                 // The notch back must restore the area to over 97% alike, not merely move it by
                 // 40 again.
                 return SameShare(AreaAt(screen, picker, area), before) > 0.97;
             })) << "the column did not come back";
             EXPECT_EQ(EngineRecording(), playing);
             EXPECT_TRUE(Advances());
         }});
    rows->push_back(
        {"Picker_Slider",
         "dragging the column's slider to its foot shows the last recording at the column's foot, "
         "dragging it to its head the first at its head; the playing recording plays on",
         [] {
             EnsureRunning();
             const int playing = EngineRecording();
             CWndPickerManager* manager = Panel()->GetPicker();
             CWndPicker* picker = manager->Picker();
             CWndPickerSlider* slider = manager->Slider();
             ASSERT_TRUE(slider->isVisible()) << "the column shows no slider";
             const QRect area = picker->ItemArea();
             // The end scroll is worked out as in the wheel row, and the start scroll is kept. At
             // the foot the content must have moved up by end - from, at the head down by `from`.
             const int end = picker->ItemCount() * (picker->ItemExtent() + 2) - 2 - area.height();
             const int from = picker->GetScrollOffset();
             QImage before;
             ASSERT_TRUE(Wait([&] {
                 before = AreaAt(ScreenNow(), picker, area);
                 return !before.isNull();
             }));
             const auto thumb = [&] { return slider->ThumbRect(slider->rect()).center(); };
             // The thumb is dragged 20 pixels past the slider's foot (and later past its head), so
             // the thumb must stop at the end whatever the scale of the slider.
             testsupport::ScreenDrag(slider, thumb(),
                                     QPoint(slider->width() / 2, slider->height() + 20));
             EXPECT_TRUE(WaitForScreen("Picker_Slider_foot", [&](const QImage& screen) {
                 return MovedBy(before, AreaAt(screen, picker, area), 0, from - end);
             })) << "the column does not end with its last recording";
             testsupport::ScreenDrag(slider, thumb(), QPoint(slider->width() / 2, -20));
             EXPECT_TRUE(WaitForScreen("Picker_Slider_head", [&](const QImage& screen) {
                 // When the column already started at its head, a move of 0 cannot pass MovedBy,
                 // so likeness to the first look is checked instead.
                 return from == 0 ? SameShare(AreaAt(screen, picker, area), before) > 0.97
                                  : MovedBy(before, AreaAt(screen, picker, area), 0, from);
             })) << "the column does not start with its first recording";
             EXPECT_EQ(EngineRecording(), playing);
             EXPECT_TRUE(Advances());
         }});
}

void CurveRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Curves_KindTree",
         "a click on a kind in the tree shows its chart in place of the one before; a click on "
         "a closed heading opens it",
         [] {
             // Row ids as this row uses them: 2002 the speed chart, 2003 the G-sensor chart, 3001
             // the kTemplate chart under heading 1001, and 1000 the first heading.
             CWndCurveBase* speed = HoldSpeedChart();
             CWndTree* tree = Curves()->GetTree();
             const QRect place(speed->mapToGlobal(QPoint(0, 0)), speed->size());
             const QImage speedLook = ScreenNow().copy(place);
             testsupport::ScreenClick(tree, TreeRow(2003));
             CWndCurveBase* sensor = Curves()->GetCurve(CDlgCurve::kSensor);
             EXPECT_TRUE(WaitForScreen("Curves_KindTree_sensor", [&](const QImage& screen) {
                 // Below 0.9 alike in the speed chart's place means the sensor chart replaced it
                 // there.
                 return Painted(screen, sensor) && SameShare(screen.copy(place), speedLook) < 0.9;
             }));
             // The second heading's rows come into view once it is clicked.
             const QRect treePlace(tree->mapToGlobal(QPoint(0, 0)), tree->size());
             const QImage closed = ScreenNow().copy(treePlace);
             // Before the second heading is clicked, its row 3001 must not show. After the click
             // it must, which shows the click opened the heading.
             ASSERT_TRUE(TreeRow(3001).isNull());
             testsupport::ScreenClick(tree, TreeRow(1001));
             EXPECT_TRUE(WaitForScreen("Curves_KindTree_opened", [&](const QImage& screen) {
                 return Painted(screen, tree) && SameShare(screen.copy(treePlace), closed) < 0.97;
             }));
             ASSERT_FALSE(TreeRow(3001).isNull()) << "the heading did not open";
             const QImage sensorLook = ScreenNow().copy(place);
             testsupport::ScreenClick(tree, TreeRow(3001));
             CWndCurveBase* status = Curves()->GetCurve(CDlgCurve::kTemplate);
             EXPECT_TRUE(WaitForScreen("Curves_KindTree_status", [&](const QImage& screen) {
                 return Painted(screen, status) && SameShare(screen.copy(place), sensorLook) < 0.9;
             }));
             // Heading 1000 is clicked so that 2002 shows again. Back on the speed chart, its
             // place must be over 97% like its first look, because play is held.
             testsupport::ScreenClick(tree, TreeRow(1000));
             ASSERT_FALSE(TreeRow(2002).isNull());
             testsupport::ScreenClick(tree, TreeRow(2002));
             EXPECT_TRUE(WaitForScreen("Curves_KindTree_speed", [&](const QImage& screen) {
                 return Painted(screen, speed) && SameShare(screen.copy(place), speedLook) > 0.97;
             }));
         }});
    rows->push_back(
        {"Curves_Cursor", "a click on the chart draws the cursor there, a second one moves it", [] {
             CWndCurveBase* chart = HoldSpeedChart();
             const QRect curve = chart->CurveRect();
             // The first click is a third of the way across and the second two thirds, far enough
             // apart that the two cursor strips do not overlap.
             const int first = curve.left() + curve.width() / 3;
             const int second = curve.left() + curve.width() * 2 / 3;
             // The cursor's strip of the chart, below the time scale.
             const auto strip = [&](const QImage& screen, int x) {
                 // A strip 17 pixels wide centred on `x`, covering the curve's full height.
                 return AreaAt(screen, chart, QRect(x - 8, curve.top(), 17, curve.height()));
             };
             const QImage before = ScreenNow();
             testsupport::ScreenClick(chart, QPoint(first, curve.center().y()));
             EXPECT_TRUE(WaitForScreen("Curves_Cursor_first", [&](const QImage& screen) {
                 return Painted(screen, chart) &&
                        SameShare(strip(screen, first), strip(before, first)) < 0.8;
             })) << "no cursor where the chart was clicked";
             const QImage placed = ScreenNow();
             testsupport::ScreenClick(chart, QPoint(second, curve.center().y()));
             EXPECT_TRUE(WaitForScreen("Curves_Cursor_second", [&](const QImage& screen) {
                 return Painted(screen, chart) &&
                        SameShare(strip(screen, second), strip(placed, second)) < 0.8 &&
                        SameShare(strip(screen, first), strip(before, first)) > 0.95;
             })) << "the cursor did not move";
         }});
    rows->push_back(
        {"Curves_WheelAndSlider",
         "the wheel zooms the time scale in and out again; on a zoomed scale a click on the "
         "slider moves the hours shown",
         [] {
             CWndCurveBase* chart = HoldSpeedChart();
             const QPoint middle = chart->CurveRect().center();
             // From the whole day, where the wheel towards the operator changes nothing.
             for (int i = 0; i < 8 && chart->TimeScale().GetLevel() < 7; ++i)
                 testsupport::ScreenWheel(chart, middle, -1);
             const auto scale = [&](const QImage& screen) {
                 // The scale's rectangle is widened 40 pixels left, 50 right and 8 up, so labels
                 // reaching past it are compared too.
                 return AreaAt(screen, chart, chart->ScaleRect().adjusted(-40, -8, 50, 0));
             };
             QImage day;
             ASSERT_TRUE(Wait([&] {
                 day = ScreenNow();
                 return Painted(day, chart);
             }));
             // Two notches toward the operator zoom in. Comparing against `day` checks that the
             // scale changed at all.
             testsupport::ScreenWheel(chart, middle, 1);
             testsupport::ScreenWheel(chart, middle, 1);
             QImage zoomed;
             EXPECT_TRUE(WaitForScreen("Curves_WheelAndSlider_in", [&](const QImage& screen) {
                 zoomed = screen;
                 return Painted(screen, chart) && SameShare(scale(screen), scale(day)) < 0.97;
             })) << "the time scale did not change";
             CWndSliderEx* slider = chart->TimeSlider();
             // Clicks at a tenth and at nine tenths of the slider's width. Each must change the
             // scale against the look before, so both directions move the hours shown.
             testsupport::ScreenClick(slider, QPoint(slider->width() / 10, slider->height() / 2));
             QImage early;
             EXPECT_TRUE(WaitForScreen("Curves_WheelAndSlider_early", [&](const QImage& screen) {
                 early = screen;
                 return Painted(screen, chart) && SameShare(scale(screen), scale(zoomed)) < 0.97;
             })) << "the slider did not move the scale";
             testsupport::ScreenClick(slider,
                                      QPoint(slider->width() * 9 / 10, slider->height() / 2));
             EXPECT_TRUE(WaitForScreen("Curves_WheelAndSlider_late", [&](const QImage& screen) {
                 return Painted(screen, chart) && SameShare(scale(screen), scale(early)) < 0.97;
             })) << "the slider did not move the scale";
             testsupport::ScreenWheel(chart, middle, -1);
             testsupport::ScreenWheel(chart, middle, -1);
             // Two notches back must give the whole day again, over 99% like the first look, after
             // the slider moved the view.
             EXPECT_TRUE(WaitForScreen("Curves_WheelAndSlider_out", [&](const QImage& screen) {
                 return Painted(screen, chart) && SameShare(scale(screen), scale(day)) > 0.99;
             })) << "the wheel did not bring the whole day back";
         }});
    rows->push_back(
        {"Curves_CursorDrag",
         "a drag on the chart carries the cursor with the mouse and leaves it where the button is "
         "let go, as a click there does",
         [] {
             CWndCurveBase* chart = HoldSpeedChart();
             const QRect curve = chart->CurveRect();
             const int y = curve.center().y();
             // The click at 23% gives the drag a start away from the middle (50%) and the end
             // (75%), so the three strips do not overlap.
             const int first = curve.left() + curve.width() * 23 / 100;
             const int middle = curve.left() + curve.width() / 2;
             const int last = curve.left() + curve.width() * 3 / 4;
             // The cursor's strip of the chart at x, below the time scale.
             const auto strip = [&](const QImage& screen, int x) {
                 return AreaAt(screen, chart, QRect(x - 8, curve.top(), 17, curve.height()));
             };
             const auto moved = [&](const QImage& screen, const QImage& before, int x) {
                 return SameShare(strip(screen, x), strip(before, x)) < 0.8;
             };
             const QImage before = ScreenNow();
             testsupport::ScreenClick(chart, QPoint(first, y));
             QImage placed;
             ASSERT_TRUE(WaitForScreen("Curves_CursorDrag_placed", [&](const QImage& screen) {
                 placed = screen;
                 return moved(screen, before, first);
             })) << "a click does not place the cursor";
             // Press, two moves and the release go separately, so the cursor can be checked while
             // the button is still down.
             testsupport::ScreenPress(chart, QPoint(first, y));
             testsupport::ScreenMove(chart, QPoint((first + middle) / 2, y));
             testsupport::ScreenMove(chart, QPoint(middle, y));
             EXPECT_TRUE(WaitForScreen("Curves_CursorDrag_moving", [&](const QImage& screen) {
                 // While the button is down the middle strip must show the cursor and the first
                 // strip must have lost it, compared with the look after the click.
                 return moved(screen, placed, middle) && moved(screen, placed, first);
             })) << "the cursor does not follow the mouse";
             testsupport::ScreenMove(chart, QPoint(last, y));
             testsupport::ScreenRelease();
             QImage dropped;
             EXPECT_TRUE(WaitForScreen("Curves_CursorDrag_dropped", [&](const QImage& screen) {
                 dropped = screen;
                 // At release the middle strip must be back to over 95% like before the drag, so
                 // the cursor went on to the end point and did not stay in the middle.
                 return moved(screen, placed, last) && moved(screen, placed, first) &&
                        SameShare(strip(screen, middle), strip(placed, middle)) > 0.95;
             })) << "the cursor is not where the button was let go";
             // A click where the drag ended changes nothing more.
             testsupport::ScreenClick(chart, QPoint(last, y));
             EXPECT_TRUE(Wait([&] {
                 return SameShare(AreaOf(ScreenNow(), chart), AreaOf(dropped, chart)) > 0.99;
             })) << "the drag left the chart otherwise than a click there";
         }});
    rows->push_back(
        {"Curves_TimeSliderDrag",
         "dragging the time slider's thumb moves the hours shown: away from the recording its "
         "speed trace leaves the chart, brought back the trace stands where its time falls",
         [] {
             // A fresh chart 3 seconds into the recording holds only that recording, so TraceStart
             // finds its beginning.
             CWndCurveBase* chart = HoldFreshSpeedChart(3000);
             const int start = EngineStartSecond();
             // The smallest scale, five minutes.
             for (int i = 0; i < 8; ++i)
                 testsupport::ScreenWheel(chart, chart->CurveRect().center(), 1);
             constexpr int kSpan = 300;
             CWndSliderEx* slider = chart->TimeSlider();
             const auto thumb = [&] { return slider->ThumbRect(slider->rect()).center(); };
             const int y = slider->height() / 2;
             // The thumb is dragged to a tenth of the slider. This takes the view away from the
             // recording, and no red trace may remain on the chart.
             testsupport::ScreenDrag(slider, thumb(), QPoint(slider->width() / 10, y));
             EXPECT_TRUE(WaitForScreen("Curves_TimeSliderDrag_away", [&](const QImage& screen) {
                 return Painted(screen, chart) && TraceStart(screen, chart) < 0;
             })) << "the trace stays on the chart";
             // The thumb let go where the view ends 150 seconds after the recording's start: the
             // slider's place x stands for the second x / width of the day.
             const int x = int((start + kSpan / 2) / 86400.0 * slider->width());
             // The end is worked out again from the whole pixel x, so rounding of the slider's
             // place does not shift `wanted`. The trace may start up to 8 pixels away from it.
             const int end = int(double(x) / slider->width() * 86400);
             testsupport::ScreenDrag(slider, thumb(), QPoint(x, y));
             const QRect curve = chart->CurveRect();
             const int wanted =
                 curve.left() + int(double(start - (end - kSpan)) / kSpan * curve.width());
             int shown = -1;
             EXPECT_TRUE(WaitForScreen("Curves_TimeSliderDrag_back",
                                       [&](const QImage& screen) {
                                           shown = TraceStart(screen, chart);
                                           return Painted(screen, chart) &&
                                                  std::abs(shown - wanted) <= 8;
                                       }))
                 << "the trace starts at " << shown << ", its time at " << wanted;
         }});
    rows->push_back(
        {"Curves_SpeedFollowsTheRecording",
         "the speed chart's trace stands, at each second of the recording, at the height of the "
         "speed recorded then",
         [] {
             // Held 8.5 seconds in, so the first eight fixes are drawn and can be read.
             CWndCurveBase* chart = HoldFreshSpeedChart(8500);
             const int start = EngineStartSecond();
             const GpsRoute route = EngineRoute();
             const QRect curve = chart->CurveRect();
             // The scale's bounds are truncated to whole seconds before mapping seconds to
             // columns, as in SpeedAfter.
             const double from = std::trunc(chart->TimeScale().GetStart());
             const double to = std::trunc(chart->TimeScale().GetEnd());
             constexpr double kTop = 150;  // km/h at the top of the chart
             const int bottom = curve.top() + curve.height();
             std::vector<int> trace;
             int first = -1;
             ASSERT_TRUE(
                 WaitForScreen("Curves_SpeedFollowsTheRecording", [&](const QImage& screen) {
                     trace = SpeedTrace(screen, chart);
                     first = TraceStart(screen, chart);
                     return Painted(screen, chart);
                 }));
             // The trace begins at the recording's first second.
             const int begins = curve.left() + int((start - from) / (to - from) * curve.width());
             EXPECT_LE(std::abs(first - begins), 2)
                 << "the trace begins at " << first << ", the recording at " << begins;
             for (int k = 0; k < 8; ++k) {
                 // lround of the speed times 100 gives hundredths, and integer division by 100
                 // drops them: 37.456 km/h becomes 3 746 and then 37.
                 const int kmh = int(std::lround(route.fixes().at(size_t(k)).speedKmh * 100) / 100);
                 // `x` is an index into the trace, counted from the curve's left, not a chart
                 // column.
                 const int x = int((start + k - from) / (to - from) * curve.width());
                 // Rows count up from the curve's bottom, with 150 km/h at the top. On a curve 150
                 // pixels tall, 60 km/h stands 60 rows above the bottom.
                 const int wanted = bottom - int(kmh * curve.height() / kTop);
                 int shown = -1;
                 // Columns x - 1 to x + 1 are tried in turn and the first with trace wins; `shown`
                 // stays -1 when none has any, and the check below then fails.
                 for (int dx = -1; dx <= 1 && shown < 0; ++dx)
                     if (x + dx >= 0 && x + dx < int(trace.size()))
                         shown = trace[size_t(x + dx)];
                 if (std::abs(chart->GetCursorX() - (curve.left() + x)) <= 8)
                     continue;  // the cursor's picture covers the trace there
                 EXPECT_LE(std::abs(shown - wanted), 3)
                     << "second " << k << ": " << kmh << " km/h at row " << wanted
                     << ", the trace at " << shown;
             }
         }});
}

void SensorRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Curves_SensorFollowsTheRecording",
         "at the second of the recording's hard brake the G-sensor chart draws the X, Y and Z "
         "the recording holds then, each axis in its own colour at its own height",
         [] {
             Play(kAnyRecording);
             EnsureRunning();
             const GpsRoute route = EngineRoute();
             // The brake: the fix whose samples push X furthest from zero.
             size_t brake = 0;
             // The fix with the brake is the one whose first sample has the largest |x|; on ties
             // the earlier fix is kept.
             for (size_t k = 0; k < route.fixes().size(); ++k)
                 if (std::abs(route.GSensorOfFix(k).front().x) >
                     std::abs(route.GSensorOfFix(brake).front().x))
                     brake = k;
             // The brake must not be the first fix, so the chart can show a calmer second before
             // it.
             ASSERT_GT(brake, 0u);
             const int brakeMs = int(brake) * 1000;
             // Play runs 2.5 seconds past the brake before the chart is held, so the brake's
             // second has been delivered and drawn.
             ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() > brakeMs + 2500; }));
             CWndCurveBase* chart = HoldChart(
                 CDlgCurve::kSensor, 2003, QStringLiteral("Curves_SensorFollowsTheRecording_held"));
             const QRect curve = chart->CurveRect();
             CursorAside(chart);
             const int start = EngineStartSecond();
             const double from = chart->TimeScale().GetStart();
             const double to = chart->TimeScale().GetEnd();
             // The brake's second of the day is mapped onto the curve's columns through the
             // scale's start and end, without truncating them.
             const int x =
                 curve.left() + int((start + int(brake) - from) / (to - from) * curve.width());
             // What the recording holds at that second, in 1/1024 G as the chart takes it.
             const std::vector<GSensorSample> held = route.GSensorOfFix(brake);
             std::array<int, 3> wanted{};
             std::array<int, 3> shown{};
             for (int axis = 0; axis < 3; ++axis) {
                 double farthest = 0;
                 // For each axis the sample of the fix farthest from zero is taken, the value the
                 // trace turns at, and scaled by 1024 into the chart's units.
                 for (const GSensorSample& g : held) {
                     const double v = axis == 0 ? g.x : axis == 1 ? g.y : g.z;
                     if (std::abs(v) > std::abs(farthest))
                         farthest = v;
                 }
                 wanted[size_t(axis)] = SensorRow(curve, int(std::lround(farthest * 1024)));
             }
             EXPECT_TRUE(WaitForScreen(
                 "Curves_SensorFollowsTheRecording",
                 [&](const QImage& screen) {
                     bool all = Painted(screen, chart);
                     for (int axis = 0; axis < 3; ++axis) {
                         shown[size_t(axis)] = SensorTraceExtreme(screen, chart, x, axis);
                         all = all && std::abs(shown[size_t(axis)] - wanted[size_t(axis)]) <= 3;
                     }
                     return all;
                 }))
                 << "at second " << brake << " (column " << x << ") X, Y and Z stand at rows "
                 << shown[0] << ", " << shown[1] << ", " << shown[2] << ", the recording's at "
                 << wanted[0] << ", " << wanted[1] << ", " << wanted[2];
             // The three axes lie apart there, so a trace drawn with another axis's values shows.
             EXPECT_GT(std::abs(wanted[0] - wanted[1]), 12);
             EXPECT_GT(std::abs(wanted[1] - wanted[2]), 12);
             EXPECT_GT(std::abs(wanted[0] - wanted[2]), 12);
         }});
}

// The speed-step tree: one recording of 20 seconds whose vehicle drives 20 km/h and, from its
// fix of second 10 on, 100 km/h; written by mkrec on first use.
constexpr int kStepSecond = 10;
constexpr int kSlowKmh = 20;
constexpr int kFastKmh = 100;
// The tree is built once per process by a static initializer; every later call returns the same
// path, or the empty string when the build failed.
const std::string& StepTree() {
    static const std::string folder = [] {
        const std::string path =
            QDir::cleanPath(QString::fromStdString(g_rig->home + "/speedstep")).toStdString();
        std::string error;
        // One channel, one day, one recording of 20 seconds at 10 frames a second, with the
        // "speed-step" route and no alarms.
        const bool made = programtest::MakeTree(
            {"--format",    "cedar",      "--channels",   "1",  "--days",   "1",
             "--first-day", "2024-04-02", "--recordings", "1",  "--alarms", "0",
             "--length",    "20",         "--fps",        "10", "--size",   "176x144",
             "--route",     "speed-step", "--out",        path},
            &error);
        EXPECT_TRUE(made) << error;
        return made ? path : std::string();
    }();
    return folder;
}

// What the speed chart's trace shows at a moment of the recording.
enum class SpeedShown { kNone, kSlow, kFast, kBetween };

const char* NameOf(SpeedShown shown) {
    switch (shown) {
        case SpeedShown::kNone:
            return "nothing";
        case SpeedShown::kSlow:
            return "the slow speed";
        case SpeedShown::kFast:
            return "the fast speed";
        case SpeedShown::kBetween:
            return "a speed between";
    }
    // The switch names all four values. This return covers a SpeedShown outside them, which would
    // otherwise leave the function without a value.
    return "";
}

// The speed chart's trace on the screen half a second after second `second` of the recording
// (`start` its first second of the day): between two fixes, where the trace joins them, so a
// step there shows as a speed between.
SpeedShown SpeedAfter(const QImage& screen, CWndCurveBase* chart, int start, int second) {
    // The half second is placed between two fixes, where the trace joins them. A step up there
    // reads as neither speed.
    const QRect curve = chart->CurveRect();
    const double from = std::trunc(chart->TimeScale().GetStart());
    const double to = std::trunc(chart->TimeScale().GetEnd());
    const int x = int((start + second + 0.5 - from) / (to - from) * curve.width());
    const std::vector<int> trace = SpeedTrace(screen, chart);
    // A column outside the trace, or one with no red, reads as nothing shown.
    if (x < 0 || x >= int(trace.size()) || trace[size_t(x)] < 0)
        return SpeedShown::kNone;
    constexpr double kTop = 150;  // km/h at the top of the chart
    const int bottom = curve.top() + curve.height();
    // Rows as in the speed-following row: 150 km/h at the top, so on a curve 150 pixels tall 20
    // km/h sits 20 rows above the bottom and 100 km/h 100 rows above it. Within 3 rows counts as
    // that speed.
    const auto rowOf = [&](int kmh) { return bottom - int(kmh * curve.height() / kTop); };
    if (std::abs(trace[size_t(x)] - rowOf(kSlowKmh)) <= 3)
        return SpeedShown::kSlow;
    if (std::abs(trace[size_t(x)] - rowOf(kFastKmh)) <= 3)
        return SpeedShown::kFast;
    return SpeedShown::kBetween;
}

// Play runs on until the engine's clock passes `ms`, then the operator pauses it.
void PauseAfter(int ms) {
    // The play button toggles. When play is paused it is pressed once to resume, and after the
    // wait it is pressed again to pause.
    if (Video()->GetPlayer().IsPaused())
        Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    // ASSERT stops only this helper; the caller sees the failure through the framework's
    // fatal-failure state.
    ASSERT_TRUE(Wait([&] { return Video()->GetPlayer().GetPlayTime() >= ms; }));
    Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
    ASSERT_TRUE(Wait([] { return Video()->GetPlayer().IsPaused() != 0; }));
}

void SpeedStepRows(std::vector<Row>* rows) {
    rows->push_back(
        {"Curves_SpeedStepToTheSecond",
         "a recording whose speed steps up at its tenth second: paused before the step, the "
         "speed chart shows the slow speed alone; paused after it, the trace rises between "
         "seconds 9 and 10 and stands at the fast speed from second 10 on, not a fix later",
         [] {
             const std::string& tree = StepTree();
             ASSERT_FALSE(tree.empty());
             HoldFirstOf(tree);
             // HoldFirstOf may fail with ASSERT inside its own body, which returns from it alone.
             // This check stops the row there as well.
             ASSERT_FALSE(::testing::Test::HasFatalFailure());
             // Stopped and started again, the recording plays from its start on a chart that
             // holds nothing of it yet.
             Click(Bar(CDlgCtrlBar::IDC_BTN_STOP));
             ASSERT_TRUE(Wait([] { return !Video()->IsPlayerOpen(); }));
             Click(Bar(CDlgCtrlBar::IDC_BTN_PLAY));
             ASSERT_TRUE(Wait([] { return Video()->IsPlayerOpen(); }));
             CWndCurveBase* chart = ShowChart(CDlgCurve::kSpeed, 2002,
                                              QStringLiteral("Curves_SpeedStepToTheSecond_shown"));
             CursorAside(chart);
             const int start = EngineStartSecond();
             // Before the step: the slow speed up to the second play was paused at, nothing
             // after it.
             PauseAfter((kStepSecond - 3) * 1000);
             const int before = Video()->GetPlayer().GetPlayTime() / 1000;
             // Readings cover seconds 0 to 13, far enough past the step to see the fast speed.
             std::vector<SpeedShown> shown(kStepSecond + 4, SpeedShown::kNone);
             const auto read = [&](const QImage& screen) {
                 for (int k = 0; k < int(shown.size()); ++k)
                     shown[size_t(k)] = SpeedAfter(screen, chart, start, k);
             };
             EXPECT_TRUE(WaitForScreen("Curves_SpeedStepToTheSecond_before",
                                       [&](const QImage& screen) {
                                           read(screen);
                                           // Seconds before - 1 and `before` are not checked: the
                                           // trace there may or may not reach the pause point.
                                           for (int k = 0; k < before - 1; ++k)
                                               if (shown[size_t(k)] != SpeedShown::kSlow)
                                                   return false;
                                           for (int k = before + 1; k < int(shown.size()); ++k)
                                               if (shown[size_t(k)] != SpeedShown::kNone)
                                                   return false;
                                           return Painted(screen, chart);
                                       }))
                 << "paused at second " << before << ": after second 0 the chart shows "
                 << NameOf(shown[0]) << ", after second " << before - 2 << " "
                 << NameOf(shown[size_t(before - 2)]) << ", after second " << before + 1 << " "
                 << NameOf(shown[size_t(before + 1)]);
             // After the step.
             PauseAfter((kStepSecond + 3) * 1000);
             EXPECT_TRUE(WaitForScreen("Curves_SpeedStepToTheSecond_after",
                                       [&](const QImage& screen) {
                                           read(screen);
                                           // After the step, seconds 0 to 8 must be slow, second 9
                                           // between (the rise), and 10 and 11 fast; seconds 12
                                           // and 13 are not checked.
                                           for (int k = 0; k < kStepSecond - 1; ++k)
                                               if (shown[size_t(k)] != SpeedShown::kSlow)
                                                   return false;
                                           for (int k = kStepSecond; k < kStepSecond + 2; ++k)
                                               if (shown[size_t(k)] != SpeedShown::kFast)
                                                   return false;
                                           return shown[kStepSecond - 1] == SpeedShown::kBetween &&
                                                  Painted(screen, chart);
                                       }))
                 << "after second " << kStepSecond - 2 << " the chart shows "
                 << NameOf(shown[kStepSecond - 2]) << ", after second " << kStepSecond - 1 << " "
                 << NameOf(shown[kStepSecond - 1]) << ", after second " << kStepSecond << " "
                 << NameOf(shown[kStepSecond]) << ", after second " << kStepSecond + 1 << " "
                 << NameOf(shown[kStepSecond + 1]);
             // The main tree again, for the rows after this one.
             ListTree(g_rig->recorder);
         }});
}

void MapRows(std::vector<Row>* rows) {
    rows->push_back(
        {"MainMap_PanAndZoom",
         "with play held, a drag on the map moves it with the mouse, the vehicle with it; a "
         "wheel notch doubles the map about the mouse and the notch back halves it",
         [] {
             // Play runs until the vehicle is on the map: a recording just started (after a row
             // that listed another tree) has not placed it yet.
             EnsureRunning();
             QWidget* map = MainMap();
             ASSERT_NE(map, nullptr) << "no map in the video panel";
             // Play runs until the marker shows before pictures are held, so the map has a vehicle
             // to follow.
             ASSERT_TRUE(Wait([&] { return !MarkerIn(AreaOf(ScreenNow(), map)).isNull(); }))
                 << "the vehicle does not show on the map during play";
             HoldPictures();
             // The map as play left it, standing.
             QImage before;
             ASSERT_TRUE(Wait([&] {
                 const QImage first = AreaOf(ScreenNow(), map);
                 QTest::qWait(kRedrawMs);
                 before = AreaOf(ScreenNow(), map);
                 return !first.isNull() && SameShare(first, before) > 0.99 &&
                        !MarkerIn(before).isNull();
             })) << "the map does not stand still with the vehicle on it";
             // The drag starts a quarter across and three quarters down, and moves a sixth of the
             // width to the left and an eighth of the height up.
             const QPoint from(map->width() / 4, map->height() * 3 / 4);
             const QPoint move(-map->width() / 6, -map->height() / 8);
             testsupport::ScreenDrag(map, from, from + move);
             QImage dragged;
             EXPECT_TRUE(WaitForScreen("MainMap_PanAndZoom_dragged", [&](const QImage& screen) {
                 dragged = AreaOf(screen, map);
                 return MovedBy(before, dragged, move.x(), move.y());
             })) << "the map did not follow the mouse";
             const QPointF marker = MarkerIn(dragged);
             // The marker must sit within 2 pixels of where the drag should carry it, so it moves
             // with the map and is not redrawn at a new place.
             EXPECT_LT(QLineF(marker, MarkerIn(before) + move).length(), 2.0)
                 << "the vehicle did not move with the map";
             // The wheel a little beside the vehicle: the vehicle goes twice as far from it.
             const QPoint wheel =
                 (marker + QPointF(map->width() / 8.0, map->height() / 10.0)).toPoint();
             // Doubling about the wheel point sends the marker twice as far from it. With the
             // marker at (100, 80) and the wheel at (140, 110), it goes to (60, 50).
             const QPointF zoomed = QPointF(wheel) + (marker - QPointF(wheel)) * 2;
             testsupport::ScreenWheel(map, wheel, 1);
             EXPECT_TRUE(WaitForScreen("MainMap_PanAndZoom_in", [&](const QImage& screen) {
                 const QPointF now = MarkerIn(AreaOf(screen, map));
                 return !now.isNull() && QLineF(now, zoomed).length() < 3;
             })) << "the vehicle did not move away from the wheel";
             testsupport::ScreenWheel(map, wheel, -1);
             EXPECT_TRUE(WaitForScreen("MainMap_PanAndZoom_out", [&](const QImage& screen) {
                 // The notch back must restore the dragged map to over 97% alike; nothing is
                 // checked about the marker alone.
                 return SameShare(AreaOf(screen, map), dragged) > 0.97;
             })) << "the notch back did not bring the map back";
         }});
    rows->push_back(
        {"MainMap_FollowsTheRecording",
         "held at a moment of the recording, the map shows the vehicle's place then: the marker "
         "in the middle, the grid's meridians and parallels where that place puts them",
         [] {
             Play(kAnyRecording);
             EnsureRunning();
             // Held past 6.5 seconds, so several fixes lie behind the held moment.
             ASSERT_TRUE(Wait([] { return Video()->GetPlayer().GetPlayTime() > 6500; }));
             HoldPictures();
             const int at = Video()->GetPlayer().GetPlayTime();
             const GpsRoute route = EngineRoute();
             QWidget* map = MainMap();
             ASSERT_NE(map, nullptr) << "no map in the video panel";
             int matched = -1;
             std::vector<int> meridians;
             std::vector<int> parallels;
             QPointF marker;
             EXPECT_TRUE(WaitForScreen(
                 "MainMap_FollowsTheRecording",
                 [&](const QImage& screen) {
                     const QImage shown = AreaOf(screen, map);
                     meridians = GridLines(shown, true);
                     parallels = GridLines(shown, false);
                     marker = MarkerIn(shown);
                     // The fix of the second play stands in, or one of the two before it (the map
                     // follows the fixes as play delivers them) or the one after it.
                     matched = -1;
                     // Fixes from two seconds before the held second to one after are tried. Held
                     // at 7 300 ms, fixes 5 to 8 are tried, and the last that matches is kept.
                     for (int k = at / 1000 - 2; k <= at / 1000 + 1; ++k) {
                         if (k < 0 || k >= int(route.fixes().size()))
                             continue;
                         const GpsFix& fix = route.fixes()[size_t(k)];
                         // Both the meridians and the parallels must match one fix's place, so a
                         // map panned along one axis alone does not pass.
                         if (SameLines(meridians, GridLinesAround(fix, map->size(), true)) &&
                             SameLines(parallels, GridLinesAround(fix, map->size(), false)))
                             matched = k;
                     }
                     return matched >= 0;
                 }))
                 << "the grid shows no place of the recording near " << at << " ms: meridians at "
                 << ::testing::PrintToString(meridians) << ", parallels at "
                 << ::testing::PrintToString(parallels);
             // The marker must lie within 12 pixels of the map's centre, so the map is centred on
             // the vehicle.
             EXPECT_LT(QLineF(marker, QPointF(map->width() / 2.0, map->height() / 2.0)).length(),
                       12)
                 << "the vehicle is not in the middle of the map";
         }});
}

void ChannelRecordRows(std::vector<Row>* rows) {
    rows->push_back(
        {"ChannelRecord_DoubleClick",
         "a double click on the channel-record bar at a time inside a recording plays that "
         "recording from that time on the engine's clock",
         [] {
             // The first day is picked so the bar lists that day's recordings, and the row waits
             // until the bar has something to show.
             PickDay(g_rig->days.at(0));
             auto* bar =
                 qobject_cast<CWndChannelRecord*>(Main()->GetFilePanel()->GetChannelRecordBar());
             ASSERT_NE(bar, nullptr);
             ASSERT_TRUE(Wait([&] { return bar->isVisible() && !bar->Summary().IsEmpty(); }))
                 << "the bar shows no recordings";
             const int index = 5;
             const FileGroupRecord& group = Listed().at(index).group;
             // The recording's start as a second of the day, the unit the bar's time scale maps.
             const int start =
                 group.start.wHour * 3600 + group.start.wMinute * 60 + group.start.wSecond;
             constexpr int kOffset = 10;
             const QRect curve = bar->CurveRect();
             // A second is mapped to a column through the bar's current scale, read anew on each
             // call, so the mapping stays right after the wheel zooms.
             const auto xOf = [&](double second) {
                 const CDrawTimeScale& scale = bar->TimeScale();
                 return curve.left() + int((second - scale.GetStart()) /
                                           (scale.GetEnd() - scale.GetStart()) * curve.width());
             };
             // The operator clicks at the recording, and zooms in on it with the wheel.
             testsupport::ScreenClick(bar, QPoint(xOf(start), curve.center().y()));
             for (int i = 0; i < 8; ++i)
                 testsupport::ScreenWheel(bar, curve.center(), 1);
             ASSERT_TRUE(Wait([&] {
                 const int x = xOf(start + kOffset);
                 return x > curve.left() && x < curve.right();
             })) << "the recording is not in view";
             EXPECT_TRUE(WaitForScreen("ChannelRecord_DoubleClick_zoomed",
                                       [&](const QImage& screen) { return Painted(screen, bar); }));
             testsupport::ScreenDoubleClick(bar, QPoint(xOf(start + kOffset), curve.center().y()));
             // The engine's clock goes from the double-clicked time on: on its way there it
             // never shows the recording's earlier seconds.
             int at = -1;
             int earlier = -1;
             // Times between 1 and 7 seconds are recorded as `earlier`. The wait ends once the
             // clock reaches 8 seconds on the double-clicked recording.
             EXPECT_TRUE(Wait([&] {
                 if (!Video()->IsPlayerOpen() || Video()->GetCurrentIndex() != index)
                     return false;
                 at = Video()->GetPlayer().GetPlayTime();
                 if (at > 1000 && at < (kOffset - 3) * 1000)
                     earlier = at;
                 return at >= (kOffset - 2) * 1000;
             })) << "recording "
                 << Video()->GetCurrentIndex() << " at " << at << " ms";
             // Any time seen in the earlier window means play began before the clicked time rather
             // than at it.
             EXPECT_EQ(earlier, -1) << "play went through " << earlier << " ms";
             // Below 14 seconds means play started near the clicked time, not further on.
             EXPECT_LT(at, (kOffset + 4) * 1000);
             EXPECT_TRUE(Advances());
             // Back to the whole day for the next run, on the file panel play left.
             ShowFilePanel();
             for (int i = 0; i < 8; ++i)
                 testsupport::ScreenWheel(bar, curve.center(), -1);
         }});
}

void SheetRows(std::vector<Row>* rows) {
    rows->push_back(
        {"PictureSheet_Choice",
         "a click on a sheet picture shows it beside the sheet, and Save writes that picture", [] {
             const std::array<int, kWindows> tags = TagsShown(HoldPictures());
             const int chosen = 4;
             // Window 4 must show a channel, and a different one from window 0, whose picture the
             // notes show first; otherwise the choice could not be seen.
             ASSERT_GE(tags[chosen], 0);
             ASSERT_NE(tags[chosen], tags[0]);
             const QString saved = OutFile("sheet_choice.jpg");
             QFile::remove(saved);
             InSheet([&](CDlgGetPicture* sheet) {
                 ASSERT_EQ(sheet->GetPictureCount(), kWindows);
                 CWndImg* notesPicture = sheet->Notes()->PictureWindow();
                 EXPECT_TRUE(WaitForScreen("PictureSheet_Choice_open", [&](const QImage& screen) {
                     return Painted(screen, sheet) &&
                            ReadMarks(AreaOf(screen, notesPicture)).tag == tags[0];
                 }));
                 testsupport::ScreenClick(sheet->PictureWindow(chosen));
                 EXPECT_TRUE(WaitForScreen("PictureSheet_Choice_chosen", [&](const QImage& screen) {
                     return ReadMarks(AreaOf(screen, notesPicture)).tag == tags[chosen];
                 })) << "the notes do not show the chosen picture";
                 // The file dialog's answer is set up before Save is pressed, so the dialog the
                 // button opens is answered.
                 FileDialogAnswer answer(saved);
                 Click(sheet->Notes()->SaveButton());
                 EXPECT_TRUE(answer.Wait(kRowWaitMs));
                 EXPECT_TRUE(Wait([&] { return QFileInfo(saved).size() > 0; }));
                 // The tag is read from the saved file itself, so the file must hold the chosen
                 // picture and not only have a name.
                 EXPECT_EQ(ReadMarks(QImage(saved)).tag, tags[chosen]);
             });
         }});
    rows->push_back(
        {"PictureSheet_CentreMap",
         "after the operator drags the sheet's map away, Centre map brings the place of the "
         "pictures back to the middle",
         [] {
             HoldPictures();
             InSheet([&](CDlgGetPicture* sheet) {
                 ASSERT_FALSE(sheet->GetLongitude().isEmpty()) << "the sheet has no position";
                 QWidget* host = sheet->MapHost();
                 // The widget at the host's centre is taken for the map, since the drag must go to
                 // it.
                 QWidget* map = host->childAt(host->rect().center());
                 ASSERT_NE(map, nullptr) << "no map in the sheet";
                 // The map as the sheet opens it: centred on the pictures' place, standing.
                 const QImage centred = StandingMap(sheet);
                 ASSERT_FALSE(centred.isNull()) << "the map does not stand still";
                 // The drag runs from the host's centre, in the map's coordinates, a quarter of
                 // its width to the left.
                 const QPoint from = map->mapFrom(host, host->rect().center());
                 const QPoint to = from - QPoint(map->width() / 4, 0);
                 testsupport::ScreenDrag(map, from, to);
                 // The map's lines and marks follow the mouse to the left.
                 int shift = 0;
                 EXPECT_TRUE(WaitForScreen(
                     "PictureSheet_CentreMap_dragged",
                     [&](const QImage& screen) {
                         double best = 0;
                         double none = 0;
                         shift = HorizontalShift(centred, AreaOf(screen, host), &best, &none);
                         // A shift beyond an eighth of the map's width to the left means the map
                         // followed the drag.
                         return shift < -map->width() / 8;
                     },
                     kInSheetMs))
                     << "the drag did not move the map (" << shift << " pixels)";
                 Click(sheet->CenterButton());
                 EXPECT_TRUE(WaitForScreen(
                     "PictureSheet_CentreMap_centred",
                     [&](const QImage& screen) {
                         // Centre must bring the map back to over 99% like its first, standing
                         // look.
                         return SameShare(AreaOf(screen, host), centred) > 0.99;
                     },
                     kInSheetMs))
                     << "the map is not centred again";
             });
         }});
    rows->push_back(
        {"PrintNotes_Pdf",
         "the notes the operator typed are printed on the second page, after the sheet", [] {
             // The row is skipped only when pdftotext gives no output for -v and is not at
             // /usr/bin either.
             if (programtest::ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-v")})
                     .isNull() &&
                 !QFileInfo::exists(QStringLiteral("/usr/bin/pdftotext")))
                 GTEST_SKIP() << "pdftotext is not installed";
             HoldPictures();
             const QString pdf = OutFile("notes.pdf");
             InSheet([&](CDlgGetPicture* sheet) {
                 QTextEdit* notes = sheet->Notes()->NotesEdit();
                 // A click on the viewport focuses the notes before typing; Return splits the text
                 // into two lines.
                 testsupport::ScreenClick(notes->viewport());
                 testsupport::ScreenType(QStringLiteral("Brake test at gate four"));
                 testsupport::ScreenKey(Qt::Key_Return);
                 testsupport::ScreenType(QStringLiteral("Driver signed 0917"));
                 EXPECT_TRUE(WaitForScreen("PrintNotes_Pdf_typed", [&](const QImage& screen) {
                     return Painted(screen, sheet->Notes());
                 }));
                 EXPECT_TRUE(PrintSheetToPdf(sheet, pdf, QStringLiteral("PrintNotes_Pdf_dialog")));
             });
             // pdfinfo must report exactly two pages, the sheet and the notes.
             EXPECT_TRUE(programtest::ToolOutput(QStringLiteral("pdfinfo"), {pdf})
                             .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
             const QString second = programtest::ToolOutput(
                 QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                  QStringLiteral("2"), pdf, QStringLiteral("-")});
             EXPECT_TRUE(second.contains(QStringLiteral("Brake test at gate four")))
                 << second.toStdString();
             EXPECT_TRUE(second.contains(QStringLiteral("Driver signed 0917")))
                 << second.toStdString();
             const QString first = programtest::ToolOutput(
                 QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), pdf, QStringLiteral("-")});
             // The first page must not hold the notes' text, so the notes are printed after the
             // sheet and not on it.
             EXPECT_FALSE(first.contains(QStringLiteral("Brake test"))) << first.toStdString();
         }});
    rows->push_back(
        {"PrintSheet_FirstPage",
         "the sheet printed through the print dialog to a PDF file: its first page shows each "
         "window's picture (its frame and channel) in that window's cell, and below them the map "
         "as the sheet shows it",
         [] {
             if (programtest::ToolOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-v")})
                     .isNull() &&
                 !QFileInfo::exists(QStringLiteral("/usr/bin/pdftoppm")))
                 GTEST_SKIP() << "pdftoppm is not installed";
             // Each window's tag and frame are read from the held screen before the sheet opens,
             // and each printed cell is then matched against them.
             const QImage held = HoldPictures();
             std::array<PictureMarks, kWindows> shown;
             for (int w = 0; w < kWindows; ++w) {
                 shown[size_t(w)] = ReadMarks(PictureIn(held, w));
                 ASSERT_GE(shown[size_t(w)].tag, 0) << "window " << w;
             }
             const QString pdf = OutFile("sheet_first_page.pdf");
             QImage map;
             InSheet([&](CDlgGetPicture* sheet) {
                 ASSERT_EQ(sheet->GetPictureCount(), kWindows);
                 map = StandingMap(sheet);
                 ASSERT_FALSE(map.isNull()) << "the map does not stand still";
                 ASSERT_TRUE(
                     PrintSheetToPdf(sheet, pdf, QStringLiteral("PrintSheet_FirstPage_dialog")));
             });
             // Rendered at 200 dots per inch. The page is saved as a test shot before it is read,
             // so a failure can be looked at.
             const QImage page = FirstPage(pdf, 200);
             ASSERT_FALSE(page.isNull())
                 << "pdftoppm renders no first page of " << pdf.toStdString();
             EXPECT_FALSE(testsupport::SaveTestShot(
                              page, QStringLiteral("acceptance/PrintSheet_FirstPage_page"))
                              .isEmpty());
             const SheetPage read = ReadSheetPage(page, 3, 3);
             ASSERT_EQ(read.cells.size(), size_t(kWindows))
                 << "no 3 x 3 grid of pictures on the page (grid " << read.grid.width() << " x "
                 << read.grid.height() << ")";
             for (int w = 0; w < kWindows; ++w) {
                 // Cells run row by row, as ReadSheetPage gives them, so cell w is window w's
                 // place.
                 const PictureMarks printed = ReadMarks(page.copy(read.cells[size_t(w)]));
                 EXPECT_EQ(printed.tag, shown[size_t(w)].tag) << "cell " << w;
                 EXPECT_EQ(printed.frame, shown[size_t(w)].frame) << "cell " << w;
             }
             ASSERT_FALSE(read.map.isEmpty()) << "no map below the pictures";
             const QImage printedMap = page.copy(read.map);
             // A grey spread above 3 rules out a plain area, and a likeness above 0.8 to the
             // standing map rules out some other drawing.
             EXPECT_GT(GreySpread(printedMap), 3.0) << "the map is plain";
             EXPECT_GT(Likeness(printedMap, map), 0.8) << "the map is not the sheet's";
         }});
    rows->push_back(
        {"PrintNotes_Close_ClosesSheet",
         "the notes' close button closes the picture sheet with them, and the sheet's picture "
         "files go",
         [] {
             HoldPictures();
             QString picture;
             InSheet([&](CDlgGetPicture* sheet) {
                 // QPointer turns null when its window is deleted, so Viewable can be asked after
                 // the close without touching a destroyed widget.
                 const QPointer<QWidget> sheetWindow(sheet);
                 const QPointer<QWidget> notesWindow(sheet->Notes());
                 picture = sheet->Notes()->GetPicture();
                 ASSERT_TRUE(QFile::exists(picture)) << picture.toStdString();
                 EXPECT_TRUE(
                     WaitForScreen("PrintNotes_Close_ClosesSheet_open", [&](const QImage& screen) {
                         return Painted(screen, sheet) && Painted(screen, sheet->Notes());
                     }));
                 testsupport::ScreenClick(sheet->Notes()->GetTitle()->GetCloseButton());
                 EXPECT_TRUE(Wait([&] { return !Viewable(sheetWindow) && !Viewable(notesWindow); }))
                     << "the sheet or its notes stay on the screen";
             });
             ASSERT_FALSE(picture.isEmpty());
             // The last four characters, the extension, are dropped: "x.bmp" gives "x". Neither
             // the .bmp nor the .jpg of that name may remain.
             const QString base = picture.left(picture.size() - 4);
             EXPECT_TRUE(Wait([&] {
                 return !QFile::exists(base + QStringLiteral(".bmp")) &&
                        !QFile::exists(base + QStringLiteral(".jpg"));
             })) << "the picture files stay: "
                 << base.toStdString();
         }});
}

}  // namespace

// The groups are added in this order and the rows keep it. The step-tree row lists the recorder's
// tree again and the channel-record row ends on the file panel, so the rows after them start from
// those states.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    ChannelMenuRows(&rows);
    ChannelWindowRows(&rows);
    PickerRows(&rows);
    CurveRows(&rows);
    SensorRows(&rows);
    SpeedStepRows(&rows);
    MapRows(&rows);
    ChannelRecordRows(&rows);
    SheetRows(&rows);
    return rows;
}

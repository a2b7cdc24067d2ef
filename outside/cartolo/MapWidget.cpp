/*
 * A child widget that covers its host window and shows one map. It draws tiles from the store for
 * the current source, or the coordinate grid, and puts tracks, vehicle arrows and the selected
 * vehicle's popup on top. The view is set by m_center and m_zoom; Origin derives the world pixel
 * of the widget's top-left corner from them, and all drawing and hit tests go through Origin or
 * ScreenPosition. Dragging pans, the wheel and the toolbar zoom about a point, and a click selects
 * or deselects a vehicle. A track's points are pushed first and become visible only once
 * DrawPoints moves them to its drawn list.
 */
#include "MapWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "MapGrid.h"
#include "MapToolbar.h"
#include "PopupDocument.h"
#include "TileStore.h"

using namespace mapprojection;

namespace {

// In widget pixels, measured from the arrow's centre point.
constexpr double kArrowHitRadius = 14.0;
constexpr int kPopupMaxWidth = 300;
constexpr int kPopupPadding = 8;
// A press that moves less than this many pixels before release counts as a click, not a drag.
constexpr double kDragThreshold = 4.0;

// Text with a light halo, readable over tiles and grid alike.
void DrawHaloText(QPainter* painter, QPointF baseline, const QString& text, const QFont& font) {
    // The outline is stroked wide in white first and then filled dark over it, so the white shows
    // only as a rim around the glyphs.
    QPainterPath path;
    path.addText(baseline, font, text);
    painter->setPen(
        QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x20, 0x20, 0x20));
    painter->drawPath(path);
}

}  // namespace

CMapWidget::CMapWidget(QWidget* host, int handle, CTileStore* store,
                       std::vector<TileSource> sources, int type, int zoom, GeoPoint center)
    : QWidget(host),
      m_host(host),
      m_handle(handle),
      m_store(store),
      m_sources(std::move(sources)),
      m_type(type),
      m_zoom(ClampZoom(zoom)),
      m_center{WrapLongitude(center.longitude), ClampLatitude(center.latitude)} {
    // When the current type has no source, a placeholder captioned "Map N" is put first, so the
    // chooser can offer the current type.
    const bool hasOwn = std::any_of(m_sources.begin(), m_sources.end(),
                                    [type](const TileSource& s) { return s.value == type; });
    if (!hasOwn) {
        TileSource own;
        own.value = type;
        own.name = QStringLiteral("Map %1").arg(type);
        m_sources.insert(m_sources.begin(), own);
    }
    std::vector<std::pair<int, QString>> chooser;
    for (const TileSource& source : m_sources)
        chooser.emplace_back(source.value, source.name);
    // The chooser lists the sources in m_sources order, the placeholder included.
    m_toolbar = new CMapToolbar(chooser, type, this);
    // The toolbar stays hidden until ShowToolbar.
    m_toolbar->hide();
    connect(m_toolbar, &CMapToolbar::ZoomIn, this,
            [this] { ZoomAbout(m_zoom + 1, QPointF(width() / 2.0, height() / 2.0)); });
    connect(m_toolbar, &CMapToolbar::ZoomOut, this,
            [this] { ZoomAbout(m_zoom - 1, QPointF(width() / 2.0, height() / 2.0)); });
    connect(m_toolbar, &CMapToolbar::TypeChosen, this, &CMapWidget::ChooseType);
    if (m_store)
        connect(m_store, &CTileStore::Changed, this, qOverload<>(&QWidget::update));
    // paintEvent covers every pixel, starting with the outside colour, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // The filter lets eventFilter follow the host's resizes.
    host->installEventFilter(this);
    FitHost();
    // Raised above the host's other children so the map is not covered by them.
    raise();
    show();
}

CMapWidget::~CMapWidget() {
    if (m_store)
        m_store->ForgetMap(m_handle);
    if (m_host)
        m_host->removeEventFilter(this);
}

void CMapWidget::FitHost() {
    if (m_host)
        setGeometry(m_host->rect());
    update();
}

bool CMapWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize)
        FitHost();
    // The base result is returned, so the host still handles its own resize normally.
    return QWidget::eventFilter(watched, event);
}

void CMapWidget::SetCenter(GeoPoint center, int zoom) {
    m_center = GeoPoint{WrapLongitude(center.longitude), ClampLatitude(center.latitude)};
    m_zoom = ClampZoom(zoom);
    update();
}

void CMapWidget::ShowToolbar(int margin, bool showTypes) {
    // The margin is clamped to 0–1000 pixels and used for both the x and y offset.
    m_toolbarMargin = std::clamp(margin, 0, 1000);
    m_toolbar->ShowChooser(showTypes);
    m_toolbar->move(m_toolbarMargin, m_toolbarMargin);
    m_toolbar->show();
    m_toolbar->raise();
}

void CMapWidget::SetMarkerCallback(MapMarkerCallback callback, void* user) {
    m_callback = callback;
    m_callbackUser = user;
}

void CMapWidget::ChooseType(int value) {
    m_type = value;
    update();
    if (!m_callback)
        return;
    // The value is sent as UTF-16 decimal text; `text` keeps the buffer alive for the whole call.
    const std::u16string text = QString::number(value).toStdU16String();
    // The callback may free this map; nothing of it is touched afterwards.
    m_callback(1, text.c_str(), 0, 0, m_callbackUser);
}

const TileSource& CMapWidget::Source() const {
    for (const TileSource& source : m_sources) {
        if (source.value == m_type)
            return source;
    }
    // The constructor inserts the current type when it is missing, so m_sources is never empty
    // here.
    return m_sources.front();
}

bool CMapWidget::InsertVehicle(int32_t id) {
    if (m_vehicles.count(id))
        return false;
    m_vehicles[id] = Vehicle{};
    return true;
}

bool CMapWidget::SetVehicleName(int32_t id, const QString& name) {
    const auto found = m_vehicles.find(id);
    if (found == m_vehicles.end())
        return false;
    found->second.name = name;
    update();
    return true;
}

bool CMapWidget::UpdateVehicle(int32_t id, GeoPoint position, int sector, const QString& label,
                               const QString& label2, const QString& popup) {
    const auto found = m_vehicles.find(id);
    if (found == m_vehicles.end())
        return false;
    Vehicle& vehicle = found->second;
    vehicle.placed = true;
    // The latitude is stored as given; ToWorld clamps it when it is drawn.
    vehicle.position = GeoPoint{WrapLongitude(position.longitude), position.latitude};
    // Normalised to 0–7, so -1 becomes 7.
    vehicle.sector = ((sector % 8) + 8) % 8;
    vehicle.label = label;
    vehicle.label2 = label2;
    vehicle.popup = popup;
    update();
    return true;
}

bool CMapWidget::SelectVehicle(int32_t id) {
    if (!m_vehicles.count(id))
        return false;
    // Selecting does not require the vehicle to be placed; paintEvent draws the selection only
    // once it is.
    m_selected = id;
    update();
    return true;
}

bool CMapWidget::DeleteVehicle(int32_t id) {
    if (!m_vehicles.erase(id))
        return false;
    if (m_selected == id)
        m_selected.reset();
    update();
    return true;
}

const CMapWidget::Vehicle* CMapWidget::FindVehicle(int32_t id) const {
    const auto found = m_vehicles.find(id);
    return found == m_vehicles.end() ? nullptr : &found->second;
}

void CMapWidget::InsertTrack(int32_t track) {
    // Inserting an existing id replaces that track with an empty one.
    m_tracks[track] = Track{};
}

bool CMapWidget::DeleteTrack(int32_t track) {
    if (!m_tracks.erase(track))
        return false;
    update();
    return true;
}

bool CMapWidget::PushPoint(int32_t track, GeoPoint point) {
    const auto found = m_tracks.find(track);
    if (found == m_tracks.end())
        return false;
    // Pushed points are not drawn and trigger no repaint until DrawPoints.
    found->second.pushed.push_back(point);
    return true;
}

bool CMapWidget::DrawPoints(int32_t track) {
    const auto found = m_tracks.find(track);
    if (found == m_tracks.end())
        return false;
    Track& t = found->second;
    // All pushed points are appended to the drawn ones in order, and then the pushed list is
    // cleared.
    t.drawn.insert(t.drawn.end(), t.pushed.begin(), t.pushed.end());
    t.pushed.clear();
    update();
    return true;
}

std::vector<GeoPoint> CMapWidget::TrackPoints(int32_t track) const {
    const auto found = m_tracks.find(track);
    // Only drawn points are returned, as a copy; an unknown track gives an empty list.
    return found == m_tracks.end() ? std::vector<GeoPoint>{} : found->second.drawn;
}

WorldPoint CMapWidget::Origin() const {
    const WorldPoint center = ToWorld(m_center, m_zoom);
    // The centre's world point minus half the widget size. x is not wrapped, so it can be negative
    // or exceed the world size.
    return WorldPoint{center.x - width() / 2.0, center.y - height() / 2.0};
}

QPointF CMapWidget::ScreenPosition(GeoPoint point) const {
    const WorldPoint origin = Origin();
    const WorldPoint center = ToWorld(m_center, m_zoom);
    const WorldPoint world = ToWorld(point, m_zoom);
    // The point is moved to the copy of the world nearest the centre, so a vehicle at 179°E
    // appears just left of a view centred on 179°W instead of a world away.
    return QPointF(NearestWrappedX(world.x, center.x, m_zoom) - origin.x, world.y - origin.y);
}

void CMapWidget::ZoomAbout(int newZoom, QPointF anchor) {
    newZoom = ClampZoom(newZoom);
    if (newZoom == m_zoom)
        return;
    // The world point under the anchor stays under it.
    const WorldPoint origin = Origin();
    // 2^(newZoom − m_zoom): zooming in one level doubles world coordinates.
    const double scale = std::ldexp(1.0, newZoom - m_zoom);
    // Example: origin (1000, 500), anchor (100, 50) and scale 2 give under = (2200, 1100); the new
    // centre is that point minus the anchor plus half the widget size.
    const WorldPoint under{(origin.x + anchor.x()) * scale, (origin.y + anchor.y()) * scale};
    const WorldPoint center{under.x - anchor.x() + width() / 2.0,
                            under.y - anchor.y() + height() / 2.0};
    m_zoom = newZoom;
    // ToGeo wraps x and clamps y, so the new centre is always a valid position.
    m_center = ToGeo(center, m_zoom);
    update();
}

void CMapWidget::wheelEvent(QWheelEvent* event) {
    // Deltas add up until they reach 120 units per step, so wheels that send small deltas zoom
    // once every few events. Integer division truncates toward zero, so the remainder keeps its
    // sign: -130 gives one step out with -10 left.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        ZoomAbout(m_zoom + steps, event->position());
    event->accept();
}

void CMapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    // The centre at press time; each move recomputes from it, so rounding does not pile up over a
    // drag.
    m_pressCenter = ToWorld(m_center, m_zoom);
    m_dragging = false;
    event->accept();
}

void CMapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressAt)
        return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - *m_pressAt;
    // Until the pointer moves past the threshold, nothing pans, so a slightly shaky click stays a
    // click.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < kDragThreshold)
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    // The centre moves against the pointer, so the map follows the hand; ToGeo wraps across 180°
    // and stops at the square's edges.
    m_center = ToGeo(WorldPoint{m_pressCenter.x - moved.x(), m_pressCenter.y - moved.y()}, m_zoom);
    update();
    event->accept();
}

void CMapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return QWidget::mouseReleaseEvent(event);
    if (!m_dragging) {
        // A click on a vehicle shows or hides its popup.
        const std::optional<int32_t> hit = VehicleAt(event->position());
        if (hit)
            m_selected = m_selected == hit ? std::nullopt : hit;
        update();
    }
    m_pressAt.reset();
    m_dragging = false;
    unsetCursor();
    event->accept();
}

std::optional<int32_t> CMapWidget::VehicleAt(QPointF point) const {
    std::optional<int32_t> best;
    double bestDistance = kArrowHitRadius;
    for (const auto& [id, vehicle] : m_vehicles) {
        if (!vehicle.placed)
            continue;
        const QPointF at = ScreenPosition(vehicle.position);
        const double distance = std::hypot(at.x() - point.x(), at.y() - point.y());
        // Because of <=, a later id at an equal distance wins; m_vehicles is walked in ascending
        // id order.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = id;
        }
    }
    return best;
}

void CMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF view(rect());
    painter.fillRect(view, mapgrid::kOutsideColor);
    const WorldPoint origin = Origin();
    // The grid replaces tiles when the source's kind is None or there is no store.
    if (Source().kind == TileSource::Kind::None || !m_store)
        mapgrid::DrawGrid(&painter, view, origin, m_zoom);
    else
        DrawTiles(&painter, origin);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawTracks(&painter, origin);
    // The selected vehicle is skipped here and drawn last, with its popup, so it sits above the
    // others.
    for (const auto& [id, vehicle] : m_vehicles) {
        if (vehicle.placed && m_selected != id)
            DrawVehicle(&painter, vehicle, false);
    }
    if (m_selected) {
        // at() is safe to use here because DeleteVehicle clears m_selected when it removes that
        // vehicle.
        const Vehicle& selected = m_vehicles.at(*m_selected);
        if (selected.placed) {
            DrawVehicle(&painter, selected, true);
            DrawPopup(&painter, selected);
        }
    }
}

void CMapWidget::DrawTiles(QPainter* painter, WorldPoint origin) {
    const TileSource& source = Source();
    const QRectF view(rect());
    const int count = TileCount(m_zoom);
    // Tile columns are left unwrapped so the view can span 180°; rows are clamped to the world.
    const int firstX = static_cast<int>(std::floor(origin.x / kTileSize));
    const int lastX = static_cast<int>(std::floor((origin.x + width() - 1) / kTileSize));
    const int firstY = std::max(0, static_cast<int>(std::floor(origin.y / kTileSize)));
    const int lastY =
        std::min(count - 1, static_cast<int>(std::floor((origin.y + height() - 1) / kTileSize)));
    // Deeper than the source goes, a tile is the matching part of its deepest ancestor.
    const int depth = std::max(0, m_zoom - source.maxZoom);
    // Example: with source maxZoom 17 at zoom 19, depth is 2 and sourceZoom is 17, and each screen
    // tile shows a 64-pixel part of the ancestor tile, scaled up 4 times.
    const int sourceZoom = m_zoom - depth;
    const double part = static_cast<double>(kTileSize) / (1 << depth);
    QSet<QString> wanted;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, depth > 0);
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            // Wraps the unwrapped column into 0..count-1 so the store is asked for a real tile.
            const int x = ((tx % count) + count) % count;
            const TileIndex ancestor{sourceZoom, x >> depth, ty >> depth};
            wanted.insert(CTileStore::Key(source.value, ancestor));
            const QImage image = m_store->Tile(source, ancestor, m_handle);
            const QRectF to(tx * kTileSize - origin.x, ty * kTileSize - origin.y, kTileSize,
                            kTileSize);
            if (image.isNull()) {
                // Missing, failed or still coming: the grid, labelled within the tile.
                mapgrid::DrawGrid(painter, to.intersected(view), origin, m_zoom);
                continue;
            }
            // Images that are not 256 pixels wide or high keep the same part by scaling the source
            // rectangle.
            const double scaleX = image.width() / static_cast<double>(kTileSize);
            const double scaleY = image.height() / static_cast<double>(kTileSize);
            // The low depth bits pick the sub-square: with depth 2, x & 3 gives which quarter
            // column.
            const QRectF from((x & ((1 << depth) - 1)) * part * scaleX,
                              (ty & ((1 << depth) - 1)) * part * scaleY, part * scaleX,
                              part * scaleY);
            painter->drawImage(to, image, from);
        }
    }
    // The store is told which tile keys this map still needs after this frame.
    m_store->KeepOnly(m_handle, wanted);
}

void CMapWidget::DrawTracks(QPainter* painter, WorldPoint origin) {
    // The first point is wrapped to the copy nearest the view's centre.
    const double reference = origin.x + width() / 2.0;
    painter->save();
    painter->setPen(QPen(kTrackColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(kTrackColor);
    for (const auto& [id, track] : m_tracks) {
        if (track.drawn.empty())
            continue;
        QPolygonF line;
        double previous = reference;
        for (const GeoPoint& point : track.drawn) {
            const WorldPoint world = ToWorld(point, m_zoom);
            // Each point on the copy of the world nearest the previous one: a track that
            // crosses 180° runs on instead of jumping across the map.
            previous = NearestWrappedX(world.x, previous, m_zoom);
            line << QPointF(previous - origin.x, world.y - origin.y);
        }
        // A track with one point has no line to draw, so it is shown as a dot.
        if (line.size() == 1)
            painter->drawEllipse(line.front(), 2.5, 2.5);
        else
            painter->drawPolyline(line);
    }
    painter->restore();
}

void CMapWidget::DrawVehicle(QPainter* painter, const Vehicle& vehicle, bool selected) {
    const QPointF at = ScreenPosition(vehicle.position);
    painter->save();
    painter->translate(at);
    painter->save();
    // The arrow's tip points to negative y, which is north at sector 0, and rotate turns it
    // clockwise.
    painter->rotate(SectorAngle(vehicle.sector));
    const QPolygonF arrow{QPointF(0, -13), QPointF(9, 10), QPointF(0, 5), QPointF(-9, 10)};
    painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(selected ? kSelectedVehicleColor : kVehicleColor);
    painter->drawPolygon(arrow);
    painter->restore();

    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF boldMetrics(bold);
    if (!vehicle.name.isEmpty()) {
        const double w = boldMetrics.horizontalAdvance(vehicle.name);
        DrawHaloText(painter, QPointF(-w / 2, 16 + boldMetrics.ascent()), vehicle.name, bold);
    }
    // The label lines beside the arrow, centred on it as a block, so a second line stays clear
    // of the name under the arrow.
    const QFontMetricsF metrics(font());
    const int lines = int(!vehicle.label.isEmpty()) + int(!vehicle.label2.isEmpty());
    // This centres the block of labels on the arrow. Example: two lines with height 16 and ascent
    // 12 put the first baseline at -4 and the second at 12.
    double y = -lines * metrics.height() / 2 + metrics.ascent();
    for (const QString& line : {vehicle.label, vehicle.label2}) {
        if (line.isEmpty())
            continue;
        DrawHaloText(painter, QPointF(15, y), line, font());
        y += metrics.height();
    }
    painter->restore();
}

void CMapWidget::DrawPopup(QPainter* painter, const Vehicle& vehicle) {
    if (vehicle.popup.trimmed().isEmpty())
        return;
    CPopupDocument document(vehicle.popup);
    document.setDefaultFont(font());
    // The text width is at least 80 and at most 300 pixels. The first setTextWidth lays the text
    // out so idealWidth can be read, and the second shrinks the box for shorter text.
    const int room = std::max(80, std::min(kPopupMaxWidth, width() - 2 * kPopupPadding - 8));
    document.setTextWidth(room);
    document.setTextWidth(std::min<double>(room, std::ceil(document.idealWidth())));
    const QSizeF text = document.size();
    const QSizeF box(text.width() + 2 * kPopupPadding, text.height() + 2 * kPopupPadding);
    const QPointF at = ScreenPosition(vehicle.position);
    // Above the arrow, pointing at it, kept inside the map where it fits.
    double left = at.x() - box.width() / 2;
    left = std::clamp(left, 4.0, std::max(4.0, width() - box.width() - 4));
    // The popup goes 20 pixels above the arrow. When that would pass the top margin, it goes 34
    // pixels below instead, past the name under the arrow.
    double top = at.y() - 20 - box.height();
    if (top < 4)
        top = at.y() + 34;
    const QRectF frame(left, top, box.width(), box.height());
    // Which side the popup is on is read from the final frame, so the tip points the right way in
    // either case.
    const bool above = frame.bottom() < at.y();
    // The tip stays at least 10 pixels inside the frame's sides, clear of the rounded corners.
    const double tipX = std::clamp(at.x(), frame.left() + 10, frame.right() - 10);
    QPainterPath shape;
    shape.addRoundedRect(frame, 5, 5);
    QPolygonF tip;
    if (above)
        tip << QPointF(tipX - 7, frame.bottom() - 1) << QPointF(tipX, at.y() - 14)
            << QPointF(tipX + 7, frame.bottom() - 1);
    else
        tip << QPointF(tipX - 7, frame.top() + 1) << QPointF(tipX, at.y() + 14)
            << QPointF(tipX + 7, frame.top() + 1);
    shape.addPolygon(tip);
    // Merging the box and the tip into one outline draws a single border, with no line across
    // where they join.
    shape = shape.simplified();
    painter->save();
    painter->setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    painter->setBrush(QColor(255, 255, 255, 245));
    painter->drawPath(shape);
    // The text starts inside the padding and is drawn at its laid-out size.
    painter->translate(frame.topLeft() + QPointF(kPopupPadding, kPopupPadding));
    document.drawContents(painter, QRectF(QPointF(0, 0), text));
    painter->restore();
}

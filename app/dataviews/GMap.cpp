/*
 * Wraps the map library's functions around one map handle and the ids of one track and one
 * vehicle. InitMap sets the handle. The other calls check it and do nothing while it is 0, and
 * FreeMap resets the handle and both ids together. UpdateVehicle and ShowVehicle both go through
 * PlaceVehicle, which inserts the vehicle on its first use and remembers its id until
 * DeleteVehicle or FreeMap. Texts reach the library as UTF-16 copies that live until the call
 * returns.
 */
#include "GMap.h"

#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "Language.h"
#include "Setting.h"
#include "UiLog.h"

namespace {

constexpr int kToolbarMargin = 8;
constexpr int kCenterZoom = 16;
constexpr int kPagePathBytes = 260;
// MapType.ini is read a key at a time; a COUNT beyond this names no real list.
constexpr int kMaxMapTypes = 64;

// The pointer from c_str() on this temporary stays valid to the end of the full expression, which
// covers the library call it is passed to.
std::u16string Wide(const QString& text) {
    return text.toStdU16String();
}

}  // namespace

CGMap::CGMap(const MapFunctions& functions) : m_map(functions) {}

CGMap::~CGMap() = default;

void CGMap::InitLanguage(const QString& name) {
    if (name.isNull())
        return;
    m_map.InitLangague(Wide(name).c_str());
}

bool CGMap::InitMap(int mapType, QWidget* parent, int zoom, const QString& longitude,
                    const QString& latitude) {
    const std::u16string types = Wide(GetMapTypeList());
    int32_t handle = 0;
    const int32_t result =
        m_map.InitMap(mapType, parent, zoom, Wide(longitude).c_str(), Wide(latitude).c_str(), 0,
                      u"default", 1, types.c_str(), &handle);
    // Either a nonzero result or a zero handle counts as failure, and the handle is set back to 0
    // so later calls stay no-ops.
    if (result != 0 || handle == 0) {
        LogText(2, QStringLiteral("map not made (type %1)").arg(mapType));
        m_handle = 0;
        return false;
    }
    m_handle = handle;
    return true;
}

QString CGMap::GetMapTypeList() {
    const CSetting* setting = CSetting::Instance();
    // The count from the settings is capped at 64, so a wrong COUNT cannot make the loop run long.
    const int count = std::min(setting->GetMapTypeCount(), kMaxMapTypes);
    QStringList values;
    for (int n = 0; n < count; ++n)
        values << QString::number(setting->GetMapTypeValue(n));
    if (values.isEmpty())
        return QStringLiteral("%1,%2,%3").arg(0).arg(1).arg(3);
    return values.join(QLatin1Char(','));
}

bool CGMap::IsLoadComplete() const {
    return m_handle != 0 && m_map.IsLoadComplete(m_handle) == 0;
}

bool CGMap::ShowToolbar() {
    if (m_handle == 0)
        return false;
    m_map.ShowToolbar(m_handle, kToolbarMargin, CSetting::Instance()->GetMapTypeCount() > 1);
    return true;
}

void CGMap::SetMarkerCallback(MAP_MARKER_CALLBACK callback) {
    if (m_handle != 0)
        m_map.SetMapMarkerCB(m_handle, this, callback);
}

void CGMap::SetCenter(const QString& longitude, const QString& latitude) {
    if (m_handle != 0)
        m_map.SetCenter(m_handle, Wide(longitude).c_str(), Wide(latitude).c_str(), kCenterZoom, 0);
}

void CGMap::MoveWnd() {
    if (m_handle != 0)
        m_map.MoveWnd(m_handle);
}

void CGMap::FreeMap() {
    if (m_handle == 0)
        return;
    m_map.FreeMap(m_handle);
    m_handle = 0;
    // The track and vehicle belonged to the freed map, so their ids are cleared with it, and the
    // next InsertTrack and PlaceVehicle start fresh.
    m_trackId = -1;
    m_vehicleId = -1;
}

int32_t CGMap::DeleteVehicle(int32_t id) {
    // With no map this returns 0. With a map but no vehicle shown, it returns the handle itself.
    if (m_handle == 0 || m_vehicleId == -1)
        return m_handle;
    const int32_t result = m_map.DeleteVehicle(m_handle, id);
    m_vehicleId = -1;
    return result;
}

void CGMap::InsertTrack() {
    if (m_handle == 0 || m_trackId != -1)
        return;
    int32_t track = -1;
    // The id is kept only when the library reports success and hands back an id other than -1.
    if (m_map.TKInsertTrack(m_handle, &track) == 0 && track != -1)
        m_trackId = track;
}

void CGMap::DeleteTrack() {
    if (m_handle == 0 || m_trackId == -1)
        return;
    m_map.TKDeleteTrack(m_trackId);
    m_trackId = -1;
}

void CGMap::PlaceVehicle(int32_t id, const QString& name, const std::u16string& longitude,
                         const std::u16string& latitude, int direction, const QString& label,
                         const QString& label2, const QString& popupHtml, bool withTrack) {
    // This is taken before the update, so on first use the vehicle is selected only after its
    // first position was set.
    const bool first = m_vehicleId == -1;
    if (first) {
        m_map.InsertVehicle(m_handle, id);
        m_map.SetVehicleName(m_handle, id, Wide(name).c_str());
    }
    // The track point is pushed and drawn before the vehicle moves to it.
    if (withTrack && m_trackId != -1) {
        m_map.TKPushPoint(m_trackId, longitude.c_str(), latitude.c_str());
        m_map.TKDrawPoint(m_trackId);
    }
    m_map.UpdateVehicle(m_handle, id, longitude.c_str(), latitude.c_str(), direction, 0,
                        Wide(label).c_str(), Wide(label2).c_str(), Wide(popupHtml).c_str());
    if (first) {
        m_map.SelectVehicle(m_handle, id);
        m_vehicleId = id;
    }
}

void CGMap::UpdateVehicle(int32_t id, const QString& name, const QString& longitude,
                          const QString& latitude, const QString& label, int direction,
                          const QString& popupHtml) {
    if (m_handle != 0)
        PlaceVehicle(id, name, Wide(longitude), Wide(latitude), direction, label, QString(),
                     popupHtml, true);
}

void CGMap::ShowVehicle(int32_t id, const QString& name, const QString& longitude,
                        const QString& latitude, const QString& textA, const QString& textB,
                        int direction) {
    if (m_handle != 0)
        PlaceVehicle(id, name, Wide(longitude), Wide(latitude), direction, textA, textB,
                     BuildPopupHtml(textB, QString(), textA), false);
}

QString CGMap::BuildPopupHtml(const QString& text1, const QString& text2, const QString& text3) {
    CLanguage* language = CLanguage::Instance();
    // A null text gives no row at all, while an empty one still gives its caption.
    auto row = [language](int caption, const QString& text) {
        if (text.isNull())
            return QString();
        return QStringLiteral("<span class='b'>%1:</span>%2<br/>")
            .arg(language->GetString(caption).toHtmlEscaped(), text.toHtmlEscaped());
    };
    return row(10153, text1) + row(11180, text2) + row(11181, text3);
}

bool CGMap::FixGps(double longitude, double latitude, double* fixedLongitude,
                   double* fixedLatitude) const {
    return m_map.FixGps(longitude, latitude, fixedLongitude, fixedLatitude) == 0;
}

bool CGMap::ConvertGps(int32_t from, double longitude, double latitude, int32_t to,
                       double* convertedLongitude, double* convertedLatitude) const {
    return m_map.ConvertGps(from, longitude, latitude, to, convertedLongitude, convertedLatitude) ==
           0;
}

bool CGMap::SetMapPage(const QString& path) {
    const QByteArray local = path.toUtf8();
    // Refused at 260 bytes or more: a path of 259 bytes is kept, while one of 260 clears the
    // stored page.
    if (local.size() >= kPagePathBytes) {
        LogText(2, QStringLiteral("map page path too long (%1 bytes), not kept").arg(local.size()));
        m_page.clear();
        return false;
    }
    m_page.assign(local.constData(), static_cast<size_t>(local.size()));
    return true;
}

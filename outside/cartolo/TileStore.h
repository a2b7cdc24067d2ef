#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "CartoloConfig.h"
#include "MapProjection.h"

class QNetworkAccessManager;
class QNetworkReply;

// The tiles of every map of the library: pictures at hand in memory, and the fetches under
// way. Folder tiles are read and every picture is decoded on worker threads; network tiles
// come through one QNetworkAccessManager with a disk cache that is preferred, and taken
// whatever its age when the server cannot be reached, so tiles once seen show offline. Fetches are
// bounded in number, size and time, and dropped when no map shows their tile any more. Lives on the
// UI thread.
class CTileStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPendingFolder = 16;
    static constexpr int kMaxPendingNetwork = 16;
    static constexpr qint64 kRetryAfterMs = 60000;

    explicit CTileStore(const CartoloConfig& config, QObject* parent = nullptr);
    ~CTileStore() override;

    static QString Key(int type, mapprojection::TileIndex tile);

    // The picture of the tile when it is at hand. Otherwise a null picture, and the tile is
    // fetched for map `mapId` when its source has one, there is room, and it did not fail
    // within the last minute.
    QImage Tile(const TileSource& source, mapprojection::TileIndex tile, int mapId);
    // The tiles map `mapId` shows now (keys from Key); its other fetches are dropped when no
    // other map wants them.
    void KeepOnly(int mapId, const QSet<QString>& keys);
    // Drops every fetch of a map that goes away.
    void ForgetMap(int mapId) { KeepOnly(mapId, {}); }

    int PendingCount() const { return static_cast<int>(m_pending.size()); }
    // Fetches dropped because their tile left every view (tests).
    int DroppedCount() const { return m_dropped; }

signals:
    // A fetch ended (with a picture or without): maps draw again, and ask for the tiles
    // that found no room before.
    void Changed();

private:
    struct Pending {
        QPointer<QNetworkReply> reply;
        std::shared_ptr<std::atomic_bool> cancelled;
        QSet<int> maps;
        bool network = false;
    };

    void StartFolder(const QString& key, const TileSource& source, mapprojection::TileIndex tile);
    void StartNetwork(const QString& key, const TileSource& source, mapprojection::TileIndex tile);
    void Request(const QString& key, const QUrl& url,
                 QNetworkRequest::CacheLoadControl cacheControl);
    void ReplyFinished(const QString& key, QNetworkReply* reply);
    void Decode(const QString& key, QByteArray data);
    void Finished(const QString& key, const std::shared_ptr<std::atomic_bool>& cancelled,
                  const QImage& image, bool ok);
    void MarkFailed(const QString& key);
    int PendingOfKind(bool network) const;
    QNetworkAccessManager* Network();

    int m_timeoutMs;
    int m_cacheMegabytes;
    QNetworkAccessManager* m_network = nullptr;
    QThreadPool m_pool;
    QCache<QString, QImage> m_images;
    QHash<QString, qint64> m_failed;
    QHash<QString, Pending> m_pending;
    QElapsedTimer m_clock;
    int m_dropped = 0;
};
